// Struct member find and insert, variable name lookups, CRC-32 and MurmurHash3.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Checksum.h"
#include "runtime/core/support/Murmur.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"

namespace {

// Member ids as the registry hands them out: 100,000 + n.
void BM_StructMemberFind(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    ZVObjectBase obj(0, KIND_UNSET);
    for (int i = 0; i < members; ++i) {
        // Returns the cell for the id, which is filled in place; each member's value is its own
        // position.
        RValue* cell = obj.InternalGetZVVar(100000 + i);
        cell->kind = KIND_NUMBER;
        cell->val = i;
    }
    int i = 0;
    for (auto _ : state) {
        RValue r;
        // Ids are asked for in creation order and start again after the last: with 8 members, the
        // ninth lookup is 100000 again. Every lookup therefore finds an existing member.
        Variable_GetValue_Direct(&obj, 100000 + i, ARRAY_INDEX_NONE, &r, false, false);
        benchmark::DoNotOptimize(r.val);
        if (++i == members) i = 0;
    }
    obj.FreeVars();
}
BENCHMARK(BM_StructMemberFind)->Arg(8)->Arg(64)->Arg(1024);

// Building a struct of n members from empty, growth included.
void BM_StructMemberInsert(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    RValue v;
    v.kind = KIND_NUMBER;
    v.flags = 0;
    v.val = 1;
    for (auto _ : state) {
        // The object is new on each pass, so every pass repeats the growth from empty. FreeVars
        // also sits inside the loop, so the time per member includes releasing the storage.
        ZVObjectBase obj(0, KIND_UNSET);
        for (int i = 0; i < members; ++i) Variable_SetValue_Direct(&obj, 100000 + i, ARRAY_INDEX_NONE, &v);
        benchmark::DoNotOptimize(obj.m_zvvarsMap);
        obj.FreeVars();
    }
    state.SetItemsProcessed(state.iterations() * members);
}
BENCHMARK(BM_StructMemberInsert)->Arg(8)->Arg(64)->Arg(1024);

// The multiplier spreads the number suffixes from 0 to 92969 and keeps all 3,000 names distinct
// while they share a long prefix.
std::vector<std::string> MakeNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) names.push_back("variable_name_" + std::to_string(i * 31));
    return names;
}

// Name to slot over a registry of 3,000 names.
void BM_NameLookup(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count. The
    // names are built once, but the registry is filled again on each call and reset at the end.
    static const std::vector<std::string> names = MakeNames();
    Code_Variable_Init(0, 3000, 0);
    for (const std::string& n : names) Code_Variable_Find_Set(n.c_str(), 0, 0);
    size_t i = 0;
    for (auto _ : state) {
        // Each name was registered above, so this measures finding a slot and not allocating one.
        benchmark::DoNotOptimize(Code_Variable_FindAlloc_Slot_From_Name(nullptr, names[i].c_str()));
        if (++i == names.size()) i = 0;
    }
    Code_Variable_Reset();
}
BENCHMARK(BM_NameLookup);

// Slot to name: the reverse direction error reports use.
void BM_SlotToName(benchmark::State& state) {
    static const std::vector<std::string> names = MakeNames();
    Code_Variable_Init(0, 3000, 0);
    for (const std::string& n : names) Code_Variable_Find_Set(n.c_str(), 0, 0);
    int i = 0;
    for (auto _ : state) {
        // The ids run from 100000 to 102999, one for each name registered above.
        benchmark::DoNotOptimize(Code_Variable_Find_Name(0, 100000 + i));
        if (++i == 3000) i = 0;
    }
    Code_Variable_Reset();
}
BENCHMARK(BM_SlotToName);

std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> data(n);
    // The cast keeps the low 8 bits, so the data starts 7, 138, 13. As 131 is odd, all 256 byte
    // values occur before the pattern repeats, and the input is the same on every run.
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
    return data;
}

void BM_Crc32(benchmark::State& state) {
    const std::vector<uint8_t> data = Bytes(static_cast<size_t>(state.range(0)));
    // The checksum takes an int length; the largest size used, 1 << 20, fits easily.
    for (auto _ : state) benchmark::DoNotOptimize(CalcCRC(data.data(), static_cast<int>(data.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc32)->Arg(16)->Arg(4096)->Arg(1 << 20);

void BM_Murmur(benchmark::State& state) {
    const std::vector<uint8_t> data = Bytes(static_cast<size_t>(state.range(0)));
    // The fixed seed 0 keeps the hashing work identical between passes.
    for (auto _ : state) benchmark::DoNotOptimize(murmurhash(data.data(), static_cast<int>(data.size()), 0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Murmur)->Arg(16)->Arg(4096)->Arg(1 << 20);

}  // namespace
