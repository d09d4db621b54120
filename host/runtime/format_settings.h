#pragma once

#include "date_time.h"

#include <QChar>
#include <QLocale>
#include <QString>

#include <array>
#include <optional>

namespace varnel {

// The user's regional settings. Date and time formats use the system's pattern letters:
// d dd (day), m mm (month), yy yyyy (year), h hh, n nn (minutes), s ss, "/" and ":" stand for
// the separators. Month and day names are indexed from 0 (January, Sunday).
struct FormatSettings {
    QString shortDateFormat;
    QString longDateFormat;
    QChar dateSeparator;
    QChar timeSeparator;
    QString shortTimeFormat;
    QString longTimeFormat;
    QString timeAMString;
    QString timePMString;
    QChar decimalSeparator;
    QChar thousandSeparator;
    std::array<QString, 12> shortMonthNames;
    std::array<QString, 12> longMonthNames;
    std::array<QString, 7> shortDayNames; // Sunday first
    std::array<QString, 7> longDayNames;
    int twoDigitYearCenturyWindow = 50;

    // QLocale's patterns in the system's letters; the short date always has a four-digit year.
    // The C locale gives invariant().
    static FormatSettings fromLocale(const QLocale& locale);
    // Locale-independent settings: mm/dd/yyyy, hh:nn:ss, "." decimals, English names.
    static FormatSettings invariant();
};

// The process-wide settings: from VARNEL_LOCALE when set (es_CO, en_US ...), else
// QLocale::system().
const FormatSettings& formatSettings();
void setFormatSettings(const FormatSettings& settings);
// Re-reads VARNEL_LOCALE / the system locale (tests switch locales with it).
void resetFormatSettings();

// Text to date in the short date format's day/month/year order. Throw ConversionError whose
// message quotes the text; the try-forms return nothing instead. Day and month take one or two
// digits, the year two or four (two read in the twoDigitYearCenturyWindow around today); day and
// month alone take the current year; only dateSeparator separates; blanks around are ignored.
TDateTime strToDate(const QString& text, const FormatSettings& fs = formatSettings());
std::optional<TDateTime> tryStrToDate(const QString& text,
                                      const FormatSettings& fs = formatSettings());
// A date with an optional time (h:n[:s[.z]] with an optional AM/PM marker), or a time alone (day
// 0), as the classic does. The marker is timeAMString/timePMString or AM/PM, in any case, with
// blanks and dots ignored ("p. m.", "PM", "pm"). Milliseconds follow "." or the decimal separator.
TDateTime strToDateTime(const QString& text, const FormatSettings& fs = formatSettings());
std::optional<TDateTime> tryStrToDateTime(const QString& text,
                                          const FormatSettings& fs = formatSettings());

QString dateToStr(TDateTime value, const FormatSettings& fs = formatSettings());
// The date, then the long time format when the value has a time of day.
QString dateTimeToStr(TDateTime value, const FormatSettings& fs = formatSettings());
QString timeToStr(TDateTime value, const FormatSettings& fs = formatSettings());
// Any pattern in the system's letters (case-insensitive): d dd ddd dddd ddddd (short date)
// dddddd (long date), m mm mmm mmmm (a m right after an hour is minutes), yy yyyy, h hh, n nn,
// s ss, z zzz, t (short time) tt (long time), c (dateTimeToStr), am/pm a/p ampm (12-hour clock),
// / and : (the separators), text in '...' or "..." as is.
QString formatDateTime(const QString& format, TDateTime value,
                       const FormatSettings& fs = formatSettings());

// Numbers with the regional decimal separator and no thousands separators; blanks around ignored.
double strToFloat(const QString& text, const FormatSettings& fs = formatSettings());
std::optional<double> tryStrToFloat(const QString& text,
                                    const FormatSettings& fs = formatSettings());
long double strToExtended(const QString& text, const FormatSettings& fs = formatSettings());
std::optional<long double> tryStrToExtended(const QString& text,
                                            const FormatSettings& fs = formatSettings());
// Up to 15 significant digits, trailing zeros removed; scientific outside the fixed range.
// Fixed when the rounded value has at most 15 digits before the point and is at least 0.00001
// in magnitude; scientific is "1.5E-7", "1E20". NaN and infinities give "NAN", "INF", "-INF".
QString floatToStr(long double value, const FormatSettings& fs = formatSettings());
// The same general format with `precision` (1..18) significant digits (a single uses 7).
QString floatToStrGeneral(long double value, int precision,
                          const FormatSettings& fs = formatSettings());

// Whole numbers in decimal (an optional sign; "$" prefix for hexadecimal as the system reads it).
qint64 strToInt64(const QString& text);
std::optional<qint64> tryStrToInt64(const QString& text);
int strToInt(const QString& text);

} // namespace varnel
