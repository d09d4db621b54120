#include "host/app/date_words.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

constexpr const char* kEnded = "last-day-of-ended-month";

TEST(DateWords, EachWordNamesItsDateOnTheDayGiven) {
    const struct {
        const char* name;
        const char* word;
        const char* today; // ISO dates
        const char* named;
    } cases[] = {
        {"today", "today", "2026-03-17", "2026-03-17"},
        {"end of this month", "last-day-of-month", "2026-02-01", "2026-02-28"},
        {"end of a leap February", "last-day-of-month", "2024-02-10", "2024-02-29"},
        {"ended: a month's last day is that month", kEnded, "2026-01-31", "2026-01-31"},
        {"ended: the 1st is the month before", kEnded, "2026-02-01", "2026-01-31"},
        {"ended: mid-month is the month before", kEnded, "2026-07-15", "2026-06-30"},
        {"ended: the 1st of January is last December", kEnded, "2027-01-01", "2026-12-31"},
        {"ended: 29 February of a leap year is that February", kEnded, "2024-02-29", "2024-02-29"},
        {"ended: 28 February of a leap year is January", kEnded, "2024-02-28", "2024-01-31"},
        {"ended: 1 March after a leap February", kEnded, "2024-03-01", "2024-02-29"},
        {"ended: 28 February of a common year is that February", kEnded, "2026-02-28",
         "2026-02-28"},
        {"case and blanks are ignored", "  Last-Day-Of-Ended-Month ", "2026-05-01", "2026-04-30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The hour a scheduler starts at does not change the date.
        const TDateTime at =
            fromQDate(QDate::fromString(QLatin1String(c.today), Qt::ISODate)) + 22.0 / 24.0;
        const std::optional<TDateTime> date = processDateWord(QLatin1String(c.word), at);
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(toQDate(*date).toString(Qt::ISODate), QLatin1String(c.named));
        EXPECT_EQ(timeOf(*date), 0.0);
    }
}

TEST(DateWords, ATypedDateOrAnUnknownWordIsNoWord) {
    const TDateTime day = encodeDate(2026, 3, 17);
    for (const char* text : {"30/11/2026", "", "last-day", "end-of-month", "yesterday"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(processDateWord(QLatin1String(text), day).has_value());
    }
}

} // namespace
} // namespace varnel
