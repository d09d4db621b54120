/*
 * Builds a fictitious school in memory and writes it, with a small second company, as rows of the
 * payroll tables. A generator with a fixed seed draws the teachers, their contracts and timetable
 * lines; chosen teachers are then altered so that awkward cases of the timetable process occur.
 * writeDemoCompany sends everything through one SchoolRows, whose running counts fill the summary,
 * and leaves the transaction to its caller. createDemoCompany is such a caller, for a demo on its
 * own.
 */
#include "demo_company.h"

#include "colombian_holidays.h"
#include "resources/demo/school_shape.h"
#include "resources/setup_steps.h"

#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace varnel {

namespace {

const QString kDemoProgram = QStringLiteral("VNmDphdn");
const QString kActive = QStringLiteral("A");
const QString kCompanyName = QStringLiteral("INSTITUTO EDUCATIVO LOS ALMENDROS");
// The given names list has 40 entries too, so no two teachers share one. The shift limits (30 and
// 36) and the fixed indexes of the special cases in buildTeachers assume at least this many.
constexpr int kTeachers = 40;

// Same numbers on every platform and library, unlike the standard distributions.
class Lcg {
public:
    explicit Lcg(quint32 seed)
        : m_state(seed) {}
    // Gives 0 to n - 1; n must be positive, since it is the divisor. The state wraps modulo 2^32,
    // as unsigned arithmetic guarantees.
    int below(int n) {
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of a generator modulo a power of two repeat after short cycles, so the
        // lowest 8 are dropped before the remainder is taken.
        return int((m_state >> 8) % quint32(n));
    }
    // The list must not be empty. A value listed several times is drawn that much more often.
    template <typename T> const T& pick(const QList<T>& list) {
        return list[below(int(list.size()))];
    }

private:
    quint32 m_state;
};

using setup::SchoolYear;
using setup::Shift;
using Contract = setup::SchoolContract;
using Line = setup::SchoolLine;
using Teacher = setup::SchoolTeacher;
using setup::contractNumber;
using setup::kCategoryWithoutValue;
using setup::kMonthlyPeriods;
using setup::kWeekdayCalendarInitials;
using setup::twoDigits;

// One line of a shift, from the teacher's level and subjects.
Line makeLine(Lcg& rng, Shift shift, int level, const QStringList& subjects,
              const SchoolYear& school) {
    // Each call to below advances the one generator that all teachers share. Adding, removing or
    // reordering a draw here changes every line and teacher drawn afterwards.
    Line line;
    const QString subject = subjects[rng.below(int(subjects.size()))];
    const int section = 1 + rng.below(3);
    switch (shift) {
    case Shift::Day: {
        // Two hours fill three of the six places, so about half of the day classes last two hours.
        static const QList<int> hours = {1, 2, 2, 2, 3, 4};
        // Levels: 110 primary (grades 1-5), 120 lower secondary (6-9), 130 upper secondary (10-11).
        const int grade = level == 110   ? 1 + rng.below(5)
                          : level == 120 ? 6 + rng.below(4)
                                         : 10 + rng.below(2);
        line.conceptCode = kDemoDayConcept;
        line.costCentre = level;
        line.subject = subject + twoDigits(grade);
        // Grade 7 and section 2 give group 702, and a subject MAT becomes MAT07. The hand-made
        // lines in buildTeachers use the same pattern.
        line.group = QString::number(grade) + twoDigits(section);
        line.weekday = QString::number(1 + rng.below(5));
        line.dayHours = rng.pick(hours);
        line.nightHours = 0;
        break;
    }
    case Shift::Night: {
        // Cycles run from 3 to 6. Cycle 5 with section 1 gives group C501, and the C before the
        // number keeps night groups apart from the day school's.
        const int cycle = 3 + rng.below(4);
        line.conceptCode = kDemoNightConcept;
        line.costCentre = 140;
        line.subject = subject + QStringLiteral("C") + QString::number(cycle);
        line.group = QStringLiteral("C%1%2").arg(cycle).arg(twoDigits(section));
        line.weekday = QString::number(1 + rng.below(5));
        line.dayHours = 0;
        line.nightHours = 2 + rng.below(2);
        break;
    }
    case Shift::Saturday: {
        const int cycle = 3 + rng.below(4);
        line.conceptCode = kDemoSaturdayConcept;
        line.costCentre = 150;
        line.subject = subject + QStringLiteral("S") + QString::number(cycle);
        line.group = QStringLiteral("S%1%2").arg(cycle).arg(twoDigits(section));
        line.weekday = QStringLiteral("6");
        // Saturday classes count as day hours, 2 to 4 of them, although they have a concept and a
        // cost centre of their own.
        line.dayHours = 2 + rng.below(3);
        line.nightHours = 0;
        break;
    }
    }
    // Of the 20 equally likely values, 0 to 13 give a line for the whole year, 14 to 16 one that
    // ends with the first term, and 17 to 19 one that starts with the second. The two conditions
    // share the limit 17, so a line never starts in the second term and ends in the first.
    const int term = rng.below(20);
    line.from = term < 17 ? school.start : school.secondTermStart;
    line.to = term < 14 || term >= 17 ? school.end : school.firstTermEnd;
    return line;
}

// `count` lines of a shift, no two alike in subject, group and weekday.
QList<Line> makeLines(Lcg& rng, Shift shift, int count, int level, const SchoolYear& school,
                      const QList<Line>& already = {}) {
    // Night and Saturday callers pass level 0, so the pool must have subjects for that level as
    // well; an empty one would make the draw below divide by zero.
    const QStringList& pool = setup::subjectsOfLevel(level);
    // A teacher gives one or two subjects.
    QStringList subjects = {pool[rng.below(int(pool.size()))]};
    // The second draw may hit the same subject again, in which case the teacher still has just
    // one.
    if (rng.below(2) == 1)
        subjects.append(pool[rng.below(int(pool.size()))]);

    // Lines passed in already take part in the comparison, so a drawn line cannot repeat a
    // hand-made one. The lambda draws a fresh candidate from the shared generator at each call.
    return setup::withDistinctLines(already, count, 100,
                                    [&] { return makeLine(rng, shift, level, subjects, school); });
}

// Takes nothing from the generator, so hand-made lines can be added or changed without disturbing
// the drawn data. The weekday is not checked, which lets callers plant codes outside the school
// week.
Line fixedLine(const QString& subject, const QString& group, int costCentre, int weekday, int hours,
               const SchoolYear& school) {
    Line line;
    line.conceptCode = kDemoDayConcept;
    line.costCentre = costCentre;
    line.subject = subject;
    line.group = group;
    line.weekday = QString::number(weekday);
    line.dayHours = hours;
    line.nightHours = 0;
    line.from = school.start;
    line.to = school.end;
    return line;
}

// Works in two passes: first all teachers are drawn alike, then single ones are altered by index.
// The year reaches only dates and contract numbers, not the draws.
QList<Teacher> buildTeachers(const SchoolYear& school) {
    static const QStringList givenNames = {
        QStringLiteral("ANA MARIA"),
        QStringLiteral("CARLOS ANDRES"),
        QStringLiteral("LUZ MARINA"),
        QStringLiteral("JORGE ENRIQUE"),
        QStringLiteral("DIANA CAROLINA"),
        QStringLiteral("JUAN PABLO"),
        QStringLiteral("MARTHA LUCIA"),
        QStringLiteral("LUIS FERNANDO"),
        QStringLiteral("SANDRA MILENA"),
        QStringLiteral("OSCAR IVAN"),
        QStringLiteral("CLAUDIA PATRICIA"),
        QStringLiteral("HERNAN DARIO"),
        QStringLiteral("PAOLA ANDREA"),
        QStringLiteral("FABIO NELSON"),
        QStringLiteral("GLORIA ESPERANZA"),
        QStringLiteral("ANDRES FELIPE"),
        QStringLiteral("NATALIA"),
        QStringLiteral("JAIRO ALBERTO"),
        QStringLiteral("ADRIANA"),
        QStringLiteral("MAURICIO"),
        QStringLiteral("LILIANA"),
        QStringLiteral("EDGAR"),
        QStringLiteral("MONICA"),
        QStringLiteral("WILSON"),
        QStringLiteral("ROCIO"),
        QStringLiteral("GERMAN"),
        QStringLiteral("YOLANDA"),
        QStringLiteral("RICARDO"),
        QStringLiteral("ANGELA MARIA"),
        QStringLiteral("CESAR AUGUSTO"),
        QStringLiteral("BEATRIZ ELENA"),
        QStringLiteral("ALVARO"),
        QStringLiteral("CAMILA"),
        QStringLiteral("SEBASTIAN"),
        QStringLiteral("VIVIANA"),
        QStringLiteral("FREDY ALONSO"),
        QStringLiteral("MARIA DEL PILAR"),
        QStringLiteral("NELSON"),
        QStringLiteral("ESPERANZA"),
        QStringLiteral("JAVIER"),
    };
    static const QStringList surnames = {
        QStringLiteral("GOMEZ"),    QStringLiteral("RODRIGUEZ"), QStringLiteral("MARTINEZ"),
        QStringLiteral("GARCIA"),   QStringLiteral("LOPEZ"),     QStringLiteral("HERNANDEZ"),
        QStringLiteral("GONZALEZ"), QStringLiteral("PEREZ"),     QStringLiteral("SANCHEZ"),
        QStringLiteral("RAMIREZ"),  QStringLiteral("TORRES"),    QStringLiteral("DIAZ"),
        QStringLiteral("MUÑOZ"),    QStringLiteral("ROJAS"),     QStringLiteral("MORENO"),
        QStringLiteral("JIMENEZ"),  QStringLiteral("CASTRO"),    QStringLiteral("VARGAS"),
        QStringLiteral("ORTIZ"),    QStringLiteral("RESTREPO"),  QStringLiteral("OSPINA"),
        QStringLiteral("CARDONA"),  QStringLiteral("PEÑA"),      QStringLiteral("SUAREZ"),
        QStringLiteral("NUÑEZ"),    QStringLiteral("ARIAS"),     QStringLiteral("QUINTERO"),
        QStringLiteral("BETANCUR"), QStringLiteral("HOYOS"),     QStringLiteral("SALAZAR"),
    };
    static const QList<int> dayLevels = {110, 120, 130};

    // Changing the seed redraws the whole staff, while the special cases below stay on the same
    // indexes.
    Lcg rng(20260222u);
    QSet<qint64> ids;
    QList<Teacher> teachers;
    for (int t = 0; t < kTeachers; ++t) {
        Teacher teacher;
        qint64 id = 0;
        // The two draws span 20000000 to 89999999. A repeated id is drawn again, because the id is
        // what tells employees of the company apart.
        do
            id = 20000000 + qint64(rng.below(70000)) * 1000 + rng.below(1000);
        while (ids.contains(id));
        ids.insert(id);
        teacher.id = double(id);
        teacher.givenNames = givenNames[t % givenNames.size()];
        const int first = rng.below(int(surnames.size()));
        // The offset runs from 1 to size - 1, so the second surname always differs from the first.
        // With 30 surnames, first 28 and a draw of 5 give (28 + 1 + 5) % 30 = 4: HOYOS LOPEZ.
        const int second = (first + 1 + rng.below(int(surnames.size()) - 1)) % int(surnames.size());
        teacher.surnames = surnames[first] + u' ' + surnames[second];

        Contract contract;
        // Indexes 0 to 29 are day teachers, 30 to 35 night and 36 to 39 Saturday. The special
        // cases below use indexes up to 20 and so rely on day contracts.
        contract.shift = t < 30 ? Shift::Day : t < 36 ? Shift::Night : Shift::Saturday;
        // Numbers count from 1 while indexes count from 0: teachers[3] has number 4.
        contract.number = contractNumber(contract.shift, school.year, t + 1, 3);
        contract.start = school.contractStart;
        contract.end = school.contractEnd;
        contract.category = 1 + rng.below(setup::categoryCount());
        // Only day teachers use up a draw here, so moving the shift limits also changes the data
        // of the teachers that follow.
        const int level = contract.shift == Shift::Day ? rng.pick(dayLevels) : 0;
        // At least one line for every contract, which is what allows the special cases below to
        // use lines[0] unchecked.
        const int lineCount = 1 + rng.below(8);
        contract.lines = makeLines(rng, contract.shift, lineCount, level, school);
        teacher.contracts.append(contract);
        teachers.append(teacher);
    }

    // The situations the process has to meet, each on a teacher of its own.
    const auto dayContract = [&](int t) -> Contract& { return teachers[t].contracts[0]; };

    // Teacher 4 also teaches in the night shift: two contracts of one employee.
    {
        Contract night;
        night.shift = Shift::Night;
        night.number = contractNumber(Shift::Night, school.year, 4, 3);
        night.start = school.contractStart;
        night.end = school.contractEnd;
        // Both contracts carry the same category, so the employee's two shifts do not differ in
        // it.
        night.category = dayContract(3).category;
        night.lines = makeLines(rng, Shift::Night, 2, 0, school);
        // Appended after the day contract, which stays at contracts[0], where dayContract and the
        // novelties written later look for it.
        teachers[3].contracts.append(night);
    }
    dayContract(5).indicator = QStringLiteral("I");
    dayContract(6).indicator = QStringLiteral("R");
    dayContract(6).left = QDate(school.year, 4, 30);
    dayContract(7).start =
        QDate(school.year, 3, 16); // joins mid-month; the timetable began in February
    dayContract(8).category = kCategoryWithoutValue;
    // The situations below hold over the whole school year, so that a run in any of its months
    // meets them.
    const auto wholeYear = [&](Line& line) {
        line.from = school.start;
        line.to = school.end;
    };
    for (Line& line : dayContract(9).lines) { // Saturday classes in a Monday-to-Friday calendar
        line.weekday = QStringLiteral("6");
        wholeYear(line);
    }
    // Mathematics of 6th grade on Monday and Thursday: one novelty adds up both lines.
    dayContract(10).lines =
        makeLines(rng, Shift::Day, 3, 120, school,
                  {fixedLine(QStringLiteral("MAT06"), QStringLiteral("601"), 120, 1, 2, school),
                   fixedLine(QStringLiteral("MAT06"), QStringLiteral("601"), 120, 4, 2, school)});
    // Technology of 9th grade charged to two cost centres: two novelties.
    dayContract(11).lines =
        makeLines(rng, Shift::Day, 2, 120, school,
                  {fixedLine(QStringLiteral("TEC09"), QStringLiteral("901"), 120, 2, 2, school),
                   fixedLine(QStringLiteral("TEC09"), QStringLiteral("902"), 130, 3, 2, school)});
    dayContract(12).lines[0].percent = 50; // a class shared with another teacher
    wholeYear(dayContract(12).lines[0]);
    // The teacher stays in the list with contract and lines; only the employee row is marked as
    // absent.
    teachers[13].hasEmployeeRow = false;
    // An assignment that ends with the first term.
    dayContract(14).end = school.firstTermEnd;
    for (Line& line : dayContract(14).lines) {
        // Both ends are set because makeLine may have drawn a second-term line, whose start would
        // otherwise lie after its new end.
        line.from = school.start;
        line.to = school.firstTermEnd;
    }
    // No intensities: the line counts the weeks (or days) themselves.
    dayContract(15).lines[0].dayHours.reset();
    dayContract(15).lines[0].nightHours.reset();
    wholeYear(dayContract(15).lines[0]);
    // 50 % of 5 hours a class: the quantity falls halfway (2.5 per week or day) whenever the
    // weeks or days are odd, and goes to the even neighbour.
    dayContract(12).lines[0].dayHours = 5;
    // Three weeks at 2.5 make 7.5, which goes to 8, while five weeks make 12.5, which goes to 12.
    dayContract(12).lines[0].nightHours = 0;
    // A fractional percentage and one of 0.
    dayContract(16).lines[0].percent = 37.5;
    wholeYear(dayContract(16).lines[0]);
    // A share of 0 is a set value, unlike a null one, and the line itself remains in the
    // timetable.
    dayContract(17).lines[0].percent = 0;
    wholeYear(dayContract(17).lines[0]);
    // One intensity null beside a set one.
    dayContract(18).lines[0].dayHours.reset();
    dayContract(18).lines[0].nightHours = 2;
    wholeYear(dayContract(18).lines[0]);
    // Lines the process never reads, a Sunday class and a weekday code that is none.
    {
        Line planned = fixedLine(QStringLiteral("ART07"), QStringLiteral("701"), 120, 3, 2, school);
        planned.franchise = QStringLiteral("B");
        dayContract(19).lines.append(planned);
        dayContract(19).lines.append(
            fixedLine(QStringLiteral("EFI07"), QStringLiteral("702"), 120, 7, 2, school));
        Line unknown = fixedLine(QStringLiteral("ETI07"), QStringLiteral("703"), 120, 8, 1, school);
        dayContract(19).lines.append(unknown);
    }
    // A line wholly before the contract of the teacher who joins in March.
    {
        Line before = fixedLine(QStringLiteral("SOC08"), QStringLiteral("801"), 120, 2, 2, school);
        // Must stay earlier than the contract start of 16 March set for this teacher above, or the
        // line would overlap the contract.
        before.to = QDate(school.year, 3, 13);
        dayContract(7).lines.append(before);
    }
    // An assignment whose contract row is missing.
    teachers[20].contracts[0].hasRow = false;
    return teachers;
}

// Adds up the lines of each term separately and returns the larger sum; a line for the whole year
// counts in both. With 4 hours all year, 2 in the first term and 3 in the second, the sums are 6
// and 7, so the answer is 7. Without lines it is 0.
int weeklyHours(const Contract& contract, const SchoolYear& school) {
    int first = 0;
    int second = 0;
    for (const Line& line : contract.lines) {
        if (line.from <= school.firstTermEnd)
            first += line.hours();
        if (line.to >= school.secondTermStart)
            second += line.hours();
    }
    return std::max(first, second);
}

} // namespace

