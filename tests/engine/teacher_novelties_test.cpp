/*
 * Checks the novelties that a run writes for a teacher's timetable lines: hours, value,
 * percentage, sequence number and observation. Most tests add lines with the fixture's helpers,
 * set the inputs, call runAll() and compare the table's rows and the returned log with texts.
 * Others call a single module method, such as Secuencial(), to reach its limits directly. Several
 * run the process twice, because a rerun must delete and rewrite its own novelties without
 * touching those of other processes. Tables of cases share one database, so their loops clear what
 * the case before left.
 */
#include "tests/engine/school_fixture.h"
#include "tests/support/test_settings.h"

namespace varnel {
namespace {

using test::SchoolTest;

class TeacherNovelties : public SchoolTest {
protected:
    using Line = SchoolTest::Line;

    // The novelties of teacher 1001 as "concept|cost centre|quantity|value|percentage|observation".
    QStringList written() {
        // Concept 40, the fixture's subsidy, is left out so that the list holds the hours alone.
        // The sort order makes the texts comparable whatever order the rows were stored in.
        return rowTexts(QStringLiteral(
            "SELECT cod_conc, cod_ccos, can_nove, val_cuot, num_cuot, obs_erva FROM NM_NOVED "
            "WHERE cod_empr = 1 AND cod_empl = 1001 AND cod_conc <> 40 ORDER BY cod_conc, "
            "cod_ccos, obs_erva"));
    }
};

TEST_P(TeacherNovelties, HoursQuantitiesAndValuesOfTheLines) {
    using Line = SchoolTest::Line;
    // Without validation the weekly hours are multiplied by the weeks given; with it the matching
    // working days in the payroll weeks take their place. The category applies to the teacher's
    // assignment: 1 pays 25 an hour, 2 pays 0.
    struct Case {
        const char* name;
        QList<Line> lines;
        bool validate;
        const char* weeks;
        QStringList expected;
        int category = 1;
    };
    // A Monday, the last one inside the payroll weeks, so a line that starts on this day has one
    // class left to count.
    const QDate midMarch(2026, 3, 16);
    // Worked examples: (3 + 1) hours for 2 weeks are 8, at 25 an hour 200. An empty intensity
    // counts as 0 beside a set one, but two empty ones make the quantity the weeks or days
    // themselves. Half hours go to the even neighbour, 2.5 to 2 and 3.5 to 4. Monday and Thursday
    // with validation are 2 days and 3 days of 2 hours, 4 + 6 = 10. Writing .day = {} gives an
    // empty value, while leaving day out keeps the default of 2.
    const Case cases[] = {
        {"two weeks of 3 + 1 hours at 25",
         {Line{.day = 3, .night = 1}},
         false,
         "2",
         {"10|100|8|200|100|Docentes - Asignatura MAT06"}},
        {"no intensities: the weeks themselves",
         {Line{.day = {}, .night = {}}},
         false,
         "4",
         {"10|100|4|100|100|Docentes - Asignatura MAT06"}},
        {"no intensities with validation: the matching days",
         {Line{.day = {}, .night = {}}},
         true,
         "4",
         {"10|100|2|50|100|Docentes - Asignatura MAT06"}},
        {"one intensity null beside a set one",
         {Line{.day = {}, .night = 3}},
         false,
         "2",
         {"10|100|6|150|100|Docentes - Asignatura MAT06"}},
        {"50 % of 5 hours: 2.5 goes to 2",
         {Line{.day = 5, .percent = 50}},
         false,
         "1",
         {"10|100|2|50|50|Docentes - Asignatura MAT06"}},
        {"50 % of 7 hours: 3.5 goes to 4",
         {Line{.day = 7, .percent = 50}},
         false,
         "1",
         {"10|100|4|100|50|Docentes - Asignatura MAT06"}},
        {"0 %: nothing", {Line{.percent = 0}}, false, "4", {}},
        {"a category without value: nothing", {Line{}}, false, "4", {}, 2},
        {"three Mondays, one a holiday: 2 days",
         {Line{.day = 1}},
         true,
         "4",
         {"10|100|2|50|100|Docentes - Asignatura MAT06"}},
        {"a weekday that is none: 0 hours", {Line{.weekday = QStringLiteral("8")}}, true, "4", {}},
        {"a Sunday line in a Monday-to-Friday calendar",
         {Line{.weekday = QStringLiteral("7")}},
         true,
         "4",
         {}},
        {"line not read: COD_FRAN other than A",
         {Line{.franchise = QStringLiteral("B")}},
         false,
         "4",
         {}},
        {"Monday and Thursday of one subject: one novelty",
         {Line{.day = 2}, Line{.day = 2, .weekday = QStringLiteral("4")}},
         true,
         "4",
         {"10|100|10|250|100|Docentes - Asignatura MAT06"}},
        {"one subject under two cost centres: two novelties",
         {Line{.costCentre = 100}, Line{.costCentre = 200, .weekday = QStringLiteral("2")}},
         false,
         "1",
         {"10|100|2|50|100|Docentes - Asignatura MAT06",
          "10|200|2|50|100|Docentes - Asignatura MAT06"}},
        {"a line that ended before the window", {Line{.to = QDate(2026, 2, 27)}}, false, "4", {}},
        {"a line from mid-month with validation",
         {Line{.from = midMarch}},
         true,
         "4",
         {"10|100|2|50|100|Docentes - Asignatura MAT06"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines and novelties of the previous case would otherwise be paid again or be added to.
        exec(QStringLiteral("DELETE FROM NM_DDHOD"));
        exec(QStringLiteral("DELETE FROM NM_NOVED"));
        exec(QStringLiteral("UPDATE NM_DHODO SET COD_CADO = ?"), {c.category});
        for (const Line& l : c.lines)
            addLine(l);
        inputs.validate = c.validate;
        inputs.weeks = QString::fromLatin1(c.weeks);
        // An empty log means that no teacher was refused, even in the cases where nothing is
        // written.
        EXPECT_EQ(runAll(), QStringList());
        EXPECT_EQ(written(), c.expected);
    }
}

TEST_P(TeacherNovelties, AContractThatStartsInTheWindow) {
    // Hired on Wednesday 11 March: with validation the Mondays 2 March (and the holiday) are
    // not counted; without it the line counts all its weeks.
    exec(QStringLiteral("UPDATE NM_CONTR SET FEC_INGR = ?"), {day(2026, 3, 11)});
    // One hour each Monday makes the quantity equal to the number of days or weeks counted: with
    // validation 1, Monday the 16th, and without it 3.
    addLine(Line{.day = 1});
    inputs.validate = true;
    runAll();
    EXPECT_EQ(written(), QStringList{"10|100|1|25|100|Docentes - Asignatura MAT06"});
    exec(QStringLiteral("DELETE FROM NM_NOVED"));
    inputs.validate = false;
    inputs.weeks = QStringLiteral("3");
    runAll();
    EXPECT_EQ(written(), QStringList{"10|100|3|75|100|Docentes - Asignatura MAT06"});
}

// Two roundings meet here. The hours go to the nearest whole number, 12 x 62.5 % = 7.5 to 8 and 12
// x 12.5 % = 1.5 to 2, and the value is taken from the rounded hours, 8 x 25 = 200. The percentage
// is rounded on its own, a half away from zero. It must also fit a small integer, at most 32767,
// so 40000 gives a log entry and no novelty.
TEST_P(TeacherNovelties, AFractionalPercentageIsKeptAsTheNearestWholeNumber) {
    // Regression: the percentage went to the small-integer column as it came: SQLite kept 62.5
    // where PostgreSQL kept 63, and one beyond the column failed on one database only.
    struct Case {
        const char* name;
        double percent;
        QStringList expected;
        QStringList log;
    };
    // 3 hours a week for 4 weeks: 12 hours at 25.
    const Case cases[] = {
        {"62.5 %: 7.5 hours go to 8, the percentage to 63",
         62.5,
         {"10|100|8|200|63|Docentes - Asignatura MAT06"},
         {}},
        {"12.5 %: a half away from zero, not to the even 12",
         12.5,
         {"10|100|2|50|13|Docentes - Asignatura MAT06"},
         {}},
        {"33.5 %: 4.02 hours", 33.5, {"10|100|4|100|34|Docentes - Asignatura MAT06"}, {}},
        {"33.4 %", 33.4, {"10|100|4|100|33|Docentes - Asignatura MAT06"}, {}},
        {"beyond the column",
         40000,
         {},
         {"1001: El porcentaje 40000 de la asignatura 'MAT06' no cabe en NUM_CUOT"}},
    };
    inputs.weeks = QStringLiteral("4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM NM_DDHOD"));
        exec(QStringLiteral("DELETE FROM NM_NOVED"));
        addLine(Line{.day = 3, .percent = c.percent});
        EXPECT_EQ(runAll(), c.log);
        EXPECT_EQ(written(), c.expected);
    }
}

TEST_P(TeacherNovelties, TiedLinesComeInTheOrderOfTheirKey) {
    // Regression: lines of the same dates came in storage order on PostgreSQL and in key order
    // on SQLite, so sequence numbers and the percentage kept differed between the databases.
    addLine(Line{.subject = QStringLiteral("ESP07"), .key = 20});
    addLine(Line{.percent = 50, .key = 10});
    addLine(Line{.weekday = QStringLiteral("4"), .key = 30});
    // The keys put the lines in the order 10, 20, 30, not the order of insertion. Key 10 writes
    // number 1 with 8 hours at 50 %, 4 hours, and key 20 writes number 2. Key 30 has the subject
    // of key 10, so its 8 hours join number 1: 12 hours, 300 in value, and the percentage stays
    // the 50 of the line that came first.
    runAll();
    EXPECT_EQ(novelties(),
              (QStringList{"1001|C1|10|1|2026-03-31|100|12|300|50|Docentes - Asignatura MAT06|D",
                           "1001|C1|10|2|2026-03-31|100|8|200|100|Docentes - Asignatura ESP07|D"}));
}

TEST_P(TeacherNovelties, ARerunReplacesTheNoveltyOfALineWithoutSubjectOrConcept) {
    // Regression: the deletion compared a null subject or concept as null and matched nothing,
    // while the lookup found the row written as "Docentes - Asignatura " or under concept 0:
    // the rerun paid the hours twice.
    struct Case {
        const char* name;
        Line line;
        const char* expected;
    };
    // Two classes of 8 hours make 16, at 25 an hour 400. A missing concept is stored as 0, and a
    // missing subject leaves the observation without a code.
    const Case cases[] = {
        {"no subject", Line{.subject = std::nullopt}, "10|100|16|400|100|Docentes - Asignatura"},
        {"no concept", Line{.conceptCode = std::nullopt},
         "0|100|16|400|100|Docentes - Asignatura MAT06"},
        {"neither", Line{.conceptCode = std::nullopt, .subject = std::nullopt},
         "0|100|16|400|100|Docentes - Asignatura"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM NM_DDHOD"));
        exec(QStringLiteral("DELETE FROM NM_NOVED"));
        // A Monday and a Thursday class: the second line finds the first one's novelty.
        addLine(c.line);
        Line thursday = c.line;
        thursday.weekday = QStringLiteral("4");
        addLine(thursday);
        // The second run has to remove the 16 hours of the first. If the deletion missed the row,
        // the lookup would find it and add to it, giving 32.
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            EXPECT_EQ(runAll(), QStringList());
            EXPECT_EQ(written(), QStringList{QString::fromLatin1(c.expected)});
        }
    }
}

TEST_P(TeacherNovelties, APaymentDateBeforeTheMonthIsNamedInTheRegionalFormat) {
    struct Case {
        const char* name;
        FormatSettings settings;
        QDate payment;
        const char* expected; // "": the teacher is processed
    };
    // The month of the process starts on 1 March and that day still counts as inside it, so 28
    // February is the latest date refused. An empty text means that there is no objection.
    const Case cases[] = {
        {"the last day of the month before",
         test::spanishSettings(),
         {2026, 2, 28},
         "La asignación del docente terminó el 28/02/2026, antes del mes del proceso"},
        {"in another regional format",
         test::englishSettings(),
         {2026, 2, 28},
         "La asignación del docente terminó el 2/28/2026, antes del mes del proceso"},
        {"the first day of the month", test::spanishSettings(), {2026, 3, 1}, ""},
        {"the process date", test::spanishSettings(), {2026, 3, 31}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setFormatSettings(c.settings);
        setProcessDate(2026, 3, 31);
        inputs.payment = fromQDate(c.payment);
        EXPECT_EQ(module->assignmentEndedBeforeTheMonth(), QString::fromUtf8(c.expected));
    }
    // The settings outlast this test, so they are put back for the next one. The loop uses EXPECT
    // and not ASSERT, so a failed comparison does not skip this line.
    resetFormatSettings();
}

// With validation and no payroll weeks there are no days to count. The novelty of an earlier run
// is still deleted, nothing replaces it, and the run reports no error.
TEST_P(TeacherNovelties, WithoutPayrollWeeksOnlyTheDeletionTakesEffect) {
    exec(QStringLiteral("DELETE FROM NM_SEMHN"));
    addLine(Line{});
    addNovelty(10, 1, QDate(2026, 3, 31), QStringLiteral("Docentes - Asignatura MAT06"));
    inputs.validate = true;
    EXPECT_EQ(runAll(), QStringList());
    EXPECT_EQ(written(), QStringList());
}

TEST_P(TeacherNovelties, ARerunLeavesExactlyTheRowsOfTheFirstRun) {
    addLine(Line{.day = 2});
    addLine(Line{.day = 3, .weekday = QStringLiteral("3")});
    addLine(Line{.subject = QStringLiteral("ESP07"), .weekday = QStringLiteral("5")});
    for (const bool validate : {false, true}) {
        SCOPED_TRACE(validate);
        // Both modes start from an empty table, so the first run of the second mode finds nothing
        // written by the first mode.
        exec(QStringLiteral("DELETE FROM NM_NOVED"));
        inputs.validate = validate;
        // With the subsidy on, the comparison of all novelties also covers the totals that the
        // subsidy's hours are added up in.
        inputs.subsidy = true;
        runAll();
        const QStringList first = novelties();
        ASSERT_FALSE(first.isEmpty());
        // Regression: the increase reused the dataset left open by the first run and added
        // this run's hours to that run's totals.
        runAll();
        EXPECT_EQ(novelties(), first);
    }
}

TEST_P(TeacherNovelties, TheDeletionKeepsAnotherProcesssNovelty) {
    // Regression: any observation containing the subject code was deleted as this process's.
    addLine(Line{.subject = QStringLiteral("101")});
    addNovelty(10, 1, QDate(2026, 3, 31), QStringLiteral("AJUSTE 2101"));
    addNovelty(10, 2, QDate(2026, 3, 31), QStringLiteral("docentes - asignatura 101   "));
    addNovelty(10, 3, QDate(2026, 2, 28), QStringLiteral("Docentes - Asignatura 101"));
    runAll();
    // Number 1 stays although 2101 contains 101. Number 2 goes: case and trailing blanks do not
    // matter in the comparison. Number 3 has the same text but another payment date, so it stays,
    // and the new novelty takes 4, one above the highest number left.
    EXPECT_EQ(novelties(),
              (QStringList{"1001|C1|10|1|2026-03-31|100|1|0||AJUSTE 2101|D",
                           "1001|C1|10|3|2026-02-28|100|1|0||Docentes - Asignatura 101|D",
                           "1001|C1|10|4|2026-03-31|100|8|200|100|Docentes - Asignatura 101|D"}));
}

TEST_P(TeacherNovelties, TheNextNumberFollowsTheHighestOfTheKey) {
    addLine(Line{});
    // The January row is not replaced, as its payment date differs, yet its 7 counts for the
    // numbering, so the new row gets 8. The 20 belongs to concept 11 and has no effect on concept
    // 10.
    addNovelty(10, 7, QDate(2026, 1, 31), QStringLiteral("Docentes - Asignatura MAT06"));
    addNovelty(11, 20, QDate(2026, 1, 31), QStringLiteral("otra"));
    runAll();
    const auto r =
        rows(QStringLiteral("SELECT sec_conc FROM NM_NOVED WHERE cod_conc = 10 AND fec_pago = ?"),
             {day(2026, 3, 31)});
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0][0].toInt(), 8);
}

TEST_P(TeacherNovelties, SequenceNumbers) {
    struct Case {
        const char* name;
        QList<int> inUse;
        int expected; // 0: an error
    };
    // Numbers start at 1, which leaves 0 free to mark an error. The last number is 32767, the
    // highest a 16-bit integer holds.
    const Case cases[] = {
        {"none yet", {}, 1},
        {"highest 7", {3, 7}, 8},
        {"32766 leaves one", {32766}, 32767},
        {"32767 is the last", {32767}, 0},
    };
    // Secuencial() takes the employee and contract from the current record of this list, so the
    // list has to be open and on a row before the direct calls.
    module->QryNmDhodo->open();
    ASSERT_FALSE(module->QryNmDhodo->isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM NM_NOVED"));
        for (const int n : c.inUse)
            addNovelty(10, n, QDate(2026, 1, 31), QStringLiteral("x"));
        if (c.expected) {
            module->Secuencial(10);
            EXPECT_EQ(module->gSmSecConc, c.expected);
            continue;
        }
        // A catch block is used because the message is examined, not just the type. ADD_FAILURE()
        // throws no exception of its own here, so a missing error is reported and does not pass
        // for the expected one.
        try {
            module->Secuencial(10);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            // Regression: the number wrapped to -32768.
            EXPECT_TRUE(e.message().contains(QStringLiteral("empleado 1001")));
            // The comma belongs to the check: a contract number padded with blanks would not be
            // followed by it directly.
            EXPECT_TRUE(e.message().contains(QStringLiteral("contrato C1,")));
            EXPECT_TRUE(e.message().contains(QStringLiteral("concepto 10")));
        }
    }
}

TEST_P(TeacherNovelties, AFailureKeepsWhatWasWrittenBefore) {
    // This line starts in February and the faulty one on 2 March, so this one is processed first.
    // Its 2 working Mondays of 2 hours give the 4 hours that have to remain after the weekday "x"
    // stops the teacher.
    addLine(Line{});
    addLine(Line{.subject = QStringLiteral("ESP07"),
                 .from = QDate(2026, 3, 2),
                 .weekday = QStringLiteral("x")});
    inputs.validate = true;
    const QStringList log = runAll();
    // The next line reads log[0], so an empty log has to end the test here.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("1001: "))) << log[0].toStdString();
    EXPECT_EQ(written(), QStringList{"10|100|4|100|100|Docentes - Asignatura MAT06"});
}

VARNEL_INSTANTIATE_DB_TEST(TeacherNovelties);

} // namespace
} // namespace varnel
