/*
 * Converts between calendar fields, Qt dates, SQLite text and a double that counts days, with the
 * millisecond as the smallest step. Decoding passes through tryStamp, which rounds the value once
 * and splits it into day and time, so the date and the time read from one value agree. In the
 * other direction the try-functions check the fields and fromParts joins day and time under the
 * sign rule for negative days. The throwing encoders wrap the try-forms and differ only in how
 * they report bad input.
 */
#include "date_time.h"

#include "exception.h"

#include <QTime>

#include <cmath>
#include <cstdint>

namespace varnel {

namespace {

constexpr int64_t kMsecsPerDay = 86'400'000;
constexpr int64_t kMinDay = -693'593;   // 0001-01-01
constexpr int64_t kMaxDay = 2'958'465;  // 9999-12-31
constexpr int64_t kEpochShift = 25'569; // days from 1899-12-30 to 1970-01-01

// Howard Hinnant's days_from_civil / civil_from_days, days counted from 1970-01-01.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so a leap day falls at its end and month offsets need no
    // leap test. 1970-01-01 becomes year 1969 with doy 306.
    y -= m <= 2;
    // Integer division truncates toward zero; the - 399 makes it round down, which keeps yoe in
    // 0..399 for negative years too.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

DateParts civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing. The last day of an era, doe 146096,
    // becomes 145999 and gives year 399; a plain division by 365 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March = 0, so doy 306 gives mp 10, which the next lines turn into day
    // 1 of January; January and February then get the year back that the March start took away.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// The value as a whole day count (toward zero) and the milliseconds of the time of day, after
// rounding the whole value to the nearest millisecond.
struct Stamp {
    // Negative before 1899-12-30. The sign lives here alone, so -0.25 and 0.25 both become day 0
    // at 06:00.
    int64_t day;
    int64_t msec; // 0 .. kMsecsPerDay - 1
};

std::optional<Stamp> tryStamp(TDateTime value) {
    // Checked before the multiplication, because llround has no defined result for NaN or for a
    // product beyond int64_t. The bounds are one day wider than the limits since -693593.75 is
    // still 0001-01-01, at 18:00.
    if (!std::isfinite(value) || value <= double(kMinDay - 1) || value >= double(kMaxDay + 1))
        return std::nullopt;
    const int64_t total = std::llround(value * double(kMsecsPerDay));
    // Division and remainder both truncate toward zero: -1.25 is -108,000,000 ms, hence day -1 and
    // a remainder of -21,600,000, whose absolute value is 06:00.
    const Stamp stamp{total / kMsecsPerDay, std::abs(total % kMsecsPerDay)};
    // Rounding can carry a value just below midnight into the next day, past kMaxDay, so the day
    // is tested again.
    if (stamp.day < kMinDay || stamp.day > kMaxDay)
        return std::nullopt;
    return stamp;
}

Stamp toStamp(TDateTime value) {
    if (const auto stamp = tryStamp(value))
        return *stamp;
    // Seventeen significant digits identify a double exactly, so the message shows the very value
    // that failed.
    throw ConversionError(
        QStringLiteral("Date value %1 is out of range (years 1 to 9999)").arg(value, 0, 'g', 17));
}

// Inverse of the split in tryStamp: day -1 with 21,600,000 ms gives -1.25, where adding would give
// -0.75, read back as day 0 at 18:00.
TDateTime fromParts(int64_t day, int64_t msec) {
    const double time = double(msec) / double(kMsecsPerDay);
    return day < 0 ? double(day) - time : double(day) + time;
}

[[noreturn]] void throwDateEncode() {
    throw DateEncodingError(QStringLiteral("Invalid argument to date encode"));
}

[[noreturn]] void throwTimeEncode() {
    throw DateEncodingError(QStringLiteral("Invalid argument to time encode"));
}

} // namespace

bool isLeapYear(int year) {
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int year, int month) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    // The 0 returned above for a bad month leaves no valid day; here 1900 gives 28 for February
    // and 2000 gives 29.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

std::optional<TDateTime> tryEncodeDate(int year, int month, int day) {
    // The range tests come first because daysFromCivil takes unsigned month and day and checks
    // nothing itself.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        return std::nullopt;
    return double(daysFromCivil(year, unsigned(month), unsigned(day)) + kEpochShift);
}

std::optional<TDateTime> tryEncodeTime(int hour, int minute, int second, int msec) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        return std::nullopt;
    // Summed in whole milliseconds and divided once, so 06:00 is 21,600,000 / 86,400,000 = 0.25
    // without accumulated rounding. Hour 24 and second 60 have been refused above.
    const int64_t total = ((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + msec;
    return double(total) / double(kMsecsPerDay);
}

TDateTime encodeDate(int year, int month, int day) {
    if (const auto value = tryEncodeDate(year, month, day))
        return *value;
    throwDateEncode();
}

TDateTime encodeTime(int hour, int minute, int second, int msec) {
    if (const auto value = tryEncodeTime(hour, minute, second, msec))
        return *value;
    throwTimeEncode();
}

std::optional<TDateTime> tryEncodeDateTime(int year, int month, int day, int hour, int minute,
                                           int second, int msec) {
    const auto date = tryEncodeDate(year, month, day);
    const auto time = tryEncodeTime(hour, minute, second, msec);
    if (!date || !time)
        return std::nullopt;
    return composeDateTime(*date, *time);
}

TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    // Encoded in its own statement so that a bad date is reported before a bad time when both are
    // wrong.
    const TDateTime date = encodeDate(year, month, day);
    return composeDateTime(date, encodeTime(hour, minute, second, msec));
}

TDateTime composeDateTime(TDateTime date, TDateTime time) {
    const Stamp d = toStamp(date);
    const Stamp t = toStamp(time);
    // The time of day in date and the day in time are dropped, not added.
    return fromParts(d.day, t.msec);
}

TDateTime addDays(TDateTime value, int64_t days) {
    const Stamp s = toStamp(value);
    // Moving -1.25 by 2 gives day 1 at 06:00, or 1.25; a plain sum would give 0.75, which is
    // 18:00.
    const TDateTime result = fromParts(s.day + days, s.msec);
    // An input out of range has already thrown ConversionError in toStamp; this reports a result
    // that left the range.
    if (!isDateTimeInRange(result))
        throwDateEncode();
    return result;
}

bool isDateTimeInRange(TDateTime value) {
    return tryStamp(value).has_value();
}

DateParts decodeDate(TDateTime value) {
    return civilFromDays(toStamp(value).day - kEpochShift);
}

TimeParts decodeTime(TDateTime value) {
    const int64_t ms = toStamp(value).msec;
    return {int(ms / 3'600'000), int(ms / 60'000 % 60), int(ms / 1000 % 60), int(ms % 1000)};
}

TDateTime dateOf(TDateTime value) {
    // The day was truncated toward zero, so -1.25 gives -1, its own midnight; floor would give -2,
    // the day before.
    return double(toStamp(value).day);
}

TDateTime timeOf(TDateTime value) {
    return double(toStamp(value).msec) / double(kMsecsPerDay);
}

int dayOfTheWeek(TDateTime value) {
    // 0001-01-01 (day kMinDay) was a Monday on the proleptic Gregorian calendar.
    return int((toStamp(value).day - kMinDay) % 7) + 1;
}

TDateTime now() {
    return fromQDateTime(QDateTime::currentDateTime());
}

TDateTime today() {
    return fromQDate(QDate::currentDate());
}

QDate toQDate(TDateTime value) {
    const DateParts d = decodeDate(value);
    return QDate(d.year, d.month, d.day);
}

TDateTime fromQDate(const QDate& date) {
    if (!date.isValid())
        throw ConversionError(QStringLiteral("Fecha no válida"));
    if (const auto value = tryEncodeDate(date.year(), date.month(), date.day()))
        return *value;
    throw ConversionError(QStringLiteral("'%1' no es una fecha válida (años 1 a 9999)")
                              .arg(date.toString(Qt::ISODate)));
}

QDateTime toQDateTime(TDateTime value) {
    // One stamp serves both halves. Rounding them apart could pair the old date with the 00:00 of
    // the next day.
    const Stamp s = toStamp(value);
    const DateParts d = civilFromDays(s.day - kEpochShift);
    return QDateTime(QDate(d.year, d.month, d.day), QTime::fromMSecsSinceStartOfDay(int(s.msec)));
}

TDateTime fromQDateTime(const QDateTime& dateTime) {
    // A local time skipped by a daylight-saving change is no valid QDateTime, yet it still
    // carries the wall-clock date and time, which is all this conversion takes.
    if (!dateTime.date().isValid() || !dateTime.time().isValid())
        throw ConversionError(QStringLiteral("Fecha y hora no válida"));
    const TDateTime date = fromQDate(dateTime.date());
    // fromParts rather than a sum, so that dates before 1899-12-30 follow the sign rule.
    return fromParts(int64_t(date), dateTime.time().msecsSinceStartOfDay());
}

QString toSqliteText(TDateTime value) {
    const Stamp s = toStamp(value);
    const DateParts d = civilFromDays(s.day - kEpochShift);
    const int64_t ms = s.msec;
    QString text =
        QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day,
                          int(ms / 3'600'000), int(ms / 60'000 % 60), int(ms / 1000 % 60));
    if (ms % 1000 != 0)
        text += QString::asprintf(".%03d", int(ms % 1000));
    return text;
}

// Reads left to right with pos as the cursor; the two helpers move it only when they match. Only
// the shape is checked here, while month lengths and hour limits are left to tryEncodeDateTime.
std::optional<TDateTime> tryFromSqliteText(const QString& text) {
    const qsizetype n = text.size();
    qsizetype pos = 0;
    auto digits = [&](int count, int& out) {
        if (pos + count > n)
            return false;
        int v = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = text.at(pos + i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        out = v;
        pos += count;
        return true;
    };
    auto literal = [&](char16_t c) {
        if (pos < n && text.at(pos) == c) {
            ++pos;
            return true;
        }
        return false;
    };

    // The time fields start at 0, so a date alone means midnight and missing seconds count as
    // zero.
    int year, month, day, hour = 0, minute = 0, second = 0, msec = 0;
    if (!digits(4, year) || !literal(u'-') || !digits(2, month) || !literal(u'-') ||
        !digits(2, day))
        return std::nullopt;
    if (pos < n) {
        if (!literal(u' ') && !literal(u'T'))
            return std::nullopt;
        if (!digits(2, hour) || !literal(u':') || !digits(2, minute))
            return std::nullopt;
        if (literal(u':')) {
            if (!digits(2, second))
                return std::nullopt;
            if (literal(u'.')) {
                int scale = 100;
                int count = 0;
                int d = 0;
                while (count < 3 && digits(1, d)) {
                    // The first digit weighs 100 ms, so .5 is 500 and .25 is 200 + 50. A fourth
                    // digit stays unread and fails the end test below.
                    msec += d * scale;
                    scale /= 10;
                    ++count;
                }
                if (count == 0)
                    return std::nullopt;
            }
        }
        if (pos != n)
            return std::nullopt;
    }
    return tryEncodeDateTime(year, month, day, hour, minute, second, msec);
}

TDateTime fromSqliteText(const QString& text) {
    if (const auto value = tryFromSqliteText(text))
        return *value;
    throw ConversionError(QStringLiteral("'%1' no es una fecha y hora válida").arg(text));
}

} // namespace varnel
