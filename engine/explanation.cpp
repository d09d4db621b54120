/*
 * Turns the steps of a payroll run into one finished record per teacher, then puts that record
 * into Spanish words. A teacher goes through beginTeacher, the calls that report what happened (a
 * skip, the window, lines, the subsidy, a failure) and endTeacher, which judges the calendar days
 * and passes the record to the sinks. These calls share m_teacher, and m_open tells whether a
 * record is waiting to be handed over. discardAttempt empties the record in between, so that a
 * second attempt can be told afresh. The functions of explanation_text only read the record.
 */
#include "engine/explanation.h"

#include "gnlibre/calendar.h"
#include "host/runtime/date_text.h"
#include "host/runtime/number_format.h"
#include "host/runtime/text.h"

#include <algorithm>
#include <cmath>

namespace varnel {

namespace {

// Decimals appear only when needed: 12.5 keeps one and 12 has none, while `amount` below pads both
// to two.
QString number(double value) {
    return formatFloat(QStringLiteral("#,##0.##"), value);
}

QString amount(double value) {
    return formatFloat(QStringLiteral("#,##0.00"), value);
}

} // namespace

// The outer trim removes the joining blank when one part is empty: "Ana" and "" give "Ana".
QString TeacherExplanation::name() const {
    return trim(trim(firstNames) + u' ' + trim(lastNames));
}

int16_t TeacherExplanation::sequenceOf(size_t index) const {
    const LineTrace& line = lines.at(index);
    if (line.outcome == LineOutcome::NewNovelty)
        return line.sequence;
    // Concept, cost centre and subject are enough to match, because the lines held here share one
    // employee, contract and payment date.
    for (size_t i = 0; i < index; ++i) {
        const LineTrace& earlier = lines[i];
        if (earlier.outcome == LineOutcome::NewNovelty &&
            earlier.line.conceptCode == line.line.conceptCode &&
            earlier.line.costCentre == line.line.costCentre &&
            earlier.line.subject == line.line.subject)
            return earlier.sequence;
    }
    return 0;
}

void TeacherExplainer::beginTeacher(double employee, const QString& contract,
                                    const QString& firstNames, const QString& lastNames,
                                    TDateTime processDate, TDateTime paymentDate,
                                    bool paidAtAssignmentEnd) {
    m_teacher = TeacherExplanation();
    m_teacher.employee = employee;
    m_teacher.contract = trimRight(contract);
    m_teacher.firstNames = firstNames;
    m_teacher.lastNames = lastNames;
    m_teacher.processDate = processDate;
    m_teacher.paymentDate = paymentDate;
    m_teacher.paidAtAssignmentEnd = paidAtAssignmentEnd;
    m_kinds = nullptr;
    m_open = true;
}

void TeacherExplainer::inactive(const QString& state, const QString& message) {
    m_teacher.skip = TeacherExplanation::Skip::Inactive;
    m_teacher.contractState = state;
    m_teacher.message = message;
}

void TeacherExplainer::ended(const QString& message) {
    m_teacher.skip = TeacherExplanation::Skip::Ended;
    m_teacher.message = message;
}

// Leaves `skip` and the lines traced so far as they are. The message also becomes the text that
// `outcome` gives for a line marked Failed.
void TeacherExplainer::failed(const QString& message) {
    m_teacher.failed = true;
    m_teacher.message = message;
}

// Replaces the whole record, so a new field that beginTeacher fills must be copied here too or it
// is lost. m_open stays as it was: the next attempt reports without another beginTeacher.
void TeacherExplainer::discardAttempt() {
    TeacherExplanation kept;
    kept.employee = m_teacher.employee;
    kept.contract = std::move(m_teacher.contract);
    kept.firstNames = std::move(m_teacher.firstNames);
    kept.lastNames = std::move(m_teacher.lastNames);
    kept.processDate = m_teacher.processDate;
    kept.paymentDate = m_teacher.paymentDate;
    kept.paidAtAssignmentEnd = m_teacher.paidAtAssignmentEnd;
    m_teacher = std::move(kept);
    m_kinds = nullptr;
}

void TeacherExplainer::endTeacher() {
    if (!m_open)
        return;
    // Closed before the sinks run: if one raises, a later endTeacher returns at once instead of
    // handing the same teacher out twice.
    m_open = false;
    for (LineTrace& line : m_teacher.lines)
        completeDays(line);
    for (ExplanationSink* sink : m_sinks)
        sink->teacher(m_teacher);
    m_teacher.lines.clear();
    m_kinds = nullptr;
}

// Keeps the address of `kinds`, not a copy: the caller's map must stay alive until endTeacher has
// used it or discardAttempt has dropped it.
void TeacherExplainer::window(bool validated, TDateTime start, TDateTime end,
                              const ContractRow& contract, const DayKinds& kinds) {
    m_teacher.traced = true;
    m_teacher.validated = validated;
    m_teacher.windowStart = start;
    m_teacher.windowEnd = end;
    m_teacher.hired = contract.hired;
    m_teacher.contractEnds = contract.ends;
    m_kinds = &kinds;
}

// The reference points into a vector: use it only until the next lineStarted, which may move the
// elements, or until the record is emptied.
LineTrace& TeacherExplainer::lineStarted(const TimetableLine& line) {
    LineTrace& trace = m_teacher.lines.emplace_back();
    trace.line = line;
    return trace;
}

void TeacherExplainer::subsidyWritten(const SubsidyTrace& subsidy) {
    m_teacher.subsidy = subsidy;
}

void TeacherExplainer::completeDays(LineTrace& line) const {
    if (!m_teacher.validated || (!line.validated && line.outcome != LineOutcome::OutsideContract))
        return;
    bool ok = false;
    const int weekday = line.line.weekday.trimmed().toInt(&ok);
    // Also protects the search for the first day below, which would never end on a weekday such as
    // 9.
    if (!ok || weekday < 1 || weekday > 7)
        return;
    const TDateTime month = GnCalendar::PrimerDiaDelMes(m_teacher.processDate);
    // Takes the wider of window and month at both ends. With a window from the 3rd to the 30th in
    // a month of 31 days, the walk covers the 1st to the 31st.
    const TDateTime first = std::min(m_teacher.windowStart, month);
    const TDateTime last =
        std::max(m_teacher.windowEnd, GnCalendar::UltimoDiaDelMes(m_teacher.processDate));
    std::vector<TracedDay> days;
    // Whole dates are needed because recorded days are matched with ==. From a Wednesday (3), a
    // Monday line (1) moves on five days, then goes in steps of seven.
    TDateTime day = std::floor(first);
    while (dayOfTheWeek(day) != weekday)
        day += 1;
    for (; day <= last; day += 7) {
        DayVerdict verdict;
        const auto counted = std::find_if(line.days.begin(), line.days.end(),
                                          [&](const TracedDay& t) { return t.day == day; });
        // The order of the tests decides: a verdict recorded by the run wins, then the window,
        // then the bounds of line and contract.
        if (counted != line.days.end()) {
            verdict = counted->verdict;
            // The run records only that the day was not a working one; the calendar kind "F"
            // refines that to a holiday.
            if (verdict == DayVerdict::NotWorkingDay && m_kinds) {
                const auto kind = m_kinds->find(day);
                if (kind != m_kinds->end() && kind->second == QLatin1String("F"))
                    verdict = DayVerdict::Holiday;
            }
        } else if (day < m_teacher.windowStart || day > m_teacher.windowEnd) {
            verdict = DayVerdict::OutsideWindow;
        } else if (line.outcome == LineOutcome::OutsideContract) {
            // The line's own dates come first, so only days within them are blamed on the
            // contract.
            verdict = day < line.line.from || day > line.line.to
                          ? DayVerdict::OutsideLine
                          : (line.hiredAfterLine ? DayVerdict::BeforeContract
                                                 : DayVerdict::AfterContract);
        } else if (day < line.countStart) {
            verdict = line.startBy == BoundBy::Contract ? DayVerdict::BeforeContract
                                                        : DayVerdict::OutsideLine;
        } else {
            // What is left lies in the window, from countStart on, and was not recorded: it is
            // taken as past the end of the count, and endBy tells whose end that was.
            verdict = line.endBy == BoundBy::Contract ? DayVerdict::AfterContract
                                                      : DayVerdict::OutsideLine;
        }
        days.push_back({day, verdict});
    }
    // Swapped in only now, because the lookup above still reads the recorded days on each pass.
    line.days = std::move(days);
}

namespace explanation_text {

namespace {

// Each verdict's letter on the calendar strip and its words.
struct VerdictText {
    DayVerdict verdict;
    char16_t letter;
    const char* text;
};
// Looked up by value, so row order is free. A new DayVerdict needs a row, or textOf would show it
// as counted.
const VerdictText kVerdicts[] = {
    {DayVerdict::Counted, u'C', "contado"},
    {DayVerdict::NotWorkingDay, u'N', "no contado: no es día laboral en el calendario del contrato"},
    {DayVerdict::Holiday, u'F', "no contado: festivo en el calendario del contrato"},
    {DayVerdict::BeforeContract, u'X', "no contado: antes del inicio del contrato"},
    {DayVerdict::AfterContract, u'X', "no contado: después del fin del contrato"},
    {DayVerdict::OutsideLine, u'L', "no contado: fuera de la vigencia de la línea"},
    {DayVerdict::OutsideWindow, u'V', "no contado: fuera de las semanas de nómina del mes"},
};

const VerdictText& textOf(DayVerdict verdict) {
    for (const VerdictText& v : kVerdicts)
        if (v.verdict == verdict)
            return v;
    return kVerdicts[0]; // every verdict is listed
}

} // namespace

QString verdict(DayVerdict verdict) {
    return QString::fromUtf8(textOf(verdict).text);
}

QChar verdictLetter(DayVerdict verdict) {
    return QChar(textOf(verdict).letter);
}

QString weekdayName(const QString& weekday) {
    static const char* const names[] = {"lunes",  "martes", "miércoles", "jueves",
                                        "viernes", "sábado", "domingo"};
    bool ok = false;
    const int day = weekday.trimmed().toInt(&ok);
    if (ok && day >= 1 && day <= 7)
        return QString::fromUtf8(names[day - 1]);
    return QStringLiteral("día '%1' (no es un día de la semana)").arg(weekday);
}

QString outcome(const TeacherExplanation& teacher, size_t index) {
    const LineTrace& l = teacher.lines.at(index);
    switch (l.outcome) {
    case LineOutcome::NewNovelty:
        return QStringLiteral("novedad nueva, secuencia %1: cantidad %2, valor %3")
            .arg(l.sequence)
            .arg(number(l.quantity), amount(l.value));
    case LineOutcome::Increased: {
        const int16_t sequence = teacher.sequenceOf(index);
        // `quantity` and `value` are what the line adds: an old quantity of 8 and a line of 4 read
        // "de 8 a 12". Sequence 0 selects the wording for a novelty that was there before.
        return QStringLiteral("aumenta la novedad%1: cantidad de %2 a %3, valor de %4 a %5")
            .arg(sequence ? QStringLiteral(" de secuencia %1").arg(sequence)
                          : QStringLiteral(" que ya existía"),
                 number(l.oldQuantity), number(l.oldQuantity + l.quantity), amount(l.oldValue),
                 amount(l.oldValue + l.value));
    }
    case LineOutcome::NotPositive:
        if (l.hourValue == 0)
            return QStringLiteral("ninguna novedad: la categoría %1 no tiene valor hora")
                .arg(l.category);
        return QStringLiteral("ninguna novedad: el valor no es mayor que 0");
    case LineOutcome::OutsideContract:
        // hiredAfterLine is tested first, so a contract without an end date still reports a line
        // that finished before the hiring. A contractEnds of 0 means no end date.
        return l.hiredAfterLine
                   ? QStringLiteral("ninguna novedad: la línea termina antes del inicio del "
                                    "contrato (%1)")
                         .arg(dateToStr(teacher.hired))
               : teacher.contractEnds == 0
                   ? QStringLiteral("ninguna novedad: el contrato no tiene fecha de fin, que "
                                    "cuenta como vencida: la línea queda fuera de él")
                   : QStringLiteral("ninguna novedad: la línea empieza después del fin del "
                                    "contrato (%1)")
                         .arg(dateToStr(teacher.contractEnds));
    case LineOutcome::Failed:
        return QStringLiteral("error registrado: %1").arg(teacher.message);
    }
    return {};
}

// Gives a noun phrase without capital or full stop, to be set inside a longer sentence.
QString paymentReason(const TeacherExplanation& t) {
    return t.paidAtAssignmentEnd ? QStringLiteral("el fin de la asignación, anterior a la fecha "
                                                  "del proceso")
                                 : QStringLiteral("la fecha del proceso");
}

// Looks only at `skip`: a teacher whose steps failed but were not skipped gets the empty text, so
// `failed` has to be checked separately.
QString skipReason(const TeacherExplanation& t) {
    switch (t.skip) {
    case TeacherExplanation::Skip::Inactive:
        return QStringLiteral("No se procesó: el contrato no está activo (estado %1)")
            .arg(t.contractState);
    case TeacherExplanation::Skip::Ended:
        return QStringLiteral("No se procesó: %1").arg(t.message);
    case TeacherExplanation::Skip::None:
        break;
    }
    return {};
}

} // namespace explanation_text

} // namespace varnel
