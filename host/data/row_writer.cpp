/*
 * Stores one posted row as an INSERT, UPDATE or DELETE and hands back the row as the database kept
 * it. Names from the update enter the SQL only through the table's own column list, which
 * tableColumns reads, and its values travel as bound parameters. Updates and deletions find their
 * row with a condition on the key's old values and go through runOnOneRow, which keeps the change
 * only when exactly one row was touched. The stored row comes from RETURNING where the dialect has
 * it; otherwise, or when SQLite triggers changed further rows, it is read again by its key.
 */
#include "row_writer.h"

#include "sql_connection.h"
#include "sql_statement.h"

#include "host/runtime/exception.h"

#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

namespace varnel {

namespace {

// Answers the database's spelling, not the caller's: a field "codigo" finds the column "CODIGO"
// and that is what goes into the SQL. An empty answer means no such column, and the callers throw
// on it.
QString columnFor(const QStringList& columns, const QString& name) {
    for (const QString& c : columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

// Decides which columns an UPDATE leaves out. Empty and null count as equal to each other, so a
// field going from null to empty is no change, while blank against a real value is.
bool sameValue(const Variant& a, const Variant& b) {
    if (a.isEmptyOrNull() || b.isEmptyOrNull())
        return a.isEmptyOrNull() == b.isEmptyOrNull();
    try {
        return a == b;
    } catch (const Exception&) {
        // Values whose comparison throws are compared as text, so an odd pair of types does not
        // stop the post.
        return a.toString() == b.toString();
    }
}

struct Where {
    // Holds one "?" for each entry of values, in the same order; code that adds to one must add to
    // the other.
    QString text;
    QVector<QVariant> values;
};

// The old values find the row before a write, the new ones after it. A missing key declaration, a
// key that is no column or one absent from the row's fields throws: a condition with a part left
// out could match more rows.
Where keyWhere(const StatementRunner& runner, const QString& table, const QStringList& columns,
               const QStringList& keyFields, const RowUpdate& update, bool useNewValues) {
    if (keyFields.isEmpty())
        throw Exception(
            QStringLiteral(
                "La tabla %1 no tiene campos clave declarados: no se puede localizar la fila")
                .arg(table),
            ErrorKind::InvalidOperation);
    Where w;
    for (const QString& key : keyFields) {
        const QString column = columnFor(columns, key);
        if (column.isEmpty())
            throw DatabaseError(
                QStringLiteral("El campo clave '%1' no es una columna de %2").arg(key, table));
        int i = -1;
        for (int f = 0; f < update.fieldNames.size(); ++f)
            if (update.fieldNames[f].compare(key, Qt::CaseInsensitive) == 0)
                i = f;
        if (i < 0)
            throw Exception(
                QStringLiteral("El campo clave '%1' no está entre los campos de la fila").arg(key),
                ErrorKind::NotFound);
        const Variant& v = useNewValues ? update.newValues[i] : update.oldValues[i];
        if (!w.text.isEmpty())
            w.text += QStringLiteral(" AND ");
        // In SQL "= NULL" is never true, so a blank key part needs IS NULL and binds nothing. A
        // key of A and B with the values 7 and null gives "A = ? AND B IS NULL" and the single
        // value 7.
        if (v.isEmptyOrNull()) {
            w.text += column + QStringLiteral(" IS NULL");
        } else {
            w.text += column + QStringLiteral(" = ?");
            w.values.append(runner.dialect().bindValue(v, update.fieldTypes[i]));
        }
    }
    return w;
}

// Runs a statement that must touch exactly one row; a wider match is undone. Answers the
// rows it returned (RETURNING), if any.
DataPacket runOnOneRow(StatementRunner& runner, const QString& sql, const QVector<QVariant>& values,
                       const QString& table) {
    QSqlDatabase db = runner.database();
    // Inside a caller's transaction the undo is a savepoint: a transaction of our own would
    // end the caller's. Where the caller undoes its whole item on a failure, it needs none.
    const bool tx = !runner.inTransaction() && db.transaction();
    StatementRunner::Savepoint nested(runner, runner.inTransaction() && !runner.itemUndoneWhole(),
                                      "varnel_fila");
    try {
        QSqlQuery q = runner.runBound(sql, values);
        DataPacket returned;
        int affected = 0;
        // With RETURNING the statement yields rows like a query, so the rows read are the count;
        // without it the driver's affected count is used.
        if (q.isSelect()) {
            returned = runner.readAll(q);
            affected = static_cast<int>(returned.rows.size());
        } else {
            affected = q.numRowsAffected();
        }
        // The result is closed before the transaction or savepoint ends, since a statement still
        // open can keep SQLite from ending it.
        q.finish();
        // Thrown inside the try block, so a count of 0 or 3 reaches the rollback below before the
        // caller sees the message.
        if (affected != 1)
            throw DatabaseError(
                affected == 0
                    ? QStringLiteral(
                          "No se encontró la fila en %1: otro usuario pudo cambiarla o borrarla")
                          .arg(table)
                    : QStringLiteral("La clave de %1 encontró %2 filas; no se cambió ninguna")
                          .arg(table)
                          .arg(affected));
        nested.release();
        if (tx && !db.commit())
            throw DatabaseError(db.lastError().text());
        return returned;
    } catch (...) {
        // Only a transaction begun here is rolled back; one of the caller's stays open for the
        // caller to end.
        if (tx && db.isOpen())
            db.rollback();
        throw;
    }
}

// Rows changed on this SQLite connection so far, triggers included; -1 on other databases.
qint64 sqliteTotalChanges(const StatementRunner& runner) {
    // The counter runs from the opening of the connection, so only the difference of two readings
    // says anything about one statement.
    sqlite3* raw = sqliteHandle(runner.database());
    return raw ? sqlite3_total_changes64(raw) : -1;
}

DataPacket rereadByKey(StatementRunner& runner, const QString& table, const QStringList& columns,
                       const QStringList& keyFields, const RowUpdate& update) {
    // By the new values, because an update may have changed the key itself and the old one would
    // then find nothing.
    const Where w = keyWhere(runner, table, columns, keyFields, update, true);
    QSqlQuery reread =
        runner.runBound(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, w.text), w.values);
    return runner.readAll(reread);
}

} // namespace

QStringList tableColumns(StatementRunner& runner, const QString& table) {
    if (!isSqlIdentifier(table))
        throw Exception(QStringLiteral("'%1' no es un nombre de tabla válido").arg(table));
    // The spelling the database stores for an unquoted name is asked first.
    QSqlRecord rec;
    // The first spelling with a non-empty record wins. On PG a table given as "Nomina" is asked
    // for as "nomina", "Nomina" and "NOMINA".
    for (const QString& name : runner.dialect().nameSpellings(table)) {
        rec = runner.tableRecord(name);
        if (!rec.isEmpty())
            break;
    }
    if (rec.isEmpty())
        throw DatabaseError(QStringLiteral("No existe la tabla %1").arg(table));
    QStringList columns;
    // A column whose name would need quoting is left out, so writeRow treats a field of that name
    // as no column of the table.
    for (int i = 0; i < rec.count(); ++i)
        if (isSqlIdentifier(rec.fieldName(i)))
            columns << rec.fieldName(i);
    return columns;
}

// The reference points into the cache: use it before the next call, which may clear or grow the
// hash.
const QStringList& TableColumns::of(StatementRunner& runner, const QString& table) {
    const QString connection = runner.database().connectionName();
    if (connection != m_connection) { // a new login may see another database
        m_columns.clear();
        m_connection = connection;
    }
    const QString key = table.toUpper();
    auto it = m_columns.find(key);
    // When tableColumns throws, nothing is inserted and the next call asks the database again.
    if (it == m_columns.end())
        it = m_columns.insert(key, tableColumns(runner, table));
    return *it;
}

// The update's names, types, old and new values are parallel lists read with one index.
DataPacket writeRow(StatementRunner& runner, const QString& table, const QStringList& columns,
                    const QStringList& keyFields, const RowUpdate& update) {
    if (!isSqlIdentifier(table))
        throw Exception(QStringLiteral("'%1' no es un nombre de tabla válido").arg(table));
    const SqlDialect& dialect = runner.dialect();
    const QString returning =
        dialect.supportsReturning() ? QStringLiteral(" RETURNING *") : QString();

    if (update.kind == RowUpdate::Kind::Delete) {
        const Where w = keyWhere(runner, table, columns, keyFields, update, false);
        runOnOneRow(runner, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, w.text), w.values,
                    table);
        return {};
    }

