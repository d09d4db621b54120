#include "engine/dtm_nmdphdn.h"

#include "engine/module_datasets.h"

#include "gnlibre/calendar.h"
#include "gnlibre/requery.h"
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
    if (!(whole >= INT16_MIN && whole <= INT16_MAX))
        throw ConversionError(
            QStringLiteral("El porcentaje %1 de la asignatura '%2' no cabe en NUM_CUOT")
                .arg(QString::number(percent), subject));
    return static_cast<int16_t>(whole);
}

double fieldFloat(const Dataset& d, const char* name) {
    return d.fieldByName(QString::fromLatin1(name)).asFloat();
}
TDateTime fieldDate(const Dataset& d, const char* name) {
    return d.fieldByName(QString::fromLatin1(name)).asDateTime();
}

} // namespace

void TDtmNmDphdn::loadWorkingDays() {
    m_workingDays.clear();
    const Field& day = QryGnCalen->fieldByName(QStringLiteral("FEC_CALE"));
    QryGnCalen->forEachRow([&] { m_workingDays.insert(day.asDateTime()); });
}

bool TDtmNmDphdn::isWorkingDay(TDateTime day) const {
    return m_workingDays.count(day) > 0;
}

QString TDtmNmDphdn::assignmentEndedBeforeTheMonth() const {
    const ProcessInputs& in = requireInputs();
    const TDateTime F = in.paymentDate();
    if (F >= GnCalendar::PrimerDiaDelMes(strToDateTime(in.processDateText())))
        return QString();
    return QStringLiteral("La asignación del docente terminó el %1, antes del mes del proceso")
        .arg(dateToStr(F));
}

