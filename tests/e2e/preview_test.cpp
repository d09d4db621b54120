/*
 * Starts the varnel program against a demo database and checks it from outside, by exit code,
 * output, register files and database contents. The fixture builds the arguments, waits for each
 * run to end and reads back what it left. Where it can, a test compares two runs with each other
 * instead of with fixed figures: dry against real, date word against typed date. The last test
 * instead keeps one run alive in the background while its own session holds a lock, so that a
 * second run meets it.
 */
#include "tests/host/app/demo_database.h"
#include "tests/support/table_contents.h"

#include "host/runtime/date_time.h"
#include "host/runtime/file_lock.h"
#include "pdf_probe.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace varnel {
namespace {

using test::Outcome;

class VarnelPreview : public test::DemoDbTest {
protected:
    // The extra options go last, after the two that every run here shares.
    QStringList runArguments(const QString& date, const QStringList& extra) {
        return demoRunArguments(
            date,
            QStringList{QStringLiteral("--validate-weeks"), QStringLiteral("--subsidy")} + extra);
    }
    Outcome run(const QStringList& extra) {
        return test::varnelOn(ctx(),
                              runArguments(QStringLiteral("30/11/%1").arg(test::kDemoYear), extra));
    }
    // A file that can't be opened is recorded as a failure and read as empty; the ASSERT macros
    // can't be used in a function that returns a value.
    QByteArray file(const QString& name) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll();
    }
    // The database as a user could compare it: every table's rows, and on SQLite its file.
    QStringList contents() {
        QStringList out;
        if (backend() == test::Backend::Sqlite) {
            // What is committed goes into the file first; an uncommitted page never does.
            ctx().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            // The digest covers the file's bytes, so it also shows a write that leaves the rows as
            // they were.
            QFile db(ctx().settings().database);
            EXPECT_TRUE(db.open(QIODevice::ReadOnly));
            out << QString::fromLatin1(
                QCryptographicHash::hash(db.readAll(), QCryptographicHash::Sha256).toHex());
        }
        // On PostgreSQL these rows are all there is to compare.
        out << test::tableContents(ctx());
        return out;
    }
    static QStringList lines(const QString& text) { return text.split(u'\n', Qt::SkipEmptyParts); }
};

TEST_P(VarnelPreview, DryRunChangesNothingAndRegistersWhatTheRealRunThenWrites) {
    const QStringList before = contents();
    const Outcome dry = run(
        {QStringLiteral("--dry-run"), QStringLiteral("--register"), path(QStringLiteral("r.csv"))});
    // Exit code 3 is a run that reached its end but logged entries, so it passes as well as 0.
    ASSERT_TRUE(dry.exitCode == 0 || dry.exitCode == 3) << dry.err.toStdString();
    EXPECT_TRUE(lines(dry.out).constLast().endsWith(
        QStringLiteral("vista previa: no se grabó nada en la base de datos.")))
        << dry.out.toStdString();
    EXPECT_EQ(contents(), before);

    // The real run has to come second: both then start from the same data, which makes their
    // registers comparable.
    const Outcome real = run({QStringLiteral("--register"), path(QStringLiteral("r2.csv"))});
    EXPECT_EQ(real.exitCode, dry.exitCode);
    EXPECT_EQ(file(QStringLiteral("r2.csv")), file(QStringLiteral("r.csv")));
    // Two empty registers would also be equal, so this makes sure there was something to compare.
    EXPECT_GT(file(QStringLiteral("r.csv")).count('\n'), 30);
    // The same messages and entries; only the last line tells the runs apart.
    QStringList dryLines = lines(dry.out);
    QStringList realLines = lines(real.out);
    ASSERT_FALSE(dryLines.isEmpty());
    ASSERT_FALSE(realLines.isEmpty());
    dryLines.removeLast();
    realLines.removeLast();
    // The runs were given different register names, so a message ending in r.csv must read r2.csv
    // before the lists can match.
    dryLines.replaceInStrings(QStringLiteral("r.csv"), QStringLiteral("r2.csv"));
    EXPECT_EQ(realLines, dryLines);
    // Shows that contents() does notice a run's writes, without which the equality after the dry
    // run would prove little.
    EXPECT_NE(contents(), before);
}

