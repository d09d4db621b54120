/*
 * Gives each database test its own database and removes it afterwards. DbTest::SetUp decides
 * whether the backend can run, then builds a DbContext, which creates the database and registers
 * an open connection under a unique name. The helpers look that connection up by name, so the name
 * is the state they share. Failures travel as std::runtime_error until SetUp turns them into a
 * test failure. Qt wants no handle left when a connection is removed, hence the inner blocks
 * around QSqlDatabase variables.
 */
#include "db_context.h"

#include "host/data/sql_statement.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <stdexcept>

namespace varnel::test {

namespace {

void ensureApplication() {
    // Qt SQL finds its driver plugins through the application object.
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps references to argc and argv, so they must live as long as it
        // does; hence static.
        static int argc = 1;
        static char name[] = "varnel-tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

// Gives names like varnel_t_4711_3_58213. The process id separates test programs running side by
// side, the counter separates calls within one, and the random part helps when a process id comes
// round again. With the prefixes used here the result needs no quoting in SQL.
QString uniqueName(const char* prefix) {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("%1_%2_%3_%4")
        .arg(QLatin1String(prefix))
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->bounded(1000000));
}

struct PgAddress {
    QString host, user, password, database;
    int port = 5432;
};

bool parsePgAddress(const QString& text, PgAddress* out) {
    const QUrl url(text);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        return false;
    out->host = url.host().isEmpty() ? QStringLiteral("127.0.0.1") : url.host();
    out->port = url.port(5432);
    out->user = url.userName();
    out->password = url.password();
    out->database = url.path().mid(1).isEmpty() ? QStringLiteral("postgres") : url.path().mid(1);
    return true;
}

// The connection stays registered under connectionName after the returned handle is gone; the
// caller removes it. On failure it is removed here before throwing.
QSqlDatabase openPg(const PgAddress& a, const QString& database, const QString& connectionName) {
    QSqlDatabase db = QSqlDatabase::addDatabase(
        SqlDialect::forDriver(QStringLiteral("PG")).qtDriver(), connectionName);
    db.setHostName(a.host);
    db.setPort(a.port);
    db.setUserName(a.user);
    db.setPassword(a.password);
    db.setDatabaseName(database);
    if (!db.open()) {
        const QString text = db.lastError().text();
        // Lets go of the connection before removing it; the error text was copied first because it
        // comes from this handle.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw std::runtime_error(("PostgreSQL connection failed: " + text).toStdString());
    }
    return db;
}

void run(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    // The two-argument arg() fills both places in one pass, so a "%2" within the error text is
    // left as it is.
    if (!q.exec(sql))
        throw std::runtime_error(
            QStringLiteral("%1\n  in: %2").arg(q.lastError().text(), sql).toStdString());
}

} // namespace

QString backendName(Backend backend) {
    return backend == Backend::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so backendName must
// keep to them.
std::string backendParamName(const ::testing::TestParamInfo<Backend>& info) {
    return backendName(info.param).toStdString();
}

void PrintTo(Backend backend, std::ostream* os) {
    *os << backendName(backend).toStdString();
}

// dir is set for SQLite only, and deleting it deletes the folder with the database file. As a
// member it outlives the destructor's body, where the connection is closed. pg is kept for
// PostgreSQL because the destructor has to connect again.
struct DbContext::Admin {
    std::unique_ptr<QTemporaryDir> dir;
    PgAddress pg;
};

// Looks at the variable's form only and does not connect. A well-formed address with no server
// behind it therefore passes here and fails in the constructor.
bool DbContext::postgresAvailable(QString* why) {
    const QString address = qEnvironmentVariable("VARNEL_TEST_PG");
    PgAddress a;
    if (address.isEmpty()) {
        if (why)
            *why = QStringLiteral(
                "VARNEL_TEST_PG is not set (e.g. postgresql://varnel@127.0.0.1:54329/postgres); "
                "PostgreSQL cases need a running cluster");
        return false;
    }
    if (!parsePgAddress(address, &a)) {
        if (why)
            *why = QStringLiteral("VARNEL_TEST_PG is not a postgresql:// address: ") + address;
        return false;
    }
    return true;
}

DbContext::DbContext(Backend backend)
    : m_backend(backend)
    , m_admin(std::make_unique<Admin>()) {
    ensureApplication();
    m_connectionName = uniqueName("varnel_test_admin");
    if (backend == Backend::Sqlite) {
        m_admin->dir = std::make_unique<QTemporaryDir>();
        if (!m_admin->dir->isValid())
            throw std::runtime_error("cannot create a temporary folder for the SQLite file");
        m_settings.driver = QStringLiteral("SQLITE");
        m_settings.database = m_admin->dir->filePath(QStringLiteral("test.db"));
        QSqlDatabase db = QSqlDatabase::addDatabase(dialect().qtDriver(), m_connectionName);
        db.setDatabaseName(m_settings.database);
        // Connect options take effect when the connection opens, so they are set before open().
        db.setConnectOptions(dialect().traits().connectOptions);
        if (!db.open())
            throw std::runtime_error(
                ("cannot create the SQLite file: " + db.lastError().text()).toStdString());
        // SQLite records WAL mode in the file itself, so connections opened later on this file use
        // it too.
        run(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        return;
    }

    QString why;
    if (!postgresAvailable(&why))
        throw std::runtime_error(why.toStdString());
    // The result needs no check: postgresAvailable has just parsed the same text.
    parsePgAddress(qEnvironmentVariable("VARNEL_TEST_PG"), &m_admin->pg);
    const PgAddress& a = m_admin->pg;
    // PostgreSQL folds an unquoted name to lower case in CREATE DATABASE but matches it exactly
    // when connecting, so both must see lower case.
    m_pgDatabase = uniqueName("varnel_t").toLower();
    {
        const QString maintenance = uniqueName("varnel_test_maint");
        {
            // The new database cannot be created from inside itself, so a short-lived connection
            // to the address's own database does it.
            QSqlDatabase admin = openPg(a, a.database, maintenance);
            run(admin, QStringLiteral("CREATE DATABASE %1").arg(m_pgDatabase));
        }
        QSqlDatabase::removeDatabase(maintenance);
    }
    m_settings.driver = QStringLiteral("PG");
    m_settings.server = QStringLiteral("%1:%2").arg(a.host).arg(a.port);
    m_settings.database = m_pgDatabase;
    m_settings.user = a.user;
    m_settings.password = a.password;
    // The returned handle is dropped on purpose; db() finds the open connection by its name.
    openPg(a, m_pgDatabase, m_connectionName);
}

DbContext::~DbContext() {
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            // The false argument keeps Qt from reopening a connection that was already closed.
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    if (m_backend == Backend::Postgres && !m_pgDatabase.isEmpty()) {
        const QString maintenance = uniqueName("varnel_test_drop");
        // openPg throws when the cluster cannot be reached, and an exception leaving a destructor
        // would end the whole test program.
        try {
            {
                QSqlDatabase admin = openPg(m_admin->pg, m_admin->pg.database, maintenance);
                // A server that does not know FORCE rejects the first statement; the plain DROP is
                // then tried.
                QSqlQuery q(admin);
                // Connections a failed test left open must not keep the database alive.
                if (!q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                .arg(m_pgDatabase)))
                    q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_pgDatabase));
            }
            QSqlDatabase::removeDatabase(maintenance);
        } catch (const std::exception&) {
            // Nothing to do in a destructor; the cluster is a throw-away one.
        }
    }
}

