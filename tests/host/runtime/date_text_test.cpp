/*
 * Checks the conversion between text and TDateTime, a count of days from 30/12/1899 with the time
 * of day as its fraction. Tables of cases feed the parameterised tests, first for reading under
 * es_CO (day first) and en_US (month first), then for writing. The last part joins both
 * directions: what is written under a locale has to read back as the same value. Reading has a
 * form that throws ConversionError and a try form that returns an empty optional, and the refusal
 * tests expect both to agree.
 */
#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"

#include "tests/host/runtime/locales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varnel;

namespace {

using test::enUS;
using test::esCO;

// Two-part dates and two-digit years depend on today, so their expected values are worked out from
// the clock instead of being fixed.
int thisYear() {
    return QDate::currentDate().year();
}

double day(int y, int m, int d) {
    return encodeDate(y, m, d);
}

} // namespace

// ---- text to date

struct DateCase {
    const char* text;
    int year, month, day;
};

// gtest finds PrintTo through the argument's namespace, so it has to stay beside DateCase; without
// it a failing case would be shown as raw bytes.
void PrintTo(const DateCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class StrToDateEsCO : public ::testing::TestWithParam<DateCase> {};

TEST_P(StrToDateEsCO, Reads) {
    const DateCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    // The three readers must agree, and a date without a time reads as midnight. An empty optional
    // equals no number, so a refusal by tryStrToDate() fails here too.
    EXPECT_EQ(strToDate(text, esCO()), day(c.year, c.month, c.day));
    EXPECT_EQ(tryStrToDate(text, esCO()), day(c.year, c.month, c.day));
    EXPECT_EQ(strToDateTime(text, esCO()), day(c.year, c.month, c.day));
}

// Day first: 1/2/2023 is 1 February. Leading zeros and blanks around the parts are accepted, and
// 2000 is a leap year because it divides by 400. The dates reach from the first day of year 1 to
// the last of 9999; 30/12/1899 is day 0 and earlier ones are negative.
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

// Month first: 12/13/2023 is 13 December here, while es_CO refuses the same text.
INSTANTIATE_TEST_SUITE_P(Cases, StrToDateEnUS,
                         ::testing::Values(DateCase{"12/22/2026", 2026, 12, 22},
                                           DateCase{"2/1/2023", 2023, 2, 1},
                                           DateCase{"12/13/2023", 2023, 12, 13},
                                           DateCase{" 02/29/2024 ", 2024, 2, 29}));

struct BadDateCase {
    // es_CO picks esCO(); any other name gives enUS().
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
    // The try form must come back empty, and the throwing form must quote the text exactly as
    // given, blanks included.
    EXPECT_FALSE(tryStrToDate(text, fs).has_value());
    try {
        strToDate(text, fs);
        ADD_FAILURE() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'%1' no es una fecha válida").arg(text));
        EXPECT_EQ(e.kind(), ErrorKind::Conversion);
    }
}

// Refused are days and months out of range (1900 is no leap year), separators other than the
// locale's, a time after the date, empty or extra parts, years of one, three or five digits, and
// full-width digits. 12/13/2023 fails because 13 is read as the month; the parts are not swapped
// to rescue it.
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
    // The two parts keep the locale's order, so 12/22 under es_CO would be month 22 and is
    // refused.
    EXPECT_EQ(strToDate(QStringLiteral("22/12"), esCO()), day(thisYear(), 12, 22));
    EXPECT_EQ(strToDate(QStringLiteral("1/2"), esCO()), day(thisYear(), 2, 1));
    EXPECT_EQ(strToDate(QStringLiteral("12/22"), enUS()), day(thisYear(), 12, 22));
    EXPECT_FALSE(tryStrToDate(QStringLiteral("12/22"), esCO()).has_value());
}

class TwoDigitYear : public ::testing::TestWithParam<int> {};

