// The generated schools give the same rows on SQLite as on PostgreSQL, row for row, with the
// same messages and error log, through a run, a timetable edit, a run with other options and
// its rerun.

#include "tests/reliability/run_harness.h"
#include "tests/reliability/school_gen.h"

#include <memory>

namespace varnel::test {
namespace {

struct Step {
    const char* name;
    QStringList rows;
    QStringList messages;
    QStringList log;
};

// One line of every contract changes its hours. PostgreSQL writes the changed row anew, so
// its lines are no longer stored in the order of their keys.
void editTimetable(const DbContext& ctx) {
    ctx.exec(QStringLiteral(
        "UPDATE NM_DDHOD SET INT_DIUR = COALESCE (INT_DIUR, 0) + 1 WHERE RMT_HORA IN (SELECT "
        "MIN (RMT_HORA) FROM NM_DDHOD GROUP BY COD_EMPR, COD_EMPL, NRO_CONT)"));
}

std::vector<Step> runSteps(const DbContext& ctx, const School& school) {
    const QDate P = school.processDate();
    installSchool(ctx, school);
    std::vector<Step> steps;
    InProcessRun window(ctx);
    const auto take = [&](const char* name, const RunOutcome& out) {
        steps.push_back({name, noveltyTexts(readNovelties(ctx)), out.messages, out.log});
    };
    take("the run", window.run(P, school.first));
    editTimetable(ctx);
    take("the run after the timetable edit", window.run(P, school.second));
    take("its rerun", window.run(P, school.second));
    return steps;
}

void expectSame(const Step& sqlite, const Step& postgres) {
    const auto differ = [&](const char* what, const QStringList& a, const QStringList& b) {
        if (a != b)
            RC_FAIL(QStringLiteral("%1: %2 differ (expected SQLite, actual PostgreSQL):%3")
                        .arg(QLatin1String(sqlite.name), QLatin1String(what), listDifference(a, b))
                        .toStdString());
    };
    differ("the novelties", sqlite.rows, postgres.rows);
    differ("the messages", sqlite.messages, postgres.messages);
    differ("the error logs", sqlite.log, postgres.log);
}

// Runs on the PostgreSQL database of the fixture and on an SQLite file of its own.
class CrossDatabase : public SchoolDbTest {
protected:
    void SetUp() override {
        SchoolDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        sqlite = std::make_unique<DbContext>(Backend::Sqlite);
        prepareSchoolDatabase(*sqlite);
    }
    void TearDown() override {
        sqlite.reset();
        SchoolDbTest::TearDown();
    }

    void checkSchool(const School& school) {
        const std::vector<Step> onSqlite = runSteps(*sqlite, school);
        const std::vector<Step> onPostgres = runSteps(ctx(), school);
        for (std::size_t i = 0; i < onSqlite.size(); ++i)
            expectSame(onSqlite[i], onPostgres[i]);
    }

    std::unique_ptr<DbContext> sqlite;
};

TEST_P(CrossDatabase, GeneratedSchoolsGiveTheSameRows) {
    checkGeneratedSchools("SQLite against PostgreSQL", 200,
                          [this](const School& school) { checkSchool(school); });
}

// The fixture's own database is the PostgreSQL one.
INSTANTIATE_TEST_SUITE_P(Backends, CrossDatabase, ::testing::Values(Backend::Postgres),
                         backendParamName);

} // namespace
} // namespace varnel::test
