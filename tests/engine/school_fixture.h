/*
 * Builds the school that the engine's database tests run on. SetUp() writes parameters,
 * categories, calendar, payroll weeks, periods and one teacher through SchoolRows and sets the
 * process date. A test then adds its own teachers, timetable lines and novelties with the add
 * functions before it runs the module. Rows are sent at once, so a query sees them without a
 * further call.
 */
#pragma once

#include "tests/engine/engine_fixture.h"

#include "resources/demo/school_rows.h"

#include <memory>

#include <optional>

namespace varnel::test {

// One teacher (1001, contract "C1", category 1 at 25 an hour) of company 1 in March 2026.
// Calendar "HC": Monday to Friday, Monday 9 March a holiday. Payroll weeks of March: 2 to 22
// (three weeks, three Mondays). Period: the month. Subsidy conceptCode 40.
class SchoolTest : public EngineTest {
protected:
    static constexpr double kTeacher = 1001;

    // Left as it is, a line means 2 day hours on Mondays under concept 10, from February to
    // November. An empty conceptCode, day, night or subject stands for a null in the row.
    struct Line {
        std::optional<int> conceptCode = 10;
        std::optional<int> day = 2;
        std::optional<int> night = 0;
        int costCentre = 100;
        std::optional<QString> subject = QStringLiteral("MAT06");
        QDate from{2026, 2, 1};
        QDate to{2026, 11, 30};
        QString weekday = QStringLiteral("1");
        double percent = 100;
        QString franchise = QStringLiteral("A");
        std::optional<int> key = {}; // RMT_HORA; none: the database numbers the line
    };

    void SetUp() override {
        EngineTest::SetUp();
        // The base class may have skipped or failed the test already, and then there may be no
        // database to fill.
        if (IsSkipped() || HasFatalFailure())
            return;
        school = std::make_unique<SchoolRows>(
            m_db, dialect(),
            RowStamp{QStringLiteral("OTRO"), QDateTime(QDate(2026, 1, 2), QTime(0, 0))},
            SchoolRows::Sending::AtOnce, QStringLiteral("Engine school"));
        school->add(PayrollParametersRow{1, 40});
        school->add(CategoryRow{1, 1, std::nullopt, 25});
        // Category 2 pays 0 an hour, for the case in which no novelty is to be written.
        school->add(CategoryRow{1, 2, std::nullopt, 0});
        school->add(ProcessGroupRow{1, 1, std::nullopt, 1, QStringLiteral("HC"), 1});
        // Monday 2 March becomes a working day; Saturday 7 March and Monday 9 March do not.
        for (QDate d(2026, 2, 1); d <= QDate(2026, 4, 30); d = d.addDays(1))
            school->add(CalendarDayRow{1, 1, QStringLiteral("HC"), d, QStringLiteral("H"),
                                       d.dayOfWeek() <= 5 && d != QDate(2026, 3, 9)});
        // The weeks run from 2 to 8, 9 to 15 and 16 to 22. Their Mondays are the 2nd, the 9th and
        // the 16th, of which validation counts two.
        for (const int first : {2, 9, 16})
            school->add(
                PayrollWeekRow{1, 2026, 3, QDate(2026, 3, first), QDate(2026, 3, first + 6)});
        for (const int month : {2, 3, 4}) {
            const QDate start(2026, month, 1);
            // A month ahead and a day back gives the last day whatever the month's length: 28
            // February, 31 March, 30 April.
            school->add(PayrollPeriodRow{1, 1, start, start.addMonths(1).addDays(-1)});
        }
        addTeacher(kTeacher, QStringLiteral("C1"));
        setProcessDate(2026, 3, 31);
    }

    void TearDown() override {
        // The rows object was built on m_db, so it goes before the base class tears down. After a
        // skipped SetUp() it is null and reset() does nothing.
        school.reset();
        EngineTest::TearDown();
    }

    // Writes a contract and its assignment. The state goes into both, the end date into the
    // contract alone. The same id with another contract gives a teacher with two contracts.
    void addTeacher(double id, const QString& contract, int category = 1,
                    QDate hired = {2026, 1, 1}, QDate ends = {2026, 12, 31}, int company = 1,
                    const QString& state = QStringLiteral("A")) {
        school->add(ContractRow{company, id, contract, state, hired, ends, std::nullopt, 1});
        AssignmentRow assignment;
        assignment.company = company;
        assignment.id = id;
        assignment.contract = contract;
        assignment.costCentre = 100;
        assignment.ends = QDate(2026, 12, 31);
        assignment.category = category;
        assignment.indicator = state;
        school->add(assignment);
    }

    void addLine(const Line& l, double teacher = kTeacher,
                 const QString& contract = QStringLiteral("C1")) {
        school->add(TimetableLineRow{1, teacher, contract, l.conceptCode, l.day, l.night,
                                     l.costCentre, l.subject, QStringLiteral("G1"), l.from, l.to,
                                     l.weekday, l.percent, l.franchise, l.key});
    }

    // A novelty of another kind, written as another process would.
    void addNovelty(int conceptCode, int sequence, const QDate& payment, const QString& observation,
                    double quantity = 1, const QString& state = QStringLiteral("D"),
                    double teacher = kTeacher, const QString& contract = QStringLiteral("C1"),
                    int costCentre = 100) {
        school->add(NoveltyRow{1, teacher, contract, conceptCode, sequence, payment, quantity, 0,
                               costCentre, observation, state});
    }

    std::unique_ptr<SchoolRows> school; // the fixture's rows, in the database at once
};

} // namespace varnel::test