TEST_P(TwoDigitYear, FiftyYearWindowAroundToday) {
    const int yy = GetParam();
    // Padded to two digits, since a one-digit year is refused: 0 becomes 00.
    const QString text = QStringLiteral("1/1/%1").arg(yy, 2, 10, QChar(u'0'));
    const int year = decodeDate(strToDate(text, esCO())).year;
    EXPECT_EQ(year % 100, yy);
    // The window is 100 years wide, from 50 back to 49 ahead, so each two-digit year has exactly
    // one reading. In 2026 it runs from 1976 to 2075: 76 reads as 1976 and 75 as 2075.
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
    // 2026 drops out once the start of the window passes it: in 2077 the window starts at 2027 and
    // 26 reads as 2126.
    EXPECT_EQ(decodeDate(strToDate(QStringLiteral("31/12/26"), esCO())).year,
              2026 + (thisYear() >= 2077 ? 100 : 0));
}

TEST(TwoDigitYear, NoWindowMeansThisCentury) {
    FormatSettings fs = esCO();
    // A window of 0 keeps the year in the current century, so in 2026 the text 99 reads as 2099,
    // although that is 73 years ahead.
    fs.twoDigitYearCenturyWindow = 0;
    EXPECT_EQ(decodeDate(strToDate(QStringLiteral("1/1/99"), fs)).year,
              thisYear() / 100 * 100 + 99);
}

TEST(StrToDate, YearFirstOrder) {
    FormatSettings fs = esCO();
    // The order of the parts comes from shortDateFormat, but its slash only stands for
    // dateSeparator, so the texts use the dash. Two parts are then month and day.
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
    // A year of 0 marks a time without a date; the test then expects only the fraction of a day.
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

// A fraction of a second is scaled to milliseconds, so ,5 is 500. The marks a. m. and p. m. are
// read as well as AM and PM, also with a no-break space inside. 12:00 a. m. is hour 0, while 12:15
// p. m. stays at hour 12.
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
    // Before the epoch the time still counts forward from midnight: day -1 and 0.25 for 06:00 are
    // joined as -1.25, not added up to -0.75.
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
        EXPECT_EQ(e.message(), QStringLiteral("'%1' no es una fecha y hora válida").arg(text));
    }
}

// A time needs its minutes, a blank before it and the date in front. Hour 24, minute 60 and second
// 60 are out of range, as are 13 and 0 on the twelve-hour clock, and a fraction that is empty or
// has four digits is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrToDateTimeRefuses,
    ::testing::Values("", "abc", "5", "31/04/2023 10:00", "22/12/2026 24:00", "22/12/2026 10:60",
                      "22/12/2026 10:30:60", "22/12/2026 10", "22/12/202610:30",
                      "22/12/2026 13:00 p. m.", "22/12/2026 0:30 a. m.", "22/12/2026 10:30 xx",
                      "22/12/2026 10:30:15.", "22/12/2026 10:30:15.1234", "22/12/2026 10:30:15 x",
                      "22/12/2026 10:30 22/12/2026", "10:30 22/12/2026", "12/13/2023 10:00"));

// ---- dates to text

TEST(DateToText, ShortDateFormat) {
    // Only the day is written: 46378.75 gives the same text as 46378, and -1.25 is still day -1.
    // es_CO pads the month but not the day; en_US pads neither.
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
    // At midnight exactly dateTimeToStr() leaves out the time, but one second later it is there.
    // timeToStr() writes midnight too, as 12:00:00 AM.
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
    // 45351 plus 37230 seconds is 29/02/2024 10:20:30, and the last value is one second before
    // midnight. Such fractions are not exact in binary, so the expected value is composed again
    // from the day and time of v.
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
    // Day, month, hour, minute, second and millisecond all differ, so a mixed-up element shows in
    // the text.
    const double v = encodeDateTime(2026, 2, 3, 14, 5, 9, 7); // Tuesday
    EXPECT_EQ(formatDateTime(QString::fromUtf8(GetParam().format), v, esCO()),
              QString::fromUtf8(GetParam().expected));
}

// A single letter leaves the number unpadded: z gives 7 and zzz gives 007. In the case with quoted
// letters m has no hour before it and so gives month 2.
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

// ---- what the program writes it reads back, in every locale

