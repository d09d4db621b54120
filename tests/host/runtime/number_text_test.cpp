/*
 * Checks the conversions between numbers and text in both directions. Each case struct is one row
 * of a table, reaches its test body through GetParam, and has a PrintTo that puts the row in
 * failure output. The float functions get their locale as an argument, so the tests set no shared
 * state and can run in any order, while the integer functions take the text alone. Refused input
 * is checked through both the try-form, which gives nothing, and the throwing form.
 */
#include "host/runtime/exception.h"
#include "host/runtime/number_text.h"

#include "tests/host/runtime/locales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varnel;

using test::enUS;
using test::esCO;

// ---- numbers

struct FloatCase {
    long double value;
    const char* expected; // with "." for the decimal separator
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FloatCase. The cast to double can print a rounder value than the one tested.
void PrintTo(const FloatCase& c, std::ostream* os) {
    *os << static_cast<double>(c.value) << " -> " << c.expected;
}

class FloatToStr : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatToStr, GeneralFormat) {
    const FloatCase& c = GetParam();
    const QString expected = QString::fromLatin1(c.expected);
    EXPECT_EQ(floatToStr(c.value, enUS()), expected);
    // The Spanish text is derived from the English one, which works because no expected text has a
    // thousands separator. INF and NAN hold no point and stay the same in both locales.
    QString es = expected;
    es.replace(u'.', u',');
    EXPECT_EQ(floatToStr(c.value, esCO()), es);
}

// Fifteen significant digits are kept: 0.1 + 0.2 is slightly above 0.3 and prints as 0.3. Rounding
// comes before the choice of layout, so 999999999999999.9 becomes 1E15 although 999999999999999
// prints in full. On the small side 0.00001 is still fixed, while 0.000009 takes an exponent.
// Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatToStr,
    ::testing::Values(FloatCase{0, "0"}, FloatCase{-0.0L, "0"}, FloatCase{1, "1"},
                      FloatCase{-1.5, "-1.5"}, FloatCase{100, "100"}, FloatCase{1234.5, "1234.5"},
                      FloatCase{0.1 + 0.2, "0.3"}, FloatCase{1.0 / 3, "0.333333333333333"},
                      FloatCase{2.0 / 3, "0.666666666666667"}, FloatCase{12345.678, "12345.678"},
                      FloatCase{123456789012345.0, "123456789012345"},
                      FloatCase{999999999999999.0, "999999999999999"}, FloatCase{1e15, "1E15"},
                      FloatCase{1234567890123456.0, "1.23456789012346E15"},
                      FloatCase{999999999999999.9, "1E15"}, FloatCase{1e20, "1E20"},
                      FloatCase{-1e20, "-1E20"}, FloatCase{1.5e300, "1.5E300"},
                      FloatCase{0.00001, "0.00001"}, FloatCase{0.000012345, "0.000012345"},
                      FloatCase{0.000009, "9E-6"}, FloatCase{0.000001, "1E-6"},
                      FloatCase{1.5e-7, "1.5E-7"}, FloatCase{-2.5e-10, "-2.5E-10"},
                      FloatCase{0.0001234, "0.0001234"}, FloatCase{5e-324, "4.94065645841247E-324"},
                      FloatCase{std::numeric_limits<long double>::infinity(), "INF"},
                      FloatCase{-std::numeric_limits<long double>::infinity(), "-INF"},
                      FloatCase{std::numeric_limits<long double>::quiet_NaN(), "NAN"}));

// With seven digits, 1234567.8 rounds to seven integer digits and stays fixed, while 12345678 has
// eight and turns into 1.234568E7.
TEST(FloatToStrGeneral, OtherPrecisions) {
    EXPECT_EQ(floatToStrGeneral(double(0.1f), 7, enUS()), QStringLiteral("0.1"));
    EXPECT_EQ(floatToStrGeneral(1234567.8, 7, enUS()), QStringLiteral("1234568"));
    EXPECT_EQ(floatToStrGeneral(12345678.0, 7, enUS()), QStringLiteral("1.234568E7"));
}

struct ParseCase {
    const char* text;
    double expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class StrToFloatEsCO : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StrToFloatEsCO, Reads) {
    const QString text = QString::fromUtf8(GetParam().text);
    EXPECT_EQ(strToFloat(text, esCO()), GetParam().expected);
    EXPECT_EQ(tryStrToFloat(text, esCO()), GetParam().expected);
    // Narrowed before comparing, since 0,1 read into a wider long double differs from the double
    // 0.1.
    EXPECT_EQ(double(strToExtended(text, esCO())), GetParam().expected);
}

