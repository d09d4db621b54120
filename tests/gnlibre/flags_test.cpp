/*
 * Exercises GnFlags in its two roles: writing progress flags, and choosing file names that nobody
 * else is using. A flag run goes from InicBanderas through GenerarBandera to CerrarBanderas, and
 * each flag must end up both as a line in a text file and as a row in GN_DLOGF, using variables
 * that the fixture shares by address. The file name tests work in a temporary folder and start
 * helper processes to hold files open or to compete for names. The last test checks FileWriteLock
 * by itself, through two descriptors on one file.
 */
#include "gnlibre/flags.h"

#include "host/data/database.h"
#include "host/data/query.h"
#include "host/runtime/exception.h"
#include "host/runtime/file_lock.h"

#include "tests/gnlibre/helper_process.h"
#include "tests/gnlibre/library_db_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace varnel {
namespace {

// The file is closed again when f goes out of scope; left open, this process's own descriptor
// would make ArchivoenUso answer true. A failed ASSERT leaves just this helper, not the calling
// test.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// A file that cannot be opened gives an empty list, the same as an empty file. Skipping empty
// parts drops the piece after the final line break, so two lines give two entries.
QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Without an exception it records a failure and still has to return something; General then also
// fails the callers' comparison with Io. Exceptions of other types pass through to the test.
template <typename F> ErrorKind errorKindOf(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no error";
    return ErrorKind::General;
}

// ---- process flags ----

class FlagsTest : public test::LibraryDbTest {
protected:
    void prepare() override {
        m_process.setConnectionSettings(ctx().settings());
        m_flags.setLibraryConnection(&m_library);
        // Hands over addresses, not values: InicBanderas writes user and date back through them,
        // and the tests read the result from the members.
        m_flags.setFlagLogFields({&m_company, &m_user, &m_program, &m_date, &m_session});
        ASSERT_TRUE(m_dir.isValid());
    }
    // Closes the flags before the connection they were started on, and the base's part comes last.
    // A test that has already closed them loses nothing, since a second close does no harm.
    void TearDown() override {
        m_flags.CerrarBanderas(0, 0);
        m_process.close();
        LibraryDbTest::TearDown();
    }
    // Neither run nor banderas exists at first, so the tests that find lines here also show that
    // the folders get created.
    QString flagsPath() const { return m_dir.filePath(QStringLiteral("run/banderas/flags.txt")); }

    QTemporaryDir m_dir;
    SDatabase m_process;
    GnFlags m_flags;
    // The company 3 and the session 41 below are looked for again in COD_EMPR and RMT_LOGP of the
    // rows written.
    int16_t m_company = 3;
    QString m_user;
    QString m_program = QStringLiteral("VNmDphdn");
    TDateTime m_date = 0;
    int32_t m_session = 41;
};

TEST_P(FlagsTest, EachFlagIsALineAndARowWithTheLogsSession) {
    SDatabase* attached = nullptr;
    // Records which connection the flags hand to the callback; it has to be the process
    // connection, not the library's.
    m_flags.setAttachDirectQueries([&](SDatabase& db) { attached = &db; });
    const TDateTime date = encodeDate(2026, 3, 31);
    m_flags.InicBanderas(flagsPath(), m_process, QStringLiteral("CLERK"), date);
    EXPECT_EQ(attached, &m_process);
    EXPECT_EQ(m_user, QStringLiteral("CLERK"));
    EXPECT_EQ(m_date, date);
    EXPECT_TRUE(m_flags.gBoBanderasAbierto);

    m_flags.GenerarBandera(QStringLiteral("Inicio del cálculo"));
    m_flags.GenerarBandera(QStringLiteral("Fin del cálculo"));
    m_flags.CerrarBanderas(0, 0);
    EXPECT_FALSE(m_flags.gBoBanderasAbierto);

    EXPECT_EQ(fileLines(flagsPath()), (QStringList{QStringLiteral("Inicio del cálculo"),
                                                   QStringLiteral("Fin del cálculo")}));
    QSqlQuery q(ctx().db());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT RMT_FLAG, TXT_FLAG, COD_EMPR, RMT_LOGP, ACT_USUA, COD_USUA, COD_PROG, ACT_ESTA "
        "FROM GN_DLOGF ORDER BY RMT_FLAG")));
    // RMT_FLAG numbers the flags from 1 in the order they were raised, so n selects both the row
    // and its text.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), n);
        EXPECT_EQ(q.value(1).toString(), n == 1 ? QStringLiteral("Inicio del cálculo")
                                                : QStringLiteral("Fin del cálculo"));
        EXPECT_EQ(q.value(2).toInt(), 3);
        EXPECT_EQ(q.value(3).toInt(), 41);
        // trimmed() removes blanks that a fixed-width column may add to the code.
        EXPECT_EQ(q.value(4).toString().trimmed(), QStringLiteral("CLERK"));
        EXPECT_EQ(q.value(5).toString().trimmed(), QStringLiteral("CLERK"));
        EXPECT_EQ(q.value(6).toString().trimmed(), QStringLiteral("VNmDphdn"));
        EXPECT_EQ(q.value(7).toString(), QStringLiteral("A"));
    }
    EXPECT_FALSE(q.next());
    // GN_CORMT keeps the last number given out per company and table: after two flags RMT_MAXI for
    // company 3 is 2.
    EXPECT_EQ(ctx()
                  .scalar(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 3 AND "
                                         "NOM_TABL = 'GN_DLOGF'"))
                  .toInt(),
              2);
}

