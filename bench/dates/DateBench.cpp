// Cost of building a date-time from its parts and reading its day back, in
// local time and in UTC.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "bench/support/Values.h"
#include "runtime/builtins/values/DateFunctions.h"

namespace {

using kt::bench::Number;

void CreateThenDay(benchmark::State& state, uint8_t local) {
    // A fixed zone keeps the local run independent of the machine's own setting; tzset makes the C
    // library take up the changed TZ.
    setenv("TZ", "Europe/Paris", 1);
    tzset();
    g_bLocalTime = local;
    int day = 1;
    for (auto _ : state) {
        RValue parts[6] = {Number(2024), Number(3), Number(day), Number(9), Number(30), Number(0)};
        RValue date;
        date.kind = KIND_UNDEFINED;
        F_DateCreateDateTime(date, nullptr, nullptr, 6, parts);
        RValue got;
        got.kind = KIND_UNDEFINED;
        // Reads the date just built, so each round covers both directions.
        F_DateGetDay(got, nullptr, nullptr, 1, &date);
        benchmark::DoNotOptimize(got.val);
        // Steps through 1 to 28 and wraps (27 gives 28, 28 gives 1), days that every month has.
        day = day % 28 + 1;
    }
    // The flag is global, so the UTC run must not leave its 0 behind.
    g_bLocalTime = 1;
}

void BM_DateCreateThenDayLocal(benchmark::State& state) { CreateThenDay(state, 1); }
BENCHMARK(BM_DateCreateThenDayLocal);

void BM_DateCreateThenDayUtc(benchmark::State& state) { CreateThenDay(state, 0); }
BENCHMARK(BM_DateCreateThenDayUtc);

}  // namespace
