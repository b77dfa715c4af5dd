// The rollback game state of a room of managed instances: saving (time and
// bytes per instance), the session's checksum over it, and loading it back
// over the same instances, for 100 and 1,000 instances with 10 and 50
// variables each (one of them an array of four numbers and one a struct of
// two members). Also a whole rollback of 8 frames through the engine's
// session listener (one load, then 8 x (update + save)) and compressing and
// decompressing such a state.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/Array.h"
#include "runtime/data/Buffer.h"
#include "runtime/rollback/EngineListener.h"
#include "runtime/rollback/ManagedInstances.h"
#include "runtime/rollback/netplay/Sync.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

namespace {

RValue Number(double v) {
    RValue r{};
    r.val = v;
    r.kind = KIND_NUMBER;
    return r;
}

// Writes v into the object's own cell for a variable slot. The ids come from the variable
// registry, for instances and structs alike.
void Store(ZVObjectBase* obj, int id, const RValue& v) {
    RValue* cell = obj->InternalGetZVVar(id);
    COPY_RValue(cell, &v);
}

// A room of `instances` managed instances with `variables` variables each.
void MakeRoom(int instances, int variables) {
    SetMainThread();
    // Each benchmark run calls MakeRoom in the same process, so the registry is set up just the
    // first time.
    if (!Code_Variable_Initialised()) Code_Variable_Init(0, 4, 0);
    // The collector runs as in a game, so that what a load replaces goes
    // back to the pools between rounds instead of every round faulting in
    // fresh memory.
    if (!Collecting()) GC_BindGlobalObject(0);
    g_subFunctionsOption = true;
    Object_Init();
    CreateDummyObject();
    const int managed = Object_Add();
    CObjectKT* obj = Object_Data(managed);
    obj->m_Flags |= OBJECT_MANAGED;
    obj->m_Managed = true;
    // The previous room is not freed here, so every benchmark has to end with FreeRoom before the
    // next one calls MakeRoom.
    Run_Room = new CRoom();
    std::vector<int> ids;
    for (int v = 0; v < variables; ++v)
        ids.push_back(Code_Variable_FindAlloc_Slot_From_Name(nullptr, ("var" + std::to_string(v)).c_str()));
    const int x = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "x_part");
    const int y = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "y_part");
    for (int i = 0; i < instances; ++i) {
        // Instances are laid out 640 to a row: number 645 stands at (5, 1).
        CInstance* inst = Run_Room->AddInstance(float(i % 640), float(i / 640), managed);
        // The last two slots are left for the array and the struct, so variables must be at least
        // 2. With 10, var0 to var7 hold numbers, var8 the array and var9 the struct; var2 of
        // instance 3 is 3 * 0.5 + 2 = 3.5.
        for (int v = 0; v < variables - 2; ++v) Store(inst, ids[size_t(v)], Number(i * 0.5 + v));
        RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
        // The argument is the last index wanted, not a length: 3 makes room for the four items
        // written next.
        ARRAY_Grow(a, 3);
        for (int k = 0; k < 4; ++k) a->m_items[k] = Number(k);
        RValue array{};
        array.pRefArray = a;
        array.kind = KIND_ARRAY;
        Store(inst, ids[size_t(variables - 2)], array);
        // Every instance gets an array and a struct of its own, so no two instances share one and
        // the saved contents grow with the instance count.
        ZVObjectBase* s = JS_NewStandardObject();
        Store(s, x, Number(i));
        Store(s, y, Number(-i));
        RValue sv{};
        sv.pObj = s;
        sv.kind = KIND_STRUCT;
        Store(inst, ids[size_t(variables - 1)], sv);
    }
}

void FreeRoom() {
    // The instances go before the room that holds them, and the pointer is cleared last so that it
    // does not dangle between runs.
    Run_Room->DiscardInstances();
    delete Run_Room;
    Run_Room = nullptr;
}

// Saves the room from the start of the buffer and returns the number of bytes written, taken from
// the final position. The id list comes back as an array the caller owns; it is not needed here
// and is freed at once.
int Save(IBuffer& buffer) {
    buffer.Seek(0);
    uint8_t* ids = nullptr;
    int size = 0, count = 0;
    Rollback::SaveManagedInstances(&buffer, &ids, &size, &count);
    delete[] ids;
    return buffer.Position();
}

