// The login of `varnel run` and `varnel gui`: the database they are pointed at, the login id
// they key the error log with, the run lock every account shares, and a clean standard error.
#include "tests/host/app/demo_database.h"
#include "tests/support/foreign_sqlite_file.h"
#include "tests/support/table_contents.h"
#include "tests/support/test_files.h"

#include "pdf_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel {
namespace {

using test::Outcome;

const QString kWithErrors = QStringLiteral("Proceso Terminado con Errores");

using test::fileDigest;
using test::folderEntries;

QStringList loginArguments(const char* command, const QString& database) {
    QStringList arguments{
        QLatin1String(command),      QStringLiteral("--database"), database,
        QStringLiteral("--company"), QStringLiteral("1"),          QStringLiteral("--user"),
        QStringLiteral("PRUEBA")};
    if (QLatin1String(command) == QLatin1String("run"))
        arguments << QStringLiteral("--date") << QStringLiteral("30/11/2026")
                  << QStringLiteral("--weeks") << QStringLiteral("4");
    else
        arguments << QStringLiteral("--quit-after") << QStringLiteral("0");
    return arguments;
}

// Regression: a mistyped path left an empty 4 KB database behind, and another program's file
// was switched to WAL before the run failed with "no such table: GN_EMPRE".
TEST(VarnelLogin, AnSqliteFileThatIsNotAPayrollDatabaseIsRefusedAndLeftAsItWas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::makeForeignSqliteFile(
        dir.filePath(QStringLiteral("otro.db")),
        {QStringLiteral("CREATE TABLE notas (id INTEGER PRIMARY KEY, texto TEXT)"),
         QStringLiteral("INSERT INTO notas (texto) VALUES ('de otro programa')")});
    test::makeForeignSqliteFile(dir.filePath(QStringLiteral("parte.db")),
                                {QStringLiteral("CREATE TABLE GN_EMPRE (COD_EMPR SMALLINT)")});
    {
        QFile text(dir.filePath(QStringLiteral("texto.db")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("no soy una base de datos\n");
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("carpeta.db")));
    const QStringList before = folderEntries(dir.path());

    const struct {
        const char* file;
        const char* says;
        bool howToMakeOne;
    } cases[] = {
        {"falta.db", "no existe el archivo", true},
        {"otro.db", "no es una base de datos de nómina", true},
        {"parte.db", "no tiene completo el esquema de nómina: tiene 1 de sus", false},
        {"texto.db", "no es una base de datos SQLite", true},
        {"carpeta.db", "no es un archivo de base de datos sino una carpeta", false},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.file));
        const QByteArray original = fileDigest(path);
        for (const char* command : {"run", "gui"}) {
            SCOPED_TRACE(std::string(c.file) + " " + command);
            const Outcome r =
                test::varnel(loginArguments(command, QStringLiteral("sqlite:") + path), {}, {},
                             {{QStringLiteral("VARNEL_LOCALE"), QStringLiteral("es_CO")},
                              {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
            EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
            if (c.howToMakeOne) {
                EXPECT_TRUE(r.err.contains(QStringLiteral("varnel db init")))
                    << r.err.toStdString();
            }
            EXPECT_EQ(fileDigest(path), original);
            EXPECT_EQ(folderEntries(dir.path()), before);
        }
    }
}

class VarnelLoginSchema : public test::DbTest {};

// Regression: a PostgreSQL database without the schema ended the run with exit 1 and
// "relation ... does not exist".
TEST_P(VarnelLoginSchema, ADatabaseWithoutThePayrollSchemaIsRefused) {
    if (!test::moduleBuilt())
        GTEST_SKIP() << "this build has no process module (VAvAzeva.odvl) to load";
    const QStringList before = test::tableContents(ctx());
    const Outcome r = test::varnelOn(ctx(), loginArguments("run", test::databaseUrl(ctx())));
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("varnel db init"))) << r.err.toStdString();
    EXPECT_EQ(test::tableContents(ctx()), before);
}

VARNEL_INSTANTIATE_DB_TEST(VarnelLoginSchema);

class VarnelLoginRun : public test::DemoDbTest {
protected:
    QStringList runArguments(const QStringList& extra = {}) {
        return demoRunArguments(QStringLiteral("30/11/%1").arg(test::kDemoYear), extra);
    }
};

// How to start a program as the first process of a PID namespace of its own, as in a
// container; empty (with why) where the system does not allow it.
QStringList ownPidNamespace(QString* why) {
    const QStringList asRoot{QStringLiteral("--pid"), QStringLiteral("--fork"),
                             QStringLiteral("--kill-child")};
    const QStringList prefix =
        ::geteuid() == 0
            ? asRoot
            : QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user")} + asRoot;
    QProcess probe;
    probe.start(QStringLiteral("unshare"), prefix + QStringList{QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        *why = QStringLiteral("unshare cannot make a PID namespace here: %1")
                   .arg(QString::fromLocal8Bit(probe.readAllStandardError()).trimmed());
        return {};
    }
    return prefix;
}

// Regression: the login id was the process id, so two hosts in containers both ran as
// session 1 and the error report of one printed another user's and program's entries.
TEST_P(VarnelLoginRun, TheErrorReportShowsOnlyItsOwnSessionWhateverTheProcessId) {
    QString why;
    const QStringList unshare = ownPidNamespace(&why);
    if (unshare.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // An entry another host's program logged as the first process of its container.
    const QString when = ctx().dateTimeLiteral(QStringLiteral("2026-11-30 00:00:00"));
    ctx().exec(QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                              "RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES "
                              "('OTRO', %1, 'A', 1, 1, 'OTRO', 'OTROPROG', %1, 0, "
                              "'ENTRADA DE OTRO PROGRAMA')")
                   .arg(when));
    const QString inactive =
        ctx()
            .scalar(QStringLiteral("SELECT MIN(COD_EMPL) FROM NM_CONTR WHERE COD_EMPR = 1 AND "
                                   "IND_ACTI IN ('I', 'R')"))
            .toString();
    ASSERT_FALSE(inactive.isEmpty());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARNEL_LOCALE"), QStringLiteral("es_CO"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"),
                   QStringLiteral("/nonexistent/varnel-test-config"));
        env.remove(QStringLiteral("VARNEL_DB_PASSWORD"));
        if (!ctx().settings().password.isEmpty())
            env.insert(QStringLiteral("VARNEL_DB_PASSWORD"), ctx().settings().password);
        p.setProcessEnvironment(env);
        p.start(
            QStringLiteral("unshare"),
            unshare + QStringList{QStringLiteral(VARNEL_BINARY)} +
                runArguments({QStringLiteral("--where"), QStringLiteral("COD_EMPL = ") + inactive,
                              QStringLiteral("--report"), path(QStringLiteral("e.pdf"))}));
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(240000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 3) << out.toStdString() << p.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains(kWithErrors)) << out.toStdString();
        EXPECT_TRUE(out.contains(inactive + QStringLiteral(":  El Empleado no se encuentra "
                                                           "activo")))
            << out.toStdString();
        // The report lists the run's entries, then the log rows of its session.
        const QString report = test::PdfProbe(path(QStringLiteral("e.pdf"))).text();
        EXPECT_TRUE(report.contains(QStringLiteral("El Empleado no se encuentra activo")))
            << report.toStdString();
        EXPECT_FALSE(report.contains(QStringLiteral("ENTRADA DE OTRO PROGRAMA")))
            << report.toStdString();
    }
    // The rows the runs logged are theirs alone; the other host's entry is left alone.
    EXPECT_EQ(ctx()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE COD_USUA = 'OTRO'"))
                  .toInt(),
              1);
}

