/*
 * Checks how format settings are taken from Qt's locale data and how the process-wide copy is
 * chosen, replaced and kept. Patterns are translated to one notation in which "mm" is the month
 * and "nn" the minute, with the separators stored apart. The tests then print and parse with these
 * settings to show that both directions agree. Those that change the process-wide settings reset
 * them at the end, because later tests share them.
 */
#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"
#include "host/runtime/number_text.h"

#include "tests/host/runtime/locales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varnel;

namespace {

using test::enUS;
using test::esCO;

double day(int y, int m, int d) {
    return encodeDate(y, m, d);
}

} // namespace

// ---- settings from the locale

TEST(FromLocale, SpanishColombia) {
    // Day names start with Sunday at index 0, unlike the ISO numbering of dayOfTheWeek, and month
    // names start with January at index 0.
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
    // Printing puts the locale's separator where the pattern has "/", and parsing expects that
    // same character.
    EXPECT_EQ(dateToStr(day(2026, 12, 22), de), QStringLiteral("22.12.2026"));
    EXPECT_EQ(strToDate(QStringLiteral("22.12.2026"), de), day(2026, 12, 22));

    // ":" in a time pattern is a placeholder in the same way: Finnish keeps "h:nn:ss" but prints
    // 18.00.00.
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
        // An afternoon hour shows whether a 12-hour format writes its AM/PM mark and reads it
        // back: without it 14:05:09 would return as 02:05:09. The one-digit minute and second test
        // the zero padding.
        const double v = encodeDateTime(2026, 2, 3, 14, 5, 9, 0);
        // An empty optional is unequal to v, so a text that cannot be parsed fails here too.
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
    // The settings are kept between calls, so a changed variable takes effect only after a reset.
    resetFormatSettings();
    EXPECT_EQ(formatSettings().decimalSeparator, u',');
    EXPECT_EQ(strToDate(QStringLiteral("22/12/2026")), day(2026, 12, 22));
    EXPECT_EQ(floatToStr(1.5), QStringLiteral("1,5"));

    qputenv("VARNEL_LOCALE", "en_US");
    resetFormatSettings();
    EXPECT_EQ(formatSettings().decimalSeparator, u'.');
    EXPECT_EQ(strToDate(QStringLiteral("12/22/2026")), day(2026, 12, 22));

    // The change is made on a copy and counts only once setFormatSettings has taken it. A
    // separator that differs from both locales above proves that floatToStr reads the new
    // settings.
    FormatSettings custom = formatSettings();
    custom.decimalSeparator = u'#';
    setFormatSettings(custom);
    EXPECT_EQ(floatToStr(1.5), QStringLiteral("1#5"));

    // With the variable gone, the reset falls back to the system locale. The removal has to come
    // first, or the reset would load en_US again.
    qunsetenv("VARNEL_LOCALE");
    resetFormatSettings();
    EXPECT_EQ(formatSettings().shortDateFormat,
              FormatSettings::fromLocale(QLocale::system()).shortDateFormat);
}

// Regression: an unknown VARNEL_LOCALE gave the C locale's settings without a word.
TEST(ProcessSettings, KnownLocaleNames) {
    struct Case {
        const char* name;
        bool known;
    };
    // A name may use "-" or "_", name a script, or end in a codeset or modifier such as ".UTF-8"
    // or "@euro". A known language does not excuse an unknown territory, so es_XX is refused, and
    // a territory without a language is refused too.
    const Case cases[] = {
        {"es_CO", true},      {"es-CO", true},      {"es", true},       {"en_US.UTF-8", true},
        {"es_CO@euro", true}, {"sr_Latn_RS", true}, {"es_419", true},   {"C", true},
        {"POSIX", true},      {"xx_YY", false},     {"es_XX", false},   {"klingon", false},
        {"", false},          {"_CO", false},       {"es_Zzzz", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isKnownLocaleName(QString::fromUtf8(c.name)), c.known);
    }
}

// Regression: the kept settings shared the caller's texts, so texts from a module's constants
// pointed into its memory after it was unloaded.
TEST(ProcessSettings, KeepsTextsOfItsOwn) {
    // Copying a QString shares its buffer, and QStringLiteral data lies in the binary that
    // contains it. The kept settings therefore need deep copies, in the name arrays as well as in
    // the single texts.
    FormatSettings fromModule = FormatSettings::invariant();
    fromModule.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    fromModule.timeAMString = QStringLiteral("a. m.");
    fromModule.longMonthNames[0] = QStringLiteral("enero");
    fromModule.shortDayNames[6] = QStringLiteral("sáb");
    setFormatSettings(fromModule);

    const FormatSettings& kept = formatSettings();
    const struct {
        const char* name;
        const QString& given;
        const QString& kept;
    } texts[] = {
        {"short date", fromModule.shortDateFormat, kept.shortDateFormat},
        {"AM", fromModule.timeAMString, kept.timeAMString},
        {"month", fromModule.longMonthNames[0], kept.longMonthNames[0]},
        {"day", fromModule.shortDayNames[6], kept.shortDayNames[6]},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.kept, t.given);
        // Equal contents are not enough; the addresses must differ. constData returns the buffer
        // in use and never detaches, so the check does not itself create the copy it looks for.
        EXPECT_NE(t.kept.constData(), t.given.constData());
    }
    resetFormatSettings();
}
