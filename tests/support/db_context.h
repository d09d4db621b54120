#pragma once

#include "host/data/connection_settings.h"
#include "host/data/sql_dialect.h"
#include "tests/support/variant_printer.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace varnel::test {

enum class Backend { Sqlite, Postgres };

QString backendName(Backend backend); // "SQLite", "PostgreSQL"
// So that test names and failure messages show "SQLite", "PostgreSQL" instead of bytes.
void PrintTo(Backend backend, std::ostream* os);

// One fresh, empty database for one test: an SQLite file in a temporary folder, or a new
// PostgreSQL database on the cluster named by VARNEL_TEST_PG
// (postgresql://user@host:port/maintenance-db), dropped again by the destructor.
class DbContext {
public:
    // Throws std::runtime_error when the database cannot be made.
    explicit DbContext(Backend backend);
    ~DbContext();
    DbContext(const DbContext&) = delete;
    DbContext& operator=(const DbContext&) = delete;

    Backend backend() const { return m_backend; }
    QString driver() const; // "SQLITE" or "PG", the driver name of the system
    const SqlDialect& dialect() const;
    // What our layer needs to open this database.
    const ConnectionSettings& settings() const { return m_settings; }

    // A connection of the test's own, for building fixtures and checking results.
    QSqlDatabase db() const;
    // Runs one statement; throws std::runtime_error with the database's text.
    void exec(const QString& sql) const;
    // Runs a script as the dialect's own tools split it.
    void execScript(const QString& script) const;
    // The first column of the first row, or a null QVariant when there is none.
    QVariant scalar(const QString& sql) const;

    // What differs between the backends, as the tests need it:
    // the spelling the database stores for a name written without quotes,
    QString storedName(const QString& name) const;
    // a date-time literal for "YYYY-MM-DD HH:MM:SS" text,
    QString dateTimeLiteral(const QString& text) const;
    // the database as `varnel db` takes it (no password),
    QString url() const;
    // and settings naming a database that does not exist.
    ConnectionSettings missingDatabase() const;

    // Whether PostgreSQL tests can run, and if not why (for the skip message).
    static bool postgresAvailable(QString* why = nullptr);

private:
    Backend m_backend;
    ConnectionSettings m_settings;
    QString m_connectionName;
    QString m_tempDir;
    QString m_pgDatabase;
    struct Admin;
    std::unique_ptr<Admin> m_admin;
};

// Fixture of database tests written once and run on every backend:
//   class MyTest : public varnel::test::DbTest {};
//   TEST_P(MyTest, Works) { ctx().exec("..."); }
//   VARNEL_INSTANTIATE_DB_TEST(MyTest);
// A PostgreSQL case without VARNEL_TEST_PG is skipped, or fails when CI is "true".
// A fixture overriding SetUp calls DbTest::SetUp() first and returns when
// IsSkipped() || HasFatalFailure().
class DbTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;
    DbContext& ctx() { return *m_ctx; }
    Backend backend() const { return GetParam(); }

private:
    std::unique_ptr<DbContext> m_ctx;
};

std::string backendParamName(const ::testing::TestParamInfo<Backend>& info);

} // namespace varnel::test

#define VARNEL_INSTANTIATE_DB_TEST(Fixture)                                                        \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Backends, Fixture,                                                                         \
        ::testing::Values(::varnel::test::Backend::Sqlite, ::varnel::test::Backend::Postgres),     \
        ::varnel::test::backendParamName)

// A fixture whose cases look only at widgets: the form needs a database to open, but what the
// cases check is the same whichever it reads, so they run once, on SQLite.
#define VARNEL_INSTANTIATE_WIDGET_TEST(Fixture)                                                    \
    INSTANTIATE_TEST_SUITE_P(Backends, Fixture,                                                    \
                             ::testing::Values(::varnel::test::Backend::Sqlite),                   \
                             ::varnel::test::backendParamName)
