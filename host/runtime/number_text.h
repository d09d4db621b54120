#pragma once

#include "host/runtime/format_settings.h"
#include "host/runtime/runtime_export.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace varnel {

// Numbers with the regional decimal separator and no thousands separators; blanks around ignored.
VARNEL_RUNTIME_EXPORT double strToFloat(const QString& text,
                                        const FormatSettings& fs = formatSettings());
VARNEL_RUNTIME_EXPORT std::optional<double>
tryStrToFloat(const QString& text, const FormatSettings& fs = formatSettings());
VARNEL_RUNTIME_EXPORT long double strToExtended(const QString& text,
                                                const FormatSettings& fs = formatSettings());
VARNEL_RUNTIME_EXPORT std::optional<long double>
tryStrToExtended(const QString& text, const FormatSettings& fs = formatSettings());
// Up to 15 significant digits, trailing zeros removed; scientific outside the fixed range.
// Fixed when the rounded value has at most 15 digits before the point and is at least 0.00001
// in magnitude; scientific is "1.5E-7", "1E20". NaN and infinities give "NAN", "INF", "-INF".
VARNEL_RUNTIME_EXPORT QString floatToStr(long double value,
                                         const FormatSettings& fs = formatSettings());
// The same general format with `precision` (1..18) significant digits (a single uses 7).
VARNEL_RUNTIME_EXPORT QString floatToStrGeneral(long double value, int precision,
                                                const FormatSettings& fs = formatSettings());

// Whole numbers in decimal (an optional sign; "$" prefix for hexadecimal as the system reads it).
VARNEL_RUNTIME_EXPORT qint64 strToInt64(const QString& text);
VARNEL_RUNTIME_EXPORT std::optional<qint64> tryStrToInt64(const QString& text);
VARNEL_RUNTIME_EXPORT int strToInt(const QString& text);

// To the nearest whole number, a value exactly halfway going to the even neighbour (2.5 to 2,
// 3.5 to 4, -2.5 to -2), whatever the floating-point environment's rounding mode.
VARNEL_RUNTIME_EXPORT long double roundHalfEven(long double value);

} // namespace varnel
