/*
 * Creates, finds and drops the payroll tables by working from the SQL script of the database's
 * dialect. The script is split into statements, and the objects those statements create decide
 * what is looked for, counted and dropped, so installing and dropping cannot disagree on the
 * names. installSchema and dropSchema turn a driver name into a dialect, open a transaction where
 * DDL can be rolled back, call the matching step in setup and commit. A step that fails throws,
 * and the open transaction is then rolled back on the way out.
 */
#include "schema_installer.h"

#include "schema_script.h"
#include "setup_steps.h"

#include "host/runtime/exception.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace varnel {

namespace setup {

const SqlDialect& dialectOf(const QString& driver) {
    // forDriver takes any unknown name for SQL Server; a schema must not be guessed.
    const SqlDialect* dialect = SqlDialect::tryForDriver(driver);
    if (!dialect)
        throw Exception(QStringLiteral("Unknown database driver '%1' (%2)")
                            .arg(driver, SqlDialect::driverNames().join(QStringLiteral(", "))));
    return *dialect;
}

ScopedTransaction::ScopedTransaction(QSqlDatabase& db, bool enabled)
    : m_db(db)
    , m_active(false) {
    // m_active stays false, which makes commit and the destructor do nothing, so callers need no
    // separate path for a database without transactional DDL.
    if (!enabled)
        return;
    if (!m_db.transaction())
        throw DatabaseError(QStringLiteral("Could not start a transaction: ") +
                            m_db.lastError().text());
    m_active = true;
}

ScopedTransaction::~ScopedTransaction() {
    if (m_active)
        m_db.rollback();
}

void ScopedTransaction::commit() {
    if (!m_active)
        return;
    // Cleared before the attempt, so that the destructor does not roll back a second time when a
    // failed commit throws.
    m_active = false;
    if (!m_db.commit()) {
        // Read before the rollback, which can replace the connection's last error.
        const QString text = m_db.lastError().text();
        m_db.rollback();
        throw DatabaseError(QStringLiteral("Could not commit: ") + text);
    }
}

namespace {

QList<SchemaStatement> statementsOf(const SqlDialect& dialect) {
    return splitSqlScript(schemaScriptText(dialect), dialect);
}

void run(QSqlDatabase& db, const QString& sql, const QString& where) {
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        const QString head = sql.section(u'\n', 0, 0).left(100);
        throw DatabaseError(QStringLiteral("Schema statement failed (%1): %2\n    %3")
                                .arg(where, query.lastError().text().trimmed(), head));
    }
}

// Refuses a rebuild that would take a site's objects with it or fail half way on them.
void refuseForeignDependents(QSqlDatabase& db, const SqlDialect& dialect,
                             const QList<SchemaObject>& objects) {
    // Each list is bound as one comma-joined string, tables first and functions second, which is
    // the order the query's placeholders must have. Names go in under the first spelling the
    // dialect gives; sequences are not passed.
    QStringList tableNames;
    QStringList functionNames;
    for (const SchemaObject& object : objects) {
        const QString stored = dialect.nameSpellings(object.name).value(0);
        if (object.type == SchemaObject::Type::Table)
            tableNames.append(stored);
        else if (object.type == SchemaObject::Type::Function)
            functionNames.append(stored);
    }
    QSqlQuery query(db);
    query.prepare(dialect.traits().foreignDependentsQuery);
    query.addBindValue(tableNames.join(u','));
    query.addBindValue(functionNames.join(u','));
    if (!query.exec())
        throw DatabaseError(QStringLiteral("Could not look for objects that depend on the payroll "
                                           "tables: ") +
                            query.lastError().text().trimmed());
    QStringList dependents;
    while (query.next())
        dependents.append(query.value(0).toString());
    if (!dependents.isEmpty())
        throw Exception(QStringLiteral("Other objects depend on the payroll tables and would be "
                                       "lost: %1. Drop or change them first; nothing was changed")
                            .arg(dependents.join(QStringLiteral(", "))),
                        ErrorKind::InvalidOperation);
}

} // namespace

