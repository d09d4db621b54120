#pragma once

#include "tests/host/app/varnel_process.h"
#include "tests/support/db_context.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace varnel::test {

// The demo school of one fixed year on a test's database, and how varnel reaches it.
constexpr int kDemoYear = 2026;

// The database as a varnel URL.
inline QString databaseUrl(const DbContext& ctx) {
    const ConnectionSettings& s = ctx.settings();
    if (ctx.backend() == Backend::Sqlite)
        return QStringLiteral("sqlite:") + s.database;
    const QString user = s.user.isEmpty() ? QString() : s.user + u'@';
    return QStringLiteral("postgresql://%1%2/%3").arg(user, s.server, s.database);
}

// The environment of a run of varnel on a test's database: the Colombian date format (unless
// `environment` sets VARNEL_LOCALE).
inline QMap<QString, QString> runEnvironment(QMap<QString, QString> environment = {}) {
    if (!environment.contains(QStringLiteral("VARNEL_LOCALE")))
        environment.insert(QStringLiteral("VARNEL_LOCALE"), QStringLiteral("es_CO"));
    return environment;
}

// Runs varnel (or `program`, a host built like it) on that database, in runEnvironment() and
// with the database's password.
inline Outcome varnelOn(const DbContext& ctx, const QStringList& arguments,
                        const QMap<QString, QString>& environment = {},
                        const QString& program = {}) {
    return varnel(arguments, {}, ctx.settings().password, runEnvironment(environment), program);
}

// Whether this build has the process module that `varnel run` and `varnel gui` load.
inline bool moduleBuilt() {
#ifdef VARNEL_MODULE_BUILT
    return true;
#else
    return false;
#endif
}

// Writes the demo school (grown by `options`, as `varnel db init --demo` takes them); the test
// fails when it cannot.
inline void createDemo(const DbContext& ctx, const QStringList& options = {}) {
    const Outcome init = varnelOn(
        ctx, QStringList{QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--database"),
                         databaseUrl(ctx), QStringLiteral("--demo"), QStringLiteral("--year"),
                         QString::number(kDemoYear)} +
                 options);
    ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
}

// A test of the built host over the demo school, on every backend; skipped where the build has
// no module to load. A fixture overriding SetUp calls DemoDbTest::SetUp() first and returns
// when IsSkipped() || HasFatalFailure().
class DemoDbTest : public DbTest {
protected:
    void SetUp() override {
        if (!moduleBuilt())
            GTEST_SKIP() << "this build has no process module (VAvAzeva.odvl) to load";
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.isValid());
        createDemo(ctx(), demoOptions());
    }
    // What the demo school is grown by (--teachers, --companies, --history).
    virtual QStringList demoOptions() const { return {}; }
    // A file name in the test's own folder.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // `varnel run` over the demo company for `date` with 4 weeks, `extra` after them.
    QStringList demoRunArguments(const QString& date, const QStringList& extra = {}) {
        return QStringList{QStringLiteral("run"),
                           QStringLiteral("--database"),
                           databaseUrl(ctx()),
                           QStringLiteral("--company"),
                           QStringLiteral("1"),
                           QStringLiteral("--user"),
                           QStringLiteral("PRUEBA"),
                           QStringLiteral("--date"),
                           date,
                           QStringLiteral("--weeks"),
                           QStringLiteral("4")} +
               extra;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace varnel::test
