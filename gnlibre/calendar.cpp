/*
 * Adds spans to dates, finds the limits of months and years, and counts days with both ends
 * included, either by the real calendar or by a commercial one of 30-day months and 360-day years.
 * Sums of months and years pass through EncodeDateC, which wraps the month and pulls the day back
 * to the month's end. Commercial counts first adjust both ends with the ValidarLim methods and
 * then subtract them field by field. No state is kept between calls. An unknown unit throws in
 * SumaAFecha, while an unknown calendar letter makes a count 0.
 */
#include "gnlibre/calendar.h"

#include "host/runtime/exception.h"

#include <cmath>
#include <cstdlib>

namespace varnel {

namespace {

constexpr qint64 kMsecsPerDay = 86400000;

// A span in whole milliseconds, so that day counts do not lose a day to the last bit of a sum.
qint64 spanMsecs(TDateTime span) {
    // A difference of 2.9999999999 days rounds to 259200000 ms and so counts as 3 days, where
    // cutting it off would give 2.
    return std::llround(span * static_cast<double>(kMsecsPerDay));
}

QChar upperUnit(QChar unit) {
    return (unit >= u'a' && unit <= u'z') ? QChar(unit.unicode() - (u'a' - u'A')) : unit;
}

// The fields are uint16_t because the ValidarLim methods change them through references of that
// type.
struct WordParts {
    uint16_t year, month, day;
};

WordParts wordParts(TDateTime value) {
    const DateParts p = decodeDate(value);
    return {static_cast<uint16_t>(p.year), static_cast<uint16_t>(p.month),
            static_cast<uint16_t>(p.day)};
}

// From 15 January to 10 March of one year with extra 1: 2 * 30 - 5 + 1 = 56 days. The extra day
// makes both ends count.
int16_t commercialCount(const WordParts& a, const WordParts& b, int extra) {
    const int count = (int(b.year) - int(a.year)) * 360 + (int(b.month) - int(a.month)) * 30 +
                      (int(b.day) - int(a.day)) + extra;
    return static_cast<int16_t>(count);
}

// How the start is adjusted: FebruaryKeeps leaves a February start as it is unless the span is an
// anniversary, while OnlyThe31st just turns day 31 into 30.
enum class StartRule { FebruaryKeeps, OnlyThe31st };

int16_t commercialDays(TDateTime ini, TDateTime fin, StartRule rule) {
    WordParts a = wordParts(ini);
    WordParts b = wordParts(fin);
    // True when the span starts on the last day of a February and ends one day before the last day
    // of a February. From 29 February 2024 to 27 February 2025, under FebruaryKeeps, both ends
    // become 30 and the count is 360; the plain count would give 359. The comparisons are exact,
    // so the dates must carry no time of day.
    const bool anniversary = a.month == 2 && b.month == 2 &&
                             ini == GnCalendar::UltimoDiaDelMes(ini) &&
                             fin + 1 == GnCalendar::UltimoDiaDelMes(fin);
    if (anniversary)
        b.day = static_cast<uint16_t>(b.day + 1);

    if (rule == StartRule::OnlyThe31st)
        GnCalendar::ValidarLimFecCalComInic(a.year, a.month, a.day);
    else if (anniversary || a.month != 2)
        GnCalendar::ValidarLimFecCalCom(a.year, a.month, a.day);
    // Turning the last day of February into 30 makes a full month: 1 to 28 February 2023 counts 30
    // - 1 + 1 = 30 days.
    GnCalendar::ValidarLimFecCalCom(b.year, b.month, b.day);

    return commercialCount(a, b, anniversary ? 0 : 1);
}

} // namespace

bool GnCalendar::EsBisiesto(uint16_t Year) {
    return Year % 4 == 0;
}

// Month 14 of 2023 becomes February 2024, and month 0 of 2024 becomes December 2023. Day 31 in
// that February then becomes 29. Days above 31 are not adjusted and reach encodeDate as they are.
TDateTime GnCalendar::EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia) {
    int16_t year = pSmAno;
    int16_t month = pSmMes;
    int16_t day = pSmDia;

    const int16_t step = month > 0 ? 1 : -1;
    while (month < 1 || month > 12) {
        year = static_cast<int16_t>(year + step);
        month = static_cast<int16_t>(month - 12 * step);
    }

    // Follows the wrapping of the month, since February's length depends on the final year.
    if (month == 2) {
        if (day >= 29 && day <= 31)
            day = EsBisiesto(static_cast<uint16_t>(year)) ? 29 : 28;
    } else if ((month == 4 || month == 6 || month == 9 || month == 11) && day == 31) {
        day = 30;
    }
    return encodeDate(year, month, day);
}

