/*
 * Checks the holiday calendar and the Easter date it depends on against dates written out by hand.
 * Two whole years are compared as lists, one where each holiday has its own day and one where two
 * share a Monday. Easter is then checked alone over years that reach both ends of its range.
 */
#include "resources/demo/colombian_holidays.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

// Keeps the pairs in the order written. QList equality compares length and order too, so the
// expected pairs must be ascending, and a missing, extra or repeated holiday fails the test. An
// impossible pair such as {2, 30} gives an invalid QDate, not an error.
QList<QDate> dates(int year, std::initializer_list<std::pair<int, int>> monthDays) {
    QList<QDate> out;
    for (const auto& [month, day] : monthDays)
        out.append(QDate(year, month, day));
    return out;
}

// Easter is 5 April, so Thursday and Friday before it are 2 and 3 April, and the Mondays 43, 64
// and 71 days after it are 18 May, 8 June and 15 June. Epiphany, a Tuesday, moves to 12 January;
// 29 June is already a Monday and stays.
TEST(ColombianHolidays, Year2026) {
    EXPECT_EQ(colombianHolidays(2026), dates(2026, {{1, 1},
                                                    {1, 12},
                                                    {3, 23},
                                                    {4, 2},
                                                    {4, 3},
                                                    {5, 1},
                                                    {5, 18},
                                                    {6, 8},
                                                    {6, 15},
                                                    {6, 29},
                                                    {7, 20},
                                                    {8, 7},
                                                    {8, 17},
                                                    {10, 12},
                                                    {11, 2},
                                                    {11, 16},
                                                    {12, 8},
                                                    {12, 25}}));
}

// The list has 17 dates against 18 in 2026, so returning 4 July twice would fail.
TEST(ColombianHolidays, SacredHeartAndSaintPeterOnOneMondayCountOnce) {
    // 2011: Easter on 24 April puts the Sacred Heart on 4 July, where 29 June moves too.
    EXPECT_EQ(colombianHolidays(2011), dates(2011, {{1, 1},
                                                    {1, 10},
                                                    {3, 21},
                                                    {4, 21},
                                                    {4, 22},
                                                    {5, 1},
                                                    {6, 6},
                                                    {6, 27},
                                                    {7, 4},
                                                    {7, 20},
                                                    {8, 7},
                                                    {8, 15},
                                                    {10, 17},
                                                    {11, 7},
                                                    {11, 14},
                                                    {12, 8},
                                                    {12, 25}}));
}

TEST(ColombianHolidays, EasterSunday) {
    struct Case {
        int year, month, day;
    };
    // 22 March (2285) and 25 April (2038) are the earliest and latest dates Gregorian Easter can
    // take.
    const Case cases[] = {
        {2008, 3, 23}, {2011, 4, 24}, {2019, 4, 21}, {2024, 3, 31}, {2025, 4, 20},
        {2026, 4, 5},  {2027, 3, 28}, {2038, 4, 25}, {2285, 3, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(easterSunday(c.year), QDate(c.year, c.month, c.day));
    }
}

} // namespace
} // namespace varnel
