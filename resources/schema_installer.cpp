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
    const SqlDialect& dialect = SqlDialect::forDriver(driver);
    // forDriver takes any unknown name for SQL Server; a schema must not be guessed.
    if (dialect.name() != driver.trimmed().toUpper())
        throw Exception(
            QStringLiteral("Unknown database driver '%1' (SQLITE, PG, MSSQL or ORA)").arg(driver));
    return dialect;
}

bool rollsBackDdl(SqlDialect::Kind dialect) {
    return dialect != SqlDialect::Kind::Oracle;
}

ScopedTransaction::ScopedTransaction(QSqlDatabase& db, bool enabled)
    : m_db(db)
    , m_active(false) {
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
    m_active = false;
    if (!m_db.commit()) {
        const QString text = m_db.lastError().text();
        m_db.rollback();
        throw DatabaseError(QStringLiteral("Could not commit: ") + text);
    }
}

namespace {

QList<SchemaStatement> statementsOf(SqlDialect::Kind dialect) {
    return splitSchemaScript(schemaScriptText(dialect), dialect);
}

void run(QSqlDatabase& db, const QString& sql, const QString& where) {
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        const QString head = sql.section(u'\n', 0, 0).left(100);
        throw DatabaseError(QStringLiteral("Schema statement failed (%1): %2\n    %3")
                                .arg(where, query.lastError().text().trimmed(), head));
    }
}

// Names come from our own script (identifiers only), never from outside.
QString dropStatement(SqlDialect::Kind dialect, const SchemaObject& object) {
    const QString& name = object.name;
    switch (dialect) {
    case SqlDialect::Kind::Sqlite:
        return object.type == SchemaObject::Type::Table
                   ? QStringLiteral("DROP TABLE IF EXISTS ") + name
                   : QString();
    case SqlDialect::Kind::Postgres:
        switch (object.type) {
        case SchemaObject::Type::Table:
            // No CASCADE: a site's view or foreign key must stop the drop, not go with it.
            return QStringLiteral("DROP TABLE IF EXISTS %1").arg(name);
        case SchemaObject::Type::Sequence:
            return QStringLiteral("DROP SEQUENCE IF EXISTS %1").arg(name);
        case SchemaObject::Type::Function:
            // Our functions are trigger functions, which take no arguments.
            return QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(name);
        }
        break;
    case SqlDialect::Kind::SqlServer:
        switch (object.type) {
        case SchemaObject::Type::Table:
            return QStringLiteral("DROP TABLE IF EXISTS %1").arg(name);
        case SchemaObject::Type::Sequence:
            return QStringLiteral("DROP SEQUENCE IF EXISTS %1").arg(name);
        case SchemaObject::Type::Function:
            return QStringLiteral("DROP FUNCTION IF EXISTS %1").arg(name);
        }
        break;
    case SqlDialect::Kind::Oracle: {
        // Oracle has no IF EXISTS: ignore only "does not exist".
        QString what;
        int missing = 0;
        switch (object.type) {
        case SchemaObject::Type::Table:
            what = QStringLiteral("TABLE %1 CASCADE CONSTRAINTS PURGE").arg(name);
            missing = -942;
            break;
        case SchemaObject::Type::Sequence:
            what = QStringLiteral("SEQUENCE %1").arg(name);
            missing = -2289;
            break;
        case SchemaObject::Type::Function:
            what = QStringLiteral("FUNCTION %1").arg(name);
            missing = -4043;
            break;
        }
        return QStringLiteral(
                   "BEGIN EXECUTE IMMEDIATE 'DROP %1'; "
                   "EXCEPTION WHEN OTHERS THEN IF SQLCODE <> %2 THEN RAISE; END IF; END;")
            .arg(what)
            .arg(missing);
    }
    }
    return {};
}

QString tablesQuery(SqlDialect::Kind dialect) {
    switch (dialect) {
    case SqlDialect::Kind::Sqlite:
        return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'");
    case SqlDialect::Kind::Postgres:
        return QStringLiteral(
            "SELECT table_name FROM information_schema.tables "
            "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'");
    case SqlDialect::Kind::SqlServer:
        return QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES "
                              "WHERE TABLE_SCHEMA = SCHEMA_NAME() AND TABLE_TYPE = 'BASE TABLE'");
    case SqlDialect::Kind::Oracle:
        return QStringLiteral("SELECT TABLE_NAME FROM USER_TABLES");
    }
    return {};
}

