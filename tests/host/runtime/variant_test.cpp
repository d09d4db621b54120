/*
 * Checks Variant: the kind each constructor picks, equality and ordering across kinds, conversions
 * with their failures, and the agreement of throwing and try-forms. Text and numbers meet through
 * the current format settings, which are shared state: the fixture sets them before each test, and
 * the results for decimal commas and dates depend on that. Equality answers false where two kinds
 * cannot be matched, compare throws in such cases, and the conversions throw ConversionError. Day
 * counts run through many cases, with 46378 standing for 22/12/2026.
 */
#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"
#include "host/runtime/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace varnel;

namespace {

// Every test here runs under es_CO (decimal comma, d/mm/yyyy) unless it switches.
class VariantTest : public ::testing::Test {
protected:
    // Runs before each test, so a test that switches to another locale need not restore the old
    // one. Tests outside this fixture would see whatever was set last.
    void SetUp() override {
        setFormatSettings(FormatSettings::fromLocale(QLocale(QStringLiteral("es_CO"))));
    }
};

// Returns a marker text when nothing is thrown, so a missing exception shows up as a plain
// mismatch in EXPECT_EQ. Exceptions of another type pass through and fail the test.
QString conversionMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const ConversionError& e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

} // namespace

// ---- kinds

TEST_F(VariantTest, ConstructorsPickTheKind) {
    EXPECT_EQ(Variant().type(), VarType::Empty);
    EXPECT_EQ(Variant::null().type(), VarType::Null);
    EXPECT_EQ(Variant(true).type(), VarType::Boolean);
    EXPECT_EQ(Variant(int8_t(1)).type(), VarType::Int8);
    EXPECT_EQ(Variant(int16_t(1)).type(), VarType::Int16);
    EXPECT_EQ(Variant(5).type(), VarType::Int32);
    EXPECT_EQ(Variant(int64_t(5)).type(), VarType::Int64);
    // On platforms where int64_t is long, this is a separate C++ type from the line above and
    // needs its own way to Int64.
    EXPECT_EQ(Variant(qint64(5)).type(), VarType::Int64); // long long
    EXPECT_EQ(Variant(5LL).type(), VarType::Int64);
    EXPECT_EQ(Variant(5ULL).type(), VarType::UInt64);
    EXPECT_EQ(Variant(uint8_t(1)).type(), VarType::UInt8);
    EXPECT_EQ(Variant(uint16_t(1)).type(), VarType::UInt16);
    EXPECT_EQ(Variant(5u).type(), VarType::UInt32);
    EXPECT_EQ(Variant(uint64_t(5)).type(), VarType::UInt64);
    EXPECT_EQ(Variant(1.5f).type(), VarType::Single);
    EXPECT_EQ(Variant(1.5).type(), VarType::Double);
    // Currency and date values both start as a double, so named factories pick the kind where a
    // constructor could not tell them apart.
    EXPECT_EQ(Variant::fromCurrency(1.5).type(), VarType::Currency);
    EXPECT_EQ(Variant::fromDate(46378).type(), VarType::Date);
    EXPECT_EQ(Variant("abc").type(), VarType::String);
    EXPECT_EQ(Variant(QStringLiteral("abc")).type(), VarType::String);
    EXPECT_EQ(Variant(std::vector<Variant>{1, "a"}).type(), VarType::Array);
}

// The predicates look at the kind, not at what a value could be converted to: the text 5 is not
// numeric although toInt reads it, and dates and booleans are not numeric although they compare
// equal to numbers.
TEST_F(VariantTest, Predicates) {
    EXPECT_TRUE(Variant().isEmpty());
    EXPECT_TRUE(Variant().isEmptyOrNull());
    EXPECT_TRUE(Variant::null().isNull());
    EXPECT_TRUE(Variant::null().isEmptyOrNull());
    // Zero is a real value and differs from Empty, even though Empty converts to 0.
    EXPECT_FALSE(Variant(0).isEmptyOrNull());
    EXPECT_TRUE(Variant(5).isNumeric());
    EXPECT_TRUE(Variant(5).isInteger());
    EXPECT_TRUE(Variant(5u).isInteger());
    EXPECT_TRUE(Variant(1.5).isNumeric());
    EXPECT_FALSE(Variant(1.5).isInteger());
    EXPECT_TRUE(Variant::fromCurrency(2).isNumeric());
    EXPECT_FALSE(Variant::fromDate(2).isNumeric());
    EXPECT_FALSE(Variant(true).isNumeric());
    EXPECT_FALSE(Variant("5").isNumeric());
    EXPECT_TRUE(Variant("5").isString());
    EXPECT_TRUE(Variant(std::vector<Variant>{}).isArray());
}

