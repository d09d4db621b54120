/*
 * Turns a teacher's timetable lines into hour novelties for the payment date. teacherNovelties
 * fixes the window, reads the lines, deletes what an earlier run wrote, and then computes hours,
 * quantity and value line by line, inserting a novelty or increasing the one with the same key. It
 * does its database work through a TeacherStore, so the same steps can run over different stores.
 * The deletion has to come before the lines, or a repeated run would add to its own earlier
 * totals. When the subsidy is paid, the lines also feed RegistrarDiasSubsidio, which shares
 * m_lineTrace with this loop.
 */
#include "engine/dtm_nmdphdn.h"

#include "engine/module_datasets.h"
#include "engine/run_trace.h"
#include "engine/statement_store.h"
#include "engine/teacher_store.h"

#include "gnlibre/calendar.h"
#include "gnlibre/rounding.h"
#include "host/core/application.h"
#include "host/data/client_dataset.h"
#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"
#include "host/runtime/format_settings.h"
#include "host/runtime/number_text.h"

#include <cmath>

namespace varnel {

using namespace DNmDphdn;

namespace {

// NUM_CUOT is a small integer: the line's percentage goes in as the nearest whole number,
// halves away from zero, so that every database keeps the same value (left to the database,
// one kept 62.5 and another 63). One outside the column's range is refused.
int16_t percentageColumn(double percent, const QString& subject) {
    const double whole = std::round(percent);
    // For example, 62.5 becomes 63. The range test is negated so that a NaN, for which both
    // comparisons are false, is refused instead of being cast.
    if (!(whole >= INT16_MIN && whole <= INT16_MAX))
        throw ConversionError(
            QStringLiteral("El porcentaje %1 de la asignatura '%2' no cabe en NUM_CUOT")
                .arg(QString::number(percent), subject));
    return static_cast<int16_t>(whole);
}

TDateTime fieldDate(const Dataset& d, const char* name) {
    return d.fieldByName(QString::fromLatin1(name)).asDateTime();
}

} // namespace

// Builds the statement without running it. The text is set on QryDelNmNoved first because
// subsidyDeletion puts its own text on the same dataset. The values go by position: date, company,
// employee, contract.
BatchStatement TDtmNmDphdn::hourDeletion(TDateTime F, double employee,
                                         const QString& contract) const {
    QryDelNmNoved->setCommandLines(hourDeletionLines(gStDriver));
    return {QryDelNmNoved->commandText(),
            {Variant::fromDate(F), Variant(int32_t(application().companyCode())), Variant(employee),
             Variant(contract)}};
}

// The order is that of the insert statement's parameters, as the values carry no names. The
// payment date goes in twice, and the last value is the moment of writing.
std::vector<Variant> TDtmNmDphdn::hourNoveltyValues(const HourNovelty& n, int16_t sequence) {
    return {Variant(int32_t(n.key.company)),
            Variant(n.key.employee),
            Variant(n.key.contract),
            Variant(int32_t(n.key.conceptCode)),
            Variant(int32_t(sequence)),
            Variant::fromDate(n.key.paid),
            Variant::fromDate(n.key.paid),
            Variant(n.quantity),
            Variant(n.value),
            Variant(int32_t(n.percentColumn)),
            Variant(int32_t(n.key.costCentre)),
            Variant(n.key.observation),
            Variant(n.user),
            Variant::fromDate(now())};
}

// Answers the end first and the start second, the order in which TeacherStore takes them. Without
// the validation, a process date of 20 March gives 20 March and 1 March.
std::pair<TDateTime, TDateTime> TDtmNmDphdn::linesWindow(TDateTime P) const {
    if (requireInputs().validateWeeks())
        return {fieldDate(*QryNmSemhn, "FEC_FINA"), fieldDate(*QryNmSemhn, "FEC_INIC")};
    return {P, GnCalendar::PrimerDiaDelMes(P)};
}

QString TDtmNmDphdn::assignmentEndedBeforeTheMonth() const {
    const ProcessInputs& in = requireInputs();
    const TDateTime F = in.paymentDate();
    // The first day of the month still passes: with a process date of 15 March, a payment date of
    // 1 March gives an empty string and 28 February gives the message.
    if (F >= GnCalendar::PrimerDiaDelMes(strToDateTime(in.processDateText())))
        return QString();
    return QStringLiteral("La asignación del docente terminó el %1, antes del mes del proceso")
        .arg(dateToStr(F));
}

void TDtmNmDphdn::NovedadDocente() {
    // A new store per call, so the contract it keeps is the current teacher's.
    StatementStore store(*this);
    teacherNovelties(store);
}

void TDtmNmDphdn::teacherNovelties(TeacherStore& store) {
    ProcessInputs& in = requireInputs();
    const int16_t company = application().companyCode();

    // Step 1: dates.
    const TDateTime P = strToDateTime(in.processDateText());
    const TDateTime F = in.paymentDate();
    const bool validate = in.validateWeeks();
    const bool subsidy = in.payTransportSubsidy();

    const double employee = QryNmDhodo->fieldByName(QStringLiteral("COD_EMPL")).asFloat();
    const QString contract = QryNmDhodo->fieldByName(QStringLiteral("NRO_CONT")).asString();
    const int32_t category = QryNmDhodo->fieldByName(QStringLiteral("COD_CADO")).asInteger();
    // The window: the payroll weeks S1 to S2 with the week validation, M to P without.
    const auto [windowEnd, windowStart] = linesWindow(P);
    const TDateTime S1 = windowStart;
    const TDateTime S2 = windowEnd;

    // Step 2: the contract's timetable lines in the window. Read afresh: a timetable edited
    // since the last run of the same teacher must not be paid as it was.
    const std::vector<TimetableLine>& lines = store.lines(windowEnd, windowStart);

    // Step 3: what an earlier run wrote for this payment date.
    const BatchStatement deletion = hourDeletion(F, employee, contract);
    store.deleteEarlier(deletion.sql,
                        std::vector<Variant>(deletion.values.begin(), deletion.values.end()));

    // Step 4: the working days of the contract's calendar in the window.
    const ContractRow& c = store.contract();
    // This set, the lines and the contract may be references into the store, so lines, workingDays
    // and contract must not be asked for other data while the loop below is using them.
    const std::unordered_set<double>& workingDays =
        store.workingDays(c.calendarType, c.calendarInitials, windowEnd, windowStart);
    if (m_trace)
        m_trace->window(validate, windowStart, windowEnd, c,
                        dayKinds(c.calendarType, c.calendarInitials));

    // Step 5: the payroll period that holds the process date.
    std::pair<TDateTime, TDateTime> period{0, 0};
    if (subsidy)
        period = store.period(c.periodScheme, strToDate(in.processDateText()));

    // Step 6: the lines.
    bool categoryRead = false;
    double hourValue = 0;
    m_lineTrace = nullptr; // a line an earlier call left on failing is not this call's
    for (const TimetableLine& line : lines) {
        // The outcome starts as Failed and changes when a branch below decides it, so a line that
        // raises midway keeps Failed. The member set next lets RegistrarDiasSubsidio add its days
        // to the same trace.
        LineTrace* trace = m_trace ? &m_trace->lineStarted(line) : nullptr;
        m_lineTrace = trace;
        // A line is left out when both its dates fall on the same side of the contract. With a
        // hiring on 10 March, a line from 1 to 8 March is skipped, while one from 1 to 20 March
        // goes on and has its days cut to the 10th onwards.
        if ((c.hired > line.from && c.hired > line.to) ||
            (c.ends < line.from && c.ends < line.to)) {
            if (trace) {
                trace->outcome = LineOutcome::OutsideContract;
                trace->hiredAfterLine = c.hired > line.from && c.hired > line.to;
            }
            if (subsidy)
                RegistrarDiasSubsidio(store, line, period, c, workingDays); // finds no day
            continue;
        }

        // The teacher's category is the same on every line: read once per call.
        if (!categoryRead) {
            // Read at the first line inside the contract, so a teacher without one causes no
            // query.
            hourValue = store.hourValue(int16_t(category));
            categoryRead = true;
        }

        const NoveltyKey key{company,
                             line.employee,
                             line.contract,
                             line.conceptCode,
                             F,
                             line.costCentre,
                             kHourObservationPrefix + line.subject};
        // Read afresh: a novelty written for an earlier line of this teacher is found.
        const bool found = store.findHourNovelty(key);

        // Only two nulls mean no intensity. A null beside a 3 reads as 0 and gives 3 hours, while
        // two stored zeros give 0 hours and a line that pays nothing.
        const bool noIntensity = line.dayHoursNull && line.nightHoursNull;
        const int32_t intensity = line.dayHours + line.nightHours;
        double hours = 0;
        if (validate) {
            // The count runs from the latest of the line's, the window's and the contract's starts
            // to the earliest of their ends. When they do not overlap, start is after end, the
            // loop does not run and the count stays 0.
            TDateTime start = line.from >= S1 ? line.from : S1;
            if (c.hired > start)
                start = c.hired;
            TDateTime end = line.to > S2 ? S2 : line.to;
            if (c.ends < end)
                end = c.ends;
            const int classDay = strToInt(line.weekday);
            int16_t count = 0;
            for (TDateTime day = start; day <= end; day += 1) {
                // The lookup is an exact match and day moves in whole steps from start, so start
                // must carry the same time of day as the calendar's dates.
                const bool working = workingDays.count(day) > 0;
                if (working && dayOfTheWeek(day) == classDay)
                    ++count;
                if (trace && dayOfTheWeek(day) == classDay)
                    trace->days.push_back(
                        {day, working ? DayVerdict::Counted : DayVerdict::NotWorkingDay});
            }
            // Without an intensity each counted day stands for one hour. Four class days of which
            // one is not a working day count 3: that is 3 hours without intensity and 6 with an
            // intensity of 2.
            hours = noIntensity ? count : double(int32_t(intensity * int32_t(count)));
            if (trace) {
                trace->validated = true;
                trace->countStart = start;
                trace->countEnd = end;
                // Ties go to the wider cause: the contract is named when it is strictly later than
                // both the line and the window, and the line when it is strictly later than the
                // window. The end follows the same rule with earlier dates.
                trace->startBy = start == c.hired && c.hired > line.from && c.hired > S1
                                     ? BoundBy::Contract
                                 : start == line.from && line.from > S1 ? BoundBy::Line
                                                                        : BoundBy::Window;
                trace->endBy = end == c.ends && c.ends < line.to && c.ends < S2 ? BoundBy::Contract
                               : end == line.to && line.to < S2                 ? BoundBy::Line
                                                                                : BoundBy::Window;
                trace->count = count;
            }
        } else {
            const double weeks = strToFloat(in.weeksText());
            // Here the weeks take the place of counted days: 4 hours over 4 weeks give 16, and
            // without intensity the 4 weeks are the hours. The calendar and the contract's dates
            // do not shorten this figure.
            hours = noIntensity ? weeks : intensity * weeks;
            if (trace)
                trace->weeks = weeks;
        }
        const double share = line.percent;
        const double unrounded = share * hours / 100.0;
        const double quantity =
            static_cast<double>(GnRounding::RedondearValor(unrounded, 1, trMitadPar));
        // Computed from the rounded quantity, so that the stored value equals the hourly value
        // times the stored quantity.
        const double value = hourValue * quantity;
        if (trace) {
            trace->noIntensity = noIntensity;
            trace->intensity = intensity;
            trace->hours = hours;
            trace->unrounded = unrounded;
            trace->quantity = quantity;
            trace->category = int16_t(category);
            trace->hourValue = hourValue;
            trace->value = value;
        }
        // A zero percentage, zero hours or a category without an hourly value ends the line here.
        // The jump also passes over the subsidy call below, so such a line gives no transport
        // days. The negated test catches a NaN as well.
        if (!(share * value / 100.0 > 0)) {
            if (trace)
                trace->outcome = LineOutcome::NotPositive;
            continue;
        }

        if (!found) {
            const int16_t sequence = store.nextSequence(line.conceptCode);
            // percentageColumn is evaluated before the call, so a percentage out of range raises
            // with nothing inserted for this line.
            store.insertHourNovelty(
                {key, quantity, value, percentageColumn(share, line.subject), gStCodUsua},
                sequence);
            if (trace) {
                trace->outcome = LineOutcome::NewNovelty;
                trace->sequence = sequence;
            }
        } else {
            // Reached when lines share subject, concept and cost centre: 7.5 followed by 4 leaves
            // 11.5. The percentage is not passed, so the row keeps that of the line that created
            // it.
            const auto [oldQuantity, oldValue] = store.increaseHourNovelty(key, quantity, value);
            if (trace) {
                trace->outcome = LineOutcome::Increased;
                trace->oldQuantity = oldQuantity;
                trace->oldValue = oldValue;
            }
        }

        if (subsidy)
            RegistrarDiasSubsidio(store, line, period, c, workingDays);
    }
    m_lineTrace = nullptr;
}

} // namespace varnel
