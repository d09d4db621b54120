/*
 * Runs SQL text against a database and writes the dataset's changed rows back to a table. Each
 * change of the text renews the parameter list; a run then resolves the dialect sections and binds
 * the parameters by name. Posted and deleted rows arrive in storeRow() and storeDeletion(), which
 * either call writeNow() at once or append to m_pending. That log is worked off by applyUpdates()
 * and emptied by commitUpdates() or cancelUpdates(). Errors from the database work get the query's
 * prefix before they are passed on.
 */
#include "query.h"

#include "command_text.h"
#include "database.h"
#include "row_writer.h"
#include "sql_statement.h"

#include "host/runtime/exception.h"

#include <QRegularExpression>

namespace varnel {

SQuery::SQuery(QObject* parent)
    : Dataset(parent) {}

void SQuery::setDatabase(SDatabase* database) {
    if (database == m_database)
        return;
    // The open rows came from the old connection, so they go before it is changed.
    close();
    m_database = database;
}

QString SQuery::sqlText() const {
    return joinCommandLines(m_lines);
}

void SQuery::setSql(const QStringList& lines) {
    m_lines = lines;
    sqlChanged();
}

void SQuery::setSqlText(const QString& text) {
    setSql(splitCommandText(text));
}

void SQuery::clearSql() {
    setSql({});
}

void SQuery::addSql(const QString& line) {
    m_lines << line;
    // Composing a text line by line passes through unfinished texts; parameters missing from one
    // of them come back when their line is added.
    sqlChanged();
}

void SQuery::sqlChanged() {
    // An open query keeps its rows until it is re-opened, as the re-query relies on.
    params().assignNames(sqlParamNames(sqlText()));
}

SDatabase& SQuery::requireDatabase() const {
    if (!m_database)
        throwError(QStringLiteral("no tiene conexión a la base de datos"));
    return *m_database;
}

QSqlQuery SQuery::runSql(StatementRunner& runner) {
    // Sections are resolved at each run and not when the text is set, because the dialect comes
    // from the connection, which may change in between.
    const QString sql = resolveDialectSections(sqlText(), runner.dialect());
    // A parameter without value is bound as null (Variant's empty).
    return runner.run(sql, [&](const QString& name) -> std::pair<Variant, FieldType> {
        const Param& p = params().paramByName(name);
        return {p.value(), p.dataType()};
    });
}

DataPacket SQuery::fetchPacket() {
    SDatabase& db = requireDatabase();
    try {
        StatementRunner runner = db.runner();
        QSqlQuery q = runSql(runner);
        return runner.readAll(q);
    } catch (Exception& e) {
        e.addContext(errorPrefix());
        throw;
    }
}

int SQuery::execSQL() {
    SDatabase& db = requireDatabase();
    try {
        StatementRunner runner = db.runner();
        // Qt answers -1 here when the number of rows cannot be determined.
        m_rowsAffected = runSql(runner).numRowsAffected();
        return m_rowsAffected;
    } catch (Exception& e) {
        e.addContext(errorPrefix());
        throw;
    }
}

void SQuery::setUpdateTable(const QString& table) {
    // An empty name is accepted and returns to finding the table in the text.
    if (!table.isEmpty() && !isSqlIdentifier(table))
        throwError(QStringLiteral("'%1' no es un nombre de tabla válido").arg(table));
    m_updateTable = table;
}

QString SQuery::updateTable() const {
    if (!m_updateTable.isEmpty())
        return m_updateTable;
    // The name must be followed by the end of the text, WHERE, ORDER, GROUP or a semicolon.
    // "SELECT * FROM T1 WHERE X = 1" gives T1, while "SELECT * FROM T1, T2" and "SELECT * FROM T1
    // A" give an empty name, which writeNow() refuses.
    static const QRegularExpression single(
        QStringLiteral(
            "\\bFROM\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*(?:$|\\bWHERE\\b|\\bORDER\\b|\\bGROUP\\b|;)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = single.match(sqlText().trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

void SQuery::setKeyFields(const QStringList& keyFields) {
    for (const QString& k : keyFields)
        if (!isSqlIdentifier(k))
            throwError(QStringLiteral("'%1' no es un nombre de campo válido").arg(k));
    m_keyFields = keyFields;
}

DataPacket SQuery::writeNow(const RowUpdate& update) {
    const QString table = updateTable();
    if (table.isEmpty())
        throwError(QStringLiteral("no tiene tabla de actualización"));
    SDatabase& db = requireDatabase();
    try {
        StatementRunner runner = db.runner();
        const QStringList columns = m_tableColumns.of(runner, table);
        return writeRow(runner, table, columns, m_keyFields, update);
    } catch (Exception& e) {
        e.addContext(errorPrefix());
        throw;
    }
}

void SQuery::storeRow(RowUpdate& update, QVector<Variant>& row) {
    if (m_cachedUpdates) {
        m_pending.append({update, false});
        return;
    }
    // What the write answers is merged into the row in memory; a change that waits in the log
    // skips this, also when it is sent later.
    mergeStoredRow(writeNow(update), row);
}

void SQuery::storeDeletion(const RowUpdate& update) {
    if (m_cachedUpdates) {
        m_pending.append({update, false});
        return;
    }
    writeNow(update);
}

void SQuery::setCachedUpdates(bool on) {
    if (!on)
        m_pending.clear();
    m_cachedUpdates = on;
}

int SQuery::pendingCount() const {
    int n = 0;
    for (const Pending& p : m_pending)
        n += p.applied ? 0 : 1;
    return n;
}

// With three changes waiting and the second failing, this answers 1 and leaves one pending; the
// next call sends that one alone. The error text kept is that of the last failure.
int SQuery::applyUpdates() {
    int failed = 0;
    m_lastApplyError.clear();
    for (Pending& p : m_pending) {
        if (p.applied)
            continue;
        try {
            writeNow(p.update);
            // Sent rows are marked so that a retry after a failure does not store them twice.
            p.applied = true;
        } catch (const Exception& e) {
            ++failed;
            m_lastApplyError = e.message();
        }
    }
    return failed;
}

void SQuery::commitUpdates() {
    // Changes not yet sent are dropped too, so applyUpdates() has to run first for them to reach
    // the database.
    m_pending.clear();
}

void SQuery::cancelUpdates() {
    m_pending.clear();
}

} // namespace varnel
