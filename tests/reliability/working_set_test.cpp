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

// What the run logs that is no failure of a statement: the reference writes nothing for those
// teachers either.
bool onlyRefusals(const QStringList& log) {
    for (const QString& entry : log)
        if (!entry.contains(QLatin1String("no se encuentra activo")) &&
            !entry.contains(QLatin1String("antes del mes del proceso")))
            return false;
    return true;
}

class WorkingSetRuns : public SchoolInstalledAgainTest {
protected:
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
        const std::vector<RunStep> atOnce = runThreeSteps(ctx(), school, true);
        const QString difference = stepsDifference(runThreeSteps(ctx(), school, false), atOnce,
                                                   "statement by statement", "at once");
        if (!difference.isEmpty())
            RC_FAIL(difference.toStdString());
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
