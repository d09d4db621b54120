/*
 * Two fixed sets of regional settings, and a fixture that puts one of them in force for a test.
 * SetUp installs the Spanish set, a test may call use() to replace it, and TearDown resets the
 * process-wide settings.
 */
#pragma once

#include "host/runtime/format_settings.h"

#include <gtest/gtest.h>

namespace varnel::test {

// Fixed regional settings, so that no result depends on the machine's locale.
inline FormatSettings spanishSettings() {
    FormatSettings fs;
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.longDateFormat = QStringLiteral("dddd, d 'de' mmmm 'de' yyyy");
    fs.dateSeparator = u'/';
    fs.timeSeparator = u':';
    // Minutes are nn, because mm already stands for the month in the date patterns.
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    fs.timeAMString = QStringLiteral("a. m.");
    fs.timePMString = QStringLiteral("p. m.");
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    fs.shortMonthNames = {"ene.", "feb.", "mar.",  "abr.", "may.", "jun.",
                          "jul.", "ago.", "sept.", "oct.", "nov.", "dic."};
    fs.longMonthNames = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                         "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
    // Both day lists start at Sunday, so index 0 is domingo.
    fs.shortDayNames = {"dom.", "lun.", "mar.", "mié.", "jue.", "vie.", "sáb."};
    fs.longDayNames = {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};
    return fs;
}

// Overrides only the four date and time patterns; separators and names stay as invariant() gives
// them.
inline FormatSettings englishSettings() {
    FormatSettings fs = FormatSettings::invariant();
    fs.shortDateFormat = QStringLiteral("m/d/yyyy");
    fs.longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    fs.shortTimeFormat = QStringLiteral("h:nn ampm");
    fs.longTimeFormat = QStringLiteral("h:nn:ss ampm");
    return fs;
}

// Installs settings as the process-wide ones for the operations that read formatSettings().
class WithSettings : public ::testing::Test {
protected:
    void use(const FormatSettings& fs) { setFormatSettings(fs); }
    void SetUp() override { use(spanishSettings()); }
    // The settings outlive the fixture, so without this reset they would reach later tests.
    void TearDown() override { resetFormatSettings(); }
};

} // namespace varnel::test
