/*
 * Checks the numbered stopwatch slots of GnTimers, its wording of a time span and its addition to
 * a time of day. The slots are shared by the whole process and keep their value from one test to
 * the next, so each test here takes a slot number of its own. The span and addition tests hold no
 * state: they run tables of cases, each traced by its name, and then the inputs that must throw.
 */
#include "gnlibre/timers.h"

#include "host/runtime/exception.h"

#include <gtest/gtest.h>

#include <QThread>

using namespace varnel;

namespace {

// A TDateTime counts in days, so one second is 1/86400 and 5 * kSecond is a tolerance of five
// seconds.
constexpr double kSecond = 1.0 / 86400;

TEST(Cronometro, MeasuresFromTheSameStart) {
    GnTimers::IniciarCronometro(3);
    QThread::msleep(250);
    const TDateTime first = GnTimers::GetTiempoCronometro(3);
    // The lower bound sits 10 ms under the sleep to allow for clock rounding; the upper one is
    // wide because a busy machine can oversleep.
    EXPECT_GE(first, 0.24 * kSecond);
    EXPECT_LT(first, 5 * kSecond);
    QThread::msleep(100);
    const TDateTime second = GnTimers::Cronometro(3, u'R');
    // 'R' must read without restarting: a restarted slot would make this difference about -0.25 s.
    EXPECT_GE(second - first, 0.09 * kSecond);
}

TEST(Cronometro, SlotsAreSharedByEveryInstance) {
    GnTimers one;
    GnTimers other;
    const TDateTime started = one.Cronometro(200, u'I');
    // 'I' answers the moment of the start, not an elapsed time.
    EXPECT_NEAR(started, now(), 5 * kSecond);
    EXPECT_LT(other.GetTiempoCronometro(200), 5 * kSecond);
}

TEST(Cronometro, ANeverStartedTimerReportsTheCurrentDateTime) {
    // The value is a whole date and not a short span, so no other test may start slot 255.
    EXPECT_NEAR(GnTimers::GetTiempoCronometro(255), now(), 5 * kSecond);
}

TEST(Cronometro, UnknownActionFailsAndLeavesTheSlot) {
    GnTimers::IniciarCronometro(7);
    // The action letters are case-sensitive: lowercase 'i' and 'r' are refused like 'X'.
    for (const QChar action : {QChar(u'i'), QChar(u'r'), QChar(u'X')}) {
        SCOPED_TRACE(action.toLatin1());
        try {
            GnTimers::Cronometro(7, action);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Accion inválida para la función Cronometro"));
        }
    }
    // A slot cleared by the failed calls would read as the current date and break this bound.
    EXPECT_LT(GnTimers::GetTiempoCronometro(7), 5 * kSecond);
}

// 90061500 ms is a day, an hour, a minute and 1.5 s, and the half second is cut, not rounded. A
// span of -90 s splits into -1 minute and -30 seconds, each part with its own sign.
TEST(TimeEllapsed, SpellsOutTheSpan) {
    const TDateTime start = encodeDate(2023, 3, 15) + encodeTime(10, 0, 0, 0);
    struct Case {
        const char* name;
        TDateTime from, to;
        const char* expected;
    } const cases[] = {
        {"every part", 0, 90061500.0 / 86400000, "1D:1H:1M:1S."},
        {"half a second left out", 0, 1 + (2 * 3600 + 3 * 60 + 4.5) * kSecond, "1D:2H:3M:4S."},
        {"zero", start, start, "0D:0H:0M:0S."},
        {"end before the start", start, start - 90 * kSecond, "0D:0H:-1M:-30S."},
        // Whole seconds between two clock readings are not lost to the last bit of the sum.
        {"five seconds of a day", start, encodeDate(2023, 3, 15) + encodeTime(10, 0, 5, 0),
         "0D:0H:0M:5S."},
        {"a working day", encodeDate(2023, 3, 15) + encodeTime(8, 0, 0, 0),
         encodeDate(2023, 3, 15) + encodeTime(17, 30, 0, 0), "0D:9H:30M:0S."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GnTimers::TimeEllapsed(c.from, c.to), c.expected);
    }
}

// Overflow carries upwards: 45 + 90 minutes is 135, so two hours carry and 15 minutes stay, 12:15.
// The unit letter counts in either case, unlike the stopwatch actions.
TEST(SumaATiempo, AddsToTheTimeOfDay) {
    struct Case {
        const char* name;
        int16_t amount;
        char unit;
        TDateTime time;
        TDateTime expected;
    } const cases[] = {
        {"minutes carry into hours", 90, 'm', encodeTime(10, 45, 0, 0), encodeTime(12, 15, 0, 0)},
        {"milliseconds carry up", 1500, 'L', encodeTime(10, 0, 59, 0), encodeTime(10, 1, 0, 500)},
        {"seconds", 75, 's', encodeTime(10, 0, 0, 0), encodeTime(10, 1, 15, 0)},
        {"hours", 3, 'H', encodeTime(10, 0, 0, 0), encodeTime(13, 0, 0, 0)},
        {"subtracting without going below zero", -30, 'M', encodeTime(10, 45, 0, 0),
         encodeTime(10, 15, 0, 0)},
        {"unknown unit adds nothing", 5, 'X', encodeTime(10, 45, 12, 7), encodeTime(10, 45, 12, 7)},
        {"the date is dropped", 1, 'H', encodeDate(2023, 3, 15) + encodeTime(10, 0, 0, 0),
         encodeTime(11, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared without tolerance, so the result must be exactly the value that encodeTime
        // gives.
        EXPECT_EQ(GnTimers::SumaATiempo(c.amount, QChar(c.unit), c.time), c.expected);
    }
}

TEST(SumaATiempo, PastMidnightFails) {
    // 23:30 plus an hour is hour 24, which no time of day has; the next case reaches 24:00:00
    // exactly and fails too.
    EXPECT_THROW(GnTimers::SumaATiempo(1, u'H', encodeTime(23, 30, 0, 0)), DateEncodingError);
    EXPECT_THROW(GnTimers::SumaATiempo(3600, u'S', encodeTime(23, 0, 0, 0)), DateEncodingError);
    // Nothing is borrowed from the hour: 45 - 50 is minute -5, an error although 09:55 would
    // exist.
    EXPECT_THROW(GnTimers::SumaATiempo(-50, u'M', encodeTime(10, 45, 0, 0)), DateEncodingError);
    // A part below zero fails even where a 16-bit wrap would have carried to a valid later
    // time (10:01:05.535 and 23:12:15).
    EXPECT_THROW(GnTimers::SumaATiempo(-1, u'L', encodeTime(10, 0, 0, 0)), DateEncodingError);
    // As an unsigned 16-bit number -1 is 65535 s, or 18:12:15, which added to 05:00 gives the
    // 23:12:15 above.
    EXPECT_THROW(GnTimers::SumaATiempo(-1, u'S', encodeTime(5, 0, 0, 0)), DateEncodingError);
}

} // namespace