void SaveState(benchmark::State& state) {
    MakeRoom(int(state.range(0)), int(state.range(1)));
    // Made once outside the loop, with 1 MiB to begin with. Since Save rewinds it, each round
    // overwrites the last one, and any growth for a larger state falls in the first round rather
    // than in all of them.
    IBuffer buffer(1 << 20, eBuffer_Format_Grow, 1);
    int bytes = 0;
    for (auto _ : state) bytes = Save(buffer);
    state.counters["bytes"] = bytes;
    state.counters["bytes_per_instance"] = double(bytes) / double(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    FreeRoom();
}
// The first argument is the number of instances, the second the number of variables in each.
BENCHMARK(SaveState)
    ->Args({100, 10})
    ->Args({100, 50})
    ->Args({1000, 10})
    ->Args({1000, 50})
    ->Unit(benchmark::kMicrosecond);

void SaveAndChecksum(benchmark::State& state) {
    MakeRoom(int(state.range(0)), int(state.range(1)));
    IBuffer buffer(1 << 20, eBuffer_Format_Grow, 1);
    int bytes = 0;
    for (auto _ : state) {
        bytes = Save(buffer);
        // Covers just the bytes this save wrote, not the whole capacity of the buffer.
        benchmark::DoNotOptimize(Rollback::fletcher32_checksum(buffer.Data(), bytes));
    }
    state.counters["bytes_per_instance"] = double(bytes) / double(state.range(0));
    FreeRoom();
}
BENCHMARK(SaveAndChecksum)->Args({100, 10})->Args({1000, 10})->Args({1000, 50})->Unit(benchmark::kMicrosecond);

void Checksum(benchmark::State& state) {
    MakeRoom(int(state.range(0)), int(state.range(1)));
    IBuffer buffer(1 << 20, eBuffer_Format_Grow, 1);
    // Saved once before the loop, so that the checksum alone is timed.
    const int bytes = Save(buffer);
    for (auto _ : state) benchmark::DoNotOptimize(Rollback::fletcher32_checksum(buffer.Data(), bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    FreeRoom();
}
BENCHMARK(Checksum)->Args({1000, 10})->Args({1000, 50})->Unit(benchmark::kMicrosecond);

// What a round replaced is collected outside the timed part, as the
// frame's collection would do between rollbacks in a game.
void CollectBetweenRounds(benchmark::State& state) {
    state.PauseTiming();
    DoFullGC();
    state.ResumeTiming();
}

void LoadState(benchmark::State& state) {
    MakeRoom(int(state.range(0)), int(state.range(1)));
    IBuffer buffer(1 << 20, eBuffer_Format_Grow, 1);
    buffer.Seek(0);
    // Loading needs the id list as well as the bytes, so this saves directly instead of through
    // Save, which drops the list, and keeps it until the loop is done.
    uint8_t* ids = nullptr;
    int size = 0, count = 0;
    Rollback::SaveManagedInstances(&buffer, &ids, &size, &count);
    const int bytes = buffer.Position();
    for (auto _ : state) {
        // A new view each round starts reading at the first byte again, and its length ends it
        // where the saved state ends.
        IBuffer view(buffer.Data(), bytes);
        if (!Rollback::LoadManagedInstances(&view, ids, size)) state.SkipWithError("the state did not load");
        CollectBetweenRounds(state);
    }
    delete[] ids;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    FreeRoom();
}
BENCHMARK(LoadState)
    ->Args({100, 10})
    ->Args({100, 50})
    ->Args({1000, 10})
    ->Args({1000, 50})
    ->Unit(benchmark::kMicrosecond);

// The update of one simulated frame: every managed instance moves.
void MoveAll() {
    // Changes every active instance, so that each frame saved in a rollback differs from the one
    // before.
    for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive) i->i_x += 1;
}

constexpr int kRollbackFrames = 8;

void FullRollback(benchmark::State& state) {
    MakeRoom(int(state.range(0)), int(state.range(1)));
    Rollback::SessionListener* listener = Rollback::multiplayerGetSessionListener();
    unsigned char *saved = nullptr, *ids = nullptr;
    int savedSize = 0, idsSize = 0;
    // The listener allocates both buffers and hands them back through the reference arguments;
    // they must be returned through its free_buffer, not with delete[].
    listener->save_game_state(saved, savedSize, ids, idsSize);
    for (auto _ : state) {
        // Every round goes back to the same state, saved once before the loop, so all rounds
        // simulate the same 8 frames.
        if (!listener->load_game_state(saved, savedSize, ids, idsSize)) state.SkipWithError("the state did not load");
        for (int f = 0; f < kRollbackFrames; ++f) {
            MoveAll();
            unsigned char *frame = nullptr, *frameIds = nullptr;
            int frameSize = 0, frameIdsSize = 0;
            listener->save_game_state(frame, frameSize, frameIds, frameIdsSize);
            // Freed inside the timed part, so a frame's cost includes allocating and releasing its
            // two buffers, and just one frame's state is held at a time beside the starting one.
            listener->free_buffer(frame);
            listener->free_buffer(frameIds);
        }
        CollectBetweenRounds(state);
    }
    state.counters["state_bytes"] = savedSize;
    listener->free_buffer(saved);
    listener->free_buffer(ids);
    FreeRoom();
}
BENCHMARK(FullRollback)->Args({1000, 10})->Unit(benchmark::kMillisecond);

void CompressAndDecompressState(benchmark::State& state) {
    MakeRoom(int(state.range(0)), int(state.range(1)));
    Rollback::SessionListener* listener = Rollback::multiplayerGetSessionListener();
    unsigned char *saved = nullptr, *ids = nullptr;
    int savedSize = 0, idsSize = 0;
    listener->save_game_state(saved, savedSize, ids, idsSize);
    // Declared outside the loop because the packed_bytes counter reads the last round's value
    // after it.
    unsigned packedSize = 0;
    for (auto _ : state) {
        unsigned char *packed = nullptr, *unpacked = nullptr;
        unsigned unpackedSize = 0;
        listener->compress_game_state(saved, unsigned(savedSize), packed, packedSize);
        listener->decompress_game_state(packed, packedSize, unpacked, unpackedSize);
        // Compares the lengths only; a mismatch marks the run as failed instead of reporting a
        // time for it.
        if (unpackedSize != unsigned(savedSize)) state.SkipWithError("the state did not come back");
        listener->free_buffer(packed);
        listener->free_buffer(unpacked);
    }
    state.counters["state_bytes"] = savedSize;
    state.counters["packed_bytes"] = packedSize;
    listener->free_buffer(saved);
    listener->free_buffer(ids);
    FreeRoom();
}
BENCHMARK(CompressAndDecompressState)->Args({1000, 10})->Unit(benchmark::kMicrosecond);

}  // namespace
