// Generated schools run in-process, each twice with one set of options and then with another:
// a rerun leaves what the first run left, a run leaves alone every row it did not write, and
// changing the options gives what a single run with the new options gives.

#include "tests/reliability/run_harness.h"
#include "tests/reliability/school_gen.h"

namespace varnel::test {
namespace {

void expectEnded(const RunOutcome& out, const char* which) {
    if (out.end != RunOutcome::End::Success && out.end != RunOutcome::End::WithErrors)
        RC_FAIL(std::string(which) +
                " did not end with its final message: " + out.messages.join(u'\n').toStdString());
}

void expectNoDifference(const QString& what, const QStringList& expected,
                        const QStringList& actual) {
    if (expected != actual)
        RC_FAIL((what + listDifference(expected, actual)).toStdString());
}

// What a run over `before` may not leave: rows it did not write changed, or a pending subsidy
// row that its deletion should have taken.
void expectOwnRowsOnly(const char* which, const School& school, const RunOptions& options,
                       const std::vector<NoveltyRow>& before,
                       const std::vector<NoveltyRow>& after) {
    const QStringList touched = untouchableRowsChanged(school, options, before, after);
    if (!touched.isEmpty())
        RC_FAIL((QStringLiteral("%1 changed or removed rows it did not write:\n  ")
                     .arg(QLatin1String(which)) +
                 touched.join(QStringLiteral("\n  ")))
                    .toStdString());
    const QStringList left = pendingSubsidiesLeft(school, options, after);
    if (!left.isEmpty())
        RC_FAIL((QStringLiteral("%1 left pending subsidy rows beside its own:\n  ")
                     .arg(QLatin1String(which)) +
                 left.join(QStringLiteral("\n  ")))
                    .toStdString());
}

class RerunProperty : public SchoolDbTest {
protected:
    void checkSchool(const School& school) {
        const QDate P = school.processDate();
        const RunOptions& second = school.second;

        installSchool(ctx(), school);
        const std::vector<NoveltyRow> start = readNovelties(ctx());
        std::vector<NoveltyRow> once;
        std::vector<NoveltyRow> twice;
        RunOutcome first;
        RunOutcome rerun;
        {
            InProcessRun window(ctx());
            first = window.run(P, second);
            once = readNovelties(ctx());
            rerun = window.run(P, second);
            twice = readNovelties(ctx());
        }
        expectEnded(first, "the run");
        expectEnded(rerun, "the rerun");
        expectOwnRowsOnly("the run", school, second, start, once);
        expectOwnRowsOnly("the rerun", school, second, once, twice);
        expectNoDifference(QStringLiteral("a rerun for the same date changed the novelties:"),
                           noveltyTexts(once), noveltyTexts(twice));
        expectNoDifference(QStringLiteral("a rerun logged other errors:"), first.log, rerun.log);

        installSchool(ctx(), school);
        const std::vector<NoveltyRow> again = readNovelties(ctx());
        std::vector<NoveltyRow> changedOptions;
        {
            InProcessRun window(ctx());
            const RunOutcome before = window.run(P, school.first);
            expectEnded(before, "the run with the first options");
            const std::vector<NoveltyRow> firstOptions = readNovelties(ctx());
            expectOwnRowsOnly("the run with the first options", school, school.first, again,
                              firstOptions);
            expectEnded(window.run(P, second), "the run with the second options");
            changedOptions = readNovelties(ctx());
            expectOwnRowsOnly("the run with the second options", school, second, firstOptions,
                              changedOptions);
        }
        expectNoDifference(
            QStringLiteral("a run after one with other options differs from a single run:"),
            noveltyTexts(once, true), noveltyTexts(changedOptions, true));
    }
};

TEST_P(RerunProperty, GeneratedSchools) {
    // Fewer on PostgreSQL, whose statements each cost a round trip.
    checkGeneratedSchools("reruns on " + backendName(backend()).toStdString(),
                          backend() == Backend::Sqlite ? 1000 : 200,
                          [this](const School& school) { checkSchool(school); });
}

VARNEL_INSTANTIATE_DB_TEST(RerunProperty);

} // namespace
} // namespace varnel::test
