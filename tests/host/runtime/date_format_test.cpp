/*
 * Checks formatDateTime() under Spanish and English settings: the pattern letters, the twelve-hour
 * clock, the separators and a format that refers to itself.
 */
#include "host/runtime/date_text.h"

#include "tests/support/test_settings.h"

#include <gtest/gtest.h>

using namespace varnel;

namespace {

TDateTime moment(int y, int mo, int d, int h, int n, int s, int z) {
    // Adding the two holds from the epoch, 30/12/1899, onwards. Earlier days are negative and
    // their time counts away from zero, so this helper does not suit them.
    return encodeDate(y, mo, d) + encodeTime(h, n, s, z);
}

TEST(FormatDateTime, EveryElement) {
    // A Wednesday afternoon.
    const TDateTime value = moment(2023, 3, 15, 14, 5, 9, 45);
    // m is the month unless it follows an hour: yyyy-mm gives 03 but hh:mm gives 05. ddddd,
    // dddddd, t, tt and c take their formats from the settings. Quoted text is copied as it is, up
    // to the end of the pattern if the quote is not closed.
    struct Case {
        const char* pattern;
        const char* expected;
    } const cases[] = {
        {"d/m/yy", "15/3/23"},
        {"dd/mm/yyyy", "15/03/2023"},
        {"ddd dddd", "mié. miércoles"},
        {"ddddd", "15/03/2023"},
        {"dddddd", "miércoles, 15 de marzo de 2023"},
        {"mmm mmmm", "mar. marzo"},
        {"yyyy-mm", "2023-03"},
        {"h:m", "14:5"},
        {"hh:mm:ss", "14:05:09"},
        {"hh mm", "14 05"},
        {"hh:nn:ss.zzz", "14:05:09.045"},
        {"n s z", "5 9 45"},
        {"t", "14:05"},
        {"tt", "14:05:09"},
        {"c", "15/03/2023 14:05:09"},
        {"h am/pm", "2 pm"},
        {"h AM/PM", "2 PM"},
        {"h:nn a/p", "2:05 p"},
        {"hh ampm", "02 p. m."},
        {"DD/MM/YYYY HH:NN", "15/03/2023 14:05"},
        {"'dd' dd", "dd 15"},
        {"\"hoy es\" d", "hoy es 15"},
        {"d 'de' mmmm", "15 de marzo"},
        {"d 'unterminated", "15 unterminated"},
    };
    const FormatSettings spanish = test::spanishSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(formatDateTime(c.pattern, value, spanish), c.expected);
    }
}

TEST(FormatDateTime, TwelveHourClockAndMidnight) {
    const FormatSettings spanish = test::spanishSettings();
    EXPECT_EQ(formatDateTime("h:nn am/pm", moment(2023, 3, 15, 9, 0, 0, 0), spanish), "9:00 am");
    // Hour 0 is written as 12 am and hour 12 as 12 pm.
    EXPECT_EQ(formatDateTime("h am/pm", moment(2023, 3, 15, 0, 30, 0, 0), spanish), "12 am");
    EXPECT_EQ(formatDateTime("h am/pm", moment(2023, 3, 15, 12, 0, 0, 0), spanish), "12 pm");
    // c leaves the time out at midnight exactly.
    EXPECT_EQ(formatDateTime("c", encodeDate(2023, 3, 15), spanish), "15/03/2023");
    EXPECT_EQ(formatDateTime("yy", encodeDate(2005, 1, 1), spanish), "05");
    EXPECT_EQ(formatDateTime("yyyy", encodeDate(99, 1, 1), spanish), "0099");
}

TEST(FormatDateTime, RegionalSeparatorsAndFormats) {
    FormatSettings english = test::englishSettings();
    english.dateSeparator = u'-';
    english.timeSeparator = u'.';
    const TDateTime value = moment(2023, 3, 15, 14, 5, 9, 0);
    // The / and : of a pattern stand for the separators of the settings, here - and a full stop,
    // inside the settings' own formats too.
    EXPECT_EQ(formatDateTime("d/m/yyyy h:nn", value, english), "15-3-2023 14.05");
    EXPECT_EQ(formatDateTime("ddddd", value, english), "3-15-2023");
    EXPECT_EQ(formatDateTime("dddddd", value, english), "Wednesday, March 15, 2023");
    EXPECT_EQ(formatDateTime("c", value, english), "3-15-2023 2.05.09 PM");
}

TEST(FormatDateTime, FormatThatNamesItselfDoesNotLoop) {
    FormatSettings fs = test::spanishSettings();
    // ddddd expands to the short date format, which is ddddd again; the expansion has to stop and
    // gives empty text.
    fs.shortDateFormat = QStringLiteral("ddddd");
    EXPECT_EQ(formatDateTime("ddddd", encodeDate(2023, 3, 15), fs), "");
}

} // namespace
