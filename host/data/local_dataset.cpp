/*
 * Keeps a table in memory and moves its rows in and out as XML packets. Rows arrive by two paths:
 * on an open dataset a packet replaces them directly, while on a closed one it waits in m_pending
 * until open() asks fetchPacket() for it. Loading checks and converts the whole packet before it
 * touches the dataset, so a refused packet changes nothing. Calculated fields take no part in
 * packets, whether read or written.
 */
#include "local_dataset.h"

#include "xml_packet.h"

#include "host/runtime/exception.h"

namespace varnel {

namespace {

QVector<ColumnInfo> columnsOf(const QVector<Field*>& fields) {
    QVector<ColumnInfo> columns;
    for (const Field* f : fields)
        if (!f->isCalculated())
            columns.append({f->fieldName(), f->dataType(), f->size()});
    return columns;
}

} // namespace

LocalDataset::LocalDataset(QObject* parent)
    : Dataset(parent) {}

// Hands the waiting rows over once and forgets them, so closing and opening again without a new
// load starts with no rows.
DataPacket LocalDataset::fetchPacket() {
    if (declaredFields().isEmpty() && !m_hasPending)
        throwError(QStringLiteral("no tiene campos declarados ni datos que cargar"));
    DataPacket packet;
    packet.columns = columnsOf(declaredFields());
    if (m_hasPending) {
        packet.rows = std::move(m_pending.rows);
        m_pending = {};
        m_hasPending = false;
    }
    return packet;
}

void LocalDataset::createDataSet() {
    if (declaredFields().isEmpty())
        throwError(QStringLiteral("no se puede crear sin campos declarados"));
    close();
    // Rows still waiting from an earlier load would otherwise fill the new table in open().
    m_pending = {};
    m_hasPending = false;
    open();
}

void LocalDataset::emptyDataSet() {
    requireActive();
    DataPacket empty;
    empty.columns = columnsOf(declaredFields());
    replaceRows(empty);
}

void LocalDataset::loadFromXml(const QString& xml) {
    DataPacket packet;
    try {
        packet = parseXmlPacket(xml, columnsOf(declaredFields()));
    } catch (Exception& e) {
        e.addContext(errorPrefix());
        throw;
    }

    const bool takeFields = declaredFields().isEmpty();
    if (takeFields && packet.columns.isEmpty())
        throw Exception(
            errorPrefix() +
                QStringLiteral("el paquete no trae <fields> y no hay campos declarados"),
            ErrorKind::Io);
    // The packet's columns, in the declared fields' order; a packet field not declared is refused.
    const QVector<ColumnInfo> declared = takeFields ? packet.columns : columnsOf(declaredFields());
    for (const ColumnInfo& c : packet.columns) {
        bool found = false;
        for (const ColumnInfo& d : declared)
            found = found || d.name.compare(c.name, Qt::CaseInsensitive) == 0;
        if (!found)
            throw Exception(
                errorPrefix() +
                    QStringLiteral("el paquete trae el campo '%1', que no está declarado")
                        .arg(c.name),
                ErrorKind::Io);
    }
    DataPacket mapped;
    mapped.columns = declared;
    for (const auto& row : packet.rows) {
        // The row starts as nulls, so a declared field the packet lacks stays null: with A and B
        // declared and only B sent, the row is null, b.
        QVector<Variant> out(declared.size(), Variant::null());
        for (int i = 0; i < declared.size(); ++i) {
            const int col = packet.columnIndex(declared[i].name);
            if (col < 0)
                continue;
            try {
                out[i] = convertToFieldType(row[col], declared[i].type);
            } catch (const Exception& e) {
                throw Exception(errorPrefix() +
                                    QStringLiteral("campo '%1': ").arg(declared[i].name) +
                                    e.message(),
                                ErrorKind::Io);
            }
        }
        mapped.rows.append(out);
    }

    if (takeFields) {
        // Closing first lets the fields be added to a closed dataset, and it sends the load down
        // the waiting path below, since active() is then false.
        close();
        for (const ColumnInfo& c : packet.columns)
            addField(c.name, c.type, c.size);
    }

    if (active()) {
        replaceRows(mapped);
    } else {
        m_pending = std::move(mapped);
        m_hasPending = true;
        open();
    }
}

QString LocalDataset::saveToXml() const {
    requireActive();
    DataPacket packet;
    QVector<int> fieldIndexes;
    for (int i = 0; i < fieldCount(); ++i) {
        const Field& f = field(i);
        if (f.isCalculated())
            continue;
        packet.columns.append({f.fieldName(), f.dataType(), f.size()});
        // Remembers the field's place in the full row: with A, a calculated B and C, the indexes
        // are 0 and 2.
        fieldIndexes.append(i);
    }
    // The indexes point into allRows(), so rows the filter hides are left out of the packet.
    for (int r : visibleRowIndexes()) {
        QVector<Variant> row;
        for (int i : fieldIndexes)
            row.append(allRows()[r][i]);
        packet.rows.append(row);
    }
    return writeXmlPacket(packet);
}

} // namespace varnel
