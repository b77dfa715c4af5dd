// Calling a built-in by index through script_execute (arguments passed on)
// and script_execute_ext (arguments copied from an array, on the stack up to
// 2048 bytes and from the heap above), against calling its handler directly.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/Values.h"
#include "runtime/builtins/assets/ScriptFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"

namespace {

using kt::bench::Number;

// Measures what two script-calling built-ins add to the cost of a handler that does almost
// nothing. Sum is that handler, and Target registers it once and supplies the index by which
// F_ScriptExecute and F_ScriptExecuteExt reach it. Each benchmark passes 0, 4 or 200 ones, so the
// expected result equals the argument count.
void Sum(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double total = 0;
    for (int i = 0; i < argc; ++i) total += args[i].val;
    result.kind = KIND_NUMBER;
    result.flags = 0;
    result.val = total;
}

// The target built-in's index, registered once.
int Target() {
    static const int index = [] {
        SetMainThread();
        Function_Add("bench_sum", Sum, -1, false);
        // The new entry is the last in the table, so its index is one below the count just after
        // Function_Add.
        return the_numb - 1;
    }();
    return index;
}

void BM_DirectHandler(benchmark::State& state) {
    // The extra element keeps the vector from being empty at count 0; the handler is told only of
    // the first range(0) values.
    std::vector<RValue> args(size_t(state.range(0)) + 1, Number(1));
    const int target = Target();
    // Fetched before the loop, so the table lookup stays out of the baseline.
    const BuiltinFn f = the_functions[target].f_routine;
    for (auto _ : state) {
        RValue result;
        SET_UNDEFINED(&result);
        f(result, nullptr, nullptr, int(state.range(0)), args.data());
        benchmark::DoNotOptimize(result.val);
    }
}
BENCHMARK(BM_DirectHandler)->Arg(0)->Arg(4)->Arg(200);

void BM_ScriptExecute(benchmark::State& state) {
    std::vector<RValue> args(size_t(state.range(0)) + 1, Number(1));
    // Element 0 names the function and the rest are its arguments, so the count passed below is
    // one more than Sum receives.
    args[0] = Number(Target());
    for (auto _ : state) {
        RValue result;
        SET_UNDEFINED(&result);
        F_ScriptExecute(result, nullptr, nullptr, int(args.size()), args.data());
        benchmark::DoNotOptimize(result.val);
    }
}
BENCHMARK(BM_ScriptExecute)->Arg(0)->Arg(4)->Arg(200);

void BM_ScriptExecuteExt(benchmark::State& state) {
    const int n = int(state.range(0));
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    // Takes the highest index wanted, not a count, hence n - 1 and no call for an empty array.
    if (n > 0) ARRAY_Grow(array, n - 1);
    for (int i = 0; i < n; ++i) array->m_items[i] = Number(1);
    RValue args[2] = {Number(Target()), RValue{}};
    args[1].kind = KIND_ARRAY;
    args[1].flags = 0;
    args[1].pRefArray = array;
    for (auto _ : state) {
        RValue result;
        SET_UNDEFINED(&result);
        F_ScriptExecuteExt(result, nullptr, nullptr, 2, args);
        benchmark::DoNotOptimize(result.val);
    }
    // Releases the array once, after the loop, because every iteration passes the same one.
    FREE_RValue(&args[1]);
}
BENCHMARK(BM_ScriptExecuteExt)->Arg(0)->Arg(4)->Arg(200);

}  // namespace
