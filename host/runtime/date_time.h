#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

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

bool isLeapYear(int year); // Gregorian rule
int daysInMonth(int year, int month);

// Throw DateEncodingError when the date or time does not exist.
TDateTime encodeDate(int year, int month, int day);
TDateTime encodeTime(int hour, int minute, int second, int msec);
std::optional<TDateTime> tryEncodeDate(int year, int month, int day);
std::optional<TDateTime> tryEncodeTime(int hour, int minute, int second, int msec);
// Date and time together. Before 1899-12-30 the time is subtracted (-1.25 is 1899-12-29 06:00).
TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
std::optional<TDateTime> tryEncodeDateTime(int year, int month, int day, int hour, int minute,
                                           int second, int msec);
// A date (its day) and a time (its time of day) into one value, with the same sign rule.
TDateTime composeDateTime(TDateTime date, TDateTime time);

// Decoding rounds to the nearest millisecond; throws ConversionError outside years 1..9999.
bool isDateTimeInRange(TDateTime value); // whether decoding succeeds
DateParts decodeDate(TDateTime value);
TimeParts decodeTime(TDateTime value);

// Both round to the nearest millisecond first, so they agree with decodeDate / decodeTime.
TDateTime dateOf(TDateTime value); // midnight of the same day (also for negative day counts)
TDateTime timeOf(TDateTime value); // the fraction only, in [0, 1) (-1.25 gives 0.25)
int dayOfTheWeek(TDateTime value); // ISO: 1 = Monday ... 7 = Sunday

TDateTime now();
TDateTime today();

QDate toQDate(TDateTime value);
TDateTime fromQDate(const QDate& date); // throws ConversionError on an invalid date
// Local time, no time zone conversion. A wall-clock time that a daylight-saving change skips
// gives a QDateTime that is not valid but keeps date() and time(); fromQDateTime takes it back.
QDateTime toQDateTime(TDateTime value);
TDateTime fromQDateTime(const QDateTime& dateTime); // the wall clock; throws ConversionError

// SQLite's canonical "YYYY-MM-DD HH:MM:SS" (".SSS" is added only when there are milliseconds);
// parsing also takes "YYYY-MM-DD" alone, "YYYY-MM-DD HH:MM", a "T" between date and time and
// 1 to 3 digits of fractional seconds.
QString toSqliteText(TDateTime value);
TDateTime fromSqliteText(const QString& text); // throws ConversionError quoting the text
std::optional<TDateTime> tryFromSqliteText(const QString& text);

} // namespace varnel
