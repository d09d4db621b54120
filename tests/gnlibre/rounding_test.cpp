/*
 * Checks the rounding functions first, then the ones that turn numbers, dates, months and texts
 * into fixed forms, and last the intersection of two ranges. Most tests walk a table of cases and
 * name the current one in the failure output. Tests that depend on the decimal separator or on
 * date names use the Formatting fixture, whose settings write a decimal comma and Spanish month
 * names. One constant just below 2.5 is used for two functions, to show that one works through a
 * double and the other in extended precision.
 */
#include "gnlibre/rounding.h"

#include "host/runtime/exception.h"
#include "tests/support/test_settings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace varnel;

namespace {

// Just below 2.5, and no double can hold it: a double sees 2.5.
const long double kBelowTwoAndAHalf = 2.5L - std::ldexp(1.0L, -62);

TEST(RedondearValor, ToAMultipleOfTheStep) {
    struct Case {
        const char* name;
        long double amount;
        int32_t step;
        TTipoRedondeo mode;
        long double expected;
    } const cases[] = {
        {"half up", 1250, 100, trNormal, 1300},
        {"always up", 1250, 100, trPorArriba, 1300},
        {"always down", 1250, 100, trPorAbajo, 1200},
        {"below half", 1249, 100, trNormal, 1200},
        {"up from just above a multiple", 1201, 100, trPorArriba, 1300},
        {"an exact multiple", 1200, 100, trPorArriba, 1200},
        {"an exact multiple down", 1200, 100, trPorAbajo, 1200},
        {"a negative amount comes back unrounded", -1250, 100, trNormal, -1250},
        {"a negative amount, down", -1249, 100, trPorAbajo, -1249},
        {"a negative step", 1250, -100, trNormal, 1250},
        {"half to even, down to the even", 1250, 100, trMitadPar, 1200},
        {"half to even, up to the even", 1350, 100, trMitadPar, 1400},
        {"half to even, nearest below half", 1349, 100, trMitadPar, 1300},
        {"half to even, nearest above half", 1251, 100, trMitadPar, 1300},
        {"half to even rounds a negative amount", -1250, 100, trMitadPar, -1200},
        // The quotient is held as a double, so an amount just below the half rounds up.
        {"the quotient is a double", kBelowTwoAndAHalf, 1, trNormal, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(static_cast<double>(GnRounding::RedondearValor(c.amount, c.step, c.mode)),
                    static_cast<double>(c.expected), 1e-9);
    }
}

TEST(RedondearValor, StepZeroFails) {
    // Zero raises an exception, unlike a negative step, which hands the amount back.
    EXPECT_THROW(GnRounding::RedondearValor(1250, 0, trNormal), Exception);
}

// The exponent names the power of ten to keep: -2 rounds to hundredths and 2 to hundreds, so
// 1234.5678 / 100 = 12.35 or so becomes 12 and then 1200. Negative numbers do not mirror the
// positive ones: -2.7 gives -2.
TEST(RedondearFloat, ToAPowerOfTen) {
    struct Case {
        const char* name;
        long double number;
        int16_t exponent;
        long double expected;
    } const cases[] = {
        {"hundredths", 1234.5678L, -2, 1234.57L},
        {"hundreds", 1234.5678L, 2, 1200},
        {"half up", 1250, 2, 1300},
        {"units", 1234.5L, 0, 1235},
        {"a negative number is cut toward zero", -2.7L, 0, -2},
        // Extended precision throughout: narrowed to a double the amount would round to 3.
        {"extended precision is kept", kBelowTwoAndAHalf, 0, 2},
    };
    for (const auto& c : cases) {
        // The number is passed on as a long double. Only the finished results are narrowed for the
        // comparison, so the case just below the half keeps its meaning.
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(static_cast<double>(GnRounding::RedondearFloat(c.number, c.exponent)),
                    static_cast<double>(c.expected), 1e-12);
    }
}

TEST(RedondearVenez, DecidesOnTheRoundedThirdDecimal) {
    struct Case {
        const char* name;
        long double number, expected;
    } const cases[] = {
        {"above the half", 1.2351L, 1.24L},
        {"third decimal 4.9 rounds to 5", 1.2349L, 1.24L},
        {"third decimal 4.4", 1.2344L, 1.23L},
        {"carries into the units", 1.9951L, 2},
        // 0.45 of a cent ties to even through a double: down (an extended product would go up).
        {"exactly 0.45 of a cent stays down", 1.2345L, 1.23L},
        {"0.45 of a cent on small amounts", 0.0045L, 0},
        {"just above 0.45 of a cent", 1.23451L, 1.24L},
        {"whole cents", 7.5L, 7.5L},
        {"negative: half away from zero only", -1.235L, -1.24L},
        {"negative: no third-decimal step", -1.2349L, -1.23L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared without a tolerance, so the result must be the very long double that the
        // literal gives.
        EXPECT_EQ(GnRounding::RedondearVenez(c.number), c.expected);
    }
}

class Formatting : public test::WithSettings {};

// The number is written with the pattern and the text read back as a number, so the pattern sets
// the decimals kept. An empty pattern changes nothing.
TEST_F(Formatting, FormatearFloatReadsThePatternBack) {
    EXPECT_NEAR(static_cast<double>(GnRounding::FormatearFloat("0.00", 1234.5678L)), 1234.57,
                1e-12);
    EXPECT_EQ(GnRounding::FormatearFloat("0", 2.5L), 3);
    EXPECT_EQ(GnRounding::FormatearFloat("", 2.5L), 2.5L);
}

// Reading the text back fails once the pattern adds a thousands separator or a literal such as the
// currency sign.
TEST_F(Formatting, FormatearFloatFailsWhenThePatternWritesNoPlainNumber) {
    EXPECT_THROW(GnRounding::FormatearFloat("#,##0.00", 1234.5L), ConversionError);
    EXPECT_THROW(GnRounding::FormatearFloat("'$'0", 12), ConversionError);
}

// Text is read with the decimal comma of the settings, so "12,5" is a number. For null or
// unreadable text the default is written, and it goes through the same pattern: 7 becomes "7,00".
TEST_F(Formatting, FormatFloatDefWritesTheDefaultForNoNumber) {
    EXPECT_EQ(GnRounding::FormatFloatDef("0.00", Variant("12,5"), 0), "12,50");
    EXPECT_EQ(GnRounding::FormatFloatDef("0.00", Variant(int32_t(3)), 0), "3,00");
    EXPECT_EQ(GnRounding::FormatFloatDef("0.00", Variant::null(), 7), "7,00");
    EXPECT_EQ(GnRounding::FormatFloatDef("0.00", Variant("hola"), 7), "7,00");
}

// Booleans and dates count as numbers here. Null and unreadable text answer false without an
// exception.
TEST_F(Formatting, EsNumeroNeverFails) {
    EXPECT_TRUE(GnRounding::EsNumero(Variant(int32_t(5))));
    EXPECT_TRUE(GnRounding::EsNumero(Variant(2.5)));
    EXPECT_TRUE(GnRounding::EsNumero(Variant::fromCurrency(10.25)));
    EXPECT_TRUE(GnRounding::EsNumero(Variant::fromDate(45000.5)));
    EXPECT_TRUE(GnRounding::EsNumero(Variant(true)));
    EXPECT_TRUE(GnRounding::EsNumero(Variant("12,5")));
    EXPECT_FALSE(GnRounding::EsNumero(Variant("12.5.3")));
    EXPECT_FALSE(GnRounding::EsNumero(Variant("hola")));
    EXPECT_FALSE(GnRounding::EsNumero(Variant::null()));
}

// The result has a decimal point whatever the settings say, at most fifteen significant digits,
// and an exponent for very large or small values.
TEST_F(Formatting, FStFormatearFlotanteWritesAPoint) {
    struct Case {
        const char* name;
        long double value;
        const char* expected;
    } const cases[] = {
        {"comma becomes a point", 2.5L, "2.5"},
        {"no separator when whole", 40, "40"},
        {"negative", -0.125L, "-0.125"},
        {"fifteen significant digits", 1.0L / 3, "0.333333333333333"},
        {"scientific when large", 1e20L, "1E20"},
        {"scientific when small", 0.000001L, "1E-6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GnRounding::FStFormatearFlotante(c.value), c.expected);
    }
    // Switches to settings with a decimal point, to show that the result does not depend on them.
    use(test::englishSettings());
    EXPECT_EQ(GnRounding::FStFormatearFlotante(2.5L), "2.5");
}

// The decimals are filled up to the given count, and an empty separator leaves the point implied:
// 5.25 becomes "525". Rounding may carry: 9.9996 with three decimals has the fraction 0.9996,
// which reaches 1000 thousandths and gives "10,000". The sign is decided on the rounded value, so
// -0.001 has none.
TEST_F(Formatting, FormatearNumeroForFlatFiles) {
    struct Case {
        const char* name;
        long double value;
        const char* separator;
        int16_t decimals;
        const char* expected;
    } const cases[] = {
        {"two decimals", 5.25L, ",", 2, "5,25"},
        {"a leading zero decimal", 5.05L, ",", 2, "5,05"},
        {"whole", 5, ",", 2, "5,00"},
        {"one decimal filled", 5.5L, ",", 2, "5,50"},
        {"implied decimal point", 5.25L, "", 2, "525"},
        {"other separator", 1234.5L, ".", 3, "1234.500"},
        {"decimals rounded half away", 2.125L, ",", 2, "2,13"},
        {"no decimals", 5.4L, "", 0, "5"},
        // A rounded fraction that reaches a whole unit is carried.
        {"carry into the units", 0.999L, ",", 2, "1,00"},
        {"carry with three decimals", 9.9996L, ",", 3, "10,000"},
        {"carry with no decimals", 5.5L, "", 0, "6"},
        // One leading minus sign, and none for what is written as zero.
        {"negative", -5.25L, ",", 2, "-5,25"},
        {"negative with carry", -0.999L, ",", 2, "-1,00"},
        {"negative that writes as zero", -0.001L, ",", 2, "0,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GnRounding::FormatearNumero(c.value, c.separator, c.decimals), c.expected);
    }
}

// For truncation, 'D' cuts on the right and keeps the start, while 'I' cuts on the left and keeps
// the end. For justification, 'D' fills on the left and 'I' on the right. A letter is looked at
// only when it is needed, so a text of the exact length ignores both, and an unknown letter that
// is needed gives an empty text.
TEST(CorregirLongitud, FitsTheText) {
    struct Case {
        const char* name;
        int16_t length;
        const char* text;
        char truncation, fill, justification;
        const char* expected;
    } const cases[] = {
        {"right-justified", 5, "123", 'D', '0', 'D', "00123"},
        {"left-justified", 5, "123", 'D', '0', 'I', "12300"},
        {"cut on the right", 3, "12345", 'D', '0', 'D', "123"},
        {"cut on the left", 3, "12345", 'I', '0', 'D', "345"},
        {"exact length untouched by unknown letters", 3, "123", 'X', ' ', 'X', "123"},
        {"blank fill", 5, "ab", 'D', ' ', 'I', "ab   "},
        {"unknown justification", 5, "123", 'D', '0', 'X', ""},
        {"lower-case justification is unknown", 5, "123", 'D', '0', 'd', ""},
        {"unknown truncation", 3, "12345", 'X', '0', 'D', ""},
        {"length 0", 0, "12", 'D', '0', 'D', ""},
        {"a negative length keeps nothing", -2, "12", 'I', '0', 'D', ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GnRounding::CorregirLongitud(c.length, c.text, QChar(c.truncation), QChar(c.fill),
                                               QChar(c.justification)),
                  c.expected);
    }
}

// Lowering the pattern also lowers the quoted text, so 'DE' comes out as "de". After the hours MM
// means minutes, which turns 14:07 into "02:07 pm".
TEST_F(Formatting, FormatearFechaLowersThePattern) {
    // A date-time counts days and holds the time as a fraction, so the two parts can simply be
    // added.
    const TDateTime value = encodeDate(2023, 3, 5) + encodeTime(14, 7, 0, 0);
    EXPECT_EQ(GnRounding::FormatearFecha(value, "DD/MM/YYYY"), "05/03/2023");
    EXPECT_EQ(GnRounding::FormatearFecha(value, "D 'DE' MMMM"), "5 de marzo");
    EXPECT_EQ(GnRounding::FormatearFecha(value, "HH:MM AM/PM"), "02:07 pm");
}

// Only a capital 'C' gives the full name; the other letters here, the small 'c' among them, give
// the first three characters. Months outside 1 to 12 give an empty text.
TEST(NombreMes, SpanishNames) {
    struct Case {
        int16_t month;
        char kind;
        const char* expected;
    } const cases[] = {
        {1, 'C', "ENERO"}, {9, 'C', "SEPTIEMBRE"}, {9, 'c', "SEP"}, {12, 'A', "DIC"},
        {2, 'X', "FEB"},   {13, 'C', ""},          {0, 'C', ""},    {-1, 'A', ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month);
        EXPECT_EQ(GnRounding::NombreMes(c.month, QChar(c.kind)), c.expected);
    }
}

// The result runs from the larger lower bound to the smaller upper one: 1-10 and 5-20 give 5-10.
// The ends belong to the ranges, so 1-5 and 5-20 meet in 5. For 1-4 and 5-20 the lower bound 5
// would lie above the upper bound 4, so both results are null.
TEST(IntersecRangNum, ClosedRanges) {
    struct Case {
        const char* name;
        int32_t a1, b1, a2, b2;
        bool meets;
        // Not read for ranges that stay apart.
        int32_t lower, upper;
    } const cases[] = {
        {"overlap", 1, 10, 5, 20, true, 5, 10},
        {"apart", 1, 4, 5, 20, false, 0, 0},
        {"touching", 1, 5, 5, 20, true, 5, 5},
        {"one inside the other", 1, 30, 5, 20, true, 5, 20},
        {"reversed order", 5, 20, 1, 10, true, 5, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TArrayVar r =
            GnRounding::IntersecRangNum(Variant(c.a1), Variant(c.b1), Variant(c.a2), Variant(c.b2));
        if (c.meets) {
            EXPECT_EQ(r[0].toInt(), c.lower);
            EXPECT_EQ(r[1].toInt(), c.upper);
        } else {
            EXPECT_TRUE(r[0].isNull());
            EXPECT_TRUE(r[1].isNull());
        }
    }
}

// The bounds are compared across kinds but returned unconverted: 2 beats 1.5 and stays a 16-bit
// integer, 10.0 is below 20 and stays a double.
TEST(IntersecRangNum, BoundsComeBackAsGiven) {
    const TArrayVar r = GnRounding::IntersecRangNum(Variant(1.5), Variant(10.0),
                                                    Variant(int16_t(2)), Variant(int32_t(20)));
    EXPECT_EQ(r[0].type(), VarType::Int16);
    EXPECT_EQ(r[1].type(), VarType::Double);
    EXPECT_EQ(r[1].toDouble(), 10.0);
}

} // namespace
