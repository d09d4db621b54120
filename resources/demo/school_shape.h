#pragma once

// A school of the demo's shape, which the demo company and the load school both are: its year,
// categories, shifts and subjects, its teachers with their contracts and timetables, and how
// they are written through SchoolRows. The two models differ only in how they choose their
// teachers.

#include "resources/demo/demo_company.h"
#include "resources/demo/school_rows.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace varnel::setup {

constexpr int kCategoryWithoutValue = 5; // NM_DCADO has no such category
inline const QString kWeekdayCalendarInitials = QStringLiteral("HC");
inline const QString kSaturdayCalendarInitials = QStringLiteral("SB");
constexpr int kMonthlyPeriods = 1; // NM_PERIO.COD_PARE of the month's periods
constexpr int kWeekdayGroup = 1;   // NM_GPROT of the weekday calendar
constexpr int kSaturdayGroup = 2;  // and of the Saturday one

// The stamp of every row the demo writes: user DEMO on 2 January of its year, 8:00, so that two
// demos of one year are identical.
RowStamp demoStamp(int year);

// The school year February to November, in two terms.
struct SchoolYear {
    explicit SchoolYear(int y)
        : year(y)
        , start(y, 2, 2)
        , firstTermEnd(y, 6, 19)
        , secondTermStart(y, 7, 6)
        , end(y, 11, 27)
        , contractStart(y, 2, 1)
        , contractEnd(y, 11, 30)
        , runMonthEnd(y, 11, 14) {}
    int year;
    QDate start, firstTermEnd, secondTermStart, end, contractStart, contractEnd;
    QDate runMonthEnd; // a contract that ends within the month the school is run on
};

enum class Shift { Day, Night, Saturday };

// A timetable line as it is written; company, teacher and contract are filled in then.
using SchoolLine = TimetableLineRow;

struct SchoolContract {
    QString number;
    Shift shift = Shift::Day;
    QString indicator = QStringLiteral("A");
    QDate start;
    QDate end;
    std::optional<QDate> left;
    int category = 1;
    bool hasRow = true; // false: the assignment's NM_CONTR row is missing
    QList<SchoolLine> lines;
};

struct SchoolTeacher {
    double id = 0;
    QString givenNames;
    QString surnames;
    bool hasEmployeeRow = true;
    QList<SchoolContract> contracts;
};

// The teacher categories are 1 to categoryCount(), each with its hour value; any other has
// none (0).
int categoryCount();
double categoryHourValue(int category);
QString twoDigits(int n);
// The subjects of a day level (110 primary, 120 lower and 130 upper secondary); the lower
// pool serves the night and Saturday cycles too.
const QStringList& subjectsOfLevel(int level);
// `lines` and `count` more from `next`, none alike in subject, group and weekday to another;
// gives up after `attempts` draws.
QList<SchoolLine> withDistinctLines(QList<SchoolLine> lines, int count, int attempts,
                                    const std::function<SchoolLine()>& next);
// "HC2026-007": the shift's prefix, the year and the teacher's number in `digits` digits.
QString contractNumber(Shift shift, int year, int teacher, int digits);

// A school company of the demo's shape for `year` and the next: its GN_EMPRE row with the
// logo, the transport concept (NM_PARCO), the categories, the two process groups and their
// calendars with the Colombian holidays, payroll weeks and periods.
SchoolCompanySummary writeSchoolCompany(SchoolRows& rows, int year, int code, const QString& name,
                                        const QString& taxId);

// An hourly teacher's assignment: the position after the shift, payroll type 1, academic
// period A.
AssignmentRow hourlyAssignment(int company, double id, const QString& contract, Shift shift,
                               int costCentre, const QDate& ends, int category, int weeklyHours,
                               double salary, const QString& indicator);

// A teacher's rows: employee, and for each contract its NM_CONTR row, its assignment (the
// position after the shift, `weeklyHours` of it, paid four weeks a month at the category's
// value) and its lines.
void writeTeacher(SchoolRows& rows, int company, const SchoolTeacher& teacher,
                  const std::function<int(const SchoolContract&)>& weeklyHours);

} // namespace varnel::setup
