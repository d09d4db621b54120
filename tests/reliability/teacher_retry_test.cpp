// A teacher tried at once is undone and done again statement by statement when anything of it
// fails: a fault at each statement of the run gives what the same fault gives a run that goes
// statement by statement throughout (the message, the entries logged, the novelties left, the
// explanation of each teacher).

#include "tests/reliability/run_harness.h"

#include "engine/explanation.h"
#include "host/data/statement_faults.h"
#include "process/explanation_output.h"

#include <cstdio>

namespace varnel::test {
namespace {

struct Result {
    RunOutcome outcome;
    QStringList left;
    uint64_t statements = 0; // counted by the fault hook
    QStringList explained;   // each teacher's explanation, as the run heard it
};

struct Explained : ExplanationSink {
    QStringList texts;
    void teacher(const TeacherExplanation& t) override { texts << explanationText(t); }
};

class TeacherRetry : public SchoolInstalledAgainTest {
protected:
    void TearDown() override {
        varnel::StatementFaults::failAt(0);
        DbTest::TearDown();
    }

    Result runWithFaultAt(const School& school, uint64_t n, bool atOnce) {
        installSchool(ctx(), school);
        InProcessRun window(ctx());
        window.setTeachersAtOnce(atOnce);
        Explained explained;
        window.explainTo(&explained);
        varnel::StatementFaults::failAt(n);
        Result r{window.run(school.processDate(), school.first), {}, 0, {}};
        r.explained = explained.texts;
        r.statements = varnel::StatementFaults::counted();
        varnel::StatementFaults::failAt(0);
        r.left = noveltyTexts(readNovelties(ctx()));
        return r;
    }
};

TEST_P(TeacherRetry, AFaultAtEachStatementEndsAsItDoesStatementByStatement) {
    const School school = fiveTeacherSchool();
    const Result clean = runWithFaultAt(school, 0, true);
    const uint64_t statements = clean.statements;
    ASSERT_EQ(clean.outcome.end, RunOutcome::End::Success);
    const Result cleanByStatement = runWithFaultAt(school, 0, false);
    EXPECT_EQ(cleanByStatement.left, clean.left);
    ASSERT_EQ(cleanByStatement.statements, statements)
        << "a teacher tried at once numbers its statements otherwise than statement by statement";

    for (uint64_t n = 1; n <= statements; ++n) {
        SCOPED_TRACE(n);
        const Result atOnce = runWithFaultAt(school, n, true);
        const Result byStatement = runWithFaultAt(school, n, false);
        EXPECT_EQ(atOnce.outcome.end, byStatement.outcome.end);
        EXPECT_EQ(atOnce.outcome.messages, byStatement.outcome.messages);
        EXPECT_EQ(atOnce.outcome.log, byStatement.outcome.log);
        EXPECT_EQ(atOnce.left, byStatement.left)
            << listDifference(byStatement.left, atOnce.left).toStdString();
        // A teacher undone and done again is explained once, by what was done again.
        EXPECT_EQ(atOnce.explained, byStatement.explained)
            << listDifference(byStatement.explained, atOnce.explained).toStdString();
        if (HasFailure())
            break;
    }
    std::printf("[ retries ] %s: %llu fault points, each ending as statement by statement\n",
                backendName(backend()).toUtf8().constData(),
                static_cast<unsigned long long>(statements));
}

VARNEL_INSTANTIATE_DB_TEST(TeacherRetry);

} // namespace
} // namespace varnel::test
