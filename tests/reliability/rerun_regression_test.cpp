// Schools the generated reruns shrank to, kept as cases.

#include "tests/reliability/run_harness.h"

#include "host/runtime/date_text.h"
#include "host/runtime/date_time.h"

namespace varnel::test {
namespace {

class RerunRegression : public SchoolDbTest {
protected:
};

// One teacher in March 2026 with one Friday line of two hours; the cases move the line, the
// payment date and the weeks.
School oneLine(int from, int to, std::optional<int> assignmentEnds, bool validate) {
    School s;
    s.month = 3;
    s.processDay = 31;
    s.weeksStart = -6; // Monday 23 February
    s.weekCount = 5;
    Teacher t;
    t.assignmentEnds = assignmentEnds;
    TimetableLine l;
    l.subject = QStringLiteral("MAT06");
    l.dayHours = 2;
    l.from = from;
    l.to = to;
    l.weekday = QStringLiteral("5");
    t.lines.push_back(l);
    s.teachers.push_back(t);
    s.first.validateWeeks = validate;
    s.second.validateWeeks = validate;
    return s;
}

TEST_P(RerunRegression, ARerunDoesNotIncreaseWhatALineOutsideTheDeletionWindowWrote) {
    // Regression: the deletion took only lines valid between the first of the month and the
    // payment date, so the rerun found the novelty of any other line read and increased it.
    struct Case {
        const char* name;
        School school;
    };
    const Case cases[] = {
        {"a line after the assignment's end, within the month", oneLine(10, 20, 5, false)},
        {"weeks reaching back into February, a February line", oneLine(-10, -2, {}, true)},
        {"weeks validated, a line after the assignment's end", oneLine(10, 20, 5, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installSchool(ctx(), c.school);
        InProcessRun window(ctx());
        const RunOutcome first = window.run(c.school.processDate(), c.school.first);
        const QStringList once = noveltyTexts(readNovelties(ctx()));
        ASSERT_EQ(first.end, RunOutcome::End::Success) << first.messages.join(u'\n').toStdString();
        ASSERT_EQ(once.size(), 1);
        window.run(c.school.processDate(), c.school.first);
        EXPECT_EQ(noveltyTexts(readNovelties(ctx())), once);
    }
}

TEST_P(RerunRegression, ARunWithoutTheWeeksRemovesWhatARunWithThemWrote) {
    // Regression: a novelty of a February line that the validated weeks reached stayed after
    // a run for the same date without validation, which does not read that line.
    School s = oneLine(-10, -2, {}, true);
    s.second.validateWeeks = false;
    installSchool(ctx(), s);
    InProcessRun window(ctx());
    window.run(s.processDate(), s.first);
    ASSERT_EQ(readNovelties(ctx()).size(), 1u);
    window.run(s.processDate(), s.second);
    EXPECT_EQ(noveltyTexts(readNovelties(ctx())), QStringList());
}

TEST_P(RerunRegression, TheNextMonthLeavesTheMonthOfAnEndedAssignmentAlone) {
    // Regression: the run for April took the payment date 31 March of an assignment that ended
    // then, deleted March's novelties, paid ones too, and wrote April's hours in their place.
    School s = oneLine(-60, 60, 30, false);
    s.first.subsidy = true;
    installSchool(ctx(), s);
    InProcessRun window(ctx());
    ASSERT_EQ(window.run(s.processDate(), s.first).end, RunOutcome::End::Success);
    // The payroll has paid March's hours; its subsidy is still pending.
    ctx().exec(QStringLiteral("UPDATE NM_NOVED SET est_nove = 'C' WHERE cod_conc <> %1")
                   .arg(kSubsidyConcept));
    const QStringList march = noveltyTexts(readNovelties(ctx()));
    ASSERT_EQ(march.size(), 2);
    const QString ended = QStringLiteral("<b>1001:</b>  La asignación del docente terminó el %1, "
                                         "antes del mes del proceso")
                              .arg(dateToStr(fromQDate(s.day(30))));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const RunOutcome april = window.run(QDate(kSchoolYear, 4, 30), s.first);
        EXPECT_EQ(april.end, RunOutcome::End::WithErrors);
        EXPECT_EQ(april.log, QStringList{ended});
        EXPECT_EQ(noveltyTexts(readNovelties(ctx())), march);
    }
}

VARNEL_INSTANTIATE_DB_TEST(RerunRegression);

} // namespace
} // namespace varnel::test
