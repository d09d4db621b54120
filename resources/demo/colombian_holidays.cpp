#include "colombian_holidays.h"

#include <algorithm>

namespace varnel {

namespace {

// A holiday that falls on another day is kept on the next Monday.
QDate nextMonday(const QDate& date) {
    const int weekday = date.dayOfWeek(); // 1 = Monday
    return weekday == 1 ? date : date.addDays(8 - weekday);
}

} // namespace

QDate easterSunday(int year) {
    // Anonymous Gregorian computus (Meeus, Jones, Butcher).
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

QList<QDate> colombianHolidays(int year) {
    QList<QDate> days = {
        QDate(year, 1, 1), QDate(year, 5, 1),  QDate(year, 7, 20),
        QDate(year, 8, 7), QDate(year, 12, 8), QDate(year, 12, 25),
    };
    for (const auto& [month, day] :
         {std::pair{1, 6}, {3, 19}, {6, 29}, {8, 15}, {10, 12}, {11, 1}, {11, 11}})
        days.append(nextMonday(QDate(year, month, day)));

    // Holy Thursday and Good Friday stay; the other three already fall on Mondays.
    const QDate easter = easterSunday(year);
    for (const int offset : {-3, -2, 43, 64, 71})
        days.append(easter.addDays(offset));

    // Sacred Heart and Saint Peter can meet on the same Monday (as in 2011).
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

} // namespace varnel