// A digit is needed on one side of the comma only, blanks around the number are ignored, and
// 1E-400 underflows to 0 instead of being refused.
INSTANTIATE_TEST_SUITE_P(Cases, StrToFloatEsCO,
                         ::testing::Values(ParseCase{"0", 0}, ParseCase{"1234,5", 1234.5},
                                           ParseCase{" -0,25 ", -0.25}, ParseCase{"+3", 3},
                                           ParseCase{",5", 0.5}, ParseCase{"5,", 5},
                                           ParseCase{"1,5E-7", 1.5e-7}, ParseCase{"2e3", 2000},
                                           ParseCase{"1E+20", 1e20}, ParseCase{"0,1", 0.1},
                                           ParseCase{"1E-400", 0}));

class StrToFloatRefuses : public ::testing::TestWithParam<const char*> {};

TEST_P(StrToFloatRefuses, ConversionError) {
    const QString text = QString::fromUtf8(GetParam());
    EXPECT_FALSE(tryStrToFloat(text, esCO()).has_value());
    try {
        strToFloat(text, esCO());
        // Without this a call that returns normally would pass the test unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'%1' no es un número válido").arg(text));
    }
}

// A point is refused even as a thousands separator, as in 1.234,5. 1E400 is well formed but too
// large for a double.
INSTANTIATE_TEST_SUITE_P(Cases, StrToFloatRefuses,
                         ::testing::Values("", " ", "abc", "1234.5", "1.234,5", "1 000", "1,2,3",
                                           "--1", "+-1", "1e", "1e+", ",", "E5", "1E400", "0x10",
                                           "1,5 kg", "١٢"));

TEST(StrToFloat, EnglishUsesThePoint) {
    EXPECT_EQ(strToFloat(QStringLiteral("1234.5"), enUS()), 1234.5);
    EXPECT_FALSE(tryStrToFloat(QStringLiteral("1234,5"), enUS()).has_value());
    // The text holds fifteen digits, so the value read back is 0.333333333333333 and not the exact
    // double 1.0 / 3.
    EXPECT_EQ(strToFloat(floatToStr(1.0 / 3, enUS()), enUS()), 0.333333333333333);
}

// 1E400 is refused by strToFloat but fits a long double with a 15-bit exponent, whose limit is
// near 1.19E4932; 1E5000 lies beyond that.
TEST(StrToExtended, WiderRange) {
    EXPECT_TRUE(std::isinf(double(strToExtended(QStringLiteral("1E400"), enUS()))));
    EXPECT_GT(strToExtended(QStringLiteral("1E400"), enUS()), 1e300L);
    EXPECT_THROW(strToExtended(QStringLiteral("1E5000"), enUS()), ConversionError);
}

struct IntCase {
    const char* text;
    qint64 expected;
};

void PrintTo(const IntCase& c, std::ostream* os) {
    *os << c.text;
}

class StrToInt64 : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToInt64, Reads) {
    EXPECT_EQ(strToInt64(QString::fromLatin1(GetParam().text)), GetParam().expected);
}

// Leading zeros do not mean octal, and a sign may stand before the $ of a hexadecimal number.
// Sixteen hexadecimal digits are taken as a 64-bit pattern, so all F gives -1.
INSTANTIATE_TEST_SUITE_P(Cases, StrToInt64,
                         ::testing::Values(IntCase{"0", 0}, IntCase{"123", 123},
                                           IntCase{" -45 ", -45}, IntCase{"+7", 7},
                                           IntCase{"007", 7}, IntCase{"$FF", 255},
                                           IntCase{"$ff", 255}, IntCase{"0x1f", 31},
                                           IntCase{"-$10", -16},
                                           IntCase{"9223372036854775807", INT64_MAX},
                                           IntCase{"-9223372036854775808", INT64_MIN},
                                           IntCase{"$FFFFFFFFFFFFFFFF", -1}));

TEST(StrToInt, RefusalsAndRange) {
    for (const char* bad : {"", " ", "abc", "1.5", "1,5", "12a", "$", "0x", "-", "1 2",
                            "9223372036854775808", "-9223372036854775809", "$1FFFFFFFFFFFFFFFF"}) {
        EXPECT_FALSE(tryStrToInt64(QString::fromLatin1(bad)).has_value()) << bad;
        EXPECT_THROW(strToInt64(QString::fromLatin1(bad)), ConversionError) << bad;
    }
    EXPECT_EQ(strToInt(QStringLiteral("2147483647")), 2147483647);
    EXPECT_EQ(strToInt(QStringLiteral("-2147483648")), -2147483647 - 1);
    // Eight hexadecimal digits fill the 32-bit pattern here, so the result is -1 and not an
    // overflow, unlike the decimal 2147483648 below.
    EXPECT_EQ(strToInt(QStringLiteral("$FFFFFFFF")), -1);
    try {
        strToInt(QStringLiteral("2147483648"));
        ADD_FAILURE() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'2147483648' no es un número entero válido"));
    }
}
