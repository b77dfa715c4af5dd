// Cost of moving values (copy and release by kind), of the built-in call path
// against a direct call, of string concatenation, and of filling an array in
// order and building a string with += as compiled code does.
#include <benchmark/benchmark.h>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"

namespace {

// Measures value handling at several levels, with setup kept outside the timed loops. CopyAndFree
// is the shared loop for numbers, strings and arrays, so their results differ only by the kind
// passed in. The call benchmarks run the same F_Sum through the function table and through a plain
// pointer, and the gap between them is the cost of the call path. The last benchmarks grow a
// string or an array from nothing on each pass.
void CopyAndFree(benchmark::State& state, RValue source) {
    RValue dst;
    // Gives the first copy a destination with a defined kind instead of uninitialised memory.
    SET_UNDEFINED(&dst);
    for (auto _ : state) {
        COPY_RValue(&dst, &source);
        benchmark::DoNotOptimize(dst);
        FREE_RValue(&dst);
        benchmark::ClobberMemory();
    }
}

void BM_CopyFreeNumber(benchmark::State& state) {
    RValue n;
    n.val = 42.5;
    n.flags = 0;
    n.kind = KIND_NUMBER;
    CopyAndFree(state, n);
}
BENCHMARK(BM_CopyFreeNumber);

// A number copied over a number: the mask test and the 16-byte move.
void BM_CopyNumberOverNumber(benchmark::State& state) {
    RValue a, b;
    a.val = 1.0;
    a.flags = 0;
    a.kind = KIND_NUMBER;
    b = a;
    for (auto _ : state) {
        // Changing the number on every pass gives each copy new content to move.
        a.val += 1.0;
        COPY_RValue(&b, &a);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_CopyNumberOverNumber);

void BM_CopyFreeString(benchmark::State& state) {
    ZVRValue s;
    ZVCreateString(&s, "a string of some length");
    CopyAndFree(state, s);
}
BENCHMARK(BM_CopyFreeString);

void BM_CopyFreeArray(benchmark::State& state) {
    ZVRValue a;
    // Storing at index 7 turns the empty value into an array, which is what makes a.pRefArray
    // readable on the next line.
    ARRAY_LVAL_RValue(&a, 7);
    GCArrayThing* holder = a.pRefArray->m_holder;
    CopyAndFree(state, a);
    // a is emptied before the holder is deleted, so it no longer points at the array when it goes
    // out of scope. The holder was saved earlier because it can only be reached through a.
    SET_UNDEFINED(&a);
    delete holder;
}
BENCHMARK(BM_CopyFreeArray);

// Reads val without looking at the kind, so callers must pass numbers. With argc 3 and the
// arguments 1, 2, 3 the result is 6; with argc 0 it is 0.
void F_Sum(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += args[i].val;
    result.val = sum;
    result.kind = KIND_NUMBER;
}

int SumId() {
    // The static initialiser registers the function on the first call only; later calls return the
    // stored id, so repeated benchmark runs do not add the name again.
    static int id = [] {
        Function_Add("bench_sum", F_Sum, -1, false);
        int found = -1;
        Code_Function_Find("bench_sum", &found);
        return found;
    }();
    return id;
}

void BM_CallLegacy(benchmark::State& state) {
    const int argc = static_cast<int>(state.range(0));
    const int id = SumId();
    ZVRValue values[8];
    // The legacy path takes an array of pointers to values, whereas F_Sum itself takes one
    // contiguous array. All eight are prepared whatever argc is, so argc must not exceed 8.
    ZVRValue* args[8];
    for (int i = 0; i < 8; ++i) {
        values[i] = ZVRValue(i + 1.0);
        args[i] = &values[i];
    }
    ZVRValue result;
    for (auto _ : state) {
        ZVKTL_CallLegacyFunction(nullptr, nullptr, result, argc, id, args);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CallLegacy)->Arg(0)->Arg(3)->Arg(8);

void BM_DirectCall(benchmark::State& state) {
    const int argc = static_cast<int>(state.range(0));
    RValue args[8];
    for (int i = 0; i < 8; ++i) {
        args[i].val = i + 1.0;
        args[i].flags = 0;
        args[i].kind = KIND_NUMBER;
    }
    // The volatile pointer is reloaded on every pass, which keeps the compiler from inlining F_Sum
    // and removing the call being measured.
    void (*volatile routine)(RValue&, CInstance*, CInstance*, int, RValue*) = F_Sum;
    RValue result;
    SET_UNDEFINED(&result);
    for (auto _ : state) {
        routine(result, nullptr, nullptr, argc, args);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DirectCall)->Arg(0)->Arg(3)->Arg(8);

void BM_StringConcat(benchmark::State& state) {
    ZVRValue piece;
    ZVCreateString(&piece, "0123456789");
    for (auto _ : state) {
        // A new string on each pass keeps the lengths equal between passes: 256 appends of 10
        // characters to "start" end at 2,565.
        ZVRValue s;
        ZVCreateString(&s, "start");
        for (int i = 0; i < state.range(0); ++i) ZVKTL_AddString(s, piece);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_StringConcat)->Arg(1)->Arg(16)->Arg(256);

// a[i] = i for i = 0 .. n-1 on a new array, through the element-store path.
void BM_ArrayFillInOrder(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ZVRValue a;
        for (int i = 0; i < n; ++i) {
            RValue* e = ARRAY_LVAL_RValue(&a, i);
            e->val = i;
            e->kind = KIND_NUMBER;
        }
        benchmark::DoNotOptimize(a.pRefArray->m_items);
        // Here the delete comes first, since the holder is reached through a.pRefArray; a is then
        // emptied before its scope ends.
        delete a.pRefArray->m_holder;
        SET_UNDEFINED(&a);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ArrayFillInOrder)->Arg(40000)->Unit(benchmark::kMillisecond);

// s += "12345," n times on a string held once.
void BM_StringAppend(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ZVRValue part;
    ZVConstString(&part, "12345,");
    for (auto _ : state) {
        ZVRValue s;
        ZVCreateString(&s, "");
        for (int i = 0; i < n; ++i) s += part;
        benchmark::DoNotOptimize(s.pRefString->m_thing);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StringAppend)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
