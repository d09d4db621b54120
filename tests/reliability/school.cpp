/*
 * Builds the small schools that the reliability tests run over and writes them to the database. A
 * School holds its dates as day offsets and its teachers, timetable lines and earlier novelties as
 * plain values; installSchool turns these into table rows for one company, replacing that
 * company's former school in one transaction. The company rows come from installSchoolCompany,
 * which has to be called beforehand. fiveTeacherSchool gives a fixed example, and showValue prints
 * any school in readable form.
 */
#include "tests/reliability/school.h"

#include "resources/demo/school_rows.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <tuple>

namespace varnel::test {

namespace {

// The tables a school lives in, children before parents.
const char* const kSchoolTables[] = {"NM_NOVED", "NM_DDHOD", "NM_DHODO", "NM_CONTR",
                                     "BI_EMPLE", "GN_CALEN", "NM_SEMHN", "NM_PERIO",
                                     "NM_PARCO", "NM_DCADO", "NM_GPROT", "GN_DLOGE"};

// Who wrote the rows of a test's school: another process, at the start of the year.
RowStamp otherProcess() {
    return {QStringLiteral("OTRO"), QDateTime(QDate(kSchoolYear, 1, 2), QTime(0, 0))};
}

} // namespace

// The day is held to the length of the month, so a processDay of 31 in April gives the 30th.
QDate School::processDate() const {
    return QDate(kSchoolYear, month, std::min(processDay, monthStart().daysInMonth()));
}

// The earlier of the process date and the end of the assignment. An assignment without an end, or
// ending on or after the process date, is paid at the process date.
QDate School::paymentDate(const Teacher& t) const {
    const QDate p = processDate();
    if (t.assignmentEnds && day(*t.assignmentEnds) < p)
        return day(*t.assignmentEnds);
    return p;
}

// Only inserts and removes nothing first, so it is meant to be called once per company on a new
// database. For company 2 the name becomes "COLEGIO 2".
void installSchoolCompany(const DbContext& ctx, int company) {
    QSqlDatabase db = ctx.db();
    SchoolRows rows(db, ctx.dialect(), std::nullopt, SchoolRows::Sending::AtOnce,
                    QStringLiteral("School company"));
    rows.add(CompanyRow{company,
                        QStringLiteral("COLEGIO %1").arg(company),
                        QStringLiteral("900000000-%1").arg(company),
                        170,
                        {}});
    // The program row is shared by the companies, so the second call finds the table filled and
    // does not add it again.
    if (ctx.scalar(QStringLiteral("SELECT COUNT(*) FROM GN_PROGR")).toInt() == 0)
        rows.add(ProgramRow{QStringLiteral("VNmDphdn"),
                            QStringLiteral("PROCESO DE HORARIO DOCENTES A NOVEDADES")});
}

void installSchool(const DbContext& ctx, const School& s, int company) {
    QSqlDatabase db = ctx.db();
    db.transaction();
    // Only this company's rows go, so a school installed for the other company stays. The order of
    // the table list matters: rows that refer to others are deleted before those they refer to.
    for (const char* table : kSchoolTables)
        ctx.exec(QStringLiteral("DELETE FROM %1 WHERE COD_EMPR = %2")
                     .arg(QLatin1String(table))
                     .arg(company));

    SchoolRows rows(db, ctx.dialect(), otherProcess(), SchoolRows::Sending::Batched,
                    QStringLiteral("Test school"));
    rows.add(CategoryRow{company, 1, std::nullopt, 25.0});
    rows.add(CategoryRow{company, 2, std::nullopt, 0.0});
    rows.add(CategoryRow{company, 3, std::nullopt, 12.5});
    rows.add(ProcessGroupRow{company, 1, std::nullopt, 1, QStringLiteral("HC"), 1});
    if (s.hasSubsidyConcept)
        rows.add(PayrollParametersRow{company, kSubsidyConcept});

    const QDate first = s.monthStart();
    // The calendar reaches two weeks past both ends of the month, for payroll weeks that cross
    // them. For April the offsets run from -14 to 43, which is 58 days.
    for (int offset = -14; offset < first.daysInMonth() + 14; ++offset) {
        const QDate d = s.day(offset);
        const bool holiday =
            std::find(s.holidays.begin(), s.holidays.end(), offset) != s.holidays.end();
        // A holiday is marked "F" and is never a working day, even on a Saturday when Saturdays
        // work. A plain weekend day keeps "H" and differs from a weekday only in the last value.
        rows.add(CalendarDayRow{
            company, 1, QStringLiteral("HC"), d,
            holiday ? QStringLiteral("F") : QStringLiteral("H"),
            !holiday && (d.dayOfWeek() <= 5 || (s.saturdaysWork && d.dayOfWeek() == 6))});
    }
    // The weeks follow one another without a gap: from a start of -3 the first covers offsets -3
    // to 3 and the second 4 to 10.
    for (int w = 0; w < s.weekCount; ++w)
        rows.add(PayrollWeekRow{company, kSchoolYear, s.month, s.day(s.weeksStart + 7 * w),
                                s.day(s.weeksStart + 7 * w + 6)});
    // The months before and after get periods too, since novelties and assignment ends can lie
    // outside the school's month. Halves split after the 15th, so April gives 1 to 15 and 16 to
    // 30.
    for (int m = -1; m <= 1; ++m) {
        const QDate start = first.addMonths(m);
        const QDate end = start.addDays(start.daysInMonth() - 1);
        if (s.halfMonthPeriods) {
            rows.add(PayrollPeriodRow{company, 1, start, start.addDays(14)});
            rows.add(PayrollPeriodRow{company, 1, start.addDays(15), end});
        } else {
            rows.add(PayrollPeriodRow{company, 1, start, end});
        }
    }

    // Employees already written: one with two contracts appears twice among the teachers but may
    // have only one employee row.
    std::set<double> named;
    // RMT_HORA of the line before: the numbers follow those of the other company's lines.
    int key = ctx.scalar(QStringLiteral("SELECT MAX(RMT_HORA) FROM NM_DDHOD")).toInt();
    for (const Teacher& t : s.teachers) {
        if (t.hasContract)
            rows.add(ContractRow{company, t.id, t.contract, t.state, s.day(t.hired), s.day(t.ends),
                                 std::nullopt, 1});
        AssignmentRow assignment;
        assignment.company = company;
        assignment.id = t.id;
        assignment.contract = t.contract;
        assignment.costCentre = t.costCentre;
        if (t.assignmentEnds)
            assignment.ends = s.day(*t.assignmentEnds);
        assignment.category = t.category;
        rows.add(assignment);
        if (named.insert(t.id).second)
            rows.add(
                EmployeeRow{company, t.id, QStringLiteral("Nombre"), QStringLiteral("Apellido")});
        // The lines are numbered in their order but stored in the reverse one, as a timetable
        // edited over the years leaves them: no result may depend on how the database keeps
        // them.
        const int firstKey = key + 1;
        // Reserves the whole block of numbers before the loop counts down through it. From a key
        // of 0, three lines are stored as 3, 2, 1 and the next teacher starts at 4.
        key += int(t.lines.size());
        // The index is signed so that it can pass below 0 and end the loop; a teacher without
        // lines starts at -1 and adds nothing.
        for (int i = int(t.lines.size()) - 1; i >= 0; --i) {
            const TimetableLine& l = t.lines[std::size_t(i)];
            rows.add(TimetableLineRow{company, t.id, t.contract, l.conceptCode, l.dayHours,
                                      l.nightHours, l.costCentre, l.subject, QStringLiteral("G1"),
                                      s.day(l.from), s.day(l.to), l.weekday, l.percent, l.franchise,
                                      firstKey + i});
        }
    }

    std::set<std::tuple<double, QString, int, int>> taken;
    int nextSequence = 1;
    for (const EarlierNovelty& n : s.earlier) {
        // An index beyond the teachers throws here, before the commit.
        const Teacher& t = s.teachers.at(n.teacher);
        QDate paid = s.processDate();
        switch (n.paid) {
        case EarlierNovelty::Paid::AtPaymentDate:
            paid = s.paymentDate(t);
            break;
        case EarlierNovelty::Paid::AtProcessDate:
            break;
        case EarlierNovelty::Paid::LastMonth:
            paid = first.addDays(-1);
            break;
        case EarlierNovelty::Paid::MidMonth:
            paid = first.addDays(9);
            break;
        }
        // Sequence numbers are unique per key: another process never reuses one.
        int sequence = nextSequence;
        // The insert both tests and reserves the number. With six novelties of one key the first
        // five take 1 to 5; the sixth starts again at 1, finds those taken and ends at 6.
        while (!taken.insert({t.id, t.contract, n.conceptCode, sequence}).second)
            ++sequence;
        // Starting numbers go round from 1 to 5, so novelties of different keys do not all begin
        // at 1.
        nextSequence = sequence % 5 + 1;
        rows.add(NoveltyRow{company, t.id, t.contract, n.conceptCode, sequence, paid, n.quantity, 0,
                            n.atAssignmentCostCentre ? t.costCentre : 300, n.observation, n.state});
    }
    // Batched rows can still be waiting here; they have to be sent before the commit to be part of
    // the transaction.
    rows.flush();
    if (!db.commit())
        throw std::runtime_error(db.lastError().text().toStdString());
}

// Five teachers with the weeks validated and the subsidy paid; every line pays something.
School fiveTeacherSchool() {
    School s;
    s.month = 4;
    s.processDay = 30;
    s.holidays = {2, 3}; // Thursday and Friday of Holy Week
    s.weeksStart = -3;   // Monday 30 March
    s.weekCount = 5;
    s.first = RunOptions{4, true, true};
    s.second = s.first;
    const QString subjects[] = {QStringLiteral("MAT06"), QStringLiteral("ESP07"),
                                QStringLiteral("FIS10")};
    for (int i = 0; i < 5; ++i) {
        Teacher t;
        t.id = 1001 + i;
        t.costCentre = i % 2 ? 200 : 100;
        t.category = i == 4 ? 3 : 1;
        // The teachers get 1, 2, 3, 1 and 2 lines, nine in all, so single and multiple lines both
        // occur.
        for (int j = 0; j < 1 + i % 3; ++j) {
            TimetableLine l;
            l.conceptCode = j % 2 ? 11 : 10;
            l.dayHours = 2;
            l.nightHours = j;
            l.costCentre = t.costCentre;
            l.subject = subjects[(i + j) % 3];
            l.from = -60;
            l.to = 200;
            // Steps of two within five keep a teacher's lines on different weekdays: the third
            // teacher has 3, 5 and 2.
            l.weekday = QString::number(1 + (i + 2 * j) % 5);
            t.lines.push_back(l);
        }
        s.teachers.push_back(t);
    }
    return s;
}

// Names only the options that are on, as in "weeks 4, validate weeks, subsidy".
std::ostream& operator<<(std::ostream& os, const RunOptions& o) {
    return os << "weeks " << o.weeks << (o.validateWeeks ? ", validate weeks" : "")
              << (o.subsidy ? ", subsidy" : "");
}

// Writes offsets as real dates, so a printed school can be checked against the database rows
// without working them out.
void showValue(const School& s, std::ostream& os) {
    const auto date = [&](int offset) { return s.day(offset).toString(Qt::ISODate).toStdString(); };
    os << "\n  month " << kSchoolYear << "-" << s.month << ", process date "
       << s.processDate().toString(Qt::ISODate).toStdString()
       << (s.saturdaysWork ? ", Saturdays work" : "") << ", holidays";
    for (int h : s.holidays)
        os << " " << date(h);
    os << "\n  payroll weeks: " << s.weekCount << " from " << date(s.weeksStart)
       << (s.halfMonthPeriods ? ", half-month periods" : ", monthly periods")
       << (s.hasSubsidyConcept ? "" : ", no subsidy concept") << "\n  first run: " << s.first
       << "; second run: " << s.second << "\n";
    for (const Teacher& t : s.teachers) {
        os << "  teacher " << t.id << " contract " << t.contract.toStdString() << " category "
           << t.category << " cost centre " << t.costCentre;
        if (t.hasContract)
            os << " state '" << t.state.toStdString() << "' " << date(t.hired) << ".."
               << date(t.ends);
        else
            os << " without contract row";
        os << ", assignment ends " << (t.assignmentEnds ? date(*t.assignmentEnds) : "null") << "\n";
        for (const TimetableLine& l : t.lines) {
            // An absent number prints as null, which keeps it apart from a real 0.
            const auto number = [](const std::optional<int>& n) {
                return n ? std::to_string(*n) : std::string("null");
            };
            os << "    line concept " << number(l.conceptCode) << " "
               << (l.subject ? "'" + l.subject->toStdString() + "'" : std::string("null")) << " cc "
               << l.costCentre << " day " << l.weekday.toStdString() << " hours "
               << number(l.dayHours) << "+" << number(l.nightHours) << " " << l.percent << "% "
               << date(l.from) << ".." << date(l.to) << " franchise " << l.franchise.toStdString()
               << "\n";
        }
    }
    // Indexed by the value of EarlierNovelty::Paid, so the texts must keep the order of its
    // enumerators, and a new one needs an entry here.
    static const char* const kPaid[] = {"payment date", "process date", "last month", "mid-month"};
    for (const EarlierNovelty& n : s.earlier)
        os << "  earlier novelty of teacher " << s.teachers.at(n.teacher).id << " concept "
           << n.conceptCode << " at " << kPaid[int(n.paid)] << " '" << n.observation.toStdString()
           << "' state " << n.state.toStdString() << " quantity " << n.quantity
           << (n.atAssignmentCostCentre ? "" : " other cost centre") << "\n";
}

} // namespace varnel::test
