#include "tests/reliability/school_gen.h"

#include <rapidcheck/detail/Configuration.h>
#include <rapidcheck/detail/Results.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace varnel::test {

namespace {

const QStringList kSubjects = {QStringLiteral("MAT06"), QStringLiteral("ESP07"),
                               QStringLiteral("FIS10"), QStringLiteral("ART")};

// Both ends included, over the whole range at every size: a school is small by its counts,
// and a size-scaled range would never reach the late days of a month.
int between(int low, int high) {
    return *rc::gen::resize(100, rc::gen::inRange(low, high + 1));
}
template <class T> T pick(std::initializer_list<T> values) {
    return *(values.begin() + between(0, int(values.size()) - 1));
}
bool chance(int percent) {
    return between(1, 100) <= percent;
}
QString subject() {
    return kSubjects.at(between(0, int(kSubjects.size()) - 1));
}
std::optional<int> hours() {
    if (chance(20))
        return std::nullopt;
    return between(0, 3);
}

// A date around the month: well before, in the month, or well after.
int around(int before, int inMonthLow, int inMonthHigh, int after) {
    switch (between(0, 3)) {
    case 0:
        return before;
    case 1:
    case 2:
        return between(inMonthLow, inMonthHigh);
    default:
        return after;
    }
}

TimetableLine genLine() {
    TimetableLine l;
    l.conceptCode = chance(90) ? std::optional<int>(pick({10, 11})) : std::nullopt;
    l.dayHours = hours();
    l.nightHours = hours();
    l.costCentre = pick({100, 200});
    l.subject = chance(90) ? std::optional<QString>(subject()) : std::nullopt;
    l.from = around(-40, -10, 25, -40);
    l.to = std::max(l.from, around(40, 0, 35, 40));
    l.weekday = chance(90) ? QString::number(between(1, 7)) : pick({"0", "8"});
    // Percentages with a half, which the novelty keeps as a whole number.
    l.percent = pick({100.0, 100.0, 50.0, 0.0, 62.5, 12.5});
    l.franchise = chance(90) ? QStringLiteral("A") : QStringLiteral("B");
    return l;
}

Teacher genTeacher(int index) {
    Teacher t;
    t.id = 1001 + index;
    t.category = pick({1, 1, 3, 2});
    const int state = between(0, 9);
    t.hasContract = state != 9;
    t.state = state < 6   ? QStringLiteral("A")
              : state < 7 ? QStringLiteral("I")
              : state < 8 ? QStringLiteral("R")
                          : QStringLiteral("i");
    t.hired = around(-90, -3, 20, -90);
    t.ends = std::max(t.hired, around(300, 5, 34, 300));
    // Now and then an assignment that ended before the month (or on its first day): the
    // payment date is then in an earlier month, whose run may have been paid.
    if (chance(70))
        t.assignmentEnds = chance(20) ? pick({-1, 0, -16, -31}) : around(300, 5, 27, 300);
    t.costCentre = pick({100, 200});
    const int lines = between(0, 4);
    for (int i = 0; i < lines; ++i)
        t.lines.push_back(genLine());
    return t;
}

// The subsidy text, now and then with the blanks a fixed-width column or another program
// leaves after it.
QString subsidyText() {
    return QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE") +
           (chance(30) ? QStringLiteral("   ") : QString());
}

EarlierNovelty genEarlier(const School& s) {
    EarlierNovelty n;
    n.teacher = between(0, int(s.teachers.size()) - 1);
    const QString code = subject();
    const Teacher& teacher = s.teachers.at(n.teacher);
    switch (between(0, 6)) {
    case 0: // another process's novelty that names a subject under an hour concept
        n.conceptCode = pick({10, 11});
        n.observation = pick({QStringLiteral("Ajuste %1"), QStringLiteral("%1 retroactivo"),
                              QStringLiteral("Docentes - Asignatura %1 manual")})
                            .arg(code);
        break;
    case 1: // an earlier month's hour novelty of this process
        n.conceptCode = pick({10, 11});
        n.observation = QStringLiteral("Docentes - Asignatura ") + code;
        n.paid = EarlierNovelty::Paid::LastMonth;
        return n;
    case 2: // a subsidy row the payroll has taken up: no longer "D"
        n.conceptCode = kSubsidyConcept;
        n.observation = subsidyText();
        n.state = pick({QStringLiteral("P"), QStringLiteral("A")});
        n.quantity = 9;
        break;
    case 3: // a pending subsidy row of an earlier run
        n.conceptCode = kSubsidyConcept;
        n.observation = subsidyText();
        break;
    case 4: // the subsidy text under another concept
        n.conceptCode = pick({10, 41});
        n.observation = subsidyText();
        break;
    case 5: { // what a run wrote for one of the teacher's lines at its payment date, paid or not
        const TimetableLine line =
            teacher.lines.empty()
                ? TimetableLine{}
                : teacher.lines.at(std::size_t(between(0, int(teacher.lines.size()) - 1)));
        n.conceptCode = line.conceptCode.value_or(0);
        n.observation = QStringLiteral("Docentes - Asignatura ") + line.subject.value_or(QString());
        n.paid = EarlierNovelty::Paid::AtPaymentDate;
        n.state = pick({QStringLiteral("D"), QStringLiteral("C")});
        return n;
    }
    default: // unrelated
        n.conceptCode = pick({10, 11, kSubsidyConcept, 50});
        n.observation = QStringLiteral("Bonificación");
        break;
    }
    n.paid = pick({EarlierNovelty::Paid::AtPaymentDate, EarlierNovelty::Paid::AtProcessDate,
                   EarlierNovelty::Paid::LastMonth, EarlierNovelty::Paid::MidMonth});
    n.state = n.state == QLatin1String("D") && chance(30) ? QStringLiteral("P") : n.state;
    n.atAssignmentCostCentre = chance(85);
    return n;
}

RunOptions genOptions() {
    RunOptions o;
    o.weeks = between(1, 5);
    o.validateWeeks = chance(50);
    o.subsidy = chance(50);
    return o;
}

} // namespace

