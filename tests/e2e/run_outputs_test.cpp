// What `varnel run` writes outside the database: its output files and its terminal lines.
#include "tests/host/app/demo_database.h"
#include "tests/support/small_disk.h"
#include "tests/support/table_contents.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace varnel {
namespace {

using test::Outcome;

using test::fileContents;
using test::folderEntries;
using test::writeFile;

class VarnelOutputs : public test::DemoDbTest {
protected:
    // The demo company at the end of November: two inactive teachers are logged (exit 3).
    Outcome run(const QStringList& extra) {
        return test::varnelOn(
            ctx(), demoRunArguments(QStringLiteral("30/11/%1").arg(test::kDemoYear), extra));
    }
};

// Regression: on a full disk the CSV register was left at 0 bytes and the run said "Register
// written"; the PDFs were cut short and told "No se pudo pasar a la página 2 del reporte".
TEST_P(VarnelOutputs, AFullDiskEndsTheRunWithOneAndKeepsTheEarlierFile) {
    test::SmallDisk disk(64);
    if (!disk.available())
        GTEST_SKIP() << disk.why().toStdString();
    const struct {
        const char* option;
        const char* file;
    } cases[] = {{"--register", "r.csv"}, {"--register", "r.pdf"}, {"--report", "e.pdf"},
                 {"--explain", "x.txt"},  {"--explain", "x.csv"},  {"--explain", "x.pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString target = disk.path(QLatin1String(c.file));
        writeFile(target, "anterior");
        disk.fill();
        const Outcome r = run({QLatin1String(c.option), target});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(target)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("No hay espacio en el disco")))
            << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral(" escrito en "))) << r.out.toStdString();
        EXPECT_EQ(fileContents(target), "anterior");
        QStringList left{QLatin1String(c.file), QStringLiteral("relleno")};
        left.sort();
        EXPECT_EQ(folderEntries(QFileInfo(target).path()), left);
        QFile::remove(disk.path(QStringLiteral("relleno")));
        QFile::remove(target);
    }
}

// Regression: an unwritable folder was found only after the novelties were committed.
TEST_P(VarnelOutputs, OutputsThatCannotBeWrittenAreRefusedBeforeTheRun) {
    // A read-only folder holding an earlier register: a read-only file system of its own where
    // the tests may mount one, a folder without write permission otherwise (the superuser
    // writes there all the same).
    test::SmallDisk disk(64);
    QString readOnly = path(QStringLiteral("solo-lectura"));
    if (disk.available()) {
        readOnly = QFileInfo(disk.path(QStringLiteral("r.csv"))).path();
        writeFile(disk.path(QStringLiteral("r.csv")), "anterior");
        ASSERT_TRUE(disk.makeReadOnly());
    } else {
        ASSERT_TRUE(QDir().mkpath(readOnly));
        writeFile(readOnly + QStringLiteral("/r.csv"), "anterior");
        ::chmod(QFile::encodeName(readOnly).constData(), 0555);
    }
    const bool root = ::geteuid() == 0;
    const QString earlier = QDir(readOnly).filePath(QStringLiteral("r.csv"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("carpeta"))));
    writeFile(path(QStringLiteral("protegido.pdf")), "anterior");
    ::chmod(QFile::encodeName(path(QStringLiteral("protegido.pdf"))).constData(), 0444);
    const QString database = ctx().settings().database;
    const bool inFile = backend() == test::Backend::Sqlite;

    struct Case {
        const char* name;
        QStringList options;
        QString says;
        bool runs = true;
    };
    const QList<Case> cases = {
        {"a read-only folder",
         {QStringLiteral("--register"), earlier},
         QStringLiteral("--register: no se puede escribir en la carpeta"),
         disk.available() || !root},
        {"a folder",
         {QStringLiteral("--report"), path(QStringLiteral("carpeta"))},
         QStringLiteral("es una carpeta")},
        {"a device",
         {QStringLiteral("--report"), QStringLiteral("/dev/null")},
         QStringLiteral("no es un archivo común")},
        {"a read-only file",
         {QStringLiteral("--report"), path(QStringLiteral("protegido.pdf"))},
         QStringLiteral("es de solo lectura"),
         !root},
        {"the database",
         {QStringLiteral("--report"), database},
         QStringLiteral("es un archivo de la base de datos"),
         inFile},
        {"its log",
         {QStringLiteral("--report"), database + QStringLiteral("-wal")},
         QStringLiteral("es un archivo de la base de datos"),
         inFile},
        {"its lock",
         {QStringLiteral("--report"), database + QStringLiteral("-procesos.lock")},
         QStringLiteral("es un archivo de la base de datos"),
         inFile},
        {"the same file twice",
         {QStringLiteral("--report"), path(QStringLiteral("a.pdf")), QStringLiteral("--register"),
          path(QStringLiteral("./a.pdf"))},
         QStringLiteral("--report y --register nombran el mismo archivo")},
        {"the explanation on the register",
         {QStringLiteral("--register"), path(QStringLiteral("b.csv")), QStringLiteral("--explain"),
          path(QStringLiteral("./b.csv"))},
         QStringLiteral("--register y --explain nombran el mismo archivo")},
        {"an explanation in a folder that does not exist",
         {QStringLiteral("--explain"), path(QStringLiteral("no/e.txt"))},
         QStringLiteral("--explain: no existe la carpeta")},
    };
    const QStringList before = test::tableContents(ctx());
    for (const Case& c : cases) {
        if (!c.runs)
            continue;
        SCOPED_TRACE(c.name);
        const Outcome r = run(c.options);
        EXPECT_EQ(r.exitCode, 2) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(test::tableContents(ctx()), before);
    }
    EXPECT_EQ(fileContents(earlier), "anterior");
    EXPECT_EQ(fileContents(path(QStringLiteral("protegido.pdf"))), "anterior");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("a.pdf"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("b.csv"))));
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/null")).exists());
    ::chmod(QFile::encodeName(readOnly).constData(), 0755);
}