TEST_P(FlagsTest, ARerunAppendsToTheFlagsOfEarlierRuns) {
    m_user = QStringLiteral("ADMIN");
    // Opens and closes the same file twice with one flag each time. The second run must add a line
    // instead of emptying the file, and go on counting, so the highest RMT_FLAG is 2 and not 1.
    for (int run = 0; run < 2; ++run) {
        m_flags.InicBanderas(flagsPath(), m_process, QStringLiteral("CLERK"), 0);
        m_flags.GenerarBandera(QStringLiteral("corrida %1").arg(run));
        m_flags.CerrarBanderas(0, 0);
    }
    EXPECT_EQ(m_user, QStringLiteral("ADMIN")); // a user already set is kept
    EXPECT_EQ(fileLines(flagsPath()),
              (QStringList{QStringLiteral("corrida 0"), QStringLiteral("corrida 1")}));
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT MAX(RMT_FLAG) FROM GN_DLOGF")).toInt(), 2);
}

TEST_P(FlagsTest, AFolderThatCannotBeMadeFailsAtTheFirstFlag) {
    // A plain file where a folder is needed: nothing can be created beneath it, whatever rights
    // the user has.
    const QString blocker = m_dir.filePath(QStringLiteral("plain-file"));
    touch(blocker);
    // Starting does not raise; it just leaves gBoBanderasAbierto false. The error comes with the
    // first flag, and the count of 0 shows that no row is written without its line in the file.
    m_flags.InicBanderas(blocker + QStringLiteral("/sub/flags.txt"), m_process, QString(), 0);
    EXPECT_FALSE(m_flags.gBoBanderasAbierto);
    EXPECT_EQ(errorKindOf([&] { m_flags.GenerarBandera(QStringLiteral("x")); }), ErrorKind::Io);
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGF")).toInt(), 0);
}

TEST_P(FlagsTest, NoFlagAfterClosingAndASecondCloseIsHarmless) {
    m_flags.InicBanderas(flagsPath(), m_process, QString(), 0);
    m_flags.CerrarBanderas(0, 0);
    m_flags.CerrarBanderas(0, 0);
    EXPECT_EQ(m_flags.gQrTemporalB, nullptr);
    // A closed run answers with the same kind of error as a file that could not be opened.
    EXPECT_EQ(errorKindOf([&] { m_flags.GenerarBandera(QStringLiteral("x")); }), ErrorKind::Io);
}

VARNEL_INSTANTIATE_DB_TEST(FlagsTest);