// Regression: with no login session (cron, ssh) Qt warned about XDG_RUNTIME_DIR on every run.
TEST_P(VarnelLoginRun, StandardErrorHoldsOnlyTheProgress) {
    const Outcome r = test::varnelOn(ctx(), runArguments({QStringLiteral("--subsidy")}),
                                     {{QStringLiteral("XDG_RUNTIME_DIR"), QString()}});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(u'[')) << line.toStdString();
    // The summary is in the window's language as well: the two inactive contracts and the
    // assignment that ended with the first term, before November.
    EXPECT_TRUE(r.out.trimmed().endsWith(QStringLiteral("docentes procesados; 3 entradas "
                                                        "registradas.")))
        << r.out.toStdString();
}

VARNEL_INSTANTIATE_DB_TEST(VarnelLoginRun);

// Runs a program quietly; true when it exits with 0.
bool succeeds(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Regression: the run lock file was made under the umask (0644), so once one account had run,
// every other account that may write the database failed for good.
TEST(VarnelLoginLock, EveryAccountThatMayWriteTheDatabaseMayTakeTheRunLock) {
    if (!test::moduleBuilt())
        GTEST_SKIP() << "this build has no process module (VAvAzeva.odvl) to load";
    if (::geteuid() != 0)
        GTEST_SKIP() << "two accounts sharing a database need the superuser to make them";
    const QString tag = QString::number(::getpid() % 100000);
    const QString groupName = QStringLiteral("vrnlg") + tag;
    const QStringList users{QStringLiteral("vrnla") + tag, QStringLiteral("vrnlb") + tag};
    const auto cleanup = qScopeGuard([&] {
        for (const QString& user : users)
            succeeds(QStringLiteral("userdel"), {user});
        succeeds(QStringLiteral("groupdel"), {groupName});
    });
    ASSERT_TRUE(succeeds(QStringLiteral("groupadd"), {groupName}));
    for (const QString& user : users)
        ASSERT_TRUE(
            succeeds(QStringLiteral("useradd"),
                     {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-g"), groupName,
                      QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"), user}));
    const struct group* shared = ::getgrnam(groupName.toLocal8Bit().constData());
    ASSERT_TRUE(shared);
    const gid_t gid = shared->gr_gid;

    // The database in a folder the group may write, the file itself group-writable.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_EQ(::chown(folder.constData(), 0, gid), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0775), 0);
    const QString database = dir.filePath(QStringLiteral("nomina.db"));
    const QString url = QStringLiteral("sqlite:") + database;
    const Outcome init = test::varnel({QStringLiteral("db"), QStringLiteral("init"),
                                       QStringLiteral("--database"), url, QStringLiteral("--demo"),
                                       QStringLiteral("--year"), QStringLiteral("2026")});
    ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    ASSERT_EQ(::chown(QFile::encodeName(database).constData(), 0, gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0664), 0);

    for (const QString& user : users) {
        SCOPED_TRACE(user.toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARNEL_LOCALE"), QStringLiteral("es_CO"));
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"),
                   QStringLiteral("/nonexistent/varnel-test-config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.path());
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), user, QStringLiteral("--"),
                            QStringLiteral(VARNEL_BINARY)} +
                    loginArguments("run", url));
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(240000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 3) << out.toStdString() << p.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains(kWithErrors)) << out.toStdString();
    }
    struct stat lock = {};
    ASSERT_EQ(
        ::stat(QFile::encodeName(database + QStringLiteral("-procesos.lock")).constData(), &lock),
        0);
    EXPECT_EQ(lock.st_mode & 0777, 0664u);
    EXPECT_EQ(lock.st_gid, gid);
}

} // namespace
} // namespace varnel
