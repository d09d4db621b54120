/*
 * Supplies the fixed data of a school and writes it as rows through SchoolRows. writeSchoolCompany
 * lays down what a company needs, from its own row to two years of calendars, weeks and periods;
 * writeTeacher adds one teacher with contracts, assignments and timetable lines. The smaller
 * functions give callers subjects, contract numbers and distinct lines for building such teachers.
 * Nothing is flushed here, so with a batched writer the caller must do it.
 */
#include "school_shape.h"

#include "colombian_holidays.h"

#include <QBuffer>
#include <QImage>
#include <QSet>

#include <cmath>
#include <tuple>

namespace varnel::setup {

namespace {

struct Category {
    int code;
    QString name;
    double hourValue;
};

// Codes must run from 1 without gaps, because categoryCount() is also taken as the highest code. A
// code 5 here would give an hour value to kCategoryWithoutValue, which relies on being absent.
const QList<Category>& categories() {
    static const QList<Category> list = {
        {1, QStringLiteral("AUXILIAR"), 21500},
        {2, QStringLiteral("ASISTENTE"), 26800},
        {3, QStringLiteral("ASOCIADO"), 32400},
        {4, QStringLiteral("TITULAR"), 38900},
    };
    return list;
}

// A shield with an open book, drawn pixel by pixel (no font or paint device needed).
QByteArray schoolLogo() {
    const int width = 240;
    const int height = 150;
    QImage image(width, height, QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb navy = qRgb(0x1f, 0x3a, 0x68);
    const QRgb gold = qRgb(0xf2, 0xc1, 0x4e);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QRgb colour = white;
            // Scaled distances from the centre (120, 80) of an ellipse with radii 50 and 62. The
            // shield's sides are straight down to y = 80; below, the ellipse rounds them off to a
            // tip at y = 142.
            const double dx = (x - 120) / 50.0;
            const double dy = (y - 80) / 62.0;
            const bool shield =
                x >= 70 && x <= 170 && y >= 12 && (y <= 80 || dx * dx + dy * dy <= 1.0);
            if (shield) {
                colour = navy;
                // Two pages that rise towards the outer edges, split by the spine.
                const int fromSpine = std::abs(x - 120);
                // Integer division raises the page one pixel for every five away from the spine:
                // 62 at the centre, 62 - 36 / 5 = 55 at the outer edge.
                const int top = 62 - fromSpine / 5;
                if (fromSpine >= 3 && fromSpine <= 36 && y >= top && y <= top + 38)
                    colour = gold;
            }
            image.setPixel(x, y, colour);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

int categoryCount() {
    return int(categories().size());
}

// An unknown category answers 0, which makes the salary in writeTeacher 0 too.
double categoryHourValue(int category) {
    for (const Category& c : categories())
        if (c.code == category)
            return c.hourValue;
    return 0;
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

const QStringList& subjectsOfLevel(int level) {
    static const QStringList lower = {
        QStringLiteral("MAT"), QStringLiteral("ESP"), QStringLiteral("ING"), QStringLiteral("CNA"),
        QStringLiteral("SOC"), QStringLiteral("EFI"), QStringLiteral("ART"), QStringLiteral("TEC"),
        QStringLiteral("ETI"), QStringLiteral("REL"),
    };
    static const QStringList upper = {
        QStringLiteral("MAT"), QStringLiteral("ESP"), QStringLiteral("ING"), QStringLiteral("FIS"),
        QStringLiteral("QUI"), QStringLiteral("FIL"), QStringLiteral("ECO"), QStringLiteral("TEC"),
    };
    // Only 130 gets the upper pool; any other number falls to the lower one.
    return level == 130 ? upper : lower;
}

QList<SchoolLine> withDistinctLines(QList<SchoolLine> lines, int count, int attempts,
                                    const std::function<SchoolLine()>& next) {
    const auto key = [](const SchoolLine& l) {
        return l.subject.value_or(QString()) + u'/' + l.group + u'/' + l.weekday;
    };
    QSet<QString> seen;
    for (const SchoolLine& l : lines)
        seen.insert(key(l));
    // The target includes the lines passed in: 2 lines and a count of 3 give 5. Repeats use up
    // attempts as well, so the result may be shorter than asked when `next` keeps drawing known
    // combinations.
    const qsizetype wanted = lines.size() + count;
    for (int attempt = 0; lines.size() < wanted && attempt < attempts; ++attempt) {
        SchoolLine line = next();
        if (seen.contains(key(line)))
            continue;
        seen.insert(key(line));
        lines.append(std::move(line));
    }
    return lines;
}

// The teacher's number is padded but not cut: night, 2026, teacher 42 and 5 digits give
// "HN2026-00042", while a longer number widens the result.
QString contractNumber(Shift shift, int year, int teacher, int digits) {
    const QString prefix = shift == Shift::Day     ? QStringLiteral("HC")
                           : shift == Shift::Night ? QStringLiteral("HN")
                                                   : QStringLiteral("HS");
    return QStringLiteral("%1%2-%3").arg(prefix).arg(year).arg(teacher, digits, 10,
                                                               QLatin1Char('0'));
}

AssignmentRow hourlyAssignment(int company, double id, const QString& contract, Shift shift,
                               int costCentre, const QDate& ends, int category, int weeklyHours,
                               double salary, const QString& indicator) {
    const QString position = shift == Shift::Day     ? QStringLiteral("DOCHC")
                             : shift == Shift::Night ? QStringLiteral("DOCNO")
                                                     : QStringLiteral("DOCSA");
    // Values match AssignmentRow's members by position. Neighbours such as costCentre and
    // payrollType both accept an int, so a swap would still compile.
    return {company, id,       contract,    position, costCentre, 1, QStringLiteral("A"),
            ends,    category, weeklyHours, salary,   indicator};
}

RowStamp demoStamp(int year) {
    return {QStringLiteral("DEMO"), QDateTime(QDate(year, 1, 2), QTime(8, 0))};
}

SchoolCompanySummary writeSchoolCompany(SchoolRows& rows, int year, int code, const QString& name,
                                        const QString& taxId) {
    SchoolCompanySummary summary;
    rows.add(CompanyRow{code, name, taxId, 170, schoolLogo()});
    rows.add(PayrollParametersRow{code, kDemoTransportConcept});

    // `rows` may already hold other companies' categories, so only the increase belongs to this
    // one.
    const int categoriesBefore = rows.rows(QStringLiteral("NM_DCADO"));
    for (const Category& c : categories())
        rows.add(CategoryRow{code, c.code, c.name, c.hourValue});
    summary.categories = rows.rows(QStringLiteral("NM_DCADO")) - categoriesBefore;

    rows.add(ProcessGroupRow{code, kWeekdayGroup, QStringLiteral("DOCENTES HORA CATEDRA"),
                             kDemoWeekdayCalendar, kWeekdayCalendarInitials, kMonthlyPeriods});
    rows.add(ProcessGroupRow{code, kSaturdayGroup, QStringLiteral("DOCENTES JORNADA SABATINA"),
                             kDemoSaturdayCalendar, kSaturdayCalendarInitials, kMonthlyPeriods});
    summary.processGroups = 2;

    // Both calendars, every day of the two years: H working weekday, S Saturday, D Sunday,
    // F public holiday.
    QSet<QDate> holidays;
    for (int y = year; y <= year + 1; ++y)
        for (const QDate& d : colombianHolidays(y))
            holidays.insert(d);
    summary.holidays = int(holidays.size());
    const QDate last(year + 1, 12, 31);
    for (const auto& [type, initials, lastWorkingWeekday] :
         {std::tuple{kDemoWeekdayCalendar, kWeekdayCalendarInitials, 5},
          std::tuple{kDemoSaturdayCalendar, kSaturdayCalendarInitials, 6}}) {
        for (QDate d(year, 1, 1); d <= last; d = d.addDays(1)) {
            const int weekday = d.dayOfWeek();
            const bool holiday = holidays.contains(d);
            // The holiday test comes first, so a holiday on a Sunday is F, not D. The kind is the
            // same in both calendars: an ordinary Saturday is S in each, but working only in the
            // Saturday one.
            const QString kind = holiday        ? QStringLiteral("F")
                                 : weekday == 7 ? QStringLiteral("D")
                                 : weekday == 6 ? QStringLiteral("S")
                                                : QStringLiteral("H");
            rows.add(CalendarDayRow{code, type, initials, d, kind,
                                    !holiday && weekday <= lastWorkingWeekday});
            ++summary.calendarDays;
        }
    }

    // Payroll weeks run Monday to Sunday and belong to the month they start in.
    QDate monday(year, 1, 1);
    // Steps to the first Monday on or after 1 January. In 2026 that day is a Thursday (4), so (8 -
    // 4) % 7 = 4 leads to 5 January; the days before it get no week.
    monday = monday.addDays((8 - monday.dayOfWeek()) % 7);
    // Only the start is tested, so the last week can end in January of the year after.
    for (; monday.year() <= year + 1; monday = monday.addDays(7)) {
        rows.add(PayrollWeekRow{code, monday.year(), monday.month(), monday, monday.addDays(6)});
        ++summary.payrollWeeks;
    }

    for (int y = year; y <= year + 1; ++y)
        for (int m = 1; m <= 12; ++m) {
            const QDate first(y, m, 1);
            rows.add(
                PayrollPeriodRow{code, kMonthlyPeriods, first, first.addMonths(1).addDays(-1)});
            ++summary.payrollPeriods;
        }
    return summary;
}

// The two flags leave out just their own row: assignments and lines are written even without the
// employee or contract row. `weeklyHours` is asked once per contract, for both the hours and the
// salary.
void writeTeacher(SchoolRows& rows, int company, const SchoolTeacher& teacher,
                  const std::function<int(const SchoolContract&)>& weeklyHours) {
    if (teacher.hasEmployeeRow)
        rows.add(EmployeeRow{company, teacher.id, teacher.givenNames, teacher.surnames});
    for (const SchoolContract& contract : teacher.contracts) {
        const int hours = weeklyHours(contract);
        if (contract.hasRow)
            rows.add(
                ContractRow{company, teacher.id, contract.number, contract.indicator,
                            contract.start, contract.end, contract.left,
                            contract.shift == Shift::Saturday ? kSaturdayGroup : kWeekdayGroup});
        // The cost centre is the first line's, or 0 without lines, as front() needs a non-empty
        // list. For the salary, 20 hours in category 1 give 20 * 21500 * 4 = 1720000.
        rows.add(hourlyAssignment(company, teacher.id, contract.number, contract.shift,
                                  contract.lines.isEmpty() ? 0 : contract.lines.front().costCentre,
                                  contract.end, contract.category, hours,
                                  hours * categoryHourValue(contract.category) * 4,
                                  contract.indicator));
        // Copied, so the caller's teacher stays unchanged when the line's company, id and contract
        // are overwritten.
        for (SchoolLine line : contract.lines) {
            line.company = company;
            line.id = teacher.id;
            line.contract = contract.number;
            rows.add(line);
        }
    }
}

} // namespace varnel::setup