// Regression: a name beginning with = reached the spreadsheet as a formula, and the escape
// sequences in a name rewrote the user's terminal.
TEST_P(VarnelOutputs, AHostileNameReachesNeitherTheTerminalNorTheSpreadsheetAsCode) {
    const QString code =
        ctx()
            .scalar(QStringLiteral(
                "SELECT MIN(h.COD_EMPL) FROM NM_DHODO h WHERE h.COD_EMPR = 1 AND NOT EXISTS "
                "(SELECT 1 FROM NM_CONTR c WHERE c.COD_EMPR = 1 AND c.COD_EMPL = h.COD_EMPL AND "
                "c.IND_ACTI IN ('I', 'R'))"))
            .toString();
    ASSERT_FALSE(code.isEmpty());
    const QString formula = QStringLiteral("=HYPERLINK(\"http://x\")");
    const QString controls =
        QStringLiteral("ABC\x1b[2J\x1b]0;x\x07") + QChar(0x202e) + QStringLiteral("DEF");
    QSqlQuery q(ctx().db());
    q.prepare(QStringLiteral("UPDATE BI_EMPLE SET nom_empl = ?, ape_empl = ? WHERE cod_empr = 1 "
                             "AND cod_empl = ?"));
    q.addBindValue(formula);
    q.addBindValue(controls);
    q.addBindValue(code.toDouble());
    ASSERT_TRUE(q.exec());
    ASSERT_EQ(q.numRowsAffected(), 1);

    // The register's name is a link to another file: it is replaced, not written through.
    writeFile(path(QStringLiteral("ajeno.csv")), "de otro");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("ajeno.csv")), path(QStringLiteral("r.csv"))));
    const Outcome r = run({QStringLiteral("--where"), QStringLiteral("COD_EMPL = ") + code,
                           QStringLiteral("--register"), path(QStringLiteral("r.csv")),
                           QStringLiteral("--explain"), QStringLiteral("-")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const QString* stream : {&r.out, &r.err})
        for (const QChar c : *stream)
            EXPECT_TRUE(c == u'\n' ||
                        (c.unicode() >= 0x20 && c.unicode() != 0x7f && c.unicode() != 0x202e))
                << "U+" << std::hex << int(c.unicode()) << " in\n"
                << stream->toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("ABC\\x1B[2J\\x1B]0;x\\x07\\u202EDEF")))
        << r.err.toStdString();
    // The explanation on the terminal names the teacher defused as well.
    EXPECT_TRUE(r.out.contains(QStringLiteral("ABC\\x1B[2J\\x1B]0;x\\x07\\u202EDEF")))
        << r.out.toStdString();

    EXPECT_FALSE(QFileInfo(path(QStringLiteral("r.csv"))).isSymLink());
    EXPECT_EQ(fileContents(path(QStringLiteral("ajeno.csv"))), "de otro");
    // In the file the data stays as it is, behind the apostrophe that makes it text.
    const QString csv = QString::fromUtf8(fileContents(path(QStringLiteral("r.csv"))));
    EXPECT_TRUE(csv.contains(QStringLiteral(",\"'=HYPERLINK(\"\"http://x\"\") ") + controls +
                             QStringLiteral("\",")))
        << csv.toStdString();
}

VARNEL_INSTANTIATE_DB_TEST(VarnelOutputs);

} // namespace
} // namespace varnel