namespace setup {

DemoSummary writeDemoCompany(QSqlDatabase& db, const SqlDialect& dialect, int year) {
    // Checked before anything is written. 1984 is also the first year for which colombianHolidays
    // follows the law's rules.
    if (year < 1984 || year > 9998)
        throw Exception(
            QStringLiteral("The demo year must lie between 1984 and 9998, not %1").arg(year));
    SchoolRows rows(db, dialect, setup::demoStamp(year), SchoolRows::Sending::Batched,
                    QStringLiteral("Demo company"));

    const SchoolYear school(year);
    const QList<Teacher> teachers = buildTeachers(school);
    DemoSummary summary;
    summary.companyName = kCompanyName;
    summary.year = year;

    // Countries and political divisions. Country 0 is a placeholder that lookups never find.
    {
        const QStringList columns = {QStringLiteral("cod_pais"), QStringLiteral("nom_pais"),
                                     QStringLiteral("abr_pais"), QStringLiteral("ind_pais"),
                                     QStringLiteral("cod_mone")};
        const QString table = QStringLiteral("GN_PAISE");
        rows.add(table, columns, {0, QStringLiteral("NO APLICA"), QStringLiteral("NA"), 0, 0});
        rows.add(table, columns, {170, QStringLiteral("COLOMBIA"), QStringLiteral("COL"), 57, 170});
        rows.add(table, columns, {218, QStringLiteral("ECUADOR"), QStringLiteral("ECU"), 593, 840});
        rows.add(table, columns, {604, QStringLiteral("PERU"), QStringLiteral("PER"), 51, 604});
        rows.add(table, columns,
                 {862, QStringLiteral("VENEZUELA"), QStringLiteral("VEN"), 58, 928});
        // The running count of rows for the table: 5 here, the placeholder included.
        summary.countries = rows.rows(table);

        // Zeros mark the level of a row: municipality 0 is the department itself, and locality 0
        // the whole municipality. So 11, 0, 0 is the department of Bogota, 11, 1, 0 the city and
        // 11, 1, 8 its locality Kennedy.
        struct Division {
            int department, municipality, locality;
            const char* name;
        };
        static const Division colombia[] = {
            {5, 0, 0, "ANTIOQUIA"},    {5, 1, 0, "MEDELLIN"},         {5, 88, 0, "BELLO"},
            {11, 0, 0, "BOGOTA D.C."}, {11, 1, 0, "BOGOTA D.C."},     {11, 1, 1, "USAQUEN"},
            {11, 1, 2, "CHAPINERO"},   {11, 1, 3, "SANTA FE"},        {11, 1, 4, "SAN CRISTOBAL"},
            {11, 1, 5, "USME"},        {11, 1, 6, "TUNJUELITO"},      {11, 1, 7, "BOSA"},
            {11, 1, 8, "KENNEDY"},     {11, 1, 9, "FONTIBON"},        {11, 1, 10, "ENGATIVA"},
            {11, 1, 11, "SUBA"},       {25, 0, 0, "CUNDINAMARCA"},    {25, 175, 0, "CHIA"},
            {25, 754, 0, "SOACHA"},    {76, 0, 0, "VALLE DEL CAUCA"}, {76, 1, 0, "CALI"},
        };
        for (const Division& d : colombia)
            rows.add(QStringLiteral("GN_DIVIP"),
                     {QStringLiteral("cod_pais"), QStringLiteral("cod_dpto"),
                      QStringLiteral("cod_mpio"), QStringLiteral("cod_loca"),
                      QStringLiteral("nom_mpio")},
                     {170, d.department, d.municipality, d.locality, QString::fromUtf8(d.name)});
        summary.divisions = rows.rows(QStringLiteral("GN_DIVIP"));
    }

    rows.add(ProgramRow{kDemoProgram, QStringLiteral("PROCESO DE HORARIO DOCENTES A NOVEDADES")});
    // Assigns only the base part of the summary, so the members that DemoSummary itself adds keep
    // what was set above.
    static_cast<SchoolCompanySummary&>(summary) = setup::writeSchoolCompany(
        rows, year, kDemoCompany, kCompanyName, QStringLiteral("900456789-1"));

    for (const Teacher& teacher : teachers)
        setup::writeTeacher(rows, kDemoCompany, teacher, [&](const Contract& contract) {
            return weeklyHours(contract, school);
        });
    // These counts must be read before the second company is written, as its employee, contract
    // and assignment go into the same tables.
    summary.employees = rows.rows(QStringLiteral("BI_EMPLE"));
    summary.contracts = rows.rows(QStringLiteral("NM_DHODO"));
    // Every assignment is counted, but one built with hasRow false, as on teachers[20], has no
    // contract row; the difference is the number of such assignments.
    summary.withoutContract = summary.contracts - rows.rows(QStringLiteral("NM_CONTR"));
    summary.teachers = kTeachers;

    // A second company with one night teacher and no payroll parameters: its run pays the
    // subsidy under concept 0.
    {
        // Lies above 89999999, the highest id the generator can give, so it cannot coincide with a
        // teacher of the first company.
        const double id = 91000001;
        const QString number = QStringLiteral("HN%1-001").arg(year);
        summary.secondCompanyName = QStringLiteral("COLEGIO NOCTURNO EL PORVENIR");
        rows.add(CompanyRow{
            kDemoSecondCompany, summary.secondCompanyName, QStringLiteral("900111222-3"), 170, {}});
        rows.add(CategoryRow{kDemoSecondCompany, 1, QStringLiteral("UNICA"), 30000});
        rows.add(ProcessGroupRow{kDemoSecondCompany, 1, QStringLiteral("DOCENTES NOCTURNOS"),
                                 kDemoWeekdayCalendar, kWeekdayCalendarInitials, kMonthlyPeriods});
        rows.add(EmployeeRow{kDemoSecondCompany, id, QStringLiteral("RAFAEL"),
                             QStringLiteral("MENDOZA ACOSTA")});
        rows.add(ContractRow{kDemoSecondCompany, id, number, kActive, school.contractStart,
                             school.contractEnd, std::nullopt, 1});
        // The 4 hours are those of the two lines below, 2 on Tuesday and 2 on Thursday, and 30000
        // is the value of the category above; 4 * 30000 * 4 makes 480000. A change to the lines or
        // the category has to be repeated here.
        rows.add(setup::hourlyAssignment(kDemoSecondCompany, id, number, Shift::Night, 140,
                                         school.contractEnd, 1, 4, 4 * 30000.0 * 4, kActive));
        // The table already holds the first company's lines, so the second company's share is the
        // difference from this count, while timetableLines below covers both companies.
        const int before = rows.rows(QStringLiteral("NM_DDHOD"));
        for (const int weekday : {2, 4})
            rows.add(TimetableLineRow{kDemoSecondCompany, id, number, kDemoNightConcept, 0, 2, 140,
                                      QStringLiteral("MATC5"), QStringLiteral("C501"), school.start,
                                      school.end, QString::number(weekday), 100.0,
                                      QStringLiteral("A"), std::nullopt});
        summary.secondCompanyTeachers = 1;
        summary.secondCompanyLines = rows.rows(QStringLiteral("NM_DDHOD")) - before;
        summary.timetableLines = rows.rows(QStringLiteral("NM_DDHOD"));
    }

    // Novelties already there: earlier ones of a teacher's concept (the next number follows
    // the highest), another process's under a subject's concept whose observation contains
    // the subject code, and subsidy novelties no longer pending, one per month end.
    {
        // Files each novelty under the teacher's first contract and values it at 1000 per unit, so
        // a quantity of 4 is worth 4000. The caller must not repeat a sequence number for the same
        // teacher and concept.
        const auto novelty = [&](const Teacher& t, int conceptCode, int sequence,
                                 const QDate& payment, double quantity, const QString& text,
                                 const QString& state, int costCentre) {
            rows.add(NoveltyRow{kDemoCompany, t.id, t.contracts[0].number, conceptCode, sequence,
                                payment, quantity, quantity * 1000.0, costCentre, text, state});
        };
        const Teacher& earlier = teachers[0];
        const Line& first = earlier.contracts[0].lines[0];
        // Numbers 1 to 3 are taken, so the next novelty of this concept has to be number 4.
        for (int n = 1; n <= 3; ++n)
            novelty(earlier, *first.conceptCode, n, QDate(year, 1, 31), 4,
                    QStringLiteral("Docentes - Asignatura ") + *first.subject, QStringLiteral("L"),
                    first.costCentre);
        // Relies on the two MAT06 lines that buildTeachers gives to index 10 at cost centre 120,
        // the centre used for the adjustments below.
        const Teacher& adjusted = teachers[10]; // MAT06 on Monday and Thursday
        const Teacher& paid = teachers[1];
        const int paidCentre = paid.contracts[0].lines.front().costCentre;
        for (int month = 2; month <= 11; ++month) {
            // Going to the first of the next month and back one day finds the month's last day
            // whatever its length: 28 or 29 February, 30 April. The sequence month - 1 then runs
            // from 1 to 10 for each of the two teachers.
            const QDate end = QDate(year, month, 1).addMonths(1).addDays(-1);
            novelty(adjusted, kDemoDayConcept, month - 1, end, 1,
                    QStringLiteral("AJUSTE MAT06 RETROACTIVO"), QStringLiteral("D"), 120);
            novelty(paid, kDemoTransportConcept, month - 1, end, 20,
                    QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE"), QStringLiteral("L"),
                    paidCentre);
        }
        summary.novelties = rows.rows(QStringLiteral("NM_NOVED"));
    }
    // Rows are sent in batches, so the last ones may still be waiting; they have to go out before
    // the caller commits.
    rows.flush();
    return summary;
}

} // namespace setup

DemoSummary createDemoCompany(QSqlDatabase& db, const QString& driver, int year) {
    const SqlDialect& dialect = setup::dialectOf(driver);
    // Only rows are written here, no tables created, so a transaction is asked for whatever the
    // dialect says about DDL. setUpDatabase calls writeDemoCompany directly instead, to keep
    // schema and demo in one unit.
    setup::ScopedTransaction transaction(db, true);
    DemoSummary summary = setup::writeDemoCompany(db, dialect, year);
    transaction.commit();
    return summary;
}

} // namespace varnel
