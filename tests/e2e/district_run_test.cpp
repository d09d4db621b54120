// `varnel run` over several companies: each an ordinary run of its own, the worst outcome as the
// exit code, the claims of two hosts started together, the file names of each company.
#include "tests/host/app/demo_database.h"
#include "tests/support/test_files.h"

#include "host/data/data_server.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace varnel {
namespace {

using test::Outcome;

// The program code the process claims a company under.
const QString kProgram = QStringLiteral("VNmDphdn");

// Two schools of 40 teachers (companies 1 and 101) and the demo's one-teacher company 2.
const QStringList kDistrict = {QStringLiteral("--teachers"),  QStringLiteral("80"),
                               QStringLiteral("--companies"), QStringLiteral("2"),
                               QStringLiteral("--history"),   QStringLiteral("1")};

// The run of November on a database, `companies` as --company takes them, `extra` after.
QStringList runArguments(const test::DbContext& ctx, const QString& companies,
                         const QStringList& extra = {}) {
    // The options are the same for each run, so runs on equal data differ just by companies and
    // extra. extra comes last, so a case adds its options without restating these.
    return QStringList{QStringLiteral("run"),
                       QStringLiteral("--database"),
                       test::databaseUrl(ctx),
                       QStringLiteral("--company"),
                       companies,
                       QStringLiteral("--user"),
                       QStringLiteral("PRUEBA"),
                       QStringLiteral("--date"),
                       QStringLiteral("30/11/%1").arg(test::kDemoYear),
                       QStringLiteral("--weeks"),
                       QStringLiteral("4"),
                       QStringLiteral("--validate-weeks"),
                       QStringLiteral("--subsidy")} +
           extra;
}

// The company's novelties, every column but the ones the database and the clock assign.
QStringList novelties(const test::DbContext& ctx, int company) {
    QSqlQuery q(ctx.db());
    // Leaves out rmt_nove and act_hora, which differ between two runs on the same data. Within one
    // company the ORDER BY columns are the rest of NM_NOVED's unique key, so no two rows tie and
    // two databases return them in the same order.
    q.prepare(QStringLiteral(
        "SELECT cod_empl, nro_cont, cod_conc, sec_conc, fec_pago, fec_real, tip_nove, can_nove, "
        "val_cuot, val_tota, sal_nove, cod_ccos, obs_erva, est_nove, act_usua FROM NM_NOVED "
        "WHERE cod_empr = ? ORDER BY cod_empl, nro_cont, cod_conc, sec_conc"));
    q.addBindValue(company);
    EXPECT_TRUE(q.exec());
    QStringList rows;
    while (q.next()) {
        QStringList values;
        // 15 is the number of columns in the SELECT above; a column added there has to raise it,
        // or its values would not be compared.
        for (int i = 0; i < 15; ++i)
            values << q.value(i).toString();
        rows << values.join(u'|');
    }
    return rows;
}

// The outcome of each company in the final table: "1" -> "con errores".
QMap<QString, QString> outcomes(const Outcome& run) {
    QMap<QString, QString> result;
    // Takes the last occurrence, so the same words earlier in the output do not count. EXPECT_GE
    // is used because a GoogleTest ASSERT returns without a value, which a function with a result
    // cannot do.
    const qsizetype header = run.out.lastIndexOf(QStringLiteral("empresa docentes entradas"));
    EXPECT_GE(header, 0) << run.out.toStdString();
    // Four fields without blanks, then the outcome, which may be several words: "2 1 0 0 en curso
    // en otro proceso" gives the key "2" and the value "en curso en otro proceso".
    static const QRegularExpression row(
        QStringLiteral("^\\s*(-?\\d+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(.+)$"));
    // mid(1) drops the header line, and lines that are not table rows do not match and are passed
    // over.
    for (const QString& line : run.out.mid(header).split(u'\n').mid(1))
        if (const auto m = row.match(line); m.hasMatch())
            result.insert(m.captured(1), m.captured(5).trimmed());
    return result;
}

// True for a company that was run through, with or without logged entries. One that failed, was in
// progress elsewhere or was skipped gives false, which is how the two-host test counts real runs.
bool processed(const QString& outcome) {
    return outcome == QLatin1String("exitoso") || outcome == QLatin1String("con errores");
}

// Each test works on a demo database made with the kDistrict options and reached through ctx().
// The environment and program arguments of run() serve the fault cases; other tests leave them
// empty.
class DistrictRun : public test::DemoDbTest {
protected:
    QStringList demoOptions() const override { return kDistrict; }
    Outcome run(const QString& companies, const QStringList& extra = {},
                const QMap<QString, QString>& environment = {}, const QString& program = {}) {
        return test::varnelOn(ctx(), runArguments(ctx(), companies, extra), environment, program);
    }
    qint64 noveltyCount() {
        return ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVED")).toLongLong();
    }
};

// Runs the three companies one after another on a second database with the same demo, then
// together with three jobs on the fixture's database, and compares the rows. Equal rows show that
// running side by side does not change what a company gets.
TEST_P(DistrictRun, EachCompanyWritesWhatItsOwnRunWrites) {
    test::DbContext separate(backend());
    test::createDemo(separate, kDistrict);
    const QList<int> companies = {1, 2, 101};
    for (const int company : companies) {
        const Outcome one =
            test::varnelOn(separate, runArguments(separate, QString::number(company)));
        // Both codes are accepted because company 2 ends clean with 0, while company 1 logs
        // entries and ends with 3.
        EXPECT_TRUE(one.exitCode == 0 || one.exitCode == 3) << one.err.toStdString();
    }

    const Outcome all = run(QStringLiteral("all"), {QStringLiteral("--jobs"), QStringLiteral("3")});
    EXPECT_EQ(all.exitCode, 3) << all.out.toStdString() << all.err.toStdString();
    const QMap<QString, QString> table = outcomes(all);
    // QMap sorts its keys as strings, so "101" comes before "2".
    EXPECT_EQ(table.keys(),
              (QStringList{QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("2")}));
    EXPECT_EQ(table.value(QStringLiteral("1")), QStringLiteral("con errores"));
    EXPECT_EQ(table.value(QStringLiteral("2")), QStringLiteral("exitoso"));
    for (const int company : companies) {
        SCOPED_TRACE(company);
        EXPECT_TRUE(all.out.contains(QStringLiteral("Empresa %1:\n").arg(company)));
        const QStringList rows = novelties(ctx(), company);
        // Without this check, two runs that both wrote nothing would compare as equal.
        EXPECT_GT(rows.size(), 0);
        EXPECT_EQ(rows, novelties(separate, company));
    }
    // Each company's progress reached standard error; the inactive teachers their entries.
    EXPECT_TRUE(all.err.contains(QStringLiteral("empresa 101    [##############################] "
                                                "40/40")))
        << all.err.toStdString();
    EXPECT_TRUE(all.out.contains(QStringLiteral(":  El Empleado no se encuentra activo")));
}

// Runs a table of cases in order on one database. The exit codes rank 1 for a failed company, then
// 4 for one in progress elsewhere, 3 for logged entries and 0 for a clean run. Companies 101, 1
// and 2 ending as failed, with entries and busy therefore give 1, while a busy company 2 left out
// with --skip-busy lets the 3 of company 1 stand.
TEST_P(DistrictRun, TheExitCodeIsTheWorstOutcomeAndNoCompanyStopsTheOthers) {
#ifndef VARNEL_STATEMENT_FAULTS
    GTEST_SKIP() << "this build has no statement-fault hook";
#endif
    // The claim another run holds on company 2, taken by this test's own session.
    DataServer elsewhere;
    elsewhere.login(ctx().settings());
    // Names company 101 as the one to fail. It goes into the environment of the fault case alone,
    // so the other cases run without it.
    const QMap<QString, QString> failing = {
        {QStringLiteral("VARNEL_TEST_FAULT_COMPANY"), QStringLiteral("101")},
        {QStringLiteral("VARNEL_TEST_FAULT_AT"), QStringLiteral("1")}};
    const struct Case {
        const char* name;
        const char* companies;
        bool busy;
        bool fault;
        QStringList extra;
        int exitCode;
        QMap<QString, QString> outcomes;
    } cases[] = {
        {"a clean run", "2", false, false, {}, 0, {{"2", "exitoso"}}},
        {"entries logged", "2,1", false, false, {}, 3, {{"2", "exitoso"}, {"1", "con errores"}}},
        {"a company in progress elsewhere",
         "1,2",
         true,
         false,
         {},
         4,
         {{"1", "con errores"}, {"2", "en curso en otro proceso"}}},
        {"in progress elsewhere and left to it",
         "1,2",
         true,
         false,
         {QStringLiteral("--skip-busy")},
         3,
         {{"1", "con errores"}, {"2", "omitida: en curso en otro proceso"}}},
        {"a run that failed outranks the rest",
         "101,1,2",
         true,
         true,
         {},
         1,
         {{"101", "falló"}, {"1", "con errores"}, {"2", "en curso en otro proceso"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT ends the test here, because without the claim the run would not find company 2
        // busy and the expected outcome would make no sense.
        if (c.busy) {
            ASSERT_TRUE(elsewhere.beginProcess(kProgram, 2));
        }
        // --jobs makes a district of one company too.
        const Outcome r =
            run(QLatin1String(c.companies),
                c.extra + QStringList{QStringLiteral("--jobs"), QStringLiteral("2")},
                c.fault ? failing : QMap<QString, QString>(), QStringLiteral(VARNEL_FAULT_HOST));
        // Given back before the next case, which may claim company 2 again or need it free. The
        // call is made for cases that took no claim as well.
        elsewhere.endProcess(kProgram, 2);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out.toStdString() << r.err.toStdString();
        // Compares the whole map, so a company missing from the table or listed without being
        // asked for fails as well.
        EXPECT_EQ(outcomes(r), c.outcomes) << r.out.toStdString();
        if (c.fault) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("varnel run: empresa 101: ")))
                << r.err.toStdString();
            EXPECT_FALSE(novelties(ctx(), 1).isEmpty());
        }
        // In these cases extra holds nothing but --skip-busy, so an empty extra means the busy
        // company was asked for outright and has to be reported as an error.
        if (c.busy && c.extra.isEmpty()) {
            EXPECT_TRUE(r.err.contains(QStringLiteral(
                "varnel run: empresa 2: Ya hay un proceso en curso para la empresa 2")))
                << r.err.toStdString();
        }
    }
}

// Starts two hosts on lists that share companies and checks from their final tables that each
// company was processed by exactly one of them, whichever came first.
TEST_P(DistrictRun, TwoHostsAtOnceNeverRunOneCompanyTwice) {
    const struct Case {
        const char* name;
        const char* first;
        const char* second;
        QStringList extra;
    } cases[] = {
        // Each reports the company the other took as in progress.
        {"overlapping lists", "1,101", "101,2", {}},
        // Each takes what the other is not doing; together they cover the list.
        {"all, leaving busy companies", "all", "all", {QStringLiteral("--skip-busy")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList extra =
            c.extra + QStringList{QStringLiteral("--jobs"), QStringLiteral("2")};
        QProcess first;
        QProcess second;
        // Both are started before either is waited for, so that their runs overlap. If the first
        // were finished beforehand, its claims would be gone and the second could process a shared
        // company again.
        test::startVarnel(first, runArguments(ctx(), QLatin1String(c.first), extra), {},
                          ctx().settings().password, test::runEnvironment());
        test::startVarnel(second, runArguments(ctx(), QLatin1String(c.second), extra), {},
                          ctx().settings().password, test::runEnvironment());
        const Outcome a = test::finish(first, {});
        const Outcome b = test::finish(second, {});
        const QMap<QString, QString> byA = outcomes(a);
        const QMap<QString, QString> byB = outcomes(b);
        // Joins the companies of both tables, since one may appear in either or both: "1,101" and
        // "101,2" give 1, 101 and 2 after removing the duplicate.
        QStringList companies = byA.keys() + byB.keys();
        companies.removeDuplicates();
        companies.sort();
        EXPECT_EQ(companies,
                  (QStringList{QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("2")}));
        for (const QString& company : companies) {
            SCOPED_TRACE(company.toStdString());
            // 2 would mean that both hosts took the company, 0 that each left it to the other.
            const int runs =
                (processed(byA.value(company)) ? 1 : 0) + (processed(byB.value(company)) ? 1 : 0);
            EXPECT_EQ(runs, 1) << a.out.toStdString() << b.out.toStdString();
        }
        const bool skipping = !c.extra.isEmpty();
        // The one that found the shared company taken says so, unless told to leave it.
        EXPECT_EQ(a.exitCode == 4 || b.exitCode == 4, !skipping)
            << a.exitCode << " " << b.exitCode << a.err.toStdString() << b.err.toStdString();
        // 0 can occur for a host left with clean or skipped companies, 3 for one whose companies
        // logged entries; 4 is accepted just where busy companies were not to be skipped.
        for (const Outcome* r : {&a, &b})
            EXPECT_TRUE(r->exitCode == 3 || r->exitCode == 0 || (!skipping && r->exitCode == 4))
                << r->exitCode << r->err.toStdString();
    }
}

TEST_P(DistrictRun, OutputFilesAreNamedAfterEachCompany) {
    const Outcome r =
        run(QStringLiteral("1,101"),
            {QStringLiteral("--report"), path(QStringLiteral("errores-{empresa}.pdf")),
             QStringLiteral("--register"), path(QStringLiteral("registro-{empresa}.csv")),
             QStringLiteral("--explain"), path(QStringLiteral("explicacion-{empresa}.txt")),
             QStringLiteral("--combined-register"), path(QStringLiteral("distrito.csv"))});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    // Compares the full listing of seven files: {empresa} became 1 and 101 in three of the names,
    // and the combined register exists once. A file left under the unexpanded pattern would fail
    // here too.
    EXPECT_EQ(test::folderEntries(path({})),
              (QStringList{QStringLiteral("distrito.csv"), QStringLiteral("errores-1.pdf"),
                           QStringLiteral("errores-101.pdf"),
                           QStringLiteral("explicacion-1.txt"),
                           QStringLiteral("explicacion-101.txt"), QStringLiteral("registro-1.csv"),
                           QStringLiteral("registro-101.csv")}));
    EXPECT_TRUE(test::fileContents(path(QStringLiteral("explicacion-101.txt")))
                    .startsWith("Docente "));
    // The combined register is each company's, its code in front, under one header.
    QByteArray expected;
    // Rebuilds the combined register from the two separate ones. The first company's header gets
    // "Empresa," in front, the second header is dropped by mid(1), and a row "x,y" of company 101
    // becomes "101,x,y".
    for (const char* company : {"1", "101"}) {
        const QList<QByteArray> lines =
            test::fileContents(path(QStringLiteral("registro-%1.csv").arg(QLatin1String(company))))
                .split('\n');
        if (expected.isEmpty())
            expected = "Empresa," + lines.front() + '\n';
        // split leaves an empty piece after a closing newline, which is skipped. The parentheses
        // around ',' + line are needed: company is a const char*, and company + ',' would move the
        // pointer instead of joining text.
        for (const QByteArray& line : lines.mid(1))
            if (!line.isEmpty())
                expected += company + (',' + line) + '\n';
    }
    EXPECT_EQ(test::fileContents(path(QStringLiteral("distrito.csv"))), expected);

    // One company's run takes the pattern too.
    const Outcome one = run(QStringLiteral("2"), {QStringLiteral("--register"),
                                                  path(QStringLiteral("uno-{empresa}.csv"))});
    // Company 2 logs no entries, hence 0 here and not the 3 of the run above.
    EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("uno-2.csv"))));
}

