// Date arithmetic the engine does per timetable line and per day of the month.

#include "gnlibre/calendar.h"
#include "host/runtime/date_time.h"

#include <benchmark/benchmark.h>

namespace {

using namespace varnel;

void encodeAndDecode(benchmark::State& state) {
    int day = 1;
    for (auto _ : state) {
        const TDateTime d = encodeDate(2025, 11, day);
        benchmark::DoNotOptimize(decodeDate(d));
        day = day % 28 + 1;
    }
}
BENCHMARK(encodeAndDecode);

// The loop over a month's days that counts a line's class days.
void weekdaysOfMonth(benchmark::State& state) {
    const TDateTime first = encodeDate(2025, 11, 3);
    for (auto _ : state) {
        int count = 0;
        for (TDateTime day = first; day <= first + 27; day += 1)
            count += dayOfTheWeek(day) == 3;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(weekdaysOfMonth);

void firstDayOfMonth(benchmark::State& state) {
    const TDateTime start = encodeDate(2025, 11, 28);
    TDateTime d = start;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GnCalendar::PrimerDiaDelMes(d));
        d = d < start + 3650 ? d + 1 : start;
    }
}
BENCHMARK(firstDayOfMonth);

} // namespace

BENCHMARK_MAIN();