namespace {

// Dates and date-times at the edges of the range, of the day, of the clock and of the epoch.
const struct {
    const char* name;
    // Whole seconds only: the comparisons below are exact, and milliseconds would be lost in a
    // time written to the second.
    TDateTime value;
} kWritten[] = {
    {"leap day", encodeDate(2024, 2, 29)},
    {"first day", encodeDate(1, 1, 1)},
    {"last day", encodeDate(9999, 12, 31)},
    {"the epoch", encodeDate(1899, 12, 30)},
    {"before the epoch with a time", encodeDateTime(1899, 12, 29, 6, 0, 0, 0)},
    {"a second before midnight", encodeDateTime(2026, 12, 22, 23, 59, 59, 0)},
    {"a second after midnight", encodeDateTime(2026, 1, 5, 0, 0, 1, 0)},
    {"noon", encodeDateTime(2026, 7, 14, 12, 0, 0, 0)},
    {"midnight past twelve", encodeDateTime(2026, 7, 14, 0, 30, 0, 0)},
    {"single digits", encodeDateTime(2009, 1, 2, 3, 4, 5, 0)},
    {"last day with a time", encodeDateTime(9999, 12, 31, 18, 45, 30, 0)},
};

} // namespace

TEST(WrittenTextReadsBack, InEveryLocale) {
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // With hardly any locales the loop would pass while checking next to nothing.
    ASSERT_GT(locales.size(), 100);
    for (const QLocale& locale : locales) {
        const FormatSettings fs = FormatSettings::fromLocale(locale);
        for (const auto& w : kWritten) {
            const QString dateText = dateToStr(w.value, fs);
            const auto date = tryStrToDate(dateText, fs);
            EXPECT_TRUE(date && *date == dateOf(w.value))
                << qPrintable(locale.name()) << ", " << w.name << ": \"" << qPrintable(dateText)
                << "\" with " << qPrintable(fs.shortDateFormat);

            const QString dateTimeText = dateTimeToStr(w.value, fs);
            const auto dateTime = tryStrToDateTime(dateTimeText, fs);
            EXPECT_TRUE(dateTime && *dateTime == w.value)
                << qPrintable(locale.name()) << ", " << w.name << ": \"" << qPrintable(dateTimeText)
                << "\" with " << qPrintable(fs.shortDateFormat) << " "
                << qPrintable(fs.longTimeFormat);

            // Where times and dates share their separator ("03.04.05"), a time alone reads as
            // the date it also is.
            if (fs.timeSeparator == fs.dateSeparator)
                continue;
            // A time alone reads back as a fraction on day 0, so -1.25 is compared through
            // timeOf() as 0.25.
            const QString timeText = timeToStr(w.value, fs);
            const auto time = tryStrToDateTime(timeText, fs);
            EXPECT_TRUE(time && *time == timeOf(w.value))
                << qPrintable(locale.name()) << ", " << w.name << ": \"" << qPrintable(timeText)
                << "\" with " << qPrintable(fs.longTimeFormat);
        }
    }
}

// Regression: the written short date did not read back (a trailing separator, "г.", a
// right-to-left mark taken for the separator), nor date-times with long time formats.
TEST(WrittenTextReadsBack, LocalesThatDidNot) {
    // Day 29 cannot pass for a month, and hour 18 would read as 6 if the afternoon mark were lost,
    // so either mistake shows.
    const TDateTime value = encodeDateTime(2024, 2, 29, 18, 5, 9, 0);
    for (const char* name : {"ar_EG", "hu_HU", "bg_BG", "ko_KR", "sr_RS", "ja_JP", "th_TH", "fr_CA",
                             "as_IN", "zh_HK"}) {
        SCOPED_TRACE(name);
        const FormatSettings fs = FormatSettings::fromLocale(QLocale(QString::fromLatin1(name)));
        EXPECT_EQ(strToDate(dateToStr(value, fs), fs), dateOf(value));
        EXPECT_EQ(strToDateTime(dateTimeToStr(value, fs), fs), value);
    }
}

// Regression: the right-to-left mark around Arabic dates was taken for the date separator, so
// a date typed with the slash did not read.
TEST(WrittenTextReadsBack, ArabicSeparatorIsTheSlash) {
    const FormatSettings fs = FormatSettings::fromLocale(QLocale(QStringLiteral("ar_EG")));
    EXPECT_EQ(fs.dateSeparator, QChar(u'/'));
    EXPECT_EQ(strToDate(QStringLiteral("29/2/2024"), fs), encodeDate(2024, 2, 29));
}
