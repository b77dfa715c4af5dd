// Cost of text made from numbers by the `string` routine, and of building a
// string from parts with string addition, with everything in the cache: the
// processor's part of the compiled suite's strings workload, without the
// first touches of fresh memory that dominate the full-size run.
#include <benchmark/benchmark.h>

#include "bench/support/NumberParts.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"

namespace {

// string(x) for 4,096 values: integers (0), fractions (1), int32 values (2).
void BM_StringOfNumber(benchmark::State& state) {
    SetMainThread();
    const int64_t form = state.range(0);
    ZVRValue values[4096];
    for (int i = 0; i < 4096; ++i) {
        if (form == 0)
            values[i] = ZVRValue(static_cast<double>(i * 997 - 100000));
        else if (form == 1)
            values[i] = ZVRValue(i * 0.37 - 500.0);
        else
            values[i] = ZVRValue::Int32(i * 997 - 100000);
    }
    int i = 0;
    for (auto _ : state) {
        ZVRValue text;
        ZVRValue* args[1] = {&values[i++ & 4095]};
        ZVKTL_string(nullptr, nullptr, text, 1, args);
        benchmark::DoNotOptimize(text.pRefString);
    }
}
BENCHMARK(BM_StringOfNumber)->Arg(0)->Arg(1)->Arg(2);

// The strings workload at n parts: parts[i - 1] = string(i) + ","; then
// s += parts[i] for each; n small enough for the memory to be reused.
void BM_StringPartsJoined(benchmark::State& state) {
    SetMainThread();
    ZVRValue comma;
    ZVConstString(&comma, ",");
    const ZVRValue limit(static_cast<double>(state.range(0)));
    ArraySweeper sweeper;
    for (auto _ : state) {
        ZVRValue parts;
        ZVRValue s = kt::bench::JoinNumberParts(limit, comma, parts);
        benchmark::DoNotOptimize(s.pRefString);
        // The collector's part: the array goes with everything it holds.
        sweeper.Track(parts);
        SET_UNDEFINED(&parts);
        sweeper.Sweep();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StringPartsJoined)->Arg(10000);

}  // namespace
