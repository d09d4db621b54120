#pragma once

#include "host/runtime/date_time.h"
#include "host/runtime/variant.h"

#include <QChar>
#include <QString>

#include <cstdint>

namespace varnel {

// Calendar arithmetic of the general library: real and commercial (360-day) calendars.
// Every operation is a pure function of its arguments. Quantities and parts are 16-bit and
// wrap as 16-bit numbers do. The calendar's own leap rule (every fourth year, centuries
// included) is kept because stored results depend on it, even where the date type disagrees.
class GnCalendar {
public:
    // True when Year is divisible by 4.
    static bool EsBisiesto(uint16_t Year);

    // A date from parts that may lie outside their ranges: the month is carried into the year,
    // a day past the month's end is clamped to it. Throws DateEncodingError when no date results.
    static TDateTime EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia);

    // Adds years (A/Y), months (M), weeks (S) or days (D), upper or lower case; with
    // pBoAjusteUnDia one day is added first. Years and months give midnight, weeks and days
    // keep the time. Throws Exception "Unidad de Tiempo inválida para la función SumaAFecha"
    // for any other unit, DateEncodingError when no date results.
    static TDateTime SumaAFecha(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                bool pBoAjusteUnDia);
    // As SumaAFecha; with the commercial calendar "C" the 31st days crossed by a day addition
    // are skipped.
    static TDateTime SumaAFechaComerc(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                      bool pBoAjusteUnDia, QChar pChTipoCalen);

    // Month and year boundaries, at midnight.
    static TDateTime PrimerDiaDelMes(TDateTime pDTFecha);
    static TDateTime UltimoDiaDelMes(TDateTime pDTFecha);
    static TDateTime EneroPrimero(TDateTime pDTFecha);
    static TDateTime DiciembreUltimo(TDateTime pDTFecha);

    static uint16_t Year(TDateTime pTDFecha);
    static uint16_t Month(TDateTime pTDFecha);
    static uint16_t Day(TDateTime pTDFecha);

    // Commercial end-of-month rules on date parts, in place: the last day of February and
    // every 31st become the 30th; for the first day of a period only the 31st does.
    static void ValidarLimFecCalCom(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay);
    static void ValidarLimFecCalComInic(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay);

    // Days from start to end, both included, in the calendar "A" (real) or "C" (commercial);
    // 0 for any other or an empty calendar type. The count wraps beyond 32767.
    static int16_t DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                             const QString& pStTipoDeCalentario);
    // As DiasEntre for consolidated periods: "A" is signed (an end before the start counts
    // zero or less) and a commercial start keeps every day but the 31st.
    static int16_t DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                                   const QString& pStTipoDeCalentario);

    // True when the value converts to a date-time within the date range.
    static bool EsFecha(const Variant& pVrFecha);
};

} // namespace varnel
