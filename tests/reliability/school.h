#pragma once

// A small generated school of company 1 in one month of 2026: calendar, payroll weeks and
// periods, teachers with contracts and timetables, and novelties that were there before the run.

#include "tests/support/db_context.h"

#include <QDate>
#include <QString>

#include <optional>
#include <ostream>
#include <vector>

namespace varnel::test {

constexpr int kSchoolYear = 2026;
constexpr int kSchoolCompany = 1;
constexpr int kSubsidyConcept = 40;

struct RunOptions {
    int weeks = 4;
    bool validateWeeks = false;
    bool subsidy = false;
};

struct TimetableLine {
    std::optional<int> conceptCode = 10; // none: null
    std::optional<int> dayHours;
    std::optional<int> nightHours;
    int costCentre = 100;
    std::optional<QString> subject; // none: null
    int from = 0;                   // days from the first of the month
    int to = 30;
    QString weekday = QStringLiteral("1");
    double percent = 100;
    QString franchise = QStringLiteral("A");
};

struct Teacher {
    double id = 1001;
    QString contract = QStringLiteral("C1");
    int category = 1;
    bool hasContract = true;
    QString state = QStringLiteral("A"); // NM_CONTR.IND_ACTI
    int hired = -60;                     // contract start, days from the first of the month
    int ends = 300;                      // contract end
    std::optional<int> assignmentEnds;   // NM_DHODO.FEC_VENC; none: null
    int costCentre = 100;
    std::vector<TimetableLine> lines;
};

// A novelty that another process, or an earlier run for another date, left.
struct EarlierNovelty {
    enum class Paid { AtPaymentDate, AtProcessDate, LastMonth, MidMonth };
    int teacher = 0; // index into School::teachers
    int conceptCode = 10;
    Paid paid = Paid::AtProcessDate;
    QString observation;
    QString state = QStringLiteral("D");
    double quantity = 1;
    bool atAssignmentCostCentre = true;
};

struct School {
    int month = 3;
    int processDay = 31; // clamped to the month's last day
    bool saturdaysWork = false;
    std::vector<int> holidays; // days from the first of the month
    int weeksStart = 0;        // Monday of the first payroll week, days from the first
    int weekCount = 4;
    bool halfMonthPeriods = false;
    bool hasSubsidyConcept = true;
    std::vector<Teacher> teachers;
    std::vector<EarlierNovelty> earlier;
    RunOptions first;
    RunOptions second;

    QDate monthStart() const { return QDate(kSchoolYear, month, 1); }
    QDate processDate() const;
    // The teacher's payment date: the process date, or the assignment's end when earlier.
    QDate paymentDate(const Teacher& t) const;
    QDate day(int offset) const { return monthStart().addDays(offset); }
};

// Five teachers in April 2026 with the weeks validated and the subsidy paid; every line pays.
School fiveTeacherSchool();

// The company row and the program row that the process window needs; once per database.
void installSchoolCompany(const DbContext& ctx, int company = kSchoolCompany);
// Replaces every row of the company in the school's tables (its error log too) with the school.
void installSchool(const DbContext& ctx, const School& school, int company = kSchoolCompany);

void showValue(const School& school, std::ostream& os);
std::ostream& operator<<(std::ostream& os, const RunOptions& o);

} // namespace varnel::test
