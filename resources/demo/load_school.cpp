/*
 * Adds teachers beyond the demo's forty to a school database, spreads them over one or more
 * companies and derives their payroll novelties from the timetables. loadSchool checks its options
 * first, then gives each company a consecutive range of teacher numbers, queues its rows through
 * two batched writers and flushes both. After that, writeNovelties runs one INSERT ... SELECT per
 * company, which reads the assignment and timetable rows back, so it has to follow the flushes.
 * Each teacher has a generator of its own seeded by the teacher's number, which makes a run
 * repeatable and keeps one teacher's draws from affecting another's.
 */
#include "load_school.h"

#include "resources/demo/school_shape.h"
#include "resources/setup_steps.h"

#include "host/data/sql_statement.h"
#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <optional>
#include <random>

namespace varnel {

namespace {

// Stamped on the teacher rows and the novelties. The set-up rows of further companies carry the
// demo's stamp instead.
const QString kUser = QStringLiteral("CARGA");
// Teacher numbers are added to this base, so teacher 41 gets id 100000041. The novelties statement
// takes ids from this base upwards and uses the id modulo 1000 (41 here) to vary its quantities.
constexpr double kFirstId = 100000000;
// Numbers 1 to 40 are counted in the requested total but not generated here; the first generated
// teacher is number 41.
constexpr int kDemoTeachers = 40;
constexpr int kOvertimeConcept = 20; // other processes' concepts
constexpr int kDeductionConcept = 30;

// The same numbers on every platform: the engine's output is specified, the distributions
// of the standard library are not.
class Dice {
public:
    // The multiplier is odd, so the product modulo 2^32 differs for every teacher number, and the
    // exclusive or keeps it so: no two teachers share a seed.
    explicit Dice(int teacher)
        : m_engine(0x5c0001u ^ (quint32(teacher) * 2654435761u)) {}
    // Gives 0 to n - 1 and advances the engine by one step. n is the divisor, so it must be above
    // zero.
    int below(int n) { return int(m_engine() % quint32(n)); }
    // Measured in thousandths like permille: percent(5) is true for the draws 0 to 49 of 1000.
    bool percent(int p) { return below(1000) < p * 10; }
    bool permille(int p) { return below(1000) < p; }

private:
    std::mt19937 m_engine;
};

using setup::Shift;
using Contract = setup::SchoolContract;
using Line = setup::SchoolLine;
using Teacher = setup::SchoolTeacher;
using setup::kCategoryWithoutValue;
using setup::twoDigits;
using Year = setup::SchoolYear;

// Every draw advances the teacher's one engine, so adding, removing or reordering a draw changes
// what that teacher gets from there on. The later steps overwrite fields set by the earlier ones,
// which makes their order part of the result.
Line randomLine(Dice& dice, Shift shift, int level, const QStringList& subjects, const Year& y) {
    Line line;
    line.conceptCode = kDemoDayConcept;
    const QString subject = subjects[dice.below(int(subjects.size()))];
    const int section = 1 + dice.below(4);
    line.weekday = QString::number(1 + dice.below(5));
    if (shift == Shift::Day) {
        static const int hours[] = {1, 2, 2, 2, 3, 4};
        // Level 110 gives grades 1 to 5, level 120 gives 6 to 9 and level 130 gives 10 or 11.
        const int grade = level == 110   ? 1 + dice.below(5)
                          : level == 120 ? 6 + dice.below(4)
                                         : 10 + dice.below(2);
        // The five percent draw again among 110, 120 and 130 and may hit their own level, so about
        // 3.3 percent of the day lines really end up on another cost centre.
        line.costCentre = dice.percent(5) ? 110 + 10 * dice.below(3) : level;
        line.subject = subject + twoDigits(grade);
        line.group = QString::number(grade) + twoDigits(section);
        line.dayHours = hours[dice.below(6)];
        line.nightHours = 0;
    } else if (shift == Shift::Night) {
        // Cycles run from 3 to 6. The level plays no part in the cost centre here; it has merely
        // chosen the pool of subjects.
        const int cycle = 3 + dice.below(4);
        line.conceptCode = kDemoNightConcept;
        line.costCentre = 140;
        line.subject = subject + u'C' + QString::number(cycle);
        line.group = QStringLiteral("C%1%2").arg(cycle).arg(twoDigits(section));
        line.dayHours = 0;
        line.nightHours = 2 + dice.below(2);
    } else {
        const int cycle = 3 + dice.below(4);
        line.conceptCode = kDemoSaturdayConcept;
        line.costCentre = 150;
        line.subject = subject + u'S' + QString::number(cycle);
        line.group = QStringLiteral("S%1%2").arg(cycle).arg(twoDigits(section));
        // Replaces the Monday-to-Friday day drawn above, which is drawn for every shift.
        line.weekday = QStringLiteral("6");
        line.dayHours = 2 + dice.below(3);
        line.nightHours = 0;
    }
    // One draw sets both dates: 0 to 13 (70 percent) run the whole year, 14 to 16 (15 percent) the
    // first term, and 17 to 19 (15 percent) from the second term's start to the year's end.
    const int term = dice.below(20);
    line.from = term < 17 ? y.start : y.secondTermStart;
    line.to = term < 14 || term >= 17 ? y.end : y.firstTermEnd;

    // The demo's situations, in about the same share.
    if (dice.percent(4)) {
        line.percent = 50;
        // The optional is tested before it is read, and night lines, whose day hours are zero,
        // keep them. Five hours at 50 percent make 2.5, a value that does not come out whole.
        if (line.dayHours && *line.dayHours > 0 && dice.percent(50))
            line.dayHours = 5; // halfway whenever the weeks or days are odd
    } else if (dice.percent(2)) {
        line.percent = 37.5;
    } else if (dice.percent(2)) {
        line.percent = 0;
    }
    // Empty hours are a different case from zero hours: the first branch leaves the line with
    // neither kind, the second with two night hours and no day hours, whatever the shift.
    if (dice.percent(3)) {
        line.dayHours.reset();
        line.nightHours.reset();
    } else if (dice.percent(2)) {
        line.dayHours.reset();
        line.nightHours = 2;
    }
    if (dice.percent(2))
        line.franchise = QStringLiteral("B");
    // Overrides the weekday of any shift, Saturday's included. The second chance is drawn when the
    // first fails.
    if (dice.percent(1))
        line.weekday = QStringLiteral("7");
    else if (dice.permille(5))
        line.weekday = QStringLiteral("8");
    return line;
}

// Level and subjects are drawn once and shared by the whole contract, so its lines look like one
// teacher's work. The two or three subjects are drawn independently, so the same one can come up
// twice.
QList<Line> randomLines(Dice& dice, Shift shift, int count, const Year& y) {
    const int level = 110 + 10 * dice.below(3);
    const QStringList& pool = setup::subjectsOfLevel(level);
    QStringList subjects;
    for (int n = 2 + dice.below(2); subjects.size() < n;)
        subjects.append(pool[dice.below(int(pool.size()))]);

    return setup::withDistinctLines({}, count, 200,
                                    [&] { return randomLine(dice, shift, level, subjects, y); });
}

// The seed depends on the number alone; the year enters through the dates and the contract number.
// Changing the order of the draws below changes every generated teacher.
Teacher makeTeacher(int number, int year) {
    const Year y(year);
    Dice dice(number);
    Teacher teacher;
    teacher.givenNames = QStringLiteral("DOCENTE %1").arg(number);
    teacher.surnames = QStringLiteral("CARGA ESCOLAR");
    teacher.id = kFirstId + number;
    teacher.hasEmployeeRow = !dice.permille(5);

    Contract contract;
    const int shift = dice.below(100);
    // Of 100 draws, 75 give the day shift, 15 the night shift and 10 Saturday.
    contract.shift = shift < 75 ? Shift::Day : shift < 90 ? Shift::Night : Shift::Saturday;
    contract.number = setup::contractNumber(contract.shift, year, number, 5);
    contract.start = y.contractStart;
    contract.end = y.contractEnd;
    contract.category = dice.percent(1) ? kCategoryWithoutValue : 1 + dice.below(4);
    contract.hasRow = !dice.permille(3);
    if (dice.percent(2))
        contract.indicator = QStringLiteral("I");
    else if (dice.percent(1))
        contract.indicator = QStringLiteral("R");
    contract.lines = randomLines(dice, contract.shift, 9 + dice.below(5), y);

    // A single draw keeps the date situations exclusive: 4 percent start late, 3 percent end early
    // in the run month, 3 percent end with the first term and 90 percent keep the full contract. A
    // late start falls in March to November on day 9 to 20, a date that exists in each of those
    // months.
    const int dates = dice.below(100);
    if (dates < 4) {
        // Joins in the middle of a month; the timetable began earlier.
        contract.start = QDate(year, 3 + dice.below(9), 9 + dice.below(12));
    } else if (dates < 7) {
        contract.end = y.runMonthEnd; // the payment date falls before the process date
    } else if (dates < 10) {
        contract.end = y.firstTermEnd;
        // The lines have to shrink with the contract, since one drawn for the second term would
        // otherwise begin after the contract's end.
        for (Line& line : contract.lines) {
            line.from = y.start;
            line.to = y.firstTermEnd;
        }
    }
    // Saturday classes in a Monday-to-Friday calendar.
    if (contract.shift == Shift::Day && dice.percent(2))
        contract.lines.front().weekday = QStringLiteral("6");
    // The list stores a copy, so every change to the contract has to come before this. Reading its
    // shift and category afterwards still works.
    teacher.contracts.append(contract);

    // Some day teachers also teach in the night shift.
    if (contract.shift == Shift::Day && dice.percent(5)) {
        // The second contract shares the category but runs the full contract dates even where the
        // day contract was shortened, and asks for 2 lines instead of 9 to 13.
        Contract night;
        night.shift = Shift::Night;
        night.number = setup::contractNumber(Shift::Night, year, number, 5);
        night.start = y.contractStart;
        night.end = y.contractEnd;
        night.category = contract.category;
        night.lines = randomLines(dice, Shift::Night, 2, y);
        teacher.contracts.append(night);
    }
    return teacher;
}

// Passed to writeTeacher as the function that totals a contract's hours.
int weeklyHours(const Contract& contract) {
    int hours = 0;
    for (const Line& line : contract.lines)
        hours += line.hours();
    return hours;
}

// The novelties of the added teachers, written by the database from their timetables: for
// each earlier month, paid on its last day, this process's novelty of every subject, concept
// and cost centre (four weeks of the standing timetable), the subsidy, two other processes'
// rows and now and then an adjustment; and for one contract in ten another process's pending
// adjustment on the process date, whose observation holds a subject code. Numbered per key as
// the process numbers. Quantities vary with the employee and the month, the same on every
// database.
const char* const kNovelties = R"sql(
WITH months (n, pay) AS (VALUES {MONTHS}),
keys AS (
  SELECT l.COD_EMPL AS emp, l.NRO_CONT AS cont, l.COD_COGN AS conc, l.COD_CCOS AS ccos,
         l.COD_ASIG AS asig,
         4 * SUM(CASE WHEN COALESCE(l.INT_DIUR, 0) + COALESCE(l.INT_NOCT, 0) > 0
                      THEN COALESCE(l.INT_DIUR, 0) + COALESCE(l.INT_NOCT, 0) ELSE 1 END) AS qty
  FROM NM_DDHOD l
  WHERE l.COD_EMPR = :company AND l.COD_EMPL >= :first AND l.COD_FRAN = 'A' AND l.POR_CENT > 0
  GROUP BY l.COD_EMPL, l.NRO_CONT, l.COD_COGN, l.COD_CCOS, l.COD_ASIG),
valued AS (
  SELECT k.*, d.VAL_CADO AS hour, CAST(k.emp AS INTEGER) % 1000 AS seed,
         ROW_NUMBER() OVER (PARTITION BY k.emp, k.cont ORDER BY k.conc, k.ccos, k.asig) AS r
  FROM keys k
  JOIN NM_DHODO h ON h.COD_EMPR = :company AND h.COD_EMPL = k.emp AND h.NRO_CONT = k.cont
  JOIN NM_DCADO d ON d.COD_EMPR = :company AND d.COD_CADO = h.COD_CADO),
contracts AS (
  SELECT h.COD_EMPL AS emp, h.NRO_CONT AS cont, h.COD_CCOS AS ccos,
         CAST(h.COD_EMPL AS INTEGER) % 1000 AS seed
  FROM NM_DHODO h WHERE h.COD_EMPR = :company AND h.COD_EMPL >= :first),
novelty AS (
  SELECT v.emp, v.cont, v.conc, m.n, m.pay, v.qty, v.qty * v.hour AS val, v.ccos,
         'Docentes - Asignatura ' || v.asig AS obs, 'L' AS est
  FROM valued v JOIN months m ON m.n > 0
  UNION ALL
  SELECT c.emp, c.cont, :subsidy, m.n, m.pay, 15 + (c.seed + m.n) % 8, 0, c.ccos,
         'SUBSIDIO TRANSPORTE NOVEDAD DOCENTE', 'L'
  FROM contracts c JOIN months m ON m.n > 0
  UNION ALL
  SELECT c.emp, c.cont, :overtime, m.n, m.pay, 1 + (c.seed * 3 + m.n) % 6,
         1000 * ((c.seed * 7 + m.n * 11) % 90), c.ccos, 'HORAS EXTRA COORDINACION', 'L'
  FROM contracts c JOIN months m ON m.n > 0
  UNION ALL
  SELECT c.emp, c.cont, :deduction, m.n, m.pay, 1, 5000 * (1 + (c.seed + m.n * 7) % 20), c.ccos,
         'DESCUENTO FONDO DE EMPLEADOS', 'L'
  FROM contracts c JOIN months m ON m.n > 0
  UNION ALL
  SELECT v.emp, v.cont, v.conc, m.n, m.pay, 1, v.hour, v.ccos, 'AJUSTE ' || v.asig || ' MES', 'L'
  FROM valued v JOIN months m ON m.n > 0 WHERE v.r = 1 AND (v.seed + m.n) % 4 = 0
  UNION ALL
  SELECT v.emp, v.cont, v.conc, :last, {PROCESS}, 2, 2 * v.hour, v.ccos, 'AJUSTE ' || v.asig, 'D'
  FROM valued v WHERE v.r = 1 AND v.seed % 10 = 3)
INSERT INTO NM_NOVED (cod_empr, cod_empl, nro_cont, cod_conc, sec_conc, fec_pago, fec_real,
                      tip_nove, can_nove, val_cuot, val_tota, sal_nove, cod_ccos, obs_erva,
                      est_nove, act_usua, act_hora, act_esta)
SELECT :company, emp, cont, conc,
       ROW_NUMBER() OVER (PARTITION BY emp, cont, conc ORDER BY n, ccos, obs),
       pay, pay, 'V', qty, val, 0, 0, ccos, obs, est, :user, :stamp, 'A'
FROM novelty
)sql";

// Completes the statement with one (n, pay date) row per month and runs it for one company. Lines
// of a subject are summed, and one without hours counts as one hour: lines of 3 hours and of none
// give 4 * (3 + 1) = 16. A contract whose category has no NM_DCADO row drops out of the join and
// gets no subject novelties or adjustments, but still gets the subsidy, overtime and deduction.
// Returns the number of rows inserted.
int writeNovelties(QSqlDatabase& db, const SqlDialect& dialect, int year, int months,
                   const QVariant& stamp, int company) {
    // A date parameter where nothing else gives it a type.
    const QString typedDate = resolveDialectSections(
        QStringLiteral("{IF PG}CAST({fi}:%1{IF PG} AS TIMESTAMP){fi}"), dialect);
    QStringList rows;
    QVariantMap values;
    for (int n = 1; n <= months; ++n) {
        rows << QStringLiteral("(%1, %2)").arg(n).arg(typedDate.arg(QStringLiteral("m%1").arg(n)));
        // The months end with October: for three months, n = 1 gives August 1 and n = 3 gives
        // October 1. Stepping to the next month and back one day then gives the pay dates August
        // 31 to October 31, whatever the month's length.
        const QDate first = QDate(year, 11, 1).addMonths(n - months - 1);
        values.insert(QStringLiteral("m%1").arg(n),
                      dialect.bindDateTime(fromQDate(first.addMonths(1).addDays(-1))));
    }
    // VALUES needs at least one row. The monthly parts join on n > 0, so this row with n = 0
    // yields nothing there, while the pending adjustment does not read the months at all.
    if (rows.isEmpty()) // a month that joins nothing: the process date's adjustments alone
        rows << QStringLiteral("(0, %1)").arg(typedDate.arg(QStringLiteral("process")));
    const QDate processDate = schoolProcessDate(year);
    values.insert(QStringLiteral("company"), company);
    values.insert(QStringLiteral("first"), kFirstId);
    values.insert(QStringLiteral("subsidy"), kDemoTransportConcept);
    values.insert(QStringLiteral("overtime"), kOvertimeConcept);
    values.insert(QStringLiteral("deduction"), kDeductionConcept);
    // One past the last month, so that the ordering by n numbers the pending adjustment after the
    // monthly rows of the same employee, contract and concept.
    values.insert(QStringLiteral("last"), months + 1);
    values.insert(QStringLiteral("process"), dialect.bindDateTime(fromQDate(processDate)));
    values.insert(QStringLiteral("user"), kUser);
    values.insert(QStringLiteral("stamp"), stamp);

    QString text = QString::fromLatin1(kNovelties);
    // The inserted rows bring named parameters of their own, so they must be in the text before
    // execWithValues turns names into positions.
    text.replace(QLatin1String("{MONTHS}"), rows.join(QStringLiteral(", ")));
    text.replace(QLatin1String("{PROCESS}"), typedDate.arg(QStringLiteral("process")));
    return execWithValues(db, text, values, QStringLiteral("School load, NM_NOVED"));
}

} // namespace

