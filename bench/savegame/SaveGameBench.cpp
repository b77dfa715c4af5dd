// The room's share of a saved game: writing a room of 1,000 and 10,000
// instances (each with four variables) and reading it back into a new room.
#include <benchmark/benchmark.h>

#include "runtime/core/values/RValue.h"
#include "runtime/data/Buffer.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

namespace {

// Times a room's Serialise and DeSerialise on rooms filled here with predictable instances.
// MakeRoom lays the instances out 640 to a row, so number 999 stands at (359, 1), and gives each
// four numbers that differ across the room, such as 11 for variable 3 of instance 2. SaveRoom
// writes one room again and again, while LoadRoom writes once and reads that buffer into a new
// room each time. Both hand their rooms to FreeRoom.
CRoom* MakeRoom(int instances) {
    SetMainThread();
    auto* room = new CRoom();
    for (int i = 0; i < instances; ++i) {
        CInstance* inst = room->AddInstance(float(i % 640), float(i / 640), -1);
        for (int v = 0; v < 4; ++v) {
            RValue* cell = inst->InternalGetZVVar(v);
            cell->kind = KIND_NUMBER;
            cell->val = i * 4.0 + v;
        }
    }
    return room;
}

void FreeRoom(CRoom* room) {
    room->DiscardInstances();
    delete room;
}

void SaveRoom(benchmark::State& state) {
    CRoom* room = MakeRoom(int(state.range(0)));
    for (auto _ : state) {
        // A new buffer for each iteration starts every save empty, so creating it and growing it
        // count in the time.
        IBuffer buffer(131072, eBuffer_Format_Grow, 1);
        room->Serialise(&buffer);
        benchmark::DoNotOptimize(buffer.UsedSize());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    FreeRoom(room);
}
BENCHMARK(SaveRoom)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void LoadRoom(benchmark::State& state) {
    CRoom* room = MakeRoom(int(state.range(0)));
    IBuffer saved(131072, eBuffer_Format_Grow, 1);
    room->Serialise(&saved);
    FreeRoom(room);
    for (auto _ : state) {
        // The write, and then each read, leaves the position past the data, so it must return to
        // the start.
        saved.Seek(0);
        auto* loaded = new CRoom();
        if (!loaded->DeSerialise(&saved, false)) state.SkipWithError("the saved room did not read back");
        // Only creating the room and reading it are timed; freeing its instances is not.
        state.PauseTiming();
        FreeRoom(loaded);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LoadRoom)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
