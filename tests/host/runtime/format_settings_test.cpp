#include "host/runtime/exception.h"
#include "host/runtime/date_text.h"
#include "host/runtime/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varnel;

namespace {

const FormatSettings& esCO() {
    static const FormatSettings fs = FormatSettings::fromLocale(QLocale(QStringLiteral("es_CO")));
    return fs;
}

const FormatSettings& enUS() {
    static const FormatSettings fs = FormatSettings::fromLocale(QLocale(QStringLiteral("en_US")));
    return fs;
}

int thisYear() {
    return QDate::currentDate().year();
}

double day(int y, int m, int d) {
    return encodeDate(y, m, d);
}

} // namespace

// ---- settings from the locale

TEST(FromLocale, SpanishColombia) {
    const FormatSettings& fs = esCO();
    EXPECT_EQ(fs.shortDateFormat, QStringLiteral("d/mm/yyyy"));
    EXPECT_EQ(fs.longDateFormat, QStringLiteral("dddd, d 'de' mmmm 'de' yyyy"));
    EXPECT_EQ(fs.dateSeparator, u'/');
    EXPECT_EQ(fs.timeSeparator, u':');
    EXPECT_EQ(fs.shortTimeFormat, QStringLiteral("h:nn AMPM"));
    EXPECT_EQ(fs.longTimeFormat, QStringLiteral("h:nn:ss AMPM"));
    EXPECT_EQ(fs.decimalSeparator, u',');
    EXPECT_EQ(fs.thousandSeparator, u'.');
    EXPECT_EQ(fs.longMonthNames[0], QStringLiteral("enero"));
    EXPECT_EQ(fs.longMonthNames[11], QStringLiteral("diciembre"));
    EXPECT_EQ(fs.shortMonthNames[0], QStringLiteral("ene"));
    EXPECT_EQ(fs.longDayNames[0], QStringLiteral("domingo"));
    EXPECT_EQ(fs.longDayNames[1], QStringLiteral("lunes"));
    EXPECT_EQ(fs.longDayNames[6], QStringLiteral("sábado"));
    EXPECT_EQ(fs.twoDigitYearCenturyWindow, 50);
    EXPECT_FALSE(fs.timeAMString.isEmpty());
}

TEST(FromLocale, EnglishUnitedStates) {
    const FormatSettings& fs = enUS();
    EXPECT_EQ(fs.shortDateFormat, QStringLiteral("m/d/yyyy"));
    EXPECT_EQ(fs.longDateFormat, QStringLiteral("dddd, mmmm d, yyyy"));
    EXPECT_EQ(fs.shortTimeFormat, QStringLiteral("h:nn AMPM"));
    EXPECT_EQ(fs.decimalSeparator, u'.');
    EXPECT_EQ(fs.thousandSeparator, u',');
    EXPECT_EQ(fs.timeAMString, QStringLiteral("AM"));
    EXPECT_EQ(fs.longMonthNames[0], QStringLiteral("January"));
    EXPECT_EQ(fs.shortDayNames[0], QStringLiteral("Sun"));
}

