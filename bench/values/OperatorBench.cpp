// Cost of the compiled value class's operators on numbers and 32-bit
// integers, and of parsing text into a number.
#include <benchmark/benchmark.h>

#include "runtime/core/values/NumberParse.h"
#include "runtime/core/values/ZVRValue.h"

namespace {

// Times operators on values built before the loop, so a pass pays for the operator and its result
// alone. The double and int32 groups share one shape, which lets their times be compared. Each
// result goes to DoNotOptimize, without which the compiler could drop the work. The parsing
// benchmark instead rotates through several text forms.
void BM_AddDoubles(benchmark::State& state) {
    ZVRValue a(1.5), b(2.25);
    for (auto _ : state) {
        ZVRValue c = a + b;
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_AddDoubles);

void BM_MulDoubles(benchmark::State& state) {
    ZVRValue a(1.5), b(2.25);
    for (auto _ : state) {
        ZVRValue c = a * b;
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_MulDoubles);

void BM_EqualDoubles(benchmark::State& state) {
    // The operands differ by about 1e-8, so the comparison sees close but unequal doubles rather
    // than identical ones.
    ZVRValue a(0.3), b(0.30000001);
    for (auto _ : state) {
        bool eq = a == b;
        benchmark::DoNotOptimize(eq);
    }
}
BENCHMARK(BM_EqualDoubles);

void BM_AddInt32(benchmark::State& state) {
    ZVRValue a = ZVRValue::Int32(7), b = ZVRValue::Int32(5);
    for (auto _ : state) {
        ZVRValue c = a + b;
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_AddInt32);

void BM_MulInt32(benchmark::State& state) {
    ZVRValue a = ZVRValue::Int32(7), b = ZVRValue::Int32(5);
    for (auto _ : state) {
        ZVRValue c = a * b;
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_MulInt32);

void BM_EqualInt32(benchmark::State& state) {
    ZVRValue a = ZVRValue::Int32(7), b = ZVRValue::Int32(7);
    for (auto _ : state) {
        bool eq = a == b;
        benchmark::DoNotOptimize(eq);
    }
}
BENCHMARK(BM_EqualInt32);

void BM_ParseDouble(benchmark::State& state) {
    const char* texts[] = {"12345.678", "0x1F_FF", "1e-7", "42"};
    size_t i = 0;
    for (auto _ : state) {
        double d = 0;
        // The mask 3 cycles i through indices 0 to 3, which works only while texts holds exactly
        // four entries. The reported time is an average over the four formats.
        benchmark::DoNotOptimize(tryParseDouble(texts[i++ & 3], d));
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_ParseDouble);

}  // namespace