QStringList tables(const SqlDialect& dialect) {
    QStringList names;
    for (const SchemaObject& object : createdObjects(statementsOf(dialect)))
        if (object.type == SchemaObject::Type::Table)
            names.append(object.name);
    return names;
}

QStringList existingTables(QSqlDatabase& db, const SqlDialect& dialect) {
    QSqlQuery query(db);
    if (!query.exec(dialect.traits().tablesQuery))
        throw DatabaseError(QStringLiteral("Could not list the database's tables: ") +
                            query.lastError().text().trimmed());
    QStringList present;
    // Upper-cased because tables() returns upper case: nm_contr in the database counts as
    // NM_CONTR. The result follows the script's order, not the query's.
    while (query.next())
        present.append(query.value(0).toString().toUpper());
    QStringList ours;
    for (const QString& table : tables(dialect))
        if (present.contains(table))
            ours.append(table);
    return ours;
}

int install(QSqlDatabase& db, const SqlDialect& dialect) {
    const QList<SchemaStatement> statements = statementsOf(dialect);
    const QString script = schemaScriptName(dialect);
    for (const SchemaStatement& statement : statements)
        run(db, statement.sql, QStringLiteral("%1, line %2").arg(script).arg(statement.line));
    // Counted from the script's CREATE TABLE statements after they have run; the database is not
    // asked.
    int tables = 0;
    for (const SchemaObject& object : createdObjects(statements))
        tables += object.type == SchemaObject::Type::Table ? 1 : 0;
    return tables;
}

int drop(QSqlDatabase& db, const SqlDialect& dialect) {
    // Has to be counted before the first drop, since afterwards the tables are gone.
    const int existing = int(existingTables(db, dialect).size());
    QList<SchemaObject> objects = createdObjects(statementsOf(dialect));
    // Tables go before the functions and sequences their triggers use, so that no drop has to
    // cascade (PostgreSQL would print a notice for each); otherwise the reverse of creation.
    std::stable_partition(objects.begin(), objects.end(), [](const SchemaObject& object) {
        // Tables move to the back because the loop below walks backwards. Sequence A, table T1,
        // function G, table T2 becomes A, G, T1, T2 and is dropped as T2, T1, G, A.
        return object.type != SchemaObject::Type::Table;
    });
    if (!dialect.traits().foreignDependentsQuery.isEmpty())
        refuseForeignDependents(db, dialect, objects);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        // Names come from our own script (identifiers only), never from outside.
        const QString sql = dialect.dropStatement(it->type, it->name);
        // An empty statement means the dialect has nothing to run for this kind of object.
        if (!sql.isEmpty())
            run(db, sql, QStringLiteral("dropping %1").arg(it->name));
    }
    return existing;
}

} // namespace setup

QStringList schemaTables(const QString& driver) {
    return setup::tables(setup::dialectOf(driver));
}

QStringList existingSchemaTables(QSqlDatabase& db, const QString& driver) {
    return setup::existingTables(db, setup::dialectOf(driver));
}

bool schemaPresent(QSqlDatabase& db, const QString& driver) {
    return !existingSchemaTables(db, driver).isEmpty();
}

int installSchema(QSqlDatabase& db, const QString& driver) {
    const SqlDialect& dialect = setup::dialectOf(driver);
    setup::ScopedTransaction transaction(db, dialect.transactionalDdl());
    const int created = setup::install(db, dialect);
    transaction.commit();
    return created;
}

int dropSchema(QSqlDatabase& db, const QString& driver) {
    const SqlDialect& dialect = setup::dialectOf(driver);
    // Without transactional DDL this does nothing, and drops made before a failure stay made.
    setup::ScopedTransaction transaction(db, dialect.transactionalDdl());
    const int dropped = setup::drop(db, dialect);
    transaction.commit();
    return dropped;
}

} // namespace varnel