// These names also appear inside the conversion messages checked further down, so changing one
// changes the messages as well.
TEST_F(VariantTest, TypeNames) {
    EXPECT_EQ(varTypeName(VarType::Null), QStringLiteral("Null"));
    EXPECT_EQ(varTypeName(VarType::Int32), QStringLiteral("Integer"));
    EXPECT_EQ(varTypeName(VarType::String), QStringLiteral("String"));
    EXPECT_EQ(varTypeName(VarType::Date), QStringLiteral("Date"));
}

// ---- equality across kinds

struct EqualityCase {
    // Used in failure output through PrintTo; it has no part in the comparison.
    const char* name;
    Variant a, b;
    bool equal;
};

void PrintTo(const EqualityCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes the parameter through WithParamInterface because VariantTest already derives from Test,
// and TestWithParam would bring in a second Test base. The fixture is needed for the es_CO
// settings, which the text cases rely on.
class Equality : public VariantTest, public ::testing::WithParamInterface<EqualityCase> {};

TEST_P(Equality, Table) {
    const EqualityCase& c = GetParam();
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal); // symmetric
}

// Numbers compare by exact value. INT64_MAX turned into a double would round up to 2^63 and seem
// equal, and UINT64_MAX and -1 share the same bits, yet both pairs differ. A single 0.1 widens to
// about 0.1000000015, so it is not the double 0.1. Text against a number is read as a number, but
// two texts compare by characters, so 5 and 5,0 differ. A date text equals the Date and not its
// day count. Text that cannot be read gives false instead of an exception, and arrays compare
// element by element.
INSTANTIATE_TEST_SUITE_P(
    Cases, Equality,
    ::testing::Values(
        EqualityCase{"int5_double5", Variant(5), Variant(5.0), true},
        EqualityCase{"int5_date5", Variant(5), Variant::fromDate(5.0), true},
        EqualityCase{"double5_date5", Variant(5.0), Variant::fromDate(5.0), true},
        EqualityCase{"int5_single5", Variant(5), Variant(5.0f), true},
        EqualityCase{"int5_currency5", Variant(5), Variant::fromCurrency(5), true},
        EqualityCase{"int5_uint5", Variant(5), Variant(5u), true},
        EqualityCase{"int8_int64", Variant(int8_t(-3)), Variant(int64_t(-3)), true},
        EqualityCase{"int5_double5.5", Variant(5), Variant(5.5), false},
        EqualityCase{"currency0.1_double0.1", Variant::fromCurrency(0.1), Variant(0.1), true},
        EqualityCase{"single0.1_double0.1", Variant(0.1f), Variant(0.1), false},
        EqualityCase{"int64max_double2^63", Variant(INT64_MAX), Variant(9223372036854775808.0),
                     false},
        EqualityCase{"uint64max_int_minus1", Variant(UINT64_MAX), Variant(-1), false},
        EqualityCase{"uint64big_same", Variant(UINT64_MAX), Variant(uint64_t(UINT64_MAX)), true},
        EqualityCase{"text5_int5", Variant("5"), Variant(5), true},
        EqualityCase{"text5_double5", Variant("5"), Variant(5.0), true},
        EqualityCase{"text5,5_double5.5", Variant("5,5"), Variant(5.5), true},
        EqualityCase{"text5.5_double5.5", Variant("5.5"), Variant(5.5), false}, // es_CO
        EqualityCase{"text_abc_int5", Variant("abc"), Variant(5), false},
        EqualityCase{"text5_text5.0", Variant("5"), Variant("5,0"), false},
        EqualityCase{"text_exact", Variant("Peña"), Variant(QStringLiteral("Peña")), true},
        EqualityCase{"text_case", Variant("abc"), Variant("ABC"), false},
        EqualityCase{"text_blank", Variant("abc"), Variant("abc "), false},
        EqualityCase{"textdate_date", Variant("22/12/2026"), Variant::fromDate(46378), true},
        EqualityCase{"textdate_int", Variant("22/12/2026"), Variant(46378), false},
        EqualityCase{"bool_bool", Variant(true), Variant(true), true},
        EqualityCase{"bool_bool_false", Variant(true), Variant(false), false},
        EqualityCase{"true_minus1", Variant(true), Variant(-1), true},
        EqualityCase{"false_0", Variant(false), Variant(0), true},
        EqualityCase{"true_text", Variant(true), Variant("TRUE"), true},
        EqualityCase{"empty_empty", Variant(), Variant(), true},
        EqualityCase{"null_null", Variant::null(), Variant::null(), true},
        EqualityCase{"empty_null", Variant(), Variant::null(), false},
        EqualityCase{"empty_0", Variant(), Variant(0), false},
        EqualityCase{"empty_text", Variant(), Variant(""), false},
        EqualityCase{"null_0", Variant::null(), Variant(0), false},
        EqualityCase{"nan_nan", Variant(std::nan("")), Variant(std::nan("")), false},
        EqualityCase{"array_same", Variant(std::vector<Variant>{1, "a"}),
                     Variant(std::vector<Variant>{1.0, "a"}), true},
        EqualityCase{"array_other", Variant(std::vector<Variant>{1, "a"}),
                     Variant(std::vector<Variant>{1, "b"}), false},
        EqualityCase{"array_shorter", Variant(std::vector<Variant>{1}),
                     Variant(std::vector<Variant>{1, 2}), false},
        EqualityCase{"array_scalar", Variant(std::vector<Variant>{1}), Variant(1), false}));