// The objects outside the schema that depend on one of its tables, their row types or its
// functions, described by the server ("view site_v", "constraint fk on table t"). What hangs
// on our own tables (their keys, triggers, defaults) is left out.
const QString kPostgresDependents = QStringLiteral(R"(
WITH our_rel AS (
  SELECT c.oid, c.reltype FROM pg_class c
  WHERE c.relnamespace = CAST(current_schema() AS regnamespace) AND c.relkind IN ('r', 'p')
    AND c.relname = ANY (string_to_array(?, ','))),
our_fn AS (
  SELECT p.oid FROM pg_proc p
  WHERE p.pronamespace = CAST(current_schema() AS regnamespace)
    AND p.proname = ANY (string_to_array(?, ','))),
dep AS (
  SELECT d.classid, d.objid, d.objsubid,
    CASE d.classid
      WHEN CAST('pg_class' AS regclass) THEN d.objid
      WHEN CAST('pg_type' AS regclass) THEN (SELECT typrelid FROM pg_type WHERE oid = d.objid)
      WHEN CAST('pg_constraint' AS regclass) THEN
        (SELECT conrelid FROM pg_constraint WHERE oid = d.objid)
      WHEN CAST('pg_trigger' AS regclass) THEN (SELECT tgrelid FROM pg_trigger WHERE oid = d.objid)
      WHEN CAST('pg_rewrite' AS regclass) THEN (SELECT ev_class FROM pg_rewrite WHERE oid = d.objid)
      WHEN CAST('pg_attrdef' AS regclass) THEN (SELECT adrelid FROM pg_attrdef WHERE oid = d.objid)
    END AS owner
  FROM pg_depend d
  WHERE d.deptype = 'n'
    AND ((d.refclassid = CAST('pg_class' AS regclass) AND d.refobjid IN (SELECT oid FROM our_rel))
      OR (d.refclassid = CAST('pg_type' AS regclass) AND d.refobjid IN (SELECT reltype FROM our_rel))
      OR (d.refclassid = CAST('pg_proc' AS regclass) AND d.refobjid IN (SELECT oid FROM our_fn))))
SELECT DISTINCT
  CASE WHEN classid = CAST('pg_rewrite' AS regclass)
       THEN pg_describe_object(CAST('pg_class' AS regclass), owner, 0)
       ELSE pg_describe_object(classid, objid, objsubid) END
FROM dep
WHERE NOT COALESCE(owner IN (SELECT oid FROM our_rel), false)
  AND NOT (classid = CAST('pg_proc' AS regclass) AND objid IN (SELECT oid FROM our_fn))
ORDER BY 1)");

// Refuses a rebuild that would take a site's objects with it or fail half way on them.
void refuseForeignDependents(QSqlDatabase& db, const QList<SchemaObject>& objects) {
    QStringList tableNames;
    QStringList functionNames;
    for (const SchemaObject& object : objects) {
        if (object.type == SchemaObject::Type::Table)
            tableNames.append(object.name.toLower());
        else if (object.type == SchemaObject::Type::Function)
            functionNames.append(object.name.toLower());
    }
    QSqlQuery query(db);
    query.prepare(kPostgresDependents);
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
    for (const SchemaObject& object : createdObjects(statementsOf(dialect.kind())))
        if (object.type == SchemaObject::Type::Table)
            names.append(object.name);
    return names;
}

QStringList existingTables(QSqlDatabase& db, const SqlDialect& dialect) {
    QSqlQuery query(db);
    if (!query.exec(tablesQuery(dialect.kind())))
        throw DatabaseError(QStringLiteral("Could not list the database's tables: ") +
                            query.lastError().text().trimmed());
    QStringList present;
    while (query.next())
        present.append(query.value(0).toString().toUpper());
    QStringList ours;
    for (const QString& table : tables(dialect))
        if (present.contains(table))
            ours.append(table);
    return ours;
}

int install(QSqlDatabase& db, const SqlDialect& dialect) {
    const QList<SchemaStatement> statements = statementsOf(dialect.kind());
    const QString script = schemaScriptName(dialect.kind());
    for (const SchemaStatement& statement : statements)
        run(db, statement.sql, QStringLiteral("%1, line %2").arg(script).arg(statement.line));
    int tables = 0;
    for (const SchemaObject& object : createdObjects(statements))
        tables += object.type == SchemaObject::Type::Table ? 1 : 0;
    return tables;
}

int drop(QSqlDatabase& db, const SqlDialect& dialect) {
    const int existing = int(existingTables(db, dialect).size());
    QList<SchemaObject> objects = createdObjects(statementsOf(dialect.kind()));
    // Tables go before the functions and sequences their triggers use, so that no drop has to
    // cascade (PostgreSQL would print a notice for each); otherwise the reverse of creation.
    std::stable_partition(objects.begin(), objects.end(), [](const SchemaObject& object) {
        return object.type != SchemaObject::Type::Table;
    });
    if (dialect.kind() == SqlDialect::Kind::Postgres)
        refuseForeignDependents(db, objects);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        const QString sql = dropStatement(dialect.kind(), *it);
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
    setup::ScopedTransaction transaction(db, setup::rollsBackDdl(dialect.kind()));
    const int created = setup::install(db, dialect);
    transaction.commit();
    return created;
}

int dropSchema(QSqlDatabase& db, const QString& driver) {
    const SqlDialect& dialect = setup::dialectOf(driver);
    setup::ScopedTransaction transaction(db, setup::rollsBackDdl(dialect.kind()));
    const int dropped = setup::drop(db, dialect);
    transaction.commit();
    return dropped;
}

} // namespace varnel
