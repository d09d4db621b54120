#pragma once

#include "host/runtime/runtime_export.h"

#include <QChar>
#include <QLocale>
#include <QString>

#include <array>

namespace varnel {

// The user's regional settings. Date and time formats use the system's pattern letters:
// d dd (day), m mm (month), yy yyyy (year), h hh, n nn (minutes), s ss, "/" and ":" stand for
// the separators. Month and day names are indexed from 0 (January, Sunday).
struct VARNEL_RUNTIME_EXPORT FormatSettings {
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
    // Money: the symbol, where it stands (0 "$1", 1 "1$", 2 "$ 1", 3 "1 $", the blank one
    // that does not break) and the decimals.
    QString currencyString;
    int currencyFormat = 0;
    int currencyDecimals = 2;

    // The separators in use: an unset one stands for the invariant character.
    QChar dateSeparatorOrSlash() const {
        return dateSeparator.isNull() ? QChar(u'/') : dateSeparator;
    }
    QChar timeSeparatorOrColon() const {
        return timeSeparator.isNull() ? QChar(u':') : timeSeparator;
    }
    QChar decimalSeparatorOrPoint() const {
        return decimalSeparator.isNull() ? QChar(u'.') : decimalSeparator;
    }

    // QLocale's patterns in the system's letters; the short date always has a four-digit year.
    // The C locale gives invariant().
    static FormatSettings fromLocale(const QLocale& locale);
    // Locale-independent settings: mm/dd/yyyy, hh:nn:ss, "." decimals, English names.
    static FormatSettings invariant();
};

// The user's locale: VARNEL_LOCALE when set (es_CO, en_US ...), else QLocale::system().
VARNEL_RUNTIME_EXPORT QLocale userLocale();

// Whether `name` names a locale QLocale knows as given: language, optional script and territory
// (es, es_CO, es-CO, sr_Latn_RS), an optional .codeset and @modifier, or C / POSIX. A name
// QLocale would take for another (the C locale for an unknown language, es_ES for es_XX) is not.
VARNEL_RUNTIME_EXPORT bool isKnownLocaleName(const QString& name);

// The process-wide settings: from userLocale(). Setting them keeps a copy that owns every text,
// so settings a module made stay valid after the module is unloaded.
VARNEL_RUNTIME_EXPORT const FormatSettings& formatSettings();
VARNEL_RUNTIME_EXPORT void setFormatSettings(const FormatSettings& settings);
// Re-reads VARNEL_LOCALE / the system locale (tests switch locales with it).
VARNEL_RUNTIME_EXPORT void resetFormatSettings();

} // namespace varnel
