/*
 * Describes each supported database as a table of traits and answers from it how to connect, lock,
 * drop, number rows and write expressions. The trait functions fill one table per database, all()
 * builds the four dialects once, and the lookups by driver name hand out references to them.
 * Values cross in both directions here: bindValue turns a Variant into what the driver should
 * receive for a field type, and readValue turns a driver's value back into a Variant. A new
 * database needs its own trait function and an entry in all(); a few methods also switch on the
 * kind.
 */
#include "sql_dialect.h"

#include "sql_statement.h"

#include "host/runtime/exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>

#include <cmath>

namespace varnel {

namespace {

// A null still carries a type, so that the driver can declare the parameter as a number, bytes,
// boolean or text. Date-times go with the text group.
QVariant nullFor(FieldType type) {
    if (isIntegerType(type))
        return QVariant(QMetaType::fromType<qlonglong>());
    if (isFloatType(type))
        return QVariant(QMetaType::fromType<double>());
    if (isBinaryType(type))
        return QVariant(QMetaType::fromType<QByteArray>());
    if (type == FieldType::Boolean)
        return QVariant(QMetaType::fromType<bool>());
    return QVariant(QMetaType::fromType<QString>());
}

// Picks the Variant width the field type calls for and widens to 64 bits when the value does not
// fit, so nothing is cut. A SmallInt column holding 40000 exceeds 32767 and comes back as an
// int64.
Variant integerVariant(qint64 v, FieldType type) {
    switch (type) {
    case FieldType::SmallInt:
        if (v >= INT16_MIN && v <= INT16_MAX)
            return Variant(static_cast<int16_t>(v));
        break;
    case FieldType::ShortInt:
    case FieldType::Byte:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::AutoInc:
        if (v >= INT32_MIN && v <= INT32_MAX)
            return Variant(static_cast<int32_t>(v));
        break;
    default:
        break;
    }
    return Variant(static_cast<int64_t>(v));
}

// What most of the databases share: the standard concatenation and savepoints.
SqlDialect::Traits standardTraits() {
    // The %1 in the savepoint patterns takes the savepoint's name.
    SqlDialect::Traits t;
    t.concatOperator = QStringLiteral("||");
    t.savepoint = QStringLiteral("SAVEPOINT %1");
    t.rollbackToSavepoint = QStringLiteral("ROLLBACK TO SAVEPOINT %1");
    t.releaseSavepoint = QStringLiteral("RELEASE SAVEPOINT %1");
    return t;
}

// Much here makes up for what SQLite lacks or does differently: dates and booleans have no storage
// type of their own, and one writer at a time holds the whole file.
SqlDialect::Traits sqliteTraits() {
    SqlDialect::Traits t = standardTraits();
    t.name = QStringLiteral("SQLITE");
    t.qtDriver = QStringLiteral("QSQLITE");
    t.addressing = SqlAddressing::File;
    // SQLite's busy handler polls, so a writer among many busy ones can wait long for its
    // turn; a clerk's run had rather wait than fail.
    t.connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000");
    // Foreign keys are off by default in SQLite; the other servers always enforce them. LIKE
    // ignores the case of ASCII letters by default, unlike "=" and the other servers.
    // In write-ahead mode NORMAL syncs at checkpoints, not at every commit: a run that commits
    // each teacher no longer waits for the disk thousands of times. A commit survives a crash
    // of the program; after a power cut the last ones may be gone, and the run is repeatable.
    t.sessionStatements = {
        QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=NORMAL"),
        QStringLiteral("PRAGMA foreign_keys=ON"), QStringLiteral("PRAGMA case_sensitive_like=ON")};
    // SQLite's own UPPER/LOWER change ASCII letters only and it has no CHR.
    t.ownTextFunctions = true;
    // Script sections tagged ORA are kept for this dialect too, beside its own; keepsSection makes
    // the decision.
    t.keptSections = {QStringLiteral("ORA")};
    // Makes writeRow add RETURNING * and take the stored row from the statement itself.
    t.supportsReturning = true;
    // IMMEDIATE takes the write lock at the start, so a wait for another writer happens here and
    // not halfway through the work.
    t.beginWriteTransaction = QStringLiteral("BEGIN IMMEDIATE");
    // A deferred BEGIN would let two sessions read before either writes.
    t.lockedWrite = {QStringLiteral("BEGIN IMMEDIATE")};
    // A deferred transaction that read first cannot write once another session has written.
    t.beginUnitOfWork = QStringLiteral("BEGIN IMMEDIATE");
    // Has bindDateTime send text in the canonical form that the schema's CHECK accepts.
    t.dateTimesAsText = true;
    // bindValue then sends 1 and 0, and readValue turns such numbers back into a Boolean for a
    // Boolean column.
    t.booleansAsIntegers = true;
    t.columnTypes = SqlColumnTypes::DeclaredText;
    t.schemaScript = QStringLiteral("sqlite.sql");
    t.schema.header = {
        QStringLiteral("Date-times are stored as canonical text 'YYYY-MM-DD HH:MM:SS' and the "
                       "CHECKs refuse any other"),
        QStringLiteral("form, so text order is date order. The '+0 days' makes SQLite normalise "
                       "the value, so that a"),
        QStringLiteral("day that does not exist (30 February) reads back differently and is "
                       "refused too."),
        QStringLiteral("Fixed-width text compares without trailing blanks (RTRIM), as on the "
                       "servers that pad CHAR"),
        QStringLiteral("columns.")};
    // {length} stands for the declared length of the column. COLLATE RTRIM makes 'AB' and 'AB  '
    // compare equal in fixed-width columns.
    t.schema.columnTypes = {{FieldType::SmallInt, QStringLiteral("SMALLINT")},
                            {FieldType::Integer, QStringLiteral("INTEGER")},
                            {FieldType::Float, QStringLiteral("DOUBLE")},
                            {FieldType::FixedChar, QStringLiteral("CHAR({length}) COLLATE RTRIM")},
                            {FieldType::String, QStringLiteral("VARCHAR({length})")},
                            {FieldType::DateTime, QStringLiteral("DATETIME")},
                            {FieldType::Memo, QStringLiteral("TEXT")},
                            {FieldType::Blob, QStringLiteral("BLOB")}};
    // '2023-02-30 00:00:00' normalises to '2023-03-02 00:00:00', which differs from the text and
    // fails. IS instead of "=" makes the test true for NULL against NULL, so an optional date
    // passes.
    t.schema.dateTimeCheck = QStringLiteral("datetime(%1, '+0 days') IS %1");
    // A key column without NOT NULL takes NULL here; for the rowid NULL asks for a number.
    t.schema.keyColumnsNotNull = false;
    t.schema.keyConstraint = QStringLiteral("PRIMARY KEY ({columns})");
    t.schema.uniqueConstraint = QStringLiteral("UNIQUE ({columns})");
    // SQLite numbers a row by itself through the rowid, and a column stands for the rowid only
    // when it is an INTEGER PRIMARY KEY alone. A wider declared key therefore cannot stay the
    // primary key of a numbered table.
    t.schema.numberedColumnIsTheKey = true;
    t.schema.triggerName = QStringLiteral("{table}_RMT");
    // A row trigger runs before the next row of the same statement is stored, so every 0 is
    // gone by the time another one arrives and the key never sees two of them.
    t.schema.zeroNumbering = {QStringLiteral(R"(CREATE TRIGGER {trigger} AFTER INSERT ON {table}
WHEN NEW.{column} = 0
BEGIN
    UPDATE {table} SET {column} = (SELECT MAX({column}) + 1 FROM {table})
     WHERE {column} = 0;
END;)")};
    t.tablesQuery = QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'");
    t.dropTable = QStringLiteral("DROP TABLE IF EXISTS %1");
    // The many-argument MAX and MIN are SQLite's GREATEST and LEAST; its ROUND takes halves
    // away from zero already.
    t.expressions.greatest = QStringLiteral("MAX(%1)");
    t.expressions.least = QStringLiteral("MIN(%1)");
    // strftime's %w counts Sunday as 0, and the sum shifts it to Monday 1 through Sunday 7: Sunday
    // gives (0 + 6) % 7 + 1 = 7, Monday (1 + 6) % 7 + 1 = 1.
    t.expressions.isoWeekday =
        QStringLiteral("((CAST(strftime('%w', %1) AS INTEGER) + 6) % 7 + 1)");
    // The cast cuts towards zero, so -2.7 gives -2, the same as TRUNC on PostgreSQL.
    t.expressions.wholePart = QStringLiteral("CAST(%1 AS INTEGER)");
    t.expressions.roundHalfAway = QStringLiteral("ROUND(%1)");
    // Only the bare value: the order passed to firstInOrder has no place in this form and is
    // dropped.
    t.expressions.firstInOrder = QStringLiteral("%1");
    // Plain quoted text, since date-times are stored as text and compare as such.
    t.expressions.dateTimeLiteral = QStringLiteral("'%1'");
    return t;
}

// The objects outside the schema that depend on one of its tables, their row types or its
// functions, described by the server ("view site_v", "constraint fk on table t"). What hangs
// on our own tables (their keys, triggers, defaults) is left out.
const char* const kPostgresDependents = R"(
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
ORDER BY 1)";

// Relies on the server's own types, identity columns and advisory locks; its transactions and name
// case need the special flags below.
SqlDialect::Traits postgresTraits() {
    SqlDialect::Traits t = standardTraits();
    t.name = QStringLiteral("PG");
    t.qtDriver = QStringLiteral("QPSQL");
    t.addressing = SqlAddressing::HostAndPort;
    // Date-times are bound as UTC wall-clock values; the session must not shift them.
    t.sessionStatements = {QStringLiteral("SET TIME ZONE 'UTC'")};
    t.keptSections = {QStringLiteral("ORA")};
    t.supportsReturning = true;
    // An ordinary BEGIN is enough: writers here wait for each other by row, not by file.
    t.beginWriteTransaction = QStringLiteral("BEGIN");
    // EXCLUSIVE lets readers go on but queues every writer and row lock, also where the row to
    // update does not exist yet.
    t.lockedWrite = {QStringLiteral("BEGIN"), QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE")};
    // After one failed statement PostgreSQL refuses all others until a rollback, to a savepoint or
    // of the whole transaction. Code that wants to go on after an error must have set a savepoint
    // before it.
    t.failureAbortsTransaction = true;
    t.pipelinesStatements = true;
    // Answers true or false at once instead of waiting. The lock belongs to the session, not the
    // transaction, so a commit does not free it: it ends with the matching unlock on the same pair
    // of numbers or with the session.
    t.trySessionLock = QStringLiteral("SELECT pg_try_advisory_lock(?, ?)");
    t.releaseSessionLock = QStringLiteral("SELECT pg_advisory_unlock(?, ?)");
    // An unquoted NOMINA is stored as nomina, so nameSpellings puts the lower-case form first.
    t.unquotedNameCase = SqlNameCase::Lower;
    t.columnTypes = SqlColumnTypes::ServerTypeNumbers;
    // pg_type oids of the built-in types.
    t.serverTypeNumbers = {
        {21, FieldType::SmallInt},  {23, FieldType::Integer},     {20, FieldType::LargeInt},
        {700, FieldType::Single},   {701, FieldType::Float},      {1700, FieldType::Float},
        {790, FieldType::Currency}, {1042, FieldType::FixedChar}, {1043, FieldType::String},
        {25, FieldType::Memo},      {1114, FieldType::DateTime},  {1184, FieldType::DateTime},
        {1082, FieldType::Date},    {16, FieldType::Boolean},     {17, FieldType::Blob},
    };
    t.schemaScript = QStringLiteral("postgresql.sql");
    t.schema.header = {
        QStringLiteral("Objects are created unqualified, in the first schema of the search path.")};
    t.schema.columnTypes = {{FieldType::SmallInt, QStringLiteral("SMALLINT")},
                            {FieldType::Integer, QStringLiteral("INTEGER")},
                            {FieldType::Float, QStringLiteral("DOUBLE PRECISION")},
                            {FieldType::FixedChar, QStringLiteral("CHAR({length})")},
                            {FieldType::String, QStringLiteral("VARCHAR({length})")},
                            {FieldType::DateTime, QStringLiteral("TIMESTAMP(0)")},
                            {FieldType::Memo, QStringLiteral("TEXT")},
                            {FieldType::Blob, QStringLiteral("BYTEA")}};
    t.schema.keyConstraint = QStringLiteral("PRIMARY KEY ({columns})");
    t.schema.uniqueConstraint = QStringLiteral("UNIQUE ({columns})");
    // BY DEFAULT accepts a number that the row brings along; ALWAYS would refuse it.
    t.schema.identity = QStringLiteral("GENERATED BY DEFAULT AS IDENTITY");
    // The function and the trigger share this name, which PostgreSQL allows because they are
    // different kinds of object.
    t.schema.triggerName = QStringLiteral("{table}_RMT");
    // An explicit 0 (or NULL) takes the identity's next number; the sequence is found through
    // the table so that the function works in whichever schema the tables live.
    t.schema.zeroNumbering = {
        QStringLiteral(R"(CREATE FUNCTION {trigger}() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.{column} IS NULL OR NEW.{column} = 0 THEN
        NEW.{column} := nextval(pg_get_serial_sequence(
            quote_ident(TG_TABLE_SCHEMA) || '.' || quote_ident(TG_TABLE_NAME), '{storedColumn}'));
    END IF;
    RETURN NEW;
END
$$;)"),
        QStringLiteral(R"(CREATE TRIGGER {trigger} BEFORE INSERT ON {table}
    FOR EACH ROW EXECUTE FUNCTION {trigger}();)")};
    // The trigger function's body stands between $$ marks and has semicolons inside; a script
    // splitter must not end the statement at those.
    t.scriptSyntax.dollarQuotes = true;
    t.tablesQuery =
        QStringLiteral("SELECT table_name FROM information_schema.tables "
                       "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'");
    // No CASCADE: a site's view or foreign key must stop the drop, not go with it.
    t.dropTable = QStringLiteral("DROP TABLE IF EXISTS %1");
    t.dropSequence = QStringLiteral("DROP SEQUENCE IF EXISTS %1");
    // Our functions are trigger functions, which take no arguments.
    t.dropFunction = QStringLiteral("DROP FUNCTION IF EXISTS %1()");
    // Takes two bound texts, the table names and then the function names, each a comma-separated
    // list. They are compared with the catalogue's stored spelling, so unquoted names have to be
    // in lower case.
    t.foreignDependentsQuery = QString::fromLatin1(kPostgresDependents);
    t.expressions.greatest = QStringLiteral("GREATEST(%1)");
    t.expressions.least = QStringLiteral("LEAST(%1)");
    // ISODOW already counts Monday as 1 and Sunday as 7, the numbering the SQLite form computes.
    t.expressions.isoWeekday = QStringLiteral("CAST(EXTRACT(ISODOW FROM %1) AS INTEGER)");
    t.expressions.wholePart = QStringLiteral("TRUNC(%1)");
    // ROUND of a double precision takes halves to even; of a numeric, away from zero.
    t.expressions.roundHalfAway = QStringLiteral("ROUND(CAST(%1 AS NUMERIC))");
    // Collects the group's values in the wanted order and takes element 1, the first one:
    // PostgreSQL arrays start at 1.
    t.expressions.firstInOrder = QStringLiteral("(ARRAY_AGG(%1 ORDER BY %2))[1]");
    t.expressions.dateTimeLiteral = QStringLiteral("TIMESTAMP '%1'");
    return t;
}

// Starts from empty traits, not from standardTraits, because both the concatenation operator and
// the savepoint statements differ.
SqlDialect::Traits sqlServerTraits() {
    SqlDialect::Traits t;
    t.name = QStringLiteral("MSSQL");
    t.qtDriver = QStringLiteral("QODBC");
    t.addressing = SqlAddressing::OdbcString;
    t.odbcDriverVariable = QStringLiteral("VARNEL_ODBC_MSSQL_DRIVER");
    t.odbcDriverDefault = QStringLiteral("ODBC Driver 18 for SQL Server");
    // With a server key set, odbcConnectionString writes server and database as two attributes.
    t.odbcServerKey = QStringLiteral("SERVER");
    t.odbcPortSeparator = u',';
    t.odbcDatabaseKey = QStringLiteral("DATABASE");
    // Naming the key makes the connection string always state yes or no from the settings,
    // whatever the driver's default is.
    t.odbcTrustCertificateKey = QStringLiteral("TrustServerCertificate");
    t.concatOperator = QStringLiteral("+");
    // Its "=" pads the shorter text with blanks: nothing to remove.
    t.withoutTrailingBlanks = QStringLiteral("%1");
    t.beginWriteTransaction = QStringLiteral("BEGIN TRANSACTION");
    // The count itself is of no interest: the SELECT is there to carry the hints. TABLOCKX takes
    // the table exclusively and HOLDLOCK keeps it until the transaction ends, so it has to come
    // after BEGIN TRANSACTION.
    t.lockedWrite = {QStringLiteral("BEGIN TRANSACTION"),
                     QStringLiteral("SELECT COUNT(*) FROM %1 WITH (TABLOCKX, HOLDLOCK)")};
    // T-SQL has no statement to release a savepoint, so that trait stays empty; the savepoint
    // vanishes with its transaction.
    t.savepoint = QStringLiteral("SAVE TRANSACTION %1");
    // With a savepoint's name this undoes only the work since it and leaves the transaction open.
    t.rollbackToSavepoint = QStringLiteral("ROLLBACK TRANSACTION %1");
    t.schemaScript = QStringLiteral("mssql.sql");
    t.schema.header = {
        QStringLiteral("Run with sqlcmd or the Management Studio: GO ends each batch.")};
    t.schema.columnTypes = {{FieldType::SmallInt, QStringLiteral("SMALLINT")},
                            {FieldType::Integer, QStringLiteral("INT")},
                            {FieldType::Float, QStringLiteral("FLOAT")},
                            {FieldType::FixedChar, QStringLiteral("CHAR({length})")},
                            {FieldType::String, QStringLiteral("VARCHAR({length})")},
                            {FieldType::DateTime, QStringLiteral("DATETIME")},
                            {FieldType::Memo, QStringLiteral("VARCHAR(MAX)")},
                            {FieldType::Blob, QStringLiteral("VARBINARY(MAX)")}};
    // Constraints carry names built from the table, so later scripts can address them; without one
    // the server would invent a name that differs between databases.
    t.schema.keyConstraint = QStringLiteral("CONSTRAINT PK_{table} PRIMARY KEY ({columns})");
    t.schema.uniqueConstraint = QStringLiteral("CONSTRAINT UK_{table} UNIQUE ({columns})");
    t.schema.identity = QStringLiteral("IDENTITY(1, 1)");
    t.schema.sequenceName = QStringLiteral("SQ_{table}");
    t.schema.triggerName = QStringLiteral("TR_{table}_RMT");
    // An identity column would refuse the explicit 0: a sequence numbers it.
    t.schema.sequence =
        QStringLiteral("CREATE SEQUENCE {sequence} AS INT START WITH 1 INCREMENT BY 1");
    // NEXT VALUE FOR is not allowed inside CASE, so rows that bring their own number and rows
    // that bring 0 go in separately. The nested insert does not fire this trigger again.
    t.schema.zeroNumbering = {
        QStringLiteral(R"(CREATE TRIGGER {trigger} ON {table} INSTEAD OF INSERT AS
BEGIN
    SET NOCOUNT ON;
    INSERT INTO {table}
    SELECT {columns}
      FROM inserted
     WHERE {column} IS NOT NULL AND {column} <> 0;
    INSERT INTO {table}
    SELECT {numberedColumns}
      FROM inserted
     WHERE {column} IS NULL OR {column} = 0;
END;)")};
    // An INSTEAD OF trigger replaces the insert and must store the rows itself, so its text needs
    // the whole column list. The inserts name no target columns, so the lists must follow the
    // table's column order.
    t.schema.zeroNumberingRestatesColumns = true;
    // GO is a separator of the client tools and no T-SQL: it must be cut out of a script before
    // the server gets the batches. CREATE TRIGGER has to be the first statement of its batch.
    t.scriptSyntax.goBatches = true;
    t.tablesQuery =
        QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES "
                       "WHERE TABLE_SCHEMA = SCHEMA_NAME() AND TABLE_TYPE = 'BASE TABLE'");
    t.dropTable = QStringLiteral("DROP TABLE IF EXISTS %1");
    t.dropSequence = QStringLiteral("DROP SEQUENCE IF EXISTS %1");
    t.dropFunction = QStringLiteral("DROP FUNCTION IF EXISTS %1");
    return t;
}

// Oracle has no IF EXISTS: a drop ignores only "does not exist" (its SQLCODE).
QString oracleDrop(const char* what, int missing) {
    return QStringLiteral("BEGIN EXECUTE IMMEDIATE 'DROP %1'; "
                          "EXCEPTION WHEN OTHERS THEN IF SQLCODE <> %2 THEN RAISE; END IF; END;")
        .arg(QLatin1String(what))
        .arg(missing);
}

// Goes through ODBC like SQL Server but keeps the standard savepoints and concatenation. Numbers
// come from a sequence read in a row trigger.
SqlDialect::Traits oracleTraits() {
    SqlDialect::Traits t = standardTraits();
    t.name = QStringLiteral("ORA");
    t.qtDriver = QStringLiteral("QODBC");
    t.addressing = SqlAddressing::OdbcString;
    t.odbcDriverVariable = QStringLiteral("VARNEL_ODBC_ORA_DRIVER");
    t.odbcDriverDefault = QStringLiteral("Oracle");
    // No server key is set, so the address and the service name travel together in this one
    // attribute.
    t.odbcDatabaseKey = QStringLiteral("DBQ");
    t.assignsLogIds = false;
    // A transaction starts with its first statement; this one only declares it.
    t.beginWriteTransaction = QStringLiteral("SET TRANSACTION READ WRITE");
    // One statement is enough: Oracle opens the transaction by itself and holds the table lock
    // until commit or rollback.
    t.lockedWrite = {QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE")};
    // The opposite of PostgreSQL: an unquoted nomina is stored as NOMINA, and nameSpellings asks
    // for the upper-case form first.
    t.unquotedNameCase = SqlNameCase::Upper;
    t.schemaScript = QStringLiteral("oracle.sql");
    t.schema.header = {
        QStringLiteral("Run with SQL*Plus or SQLcl: a line holding only \"/\" ends each PL/SQL "
                       "block."),
        QStringLiteral("DATE keeps the time of day to the second.")};
    t.schema.columnTypes = {{FieldType::SmallInt, QStringLiteral("NUMBER(5)")},
                            {FieldType::Integer, QStringLiteral("NUMBER(10)")},
                            {FieldType::Float, QStringLiteral("FLOAT")},
                            {FieldType::FixedChar, QStringLiteral("CHAR({length})")},
                            {FieldType::String, QStringLiteral("VARCHAR2({length})")},
                            {FieldType::DateTime, QStringLiteral("DATE")},
                            {FieldType::Memo, QStringLiteral("CLOB")},
                            {FieldType::Blob, QStringLiteral("BLOB")}};
    t.schema.keyConstraint = QStringLiteral("CONSTRAINT PK_{table} PRIMARY KEY ({columns})");
    t.schema.uniqueConstraint = QStringLiteral("CONSTRAINT UK_{table} UNIQUE ({columns})");
    t.schema.sequenceName = QStringLiteral("SQ_{table}");
    t.schema.triggerName = QStringLiteral("TR_{table}_RMT");
    // NOCACHE hands out numbers one at a time from the dictionary, so a restart of the server
    // loses no block of reserved ones. A rolled-back insert still leaves a gap.
    t.schema.sequence =
        QStringLiteral("CREATE SEQUENCE {sequence} START WITH 1 INCREMENT BY 1 NOCACHE");
    // The condition writes NEW without a colon and the body :NEW with one, as Oracle's syntax
    // demands in each place. A row that brings its own non-zero number does not draw from the
    // sequence.
    t.schema.zeroNumbering = {
        QStringLiteral(R"(CREATE OR REPLACE TRIGGER {trigger} BEFORE INSERT ON {table} FOR EACH ROW
WHEN (NEW.{column} IS NULL OR NEW.{column} = 0)
BEGIN
    :NEW.{column} := {sequence}.NEXTVAL;
END;)")};
    // The semicolons inside a PL/SQL block do not end it, so a script needs the slash line to show
    // where the block stops.
    t.scriptSyntax.slashEndsBlocks = true;
    // Each DDL statement commits on its own in Oracle: a schema change that fails halfway cannot
    // be rolled back.
    t.transactionalDdl = false;
    t.tablesQuery = QStringLiteral("SELECT TABLE_NAME FROM USER_TABLES");
    t.dropTable = oracleDrop("TABLE %1 CASCADE CONSTRAINTS PURGE", -942);
    t.dropSequence = oracleDrop("SEQUENCE %1", -2289);
    t.dropFunction = oracleDrop("FUNCTION %1", -4043);
    return t;
}

} // namespace

// Built on the first call and kept until the program ends, so the pointers and references handed
// out stay valid and can be compared by address. Everything that walks the dialects follows this
// order, SQLite first.
const QList<const SqlDialect*>& SqlDialect::all() {
    static const SqlDialect sqlite(Kind::Sqlite, sqliteTraits());
    static const SqlDialect postgres(Kind::Postgres, postgresTraits());
    static const SqlDialect sqlServer(Kind::SqlServer, sqlServerTraits());
    static const SqlDialect oracle(Kind::Oracle, oracleTraits());
    static const QList<const SqlDialect*> dialects{&sqlite, &postgres, &sqlServer, &oracle};
    return dialects;
}

// Ignores letter case and outer blanks, so " pg " finds PG. An unknown name answers null, which
// lets a caller tell it apart; forDriver does not.
const SqlDialect* SqlDialect::tryForDriver(const QString& driverName) {
    const QString name = driverName.trimmed().toUpper();
    for (const SqlDialect* dialect : all())
        if (dialect->name() == name)
            return dialect;
    return nullptr;
}

// An unknown or empty driver name gets the SQL Server dialect instead of an error. Use
// tryForDriver where a misspelt name must be noticed.
const SqlDialect& SqlDialect::forDriver(const QString& driverName) {
    if (const SqlDialect* dialect = tryForDriver(driverName))
        return *dialect;
    for (const SqlDialect* dialect : all())
        if (dialect->kind() == Kind::SqlServer)
            return *dialect;
    // Not reached as long as all() includes SQL Server.
    Q_UNREACHABLE();
}

QStringList SqlDialect::driverNames() {
    QStringList names;
    for (const SqlDialect* dialect : all())
        names.append(dialect->name());
    return names;
}

// True for the dialect's own name and for the extra tags in its traits: PG keeps "PG" and "ORA"
// sections and drops "MSSQL" ones.
bool SqlDialect::keepsSection(const QString& tag) const {
    const QString t = tag.trimmed().toUpper();
    return t == name() || m_traits.keptSections.contains(t);
}

// The stored form of an unquoted name comes first, then the others, so that a lookup usually
// succeeds at the first try. Oracle turns "Nomina" into NOMINA, Nomina, nomina; a dialect without
// a fixed case starts with the name as given.
QStringList SqlDialect::nameSpellings(const QString& name) const {
    QStringList spellings{name, name.toLower(), name.toUpper()};
    if (m_traits.unquotedNameCase == SqlNameCase::Lower)
        spellings.move(1, 0);
    else if (m_traits.unquotedNameCase == SqlNameCase::Upper)
        spellings.move(2, 0);
    // A name already in one case would be asked for twice: "nomina" on PG leaves only nomina and
    // NOMINA.
    spellings.removeDuplicates();
    return spellings;
}

// Only PostgreSQL's traits fill this table; with the others the answer is always nullopt and the
// type must be found another way.
std::optional<FieldType> SqlDialect::serverColumnType(int typeNumber) const {
    for (const auto& [number, type] : m_traits.serverTypeNumbers)
        if (number == typeNumber)
            return type;
    return std::nullopt;
}

// An empty answer means the dialect has no statement for that kind of object, as with SQLite's
// sequences and functions; callers must not run it. The name is put in as it is, unquoted.
QString SqlDialect::dropStatement(SqlObjectType type, const QString& name) const {
    const QString& pattern = type == SqlObjectType::Table      ? m_traits.dropTable
                             : type == SqlObjectType::Sequence ? m_traits.dropSequence
                                                               : m_traits.dropFunction;
    return pattern.isEmpty() ? QString() : pattern.arg(name);
}

namespace {

// The SQL Server and Oracle traits leave these patterns empty, so asking them for an expression
// throws here, by name, instead of sending broken SQL to the server.
QString expression(const SqlDialect& dialect, const QString& pattern, const char* what) {
    if (pattern.isEmpty())
        throw Exception(QStringLiteral("The %1 dialect has no form written for %2")
                            .arg(dialect.name(), QLatin1String(what)));
    return pattern;
}

} // namespace

// Pass two values or more, none of them null. SQLite's MAX with a single argument is the aggregate
// over rows, and with several it yields NULL as soon as one is NULL, while PostgreSQL's GREATEST
// skips nulls.
QString SqlDialect::greatest(const QStringList& values) const {
    return expression(*this, m_traits.expressions.greatest, "GREATEST")
        .arg(values.join(QStringLiteral(", ")));
}

// The same conditions as for greatest hold here, with MIN as SQLite's form.
QString SqlDialect::least(const QStringList& values) const {
    return expression(*this, m_traits.expressions.least, "LEAST")
        .arg(values.join(QStringLiteral(", ")));
}

// Monday is 1 and Sunday 7 in each form written so far; a new dialect has to keep to that.
QString SqlDialect::isoWeekday(const QString& dateTime) const {
    return expression(*this, m_traits.expressions.isoWeekday, "the weekday").arg(dateTime);
}

QString SqlDialect::wholePart(const QString& number) const {
    return expression(*this, m_traits.expressions.wholePart, "the whole part").arg(number);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
QString SqlDialect::roundHalfAway(const QString& number) const {
    return expression(*this, m_traits.expressions.roundHalfAway, "rounding").arg(number);
}

QString SqlDialect::firstInOrder(const QString& value, const QString& order) const {
    // Replaced, not arg(): SQLite's form names no order.
    return expression(*this, m_traits.expressions.firstInOrder, "a group's first value")
        .replace(QLatin1String("%1"), value)
        .replace(QLatin1String("%2"), order);
}

// The text goes between the quotes unchanged, so it must already be in the canonical 'YYYY-MM-DD
// HH:MM:SS' form.
QString SqlDialect::dateTimeLiteral(const QString& canonicalText) const {
    return expression(*this, m_traits.expressions.dateTimeLiteral, "a date-time literal")
        .arg(canonicalText);
}

QVariant SqlDialect::bindDateTime(TDateTime value) const {
    // A TDateTime counts days, and 86400 is the number of seconds in one: scaled up, rounded and
    // scaled down again, 10:00:00.600 is sent as 10:00:01.
    if (m_traits.dateTimesAsText) {
        // The schema holds whole seconds (CHECK datetime(c) IS c): milliseconds are rounded off.
        return toSqliteText(std::round(value * 86400.0) / 86400.0);
    }
    // UTC carries the wall-clock value unchanged through the driver (the session is UTC too).
    // Built from its parts: a local QDateTime on the way would look up the time zone for
    // every value.
    const DateParts d = decodeDate(value);
    const TimeParts t = decodeTime(value);
    return QDateTime(QDate(d.year, d.month, d.day), QTime(t.hour, t.minute, t.second, t.msec),
                     Qt::UTC);
}

// The declared type decides first, so a text "12" meant for an Integer field is sent as the number
// 12. Only when that type belongs to none of the groups does the value's own type choose.
QVariant SqlDialect::bindValue(const Variant& value, FieldType declaredType) const {
    // Empty and null are both sent as NULL; the declared type is all that is left to give it a
    // type.
    if (value.isEmptyOrNull())
        return nullFor(declaredType);
    if (value.isArray())
        throw ConversionError(
            QStringLiteral("No se puede enviar un arreglo como valor de un parámetro"));
    const auto boolean = [&](bool b) {
        return m_traits.booleansAsIntegers ? QVariant(b ? 1 : 0) : QVariant(b);
    };

    // A Date field drops the time of day before sending, so that equal days compare equal in the
    // database.
    if (isDateTimeType(declaredType))
        return bindDateTime(declaredType == FieldType::Date ? dateOf(value.toDateTime())
                                                            : value.toDateTime());
    if (isStringType(declaredType))
        return value.toString();
    if (isIntegerType(declaredType))
        return QVariant(static_cast<qlonglong>(value.toInt64()));
    if (isFloatType(declaredType))
        return declaredType == FieldType::Currency ? value.toCurrency() : value.toDouble();
    if (declaredType == FieldType::Boolean)
        return boolean(value.toBool());
    // Binary data lives in a string with one character per byte, and Latin-1 maps the characters 0
    // to 255 back to those bytes. UTF-8 would turn each byte above 127 into two.
    if (isBinaryType(declaredType))
        return value.toString().toLatin1();

    switch (value.type()) {
    case VarType::Int8:
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64:
        return QVariant(static_cast<qlonglong>(value.toInt64()));
    case VarType::UInt8:
    case VarType::UInt16:
    case VarType::UInt32:
    case VarType::UInt64:
        return QVariant(static_cast<qlonglong>(value.toInt64()));
    case VarType::Single:
    case VarType::Double:
        return value.toDouble();
    case VarType::Currency:
        return value.toCurrency();
    case VarType::Date:
        return bindDateTime(value.toDateTime());
    case VarType::Boolean:
        return boolean(value.toBool());
    default:
        return value.toString();
    }
}

// Drivers deliver date-times in several forms, and each ends as a TDateTime here; text that does
// not parse throws ConversionError.
TDateTime SqlDialect::readDateTime(const QVariant& value) const {
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        // The wall clock as the driver read it, without a local-time conversion.
        const QDateTime dt = value.toDateTime();
        const QTime t = dt.time();
        return composeDateTime(fromQDate(dt.date()),
                               encodeTime(t.hour(), t.minute(), t.second(), t.msec()));
    }
    case QMetaType::QDate:
        return fromQDate(value.toDate());
    // A number is taken as the TDateTime itself, in days with the time as the fraction: 1.5 is
    // noon of day 1.
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toDouble();
    default: {
        const QString text = value.toString();
        if (auto parsed = tryFromSqliteText(text.trimmed()))
            return *parsed;
        throw ConversionError(QStringLiteral("'%1' no es una fecha y hora válida").arg(text));
    }
    }
}

// The counterpart of bindValue. The order of the tests matters: nulls leave first, and date
// columns come before text handling because SQLite delivers them as strings.
Variant SqlDialect::readValue(const QVariant& value, FieldType columnType) const {
    if (!value.isValid() || value.isNull())
        return Variant::null();
    const int id = value.metaType().id();
    if (isDateTimeType(columnType))
        return Variant::fromDate(readDateTime(value));
    if (isBinaryType(columnType) || id == QMetaType::QByteArray) {
        // Bytes in a text column are decoded as UTF-8. Elsewhere Latin-1 keeps one character per
        // byte, which bindValue turns back into the same bytes.
        if (isStringType(columnType))
            return Variant(QString::fromUtf8(value.toByteArray()));
        return Variant(QString::fromLatin1(value.toByteArray()));
    }
    const bool numeric = id == QMetaType::Int || id == QMetaType::LongLong ||
                         id == QMetaType::UInt || id == QMetaType::ULongLong ||
                         id == QMetaType::Short || id == QMetaType::Double ||
                         id == QMetaType::Float;
    if (isStringType(columnType)) {
        // Fifteen significant digits hide the noise of binary fractions: 0.30000000000000004
        // becomes "0.3".
        if (id == QMetaType::Double)
            return Variant(QString::number(value.toDouble(), 'g', 15));
        return Variant(value.toString());
    }
    if (isIntegerType(columnType) && numeric) {
        // A driver may report an integer column as a double; it stays one, so that 2.5 is not cut
        // to 2.
        if (id == QMetaType::Double || id == QMetaType::Float)
            return Variant(value.toDouble());
        return integerVariant(value.toLongLong(), columnType);
    }
    if (isFloatType(columnType) && numeric)
        return columnType == FieldType::Currency ? Variant::fromCurrency(value.toDouble())
                                                 : Variant(value.toDouble());
    if (columnType == FieldType::Boolean && (numeric || id == QMetaType::Bool))
        return Variant(value.toBool());

    // Reached when the column's type is in no group above or the value does not match it, such as
    // text in an INTEGER column on SQLite. The value's own type then decides, and the text is kept
    // as text.
    switch (id) {
    case QMetaType::Bool:
        return Variant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
        return Variant(static_cast<int32_t>(value.toInt()));
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Without a declared width the value takes 32 bits when it fits: 7 becomes an int32,
        // 3000000000 stays an int64.
        return integerVariant(value.toLongLong(), FieldType::Integer);
    case QMetaType::Double:
    case QMetaType::Float:
        return Variant(value.toDouble());
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return Variant::fromDate(readDateTime(value));
    default:
        return Variant(value.toString());
    }
}

// Answers the statements to run in this order on one connection; the lock lasts until the caller
// commits or rolls back. For NOMINA on PG they are BEGIN and LOCK TABLE NOMINA IN EXCLUSIVE MODE.
QStringList SqlDialect::beginLockedWrite(const QString& table) const {
    // The name is pasted into the SQL, where no parameter can stand, so anything but a plain
    // identifier is refused.
    if (!isSqlIdentifier(table))
        throw Exception(
            QStringLiteral("El nombre de tabla '%1' no es un identificador válido").arg(table));
    QStringList statements;
    // Only statements with a place for the table go through arg(), which would print a warning for
    // a plain BEGIN.
    for (const QString& statement : m_traits.lockedWrite)
        statements.append(statement.contains(QLatin1String("%1")) ? statement.arg(table)
                                                                  : statement);
    return statements;
}

QString SqlDialect::rowCountMessagesStatement(bool on) const {
    if (m_kind != Kind::SqlServer)
        return QString();
    return on ? QStringLiteral("SET NOCOUNT ON") : QStringLiteral("SET NOCOUNT OFF");
}

// Makes the session read '03/04/2024' as 3 April when such text is turned into a date. SQLite and
// PostgreSQL get an empty list, so a caller can loop over the answer without asking which database
// it has.
QStringList SqlDialect::dayMonthYearSessionStatements() const {
    switch (m_kind) {
    case Kind::SqlServer:
        return {QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")};
    case Kind::Oracle:
        return {QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
    default:
        return {};
    }
}

} // namespace varnel
