/*
 * Checks dates held as a double: the whole part counts days from 30/12/1899 and the fraction is
 * the time of day. Tables of known cases feed parameterised tests that encode or parse a value,
 * decode or print it and largely go back again, so one row covers both directions. Single tests
 * add rounding, range limits, the clock and daylight saving. Parts that form no date or time must
 * raise DateEncodingError, while values or texts that cannot be converted must raise
 * ConversionError.
 */
#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <iomanip>

using namespace varnel;

// ---- day counts of known dates

struct DayCase {
    int year, month, day;
    double expected;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// DayCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const DayCase& c, std::ostream* os) {
    *os << c.year << '-' << c.month << '-' << c.day;
}

class KnownDates : public ::testing::TestWithParam<DayCase> {};

// Whole day counts of this size are exact in a double, so plain equality is right here. The Qt
// conversions are held to the same number, which ties both calendars together.
TEST_P(KnownDates, EncodeAndDecode) {
    const DayCase& c = GetParam();
    EXPECT_EQ(encodeDate(c.year, c.month, c.day), c.expected);
    EXPECT_EQ(decodeDate(c.expected), (DateParts{c.year, c.month, c.day}));
    EXPECT_EQ(fromQDate(QDate(c.year, c.month, c.day)), c.expected);
    EXPECT_EQ(toQDate(c.expected), QDate(c.year, c.month, c.day));
}

// The counts can be followed by hand: 1900-01-01 is 2, January adds 31 and February 28, so
// 1900-03-01 is 61. The Gregorian rule also runs back before 1582 without a gap, which is why
// 1582-10-04 has a plain count of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, KnownDates,
    ::testing::Values(DayCase{1899, 12, 30, 0}, DayCase{1899, 12, 31, 1}, DayCase{1899, 12, 29, -1},
                      DayCase{1900, 1, 1, 2},
                      DayCase{1900, 3, 1, 61}, // 1900 is no leap year (unlike the spreadsheet)
                      DayCase{1970, 1, 1, 25569}, DayCase{2000, 2, 29, 36585},
                      DayCase{2024, 2, 29, 45351}, DayCase{2026, 12, 22, 46378},
                      DayCase{1899, 1, 1, -363}, DayCase{1582, 10, 4, -115869},
                      DayCase{1, 1, 1, -693593}, DayCase{9999, 12, 31, 2958465}));

// The limits are not alike: the lowest value is midnight at the start of 0001-01-01, the highest
// is the last millisecond of 9999-12-31. A comparison with the highest day alone would cut off
// that day's times.
TEST(KnownDates, MinAndMaxConstants) {
    EXPECT_EQ(kMinDateTime, encodeDate(1, 1, 1));
    EXPECT_EQ(decodeDate(kMaxDateTime), (DateParts{9999, 12, 31}));
    EXPECT_EQ(decodeTime(kMaxDateTime), (TimeParts{23, 59, 59, 999}));
}

// ---- dates and times that do not exist

struct BadDate {
    int year, month, day;
};

void PrintTo(const BadDate& c, std::ostream* os) {
    *os << c.year << '-' << c.month << '-' << c.day;
}

class RefusedDates : public ::testing::TestWithParam<BadDate> {};