// Runs one statement with named parameters and throws DatabaseError, prefixed with the context,
// when preparing or executing fails.
int execWithValues(QSqlDatabase& db, const QString& text, const QVariantMap& values,
                   const QString& context) {
    const PositionalStatement statement = toPositional(text);
    QSqlQuery query(db);
    if (!query.prepare(statement.sql))
        throw DatabaseError(QStringLiteral("%1: %2").arg(context, query.lastError().text()));
    // A name used several times, as :company is in the novelties, is bound once per occurrence and
    // in that order. A name absent from values is bound as NULL without an error.
    for (const QString& name : statement.occurrences)
        query.addBindValue(values.value(name));
    if (!query.exec())
        throw DatabaseError(
            QStringLiteral("%1: %2").arg(context, query.lastError().text().trimmed()));
    // The driver's count, which is -1 when it cannot tell.
    return query.numRowsAffected();
}

// The demo company comes first, and the further ones take consecutive codes from
// kSchoolFirstFurtherCompany. loadSchool hands out teacher numbers in this order, so reordering
// the list moves teachers between companies.
QList<int> schoolCompanies(int companies) {
    QList<int> codes{kDemoCompany};
    for (int k = 1; k < companies; ++k)
        codes.append(kSchoolFirstFurtherCompany + k - 1);
    return codes;
}

