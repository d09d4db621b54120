#include "sqltext.h"

#include "host/data/client_dataset.h"
#include "host/data/database.h"
#include "host/data/query.h"
#include "host/data/remote_connection.h"
#include "host/data/sql_statement.h"
#include "host/runtime/exception.h"
#include "host/runtime/text.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

namespace varnel {

namespace {

// Searches run on an upper-cased copy; only a to z change, so positions stay those of the text.
const QString kWhere = QStringLiteral("WHERE");
const QString kGroupBy = QStringLiteral("GROUP BY");
const QString kOrderBy = QStringLiteral("ORDER BY");

struct ComponentHook {
    QPointer<QObject> root;
    GnSqlText::ComponentSource source;
};

ComponentHook& componentHook() {
    static ComponentHook hook;
    return hook;
}

QList<QObject*> applicationComponents() {
    const ComponentHook& hook = componentHook();
    if (hook.source)
        return hook.source();
    if (hook.root)
        return hook.root->children();
    return {};
}

// Component names are compared as the host compares them: without letter case.
QObject* componentNamed(const QList<QObject*>& components, const QString& name) {
    for (QObject* component : components)
        if (component && component->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return component;
    return nullptr;
}

// One entry of a sort list: a plain identifier and an optional direction; the column, or an
// empty text when the entry is anything else. Nothing else gets through, so the list can never
// carry quotes, comments, operators or a second statement.
QString sortItemColumn(const QString& item) {
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r\\n]+"));
    const QStringList words = item.split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty() || words.size() > 2 || !isSqlIdentifier(words.first()))
        return QString();
    if (words.size() == 2 && words[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0 &&
        words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0)
        return QString();
    return words.first();
}

QSet<QString> columnNames(const Dataset& dataset) {
    QSet<QString> names;
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        const Field& field = dataset.field(i);
        if (!field.isCalculated()) // computed in memory, not a column the database can sort by
            names.insert(field.fieldName().toUpper());
    }
    return names;
}

[[noreturn]] void refuseSortList(const SQuery& query, const QString& sortList) {
    throw Exception(QStringLiteral("El orden \"%1\" no es válido para la consulta %2: se esperan "
                                   "nombres de columna de la consulta separados por comas, cada "
                                   "uno seguido o no de ASC o DESC")
                        .arg(sortList, query.objectName()));
}

// Throws unless the list is blank or made of the query's own columns.
void checkSortList(SQuery& query, const QString& sortList) {
    if (trim(sortList).isEmpty())
        return;
    QStringList columns;
    for (const QString& item : sortList.split(QLatin1Char(','))) {
        const QString column = sortItemColumn(item);
        if (column.isEmpty())
            refuseSortList(query, sortList);
        columns << column;
    }

    QSet<QString> known = columnNames(query);
    if (known.isEmpty() && !query.active()) {
        // Without declared fields only the result tells the columns; the query is re-opened
        // afterwards anyway.
        query.open();
        known = columnNames(query);
        query.close();
    }
    for (const QString& column : columns) {
        if (!known.contains(column.toUpper()))
            throw Exception(
                QStringLiteral("La columna %1 del orden \"%2\" no pertenece a la consulta %3")
                    .arg(column, sortList, query.objectName()));
    }
}

} // namespace

QString GnSqlText::SentenciaWhere(const SClientDataSet& pQry) {
    const QString text = pQry.commandText();
    const QString upper = upperCase(text);
    const qsizetype where = upper.indexOf(kWhere);
    if (where < 0)
        return {};

    // The clause ends before ORDER BY when there is one, else before GROUP BY; the character
    // just before the keyword (normally a blank or line break) is left out.
    qsizetype end = upper.indexOf(kOrderBy);
    if (end < 0)
        end = upper.indexOf(kGroupBy);
    if (end < 0)
        return text.mid(where);
    const qsizetype count = end - 1 - where;
    return count > 0 ? text.mid(where, count) : QString();
}

void GnSqlText::VerOrden(SQuery& pQuery, const QString& pStFiltro) {
    checkSortList(pQuery, pStFiltro);

    pQuery.close();
    const QString sql = pQuery.sqlText();
    const qsizetype orderBy = upperCase(sql).indexOf(kOrderBy);
    if (orderBy >= 0)
        pQuery.setSql(QStringList{sql.left(orderBy)});
    if (!trim(pStFiltro).isEmpty())
        pQuery.addSql(QStringLiteral(" ORDER BY ") + pStFiltro);
    pQuery.open();
}

TArrayPalabras GnSqlText::SepararPalabras(const QString& pStFrase) {
    TArrayPalabras words;
    QString word;
    const auto flush = [&] {
        if (!trim(word).isEmpty())
            words << word;
        word.clear();
    };
    for (const QChar c : pStFrase) {
        if (c == QLatin1Char(' '))
            flush();
        else
            word += c;
    }
    flush();
    return words;
}

Dataset* GnSqlText::BuscarDataset(Dataset& pDataset) {
    const QObject* owner = pDataset.parent();
    const QString ownerName = owner ? owner->objectName() : QString();
    if (!ownerName.contains(QLatin1Char('_')))
        return &pDataset;

    QObject* liveOwner = componentNamed(applicationComponents(), ownerName);
    if (!liveOwner)
        return nullptr;
    QObject* component = componentNamed(liveOwner->children(), pDataset.objectName());
    if (!component)
        return nullptr;
    auto* dataset = qobject_cast<Dataset*>(component);
    if (!dataset)
        throw Exception(
            QStringLiteral("Conversión de clase no válida: el componente %1 de %2 no es "
                           "un dataset sino %3")
                .arg(component->objectName(), ownerName,
                     QString::fromLatin1(component->metaObject()->className())),
            ErrorKind::Conversion);
    return dataset;
}

int32_t GnSqlText::NumeroColumna(const DataGridColumns& Grilla, const QString& NomCampo) {
    const int count = Grilla.columnCount();
    for (int i = 0; i < count; ++i)
        if (Grilla.columnFieldName(i) == NomCampo)
            return i;
    throw Exception(
        QStringLiteral("Índice de columna fuera de rango (%1): ninguna de las %1 columnas "
                       "de la grilla muestra el campo %2")
            .arg(QString::number(count), NomCampo),
        ErrorKind::NotFound);
}

void GnSqlText::setApplicationComponents(QObject* root) {
    componentHook().root = root;
}

void GnSqlText::setApplicationComponentSource(ComponentSource source) {
    componentHook().source = std::move(source);
}

} // namespace varnel
