/*
 * Checks GnCalendar's date arithmetic against tables of chosen dates: carrying months and clamping
 * days, adding units, finding month and year limits, and counting days in the real and the
 * commercial calendar. The table-driven tests loop over rows whose name goes into SCOPED_TRACE, so
 * a failing row identifies itself. Resulting dates are compared as text from toSqliteText, which
 * puts readable dates in a failure message.
 */
#include "gnlibre/calendar.h"

#include "host/runtime/exception.h"
#include "tests/support/test_settings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace varnel;

namespace {

TDateTime date(int y, int m, int d) {
    return encodeDate(y, m, d);
}

// Goes through composeDateTime because adding day and fraction is wrong before 1899-12-30, where
// the whole part is negative but the fraction still counts forward from midnight. 1899-12-29 06:00
// is -1.25; the plain sum -0.75 would read as 1899-12-30 18:00.
TDateTime at(TDateTime day, int h, int n) {
    return composeDateTime(day, encodeTime(h, n, 0, 0));
}

QString iso(TDateTime value) {
    return toSqliteText(value);
}

struct SumaCase {
    const char* name;
    int16_t amount;
    char unit;
    TDateTime from;
    bool oneDay;
    TDateTime expected;
};

template <std::size_t N> void expectSums(const SumaCase (&cases)[N]) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(iso(GnCalendar::SumaAFecha(c.amount, QChar(c.unit), c.from, c.oneDay)),
                  iso(c.expected));
    }
}