TEST_P(DistrictRun, UsageErrorsExitWithTwoAndWriteNothing) {
    // Taken once before the cases and compared after the last, so a novelty or file left behind by
    // one of them fails the test.
    const qint64 before = noveltyCount();
    const QStringList filesBefore = test::folderEntries(path({}));
    // says is a piece of the message expected on standard error. In the last case r-{empresa}.csv
    // becomes r-1.csv for company 1, the very file named for the combined register, so the two
    // would overwrite each other.
    const struct Case {
        const char* name;
        const char* companies;
        QStringList extra;
        const char* says;
    } cases[] = {
        {"an empty code in the list", "1,,101", {}, "separados por comas"},
        {"a code that is no number", "1,uno", {}, "'uno'"},
        {"a company that does not exist", "1,99", {}, "no existe la empresa 99"},
        {"no jobs", "1,101", {QStringLiteral("--jobs"), QStringLiteral("0")}, "--jobs"},
        {"too many jobs", "all", {QStringLiteral("--jobs"), QStringLiteral("65")}, "--jobs"},
        {"one report for several companies",
         "1,101",
         {QStringLiteral("--report"), path(QStringLiteral("errores.pdf"))},
         "{empresa}"},
        {"one explanation for several companies",
         "1,101",
         {QStringLiteral("--explain"), path(QStringLiteral("explicacion.csv"))},
         "--explain"},
        {"a pattern in a folder that does not exist",
         "all",
         {QStringLiteral("--register"), path(QStringLiteral("no/registro-{empresa}.csv"))},
         "no existe la carpeta"},
        {"a combined register that is no CSV",
         "1,101",
         {QStringLiteral("--combined-register"), path(QStringLiteral("distrito.pdf"))},
         ".csv"},
        {"a combined register from PDF registers",
         "1,101",
         {QStringLiteral("--register"), path(QStringLiteral("r-{empresa}.pdf")),
          QStringLiteral("--combined-register"), path(QStringLiteral("distrito.csv"))},
         "CSV"},
        {"a combined register that is a company's",
         "1,101",
         {QStringLiteral("--register"), path(QStringLiteral("r-{empresa}.csv")),
          QStringLiteral("--combined-register"), path(QStringLiteral("r-1.csv"))},
         "r-1.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(QLatin1String(c.companies), c.extra);
        EXPECT_EQ(r.exitCode, 2) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        // A refused command line prints nothing on standard output, so a script reading it gets no
        // partial table.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_EQ(noveltyCount(), before);
    EXPECT_EQ(test::folderEntries(path({})), filesBefore);
}

// TEST_P bodies run for the parameters an instantiation supplies; without this line the tests
// above would not run on a database at all.
VARNEL_INSTANTIATE_DB_TEST(DistrictRun);

} // namespace
} // namespace varnel
