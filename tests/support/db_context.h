#pragma once

#include "host/data/connection_settings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace varnel::test {

enum class Backend { Sqlite, Postgres };

QString backendName(Backend backend); // "SQLite", "PostgreSQL"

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
    // What our layer needs to open this database.
    const ConnectionSettings& settings() const { return m_settings; }

    // A connection of the test's own, for building fixtures and checking results.
    QSqlDatabase db() const;
    // Runs one statement; throws std::runtime_error with the database's text.
    void exec(const QString& sql) const;
    // Runs a script of statements separated by ";" (quotes, comments, $$ bodies and
    // CREATE TRIGGER ... END respected).
    void execScript(const QString& script) const;
    // The first column of the first row, or a null QVariant when there is none.
    QVariant scalar(const QString& sql) const;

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

// Splits a script into statements (what execScript runs).
QStringList splitSqlScript(const QString& script);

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