// The extra day is added before the span, which can change the month: 31 January 2023 plus one
// month is 28 February, but with the adjustment it is 1 March.
TDateTime GnCalendar::SumaAFecha(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                 bool pBoAjusteUnDia) {
    const TDateTime date = pBoAjusteUnDia ? addDays(pTDFecha, 1) : pTDFecha;
    switch (upperUnit(pChUnidad).unicode()) {
    case u'A':
    case u'Y': {
        const WordParts p = wordParts(date);
        return EncodeDateC(static_cast<int16_t>(p.year + pSmCantidad),
                           static_cast<int16_t>(p.month), static_cast<int16_t>(p.day));
    }
    case u'M': {
        const WordParts p = wordParts(date);
        return EncodeDateC(static_cast<int16_t>(p.year),
                           static_cast<int16_t>(p.month + pSmCantidad),
                           static_cast<int16_t>(p.day));
    }
    case u'S':
        return addDays(date, 7 * int64_t(pSmCantidad));
    case u'D':
        return addDays(date, pSmCantidad);
    default:
        throw Exception(QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
    }
}

// Differs from SumaAFecha only for days in calendar C, where each 31st met on the way adds one
// more day. 20 January plus 15 meets the 31st, so 16 days are added and the result is 5 February.
// A negative quantity skips the loop and adds nothing extra.
TDateTime GnCalendar::SumaAFechaComerc(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                       bool pBoAjusteUnDia, QChar pChTipoCalen) {
    if (upperUnit(pChUnidad) != u'D' || pChTipoCalen != u'C')
        return SumaAFecha(pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia);

    const TDateTime start = pBoAjusteUnDia ? addDays(pTDFecha, 1) : pTDFecha;
    int skipped = 0;
    for (int i = 0; i <= pSmCantidad; ++i) {
        if (decodeDate(addDays(start, i)).day == 31)
            ++skipped;
    }
    return addDays(start, pSmCantidad + skipped);
}

TDateTime GnCalendar::PrimerDiaDelMes(TDateTime pDTFecha) {
    const DateParts p = decodeDate(pDTFecha);
    return encodeDate(p.year, p.month, 1);
}

// Relies on the day being pulled back: 31 January plus a month stays in February, whose first day
// minus one is 31 January again.
TDateTime GnCalendar::UltimoDiaDelMes(TDateTime pDTFecha) {
    return PrimerDiaDelMes(SumaAFecha(1, u'M', pDTFecha, false)) - 1;
}

TDateTime GnCalendar::EneroPrimero(TDateTime pDTFecha) {
    return encodeDate(decodeDate(pDTFecha).year, 1, 1);
}

TDateTime GnCalendar::DiciembreUltimo(TDateTime pDTFecha) {
    return encodeDate(decodeDate(pDTFecha).year, 12, 31);
}

uint16_t GnCalendar::Year(TDateTime pTDFecha) {
    return wordParts(pTDFecha).year;
}

uint16_t GnCalendar::Month(TDateTime pTDFecha) {
    return wordParts(pTDFecha).month;
}

uint16_t GnCalendar::Day(TDateTime pTDFecha) {
    return wordParts(pTDFecha).day;
}

// Changes the day in place. 28 February becomes 30 in a common year but stays 28 in a leap year,
// where the 29th is the last day.
void GnCalendar::ValidarLimFecCalCom(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay) {
    if (pWoMonth == 2) {
        const uint16_t last = EsBisiesto(pWoYear) ? 29 : 28;
        if (pWoDay == last)
            pWoDay = 30;
    } else if (pWoDay == 31) {
        pWoDay = 30;
    }
}

// February stays untouched here, so a start on its 28th keeps that day; year and month have no
// influence.
void GnCalendar::ValidarLimFecCalComInic(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay) {
    Q_UNUSED(pWoYear);
    Q_UNUSED(pWoMonth);
    if (pWoDay == 31)
        pWoDay = 30;
}

// Kind A ignores the order of the dates: 1 to 3 March is 3 days either way round. Kind C keeps the
// sign. Just the first letter counts, in upper case, and an empty kind gives 0.
int16_t GnCalendar::DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                              const QString& pStTipoDeCalentario) {
    if (pStTipoDeCalentario.isEmpty())
        return 0;
    switch (pStTipoDeCalentario.at(0).unicode()) {
    case u'A': {
        const qint64 days = std::llabs(spanMsecs(pDTFechaFin - pDTFechaIni)) / kMsecsPerDay;
        return static_cast<int16_t>(days + 1);
    }
    case u'C':
        return commercialDays(pDTFechaIni, pDTFechaFin, StartRule::FebruaryKeeps);
    default:
        return 0;
    }
}

// For kind A, an end one day before the start gives 0 and two days before gives -1, unlike
// DiasEntre, which takes the absolute difference.
int16_t GnCalendar::DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                                    const QString& pStTipoDeCalentario) {
    if (pStTipoDeCalentario.isEmpty())
        return 0;
    switch (pStTipoDeCalentario.at(0).unicode()) {
    case u'A': {
        // Signed on purpose: a period that ends before it starts counts zero or less.
        const qint64 days = (spanMsecs(pDTFechaFin - pDTFechaIni) + kMsecsPerDay) / kMsecsPerDay;
        return static_cast<int16_t>(days);
    }
    case u'C':
        return commercialDays(pDTFechaIni, pDTFechaFin, StartRule::OnlyThe31st);
    default:
        return 0;
    }
}

// Accepts what converts to a finite date within the supported range. A failed conversion means
// false, while other exceptions pass to the caller.
bool GnCalendar::EsFecha(const Variant& pVrFecha) {
    TDateTime value = 0;
    try {
        value = pVrFecha.toDateTime();
    } catch (const ConversionError&) {
        return false;
    }
    return std::isfinite(value) && value >= kMinDateTime && value <= kMaxDateTime;
}

} // namespace varnel