// No log fields are set here, so the flags work on fields of their own. The expected text is the
// name of the running test program and has to change along with it.
TEST(InicBanderas, ProgramCodeDefaultsToTheHostProgram) {
    SDatabase library;
    GnFlags flags;
    flags.setLibraryConnection(&library);
    QTemporaryDir dir;
    flags.InicBanderas(dir.filePath(QStringLiteral("f.txt")), library, QString(), 0);
    EXPECT_EQ(*flags.flagLogFields().gStCodProg, QStringLiteral("gnlibre_flags_tests"));
    flags.CerrarBanderas(0, 0);
}

// ---- numbered file names ----

class FileNamesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A child process that keeps the files open, with the writers' lock or without.
    std::unique_ptr<test::HelperProcess> holdInChild(const QStringList& files, bool lock) {
        // The helper's arguments are the word hold, the way of holding, and then the files.
        auto h = std::make_unique<test::HelperProcess>(
            QStringList{QStringLiteral("hold"),
                        lock ? QStringLiteral("lock") : QStringLiteral("open")} +
            files);
        // Without this wait the test could look at the files before the child has opened them. The
        // caller must keep the returned object, because its destructor ends the child and with it
        // the hold.
        h->waitReady();
        return h;
    }
    QTemporaryDir m_dir;
};

TEST_F(FileNamesTest, SequentialNames) {
    touch(path("informe_001.txt"));
    touch(path("informe_002.txt"));
    // Number 002 exists but 001 does not, and 001 is the answer expected below: counting starts at
    // 1 and takes the first fitting number, not the one after the highest.
    touch(path("log.txt.old_002.txt"));
    struct Case {
        const char* name;
        const char* given;
        bool useExisting;
        const char* expected;
    };
    const Case cases[] = {
        {"past the existing ones", "informe.txt", false, "informe_003.txt"},
        {"an existing one nobody holds", "informe.txt", true, "informe_001.txt"},
        {"no extension", "salida", false, "salida_001"},
        {"the extension is the last dot only", "log.txt.old.txt", true, "log.txt.old_001.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With informe_001 and informe_002 present, false skips both and gives 003, while true
        // settles for 001 because nobody holds it.
        EXPECT_EQ(GnFlags::GenerarSecuenciaArchivo(path(c.given), c.useExisting), path(c.expected));
    }
}

TEST_F(FileNamesTest, AFileHeldByAnotherProcessIsNotReused) {
    touch(path("informe_001.txt"));
    touch(path("informe_002.txt"));
    // Both ways of holding must count as in use: a child with the writers' lock, and one that
    // merely has the file open.
    for (const bool lock : {true, false}) {
        SCOPED_TRACE(lock ? "locked" : "open");
        const auto child = holdInChild({path("informe_001.txt")}, lock);
        EXPECT_TRUE(GnFlags::ArchivoenUso(path("informe_001.txt")));
        EXPECT_FALSE(GnFlags::ArchivoenUso(path("informe_002.txt")));
        // Number 001 is held, so the search moves on to 002, which exists but is free.
        EXPECT_EQ(GnFlags::GenerarSecuenciaArchivo(path("informe.txt"), true),
                  path("informe_002.txt"));
        EXPECT_EQ(child->finish(), 0);
    }
    // Both children have ended, and the system drops a process's descriptors and locks with it, so
    // the file is free again.
    EXPECT_FALSE(GnFlags::ArchivoenUso(path("informe_001.txt")));
}

TEST_F(FileNamesTest, InUse) {
    // A missing file answers false and raises nothing.
    EXPECT_FALSE(GnFlags::ArchivoenUso(path("nothing-here.txt")));
    touch(path("mine.txt"));
    EXPECT_FALSE(GnFlags::ArchivoenUso(path("mine.txt")));
    {
        // This process's own open descriptor counts, as another opener's would.
        QFile own(path("mine.txt"));
        ASSERT_TRUE(own.open(QIODevice::ReadOnly));
        EXPECT_TRUE(GnFlags::ArchivoenUso(path("mine.txt")));
    }
    EXPECT_FALSE(GnFlags::ArchivoenUso(path("mine.txt")));
}

TEST_F(FileNamesTest, TheSequentialCounterEndsWithAnErrorInsteadOfWrapping) {
    // Takes every number a 16-bit counter can reach, 1 to 32767, leaving no free name.
    for (int n = 1; n <= INT16_MAX; ++n) {
        // The precision is a minimum of three digits: 1 becomes full_001.txt and 32767 becomes
        // full_32767.txt. The names must match those the code under test builds, or it would find
        // a gap.
        const QByteArray name = QFile::encodeName(path(QString::asprintf("full_%.3d.txt", n)));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    try {
        GnFlags::GenerarSecuenciaArchivo(path("full.txt"), false);
        ADD_FAILURE() << "no error at the counter's limit";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Io);
        EXPECT_TRUE(e.message().contains(path("full.txt"))) << e.what();
    }
}

TEST_F(FileNamesTest, RandomNameInAnEmptyFolder) {
    QString chosen;
    GnFlags::GenerarSecuenciaArchivo(path("error"), QStringLiteral("txt"), chosen);
    // Three digits with a leading 0 leave the 100 names from 000 to 099. The folder's path is
    // escaped because characters in it could have a meaning in a pattern.
    const QRegularExpression shape(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(path("error")) + QStringLiteral("0[0-9][0-9]\\.txt")));
    EXPECT_TRUE(shape.match(chosen).hasMatch()) << chosen.toStdString();
    // This form just proposes a name; creating the file is left to the caller.
    EXPECT_FALSE(QFile::exists(chosen));
}

