#pragma once

#include "host/data/connection_settings.h"
#include "host/data/sql_dialect.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QTextStream>

#include <optional>

namespace varnel::bench {

// The benchmarks' standard output.
QTextStream& out();
// "<program>: message" on standard error, and exit code 1.
[[noreturn]] void fail(const QString& message);

// A database a benchmark builds its copies on: SQLite files, or a PostgreSQL cluster.
struct Backend {
    QString name;     // "SQLite", "PostgreSQL"
    QString driver;   // SQLITE, PG
    QString pgServer; // host:port of the cluster, PG only
    QString pgUser;
    bool inFile() const { return SqlDialect::forDriver(driver).storesInFile(); }
};

// A database of the backend by name: a file's path on SQLite, a database's name on PostgreSQL.
QString urlOf(const Backend& b, const QString& database);
ConnectionSettings settingsOf(const Backend& b, const QString& database);

// A statement on the cluster's maintenance database, quietly; fails the benchmark on error.
void admin(const Backend& b, const QString& sql);
// Takes the database away (SQLite: the file and its companions).
void dropDatabase(const Backend& b, const QString& name);
// A fresh database of that name, empty (PostgreSQL) or absent (SQLite), or a copy of `from`.
void createDatabase(const Backend& b, const QString& name, const QString& from = QString());

// The options every benchmark takes: the months of earlier novelties, the varnel program.
QCommandLineOption historyOption();
QCommandLineOption varnelOption();
// The varnel program --varnel names, else the one beside the benchmark.
QString varnelProgram(const QCommandLineParser& parser, const QCommandLineOption& varnel);
// The PostgreSQL cluster the option names (postgresql://user@host:port), else VARNEL_TEST_PG;
// none when neither is given.
std::optional<Backend> postgresBackend(const QCommandLineParser& parser,
                                       const QCommandLineOption& pg);

} // namespace varnel::bench