// The throwing and the optional form must refuse the same input. The try block below adds no
// failure of its own when nothing is thrown, since the EXPECT_THROW before it already reports
// that.
TEST_P(RefusedDates, RaiseDateEncodingError) {
    const BadDate& c = GetParam();
    EXPECT_THROW(encodeDate(c.year, c.month, c.day), DateEncodingError);
    EXPECT_FALSE(tryEncodeDate(c.year, c.month, c.day).has_value());
    try {
        encodeDate(c.year, c.month, c.day);
    } catch (const DateEncodingError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::DateEncoding);
        EXPECT_EQ(e.message(), QStringLiteral("Invalid argument to date encode"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedDates,
                         ::testing::Values(BadDate{2023, 2, 29}, BadDate{1900, 2, 29},
                                           BadDate{2100, 2, 29}, BadDate{2023, 4, 31},
                                           BadDate{2023, 13, 1}, BadDate{2023, 0, 1},
                                           BadDate{2023, 1, 0}, BadDate{2023, 1, 32},
                                           BadDate{0, 1, 1}, BadDate{10000, 1, 1},
                                           BadDate{-5, 1, 1}));

// A century year is a leap year only when 400 divides it, so 2000 has a 29 February and 1900 has
// none. A month outside 1 to 12 yields 0 days instead of an exception.
TEST(LeapYears, GregorianRule) {
    EXPECT_TRUE(isLeapYear(2024));
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_FALSE(isLeapYear(1900));
    EXPECT_FALSE(isLeapYear(2023));
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(2023, 2), 28);
    EXPECT_EQ(daysInMonth(2023, 4), 30);
    EXPECT_EQ(daysInMonth(2023, 12), 31);
    EXPECT_EQ(daysInMonth(2023, 13), 0);
    EXPECT_TRUE(tryEncodeDate(2024, 2, 29).has_value());
    EXPECT_TRUE(tryEncodeDate(2000, 2, 29).has_value());
}

struct BadTime {
    int hour, minute, second, msec;
};

void PrintTo(const BadTime& c, std::ostream* os) {
    *os << c.hour << ':' << c.minute << ':' << c.second << '.' << c.msec;
}

class RefusedTimes : public ::testing::TestWithParam<BadTime> {};

// Each part has to lie in its own range and nothing carries over: hour 24 does not become the next
// day, and second 60 is refused as well.
TEST_P(RefusedTimes, RaiseDateEncodingError) {
    const BadTime& c = GetParam();
    EXPECT_THROW(encodeTime(c.hour, c.minute, c.second, c.msec), DateEncodingError);
    EXPECT_FALSE(tryEncodeTime(c.hour, c.minute, c.second, c.msec).has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedTimes,
                         ::testing::Values(BadTime{24, 0, 0, 0}, BadTime{0, 60, 0, 0},
                                           BadTime{0, 0, 60, 0}, BadTime{0, 0, 0, 1000},
                                           BadTime{-1, 0, 0, 0}, BadTime{0, -1, 0, 0}));

// Quarters and halves of a day are exact binary fractions and can be compared with plain equality.
// 86399999/86400000 is not, so that line allows the few last-bit steps of EXPECT_DOUBLE_EQ.
TEST(EncodeTime, Fractions) {
    EXPECT_EQ(encodeTime(0, 0, 0, 0), 0.0);
    EXPECT_EQ(encodeTime(6, 0, 0, 0), 0.25);
    EXPECT_EQ(encodeTime(12, 0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(encodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
}

// Below zero the time is subtracted from the day, not added: 29/12/1899 is day -1, and 06:00 makes
// it -1.25. Adding would give -0.75, which reads as day 0 at 18:00. Day 0 itself takes the time
// with a plus sign.
TEST(EncodeDateTime, SignRuleBefore1899) {
    EXPECT_EQ(encodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    EXPECT_EQ(encodeDateTime(1899, 12, 30, 6, 0, 0, 0), 0.25);
    EXPECT_EQ(encodeDateTime(2026, 12, 22, 18, 0, 0, 0), 46378.75);
    EXPECT_EQ(composeDateTime(-2, 0.5), -2.5);
    EXPECT_EQ(composeDateTime(46378.9, 0.25), 46378.25); // the date's day, the time's time
    EXPECT_THROW(encodeDateTime(2023, 2, 29, 0, 0, 0, 0), DateEncodingError);
    EXPECT_THROW(encodeDateTime(2023, 2, 28, 24, 0, 0, 0), DateEncodingError);
    EXPECT_FALSE(tryEncodeDateTime(2023, 2, 28, 24, 0, 0, 0).has_value());
}

// ---- decoding, negative day counts included

struct DecodeCase {
    double value;
    DateParts date;
    TimeParts time;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << std::setprecision(15) << c.value;
}

class Decode : public ::testing::TestWithParam<DecodeCase> {};

// The fraction is read by its size, whatever the sign: -1.75 is day -1 at 0.75, hence 18:00 on
// 29/12/1899.
TEST_P(Decode, DateAndTime) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(decodeDate(c.value), c.date);
    EXPECT_EQ(decodeTime(c.value), c.time);
    // and back, when the value is exact to the millisecond
    const double back = encodeDateTime(c.date.year, c.date.month, c.date.day, c.time.hour,
                                       c.time.minute, c.time.second, c.time.msec);
    // The tolerance of 1e-8 day is about 0.86 ms. It leaves room for rows that are not whole
    // milliseconds: 45351.999999 lies 86.4 ms before midnight, at 23:59:59.9136, and decodes to
    // .914.
    EXPECT_NEAR(back, c.value, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Decode,
    ::testing::Values(DecodeCase{0, {1899, 12, 30}, {0, 0, 0, 0}},
                      DecodeCase{0.5, {1899, 12, 30}, {12, 0, 0, 0}},
                      DecodeCase{-1.25, {1899, 12, 29}, {6, 0, 0, 0}},
                      DecodeCase{-1.75, {1899, 12, 29}, {18, 0, 0, 0}},
                      DecodeCase{-363.5, {1899, 1, 1}, {12, 0, 0, 0}},
                      DecodeCase{-693593.999988426, {1, 1, 1}, {23, 59, 59, 0}},
                      DecodeCase{46378.75, {2026, 12, 22}, {18, 0, 0, 0}},
                      DecodeCase{46378 + 37230.5 / 86400.0, {2026, 12, 22}, {10, 20, 30, 500}},
                      DecodeCase{45351.999999, {2024, 2, 29}, {23, 59, 59, 914}}));

TEST(Decode, RoundsToTheNearestMillisecond) {
    // A hair below midnight is the next day at 00:00:00.000.
    EXPECT_EQ(decodeDate(46378.9999999999), (DateParts{2026, 12, 23}));
    // Date and time must round together. If only the time were rounded, this value would give
    // midnight of the 22nd, almost a full day too early.
    EXPECT_EQ(decodeTime(46378.9999999999), (TimeParts{0, 0, 0, 0}));
    // One millisecond is 1/86400000 of a day. Near 46378 a double moves in steps of under a
    // thousandth of that, so 0.4 and 0.6 ms can still be told apart.
    EXPECT_EQ(decodeTime(46378 + 0.4 / 86400000.0), (TimeParts{0, 0, 0, 0}));
    EXPECT_EQ(decodeTime(46378 + 0.6 / 86400000.0), (TimeParts{0, 0, 0, 1}));
    // Rounding acts on the number itself: -1.9999999999 becomes -2, which is 28/12/1899 at 00:00.
    // On negative values the whole part therefore moves away from zero.
    EXPECT_EQ(decodeDate(-1.9999999999), (DateParts{1899, 12, 28}));
    EXPECT_EQ(decodeTime(-1.9999999999), (TimeParts{0, 0, 0, 0}));
}

// Most minutes have no exact binary fraction, so this holds only because decoding rounds to the
// millisecond. The second day is negative (1/1/1899), which sends each minute through the sign
// rule too: 06:00 there is -363.25.
TEST(Decode, RoundTripsEveryMinuteOfADay) {
    for (int m = 0; m < 24 * 60; ++m) {
        const double t = encodeTime(m / 60, m % 60, 0, 0);
        for (const double day : {46378.0, -363.0}) {
            const double v = composeDateTime(day, t);
            EXPECT_EQ(decodeTime(v), (TimeParts{m / 60, m % 60, 0, 0})) << v;
            EXPECT_EQ(dateOf(v), day) << v;
        }
    }
}

// The last valid day is 2958465 and the first is -693593, so the two finite values are one day
// outside. NaN compares false with both limits, so a check that only asks for too low or too high
// would let it through.
TEST(Decode, OutOfRangeRaisesConversionError) {
    EXPECT_THROW(decodeDate(2958466.0), ConversionError);
    EXPECT_THROW(decodeDate(-693594.0), ConversionError);
    EXPECT_THROW(decodeDate(std::nan("")), ConversionError);
    EXPECT_THROW(decodeTime(INFINITY), ConversionError);
}

TEST(DateOfTimeOf, PositiveAndNegative) {
    EXPECT_EQ(dateOf(46378.75), 46378.0);
    EXPECT_EQ(timeOf(46378.75), 0.75);
    EXPECT_EQ(dateOf(-1.25), -1.0);
    EXPECT_EQ(timeOf(-1.25), 0.25);
    // Half a day below zero still belongs to day 0. The comparison also accepts negative zero,
    // which equals 0.0.
    EXPECT_EQ(dateOf(-0.5), 0.0);
    // Adding 46378 costs the third its lowest bits, and a bare subtraction would not give them
    // back. Equality with 08:00 therefore needs the time to be rounded again.
    EXPECT_EQ(timeOf(46378 + 1.0 / 3), encodeTime(8, 0, 0, 0));
}

// ---- ISO day of the week

struct WeekdayCase {
    int year, month, day, expected;
};

void PrintTo(const WeekdayCase& c, std::ostream* os) {
    *os << c.year << '-' << c.month << '-' << c.day;
}

class Weekday : public ::testing::TestWithParam<WeekdayCase> {};

// Monday is 1 and Sunday 7. Adding 18:00 must not change the weekday, on negative days either, and
// Qt's own calendar serves as a second source for the expected number.
TEST_P(Weekday, IsoNumbering) {
    const WeekdayCase& c = GetParam();
    const double d = encodeDate(c.year, c.month, c.day);
    EXPECT_EQ(dayOfTheWeek(d), c.expected);
    EXPECT_EQ(dayOfTheWeek(composeDateTime(d, 0.75)), c.expected);
    EXPECT_EQ(dayOfTheWeek(d), QDate(c.year, c.month, c.day).dayOfWeek());
}

// Day 0 is a Saturday, so the weekday follows from the count modulo 7. For 0001-01-01, -693593 is
// -99085 * 7 + 2, and two days after Saturday is Monday. The C++ % operator would give -5 here, so
// negative counts need care.
INSTANTIATE_TEST_SUITE_P(Cases, Weekday,
                         ::testing::Values(WeekdayCase{1899, 12, 30, 6}, // Saturday
                                           WeekdayCase{1899, 12, 31, 7},
                                           WeekdayCase{1899, 12, 29, 5},
                                           WeekdayCase{2026, 12, 21, 1}, // Monday
                                           WeekdayCase{2026, 12, 22, 2},
                                           WeekdayCase{2026, 12, 27, 7},
                                           WeekdayCase{2024, 2, 29, 4}, WeekdayCase{1, 1, 1, 1},
                                           WeekdayCase{9999, 12, 31, 5}));

// The day is -1, reached by cutting off the fraction. Rounding down would give -2, a Thursday.
TEST(Weekday, NegativeDayCountWithTime) {
    EXPECT_EQ(dayOfTheWeek(-1.25), 5); // Friday 29/12/1899
}

// ---- now and today

TEST(NowToday, AgreeWithTheClock) {
    // Two clock readings enclose the call, so the test needs no tolerance for the time that passes
    // in between.
    const QDateTime before = QDateTime::currentDateTime();
    const double n = now();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_GE(n, fromQDateTime(before));
    EXPECT_LE(n, fromQDateTime(after));
    const double t = today();
    EXPECT_EQ(t, std::floor(t));
    EXPECT_TRUE(t == dateOf(n) || t == dateOf(n) + 1); // midnight may pass in between
}

// ---- QDate / QDateTime

TEST(QtConversion, DateTimeExactToTheMillisecond) {
    const QDateTime qdt(QDate(2026, 12, 22), QTime(10, 20, 30, 456));
    const double v = fromQDateTime(qdt);
    EXPECT_EQ(decodeTime(v), (TimeParts{10, 20, 30, 456}));
    EXPECT_EQ(toQDateTime(v), qdt);

    // The day count carries no time zone; it is taken as local wall-clock time in both directions,
    // with the same sign rule as encodeDateTime.
    const QDateTime old(QDate(1899, 12, 29), QTime(6, 0));
    EXPECT_EQ(fromQDateTime(old), -1.25);
    EXPECT_EQ(toQDateTime(-1.25), old);
    EXPECT_EQ(toQDateTime(-1.25).timeSpec(), Qt::LocalTime);
}

// Regression: a wall-clock time that daylight saving skips could not come back from Qt.
TEST(QtConversion, TimeSkippedByDaylightSaving) {
    const QByteArray saved = qgetenv("TZ");
    // qgetenv returns an empty array both for an unset and for an empty variable, so whether TZ
    // existed has to be remembered separately.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "EST5EDT,M3.2.0,M11.1.0"); // POSIX rule: no time zone database needed
    // The C library may keep using the earlier zone until tzset reads TZ again; the same holds
    // after the variable is put back.
    tzset();
    // Under this rule clocks jump from 02:00 to 03:00 on the second Sunday of March, 10 March
    // 2024, so 02:30 does not exist in local time. The conversion must still keep the hour as
    // written and not move it.
    const double v = encodeDateTime(2024, 3, 10, 2, 30, 0, 0);
    const QDateTime q = toQDateTime(v);
    EXPECT_EQ(q.date(), QDate(2024, 3, 10));
    EXPECT_EQ(q.time(), QTime(2, 30));
    EXPECT_EQ(fromQDateTime(q), v);
    EXPECT_EQ(fromQDateTime(QDateTime(QDate(2024, 3, 10), QTime(2, 30))), v);
    // TZ belongs to the whole process, so later tests would run in the wrong zone without this.
    // The checks above are EXPECT, not ASSERT, so a failed one still reaches the restore.
    if (hadTz)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    tzset();
}

// The years 10000 and -1 are valid for QDate, so asking Qt whether the date is valid is not
// enough; the range of the day count has to be checked as well.
TEST(QtConversion, InvalidOrOutOfRange) {
    EXPECT_THROW(fromQDate(QDate()), ConversionError);
    EXPECT_THROW(fromQDate(QDate(10000, 1, 1)), ConversionError);
    EXPECT_THROW(fromQDate(QDate(-1, 1, 1)), ConversionError);
    EXPECT_THROW(fromQDateTime(QDateTime()), ConversionError);
    EXPECT_THROW(toQDate(3e6), ConversionError);
}

// ---- SQLite text

struct SqliteCase {
    const char* text;
    double value;
};

void PrintTo(const SqliteCase& c, std::ostream* os) {
    *os << c.text;
}

class SqliteText : public ::testing::TestWithParam<SqliteCase> {};

TEST_P(SqliteText, RoundTrip) {
    const SqliteCase& c = GetParam();
    EXPECT_EQ(toSqliteText(c.value), QString::fromLatin1(c.text));
    const double back = fromSqliteText(QString::fromLatin1(c.text));
    EXPECT_NEAR(back, c.value, 1e-9);
    EXPECT_EQ(toSqliteText(back), QString::fromLatin1(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqliteText,
    ::testing::Values(SqliteCase{"1899-12-30 00:00:00", 0},
                      SqliteCase{"2026-12-22 00:00:00", 46378},
                      SqliteCase{"2026-12-22 18:00:00", 46378.75},
                      SqliteCase{"1899-12-29 06:00:00", -1.25},
                      SqliteCase{"0001-01-01 00:00:00", -693593},
                      SqliteCase{"9999-12-31 23:59:59", 2958465 + 86399.0 / 86400},
                      SqliteCase{"2024-02-29 10:20:30.500", 45351 + 37230.5 / 86400}));

// A missing time means midnight and missing seconds mean zero. Digits after the point are a
// decimal fraction, not a count of milliseconds: .5 is 500 ms and .07 is 70 ms.
TEST(SqliteText, OtherAcceptedForms) {
    EXPECT_EQ(fromSqliteText("2026-12-22"), 46378.0);
    EXPECT_EQ(fromSqliteText("2026-12-22 18:00"), 46378.75);
    EXPECT_EQ(fromSqliteText("2026-12-22T18:00:00"), 46378.75);
    EXPECT_EQ(decodeTime(fromSqliteText("2026-12-22 18:00:00.5")), (TimeParts{18, 0, 0, 500}));
    EXPECT_EQ(decodeTime(fromSqliteText("2026-12-22 18:00:00.07")), (TimeParts{18, 0, 0, 70}));
}

class BadSqliteText : public ::testing::TestWithParam<const char*> {};

// The message must quote the refused text, so that a log shows which value was bad.
TEST_P(BadSqliteText, Refused) {
    const QString text = QString::fromLatin1(GetParam());
    EXPECT_FALSE(tryFromSqliteText(text).has_value());
    try {
        fromSqliteText(text);
        ADD_FAILURE() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_TRUE(e.message().contains(u'\'' + text + u'\'')) << e.what();
    }
}

// Parsing is strict: fixed digit counts, no blanks around the text, no zone suffix, and one to
// three digits after a decimal point. An hour needs its minutes, and dates must exist in the
// calendar.
INSTANTIATE_TEST_SUITE_P(Cases, BadSqliteText,
                         ::testing::Values("", "abc", "2026-12-22 ", " 2026-12-22", "2026-2-22",
                                           "26-12-22", "2026/12/22", "2023-02-29",
                                           "2023-04-31 00:00:00", "2026-12-22 24:00:00",
                                           "2026-12-22 10:60:00", "2026-12-22 10:00:00.",
                                           "2026-12-22 10:00:00.1234", "2026-12-22 10",
                                           "0000-01-01", "2026-12-22 10:00:00Z", "22/12/2026"));
