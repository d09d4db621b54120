/*
 * Creates, copies and drops the databases the benchmarks work on, and turns a Backend and a name
 * into a URL or connection settings. SQLite databases are plain files handled with QFile, while
 * PostgreSQL ones go through admin(), which opens and closes a connection for one statement.
 * createDatabase() starts with dropDatabase(), so leftovers of an earlier benchmark do not get in
 * the way. A failed copy or statement ends the process through fail().
 */
#include "bench_database.h"

#include "host/data/sql_connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <cstdlib>

namespace varnel::bench {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

[[noreturn]] void fail(const QString& message) {
    // The temporary stream ends with this statement and so flushes the message before the exit.
    QTextStream(stderr) << QCoreApplication::applicationName() << ": " << message << "\n";
    std::exit(1);
}

QString urlOf(const Backend& b, const QString& database) {
    return b.inFile() ? QStringLiteral("sqlite:") + database
                      : QStringLiteral("postgresql://%1@%2/%3").arg(b.pgUser, b.pgServer, database);
}

ConnectionSettings settingsOf(const Backend& b, const QString& database) {
    ConnectionSettings s;
    s.driver = b.driver;
    s.database = database;
    if (!b.inFile()) {
        s.server = b.pgServer;
        s.user = b.pgUser;
    }
    return s;
}

void admin(const Backend& b, const QString& sql) {
    {
        // PostgreSQL cannot drop the database a session is connected to, hence the maintenance
        // one.
        QSqlDatabase db = openSqlConnection(settingsOf(b, QStringLiteral("postgres")),
                                            QStringLiteral("bench-admin"));
        QSqlQuery q(db);
        // The SET silences the notice that DROP DATABASE IF EXISTS gives for a missing database.
        if (!q.exec(QStringLiteral("SET client_min_messages = warning")) || !q.exec(sql))
            fail(QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
    }
    closeSqlConnection(QStringLiteral("bench-admin"));
}

void dropDatabase(const Backend& b, const QString& name) {
    if (b.inFile()) {
        // A leftover -wal could be replayed into a new file of the same name. Missing files are
        // ignored.
        for (const char* suffix : {"", "-wal", "-shm", "-procesos.lock"})
            QFile::remove(name + QLatin1String(suffix));
        return;
    }
    // Names come from the bench itself: letters, digits and '_'.
    admin(b, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
}

void createDatabase(const Backend& b, const QString& name, const QString& from) {
    dropDatabase(b, name);
    if (b.inFile()) {
        // Just the main file is copied, so the source must be closed with nothing left in its
        // -wal.
        if (!from.isEmpty() && !QFile::copy(from, name))
            fail(QStringLiteral("cannot copy %1 to %2").arg(from, name));
        return;
    }
    admin(b, from.isEmpty() ? QStringLiteral("CREATE DATABASE %1").arg(name)
                            : QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, from));
}

QCommandLineOption historyOption() {
    return {QStringLiteral("history"), QStringLiteral("Months of earlier novelties (12)."),
            QStringLiteral("months"), QStringLiteral("12")};
}

QCommandLineOption varnelOption() {
    return {QStringLiteral("varnel"), QStringLiteral("The varnel program (beside this one)."),
            QStringLiteral("path")};
}

QString varnelProgram(const QCommandLineParser& parser, const QCommandLineOption& varnel) {
    return parser.isSet(varnel)
               ? parser.value(varnel)
               : QCoreApplication::applicationDirPath() + QStringLiteral("/varnel");
}

std::optional<Backend> postgresBackend(const QCommandLineParser& parser,
                                       const QCommandLineOption& pg) {
    const QString text =
        parser.isSet(pg) ? parser.value(pg) : qEnvironmentVariable("VARNEL_TEST_PG");
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text);
    // A URL without a port gets 5432; a password or database path in it is not used.
    return Backend{QStringLiteral("PostgreSQL"), QStringLiteral("PG"),
                   QStringLiteral("%1:%2").arg(url.host()).arg(url.port(5432)), url.userName()};
}

} // namespace varnel::bench