// The month is carried into the year first, and the day is then clamped to the resulting month.
// Month 14 of 2023 becomes February 2024, so day 31 is cut to 29 and not 28; month -13 of 2020
// gains 24 and lands on November 2018.
TEST(EncodeDateC, NormalisesMonthAndClampsDay) {
    struct Case {
        const char* name;
        int16_t year, month, day;
        TDateTime expected;
    } const cases[] = {
        {"month 14 is February next year, day clamped", 2023, 14, 31, date(2024, 2, 29)},
        {"month 0 is December before", 2023, 0, 15, date(2022, 12, 15)},
        {"month 13 is January next year", 2020, 13, 1, date(2021, 1, 1)},
        {"month -13 is November two years before", 2020, -13, 10, date(2018, 11, 10)},
        {"April has 30 days", 2023, 4, 31, date(2023, 4, 30)},
        {"February of a common year", 2023, 2, 30, date(2023, 2, 28)},
        {"February of a leap year", 2024, 2, 31, date(2024, 2, 29)},
        {"a valid date is kept", 2023, 7, 31, date(2023, 7, 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(iso(GnCalendar::EncodeDateC(c.year, c.month, c.day)), iso(c.expected));
    }
}

// Clamping does not rescue every input. Day 30 of February 2100 is cut to 29 and then refused by
// the date type, while day 0 is not raised to 1 and day 32 is not cut to 31. The year is judged
// after the carry, so month 13 of 9999 fails as January 10000.
TEST(EncodeDateC, FailsWhenNoDateResults) {
    struct Case {
        const char* name;
        int16_t year, month, day;
    } const cases[] = {
        // The calendar's leap rule says 2100 and 1900 have a 29 February; the date type does not.
        {"29 February 2100", 2100, 2, 30},
        {"29 February 1900", 1900, 2, 29},
        {"day 0", 2023, 1, 0},
        {"day 32", 2023, 1, 32},
        {"year 0 after the month carry", 1, 0, 1},
        {"year 10000", 9999, 13, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(GnCalendar::EncodeDateC(c.year, c.month, c.day), DateEncodingError);
    }
}

TEST(EsBisiesto, EveryFourthYearCenturiesIncluded) {
    EXPECT_TRUE(GnCalendar::EsBisiesto(2024));
    EXPECT_TRUE(GnCalendar::EsBisiesto(2100));
    EXPECT_TRUE(GnCalendar::EsBisiesto(1900));
    EXPECT_FALSE(GnCalendar::EsBisiesto(2023));
}

// The one-day adjustment must come before the unit: 30 January plus a day is the 31st, and a month
// later clamps to 28 February, whereas a month first and then a day would give 1 March. Days and
// weeks keep the clock, while a month step returns midnight.
TEST(SumaAFecha, AddsUnitsRespectingMonthEnds) {
    const SumaCase cases[] = {
        {"31 January plus a month, lower case", 1, 'm', date(2023, 1, 31), false,
         date(2023, 2, 28)},
        {"into a leap February", 1, 'M', date(2024, 1, 31), false, date(2024, 2, 29)},
        {"one-day adjustment first", 1, 'M', date(2023, 1, 30), true, date(2023, 2, 28)},
        {"31 March minus a month", -1, 'M', date(2023, 3, 31), false, date(2023, 2, 28)},
        {"13 months carry into the year", 13, 'M', date(2023, 1, 15), false, date(2024, 2, 15)},
        {"29 February minus a year", -1, 'A', date(2024, 2, 29), false, date(2023, 2, 28)},
        {"Y is a year too", 2, 'y', date(2023, 5, 10), false, date(2025, 5, 10)},
        {"weeks keep the time", 2, 'S', at(date(2023, 3, 1), 15, 0), false,
         at(date(2023, 3, 15), 15, 0)},
        {"months give midnight", 1, 'M', at(date(2023, 3, 1), 15, 0), false, date(2023, 4, 1)},
        {"negative days", -3, 'd', date(2023, 3, 1), false, date(2023, 2, 26)},
        {"days with the adjustment", 0, 'D', at(date(2023, 3, 1), 8, 30), true,
         at(date(2023, 3, 2), 8, 30)},
    };
    expectSums(cases);
}

// Regression: days added to a date-time before 1899-12-30 moved its clock (06:00 became 18:00).
TEST(SumaAFecha, DaysAndWeeksKeepTheTimeOfDayOnBothSidesOfTheEpoch) {
    // A plain addition turns the clock round here: 1899-12-29 06:00 is -1.25, and adding 7 gives
    // 5.75, which is 1900-01-04 18:00 instead of 1900-01-05 06:00. The rows cross the epoch both
    // ways and also stay on one side of it.
    const SumaCase cases[] = {
        {"a week across the epoch", 1, 'S', at(date(1899, 12, 29), 6, 0), false,
         at(date(1900, 1, 5), 6, 0)},
        {"seven days across the epoch", 7, 'D', at(date(1899, 12, 29), 6, 0), false,
         at(date(1900, 1, 5), 6, 0)},
        {"back across the epoch", -2, 'D', at(date(1900, 1, 1), 18, 45), false,
         at(date(1899, 12, 30), 18, 45)},
        {"onto the day before the epoch", -3, 'D', at(date(1900, 1, 1), 18, 45), false,
         at(date(1899, 12, 29), 18, 45)},
        {"before the epoch only", 3, 'D', at(date(1850, 6, 1), 23, 59), false,
         at(date(1850, 6, 4), 23, 59)},
        {"the adjustment before the epoch", 0, 'D', at(date(1899, 12, 29), 6, 0), true,
         at(date(1899, 12, 30), 6, 0)},
        {"weeks back before the epoch", -2, 's', at(date(1900, 1, 3), 12, 0), false,
         at(date(1899, 12, 20), 12, 0)},
        {"after the epoch", 7, 'D', at(date(2026, 12, 22), 6, 0), false,
         at(date(2026, 12, 29), 6, 0)},
    };
    expectSums(cases);
    // The 30th and the 31st are examined and the 31st adds a day, so one day becomes two.
    EXPECT_EQ(iso(GnCalendar::SumaAFechaComerc(1, u'D', at(date(1899, 12, 30), 6, 0), false, u'C')),
              iso(at(date(1900, 1, 1), 6, 0)))
        << "the 31st skipped keeps the clock too";
    EXPECT_THROW(GnCalendar::SumaAFecha(7, u'D', at(date(9999, 12, 30), 6, 0), false),
                 DateEncodingError);
}

TEST(SumaAFecha, UnknownUnitFailsWithTheSameTextForBoth) {
    const QString expected = QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha");
    try {
        GnCalendar::SumaAFecha(1, u'X', date(2023, 1, 1), false);
        // ADD_FAILURE does not return from the test, so the commercial variant is still checked
        // when the first call raises nothing.
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), expected);
    }
    try {
        GnCalendar::SumaAFechaComerc(1, u'X', date(2023, 1, 1), false, u'C');
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), expected);
    }
}

// The sum 34790 exceeds 32767 and becomes 34790 - 65536 = -30746.
TEST(SumaAFecha, YearWrapsAsA16BitNumber) {
    // 2023 + 32767 wraps to a negative year: an encoding error, not a far-future date.
    EXPECT_THROW(GnCalendar::SumaAFecha(32767, u'A', date(2023, 1, 1), false), DateEncodingError);
}

