/*
 * Checks that AtomicFile either replaces a file whole or leaves the earlier one as it was, with no
 * helper file left in the folder. The ordinary cases run in a temporary folder owned by the
 * fixture; the full and read-only cases need a SmallDisk and are skipped where none is available.
 * Errors go through ioError(), which returns the message so that a test can look for the path or
 * the Spanish reason in it.
 */
#include "host/runtime/atomic_file.h"
#include "host/runtime/exception.h"

#include "tests/support/small_disk.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace varnel {
namespace {

using test::fileContents;
using test::folderEntries;
using test::writeFile;

mode_t modeOf(const QString& path) {
    // Zeroed so that a failed lstat gives mode 0. lstat, unlike stat, reports a link itself and
    // not its target.
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// The message of the Io error f throws, or a failure.
template <typename F> QString ioError(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        // A wrong kind is recorded as a failure, but the message is still returned so that the
        // caller's own checks run too.
        EXPECT_EQ(e.kind(), ErrorKind::Io) << e.what();
        return e.message();
    }
    ADD_FAILURE() << "no error";
    return {};
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};

TEST_F(AtomicFileTest, ReplacesTheTargetWholeAndLeavesNothingElse) {
    AtomicFile::writeWhole(path("r.csv"), "primero\n");
    EXPECT_EQ(fileContents(path("r.csv")), "primero\n");
    // The mask can only be read by setting it, so the old value is put back at once. With a mask
    // of 022 the new file must be 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(path("r.csv")), 0666 & ~mask);

    // A replaced file keeps its mode.
    ::chmod(QFile::encodeName(path("r.csv")).constData(), 0640);
    AtomicFile::writeWhole(path("r.csv"), QByteArray(200000, 'x'));
    EXPECT_EQ(fileContents(path("r.csv")), QByteArray(200000, 'x'));
    EXPECT_EQ(modeOf(path("r.csv")), 0640u);
    EXPECT_EQ(folderEntries(m_dir.path()), QStringList{QStringLiteral("r.csv")});
}

TEST_F(AtomicFileTest, UntilCommittedTheTargetIsAsItWas) {
    writeFile(path("r.csv"), "anterior");
    {
        AtomicFile file(path("r.csv"));
        file.write("nuevo");
        // Written data must not show in the target before the commit.
        EXPECT_EQ(fileContents(path("r.csv")), "anterior");
        // Destroyed uncommitted: an error left the scope.
    }
    EXPECT_EQ(fileContents(path("r.csv")), "anterior");
    EXPECT_EQ(folderEntries(m_dir.path()), QStringList{QStringLiteral("r.csv")});
}

TEST_F(AtomicFileTest, ASymbolicLinkIsReplacedNotFollowed) {
    writeFile(path("ajeno.txt"), "de otro");
    // r.csv becomes a link to ajeno.txt; writing through it would change the other file.
    ASSERT_TRUE(QFile::link(path("ajeno.txt"), path("r.csv")));
    AtomicFile::writeWhole(path("r.csv"), "nuevo");
    EXPECT_FALSE(QFileInfo(path("r.csv")).isSymLink());
    EXPECT_EQ(fileContents(path("r.csv")), "nuevo");
    EXPECT_EQ(fileContents(path("ajeno.txt")), "de otro");
}

TEST_F(AtomicFileTest, AFailureNamesTheFileAndTheSystemsReason) {
    const QString missing = path("no-hay/r.csv");
    const QString message = ioError([&] { AtomicFile::writeWhole(missing, "x"); });
    EXPECT_TRUE(message.contains(missing)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("No existe el archivo o la carpeta")))
        << message.toStdString();
}

// Regression: on a full disk the write failed, the rename went through and the earlier file was
// left empty while the run reported it written.
TEST(AtomicFileOnAFullDisk, FailsAndKeepsTheEarlierFile) {
    test::SmallDisk disk(64);
    if (!disk.available())
        GTEST_SKIP() << disk.why().toStdString();
    const QString target = disk.path(QStringLiteral("r.csv"));
    // Written before fill(), while there is still room for it.
    writeFile(target, "anterior");
    disk.fill();
    for (const qsizetype size : {qsizetype(10), qsizetype(300000)}) {
        SCOPED_TRACE(size);
        const QString message =
            ioError([&] { AtomicFile::writeWhole(target, QByteArray(size, 'n')); });
        EXPECT_TRUE(message.contains(target)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("No hay espacio en el disco")))
            << message.toStdString();
        EXPECT_EQ(fileContents(target), "anterior");
        // Beside the earlier file only relleno, which appears with fill(), may remain: a failed
        // write has to remove its own partial file.
        EXPECT_EQ(folderEntries(QFileInfo(target).path()),
                  (QStringList{QStringLiteral("r.csv"), QStringLiteral("relleno")}));
    }
}

TEST(AtomicFileInAReadOnlyFolder, FailsAndKeepsTheEarlierFile) {
    test::SmallDisk disk(64);
    if (!disk.available())
        GTEST_SKIP() << disk.why().toStdString();
    const QString target = disk.path(QStringLiteral("r.pdf"));
    writeFile(target, "anterior");
    // The earlier file has to exist before this step, since nothing can be created afterwards.
    ASSERT_TRUE(disk.makeReadOnly());
    const QString message = ioError([&] { AtomicFile::writeWhole(target, "nuevo"); });
    EXPECT_TRUE(message.contains(QStringLiteral("solo lectura"))) << message.toStdString();
    EXPECT_EQ(fileContents(target), "anterior");
}

} // namespace
} // namespace varnel
