// A database error at each statement of a run in turn: the run logs it under the teacher and
// goes on, or ends with an error; it never claims success with a novelty missing, and a clean
// rerun afterwards leaves what a clean run leaves.

#include "tests/reliability/run_harness.h"

#include "host/data/statement_faults.h"

#include <cstdio>

namespace varnel::test {
namespace {

class FaultAtEveryStatement : public SchoolDbTest {
protected:
    void TearDown() override {
        varnel::StatementFaults::failAt(0);
        DbTest::TearDown();
    }
};

TEST_P(FaultAtEveryStatement, EveryStatementOfARunFailsInTurn) {
    const School school = fiveTeacherSchool();
    const QDate P = school.processDate();

    installSchool(ctx(), school);
    QStringList clean;
    uint64_t statements = 0;
    {
        InProcessRun window(ctx());
        varnel::StatementFaults::failAt(0);
        const RunOutcome out = window.run(P, school.first);
        statements = varnel::StatementFaults::counted();
        ASSERT_EQ(out.end, RunOutcome::End::Success) << out.messages.join(u'\n').toStdString();
        clean = noveltyTexts(readNovelties(ctx()));
    }
    ASSERT_GE(clean.size(), 10);
    ASSERT_GT(statements, 50u);

    int logged = 0;
    int ended = 0;
    int succeeded = 0;
    for (uint64_t n = 1; n <= statements; ++n) {
        SCOPED_TRACE(n);
        installSchool(ctx(), school);
        InProcessRun window(ctx());
        varnel::StatementFaults::failAt(n);
        const RunOutcome out = window.run(P, school.first);
        const bool hit = varnel::StatementFaults::counted() >= n;
        varnel::StatementFaults::failAt(0);
        const QStringList left = noveltyTexts(readNovelties(ctx()));
        switch (out.end) {
        case RunOutcome::End::Success:
            // Only a statement that did not matter may fail unseen: nothing may be missing.
            EXPECT_EQ(left, clean) << "success with novelties missing";
            ++succeeded;
            break;
        case RunOutcome::End::WithErrors:
            EXPECT_FALSE(out.log.filter(QStringLiteral("injected fault")).isEmpty())
                << out.log.join(u'\n').toStdString();
            ++logged;
            break;
        case RunOutcome::End::Error:
            EXPECT_FALSE(out.messages.filter(QStringLiteral("injected fault")).isEmpty())
                << out.messages.join(u'\n').toStdString();
            ++ended;
            break;
        case RunOutcome::End::None:
            ADD_FAILURE() << "the run ended without a message";
            break;
        }
        EXPECT_TRUE(hit) << "the run sent fewer statements than the clean one";

        const RunOutcome again = window.run(P, school.first);
        EXPECT_EQ(again.end, RunOutcome::End::Success) << again.messages.join(u'\n').toStdString();
        EXPECT_EQ(noveltyTexts(readNovelties(ctx())), clean) << "after a clean rerun";
        if (HasFailure())
            break;
    }
    std::printf("[ faults ] %s: %llu fault points tried: %d logged under a teacher and went on, "
                "%d ended the run with an error, %d ended in success with nothing missing\n",
                backendName(backend()).toUtf8().constData(),
                static_cast<unsigned long long>(statements), logged, ended, succeeded);
}

VARNEL_INSTANTIATE_DB_TEST(FaultAtEveryStatement);

} // namespace
} // namespace varnel::test
