#include "host/app/command_line.h"
#include "resources/schema_installer.h"
#include "tests/host/app/varnel_process.h"
#include "tests/support/db_context.h"
#include "tests/support/foreign_sqlite_file.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace varnel {
namespace {

using test::Backend;

using test::Outcome;
using test::startVarnel;
using test::varnel;

QByteArray contents(const QString& path) {
    const QByteArray bytes = test::fileContents(path);
    return bytes == "<none>" ? QByteArray() : bytes;
}
TEST(VarnelCommandLine, HelpDescribesEveryOption) {
    const Outcome top = varnel({QStringLiteral("--help")});
    EXPECT_EQ(top.exitCode, 0);
    EXPECT_TRUE(top.out.contains(QLatin1String("db init --database <url>")))
        << top.out.toStdString();

    const Outcome db = varnel({QStringLiteral("db"), QStringLiteral("--help")});
    EXPECT_EQ(db.exitCode, 0);
    for (const char* option :
         {"init", "--database <url>", "--demo", "--replace", "--year <year>", "VARNEL_DB_PASSWORD"})
        EXPECT_TRUE(db.out.contains(QLatin1String(option))) << option << "\n"
                                                            << db.out.toStdString();
}

TEST(VarnelCommandLine, UsageErrorsExitWithTwoAndTouchNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QStringList arguments;
        const char* message;
    };
    const char* const kDb = "sqlite:nomina.db";
    const auto initOn = [](const char* url, const QStringList& more = {}) {
        return QStringList{QStringLiteral("db"), QStringLiteral("init"),
                           QStringLiteral("--database"), QString::fromUtf8(url)} +
               more;
    };
    const Case cases[] = {
        {{}, "no se indicó un comando"},
        {{QStringLiteral("frobnicate")}, "comando desconocido"},
        {{QStringLiteral("db")}, "falta la acción"},
        {{QStringLiteral("db"), QStringLiteral("drop"), QStringLiteral("--database"),
          QString::fromUtf8(kDb)},
         "acción desconocida"},
        {{QStringLiteral("db"), QStringLiteral("init")}, "falta la opción --database"},
        {{QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--database")},
         "Missing value"},
        {initOn("mysql://h/n"), "no se admiten"},
        {initOn("nomina.db"), "se indica como"},
        {initOn("postgresql://ana:hunter22@localhost/nomina"), "password"},
        // Regression: these reported "Se creó el esquema de nómina" and kept nothing.
        {initOn("sqlite::memory:"), "in-memory"},
        {initOn("sqlite:file:nomina.db?mode=memory"), "file: URI"},
        {initOn("sqlite:///tmp/nomina%00.db"), "carácter de control"},
        {initOn(kDb, {QStringLiteral("--bogus")}), "Unknown option"},
        {initOn(kDb, {QStringLiteral("--year"), QStringLiteral("2026")}), "--year va con --demo"},
        {initOn(kDb, {QStringLiteral("--demo"), QStringLiteral("--year"), QStringLiteral("20x6")}),
         "--year lleva"},
        {initOn(kDb,
                {QStringLiteral("--demo"), QStringLiteral("--companies"), QStringLiteral("2")}),
         "--companies va con --teachers"},
        {initOn(kDb, {QStringLiteral("--demo"), QStringLiteral("--teachers"), QStringLiteral("79"),
                      QStringLiteral("--companies"), QStringLiteral("2")}),
         "no alcanza para 2 empresas"},
        {initOn(kDb,
                {QStringLiteral("--demo"), QStringLiteral("--teachers"), QStringLiteral("8000"),
                 QStringLiteral("--companies"), QStringLiteral("100")}),
         "--companies lleva"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const Outcome run = varnel(c.arguments, dir.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QLatin1String("hunter22")));
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(VarnelCommandLine, AFailedConnectionShowsNoPassword) {
    const Outcome run =
        varnel({QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--database"),
                QStringLiteral("postgresql://ana@127.0.0.1:1/nomina")},
               {}, QStringLiteral("s3cret-Passw0rd"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("postgresql://ana@127.0.0.1:1/nomina")))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QLatin1String("s3cret-Passw0rd")));
    EXPECT_FALSE(run.out.contains(QLatin1String("s3cret-Passw0rd")));
}

TEST(VarnelCommandLine, AFileThatIsNoDatabaseIsLeftAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.db"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const Outcome run = varnel({QStringLiteral("db"), QStringLiteral("init"),
                                QStringLiteral("--database"), QStringLiteral("sqlite:") + path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(contents(path), QByteArray(4096, 'x'));
}

TEST(VarnelCommandLine, ANewFileThatCouldNotBeFilledIsTakenAway) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/nomina.db"));
    const Outcome run = varnel({QStringLiteral("db"), QStringLiteral("init"),
                                QStringLiteral("--database"), QStringLiteral("sqlite:") + path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(VarnelCommandLine, ARefusalLeavesTheFileByteForByte) {
    // No connection of ours may be open here: closing a descriptor of the file would drop
    // SQLite's locks and let the child take its write-ahead log away.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nomina.db"));
    const QStringList init = {QStringLiteral("db"), QStringLiteral("init"),
                              QStringLiteral("--database"), QStringLiteral("sqlite:") + path};
    ASSERT_EQ(varnel(init).exitCode, 0);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    const QByteArray before = contents(path);
    EXPECT_EQ(varnel(init + QStringList{QStringLiteral("--demo")}).exitCode, 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files);
    EXPECT_EQ(contents(path), before);
}

void makeForeignFile(const QString& path, const QStringList& statements, bool ourSchema) {
    test::makeForeignSqliteFile(path, statements, [ourSchema](QSqlDatabase& db) {
        if (ourSchema)
            installSchema(db, QStringLiteral("SQLITE"));
    });
}

TEST(VarnelCommandLine, ARefusalLeavesAForeignToolsFileByteForByte) {
    // Regression: the journal mode was switched to WAL (the header rewritten) before the check.
    struct Case {
        const char* name;
        QStringList statements;
        bool ourSchema;
    };
    const Case cases[] = {
        {"our whole schema",
         {QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'MARKER', 5)")},
         true},
        {"one of our tables among the site's",
         {QStringLiteral("CREATE TABLE sede (cod_sede INTEGER PRIMARY KEY)"),
          QStringLiteral("CREATE TABLE gn_empre (cod_empr INTEGER)")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("nomina.db"));
        makeForeignFile(path, c.statements, c.ourSchema);
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        const QByteArray before = contents(path);
        ASSERT_FALSE(before.isEmpty());
        const Outcome run =
            varnel({QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--database"),
                    QStringLiteral("sqlite:") + path, QStringLiteral("--demo")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("ya tiene el esquema de nómina")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String("--replace")));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files);
        EXPECT_EQ(contents(path), before);
    }
}

TEST(VarnelCommandLine, ConcurrentInitsOnOneNewFileLeaveItCompleteAndCreatedOnce) {
    // Regression: a process that lost the race removed the file another one had just created.
    const int processes = 6;
    const int rounds = 20;
    const int tables = int(schemaTables(QStringLiteral("SQLITE")).size());
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("nomina.db"));
        std::vector<std::unique_ptr<QProcess>> running;
        for (int i = 0; i < processes; ++i) {
            running.push_back(std::make_unique<QProcess>());
            startVarnel(*running.back(),
                        {QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--database"),
                         QStringLiteral("sqlite:") + path});
        }
        int created = 0;
        for (auto& process : running) {
            ASSERT_TRUE(process->waitForFinished(120000));
            const QString out = QString::fromLocal8Bit(process->readAllStandardOutput());
            const QString err = QString::fromLocal8Bit(process->readAllStandardError());
            if (process->exitCode() == 0) {
                ++created;
                EXPECT_TRUE(out.contains(QStringLiteral("Se creó el esquema de nómina")));
            } else {
                EXPECT_EQ(process->exitCode(), 1);
                EXPECT_TRUE(err.contains(QStringLiteral("ya tiene el esquema de nómina")) ||
                            err.contains(QStringLiteral("Otro proceso creó el archivo")))
                    << err.toStdString();
                EXPECT_FALSE(out.contains(QStringLiteral("Se creó")));
            }
        }
        EXPECT_EQ(created, 1);
        // Nothing of the losers' work is left beside it. SQLite's own journal files may stay
        // when a loser's read-only check was the last to close the database.
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("nomina.db-wal"));
        left.removeAll(QStringLiteral("nomina.db-shm"));
        EXPECT_EQ(left, QStringList{QStringLiteral("nomina.db")});
        const QString name = QStringLiteral("race-check");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            EXPECT_EQ(existingSchemaTables(db, QStringLiteral("SQLITE")).size(), tables);
            QSqlQuery check(db);
            ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
            EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
        }
        QSqlDatabase::removeDatabase(name);
    }
}