QString DbContext::driver() const {
    return m_backend == Backend::Sqlite ? QStringLiteral("SQLITE") : QStringLiteral("PG");
}

const SqlDialect& DbContext::dialect() const {
    return SqlDialect::forDriver(driver());
}

QString DbContext::storedName(const QString& name) const {
    return dialect().nameSpellings(name).value(0);
}

QString DbContext::dateTimeLiteral(const QString& text) const {
    return dialect().dateTimeLiteral(text);
}

QString DbContext::url() const {
    if (dialect().storesInFile())
        return QStringLiteral("sqlite:") + m_settings.database;
    return QStringLiteral("postgresql://%1@%2/%3")
        .arg(m_settings.user, m_settings.server, m_settings.database);
}

// Server, user and password stay right, so only the database is wrong. For SQLite the folder must
// be missing, since SQLite would simply create a missing file.
ConnectionSettings DbContext::missingDatabase() const {
    ConnectionSettings s = m_settings;
    s.database = dialect().storesInFile() ? QStringLiteral("/nonexistent-folder/x.db")
                                          : QStringLiteral("varnel_no_such_db");
    return s;
}

QSqlDatabase DbContext::db() const {
    return QSqlDatabase::database(m_connectionName, false);
}

void DbContext::exec(const QString& sql) const {
    run(db(), sql);
}

// Statements are run singly because Qt's SQLite driver refuses several in one exec. The first
// failure throws; the rest are not run.
void DbContext::execScript(const QString& script) const {
    for (const SqlScriptStatement& statement : splitSqlScript(script, dialect()))
        exec(statement.sql);
}

// A null result can mean no row or an SQL NULL in the first one.
QVariant DbContext::scalar(const QString& sql) const {
    QSqlQuery q(db());
    if (!q.exec(sql))
        throw std::runtime_error(
            QStringLiteral("%1\n  in: %2").arg(q.lastError().text(), sql).toStdString());
    return q.next() ? q.value(0) : QVariant();
}

void DbTest::SetUp() {
    if (GetParam() == Backend::Postgres) {
        QString why;
        if (!DbContext::postgresAvailable(&why)) {
            // Only the exact text "true" counts; with any other value the case is skipped.
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "CI requires the PostgreSQL cases: " << why.toStdString();
            // This returns from SetUp with m_ctx empty, so a derived fixture must not call ctx()
            // afterwards.
            GTEST_SKIP() << why.toStdString();
        }
    }
    try {
        m_ctx = std::make_unique<DbContext>(GetParam());
    } catch (const std::exception& e) {
        FAIL() << "cannot prepare the " << backendName(GetParam()).toStdString()
               << " database: " << e.what();
    }
}

void DbTest::TearDown() {
    // Drops the database now, while the test is still running. After a skip the pointer is empty
    // and reset() does nothing.
    m_ctx.reset();
}

} // namespace varnel::test