// ---- ordering

TEST_F(VariantTest, CompareByValue) {
    EXPECT_EQ(Variant::compare(Variant(2), Variant(10.5)), -1);
    EXPECT_EQ(Variant::compare(Variant(10.5), Variant(2)), 1);
    EXPECT_EQ(Variant::compare(Variant(5), Variant::fromDate(5)), 0);
    EXPECT_EQ(Variant::compare(Variant(-1), Variant(UINT64_MAX)), -1);
    // Needs an exact comparison: as doubles both sides would be 2^63 and the result would be 0.
    EXPECT_EQ(Variant::compare(Variant(INT64_MAX), Variant(9223372036854775808.0)), -1);
    EXPECT_EQ(Variant::compare(Variant::fromCurrency(1.2345), Variant(1)), 1);
    EXPECT_EQ(Variant::compare(Variant::fromCurrency(-0.5), Variant::fromCurrency(0.5)), -1);
    EXPECT_EQ(Variant::compare(Variant("10"), Variant(9)), 1);    // as numbers
    EXPECT_EQ(Variant::compare(Variant("10"), Variant("9")), -1); // as texts
    EXPECT_EQ(Variant::compare(Variant("Ana"), Variant("Bea")), -1);
    // Two booleans order as false before true, although true converts to -1, which is below 0.
    EXPECT_EQ(Variant::compare(Variant(false), Variant(true)), -1);
    // The text is read as a date, 46379, one day after the left side.
    EXPECT_EQ(Variant::compare(Variant::fromDate(46378), Variant("23/12/2026")), -1);
    EXPECT_TRUE(Variant(1) < Variant(2));
    EXPECT_FALSE(Variant(2) < Variant(2.0));
}

// The order is Empty, then Null, then the values.
TEST_F(VariantTest, EmptyAndNullSortFirst) {
    EXPECT_EQ(Variant::compare(Variant(), Variant::null()), -1);
    EXPECT_EQ(Variant::compare(Variant::null(), Variant()), 1);
    EXPECT_EQ(Variant::compare(Variant(), Variant()), 0);
    EXPECT_EQ(Variant::compare(Variant::null(), Variant::null()), 0);
    // The values are picked to sit low in their own kind: a negative number, an empty text, false
    // and a date before day 0. Empty converts to 0, so a comparison by number would wrongly put it
    // above -1000.
    for (const Variant& v : {Variant(-1000), Variant(""), Variant(false), Variant::fromDate(-5)}) {
        EXPECT_EQ(Variant::compare(Variant(), v), -1);
        EXPECT_EQ(Variant::compare(Variant::null(), v), -1);
        EXPECT_EQ(Variant::compare(v, Variant::null()), 1);
    }
}

