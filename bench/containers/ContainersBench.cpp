// Cost of the containers: map insert and find by string and number keys,
// list add, worst-case find and sort, the value comparison, and the list's
// text form written and read; creating and destroying many lists through
// the list table (the cost per list should not grow with their number).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/Values.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ValueCompare.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"

namespace {

using kt::bench::Number;
using kt::bench::Text;

std::vector<RValue> Keys(bool strings, int n) {
    std::vector<RValue> keys;
    for (int i = 0; i < n; ++i) keys.push_back(strings ? Text("key" + std::to_string(i)) : Number(i * 1.5));
    return keys;
}

void FreeAll(std::vector<RValue>& values) {
    for (RValue& v : values) FREE_RValue(&v);
}

// A map made and filled with the keys, per round.
void MakeEach(benchmark::State& state, std::vector<RValue> keys) {
    const RValue value = Number(1);
    for (auto _ : state) {
        CDS_Map map;
        for (const RValue& k : keys) map.Add(&k, &value);
        benchmark::DoNotOptimize(map.Size());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
    FreeAll(keys);
}

void BM_MapInsert(benchmark::State& state) { MakeEach(state, Keys(state.range(0) != 0, 10000)); }
BENCHMARK(BM_MapInsert)->Arg(1)->Arg(0)->ArgName("strings");

// Each of the keys found, per round, in a map that holds them all.
void FindEach(benchmark::State& state, std::vector<RValue> keys) {
    const RValue value = Number(1);
    CDS_Map map;
    for (const RValue& k : keys) map.Add(&k, &value);
    for (auto _ : state)
        for (const RValue& k : keys) benchmark::DoNotOptimize(map.Find(&k));
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
    FreeAll(keys);
}

void BM_MapFind(benchmark::State& state) { FindEach(state, Keys(state.range(0) != 0, 10000)); }
BENCHMARK(BM_MapFind)->Arg(1)->Arg(0)->ArgName("strings");

// Maps of a few text keys, as decoded JSON objects and event maps are: each
// key found, then a map made and filled, per round.
void BM_SmallMapFind(benchmark::State& state) { FindEach(state, Keys(true, int(state.range(0)))); }
BENCHMARK(BM_SmallMapFind)->Arg(3)->Arg(7)->ArgName("members");

void BM_SmallMapMake(benchmark::State& state) { MakeEach(state, Keys(true, int(state.range(0)))); }
BENCHMARK(BM_SmallMapMake)->Arg(3)->Arg(7)->ArgName("members");

void BM_ListAdd(benchmark::State& state) {
    const RValue value = Number(2);
    for (auto _ : state) {
        CDS_List list;
        for (int i = 0; i < 100000; ++i) list.Add(&value);
        benchmark::DoNotOptimize(list.Size());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ListAdd);

void BM_ListFindWorst(benchmark::State& state) {
    CDS_List list;
    for (int i = 0; i < 10000; ++i) {
        const RValue v = Number(i);
        list.Add(&v);
    }
    const RValue last = Number(9999);
    for (auto _ : state) benchmark::DoNotOptimize(list.Find(&last));
}
BENCHMARK(BM_ListFindWorst);

void BM_ListSort(benchmark::State& state) {
    CDS_List list;
    for (int i = 0; i < 10000; ++i) {
        const RValue v = Number((i * 7919) % 10007);
        list.Add(&v);
    }
    bool ascending = true;
    for (auto _ : state) {
        list.Sort(ascending);
        ascending = !ascending;
    }
}
BENCHMARK(BM_ListSort);

void BM_CompareNumbers(benchmark::State& state) {
    const RValue a = Number(1.0), b = Number(1.00000001);
    for (auto _ : state) benchmark::DoNotOptimize(ZVCompareVal(&a, &b, theprec, false));
}
BENCHMARK(BM_CompareNumbers);

void BM_CompareStringNumber(benchmark::State& state) {
    RValue a = Text("12.5");
    const RValue b = Number(12.5);
    for (auto _ : state) benchmark::DoNotOptimize(ZVCompareVal(&a, &b, theprec, false));
    FREE_RValue(&a);
}
BENCHMARK(BM_CompareStringNumber);

void BM_ListTextWrite(benchmark::State& state) {
    CDS_List list;
    for (int i = 0; i < 10000; ++i) {
        RValue v = i % 2 ? Number(i) : Text(std::to_string(i));
        list.Add(&v);
        FREE_RValue(&v);
    }
    for (auto _ : state) {
        const char* text = nullptr;
        list.WriteToString(text);
        benchmark::DoNotOptimize(text);
        MemoryManager::Free(const_cast<char*>(text));
    }
}
BENCHMARK(BM_ListTextWrite);

void BM_ListTextRead(benchmark::State& state) {
    CDS_List list;
    for (int i = 0; i < 10000; ++i) {
        RValue v = i % 2 ? Number(i) : Text(std::to_string(i));
        list.Add(&v);
        FREE_RValue(&v);
    }
    const char* text = nullptr;
    list.WriteToString(text);
    CDS_List back;
    for (auto _ : state) benchmark::DoNotOptimize(back.ReadFromString(text));
    MemoryManager::Free(const_cast<char*>(text));
}
BENCHMARK(BM_ListTextRead);

}  // namespace

namespace {

// n lists made through the table, a tenth of them (spread out) destroyed
// and made again, then all destroyed: linear when a slot is found in
// constant time.
void BM_ListTableCreate(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<int> slots(static_cast<size_t>(n));
    for (auto _ : state) {
        DS_AutoMutex lock;
        for (int i = 0; i < n; ++i) slots[size_t(i)] = CreateDsList();
        for (int i = 0; i < n; i += 10) DestroyDsList(slots[size_t(i)]);
        for (int i = 0; i < n; i += 10) slots[size_t(i)] = CreateDsList();
        for (int i = n - 1; i >= 0; --i) DestroyDsList(slots[size_t(i)]);
        state.PauseTiming();
        thelists.Reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_ListTableCreate)->Arg(25000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