TEST_P(VarnelPreview, QuietPrintsOnlyTheFinalLineAndThePdfRegisterShowsTheTotals) {
    const Outcome quiet = run(
        {QStringLiteral("--quiet"), QStringLiteral("--register"), path(QStringLiteral("r.pdf"))});
    ASSERT_TRUE(quiet.exitCode == 0 || quiet.exitCode == 3) << quiet.err.toStdString();
    EXPECT_EQ(lines(quiet.out).size(), 1) << quiet.out.toStdString();
    EXPECT_TRUE(quiet.out.contains(QStringLiteral("docentes procesados")));
    // A progress count starting at its first item would contain this text.
    EXPECT_FALSE(quiet.err.contains(QStringLiteral("] 1/"))) << quiet.err.toStdString();

    const QString text = test::PdfProbe(path(QStringLiteral("r.pdf"))).text();
    EXPECT_TRUE(text.contains(QStringLiteral("Total del Proceso"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Docentes inactivos: 2"))) << text.toStdString();
}

TEST_P(VarnelPreview, DateWordsAreTheDatesTheyName) {
    const DateParts now = decodeDate(today());
    // On 15 November the last two rows give 30 November and 31 October, the day before the 1st. On
    // 30 November both give that same day, since the month counts as ended on its last day.
    const struct {
        const char* word;
        TDateTime date;
    } cases[] = {
        {"today", today()},
        {"last-day-of-month", encodeDate(now.year, now.month, daysInMonth(now.year, now.month))},
        {"last-day-of-ended-month", now.day == daysInMonth(now.year, now.month)
                                        ? today()
                                        : addDays(encodeDate(now.year, now.month, 1), -1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const QStringList extra{QStringLiteral("--dry-run"), QStringLiteral("--register"),
                                path(QStringLiteral("word.csv"))};
        const Outcome byWord = test::varnelOn(ctx(), runArguments(QLatin1String(c.word), extra));
        // Exit code 2 is a refused command line, which is how an unknown date word would end.
        EXPECT_NE(byWord.exitCode, 2) << byWord.err.toStdString();
        // The run reads the date in es_CO's short format.
        const QString typed = QLocale(QStringLiteral("es_CO"))
                                  .toString(QDate(decodeDate(c.date).year, decodeDate(c.date).month,
                                                  decodeDate(c.date).day),
                                            QStringLiteral("dd/MM/yyyy"));
        // Both runs are dry, so the first can't alter the data that the second one reads.
        const Outcome byText = test::varnelOn(
            ctx(), runArguments(typed, {QStringLiteral("--dry-run"), QStringLiteral("--register"),
                                        path(QStringLiteral("text.csv"))}));
        EXPECT_EQ(byWord.exitCode, byText.exitCode);
        EXPECT_EQ(file(QStringLiteral("word.csv")), file(QStringLiteral("text.csv")));
    }
}

TEST_P(VarnelPreview, SecondRunOfTheCompanyIsRefusedWhileTheFirstGoesOn) {
    // The test's own session holds the log table against writers, so the first run waits at
    // its first write, after it has claimed the company (its login only reads the log).
    const bool sqlite = backend() == test::Backend::Sqlite;
    // IMMEDIATE takes SQLite's write lock at once instead of at the first write. On PostgreSQL a
    // plain BEGIN is enough, as the table lock that follows lasts until the transaction ends;
    // EXCLUSIVE mode still lets others read.
    ctx().exec(QStringLiteral("BEGIN") + (sqlite ? QStringLiteral(" IMMEDIATE") : QString()));
    if (!sqlite)
        ctx().exec(QStringLiteral("LOCK TABLE GN_DLOGE IN EXCLUSIVE MODE"));

    QProcess first;
    // Started without waiting for its end, because it can't finish while this session holds the
    // lock.
    test::startVarnel(first, runArguments(QStringLiteral("30/11/%1").arg(test::kDemoYear), {}), {},
                      ctx().settings().password,
                      {{QStringLiteral("VARNEL_LOCALE"), QStringLiteral("es_CO")}});
    // Tells from outside whether the first run has its claim: an advisory lock in this database on
    // PostgreSQL, a held lock file beside the database on SQLite. Until that file exists the open
    // fails, which counts as not claimed.
    const auto claimed = [&] {
        if (!sqlite)
            return ctx()
                       .scalar(QStringLiteral(
                           "SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND database "
                           "= "
                           "(SELECT oid FROM pg_database WHERE datname = current_database())"))
                       .toInt() > 0;
        QFile lock(ctx().settings().database + QStringLiteral("-procesos.lock"));
        return lock.open(QIODevice::ReadOnly) && FileWriteLock::heldElsewhere(lock.handle());
    };
    QElapsedTimer waited;
    waited.start();
    // Waiting for the process doubles as a 50 ms pause that is cut short if it ends. The loop
    // stops on the claim, on the process ending or after 60 seconds, so the claim is checked again
    // below.
    while (!claimed() && first.state() != QProcess::NotRunning && waited.elapsed() < 60000)
        first.waitForFinished(50);
    ASSERT_TRUE(claimed()) << first.readAllStandardError().toStdString();

    const Outcome second = run({});
    EXPECT_EQ(second.exitCode, 4) << second.out.toStdString() << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(QStringLiteral("Ya hay un proceso en curso para la empresa 1")))
        << second.err.toStdString();

    // Frees the first run to write; waiting for it before this would only reach the timeout.
    ctx().exec(QStringLiteral("ROLLBACK"));
    ASSERT_TRUE(first.waitForFinished(240000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(first.exitCode() == 0 || first.exitCode() == 3)
        << first.exitCode() << first.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(first.readAllStandardOutput())
                    .contains(QStringLiteral("docentes procesados")));
    // Once it has ended the company is free again.
    EXPECT_NE(run({QStringLiteral("--dry-run")}).exitCode, 4);
}

VARNEL_INSTANTIATE_DB_TEST(VarnelPreview);

} // namespace
} // namespace varnel