TEST(FromLocale, OtherSeparators) {
    const FormatSettings de = FormatSettings::fromLocale(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(de.dateSeparator, u'.');
    EXPECT_EQ(de.shortDateFormat, QStringLiteral("dd/mm/yyyy")); // "/" stands for the separator
    EXPECT_EQ(de.shortTimeFormat, QStringLiteral("hh:nn"));
    EXPECT_EQ(dateToStr(day(2026, 12, 22), de), QStringLiteral("22.12.2026"));
    EXPECT_EQ(strToDate(QStringLiteral("22.12.2026"), de), day(2026, 12, 22));

    const FormatSettings fi = FormatSettings::fromLocale(QLocale(QStringLiteral("fi_FI")));
    EXPECT_EQ(fi.timeSeparator, u'.');
    EXPECT_EQ(fi.longTimeFormat, QStringLiteral("h:nn:ss"));
    EXPECT_EQ(timeToStr(0.75, fi), QStringLiteral("18.00.00"));
}

// Regression: a time zone in brackets ("H:mm:ss (t)") left "()" behind in the long time format.
TEST(FromLocale, TimeZoneFieldLeavesNothingBehind) {
    for (const char* name : {"es_ES", "ca_ES", "es_CO", "en_US"}) {
        SCOPED_TRACE(name);
        const FormatSettings fs = FormatSettings::fromLocale(QLocale(QString::fromLatin1(name)));
        EXPECT_FALSE(fs.longTimeFormat.contains(u'(') || fs.longTimeFormat.endsWith(u' '))
            << fs.longTimeFormat.toStdString();
        const double v = encodeDateTime(2026, 2, 3, 14, 5, 9, 0);
        EXPECT_EQ(tryStrToDateTime(dateTimeToStr(v, fs), fs), v);
    }
    EXPECT_EQ(FormatSettings::fromLocale(QLocale(QStringLiteral("es_ES"))).longTimeFormat,
              QStringLiteral("h:nn:ss"));
}

TEST(FromLocale, CLocaleIsInvariant) {
    const FormatSettings c = FormatSettings::fromLocale(QLocale::c());
    const FormatSettings inv = FormatSettings::invariant();
    EXPECT_EQ(c.shortDateFormat, inv.shortDateFormat);
    EXPECT_EQ(inv.shortDateFormat, QStringLiteral("mm/dd/yyyy"));
    EXPECT_EQ(inv.longTimeFormat, QStringLiteral("hh:nn:ss"));
    EXPECT_EQ(inv.decimalSeparator, u'.');
    EXPECT_EQ(dateTimeToStr(46378.75, inv), QStringLiteral("12/22/2026 18:00:00"));
}

TEST(ProcessSettings, VarnelLocalePicksTheLocale) {
    qputenv("VARNEL_LOCALE", "es_CO");
    resetFormatSettings();
    EXPECT_EQ(formatSettings().decimalSeparator, u',');
    EXPECT_EQ(strToDate(QStringLiteral("22/12/2026")), day(2026, 12, 22));
    EXPECT_EQ(floatToStr(1.5), QStringLiteral("1,5"));

    qputenv("VARNEL_LOCALE", "en_US");
    resetFormatSettings();
    EXPECT_EQ(formatSettings().decimalSeparator, u'.');
    EXPECT_EQ(strToDate(QStringLiteral("12/22/2026")), day(2026, 12, 22));

    FormatSettings custom = formatSettings();
    custom.decimalSeparator = u'#';
    setFormatSettings(custom);
    EXPECT_EQ(floatToStr(1.5), QStringLiteral("1#5"));

    qunsetenv("VARNEL_LOCALE");
    resetFormatSettings();
    EXPECT_EQ(formatSettings().shortDateFormat,
              FormatSettings::fromLocale(QLocale::system()).shortDateFormat);
}

// ---- text to date

struct DateCase {
    const char* text;
    int year, month, day;
};

void PrintTo(const DateCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class StrToDateEsCO : public ::testing::TestWithParam<DateCase> {};

TEST_P(StrToDateEsCO, Reads) {
    const DateCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(strToDate(text, esCO()), day(c.year, c.month, c.day));
    EXPECT_EQ(tryStrToDate(text, esCO()), day(c.year, c.month, c.day));
    EXPECT_EQ(strToDateTime(text, esCO()), day(c.year, c.month, c.day));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrToDateEsCO,
    ::testing::Values(DateCase{"22/12/2026", 2026, 12, 22}, DateCase{"1/2/2023", 2023, 2, 1},
                      DateCase{"01/02/2023", 2023, 2, 1}, DateCase{"  22/12/2026\t", 2026, 12, 22},
                      DateCase{"22 / 12 / 2026", 2026, 12, 22}, DateCase{"29/02/2024", 2024, 2, 29},
                      DateCase{"29/2/2000", 2000, 2, 29}, DateCase{"31/12/9999", 9999, 12, 31},
                      DateCase{"1/1/0001", 1, 1, 1}, DateCase{"30/12/1899", 1899, 12, 30},
                      DateCase{"1/1/1899", 1899, 1, 1}));

class StrToDateEnUS : public ::testing::TestWithParam<DateCase> {};

TEST_P(StrToDateEnUS, Reads) {
    const DateCase& c = GetParam();
    EXPECT_EQ(strToDate(QString::fromUtf8(c.text), enUS()), day(c.year, c.month, c.day));
}

INSTANTIATE_TEST_SUITE_P(Cases, StrToDateEnUS,
                         ::testing::Values(DateCase{"12/22/2026", 2026, 12, 22},
                                           DateCase{"2/1/2023", 2023, 2, 1},
                                           DateCase{"12/13/2023", 2023, 12, 13},
                                           DateCase{" 02/29/2024 ", 2024, 2, 29}));

struct BadDateCase {
    const char* locale;
    const char* text;
};

void PrintTo(const BadDateCase& c, std::ostream* os) {
    *os << c.locale << " \"" << c.text << '"';
}

class StrToDateRefuses : public ::testing::TestWithParam<BadDateCase> {};

TEST_P(StrToDateRefuses, ConversionErrorQuotingTheText) {
    const FormatSettings& fs = QByteArray(GetParam().locale) == "es_CO" ? esCO() : enUS();
    const QString text = QString::fromUtf8(GetParam().text);
    EXPECT_FALSE(tryStrToDate(text, fs).has_value());
    try {
        strToDate(text, fs);
        ADD_FAILURE() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid date").arg(text));
        EXPECT_EQ(e.kind(), ErrorKind::Conversion);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrToDateRefuses,
    ::testing::Values(BadDateCase{"es_CO", ""}, BadDateCase{"es_CO", "   "},
                      BadDateCase{"es_CO", "abc"}, BadDateCase{"es_CO", "31/04/2023"},
                      BadDateCase{"es_CO", "12/13/2023"}, BadDateCase{"es_CO", "1/2/3/4"},
                      BadDateCase{"es_CO", "29/02/2023"}, BadDateCase{"es_CO", "29/02/1900"},
                      BadDateCase{"es_CO", "0/1/2023"}, BadDateCase{"es_CO", "1/0/2023"},
                      BadDateCase{"es_CO", "22-12-2026"}, BadDateCase{"es_CO", "22.12.2026"},
                      BadDateCase{"es_CO", "22/12/2026 10:00"}, BadDateCase{"es_CO", "22/12/2026x"},
                      BadDateCase{"es_CO", "22/12/202"}, BadDateCase{"es_CO", "22/12/20266"},
                      BadDateCase{"es_CO", "22/12/2"}, BadDateCase{"es_CO", "022/12/2026"},
                      BadDateCase{"es_CO", "22/012/2026"}, BadDateCase{"es_CO", "/12/2026"},
                      BadDateCase{"es_CO", "22//2026"}, BadDateCase{"es_CO", "22/12/"},
                      BadDateCase{"es_CO", "22"}, BadDateCase{"es_CO", "1/1/0000"},
                      BadDateCase{"es_CO", "-1/1/2023"}, BadDateCase{"es_CO", "２２/12/2026"},
                      BadDateCase{"en_US", "22/12/2026"}, BadDateCase{"en_US", "13/1/2023"},
                      BadDateCase{"en_US", "4/31/2023"}));

TEST(StrToDate, TwoPartsTakeTheCurrentYear) {
    EXPECT_EQ(strToDate(QStringLiteral("22/12"), esCO()), day(thisYear(), 12, 22));
    EXPECT_EQ(strToDate(QStringLiteral("1/2"), esCO()), day(thisYear(), 2, 1));
    EXPECT_EQ(strToDate(QStringLiteral("12/22"), enUS()), day(thisYear(), 12, 22));
    EXPECT_FALSE(tryStrToDate(QStringLiteral("12/22"), esCO()).has_value());
}

class TwoDigitYear : public ::testing::TestWithParam<int> {};

TEST_P(TwoDigitYear, FiftyYearWindowAroundToday) {
    const int yy = GetParam();
    const QString text = QStringLiteral("1/1/%1").arg(yy, 2, 10, QChar(u'0'));
    const int year = decodeDate(strToDate(text, esCO())).year;
    EXPECT_EQ(year % 100, yy);
    EXPECT_GE(year, thisYear() - 50);
    EXPECT_LT(year, thisYear() + 50);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoDigitYear, ::testing::Values(0, 1, 23, 26, 49, 50, 75, 76, 99));

TEST(TwoDigitYear, ExamplesForThisYear) {
    // With the window starting 50 years back: 50 years ago reads as then, 51 as 49 ahead.
    const int back = thisYear() - 50;
    const int ahead = thisYear() + 49;
    EXPECT_EQ(
        decodeDate(strToDate(QStringLiteral("1/1/%1").arg(back % 100, 2, 10, QChar(u'0')), esCO()))
            .year,
        back);
    EXPECT_EQ(
        decodeDate(strToDate(QStringLiteral("1/1/%1").arg(ahead % 100, 2, 10, QChar(u'0')), esCO()))
            .year,
        ahead);
    EXPECT_EQ(decodeDate(strToDate(QStringLiteral("31/12/26"), esCO())).year,
              2026 + (thisYear() >= 2077 ? 100 : 0));
}

TEST(TwoDigitYear, NoWindowMeansThisCentury) {
    FormatSettings fs = esCO();
    fs.twoDigitYearCenturyWindow = 0;
    EXPECT_EQ(decodeDate(strToDate(QStringLiteral("1/1/99"), fs)).year,
              thisYear() / 100 * 100 + 99);
}

TEST(StrToDate, YearFirstOrder) {
    FormatSettings fs = esCO();
    fs.shortDateFormat = QStringLiteral("yyyy/mm/dd");
    fs.dateSeparator = u'-';
    EXPECT_EQ(strToDate(QStringLiteral("2026-12-22"), fs), day(2026, 12, 22));
    EXPECT_EQ(strToDate(QStringLiteral("12-22"), fs), day(thisYear(), 12, 22));
    EXPECT_EQ(dateToStr(day(2026, 2, 3), fs), QStringLiteral("2026-02-03"));
    EXPECT_FALSE(tryStrToDate(QStringLiteral("22-12-2026"), fs).has_value());
}

// ---- text to date-time

struct DateTimeCase {
    const char* text;
    int year, month, day, hour, minute, second, msec;
};

void PrintTo(const DateTimeCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class StrToDateTimeEsCO : public ::testing::TestWithParam<DateTimeCase> {};

TEST_P(StrToDateTimeEsCO, Reads) {
    const DateTimeCase& c = GetParam();
    const double expected =
        c.year == 0 ? encodeTime(c.hour, c.minute, c.second, c.msec)
                    : encodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.msec);
    EXPECT_EQ(strToDateTime(QString::fromUtf8(c.text), esCO()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrToDateTimeEsCO,
    ::testing::Values(DateTimeCase{"22/12/2026 10:30", 2026, 12, 22, 10, 30, 0, 0},
                      DateTimeCase{"22/12/2026 10:30:15", 2026, 12, 22, 10, 30, 15, 0},
                      DateTimeCase{" 22/12/2026   7:05:09 ", 2026, 12, 22, 7, 5, 9, 0},
                      DateTimeCase{"22/12/2026 10:30:15.250", 2026, 12, 22, 10, 30, 15, 250},
                      DateTimeCase{"22/12/2026 10:30:15,5", 2026, 12, 22, 10, 30, 15, 500},
                      DateTimeCase{"22/12/2026 2:30 p. m.", 2026, 12, 22, 14, 30, 0, 0},
                      DateTimeCase{"22/12/2026 2:30 p.\u00a0m.", 2026, 12, 22, 14, 30, 0, 0},
                      DateTimeCase{"22/12/2026 2:30 PM", 2026, 12, 22, 14, 30, 0, 0},
                      DateTimeCase{"22/12/2026 2:30pm", 2026, 12, 22, 14, 30, 0, 0},
                      DateTimeCase{"22/12/2026 12:00 a. m.", 2026, 12, 22, 0, 0, 0, 0},
                      DateTimeCase{"22/12/2026 12:15 p. m.", 2026, 12, 22, 12, 15, 0, 0},
                      DateTimeCase{"22/12/2026 11:59:59 AM", 2026, 12, 22, 11, 59, 59, 0},
                      DateTimeCase{"29/12/1899 06:00", 1899, 12, 29, 6, 0, 0, 0},
                      DateTimeCase{"22/12/2026", 2026, 12, 22, 0, 0, 0, 0},
                      DateTimeCase{"10:30", 0, 0, 0, 10, 30, 0, 0},
                      DateTimeCase{"6:00 p. m.", 0, 0, 0, 18, 0, 0, 0}));

TEST(StrToDateTime, NegativeDayCountKeepsTheTime) {
    EXPECT_EQ(strToDateTime(QStringLiteral("29/12/1899 06:00"), esCO()), -1.25);
}

class StrToDateTimeRefuses : public ::testing::TestWithParam<const char*> {};

TEST_P(StrToDateTimeRefuses, ConversionError) {
    const QString text = QString::fromUtf8(GetParam());
    EXPECT_FALSE(tryStrToDateTime(text, esCO()).has_value());
    try {
        strToDateTime(text, esCO());
        ADD_FAILURE() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid date and time").arg(text));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrToDateTimeRefuses,
    ::testing::Values("", "abc", "5", "31/04/2023 10:00", "22/12/2026 24:00", "22/12/2026 10:60",
                      "22/12/2026 10:30:60", "22/12/2026 10", "22/12/202610:30",
                      "22/12/2026 13:00 p. m.", "22/12/2026 0:30 a. m.", "22/12/2026 10:30 xx",
                      "22/12/2026 10:30:15.", "22/12/2026 10:30:15.1234", "22/12/2026 10:30:15 x",
                      "22/12/2026 10:30 22/12/2026", "10:30 22/12/2026", "12/13/2023 10:00"));

// ---- dates to text

TEST(DateToText, ShortDateFormat) {
    EXPECT_EQ(dateToStr(46378, esCO()), QStringLiteral("22/12/2026"));
    EXPECT_EQ(dateToStr(day(2023, 2, 1), esCO()), QStringLiteral("1/02/2023"));
    EXPECT_EQ(dateToStr(46378.75, esCO()), QStringLiteral("22/12/2026"));
    EXPECT_EQ(dateToStr(-1.25, esCO()), QStringLiteral("29/12/1899"));
    EXPECT_EQ(dateToStr(kMinDateTime, esCO()), QStringLiteral("1/01/0001"));
    EXPECT_EQ(dateToStr(46378, enUS()), QStringLiteral("12/22/2026"));
    EXPECT_EQ(dateToStr(day(2023, 2, 1), enUS()), QStringLiteral("2/1/2023"));
}

TEST(DateToText, DateTimeAndTime) {
    const FormatSettings& es = esCO();
    EXPECT_EQ(dateTimeToStr(46378, es), QStringLiteral("22/12/2026"));
    EXPECT_EQ(dateTimeToStr(46378.75, es), QStringLiteral("22/12/2026 6:00:00 ") + es.timePMString);
    EXPECT_EQ(dateTimeToStr(46378.25, es), QStringLiteral("22/12/2026 6:00:00 ") + es.timeAMString);
    EXPECT_EQ(dateTimeToStr(46378.5, enUS()), QStringLiteral("12/22/2026 12:00:00 PM"));
    EXPECT_EQ(dateTimeToStr(46378 + 1.0 / 86400, enUS()), QStringLiteral("12/22/2026 12:00:01 AM"));
    EXPECT_EQ(dateTimeToStr(-1.25, enUS()), QStringLiteral("12/29/1899 6:00:00 AM"));
    EXPECT_EQ(timeToStr(0.75, enUS()), QStringLiteral("6:00:00 PM"));
    EXPECT_EQ(timeToStr(46378, enUS()), QStringLiteral("12:00:00 AM"));
}

TEST(DateToText, RoundTripThroughText) {
    for (const double v :
         {46378.0, 46378.75, -1.25, 45351.0 + 37230.0 / 86400, 36585.999988425926}) {
        EXPECT_EQ(strToDateTime(dateTimeToStr(v, esCO()), esCO()), composeDateTime(v, timeOf(v)))
            << v;
        EXPECT_EQ(strToDateTime(dateTimeToStr(v, enUS()), enUS()), composeDateTime(v, timeOf(v)))
            << v;
    }
}

struct PatternCase {
    const char* format;
    const char* expected;
};

void PrintTo(const PatternCase& c, std::ostream* os) {
    *os << '"' << c.format << '"';
}

class FormatDateTime : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FormatDateTime, Patterns) {
    const double v = encodeDateTime(2026, 2, 3, 14, 5, 9, 7); // Tuesday
    EXPECT_EQ(formatDateTime(QString::fromUtf8(GetParam().format), v, esCO()),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDateTime,
    ::testing::Values(PatternCase{"yyyy-mm-dd hh:nn:ss.zzz", "2026-02-03 14:05:09.007"},
                      PatternCase{"d/m/yy", "3/2/26"}, PatternCase{"YYYY/MM/DD", "2026/02/03"},
                      PatternCase{"dddd d 'de' mmmm", "martes 3 de febrero"},
                      PatternCase{"ddd mmm", "mar feb"}, PatternCase{"h:m:s", "14:5:9"},
                      PatternCase{"hh:mm", "14:05"}, // m right after an hour is minutes
                      PatternCase{"hh:nn am/pm", "02:05 pm"}, PatternCase{"h:nn AM/PM", "2:05 PM"},
                      PatternCase{"h:nn a/p", "2:05 p"}, PatternCase{"ddddd", "3/02/2026"},
                      PatternCase{"dddddd", "martes, 3 de febrero de 2026"},
                      PatternCase{"\"d\" d 'm' m", "d 3 m 2"}, PatternCase{"z", "7"},
                      PatternCase{"", ""}));

// ---- numbers

struct FloatCase {
    long double value;
    const char* expected; // with "." for the decimal separator
};

void PrintTo(const FloatCase& c, std::ostream* os) {
    *os << static_cast<double>(c.value) << " -> " << c.expected;
}

class FloatToStr : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatToStr, GeneralFormat) {
    const FloatCase& c = GetParam();
    const QString expected = QString::fromLatin1(c.expected);
    EXPECT_EQ(floatToStr(c.value, enUS()), expected);
    QString es = expected;
    es.replace(u'.', u',');
    EXPECT_EQ(floatToStr(c.value, esCO()), es);
}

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
    EXPECT_EQ(double(strToExtended(text, esCO())), GetParam().expected);
}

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
        ADD_FAILURE() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrToFloatRefuses,
                         ::testing::Values("", " ", "abc", "1234.5", "1.234,5", "1 000", "1,2,3",
                                           "--1", "+-1", "1e", "1e+", ",", "E5", "1E400", "0x10",
                                           "1,5 kg", "١٢"));

TEST(StrToFloat, EnglishUsesThePoint) {
    EXPECT_EQ(strToFloat(QStringLiteral("1234.5"), enUS()), 1234.5);
    EXPECT_FALSE(tryStrToFloat(QStringLiteral("1234,5"), enUS()).has_value());
    EXPECT_EQ(strToFloat(floatToStr(1.0 / 3, enUS()), enUS()), 0.333333333333333);
}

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
    EXPECT_EQ(strToInt(QStringLiteral("$FFFFFFFF")), -1);
    try {
        strToInt(QStringLiteral("2147483648"));
        ADD_FAILURE() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'2147483648' is not a valid integer value"));
    }
}