void TDtmNmDphdn::NovedadDocente() {
    ProcessInputs& in = requireInputs();
    const int16_t company = application().companyCode();

    // Step 1: dates.
    const TDateTime P = strToDateTime(in.processDateText());
    const TDateTime M = GnCalendar::PrimerDiaDelMes(P);
    const TDateTime F = in.paymentDate();
    const bool validate = in.validateWeeks();
    const bool subsidy = in.payTransportSubsidy();

    const double employee = fieldFloat(*QryNmDhodo, "COD_EMPL");
    const QString contract = QryNmDhodo->fieldByName(QStringLiteral("NRO_CONT")).asString();
    const int32_t category = QryNmDhodo->fieldByName(QStringLiteral("COD_CADO")).asInteger();
    TDateTime S1 = 0;
    TDateTime S2 = 0;
    if (validate) {
        S1 = fieldDate(*QryNmSemhn, "FEC_INIC");
        S2 = fieldDate(*QryNmSemhn, "FEC_FINA");
    }
    const TDateTime windowStart = validate ? S1 : M;
    const TDateTime windowEnd = validate ? S2 : P;

    // Step 2: the contract's timetable lines in the window. Read afresh: a timetable edited
    // since the last run of the same teacher must not be paid as it was.
    GnRequery::ReConsultar(*QryNmDdhod,
                           {Variant(company), Variant(employee), Variant(contract),
                            Variant::fromDate(windowEnd), Variant::fromDate(windowStart)},
                           true);

    // Step 3: what an earlier run wrote for this payment date.
    QryDelNmNoved->setCommandLines(hourDeletionLines(gStDriver));
    sendStatement(QryDelNmNoved->commandText(), {Variant::fromDate(F), Variant(int32_t(company)),
                                                 Variant(employee), Variant(contract)});

    // Step 4: the working days of the contract's calendar in the window.
    GnRequery::ReConsultar(
        *QryGnCalen,
        {Variant(company),
         Variant(int16_t(QryNmContr->fieldByName(QStringLiteral("CAL_NORM")).asInteger())),
         Variant(QryNmContr->fieldByName(QStringLiteral("INI_CALN")).asString()),
         Variant::fromDate(windowEnd), Variant::fromDate(windowStart)},
        true);
    loadWorkingDays();

    // Step 5: the payroll period that holds the process date.
    if (subsidy)
        GnRequery::ReConsultar(
            *QryNmPerio,
            {Variant(company),
             Variant(int16_t(QryNmContr->fieldByName(QStringLiteral("COD_PARE")).asInteger())),
             Variant::fromDate(strToDate(in.processDateText()))},
            true);

    const TDateTime hired = fieldDate(*QryNmContr, "FEC_INGR");
    const TDateTime ends = fieldDate(*QryNmContr, "FEC_VENC");
    const Field& lineEmployee = QryNmDdhod->fieldByName(QStringLiteral("COD_EMPL"));
    const Field& lineContract = QryNmDdhod->fieldByName(QStringLiteral("NRO_CONT"));
    const Field& conceptField = QryNmDdhod->fieldByName(QStringLiteral("COD_COGN"));
    const Field& dayHours = QryNmDdhod->fieldByName(QStringLiteral("INT_DIUR"));
    const Field& nightHours = QryNmDdhod->fieldByName(QStringLiteral("INT_NOCT"));
    const Field& costCentre = QryNmDdhod->fieldByName(QStringLiteral("COD_CCOS"));
    const Field& subject = QryNmDdhod->fieldByName(QStringLiteral("COD_ASIG"));
    const Field& from = QryNmDdhod->fieldByName(QStringLiteral("FEC_INIC"));
    const Field& to = QryNmDdhod->fieldByName(QStringLiteral("FEC_FINA"));
    const Field& weekday = QryNmDdhod->fieldByName(QStringLiteral("DIA_SEMA"));
    const Field& percent = QryNmDdhod->fieldByName(QStringLiteral("POR_CENT"));

    // Step 6: the lines.
    bool categoryRead = false;
    for (QryNmDdhod->first(); !QryNmDdhod->eof(); QryNmDdhod->next()) {
        const TDateTime lineStart = from.asDateTime();
        const TDateTime lineEnd = to.asDateTime();
        if ((hired > lineStart && hired > lineEnd) || (ends < lineStart && ends < lineEnd)) {
            if (subsidy)
                RegistrarDiasSubsidio(); // finds no day outside the contract
            continue;
        }

        // The teacher's category is the same on every line: read once per call.
        if (!categoryRead) {
            GnRequery::ReConsultar(*QryNmDcado, {Variant(company), Variant(int16_t(category))},
                                   true);
            categoryRead = true;
        }
        const double hourValue = fieldFloat(*QryNmDcado, "VAL_CADO");

        const int16_t conceptCode = static_cast<int16_t>(conceptField.asInteger());
        const QString observation = kHourObservationPrefix + subject.asString();
        const std::vector<Variant> key = {
            Variant(company),
            Variant(lineEmployee.asFloat()),
            Variant(lineContract.asString()),
            Variant(conceptCode),
            Variant::fromDate(F),
            Variant(int16_t(costCentre.asInteger())),
            Variant(observation),
        };
        // Forced: a novelty written for an earlier line of this teacher is found.
        GnRequery::ReConsultar(*QryNmNoved, key, true);

        const bool noIntensity = dayHours.isNull() && nightHours.isNull();
        const int32_t intensity = dayHours.asInteger() + nightHours.asInteger();
        double hours = 0;
        if (validate) {
            TDateTime start = lineStart >= S1 ? lineStart : S1;
            if (hired > start)
                start = hired;
            TDateTime end = lineEnd > S2 ? S2 : lineEnd;
            if (ends < end)
                end = ends;
            const int classDay = strToInt(weekday.asString());
            int16_t count = 0;
            for (TDateTime day = start; day <= end; day += 1)
                if (isWorkingDay(day) && dayOfTheWeek(day) == classDay)
                    ++count;
            hours = noIntensity ? count : double(int32_t(intensity * int32_t(count)));
        } else {
            const double weeks = strToFloat(in.weeksText());
            hours = noIntensity ? weeks : intensity * weeks;
        }
        const double share = percent.asFloat();
        const double quantity =
            static_cast<double>(GnRounding::RedondearValor(share * hours / 100.0, 1, trMitadPar));
        const double value = hourValue * quantity;
        if (!(share * value / 100.0 > 0))
            continue;

        if (QryNmNoved->isEmpty()) {
            Secuencial(conceptCode);
            sendStatement(QryInsNmNoved->commandText(),
                          {Variant(int32_t(company)), Variant(lineEmployee.asFloat()),
                           Variant(lineContract.asString()), Variant(int32_t(conceptCode)),
                           Variant(int32_t(gSmSecConc)), Variant::fromDate(F), Variant::fromDate(F),
                           Variant(quantity), Variant(value),
                           Variant(int32_t(percentageColumn(share, subject.asString()))),
                           Variant(int32_t(costCentre.asInteger())), Variant(observation),
                           Variant(gStCodUsua), Variant::fromDate(now())});
        } else {
            // Forced as well: an increase posted in an earlier run leaves this dataset open on
            // the same values with that run's totals, which the deletion has since removed.
            GnRequery::ReConsultar(*QryActNmNoved, key, true);
            QryActNmNoved->edit();
            Field& count = QryActNmNoved->fieldByName(QStringLiteral("can_nove"));
            Field& amount = QryActNmNoved->fieldByName(QStringLiteral("val_cuot"));
            count.setAsFloat(count.asFloat() + quantity);
            amount.setAsFloat(amount.asFloat() + value);
            QryActNmNoved->post();
        }

        if (subsidy)
            RegistrarDiasSubsidio();
    }
}

} // namespace varnel
