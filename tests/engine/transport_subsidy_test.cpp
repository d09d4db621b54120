/*
 * Runs the engine for teacher 1001 and checks the transport subsidy novelties it leaves in
 * NM_NOVED. Each test seeds lines and, where needed, earlier novelties, calls runAll() and
 * compares subsidies() with the exact rows expected, so a missing or surplus row fails as much as
 * a wrong count. The subsidy box is on unless a test clears it, and both rows and inputs must be
 * set before the run that is to see them.
 */
#include "tests/engine/school_fixture.h"

namespace varnel {
namespace {

using test::SchoolTest;

class TransportSubsidy : public SchoolTest {
protected:
    void SetUp() override {
        SchoolTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        inputs.subsidy = true;
    }

    // The subsidy novelties of teacher 1001: "concept|payment date|days|state".
    QStringList subsidies() {
        // Ordering by sec_conc after the date fixes the order of rows paid on the same day, which
        // the exact list comparisons rely on.
        return rowTexts(QStringLiteral(
            "SELECT cod_conc, fec_pago, can_nove, est_nove FROM NM_NOVED WHERE cod_empl = 1001 AND "
            "obs_erva = 'SUBSIDIO TRANSPORTE NOVEDAD DOCENTE' ORDER BY fec_pago, sec_conc"));
    }
};

TEST_P(TransportSubsidy, DaysWithAPaidClass) {
    using Line = SchoolTest::Line;
    struct Case {
        const char* name;
        QList<Line> lines;
        bool validate;
        int days;
        // Lies past every class day of March, so only a case that names another end is cut short
        // by its contract.
        QDate ends = {2026, 12, 31};
    };
    // Without validation the calendar window is 1 to 31 March: Mondays 2, 16, 23, 30 work.
    const Case cases[] = {
        {"the Mondays of the month", {Line{}}, false, 4},
        {"two classes on the same Monday count once",
         {Line{}, Line{.subject = QStringLiteral("ESP07")}},
         false,
         4},
        {"Monday and Friday", {Line{}, Line{.weekday = QStringLiteral("5")}}, false, 8},
        {"Saturdays in a Monday-to-Friday calendar",
         {Line{.weekday = QStringLiteral("6")}},
         false,
         0},
        {"no line in the window", {}, false, 0},
        {"a line paid nothing yields no day", {Line{.percent = 0}}, false, 0},
        {"days after the contract's end do not count", {Line{}}, false, 2, {2026, 3, 20}},
        {"with validation the payroll weeks' Mondays", {Line{}}, true, 2},
        {"a line wholly outside the contract", {Line{}}, false, 0, {2026, 1, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one database and one SetUp, so lines and novelties of the case before
        // must go or they would add to this one's days.
        exec(QStringLiteral("DELETE FROM NM_DDHOD"));
        exec(QStringLiteral("DELETE FROM NM_NOVED"));
        // Set for each case, also with the default: the validation case follows one ending on 20
        // March and needs 31 December back.
        exec(QStringLiteral("UPDATE NM_CONTR SET FEC_VENC = ?"),
             {dialect().bindDateTime(fromQDate(c.ends))});
        for (const Line& l : c.lines)
            addLine(l);
        inputs.validate = c.validate;
        EXPECT_EQ(runAll(), QStringList());
        // Exactly one row is expected even when no day counts: the zero cases get a novelty of 0
        // days. With the end on 20 March, Mondays 2 and 16 remain, hence 2.
        EXPECT_EQ(subsidies(), QStringList{QStringLiteral("40|2026-03-31|%1|D").arg(c.days)});
        EXPECT_TRUE(module->CdsSubTran->isEmpty());
    }
}

TEST_P(TransportSubsidy, DaysOutsideThePeriodOfTheProcessDateDoNotCount) {
    // The period of 31 March runs from 25 March: only Monday 30 lies in it and in the month.
    exec(QStringLiteral("DELETE FROM NM_PERIO WHERE FEC_DESD > ?"), {day(2026, 3, 1)});
    // Must follow the DELETE: the moved period starts on 25 March, after 1 March, and would be
    // deleted too if it were moved first.
    exec(QStringLiteral("UPDATE NM_PERIO SET FEC_DESD = ?, FEC_HAST = ? WHERE FEC_DESD = ?"),
         {day(2026, 3, 25), day(2026, 4, 24), day(2026, 3, 1)});
    addLine(Line{});
    runAll();
    EXPECT_EQ(subsidies(), QStringList{"40|2026-03-31|1|D"});
}

TEST_P(TransportSubsidy, ARerunLeavesOneSubsidyNovelty) {
    addLine(Line{});
    runAll();
    // The second run replaces the pending row: still one row of 4 days, neither two rows nor 8
    // days.
    runAll();
    EXPECT_EQ(subsidies(), QStringList{"40|2026-03-31|4|D"});
}

TEST_P(TransportSubsidy, WithoutTheBoxPendingOnesGoAndNoneIsWritten) {
    addLine(Line{});
    addNovelty(40, 1, QDate(2026, 2, 28), QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE"));
    addNovelty(40, 2, QDate(2026, 3, 31), QStringLiteral("subsidio transporte novedad docente"));
    addNovelty(40, 3, QDate(2026, 4, 30), QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE"));
    addNovelty(40, 4, QDate(2026, 1, 31), QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE"), 5,
               QStringLiteral("P"));
    inputs.subsidy = false;
    runAll();
    // Pending ones up to the process date go; a later one and one no longer "D" stay.
    EXPECT_EQ(subsidies(), (QStringList{"40|2026-01-31|5|P", "40|2026-04-30|1|D"}));
}

TEST_P(TransportSubsidy, APendingRowWithBlanksAfterTheTextIsRemovedToo) {
    // Regression: on SQLite the deletion compared the observation with its trailing blanks, the
    // row stayed and the subsidy was paid twice.
    addLine(Line{});
    addNovelty(40, 1, QDate(2026, 3, 15), QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE   "));
    // The run without the box comes second, so it also has to remove the row the first run wrote.
    for (const bool subsidy : {true, false}) {
        SCOPED_TRACE(subsidy);
        inputs.subsidy = subsidy;
        runAll();
        EXPECT_EQ(subsidies(), subsidy ? QStringList{"40|2026-03-31|4|D"} : QStringList());
    }
}

// The row in state P is kept and reused: its 9 days become 4, its state stays, and no D row is
// added beside it.
TEST_P(TransportSubsidy, ARowNoLongerPendingHasItsQuantityReplaced) {
    addLine(Line{});
    addNovelty(40, 1, QDate(2026, 3, 31), QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE"), 9,
               QStringLiteral("P"));
    runAll();
    EXPECT_EQ(subsidies(), QStringList{"40|2026-03-31|4|P"});
}

TEST_P(TransportSubsidy, OfTwoRowsNoLongerPendingTheLowestNumberIsReplaced) {
    // Regression: the row edited was whichever the database gave first, another one on
    // PostgreSQL than on SQLite once the table had been written for a while.
    addLine(Line{});
    // Number 5 goes in before number 3, so taking the first row inserted would change the wrong
    // one. Number 3 goes from 7 to 4 and number 5 keeps its 9.
    addNovelty(40, 5, QDate(2026, 3, 31), QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE"), 9,
               QStringLiteral("P"));
    addNovelty(40, 3, QDate(2026, 3, 31), QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE"), 7,
               QStringLiteral("P"));
    runAll();
    EXPECT_EQ(subsidies(), (QStringList{"40|2026-03-31|4|P", "40|2026-03-31|9|P"}));
}

TEST_P(TransportSubsidy, ACompanyWithoutParametersUsesConceptZero) {
    exec(QStringLiteral("DELETE FROM NM_PARCO"));
    addLine(Line{});
    runAll();
    EXPECT_EQ(subsidies(), QStringList{"0|2026-03-31|4|D"});
    // The second run must find the row under concept 0 again, or a duplicate would be left.
    runAll();
    EXPECT_EQ(subsidies(), QStringList{"0|2026-03-31|4|D"});
}

TEST_P(TransportSubsidy, AFailedTeacherStillGetsTheDaysCollectedSoFar) {
    addLine(Line{});
    // The weekday "x" is no day number and makes the teacher fail with one log entry; the 4
    // Mondays of the first line are still written.
    addLine(Line{.subject = QStringLiteral("ESP07"),
                 .from = QDate(2026, 3, 2),
                 .weekday = QStringLiteral("x")});
    const QStringList log = runAll();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(subsidies(), QStringList{"40|2026-03-31|4|D"});
}

VARNEL_INSTANTIATE_DB_TEST(TransportSubsidy);

} // namespace
} // namespace varnel