    QStringList names;
    QVector<QVariant> values;
    for (int i = 0; i < update.fieldNames.size(); ++i) {
        if (update.autoGenerated.value(i))
            continue;
        const Variant& v = update.newValues[i];
        const bool insert = update.kind == RowUpdate::Kind::Insert;
        // An insert skips only unassigned values, so the column's default applies; an explicit
        // null is sent. An update skips what sameValue finds equal, such as old 5 and new 5.
        if (insert ? v.isEmpty() : sameValue(v, update.oldValues[i]))
            continue; // not assigned, or unchanged
        const QString column = columnFor(columns, update.fieldNames[i]);
        if (column.isEmpty())
            throw DatabaseError(QStringLiteral("El campo '%1' no es una columna de %2")
                                    .arg(update.fieldNames[i], table));
        names << column;
        values.append(dialect.bindValue(v, update.fieldTypes[i]));
    }

    const qint64 changesBefore = sqliteTotalChanges(runner);
    DataPacket stored;
    if (update.kind == RowUpdate::Kind::Insert) {
        QString sql;
        // An empty column list is no valid INSERT, so a row with nothing assigned takes the
        // defaults of all its columns.
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            sql =
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        QSqlQuery q = runner.runBound(sql + returning, values);
        if (dialect.supportsReturning())
            stored = runner.readAll(q);
    } else {
        if (names.isEmpty())
            return {};
        const Where w = keyWhere(runner, table, columns, keyFields, update, false);
        QStringList sets;
        for (const QString& n : names)
            sets << n + QStringLiteral(" = ?");
        // The bound values follow the text's order: those of SET first, then those of WHERE.
        stored = runOnOneRow(runner,
                             QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                     .arg(table, sets.join(QStringLiteral(", ")), w.text) +
                                 returning,
                             values + w.values, table);
    }

    if (!dialect.supportsReturning())
        return keyFields.isEmpty() ? DataPacket{}
                                   : rereadByKey(runner, table, columns, keyFields, update);
    // SQLite's RETURNING shows the row before its AFTER triggers ran (the one that numbers
    // rmt_nove, say): when they changed rows too, the stored row is read again by its key.
    const bool changedByTriggers =
        changesBefore >= 0 && sqliteTotalChanges(runner) - changesBefore > 1;
    // The row itself counts 1; a trigger that updates it once makes the difference 2, and only
    // then is a second read worth its cost.
    if (!changedByTriggers || keyFields.isEmpty())
        return stored;
    try {
        DataPacket again = rereadByKey(runner, table, columns, keyFields, update);
        // A key still blank in the new values is searched with IS NULL and may find nothing; the
        // row from RETURNING is then answered.
        if (again.rows.size() == 1)
            return again;
    } catch (const Exception&) {
        // The row is stored: a failed re-read must not report the post as failed.
    }
    return stored;
}

} // namespace varnel