// For abc against 5 the == operator gives false, but an ordering has no such neutral answer, so
// compare throws. Callers that sort mixed values must be ready for that.
TEST_F(VariantTest, NoOrderThrows) {
    EXPECT_THROW(Variant::compare(Variant("abc"), Variant(5)), ConversionError);
    EXPECT_THROW(Variant::compare(Variant(5), Variant("abc")), ConversionError);
    EXPECT_THROW(Variant::compare(Variant(std::nan("")), Variant(5)), ConversionError);
    EXPECT_THROW(Variant::compare(Variant(std::vector<Variant>{}), Variant(5)), ConversionError);
    // Arrays order by the first elements that differ: 1 ties with 1, then 2 is below 3.
    EXPECT_EQ(
        Variant::compare(Variant(std::vector<Variant>{1, 2}), Variant(std::vector<Variant>{1, 3})),
        -1);
}

// ---- conversions

TEST_F(VariantTest, ToIntRoundsHalfToEven) {
    // Only exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Other fractions go
    // to the nearest integer, on both sides of zero.
    EXPECT_EQ(Variant(2.5).toInt(), 2);
    EXPECT_EQ(Variant(3.5).toInt(), 4);
    EXPECT_EQ(Variant(-2.5).toInt(), -2);
    EXPECT_EQ(Variant(2.4999).toInt(), 2);
    EXPECT_EQ(Variant(2.6).toInt(), 3);
    EXPECT_EQ(Variant(-2.6).toInt(), -3);
    EXPECT_EQ(Variant(2.5f).toInt(), 2);
    // A date rounds like any other number, so 18:00 on day 46378 gives the next day. Code that
    // wants the day itself cannot use toInt for it.
    EXPECT_EQ(Variant::fromDate(46378.75).toInt(), 46379);
    EXPECT_EQ(Variant::fromCurrency(2.5).toInt(), 2);
    EXPECT_EQ(Variant::fromCurrency(3.5).toInt(), 4);
    EXPECT_EQ(Variant::fromCurrency(-3.5).toInt(), -4);
    EXPECT_EQ(Variant::fromCurrency(3.5001).toInt(), 4);
    // One ten-thousandth above the half is enough to leave the tie: 2.5 gives 2, while 2.5001
    // gives 3.
    EXPECT_EQ(Variant::fromCurrency(2.5001).toInt(), 3);
    EXPECT_EQ(Variant::fromCurrency(-2.4999).toInt(), -2);
}

TEST_F(VariantTest, TextToInteger) {
    EXPECT_EQ(Variant("5").toInt(), 5);
    EXPECT_EQ(Variant(" -12 ").toInt(), -12);
    // Text takes the same hexadecimal form as strToInt64, so $10 is 16.
    EXPECT_EQ(Variant("$10").toInt(), 16);
    EXPECT_EQ(Variant("5,5").toInt(), 6); // reads a float and rounds
    EXPECT_EQ(Variant("4,5").toInt(), 4); // half to even
    EXPECT_EQ(Variant("1E3").toInt(), 1000);
    // Shows that integer text is not read by way of a double, which would round this to 2^63 and
    // overflow.
    EXPECT_EQ(Variant("9223372036854775807").toInt64(), INT64_MAX);
    EXPECT_THROW(Variant("5.5").toInt(), ConversionError); // the point is no decimal in es_CO
    EXPECT_THROW(Variant("abc").toInt(), ConversionError);
    EXPECT_THROW(Variant("").toInt(), ConversionError);
    // The message names the two kinds and not the text, unlike the message of strToFloat, which
    // quotes the input.
    EXPECT_EQ(conversionMessage([] { Variant("abc").toInt(); }),
              QStringLiteral("Could not convert variant of type (String) into type (Integer)"));
}