TEST_F(FileNamesTest, RandomNameFindsTheLastFreeOneAndStopsWhenAllAreHeld) {
    QStringList all;
    for (int n = 0; n < 100; ++n) {
        all << path(QString::asprintf("error%03d.txt", n));
        touch(all.last());
    }
    {
        // Every name held but error057.txt, which exists and nobody holds: it is reused.
        QStringList held = all;
        // Index and number agree because the list was filled from 0, so this frees exactly
        // error057.txt.
        held.removeAt(57);
        const auto child = holdInChild(held, true);
        QString chosen;
        GnFlags::GenerarSecuenciaArchivo(path("error"), QStringLiteral("txt"), chosen);
        EXPECT_EQ(chosen, path("error057.txt"));
        // The first child has to be gone before the next one is asked to hold the whole list.
        EXPECT_EQ(child->finish(), 0);
    }
    const auto child = holdInChild(all, true);
    QString chosen;
    try {
        // Regression: with all 100 names held this looped for ever.
        GnFlags::GenerarSecuenciaArchivo(path("error"), QStringLiteral("txt"), chosen);
        ADD_FAILURE() << "no error with every name held";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Io);
        EXPECT_TRUE(e.message().contains(path("error"))) << e.what();
    }
    EXPECT_EQ(child->finish(), 0);
}

