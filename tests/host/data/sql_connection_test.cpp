/*
 * Checks what a session gives the statements that run in it: SQL functions, foreign keys, LIKE,
 * date-times and the creation of a new SQLite file. It also checks the text built for ODBC
 * connections, which needs no server. Settings must be given to the database before its first
 * statement, because execute() and open() connect on demand.
 */
#include "tests/support/db_context.h"

#include "host/data/database.h"
#include "host/data/query.h"
#include "host/data/sql_connection.h"

#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"

#include <QFile>
#include <QTemporaryDir>

using namespace varnel;
using namespace varnel::test;

namespace {

class SqlConnectionTest : public DbTest {
protected:
    // Gives the first column of the first row as text. Without a row it returns an invalid
    // QVariant, whose text is empty, so a comparison with an expected value fails instead of
    // reading a missing field.
    QVariant one(const QString& sql) {
        SQuery q;
        q.setDatabase(&db);
        q.setSqlText(sql);
        q.open();
        return q.isEmpty() ? QVariant() : QVariant(q.field(0).asString());
    }
    SDatabase db;
};

} // namespace

TEST_P(SqlConnectionTest, FunctionsTheStatementsNeed) {
    db.setConnectionSettings(ctx().settings());
    struct Case {
        const char* name;
        const char* sql;
        const char* expected;
    };
    // SQLite's own UPPER folds only ASCII letters and would give "JOSé ñANDú", so the session has
    // to supply more than the plain library does.
    const Case cases[] = {
        {"upper folds accented letters", "SELECT UPPER('josé ñandú') AS v", "JOSÉ ÑANDÚ"},
        {"upper of null", "SELECT COALESCE(UPPER(NULL), 'nulo') AS v", "nulo"},
        {"line break from codes", "SELECT 'a' || CHR(13) || CHR(10) || 'b' AS v", "a\r\nb"},
        {"rtrim then upper", "SELECT UPPER(RTRIM('vnmdphdn  ')) AS v", "VNMDPHDN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(one(QString::fromUtf8(c.sql)).toString(), QString::fromUtf8(c.expected));
    }
}

TEST_P(SqlConnectionTest, SessionConventions) {
    db.setConnectionSettings(ctx().settings());
    // Foreign keys hold on every connection (SQLite's are off unless the session turns them on).
    db.execute(QStringLiteral("CREATE TABLE fk_a (id INTEGER PRIMARY KEY)"));
    db.execute(QStringLiteral("CREATE TABLE fk_b (a INTEGER REFERENCES fk_a (id))"));
    // fk_a has no rows, so 7 refers to nothing and the insert must be refused.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO fk_b VALUES (7)")), DatabaseError);
    // Regression: SQLite's LIKE ignored the case of ASCII letters, unlike "=" and PostgreSQL.
    EXPECT_EQ(one(QStringLiteral("SELECT CASE WHEN 'ABC' LIKE 'abc' THEN 'y' ELSE 'n' END AS v")),
              QStringLiteral("n"));
    // Matching by letter case must not cost LIKE its wildcards: the underscore still stands for
    // the B.
    EXPECT_EQ(one(QStringLiteral("SELECT CASE WHEN 'ABC' LIKE 'A_C' THEN 'y' ELSE 'n' END AS v")),
              QStringLiteral("y"));
    // A date-time keeps its wall-clock value through the session.
    db.execute(QStringLiteral("CREATE TABLE ts_t (t TIMESTAMP)"));
    SQuery q;
    q.setDatabase(&db);
    q.setSqlText(QStringLiteral("INSERT INTO ts_t VALUES (:T)"));
    // At 23:30 a shift of one hour forward would change the date as well as the time, so a zone
    // conversion on the way in or out shows up.
    q.paramByName(QStringLiteral("T"))
        .setAsDateTime(encodeDate(2024, 3, 31) + encodeTime(23, 30, 0, 0));
    q.execSQL();
    q.setSqlText(QStringLiteral("SELECT t FROM ts_t"));
    q.open();
    EXPECT_EQ(q.field(0).asDateTime(), encodeDate(2024, 3, 31) + encodeTime(23, 30, 0, 0));
}

TEST(SqliteConnection, NewFileIsCreated) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ConnectionSettings s;
    s.driver = QStringLiteral("SQLITE");
    s.database = dir.filePath(QStringLiteral("new.db"));
    // Declared after the temporary directory, so the connection is gone before the directory is
    // deleted.
    SDatabase db;
    db.setConnectionSettings(s);
    // Setting the path creates nothing by itself; this first statement connects, and that makes
    // the file.
    db.execute(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    EXPECT_TRUE(QFile::exists(s.database));
}

// Regression: server and database went in unquoted ("dbhost;Encrypt=no" became an attribute)
// and the server's certificate was always trusted.
TEST(OdbcConnectionString, EveryValueQuotedAndTheCertificateVerified) {
    // The expected strings contain the default driver names, so settings in the environment of the
    // test run must not replace them.
    qunsetenv("VARNEL_ODBC_MSSQL_DRIVER");
    qunsetenv("VARNEL_ODBC_ORA_DRIVER");
    struct Case {
        const char* name;
        ConnectionSettings settings;
        const char* expected;
    };
    // Settings are listed as driver, server, database, user, password and trust flag. Inside a
    // braced ODBC value a closing brace is doubled, so the password "p}w" becomes {p}}w} and the
    // database "n};UID={x" stays one value, {n}};UID={x}. A port follows a comma for SQL Server
    // and a colon for Oracle. An empty user or password adds no attribute. With no server, a
    // database text such as "DSN=nomina" is taken over unquoted and the user is added to it.
    const Case cases[] = {
        {"plain server",
         {"MSSQL", "dbhost:1433", "nomina", "sa", "pw", false},
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER={dbhost,1433};DATABASE={nomina};"
         "TrustServerCertificate=no;UID={sa};PWD={pw};"},
        {"attributes inside values stay values",
         {"MSSQL", "dbhost;Encrypt=no", "n};UID={x", "u;x", "p}w", false},
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER={dbhost;Encrypt=no};"
         "DATABASE={n}};UID={x};TrustServerCertificate=no;UID={u;x};PWD={p}}w};"},
        {"trust asked for",
         {"MSSQL", "dbhost", "nomina", "", "", true},
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER={dbhost};DATABASE={nomina};"
         "TrustServerCertificate=yes;"},
        {"oracle",
         {"ORA", "orahost:1521", "XE", "", "", false},
         "DRIVER={Oracle};DBQ={orahost:1521/XE};"},
        {"site's own string", {"MSSQL", "", "DSN=nomina", "sa", "", false}, "DSN=nomina;UID={sa};"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(odbcConnectionString(c.settings), QString::fromUtf8(c.expected));
    }
}

VARNEL_INSTANTIATE_DB_TEST(SqlConnectionTest);