TEST(VarnelCommandLine, ThePasswordLeavesTheEnvironmentAtOnce) {
    // Regression: VARNEL_DB_PASSWORD stayed in the environment while the command ran.
    for (const char* url : {"postgresql://ana@127.0.0.1:1/nomina", "sqlite::memory:"}) {
        SCOPED_TRACE(url);
        qputenv("VARNEL_DB_PASSWORD", "s3cret-Passw0rd");
        EXPECT_NE(
            runCommandLine({QStringLiteral("varnel"), QStringLiteral("db"), QStringLiteral("init"),
                            QStringLiteral("--database"), QString::fromUtf8(url)}),
            0);
        EXPECT_FALSE(qEnvironmentVariableIsSet("VARNEL_DB_PASSWORD"));
    }
}

class VarnelDbInitTest : public test::DbTest {
protected:
    QString url() { return ctx().url(); }

    QStringList init(const QStringList& more = {}) {
        return QStringList{QStringLiteral("db"), QStringLiteral("init"),
                           QStringLiteral("--database"), url()} +
               more;
    }

    // The cluster's own password when it has one; otherwise one that must go unused and unseen.
    QString password() {
        const QString own = ctx().settings().password;
        return own.isEmpty() ? QStringLiteral("never-printed-9") : own;
    }

