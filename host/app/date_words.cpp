/*
 * Resolves one of three fixed words, ignoring case and outer blanks, to a day reckoned from the
 * `today` passed in; other text gives nullopt.
 */
#include "date_words.h"

namespace varnel {

std::optional<TDateTime> processDateWord(const QString& text, TDateTime today) {
    const QString word = text.trimmed().toLower();
    const TDateTime day = dateOf(today);
    const DateParts parts = decodeDate(day);
    const TDateTime monthEnd =
        encodeDate(parts.year, parts.month, daysInMonth(parts.year, parts.month));
    if (word == QLatin1String("today"))
        return day;
    if (word == QLatin1String("last-day-of-month"))
        return monthEnd;
    // On 31 March this gives 31 March; on 30 March, the last day of February.
    if (word == QLatin1String("last-day-of-ended-month"))
        return day == monthEnd ? day : addDays(encodeDate(parts.year, parts.month, 1), -1);
    return std::nullopt;
}

} // namespace varnel
