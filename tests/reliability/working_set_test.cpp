// Generated schools run with each teacher at once (its working set) give what a run statement
// by statement gives, row for row, with the same messages and error log, through a run, a
// timetable edit, a run with other options and its rerun; and the first run writes what the
// bench's set-based statements write from the same school.

#include "tests/reliability/run_harness.h"
#include "tests/reliability/school_gen.h"

#include "bench/reference_run.h"
#include "host/data/sql_dialect.h"
#include "host/runtime/date_time.h"

#include <cstdio>

namespace varnel::test {
namespace {

struct Step {
    const char* name;
    QStringList rows;
    QStringList messages;
    QStringList log;
};

// One line of every contract changes its hours.
void editTimetable(const DbContext& ctx) {
    ctx.exec(QStringLiteral(
        "UPDATE NM_DDHOD SET INT_DIUR = COALESCE (INT_DIUR, 0) + 1 WHERE RMT_HORA IN (SELECT "
        "MIN (RMT_HORA) FROM NM_DDHOD GROUP BY COD_EMPR, COD_EMPL, NRO_CONT)"));
}

// What the run logs that is no failure of a statement: the reference writes nothing for those
// teachers either.
bool onlyRefusals(const QStringList& log) {
    for (const QString& entry : log)
        if (!entry.contains(QLatin1String("no se encuentra activo")) &&
            !entry.contains(QLatin1String("antes del mes del proceso")))
            return false;
    return true;
}

class WorkingSetRuns : public SchoolDbTest {
protected:
    void SetUp() override {
        SchoolDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Both ways read the teacher list in the order its rows lie; a vacuum between two
        // installs of the school would change it, and with it the numbers of the novelties.
        if (backend() == Backend::Postgres)
            ctx().exec(QStringLiteral("ALTER TABLE NM_DHODO SET (autovacuum_enabled = false)"));
    }

    std::vector<Step> runSteps(const School& school, bool atOnce) {
        const QDate P = school.processDate();
        installSchool(ctx(), school);
        std::vector<Step> steps;
        InProcessRun window(ctx());
        window.setTeachersAtOnce(atOnce);
        const auto take = [&](const char* name, const RunOutcome& out) {
            steps.push_back({name, noveltyTexts(readNovelties(ctx())), out.messages, out.log});
        };
        take("the run", window.run(P, school.first));
        editTimetable(ctx());
        take("the run after the timetable edit", window.run(P, school.second));
        take("its rerun", window.run(P, school.second));
        return steps;
    }

    QStringList referenceRows(const School& school) {
        installSchool(ctx(), school);
        QSqlDatabase db = ctx().db();
        bench::ReferenceInputs inputs;
        inputs.company = kSchoolCompany;
        inputs.processDate = fromQDate(school.processDate());
        inputs.weeks = school.first.weeks;
        inputs.validateWeeks = school.first.validateWeeks;
        inputs.subsidy = school.first.subsidy;
        inputs.user = QStringLiteral("ADMIN");
        db.transaction();
        bench::runReference(db, SqlDialect::forDriver(ctx().driver()), inputs);
        db.commit();
        return noveltyTexts(readNovelties(ctx()));
    }

    void checkSchool(const School& school) {
        const std::vector<Step> atOnce = runSteps(school, true);
        const std::vector<Step> byStatement = runSteps(school, false);
        for (std::size_t i = 0; i < atOnce.size(); ++i) {
            const auto differ = [&](const char* what, const QStringList& expected,
                                    const QStringList& actual) {
                if (expected != actual)
                    RC_FAIL(QStringLiteral("%1: %2 differ (expected statement by statement, "
                                           "actual at once):%3")
                                .arg(QLatin1String(atOnce[i].name), QLatin1String(what),
                                     listDifference(expected, actual))
                                .toStdString());
            };
            differ("the novelties", byStatement[i].rows, atOnce[i].rows);
            differ("the messages", byStatement[i].messages, atOnce[i].messages);
            differ("the error logs", byStatement[i].log, atOnce[i].log);
        }
        if (!onlyRefusals(atOnce.front().log))
            return;
        ++againstReference;
        const QStringList reference = referenceRows(school);
        if (reference != atOnce.front().rows)
            RC_FAIL(QStringLiteral("the run and the set-based reference differ (expected the "
                                   "reference, actual the run):%1")
                        .arg(listDifference(reference, atOnce.front().rows))
                        .toStdString());
    }

    int againstReference = 0; // schools whose first run the reference wrote as well
};

TEST_P(WorkingSetRuns, GeneratedSchoolsGiveWhatStatementByStatementGives) {
    checkGeneratedSchools("at once against statement by statement, " +
                              backendName(backend()).toStdString(),
                          backend() == Backend::Sqlite ? 200 : 50,
                          [this](const School& school) { checkSchool(school); });
    std::printf("[ reference ] %s: %d first runs compared with the set-based statements\n",
                backendName(backend()).toUtf8().constData(), againstReference);
}

VARNEL_INSTANTIATE_DB_TEST(WorkingSetRuns);

} // namespace
} // namespace varnel::test