    int rows(const char* table) {
        return ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt();
    }
};

TEST_P(VarnelDbInitTest, CreatesRefusesAndReplaces) {
    const Outcome created = varnel(init(), {}, password());
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    EXPECT_TRUE(created.out.contains(QStringLiteral("Se creó el esquema de nómina")))
        << created.out.toStdString();
    const int tables = int(schemaTables(QStringLiteral("SQLITE")).size());
    EXPECT_TRUE(created.out.contains(QStringLiteral("%1 tablas").arg(tables)))
        << created.out.toStdString();
    ctx().exec(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'MARKER', 5)"));

    const Outcome refused = varnel(init({QStringLiteral("--demo")}), {}, password());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("ya tiene el esquema de nómina")))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QLatin1String("--replace")));
    EXPECT_EQ(rows("GN_CORMT"), 1);
    EXPECT_EQ(rows("NM_DDHOD"), 0);

    const Outcome replaced = varnel(init({QStringLiteral("--replace"), QStringLiteral("--demo"),
                                          QStringLiteral("--year"), QStringLiteral("2026")}),
                                    {}, password());
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    // Regression: dropping the trigger functions before their tables made PostgreSQL print
    // cascade notices on a successful rebuild.
    EXPECT_EQ(replaced.err, QString());
    EXPECT_TRUE(
        replaced.out.contains(QStringLiteral("Se borraron las %1 tablas de nómina").arg(tables)))
        << replaced.out.toStdString();
    EXPECT_TRUE(replaced.out.contains(QLatin1String("40 docentes"))) << replaced.out.toStdString();
    EXPECT_TRUE(replaced.out.contains(QStringLiteral("año escolar 2026")));
    EXPECT_FALSE(replaced.out.contains(password()));
    EXPECT_FALSE(refused.err.contains(password()));
    EXPECT_EQ(rows("GN_CORMT"), 0);
    EXPECT_GT(rows("NM_DDHOD"), 40);
}

VARNEL_INSTANTIATE_DB_TEST(VarnelDbInitTest);

} // namespace
} // namespace varnel
