/*
 * Checks the SQL text layer without opening a database: splitting scripts, finding parameters,
 * resolving dialect sections, and the answers each SqlDialect gives. Most tests walk a table of
 * cases and name the current one with SCOPED_TRACE, so a failure says which case broke. The
 * dialect decides how a script is split, which sections stay and how a date-time is bound and
 * read.
 */
#include "host/data/sql_dialect.h"
#include "host/data/sql_statement.h"
#include "tests/support/db_context.h"

#include "host/runtime/exception.h"

#include <gtest/gtest.h>

using namespace varnel;

namespace {

// These are references to the objects forDriver() hands out, not copies. They are bound during
// static initialisation, so forDriver() has to work before main() starts.
const SqlDialect& sqlite = SqlDialect::forDriver(QStringLiteral("SQLITE"));
const SqlDialect& postgres = SqlDialect::forDriver(QStringLiteral("PG"));
const SqlDialect& sqlServer = SqlDialect::forDriver(QStringLiteral("MSSQL"));
const SqlDialect& oracle = SqlDialect::forDriver(QStringLiteral("ORA"));

// Drops the line numbers, so that the cases can compare plain lists of texts; the lines have their
// own test.
QStringList sqlOf(const QList<SqlScriptStatement>& statements) {
    QStringList out;
    for (const auto& s : statements)
        out.append(s.sql);
    return out;
}

TEST(SqlScriptSplit, KeepsWhatBelongsToOneStatement) {
    struct Case {
        const char* name;
        const SqlDialect* dialect;
        const char* script;
        QStringList expected;
    };
    // The end of a unit depends on the dialect. For SQLite and PostgreSQL it is a semicolon
    // outside quotes, comments and bodies, and that semicolon is dropped. For SQL Server it is a
    // line holding only GO in any letter case, so two CREATE statements stay together with their
    // semicolons. For Oracle a plain statement loses its semicolon, but a PL/SQL block runs to the
    // slash line and keeps the one after END, which belongs to the block. Comments before a
    // statement are left out and never form a unit of their own.
    const Case cases[] = {
        {"semicolon in a quoted text",
         &sqlite,
         "INSERT INTO t VALUES ('a;b');\nSELECT 1;",
         {"INSERT INTO t VALUES ('a;b')", "SELECT 1"}},
        {"doubled quote does not close the text",
         &sqlite,
         "SELECT 'it''s; here';SELECT 2",
         {"SELECT 'it''s; here'", "SELECT 2"}},
        {"comments are not statements",
         &sqlite,
         "-- a; comment\n/* more; */\nSELECT 1; -- tail\n",
         {"SELECT 1"}},
        {"trigger body up to its END",
         &sqlite,
         "CREATE TRIGGER x AFTER INSERT ON t BEGIN UPDATE t SET a = 1; DELETE FROM u; END;\nSELECT "
         "1;",
         {"CREATE TRIGGER x AFTER INSERT ON t BEGIN UPDATE t SET a = 1; DELETE FROM u; END",
          "SELECT 1"}},
        {"CASE ... END inside a trigger body",
         &sqlite,
         "CREATE TRIGGER x AFTER INSERT ON t BEGIN UPDATE t SET a = CASE WHEN 1 THEN 2 END; END; "
         "SELECT 1",
         {"CREATE TRIGGER x AFTER INSERT ON t BEGIN UPDATE t SET a = CASE WHEN 1 THEN 2 END; END",
          "SELECT 1"}},
        {"word containing END is no END",
         &sqlite,
         "CREATE TRIGGER x AFTER INSERT ON t BEGIN UPDATE t SET FEC_END = 1; END;",
         {"CREATE TRIGGER x AFTER INSERT ON t BEGIN UPDATE t SET FEC_END = 1; END"}},
        {"dollar-quoted body",
         &postgres,
         "CREATE FUNCTION f() RETURNS trigger AS $$ BEGIN NEW.a := 1; RETURN NEW; END $$ LANGUAGE "
         "plpgsql;\nSELECT 1;",
         {"CREATE FUNCTION f() RETURNS trigger AS $$ BEGIN NEW.a := 1; RETURN NEW; END $$ LANGUAGE "
          "plpgsql",
          "SELECT 1"}},
        {"tagged dollar quote holding $$",
         &postgres,
         "SELECT $x$ a $$; b $x$; SELECT 2",
         {"SELECT $x$ a $$; b $x$", "SELECT 2"}},
        {"last statement without semicolon",
         &postgres,
         "SELECT 1;\nSELECT 2\n",
         {"SELECT 1", "SELECT 2"}},
        {"GO ends a batch, not a statement",
         &sqlServer,
         "CREATE TABLE a (x INT);\nCREATE INDEX i ON a (x);\nGO\n-- note\ngo  \nCREATE TRIGGER t "
         "ON a AFTER INSERT AS\nBEGIN\n  SELECT 1;\nEND;\nGO",
         {"CREATE TABLE a (x INT);\nCREATE INDEX i ON a (x);",
          "CREATE TRIGGER t ON a AFTER INSERT AS\nBEGIN\n  SELECT 1;\nEND;"}},
        {"GO inside a word is no separator",
         &sqlServer,
         "SELECT GOAL FROM t\nGO\n",
         {"SELECT GOAL FROM t"}},
        {"PL/SQL block up to the slash line",
         &oracle,
         "CREATE SEQUENCE s;\nCREATE OR REPLACE TRIGGER t BEFORE INSERT ON a FOR EACH ROW\nBEGIN\n "
         " :NEW.x := s.NEXTVAL;\nEND;\n/\nCREATE TABLE b (y NUMBER);",
         {"CREATE SEQUENCE s",
          "CREATE OR REPLACE TRIGGER t BEFORE INSERT ON a FOR EACH ROW\nBEGIN\n  :NEW.x := "
          "s.NEXTVAL;\nEND;",
          "CREATE TABLE b (y NUMBER)"}},
        {"anonymous block",
         &oracle,
         "BEGIN NULL; END;\n/\nSELECT 1 FROM DUAL;",
         {"BEGIN NULL; END;", "SELECT 1 FROM DUAL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sqlOf(splitSqlScript(QString::fromUtf8(c.script), *c.dialect)), c.expected);
    }
}

TEST(SqlScriptSplit, GivesTheLineEachStatementStartsOn) {
    const auto statements =
        splitSqlScript(QStringLiteral("-- head\n\nSELECT 1;\n  SELECT\n 2;"), sqlite);
    ASSERT_EQ(statements.size(), 2);
    EXPECT_EQ(statements[0].line, 3);
    EXPECT_EQ(statements[1].line, 4);
}

} // namespace

TEST(SqlParamNames, DistinctNamesInOrderOfFirstOccurrence) {
    struct Case {
        const char* name;
        const char* sql;
        QStringList expected;
    };
    // Names come without the colon and in the spelling of their first occurrence, so :pcodasig
    // followed by :PCODASIG gives only "pcodasig". A double colon is a cast, even straight after a
    // parameter: :A::text holds just A. Colons in quotes and comments are skipped, and one
    // followed by a blank names nothing.
    const Case cases[] = {
        {"repeated name is one parameter",
         "SELECT * FROM NM_PERIO WHERE FEC_DESD <= :PDT_FEC_PROC AND FEC_HAST >= :PDT_FEC_PROC AND "
         "COD_EMPR = :PSM_COD_EMPR",
         {"PDT_FEC_PROC", "PSM_COD_EMPR"}},
        {"repeat in another letter case", "x = :pcodasig or y = :PCODASIG", {"pcodasig"}},
        {"no blank before the name", "FEC_INIC <=:PFECPROC", {"PFECPROC"}},
        {"cast is no parameter", "SELECT a::text, :P1 FROM t", {"P1"}},
        {"cast right after a parameter", "SELECT :A::text || 'x'", {"A"}},
        {"quoted text is no parameter", "SELECT ':NOT', 'it''s :NEITHER', :YES FROM t", {"YES"}},
        {"quoted identifier is no parameter", "SELECT \":NO\" FROM t WHERE a = :A", {"A"}},
        {"comments hold no parameters", "SELECT 1 -- :C1\n/* :C2 */ WHERE a = :A", {"A"}},
        {"a lone colon", "SELECT a : b", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sqlParamNames(QString::fromUtf8(c.sql)), c.expected);
    }
}

TEST(SqlParamNames, PositionalFormKeepsEveryOccurrence) {
    const auto p =
        toPositional(QStringLiteral("UPDATE t SET a = :A, s = 'x:y' WHERE b = :B OR c = :a"));
    EXPECT_EQ(p.sql, QStringLiteral("UPDATE t SET a = ?, s = 'x:y' WHERE b = ? OR c = ?"));
    // Entry n belongs to the n-th question mark, so a repeated parameter is listed again, each
    // time as it was written. Code that looks up the value has to treat "A" and "a" as the same
    // name. The colon in 'x:y' is text and stays.
    EXPECT_EQ(p.occurrences, (QStringList{"A", "B", "a"}));
}

TEST(DialectSections, KeptOnlyForTheirDriver) {
    // The markers are also written in mixed case, {if pg} and {FI}, which must work alike. Blanks
    // inside a section are part of its text: for ORA, "A", " || " and "B" join to "A || B", and
    // the dropped sections leave nothing behind.
    const QString sql =
        QStringLiteral("SELECT A{IF MSSQL} + {fi}{IF ORA} || {fi}B FROM T{if pg} PGONLY{FI}");
    struct Case {
        const char* driver;
        const char* expected;
    };
    // PostgreSQL keeps both its own section and the ORA one, while the unknown name "odd" gets the
    // MSSQL form.
    const Case cases[] = {
        {"MSSQL", "SELECT A + B FROM T"},      {"ORA", "SELECT A || B FROM T"},
        {"SQLITE", "SELECT A || B FROM T"}, // takes the Oracle ("||") forms
        {"PG", "SELECT A || B FROM T PGONLY"}, {"odd", "SELECT A + B FROM T"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        EXPECT_EQ(resolveDialectSections(sql, SqlDialect::forDriver(QString::fromLatin1(c.driver))),
                  QString::fromLatin1(c.expected));
    }
}

TEST(DialectSections, UnbalancedMarkersAreRefused) {
    const SqlDialect& d = SqlDialect::forDriver(QStringLiteral("SQLITE"));
    // The three texts are a section never closed, an end without a start, and a section opened
    // inside another. Sections do not nest, so the last is refused although its final marker
    // closes one of them.
    for (const char* sql :
         {"SELECT 1 {IF ORA} x", "SELECT 1 {fi}", "{IF ORA} a {IF MSSQL} b {fi}"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(resolveDialectSections(QString::fromLatin1(sql), d), Exception);
    }
}

TEST(SqlDialect, OneObjectPerDriverName) {
    struct Case {
        const char* driver;
        const char* name;
        const char* concat;
        bool assignsLogIds;
        bool known;
    };
    const Case cases[] = {
        {"SQLITE", "SQLITE", "||", true, true}, {"pg", "PG", "||", true, true},
        {"MSSQL", "MSSQL", "+", true, true},    {" ora ", "ORA", "||", false, true},
        {"DB2", "MSSQL", "+", true, false}, // unknown drivers take the SQL Server form
        {"", "MSSQL", "+", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        const SqlDialect& d = SqlDialect::forDriver(QString::fromLatin1(c.driver));
        EXPECT_EQ(d.name(), QString::fromLatin1(c.name));
        EXPECT_EQ(d.concatOperator(), QString::fromLatin1(c.concat));
        EXPECT_EQ(d.assignsLogIds(), c.assignsLogIds);
        // The address is compared, not the content: "pg" and "PG", or " ora " and "ORA", must lead
        // to one shared object. Blanks and letter case of the driver name therefore do not matter.
        EXPECT_EQ(&d, &SqlDialect::forDriver(QString::fromLatin1(c.name)));
        // The two lookups differ for unknown names: "DB2" gets the SQL Server object from
        // forDriver() but null from tryForDriver(), which lets a caller tell a fallback from a
        // real match.
        const SqlDialect* found = SqlDialect::tryForDriver(QString::fromLatin1(c.driver));
        EXPECT_EQ(found, c.known ? &d : nullptr);
    }
}

TEST(SqlDialect, AnswersWhatTheCallersAsk) {
    struct Case {
        const char* driver;
        const char* begin;
        bool returning;
        bool transactionalDdl;
        const char* spellingFirst; // of "Nm_Noved"
        const char* dropTable;
    };
    // BEGIN IMMEDIATE takes SQLite's write lock at the start and not at the first write. Oracle
    // commits around DDL statements, hence its false for transactional DDL. A null drop text means
    // that the case leaves that check out.
    const Case cases[] = {
        {"SQLITE", "BEGIN IMMEDIATE", true, true, "Nm_Noved", "DROP TABLE IF EXISTS T"},
        {"PG", "BEGIN", true, true, "nm_noved", "DROP TABLE IF EXISTS T"},
        {"MSSQL", "BEGIN TRANSACTION", false, true, "Nm_Noved", "DROP TABLE IF EXISTS T"},
        {"ORA", "SET TRANSACTION READ WRITE", false, false, "NM_NOVED", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        const SqlDialect& d = SqlDialect::forDriver(QString::fromLatin1(c.driver));
        EXPECT_EQ(d.beginWriteTransaction(), QString::fromLatin1(c.begin));
        EXPECT_EQ(d.supportsReturning(), c.returning);
        EXPECT_EQ(d.transactionalDdl(), c.transactionalDdl);
        EXPECT_TRUE(d.supportsSavepoints());
        // PostgreSQL folds unquoted names to lower case and Oracle to upper case, so that spelling
        // is tried first. value(0) gives an empty text for an empty list, which fails the
        // comparison without an out-of-range access.
        EXPECT_EQ(d.nameSpellings(QStringLiteral("Nm_Noved")).value(0),
                  QString::fromLatin1(c.spellingFirst));
        if (c.dropTable) {
            EXPECT_EQ(d.dropStatement(SqlObjectType::Table, QStringLiteral("T")),
                      QString::fromLatin1(c.dropTable));
        }
        EXPECT_FALSE(d.traits().tablesQuery.isEmpty());
        EXPECT_FALSE(d.traits().schemaScript.isEmpty());
    }
    // SQLite's triggers go with their tables.
    EXPECT_TRUE(SqlDialect::forDriver(QStringLiteral("SQLITE"))
                    .dropStatement(SqlObjectType::Function, QStringLiteral("F"))
                    .isEmpty());
    EXPECT_EQ(SqlDialect::forDriver(QStringLiteral("PG")).serverColumnType(1043),
              FieldType::String);
    // A type number the dialect does not know gives no answer at all, not a default type, so
    // callers have to handle the empty result.
    EXPECT_EQ(SqlDialect::forDriver(QStringLiteral("PG")).serverColumnType(99999), std::nullopt);
}

TEST(SqlDialect, DateTimeBindingAndReadBack) {
    // Date and time are added as numbers. 29 February also shows that a leap day survives both
    // directions.
    const TDateTime moment = encodeDate(2024, 2, 29) + encodeTime(13, 5, 9, 0);
    // Hides the reference of the same name at the top of the file; both come from the same
    // forDriver() call.
    const SqlDialect& sqlite = SqlDialect::forDriver(QStringLiteral("SQLITE"));
    EXPECT_EQ(sqlite.bindValue(Variant::fromDate(moment)),
              QVariant(QStringLiteral("2024-02-29 13:05:09")));
    EXPECT_DOUBLE_EQ(sqlite.readDateTime(QStringLiteral("2024-02-29 13:05:09")), moment);
    // Text in another layout raises an error and is not guessed at, even where the day and month
    // could be told apart.
    EXPECT_THROW(sqlite.readDateTime(QStringLiteral("29/02/2024")), ConversionError);
    // SQLite columns hold whole seconds (the schema checks datetime(c) IS c).
    EXPECT_EQ(sqlite.bindValue(Variant::fromDate(moment + encodeTime(0, 0, 0, 600))),
              QVariant(QStringLiteral("2024-02-29 13:05:10")));

    const SqlDialect& pg = SqlDialect::forDriver(QStringLiteral("PG"));
    const QVariant bound = pg.bindValue(Variant::fromDate(moment));
    // PostgreSQL gets a real date-time value, not text. The Z in the next check shows that the
    // wall-clock time is labelled UTC as it stands, without a shift from the local zone.
    ASSERT_EQ(bound.metaType().id(), QMetaType::QDateTime);
    EXPECT_EQ(bound.toDateTime().toString(Qt::ISODate), QStringLiteral("2024-02-29T13:05:09Z"));
    // This value is built without a zone, which Qt takes as local time. Reading it must still give
    // 13:05:09, so the clock fields count and not the instant they stand for.
    EXPECT_DOUBLE_EQ(pg.readDateTime(QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9))), moment);
}

TEST(TestSupport, FailureMessagesShowValuesAndBackends) {
    using ::testing::PrintToString;
    // Without printers of their own, GoogleTest would show such values as raw bytes, and a failed
    // comparison would be hard to read. The explicit int32_t settles which kind of Variant is
    // made.
    EXPECT_EQ(PrintToString(Variant(int32_t(7))), "Integer(7)");
    EXPECT_EQ(PrintToString(Variant(QStringLiteral("a"))), "String(\"a\")");
    EXPECT_EQ(PrintToString(Variant::null()), "Null");
    EXPECT_EQ(PrintToString(varnel::test::Backend::Postgres), "PostgreSQL");
}