// The same texts swap roles when the settings change: 1234,5 reads under es_CO and fails under
// en_US, and the other way round for 1234.5.
TEST_F(VariantTest, TextToNumberUsesTheRegionalSeparator) {
    EXPECT_EQ(Variant("1234,5").toDouble(), 1234.5);
    EXPECT_THROW(Variant("1234.5").toDouble(), ConversionError);
    setFormatSettings(FormatSettings::fromLocale(QLocale(QStringLiteral("en_US"))));
    EXPECT_EQ(Variant("1234.5").toDouble(), 1234.5);
    // Now reads as five and a half, and the tie goes to the even 6; under es_CO the same text
    // throws.
    EXPECT_EQ(Variant("5.5").toInt(), 6);
    EXPECT_THROW(Variant("1234,5").toDouble(), ConversionError);
    EXPECT_EQ(Variant(1.5).toString(), QStringLiteral("1.5"));
}

// Null has no numeric, date or boolean value, so these conversions throw instead of giving zero.
// Text is the exception and comes out empty.
TEST_F(VariantTest, NullToANumberFails) {
    EXPECT_EQ(conversionMessage([] { Variant::null().toInt(); }),
              QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
    EXPECT_EQ(conversionMessage([] { Variant::null().toDouble(); }),
              QStringLiteral("Could not convert variant of type (Null) into type (Double)"));
    EXPECT_THROW(Variant::null().toInt64(), ConversionError);
    EXPECT_THROW(Variant::null().toInt16(), ConversionError);
    EXPECT_THROW(Variant::null().toExtended(), ConversionError);
    EXPECT_THROW(Variant::null().toCurrency(), ConversionError);
    EXPECT_THROW(Variant::null().toDateTime(), ConversionError);
    EXPECT_THROW(Variant::null().toBool(), ConversionError);
    EXPECT_EQ(Variant::null().toString(), QString());
}

// The counterpart of Null: Empty gives the zero of each target, that is 0, day 0, false or an
// empty text. Code that must tell a missing value from zero has to ask isEmpty first.
TEST_F(VariantTest, EmptyConvertsToZero) {
    EXPECT_EQ(Variant().toInt(), 0);
    EXPECT_EQ(Variant().toInt64(), 0);
    EXPECT_EQ(Variant().toDouble(), 0.0);
    EXPECT_EQ(Variant().toCurrency(), 0.0);
    EXPECT_EQ(Variant().toDateTime(), 0.0);
    EXPECT_FALSE(Variant().toBool());
    EXPECT_EQ(Variant().toString(), QString());
}

// Values outside the target range throw and are neither wrapped nor clamped. The limits themselves
// are accepted, such as -32768 for Int16 and INT64_MAX held in an unsigned value.
TEST_F(VariantTest, Overflow) {
    EXPECT_THROW(Variant(int64_t(3'000'000'000)).toInt(), ConversionError);
    EXPECT_THROW(Variant(40000).toInt16(), ConversionError);
    EXPECT_EQ(Variant(-32768).toInt16(), -32768);
    EXPECT_THROW(Variant(UINT64_MAX).toInt64(), ConversionError);
    EXPECT_EQ(Variant(uint64_t(INT64_MAX)).toInt64(), INT64_MAX);
    // The largest Int64 is about 9.22e18, so this is out of range although a double holds it
    // easily.
    EXPECT_THROW(Variant(1e19).toInt64(), ConversionError);
    EXPECT_THROW(Variant(std::nan("")).toInt(), ConversionError);
    EXPECT_THROW(Variant(INFINITY).toInt64(), ConversionError);
    EXPECT_THROW(Variant("99999999999").toInt(), ConversionError);
    // The range is checked when the value is built, not at a later conversion. Counted in
    // ten-thousandths, 1e16 is 1e20, well above the INT64_MAX of about 9.22e18.
    EXPECT_THROW(Variant::fromCurrency(1e16), ConversionError);
    EXPECT_THROW(Variant(1e16).toCurrency(), ConversionError);
}

// Amounts round to four decimals: 1.23456 is 12345.6 ten-thousandths, which gives 12346, or
// 1.2346.
TEST_F(VariantTest, Currency) {
    EXPECT_EQ(Variant::fromCurrency(1.23456).toCurrency(), 1.2346);
    EXPECT_EQ(Variant::fromCurrency(1.23455).toDouble(), 1.2346); // 12345.5 ties to even
    EXPECT_EQ(Variant(1.23454).toCurrency(), 1.2345);
    EXPECT_EQ(Variant(7).toCurrency(), 7.0);
    EXPECT_EQ(Variant("2,5").toCurrency(), 2.5);
    EXPECT_EQ(Variant::fromCurrency(1234.5).toString(), QStringLiteral("1234,5"));
    // The smallest step of the kind keeps its sign and its fixed notation.
    EXPECT_EQ(Variant::fromCurrency(-0.0001).toString(), QStringLiteral("-0,0001"));
    EXPECT_EQ(Variant::fromCurrency(3).toString(), QStringLiteral("3"));
    // Near the top of the range, as INT64_MAX divided by 10000 is about 922337203685477.58; the
    // amount still prints with all its digits.
    EXPECT_EQ(Variant::fromCurrency(922337203685477.0).toString(),
              QStringLiteral("922337203685477"));
}

// The fraction is the part of the day that has passed: 0.75 of 24 hours is 18:00, the 6:00 p. m.
// of the text below.
TEST_F(VariantTest, ToDateTime) {
    EXPECT_EQ(Variant::fromDate(46378.75).toDateTime(), 46378.75);
    EXPECT_EQ(Variant(46378).toDateTime(), 46378.0);
    EXPECT_EQ(Variant("22/12/2026").toDateTime(), 46378.0);
    EXPECT_EQ(Variant("22/12/2026 6:00 p. m.").toDateTime(), 46378.75);
    // April has 30 days, and the text is refused instead of rolling over to 1 May.
    EXPECT_EQ(conversionMessage([] { Variant("31/04/2023").toDateTime(); }),
              QStringLiteral("Could not convert variant of type (String) into type (Date)"));
    // Digits in a text are not taken as a day count, though the number 46378 is. This matches the
    // equality table, where a date text differs from the integer.
    EXPECT_THROW(Variant("46378").toDateTime(), ConversionError);
}

// Regression: numbers outside years 1..9999 passed through as day counts no date can hold.
TEST_F(VariantTest, ToDateTimeRefusesNumbersOutsideTheDateRange) {
    EXPECT_EQ(Variant(kMaxDateTime).toDateTime(), kMaxDateTime);
    EXPECT_EQ(Variant(int64_t(-693593)).toDateTime(), kMinDateTime);
    // Below zero the whole part still names the day and the fraction still counts forward from
    // midnight. This value is therefore smaller than kMinDateTime yet valid, and a plain
    // comparison with the lower limit would wrongly refuse it.
    EXPECT_EQ(Variant(-693593.5).toDateTime(), -693593.5); // 1 January of year 1 at noon
    // The list holds the first day past each end, 2958466 and -693594. It is built outside
    // EXPECT_THROW, so fromDate(3e6) must succeed and the range check has to come from toDateTime.
    for (const Variant& v :
         {Variant(1e10), Variant(2958466), Variant(-693594.0), Variant(std::nan("")),
          Variant(INFINITY), Variant::fromDate(3e6), Variant::fromCurrency(-1e9)})
        EXPECT_THROW(v.toDateTime(), ConversionError) << varTypeName(v.type()).toStdString();
    // A value out of range gets the overflow wording, while text that is no date gets the one for
    // a failed conversion.
    EXPECT_EQ(
        conversionMessage([] { Variant(1e10).toDateTime(); }),
        QStringLiteral("Overflow while converting variant of type (Double) into type (Date)"));
}

// Text may be true or false in any mix of case, or a number in the current locale, where nonzero
// means true. Other words and the empty text throw, although an Empty variant gives false.
TEST_F(VariantTest, ToBool) {
    EXPECT_TRUE(Variant("true").toBool());
    EXPECT_TRUE(Variant("TRUE").toBool());
    EXPECT_TRUE(Variant("True").toBool());
    EXPECT_FALSE(Variant("false").toBool());
    EXPECT_FALSE(Variant("FaLsE").toBool());
    EXPECT_TRUE(Variant("1").toBool());
    EXPECT_TRUE(Variant("-2,5").toBool());
    EXPECT_FALSE(Variant("0").toBool());
    EXPECT_THROW(Variant("yes").toBool(), ConversionError);
    EXPECT_THROW(Variant("").toBool(), ConversionError);
    EXPECT_TRUE(Variant(5).toBool());
    EXPECT_FALSE(Variant(0).toBool());
    // The value is not rounded to an integer first, which would turn 0.1 into false.
    EXPECT_TRUE(Variant(0.1).toBool());
    EXPECT_FALSE(Variant(0.0).toBool());
    EXPECT_TRUE(Variant::fromCurrency(0.0001).toBool());
    EXPECT_TRUE(Variant(true).toBool());
}

// True is -1 as a number, which is why it equals Variant(-1) in the equality table. Code that
// counts true values by adding them up gets a negative sum.
TEST_F(VariantTest, BooleanAsNumber) {
    EXPECT_EQ(Variant(true).toInt(), -1);
    EXPECT_EQ(Variant(false).toInt(), 0);
    EXPECT_EQ(Variant(true).toDouble(), -1.0);
}

TEST_F(VariantTest, ToString) {
    EXPECT_EQ(Variant(5).toString(), QStringLiteral("5"));
    EXPECT_EQ(Variant(int64_t(-9'000'000'000)).toString(), QStringLiteral("-9000000000"));
    EXPECT_EQ(Variant(UINT64_MAX).toString(), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(Variant(1.5).toString(), QStringLiteral("1,5"));
    EXPECT_EQ(Variant(1.0 / 3).toString(), QStringLiteral("0,333333333333333"));
    EXPECT_EQ(Variant(1e20).toString(), QStringLiteral("1E20"));
    // A single must be written with fewer digits than a double: with fifteen it would show as
    // 0,100000001490116.
    EXPECT_EQ(Variant(0.1f).toString(), QStringLiteral("0,1"));
    EXPECT_EQ(Variant(true).toString(), QStringLiteral("True"));
    EXPECT_EQ(Variant(false).toString(), QStringLiteral("False"));
    // A date at midnight is written without a time; the next case has one and shows it.
    EXPECT_EQ(Variant::fromDate(46378).toString(), QStringLiteral("22/12/2026"));
    EXPECT_EQ(Variant::fromDate(46378.75).toString(),
              dateTimeToStr(46378.75)); // "22/12/2026 6:00:00 p. m."
    // Text comes back unchanged, with its outer blanks, and an array has no text form at all.
    EXPECT_EQ(Variant("  texto ").toString(), QStringLiteral("  texto "));
    EXPECT_THROW(Variant(std::vector<Variant>{1}).toString(), ConversionError);
}

// Array elements keep their own kinds, Null included, and an array can hold other arrays.
TEST_F(VariantTest, Arrays) {
    const Variant a(std::vector<Variant>{1, "dos", Variant::null()});
    EXPECT_EQ(a.size(), 3);
    EXPECT_EQ(a[0].toInt(), 1);
    EXPECT_EQ(a[1].toString(), QStringLiteral("dos"));
    EXPECT_TRUE(a[2].isNull());
    EXPECT_EQ(a.array().size(), 3u);
    // Indexes run from 0 to size() - 1. Outside that range, negative ones included, the access
    // throws and gives no empty element back.
    EXPECT_THROW(a[3], Exception);
    EXPECT_THROW(a[-1], Exception);
    // A scalar reports size 0, so a loop up to size() skips it, but asking it for its array or an
    // element throws ConversionError.
    EXPECT_EQ(Variant(5).size(), 0);
    EXPECT_THROW(Variant(5).array(), ConversionError);
    EXPECT_THROW(Variant(5)[0], ConversionError);
    EXPECT_THROW(a.toInt(), ConversionError);
    EXPECT_THROW(a.toDouble(), ConversionError);
    const Variant nested(std::vector<Variant>{a, 2});
    EXPECT_EQ(nested[0][1].toString(), QStringLiteral("dos"));
}

TEST_F(VariantTest, CopiesAreIndependent) {
    Variant a("uno");
    Variant b = a;
    // Changes both value and kind of a, and b must still hold the text it was copied from.
    a = Variant(2);
    EXPECT_EQ(b.toString(), QStringLiteral("uno"));
    EXPECT_EQ(a.toInt(), 2);
}

// ---- try-forms

namespace {

// Whether the throwing form and the try-form agree: the same value, or a throw against nothing.
template <typename T>
void expectAgree(const char* name, const Variant& v, T (Variant::*to)() const,
                 std::optional<T> (Variant::*tryTo)() const) {
    // Adds the case name to failures below, which would otherwise point at this shared helper
    // without saying which row failed.
    SCOPED_TRACE(name);
    // Called outside the try block on purpose: if the try-form threw, the catch below must not
    // mistake that for the throw of the plain form.
    const std::optional<T> tried = (v.*tryTo)();
    try {
        const T value = (v.*to)();
        // ASSERT leaves this function when it fails, so the empty optional is not read below, and
        // the caller still goes on with the next check.
        ASSERT_TRUE(tried.has_value()) << "the try-form gave nothing where the conversion works";
        if constexpr (std::is_floating_point_v<T>) {
            // NaN is unequal to itself, so EXPECT_EQ would fail even when both forms agree.
            if (std::isnan(value)) {
                EXPECT_TRUE(std::isnan(*tried));
                return;
            }
        }
        EXPECT_EQ(*tried, value);
    } catch (const ConversionError&) {
        EXPECT_FALSE(tried.has_value()) << "the try-form gave a value where the conversion throws";
    }
}

} // namespace

// Each row goes through all eight conversions, and many succeed for some targets and fail for
// others. 70000 fits Int32 but exceeds the 32767 of Int16, 1e300 is a fine double but far outside
// the integers and dates, and 1,5 against 1.5 tests the decimal separator. No expected values are
// listed, because the throwing form serves as the reference.
TEST_F(VariantTest, TryFormsGiveNothingExactlyWhereTheConversionThrows) {
    const struct {
        const char* name;
        Variant value;
    } cases[] = {
        {"empty", Variant()},
        {"null", Variant::null()},
        {"integer", Variant(int32_t(-42))},
        {"big unsigned", Variant(std::numeric_limits<uint64_t>::max())},
        {"double", Variant(2.5)},
        {"huge double", Variant(1e300)},
        {"nan", Variant(std::numeric_limits<double>::quiet_NaN())},
        {"currency", Variant::fromCurrency(12.3456)},
        {"date", Variant::fromDate(encodeDateTime(2024, 2, 29, 6, 0, 0, 0))},
        {"boolean", Variant(true)},
        {"number text", Variant("1,5")},
        {"point text in es_CO", Variant("1.5")},
        {"integer text", Variant("70000")},
        {"date text", Variant("29/02/2024 06:00:00")},
        {"true text", Variant("True")},
        {"word", Variant("abc")},
        {"blank text", Variant("  ")},
        {"array", Variant(std::vector<Variant>{Variant(1)})},
    };
    for (const auto& c : cases) {
        // T is deduced from both member pointers, so the call compiles only if the try-form
        // returns an optional of exactly the type the plain form returns.
        expectAgree(c.name, c.value, &Variant::toInt64, &Variant::tryToInt64);
        expectAgree(c.name, c.value, &Variant::toInt, &Variant::tryToInt);
        expectAgree(c.name, c.value, &Variant::toInt16, &Variant::tryToInt16);
        expectAgree(c.name, c.value, &Variant::toDouble, &Variant::tryToDouble);
        expectAgree(c.name, c.value, &Variant::toExtended, &Variant::tryToExtended);
        expectAgree(c.name, c.value, &Variant::toCurrency, &Variant::tryToCurrency);
        expectAgree(c.name, c.value, &Variant::toDateTime, &Variant::tryToDateTime);
        expectAgree(c.name, c.value, &Variant::toBool, &Variant::tryToBool);
    }
}
