#pragma once

#include "host/runtime/runtime_export.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace varnel {

// Days since 1899-12-30 00:00; the fraction is the time of day. Proleptic Gregorian, years 1..9999.
using TDateTime = double;

constexpr TDateTime kMinDateTime = -693593.0;        // 0001-01-01
constexpr TDateTime kMaxDateTime = 2958465.99999999; // 9999-12-31 23:59:59.999

struct DateParts {
    int year = 0, month = 0, day = 0;
    friend bool operator==(const DateParts&, const DateParts&) = default;
};
struct TimeParts {
    int hour = 0, minute = 0, second = 0, msec = 0;
    friend bool operator==(const TimeParts&, const TimeParts&) = default;
};

VARNEL_RUNTIME_EXPORT bool isLeapYear(int year); // Gregorian rule
VARNEL_RUNTIME_EXPORT int daysInMonth(int year, int month);

// Throw DateEncodingError when the date or time does not exist.
VARNEL_RUNTIME_EXPORT TDateTime encodeDate(int year, int month, int day);
VARNEL_RUNTIME_EXPORT TDateTime encodeTime(int hour, int minute, int second, int msec);
VARNEL_RUNTIME_EXPORT std::optional<TDateTime> tryEncodeDate(int year, int month, int day);
VARNEL_RUNTIME_EXPORT std::optional<TDateTime> tryEncodeTime(int hour, int minute, int second,
                                                             int msec);
// Date and time together. Before 1899-12-30 the time is subtracted (-1.25 is 1899-12-29 06:00).
VARNEL_RUNTIME_EXPORT TDateTime encodeDateTime(int year, int month, int day, int hour, int minute,
                                               int second, int msec);
VARNEL_RUNTIME_EXPORT std::optional<TDateTime>
tryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
// A date (its day) and a time (its time of day) into one value, with the same sign rule.
VARNEL_RUNTIME_EXPORT TDateTime composeDateTime(TDateTime date, TDateTime time);
// Days added to the day part, the time of day kept (before 1899-12-30 a plain sum would move
// the clock). Throws DateEncodingError when the result is outside years 1..9999.
VARNEL_RUNTIME_EXPORT TDateTime addDays(TDateTime value, int64_t days);

// Decoding rounds to the nearest millisecond; throws ConversionError outside years 1..9999.
VARNEL_RUNTIME_EXPORT bool isDateTimeInRange(TDateTime value); // whether decoding succeeds
VARNEL_RUNTIME_EXPORT DateParts decodeDate(TDateTime value);
VARNEL_RUNTIME_EXPORT TimeParts decodeTime(TDateTime value);

// Both round to the nearest millisecond first, so they agree with decodeDate / decodeTime.
VARNEL_RUNTIME_EXPORT TDateTime
dateOf(TDateTime value); // midnight of the same day (also for negative day counts)
VARNEL_RUNTIME_EXPORT TDateTime
timeOf(TDateTime value); // the fraction only, in [0, 1) (-1.25 gives 0.25)
VARNEL_RUNTIME_EXPORT int dayOfTheWeek(TDateTime value); // ISO: 1 = Monday ... 7 = Sunday

VARNEL_RUNTIME_EXPORT TDateTime now();
VARNEL_RUNTIME_EXPORT TDateTime today();

VARNEL_RUNTIME_EXPORT QDate toQDate(TDateTime value);
VARNEL_RUNTIME_EXPORT TDateTime
fromQDate(const QDate& date); // throws ConversionError on an invalid date
// Local time, no time zone conversion. A wall-clock time that a daylight-saving change skips
// gives a QDateTime that is not valid but keeps date() and time(); fromQDateTime takes it back.
VARNEL_RUNTIME_EXPORT QDateTime toQDateTime(TDateTime value);
VARNEL_RUNTIME_EXPORT TDateTime
fromQDateTime(const QDateTime& dateTime); // the wall clock; throws ConversionError

// SQLite's canonical "YYYY-MM-DD HH:MM:SS" (".SSS" is added only when there are milliseconds);
// parsing also takes "YYYY-MM-DD" alone, "YYYY-MM-DD HH:MM", a "T" between date and time and
// 1 to 3 digits of fractional seconds.
VARNEL_RUNTIME_EXPORT QString toSqliteText(TDateTime value);
VARNEL_RUNTIME_EXPORT TDateTime
fromSqliteText(const QString& text); // throws ConversionError quoting the text
VARNEL_RUNTIME_EXPORT std::optional<TDateTime> tryFromSqliteText(const QString& text);

} // namespace varnel