rc::Gen<School> genSchool() {
    return rc::gen::exec([] {
        School s;
        s.month = between(2, 11);
        s.processDay = pick({31, 31, 15, 20, 28});
        s.saturdaysWork = chance(25);
        const int holidays = between(0, 3);
        for (int i = 0; i < holidays; ++i)
            s.holidays.push_back(between(-7, 35));
        // The Monday on or before the first, moved by up to a week either way.
        const int firstWeekday = s.monthStart().dayOfWeek();
        s.weeksStart = -(firstWeekday - 1) + pick({0, 0, 7, -7});
        s.weekCount = pick({4, 5, 4, 0, 3});
        s.halfMonthPeriods = chance(30);
        s.hasSubsidyConcept = chance(90);
        const int teachers = between(1, 4);
        for (int i = 0; i < teachers; ++i) {
            s.teachers.push_back(genTeacher(i));
            // A second contract of the same teacher now and then.
            if (chance(15)) {
                Teacher other = genTeacher(i);
                other.contract = QStringLiteral("C2");
                s.teachers.push_back(other);
            }
        }
        const int earlier = between(0, 4);
        for (int i = 0; i < earlier; ++i)
            s.earlier.push_back(genEarlier(s));
        s.first = genOptions();
        s.second = genOptions();
        return s;
    });
}

void checkGeneratedSchools(const std::string& name, int count,
                           const std::function<void(const School&)>& check) {
    rc::detail::TestParams params = rc::detail::configuration().testParams;
    if (!std::getenv("RC_PARAMS"))
        params.maxSuccess = count;
    rc::detail::TestMetadata metadata;
    metadata.id = metadata.description = name;
    const auto started = std::chrono::steady_clock::now();
    const rc::detail::TestResult result =
        rc::detail::checkTestable([&] { check(*genSchool()); }, metadata, params);
    std::ostringstream message;
    rc::detail::printResultMessage(result, message);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
    std::cout << name << ": " << message.str() << " (" << seconds.count() << " s)" << std::endl;
    EXPECT_TRUE(result.template is<rc::detail::SuccessResult>()) << message.str();
}

} // namespace varnel::test