// Lies in the month after the last history month, so the pending adjustments are dated later than
// every monthly novelty.
QDate schoolProcessDate(int year) {
    return QDate(year, 11, 28);
}

SchoolLoadSummary loadSchool(QSqlDatabase& db, const SqlDialect& dialect, int year,
                             const SchoolLoadOptions& options) {
    // The options are checked before the writers exist, so a refused load leaves no rows behind.
    if (options.teachers < kDemoTeachers || options.teachers > kSchoolMaxTeachers)
        throw Exception(QStringLiteral("A school has from %1 teachers (the demo's own) to %2, "
                                       "not %3")
                            .arg(kDemoTeachers)
                            .arg(kSchoolMaxTeachers)
                            .arg(options.teachers));
    if (options.historyMonths < 0 || options.historyMonths > kSchoolMaxHistoryMonths)
        throw Exception(QStringLiteral("The history holds from 0 to %1 months, not %2")
                            .arg(kSchoolMaxHistoryMonths)
                            .arg(options.historyMonths));
    // Has to precede the next check, which divides by the number of companies.
    if (options.companies < 1 || options.companies > kSchoolMaxCompanies)
        throw Exception(QStringLiteral("A load has from 1 to %1 companies, not %2")
                            .arg(kSchoolMaxCompanies)
                            .arg(options.companies));
    // The whole-number quotient is the smallest share any company gets, so testing it covers them
    // all.
    if (options.teachers / options.companies < kSchoolMinTeachers)
        throw Exception(QStringLiteral("%1 teachers over %2 companies leave fewer than %3 a "
                                       "company")
                            .arg(options.teachers)
                            .arg(options.companies)
                            .arg(kSchoolMinTeachers));

    // A fixed moment in the school year rather than the current time, so that a repeated load
    // writes the same stamps.
    const RowStamp stamp{kUser, QDateTime(QDate(year, 1, 2), QTime(8, 0))};
    SchoolRows rows(db, dialect, stamp, SchoolRows::Sending::Batched,
                    QStringLiteral("School load"));
    // Each further school is set up as the demo sets up its own.
    SchoolRows schools(db, dialect, setup::demoStamp(year), SchoolRows::Sending::Batched,
                       QStringLiteral("School load"));
    SchoolLoadSummary summary;
    summary.historyMonths = options.historyMonths;
    const QList<int> codes = schoolCompanies(options.companies);
    int last = 0; // the last teacher of the companies before
    for (qsizetype k = 0; k < codes.size(); ++k) {
        // The remainder goes one each to the first companies: 1000 teachers over 3 companies give
        // 334, 333 and 333, that is numbers 1 to 334, 335 to 667 and 668 to 1000.
        const int share = options.teachers / options.companies +
                          (k < options.teachers % options.companies ? 1 : 0);
        const int first = last + 1;
        last += share;
        const int company = codes[k];
        // The share includes the demo's own teachers, whereas summary.teachers counts the
        // generated ones: 1000 requested teachers give 960 there.
        summary.schools.append({company, share});
        // The demo company's set-up is not repeated here, as createDemoCompany writes it. The last
        // argument pads the code to six digits and appends its final digit, so code 101 would give
        // 899000101-1.
        if (company != kDemoCompany)
            setup::writeSchoolCompany(
                schools, year, company, QStringLiteral("COLEGIO DISTRITAL %1").arg(company),
                QStringLiteral("899%1-%2").arg(company, 6, 10, QLatin1Char('0')).arg(company % 10));
        // Skips the demo's numbers. Numbering runs on across companies, so no id is used twice in
        // a load.
        for (int number = std::max(first, kDemoTeachers + 1); number <= last; ++number) {
            setup::writeTeacher(rows, company, makeTeacher(number, year), weeklyHours);
            ++summary.teachers;
        }
    }
    // The set-up goes out ahead of the remaining teacher rows that refer to it. Both writers must
    // be empty before the novelties are written, because that statement reads its contracts and
    // timetables from the database and would miss rows still queued.
    schools.flush();
    rows.flush();
    // Counted by this load's own writer, so the demo's contracts and lines are not in these
    // totals.
    summary.contracts = rows.rows(QStringLiteral("NM_DHODO"));
    summary.timetableLines = rows.rows(QStringLiteral("NM_DDHOD"));
    const QVariant stampValue = dialect.bindDateTime(fromQDateTime(stamp.at));
    // Each run is limited to one company's rows, the demo company included, and uses the same
    // stamp as the teacher rows.
    for (const int code : codes)
        summary.novelties +=
            writeNovelties(db, dialect, year, options.historyMonths, stampValue, code);
    return summary;
}

} // namespace varnel
