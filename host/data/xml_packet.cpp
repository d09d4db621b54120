#include "xml_packet.h"

#include "host/runtime/exception.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace varnel {

namespace {

[[noreturn]] void fail(const QXmlStreamReader& reader, const QString& why) {
    throw Exception(QStringLiteral("Paquete de datos no válido (línea %1): %2")
                        .arg(reader.lineNumber())
                        .arg(why),
                    ErrorKind::Io);
}

FieldType typeFromName(const QString& name, bool* ok) {
    for (int t = static_cast<int>(FieldType::Unknown); t <= static_cast<int>(FieldType::Blob);
         ++t) {
        if (fieldTypeName(static_cast<FieldType>(t)).compare(name, Qt::CaseInsensitive) == 0) {
            *ok = true;
            return static_cast<FieldType>(t);
        }
    }
    *ok = false;
    return FieldType::Unknown;
}

QString dateText(TDateTime value) {
    return toSqliteText(value);
} // milliseconds kept when present

std::optional<TDateTime> parseDate(const QString& text) {
    return tryFromSqliteText(text);
}

Variant readValue(const QXmlStreamReader& reader, const QString& text, const ColumnInfo& column) {
    bool ok = true;
    Variant v;
    const FieldType t = column.type;
    if (isIntegerType(t)) {
        v = Variant(static_cast<int64_t>(text.trimmed().toLongLong(&ok)));
    } else if (isFloatType(t)) {
        v = Variant(text.trimmed().toDouble(&ok));
    } else if (t == FieldType::Boolean) {
        const QString b = text.trimmed().toLower();
        ok = b == QLatin1String("true") || b == QLatin1String("false") || b == QLatin1String("1") ||
             b == QLatin1String("0");
        v = Variant(b == QLatin1String("true") || b == QLatin1String("1"));
    } else if (isDateTimeType(t)) {
        const auto d = parseDate(text.trimmed());
        ok = d.has_value();
        if (ok)
            v = Variant::fromDate(*d);
    } else if (isBinaryType(t)) {
        v = Variant(QString::fromLatin1(QByteArray::fromBase64(text.toLatin1())));
    } else {
        v = Variant(text);
    }
    if (!ok)
        fail(reader, QStringLiteral("'%1' no es un valor %2 para el campo '%3'")
                         .arg(text, fieldTypeName(t), column.name));
    return v;
}

QString writeValue(const Variant& v, FieldType t) {
    if (isIntegerType(t))
        return QString::number(v.toInt64());
    if (isFloatType(t))
        return QString::number(v.toDouble(), 'g', 17);
    if (t == FieldType::Boolean)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (isDateTimeType(t))
        return dateText(v.toDateTime());
    if (isBinaryType(t))
        return QString::fromLatin1(v.toString().toLatin1().toBase64());
    if (v.type() == VarType::Date)
        return dateText(v.toDateTime());
    if (v.isNumeric() && !v.isInteger())
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

} // namespace

DataPacket parseXmlPacket(const QString& xml, const QVector<ColumnInfo>& known) {
    QXmlStreamReader reader(xml);
    DataPacket packet;
    bool haveFields = false;
    bool sawRoot = false;
    const auto columnOf = [&](const QString& name) -> int {
        const int i = packet.columnIndex(name);
        if (i >= 0)
            return i;
        if (!haveFields) {
            for (const ColumnInfo& c : known) {
                if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
                    packet.columns.append(c);
                    for (auto& row : packet.rows)
                        row.append(Variant::null());
                    return static_cast<int>(packet.columns.size()) - 1;
                }
            }
        }
        fail(reader, QStringLiteral("el campo '%1' no está declarado").arg(name));
    };

    if (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("datapacket"))
            fail(reader,
                 QStringLiteral("se esperaba <datapacket> y se encontró <%1>").arg(reader.name()));
        sawRoot = true;
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("fields")) {
                haveFields = true;
                while (reader.readNextStartElement()) {
                    if (reader.name() != QLatin1String("field"))
                        fail(reader, QStringLiteral("elemento <%1> inesperado en <fields>")
                                         .arg(reader.name()));
                    const auto attrs = reader.attributes();
                    ColumnInfo c;
                    c.name = attrs.value(QLatin1String("name")).toString();
                    if (c.name.isEmpty())
                        fail(reader, QStringLiteral("un <field> sin nombre"));
                    bool ok = false;
                    c.type = typeFromName(attrs.value(QLatin1String("type")).toString(), &ok);
                    if (!ok || c.type == FieldType::Unknown)
                        fail(reader,
                             QStringLiteral("tipo '%1' desconocido del campo '%2'")
                                 .arg(attrs.value(QLatin1String("type")).toString(), c.name));
                    c.size = attrs.value(QLatin1String("size")).toInt();
                    if (packet.columnIndex(c.name) >= 0)
                        fail(reader, QStringLiteral("el campo '%1' está repetido").arg(c.name));
                    packet.columns.append(c);
                    reader.skipCurrentElement();
                }
            } else if (reader.name() == QLatin1String("rows")) {
                while (reader.readNextStartElement()) {
                    if (reader.name() != QLatin1String("row"))
                        fail(reader, QStringLiteral("elemento <%1> inesperado en <rows>")
                                         .arg(reader.name()));
                    QVector<Variant> row(packet.columns.size(), Variant::null());
                    packet.rows.append(row);
                    while (reader.readNextStartElement()) {
                        if (reader.name() != QLatin1String("value"))
                            fail(reader, QStringLiteral("elemento <%1> inesperado en <row>")
                                             .arg(reader.name()));
                        const auto attrs = reader.attributes();
                        const int col = columnOf(attrs.value(QLatin1String("field")).toString());
                        const bool isNull =
                            attrs.value(QLatin1String("null")) == QLatin1String("true");
                        const QString text = reader.readElementText();
                        if (reader.hasError())
                            fail(reader, reader.errorString());
                        packet.rows.last()[col] =
                            isNull ? Variant::null() : readValue(reader, text, packet.columns[col]);
                    }
                }
            } else {
                fail(reader, QStringLiteral("elemento <%1> inesperado").arg(reader.name()));
            }
        }
    }
    if (reader.hasError())
        fail(reader, reader.errorString());
    if (!sawRoot)
        fail(reader, QStringLiteral("el texto no contiene un <datapacket>"));
    return packet;
}

QString writeXmlPacket(const DataPacket& packet) {
    QString out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartElement(QStringLiteral("datapacket"));
    w.writeStartElement(QStringLiteral("fields"));
    for (const ColumnInfo& c : packet.columns) {
        w.writeEmptyElement(QStringLiteral("field"));
        w.writeAttribute(QStringLiteral("name"), c.name);
        w.writeAttribute(QStringLiteral("type"),
                         fieldTypeName(c.type == FieldType::Unknown ? FieldType::String : c.type));
        if (c.size > 0)
            w.writeAttribute(QStringLiteral("size"), QString::number(c.size));
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("rows"));
    for (const auto& row : packet.rows) {
        w.writeStartElement(QStringLiteral("row"));
        for (int i = 0; i < packet.columns.size(); ++i) {
            const Variant& v = row.value(i);
            if (v.isEmptyOrNull())
                continue;
            w.writeStartElement(QStringLiteral("value"));
            w.writeAttribute(QStringLiteral("field"), packet.columns[i].name);
            w.writeCharacters(writeValue(v, packet.columns[i].type));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    return out;
}

} // namespace varnel