TEST_F(FileNamesTest, TheReservingFormsCreateTheNameTheyGiveAndNeverReuseOne) {
    touch(path("informe_001.txt"));
    const QString first = GnFlags::ReservarSecuenciaArchivo(path("informe.txt"));
    // 001 is taken although nobody holds it: the reserving form goes by existence alone, so it
    // moves on to 002 and leaves an empty file there.
    EXPECT_EQ(first, path("informe_002.txt"));
    EXPECT_TRUE(QFileInfo(first).isFile());
    EXPECT_EQ(QFileInfo(first).size(), 0);
    // The reserved name is taken now, for the published form as well.
    EXPECT_EQ(GnFlags::GenerarSecuenciaArchivo(path("informe.txt"), false),
              path("informe_003.txt"));
    EXPECT_EQ(GnFlags::ReservarSecuenciaArchivo(path("informe.txt")), path("informe_003.txt"));

    QString drawn;
    GnFlags::ReservarSecuenciaArchivo(path("error"), QStringLiteral("txt"), drawn);
    EXPECT_TRUE(QRegularExpression(
                    QRegularExpression::anchoredPattern(QRegularExpression::escape(path("error")) +
                                                        QStringLiteral("0[0-9][0-9]\\.txt")))
                    .match(drawn)
                    .hasMatch())
        << drawn.toStdString();
    EXPECT_TRUE(QFile::exists(drawn));
    // One name is already drawn, so 99 more use up all 100. The last draws succeed only if the
    // search reaches the few names still free.
    for (int n = 0; n < 99; ++n) {
        QString next;
        GnFlags::ReservarSecuenciaArchivo(path("error"), QStringLiteral("txt"), next);
    }
    // Every drawn name exists now; none is reused, not even one nobody holds.
    QString none;
    try {
        GnFlags::ReservarSecuenciaArchivo(path("error"), QStringLiteral("txt"), none);
        ADD_FAILURE() << "no error with every name taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Io);
    }
    // A folder that is not there: the system's reason, naming the file.
    try {
        GnFlags::ReservarSecuenciaArchivo(path("missing/informe.txt"));
        ADD_FAILURE() << "no error in a missing folder";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Io);
        EXPECT_TRUE(e.message().contains(QStringLiteral("No existe el archivo o la carpeta")))
            << e.what();
    }
}

// Regression: the published form hands a free name to every caller that asks before one of
// them creates it; from 8 processes up to half of 320 names went to two callers.
TEST_F(FileNamesTest, ConcurrentProcessesReserveDistinctNames) {
    // The count per process is limited by the names available: 8 x 12 = 96 drawn names fit into
    // 100, while 13 each would need 104 and end in an error. The numbered form has room for its 8
    // x 40 = 320.
    struct Form {
        const char* name;
        QStringList arguments;
        int perProcess;
    };
    const Form forms[] = {
        {"numbered", {QStringLiteral("reserve"), path("salida.csv")}, 40},
        {"drawn", {QStringLiteral("reserve"), path("error"), QStringLiteral("txt")}, 12},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        std::vector<std::unique_ptr<test::HelperProcess>> helpers;
        for (int i = 0; i < 8; ++i) {
            // The count goes last, after the path and, for the drawn form, the extension.
            helpers.push_back(std::make_unique<test::HelperProcess>(
                f.arguments + QStringList{QString::number(f.perProcess)}));
            helpers.back()->waitReady();
        }
        // A separate loop, run once all eight have reported ready, so that they reserve at the
        // same time. Letting each go as it started would run them nearly one after another.
        for (auto& h : helpers)
            h->go();
        QStringList all;
        for (auto& h : helpers) {
            // finish() also collects the helper's output, so outputLines() is complete only after
            // it.
            ASSERT_EQ(h->finish(), 0) << h->errors().toStdString();
            all += h->outputLines();
        }
        // Checked before uniqueness, since helpers that printed too few names could still print
        // distinct ones.
        EXPECT_EQ(all.size(), 8 * f.perProcess);
        EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());
        for (const QString& name : all)
            EXPECT_TRUE(QFile::exists(name)) << name.toStdString();
    }
}

TEST(FileWriteLock, SeenFromAnotherOpenerOnlyWhileHeld) {
    QTemporaryDir dir;
    const QByteArray name = QFile::encodeName(dir.filePath(QStringLiteral("out.pdf")));
    const int writer = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A second open, not a duplicate of the first descriptor: it has its own open file description
    // and so counts as another opener within one process. It comes after the call that creates the
    // file.
    const int other = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_GE(other, 0);
    {
        const FileWriteLock lock(writer, QStringLiteral("out.pdf"));
        EXPECT_TRUE(FileWriteLock::heldElsewhere(other));
    }
    // The writer's descriptor is still open here, so it is the end of the lock object that frees
    // the file, not the closing.
    EXPECT_FALSE(FileWriteLock::heldElsewhere(other));
    ::close(other);
    ::close(writer);
}

} // namespace
} // namespace varnel
