// The struct built-ins by hash and by name on a 50-variable struct, and
// variable_clone of a 10,000-node tree of structs and arrays.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/Values.h"
#include "runtime/builtins/values/VariableFunctions.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"

namespace {

using kt::bench::Number;

// Drives the struct built-ins through the same argument arrays a script call would supply. Ready
// sets up the variable registry once per process and has to run before any struct is built, so
// both FiftyVariables and BM_CloneTree call it first. FiftyVariables fills a struct by name and
// also returns the slot of each name, which the lookup by hash then uses. Tree builds its nested
// input recursively, outside the timed loop.
void Ready() {
    static bool ready = false;
    if (ready) return;
    SetMainThread();
    Code_Variable_Init(0, 4, 0);
    ready = true;
}

RValue StructValue(ZVObjectBase* obj) {
    RValue v{};
    v.pObj = obj;
    v.kind = KIND_STRUCT;
    return v;
}

// Appends to hashes, so the caller passes an empty vector; entry i is then the slot of "field"
// followed by i.
ZVObjectBase* FiftyVariables(std::vector<int>& hashes) {
    Ready();
    ZVObjectBase* s = JS_NewStandardObject();
    for (int i = 0; i < 50; ++i) {
        const std::string name = "field" + std::to_string(i);
        RValue args[3] = {StructValue(s), {}, Number(i)};
        ZVCreateString(&args[1], name.c_str());
        RValue result{};
        result.kind = KIND_UNDEFINED;
        F_VariableInstanceSet(result, nullptr, nullptr, 3, args);
        // Of the three arguments only the name was created as a string here, so it is the one
        // released.
        FREE_RValue(&args[1]);
        hashes.push_back(Code_Variable_FindAlloc_Slot_From_Name(nullptr, name.c_str()));
    }
    return s;
}

void BM_StructGetFromHash(benchmark::State& state) {
    std::vector<int> hashes;
    ZVObjectBase* s = FiftyVariables(hashes);
    size_t i = 0;
    for (auto _ : state) {
        // The index wraps at 50, so passes visit the fields in creation order and pass 51 is back
        // at field0.
        RValue args[2] = {StructValue(s), Number(hashes[i++ % hashes.size()])};
        RValue result{};
        result.kind = KIND_UNDEFINED;
        F_StructGetFromHash(result, nullptr, nullptr, 2, args);
        benchmark::DoNotOptimize(result.val);
    }
}
BENCHMARK(BM_StructGetFromHash);

void BM_StructSetByName(benchmark::State& state) {
    std::vector<int> hashes;
    ZVObjectBase* s = FiftyVariables(hashes);
    RValue name{};
    ZVCreateString(&name, "field17");
    double n = 0;
    for (auto _ : state) {
        // field17 already exists, so each pass replaces a value and the struct keeps its 50
        // variables. The name string is made once outside the loop and released after it.
        RValue args[3] = {StructValue(s), name, Number(n++)};
        RValue result{};
        result.kind = KIND_UNDEFINED;
        F_VariableInstanceSet(result, nullptr, nullptr, 3, args);
    }
    FREE_RValue(&name);
}
BENCHMARK(BM_StructSetByName);

// A tree of `nodes` structs, each holding its value and an array of up to
// four children that share the remaining nodes evenly.
RValue Tree(int nodes) {
    ZVObjectBase* node = JS_NewStandardObject();
    node->Add("value", double(nodes), 0);
    // Allocated even for a leaf, so every node has a "kids" array, possibly an empty one.
    RefDynamicArrayOfRValue* kids = ARRAY_RefAlloc();
    int count = 0;
    RValue made[4];
    const int rest = nodes - 1;
    for (int i = 0; i < 4; ++i) {
        // The first rest % 4 children take one node more. For 10,000 nodes rest is 9,999, giving
        // shares of 2,500, 2,500, 2,500 and 2,499. For 3 nodes the shares are 1, 1, 0, 0, and the
        // zero shares create no child.
        const int share = rest / 4 + (i < rest % 4 ? 1 : 0);
        if (share > 0) made[count++] = Tree(share);
    }
    if (count > 0) {
        // Takes the last index wanted, not the length, and must come before the items are written.
        ARRAY_Grow(kids, count - 1);
        for (int i = 0; i < count; ++i) kids->m_items[i] = made[i];
    }
    RValue array{};
    array.pRefArray = kids;
    array.kind = KIND_ARRAY;
    node->Add("kids", array, 0);
    // Gives up the local hold on the array, and only after Add has attached it to the node.
    FREE_RValue(&array);
    return StructValue(node);
}

void BM_CloneTree(benchmark::State& state) {
    Ready();
    RValue root = Tree(10000);
    for (auto _ : state) {
        RValue args[1] = {root};
        RValue result{};
        result.kind = KIND_UNDEFINED;
        F_VariableClone(result, nullptr, nullptr, 1, args);
        benchmark::DoNotOptimize(result.pObj);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_CloneTree)->Unit(benchmark::kMillisecond);

}  // namespace
