// Cost of the array built-ins on 100,000 elements: pushing one value at a
// time, sorting numbers by the built-in order and by a comparison function,
// and removing duplicates from mixed values.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/support/Values.h"
#include "runtime/builtins/values/ArrayFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"

namespace {

using kt::bench::Number;
using kt::bench::Undefined;

constexpr int kCount = 100000;

// Builds the array value by hand: the reference array is allocated first, then the value's flags
// and kind are set so the built-ins see an array.
RValue NewArray() {
    // The initialiser of a static local runs once, so the main thread is set before the first
    // allocation and not again for later arrays.
    static const bool ready = [] {
        SetMainThread();
        return true;
    }();
    (void)ready;
    RValue v;
    v.pRefArray = ARRAY_RefAlloc();
    v.flags = 0;
    v.kind = KIND_ARRAY;
    return v;
}

// Frees an array the benchmark made (there is no collector here).
void FreeArray(RValue& v) {
    RefDynamicArrayOfRValue* a = v.pRefArray;
    // The elements go first, while m_length still counts them; the texts of the mixed array are
    // released here.
    for (int32_t i = 0; i < a->m_length; ++i) FREE_RValue(&a->m_items[i]);
    a->m_length = 0;
    delete a->m_holder;
    // Only the caller's value is reset. A copy, such as the one in an args array, must not be used
    // after this.
    SET_UNDEFINED(&v);
}

// An array of kCount random numbers.
RValue RandomNumbers() {
    RValue a = NewArray();
    ResizeArray(a.pRefArray, kCount);
    for (int i = 0; i < kCount; ++i) a.pRefArray->m_items[i] = Number(fZVRandom(1000000.0));
    return a;
}

// Negative when the first argument is smaller: 3 against 5 gives -2, so 3 sorts before 5.
void Ascending(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = Number(args[0].val - args[1].val);
}

int ComparisonFunction() {
    static int id = -1;
    if (id < 0) {
        Function_Add("bench_ascending", Ascending, 2, false);
        // The entry just added is the last in the table, so its index is the count less one. The
        // static keeps it, and later calls add nothing.
        id = the_numb - 1;
    }
    return id;
}

void BM_ArrayPush(benchmark::State& state) {
    for (auto _ : state) {
        RValue a = NewArray();
        // The pushes go through args[0], but the length is read and the array freed through a, so
        // both must refer to the same array.
        RValue args[2] = {a, Number(0)};
        for (int i = 0; i < kCount; ++i) {
            // Only the number changes; the kind set by Number(0) stays.
            args[1].val = i;
            RValue result = Undefined();
            F_ArrayPush(result, nullptr, nullptr, 2, args);
        }
        benchmark::DoNotOptimize(a.pRefArray->m_length);
        FreeArray(a);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ArrayPush)->Unit(benchmark::kMillisecond);

// Times the sort alone: making, filling and freeing the array happen while the clock is paused.
// Each iteration gets fresh random numbers, so no sort starts from an earlier one's output.
void Sort(benchmark::State& state, bool byFunction) {
    for (auto _ : state) {
        state.PauseTiming();
        RValue a = RandomNumbers();
        RValue order;
        if (byFunction) {
            order = Number(ComparisonFunction());
        } else {
            // A bool as second argument asks for the built-in order, where the other branch passes
            // a function's index as a number.
            order.val = 1.0;
            order.flags = 0;
            order.kind = KIND_BOOL;
        }
        RValue args[2] = {a, order};
        state.ResumeTiming();
        RValue result = Undefined();
        F_ArraySort(result, nullptr, nullptr, 2, args);
        state.PauseTiming();
        FreeArray(a);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ArraySortBuiltInOrder(benchmark::State& state) { Sort(state, false); }
BENCHMARK(BM_ArraySortBuiltInOrder)->Unit(benchmark::kMillisecond);

void BM_ArraySortByFunction(benchmark::State& state) { Sort(state, true); }
BENCHMARK(BM_ArraySortByFunction)->Unit(benchmark::kMillisecond);

void BM_ArrayUniqueMixed(benchmark::State& state) {
    // Numbers, texts and undefined, with many repeats of each.
    RValue a = NewArray();
    ResizeArray(a.pRefArray, kCount);
    char text[32];
    for (int i = 0; i < kCount; ++i) {
        RValue& e = a.pRefArray->m_items[i];
        // The remainders repeat every 15,000 elements for numbers and every 21,000 for texts, so
        // 15000 gives 0 again and 21001 gives "item1" again. That leaves 5,000 numbers, 7,000
        // texts and undefined: 12,001 distinct values.
        switch (i % 3) {
            case 0:
                e = Number(i % 5000);
                break;
            case 1:
                std::snprintf(text, sizeof text, "item%d", i % 7000);
                e = Undefined();
                ZVCreateString(&e, text);
                break;
            default:
                e = Undefined();
                break;
        }
    }
    for (auto _ : state) {
        RValue result = Undefined();
        // The same input serves every iteration, so the result must be an array of its own: it is
        // freed below, while a has to last until the loop ends.
        F_ArrayUnique(result, nullptr, nullptr, 1, &a);
        benchmark::DoNotOptimize(result.pRefArray->m_length);
        FreeArray(result);
    }
    FreeArray(a);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ArrayUniqueMixed)->Unit(benchmark::kMillisecond);

}  // namespace
