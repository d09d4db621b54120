/*
 * Checks number and money formatting against tables of patterns, values and expected texts. Each
 * pattern runs under Spanish and English settings, so one row shows that the pattern's own "," and
 * "." are fixed signs while the settings decide which characters are printed. Money follows the
 * locale for symbol, position and decimals.
 */
#include "host/runtime/number_format.h"

#include "tests/support/test_settings.h"

#include <gtest/gtest.h>

using namespace varnel;

namespace {

TEST(FormatFloat, PatternsInBothRegionalSettings) {
    // A "0" always yields a digit and a "#" only a significant one. Digits fill the positions from
    // the right, so 1234 in "00-00" gives 12-34, and surplus digits come out at the first
    // position, so "0" still prints 123456 in full.
    struct Case {
        const char* name;
        // Semicolons outside quotes split the pattern into positive, negative and zero sections. A
        // negative section supplies its own sign, so -5 in "(0.00)" prints as (5.00); an empty one
        // falls back to the first section with a minus.
        const char* pattern;
        // The L suffix matters. 1.125 is exact in binary, a true tie, and goes up to 1.13. 1.005
        // without L is first rounded to a double just below the tie and gives 1.00.
        long double value;
        const char* spanish;
        const char* english;
    } const cases[] = {
        {"fixed decimals", "0.00", 1234.5678L, "1234,57", "1234.57"},
        {"thousands", "#,##0.00", 1234567.891L, "1.234.567,89", "1,234,567.89"},
        {"thousands after a carry", "#,##0", 999.5L, "1.000", "1,000"},
        {"thousands, negative", "#,##0", -1234567, "-1.234.567", "-1,234,567"},
        {"comma anywhere in the integer part", "0,", 1234, "1.234", "1,234"},
        {"half away from zero", "0", 2.5L, "3", "3"},
        {"half away from zero, negative", "0", -2.5L, "-3", "-3"},
        {"an exact tie is no even rounding", "0.00", 1.125L, "1,13", "1.13"},
        {"the double 1.005 lies below the tie", "0.00", 1.005, "1,00", "1.00"},
        {"optional decimals", "0.##", 5.1L, "5,1", "5.1"},
        {"no decimals left, no separator", "0.##", 5, "5", "5"},
        {"optional integer digit", "#.##", 0.5L, ",5", ".5"},
        {"nothing at all for zero", "#", 0, "", ""},
        {"required and optional decimals", "0.0#", 1, "1,0", "1.0"},
        {"leading zeros", "000", 7, "007", "007"},
        {"more digits than positions", "0", 123456, "123456", "123456"},
        {"zero", "0.00", 0, "0,00", "0.00"},
        {"large", "0", 1e20L, "100000000000000000000", "100000000000000000000"},
        {"literal between digits", "00-00", 1234, "12-34", "12-34"},
        {"quoted text", "\"$\"#,##0.00", 1234.5L, "$1.234,50", "$1,234.50"},
        {"single quotes", "0.00 'kg'", 3, "3,00 kg", "3.00 kg"},
        {"quoted pattern letters", "0 '0#.'", 3, "3 0#.", "3 0#."},
        {"scientific", "0.00E+00", 1234.5L, "1,23E+03", "1.23E+03"},
        {"scientific, sign only when negative", "0.00E-00", 1234.5L, "1,23E03", "1.23E03"},
        {"scientific, negative exponent", "0.00E-00", 0.0012345L, "1,23E-03", "1.23E-03"},
        {"scientific, carry into the exponent", "0.0e+0", 9.99L, "1,0e+1", "1.0e+1"},
        {"scientific, two integer digits", "00.0E+0", 1234.5L, "12,3E+2", "12.3E+2"},
        {"scientific, four exponent digits", "0E+0000", 5e7L, "5E+0007", "5E+0007"},
        {"scientific zero", "0.00E+00", 0, "0,00E+00", "0.00E+00"},
        {"scientific, negative", "0.0E+0", -250, "-2,5E+2", "-2.5E+2"},
        {"E alone is text", "0E", 5, "5E", "5E"},
        {"negative section", "0.00;(0.00)", -5, "(5,00)", "(5.00)"},
        {"positive with a negative section", "0.00;(0.00)", 5, "5,00", "5.00"},
        {"zero section", "0.00;(0.00);'cero'", 0, "cero", "cero"},
        {"empty negative section", "0.00;;'cero'", -5, "-5,00", "-5.00"},
        {"empty zero section", "0.00;-0.00;", 0, "0,00", "0.00"},
        {"semicolon in quotes", "0 ';' 0", 12, "1 ; 2", "1 ; 2"},
        // What rounds to zero is zero: its section and no sign.
        {"rounds to the zero section", "0.00;(0.00);'cero'", -0.001L, "cero", "cero"},
        {"rounds to zero, no sign", "0.00", -0.001L, "0,00", "0.00"},
        {"rounds to zero with a negative section", "0.00;(0.00)", -0.001L, "0,00", "0.00"},
        {"empty pattern: general format", "", 2.5L, "2,5", "2.5"},
        {"empty pattern, large", "", 1e20L, "1E20", "1E20"},
    };
    // The same rows run with both settings, and the trace name tells which row failed.
    const FormatSettings spanish = test::spanishSettings();
    const FormatSettings english = test::englishSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatFloat(c.pattern, c.value, spanish), c.spanish);
        EXPECT_EQ(formatFloat(c.pattern, c.value, english), c.english);
    }
}

TEST(FormatFloat, FromQLocaleSettings) {
    // Here the separators come from Qt's locale data instead of the test settings, so the path
    // from QLocale to the printed number is covered too.
    const FormatSettings colombia = FormatSettings::fromLocale(QLocale("es_CO"));
    const FormatSettings us = FormatSettings::fromLocale(QLocale("en_US"));
    EXPECT_EQ(formatFloat("#,##0.00", 1234.5L, colombia), "1.234,50");
    EXPECT_EQ(formatFloat("#,##0.00", 1234.5L, us), "1,234.50");
}

// Money in each locale's own form: where the symbol stands, the blank, the decimals.
TEST(CurrencyToStr, EachLocalesMoney) {
    struct Case {
        const char* locale;
        // The amount is rounded to the currency's own decimals: 1234.5 yen has none and becomes
        // 1,235. 0.004 rounds to zero.
        long double value;
        const char* expected;
    };
    const Case cases[] = {
        {"es_CO", 2203200, "$2.203.200,00"},
        {"es_CO", -1234.5L, "-$1.234,50"},
        {"es_CO", 0.004L, "$0,00"},
        {"en_US", 1234.5L, "$1,234.50"},
        {"de_DE", 1234.5L, "1.234,50\u00a0\u20ac"},
        {"ja_JP", 1234.5L, "\uffe51,235"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(currencyToStr(c.value, FormatSettings::fromLocale(QLocale(c.locale))),
                  QString::fromUtf8(c.expected));
    }
}

} // namespace