// In the commercial calendar, days gain one more for each 31st between the start and the plain
// result, both ends included. One day from 30 January meets one 31st and moves two days, to 1
// February; 62 days from 1 July reach 1 September, have met two and end on the 3rd. Zero days on a
// 31st still move on, because the start itself is counted.
TEST(SumaAFechaComerc, SkipsThe31stOnlyInTheCommercialCalendar) {
    struct Case {
        const char* name;
        int16_t amount;
        char unit;
        TDateTime from;
        bool oneDay;
        // Compared letter for letter, unlike the unit: c acts as the real calendar, while unit d
        // works like D.
        char calendar;
        TDateTime expected;
    } const cases[] = {
        {"30 and 31 January examined", 1, 'D', date(2023, 1, 30), false, 'C', date(2023, 2, 1)},
        {"lower-case c is no commercial calendar", 1, 'D', date(2023, 1, 30), false, 'c',
         date(2023, 1, 31)},
        {"real calendar", 1, 'D', date(2023, 1, 30), false, 'A', date(2023, 1, 31)},
        {"adjustment moves the start", 1, 'd', date(2023, 1, 29), true, 'C', date(2023, 2, 1)},
        {"zero days on a 31st", 0, 'D', date(2023, 1, 31), false, 'C', date(2023, 2, 1)},
        // The day added for 31 January lands past 28 February: February is not lengthened.
        {"a month of days", 30, 'D', date(2023, 1, 30), false, 'C', date(2023, 3, 2)},
        {"two 31st crossed", 62, 'D', date(2023, 7, 1), false, 'C', date(2023, 9, 3)},
        {"a negative amount counts nothing", -5, 'D', date(2023, 2, 3), false, 'C',
         date(2023, 1, 29)},
        {"months as SumaAFecha", 1, 'M', date(2023, 1, 31), false, 'C', date(2023, 2, 28)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(iso(GnCalendar::SumaAFechaComerc(c.amount, QChar(c.unit), c.from, c.oneDay,
                                                   QChar(c.calendar))),
                  iso(c.expected));
    }
}

TEST(MonthAndYearBoundaries, AtMidnight) {
    // A start at noon shows that the time of day is dropped, since the expected dates are
    // midnights.
    const TDateTime noon = at(date(2024, 2, 10), 12, 0);
    EXPECT_EQ(iso(GnCalendar::PrimerDiaDelMes(noon)), iso(date(2024, 2, 1)));
    EXPECT_EQ(iso(GnCalendar::UltimoDiaDelMes(noon)), iso(date(2024, 2, 29)));
    EXPECT_EQ(iso(GnCalendar::UltimoDiaDelMes(date(2023, 2, 1))), iso(date(2023, 2, 28)));
    EXPECT_EQ(iso(GnCalendar::UltimoDiaDelMes(date(2023, 12, 15))), iso(date(2023, 12, 31)));
    EXPECT_EQ(iso(GnCalendar::UltimoDiaDelMes(date(2023, 1, 31))), iso(date(2023, 1, 31)));
    EXPECT_EQ(iso(GnCalendar::EneroPrimero(noon)), iso(date(2024, 1, 1)));
    EXPECT_EQ(iso(GnCalendar::DiciembreUltimo(noon)), iso(date(2024, 12, 31)));
    EXPECT_EQ(GnCalendar::Year(noon), 2024);
    EXPECT_EQ(GnCalendar::Month(noon), 2);
    EXPECT_EQ(GnCalendar::Day(noon), 10);
}

TEST(MonthAndYearBoundaries, LastDayOfJanuary2100FailsByTheCalendarsLeapRule) {
    // 30 January + 1 month asks for 29 February 2100, which the date type refuses.
    EXPECT_THROW(GnCalendar::UltimoDiaDelMes(date(2100, 1, 30)), DateEncodingError);
    // 28 January leads to 28 February 2100, which exists, so the outcome for this month depends on
    // the day one starts from.
    EXPECT_EQ(iso(GnCalendar::UltimoDiaDelMes(date(2100, 1, 28))), iso(date(2100, 1, 31)));
}

// Both functions change the day in place and leave year and month alone. The counts in DiasEntre
// below show the same split between the two columns: an end on 28 February 2023 counts as the
// 30th, a start there stays the 28th.
TEST(ValidarLimFecCalCom, CommercialMonthEnds) {
    struct Case {
        const char* name;
        uint16_t year, month, day;
        uint16_t anyDay, firstDay; // ValidarLimFecCalCom, ValidarLimFecCalComInic
    } const cases[] = {
        {"last of a common February", 2023, 2, 28, 30, 28},
        {"28 of a leap February", 2024, 2, 28, 28, 28},
        {"last of a leap February", 2024, 2, 29, 30, 29},
        {"28 February 1900 is no month end by the calendar's rule", 1900, 2, 28, 28, 28},
        {"a 31st", 2023, 1, 31, 30, 30},
        {"a 30th", 2023, 4, 30, 30, 30},
        {"mid month", 2023, 2, 15, 15, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t y = c.year, m = c.month, d = c.day;
        GnCalendar::ValidarLimFecCalCom(y, m, d);
        EXPECT_EQ(d, c.anyDay);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        // The first call may have overwritten d, so the second variant gets the original day
        // again.
        d = c.day;
        GnCalendar::ValidarLimFecCalComInic(y, m, d);
        EXPECT_EQ(d, c.firstDay);
    }
}

// The commercial count is 360 per year plus 30 per month plus the day difference plus 1, after
// month ends are adjusted. From 28 February to 31 March 2023 that is 30 + (30 - 28) + 1 = 33. The
// two anniversary rows depart from it: it would give 361 and 359, but DiasEntre returns 360 for
// both and DiasEntreConsol 362 and 361.
TEST(DiasEntre, BothCalendarsAndBothVariants) {
    struct Case {
        const char* name;
        TDateTime from, to;
        const char* calendar;
        // In calendar A, from the 10th back to the 5th, DiasEntre takes the size of the
        // difference, 5 + 1 = 6, while DiasEntreConsol keeps the sign, -5 + 1 = -4. The fraction
        // is dropped from the difference, not from the dates: 1 January 18:00 to 3 January 06:00
        // is 1.5 days, cut to 1, plus 1.
        int16_t diasEntre, consol;
    } const cases[] = {
        {"C January", date(2023, 1, 1), date(2023, 1, 31), "C", 30, 30},
        {"C to the end of February", date(2023, 1, 1), date(2023, 2, 28), "C", 60, 60},
        {"C February", date(2023, 2, 1), date(2023, 2, 28), "C", 30, 30},
        {"C across a month", date(2023, 2, 15), date(2023, 3, 15), "C", 31, 31},
        {"C from a 31st", date(2023, 1, 31), date(2023, 2, 28), "C", 31, 31},
        {"C a February start keeps its day", date(2023, 2, 28), date(2023, 3, 31), "C", 33, 33},
        {"C anniversary, end in a leap year", date(2023, 2, 28), date(2024, 2, 28), "C", 360, 362},
        {"C anniversary, start in a leap year", date(2024, 2, 29), date(2025, 2, 27), "C", 360,
         361},
        {"C an end with a time of day is no anniversary", date(2023, 2, 28),
         at(date(2024, 2, 28), 10, 0), "C", 361, 361},
        {"only the first letter counts", date(2023, 1, 1), date(2023, 1, 31), "Comercial", 30, 30},
        {"A forward", date(2023, 1, 5), date(2023, 1, 10), "A", 6, 6},
        {"A backward", date(2023, 1, 10), date(2023, 1, 5), "A", 6, -4},
        {"A drops the fraction", at(date(2023, 1, 1), 18, 0), at(date(2023, 1, 3), 6, 0), "A", 2,
         2},
        {"A same day", date(2023, 1, 1), date(2023, 1, 1), "A", 1, 1},
        {"unknown calendar", date(2023, 1, 1), date(2023, 1, 31), "X", 0, 0},
        {"lower-case a is unknown", date(2023, 1, 1), date(2023, 1, 31), "a", 0, 0},
        {"empty calendar", date(2023, 1, 1), date(2023, 1, 31), "", 0, 0},
        // Counts are 16-bit: 32873 days and 36001 commercial days wrap.
        {"A wraps beyond 32767", date(1900, 1, 1), date(1990, 1, 1), "A", -32663, -32663},
        {"C wraps beyond 32767", date(1900, 1, 1), date(2000, 1, 1), "C", -29535, -29535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString calendar = QString::fromLatin1(c.calendar);
        EXPECT_EQ(GnCalendar::DiasEntre(c.from, c.to, calendar), c.diasEntre);
        EXPECT_EQ(GnCalendar::DiasEntreConsol(c.from, c.to, calendar), c.consol);
    }
}

class EsFecha : public test::WithSettings {};

TEST_F(EsFecha, TrueForWhatConvertsToADate) {
    EXPECT_TRUE(GnCalendar::EsFecha(Variant(100.0)));
    EXPECT_TRUE(GnCalendar::EsFecha(Variant(int32_t(45000))));
    EXPECT_TRUE(GnCalendar::EsFecha(Variant::fromDate(date(2023, 3, 15))));
    EXPECT_TRUE(GnCalendar::EsFecha(Variant("15/03/2023")));
    EXPECT_TRUE(GnCalendar::EsFecha(Variant("15/03/2023 10:30")));

    // Values that do not convert give false instead of an exception, including a day that February
    // lacks and a number far outside the date range.
    EXPECT_FALSE(GnCalendar::EsFecha(Variant::null()));
    EXPECT_FALSE(GnCalendar::EsFecha(Variant("hola")));
    EXPECT_FALSE(GnCalendar::EsFecha(Variant("31/02/2023")));
    EXPECT_FALSE(GnCalendar::EsFecha(Variant(1e300)));
}

} // namespace
