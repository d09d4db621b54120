// The generated schools give the same rows on SQLite as on PostgreSQL, row for row, with the
// same messages and error log, through a run, a timetable edit, a run with other options and
// its rerun.

#include "tests/reliability/run_harness.h"
#include "tests/reliability/school_gen.h"

#include <memory>

namespace varnel::test {
namespace {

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
        const QString difference = stepsDifference(
            runThreeSteps(*sqlite, school), runThreeSteps(ctx(), school), "SQLite", "PostgreSQL");
        if (!difference.isEmpty())
            RC_FAIL(difference.toStdString());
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
