// Cost of "ds_map_add" and "ds_map_find_value" of 10,000 keys called through
// the function table, as compiled code calls them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"

namespace {

BuiltinFn Lookup(const char* name) {
    // The comma expression runs the registration when the first lookup initialises this static,
    // and later lookups skip it, so both benchmarks can call Lookup in either order.
    static const bool s_registered = (InitDataStructuresFunctions(), true);
    (void)s_registered;
    int id = -1;
    if (!Code_Function_Find(name, &id)) return nullptr;
    return the_functions[id].f_routine;
}

RValue Handle(int map) {
    RValue v{};
    v.kind = KIND_REF;
    // The tag fills the high 32 bits and the map's index the low ones: index 3 gives (DS_TAG_MAP
    // << 32) | 3. Without the uint32_t cast a negative index would sign-extend and overwrite the
    // tag.
    v.v64 = (int64_t(DS_TAG_MAP) << 32) | uint32_t(map);
    return v;
}

// Distinct texts "key0" to "key9999"; each benchmark frees them itself after its timed loop.
std::vector<RValue> Keys() {
    std::vector<RValue> keys;
    for (int i = 0; i < 10000; ++i) {
        RValue v{};
        ZVSetString(&v, ("key" + std::to_string(i)).c_str());
        keys.push_back(v);
    }
    return keys;
}

void BM_MapAddBuiltin(benchmark::State& state) {
    BuiltinFn add = Lookup("ds_map_add");
    std::vector<RValue> keys = Keys();
    for (auto _ : state) {
        // A new map each round means every add meets a key the map does not hold yet. Making and
        // destroying the map is part of the measured time.
        const int map = CreateDsMap();
        RValue args[3] = {Handle(map), {}, {}};
        args[2].kind = KIND_NUMBER;
        args[2].val = 1;
        for (const RValue& k : keys) {
            args[1] = k;
            RValue result{};
            result.kind = KIND_UNDEFINED;
            add(result, nullptr, nullptr, 3, args);
        }
        DestroyDsMap(map, false);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
    for (RValue& k : keys) FREE_RValue(&k);
}
BENCHMARK(BM_MapAddBuiltin);

void BM_MapFindValueBuiltin(benchmark::State& state) {
    BuiltinFn add = Lookup("ds_map_add");
    BuiltinFn find = Lookup("ds_map_find_value");
    std::vector<RValue> keys = Keys();
    const int map = CreateDsMap();
    RValue args[3] = {Handle(map), {}, {}};
    args[2].kind = KIND_NUMBER;
    args[2].val = 1;
    // Filled before the timed loop, so only the finds are measured and every one of them hits.
    for (const RValue& k : keys) {
        args[1] = k;
        RValue result{};
        add(result, nullptr, nullptr, 3, args);
    }
    for (auto _ : state)
        for (const RValue& k : keys) {
            args[1] = k;
            RValue result{};
            result.kind = KIND_UNDEFINED;
            // The count of 2 passes just the handle and the key; args[2] still holds the number
            // left from the filling.
            find(result, nullptr, nullptr, 2, args);
            benchmark::DoNotOptimize(result.val);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
    DestroyDsMap(map, false);
    for (RValue& k : keys) FREE_RValue(&k);
}
BENCHMARK(BM_MapFindValueBuiltin);

}  // namespace
