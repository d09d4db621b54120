#pragma once

#include "host/runtime/date_time.h"
#include "host/runtime/format_settings.h"
#include "host/runtime/runtime_export.h"

#include <QString>

#include <optional>

namespace varnel {

// Text to date in the short date format's day/month/year order. Throw ConversionError whose
// message quotes the text; the try-forms return nothing instead. Day and month take one or two
// digits, the year two or four (two read in the twoDigitYearCenturyWindow around today); day and
// month alone take the current year; only dateSeparator separates; blanks around are ignored.
VARNEL_RUNTIME_EXPORT TDateTime strToDate(const QString& text,
                                          const FormatSettings& fs = formatSettings());
VARNEL_RUNTIME_EXPORT std::optional<TDateTime>
tryStrToDate(const QString& text, const FormatSettings& fs = formatSettings());
// A date with an optional time (h:n[:s[.z]] with an optional AM/PM marker), or a time alone (day
// 0), as the classic does. The marker is timeAMString/timePMString or AM/PM, in any case, with
// blanks and dots ignored ("p. m.", "PM", "pm"). Milliseconds follow "." or the decimal separator.
VARNEL_RUNTIME_EXPORT TDateTime strToDateTime(const QString& text,
                                              const FormatSettings& fs = formatSettings());
VARNEL_RUNTIME_EXPORT std::optional<TDateTime>
tryStrToDateTime(const QString& text, const FormatSettings& fs = formatSettings());

VARNEL_RUNTIME_EXPORT QString dateToStr(TDateTime value,
                                        const FormatSettings& fs = formatSettings());
// The date, then the long time format when the value has a time of day.
VARNEL_RUNTIME_EXPORT QString dateTimeToStr(TDateTime value,
                                            const FormatSettings& fs = formatSettings());
VARNEL_RUNTIME_EXPORT QString timeToStr(TDateTime value,
                                        const FormatSettings& fs = formatSettings());
// Any pattern in the system's letters (case-insensitive): d dd ddd dddd ddddd (short date)
// dddddd (long date), m mm mmm mmmm (a m right after an hour is minutes), yy yyyy, h hh, n nn,
// s ss, z zzz, t (short time) tt (long time), c (dateTimeToStr), am/pm a/p ampm (12-hour clock),
// / and : (the separators), text in '...' or "..." as is.
VARNEL_RUNTIME_EXPORT QString formatDateTime(const QString& format, TDateTime value,
                                             const FormatSettings& fs = formatSettings());

} // namespace varnel
