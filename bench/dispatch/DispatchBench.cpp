// One Step dispatch over every instance of a room: 1,000 and 10,000 instances
// spread over 50 objects, each instance's Step found in its object's event map;
// and making those instances in a fresh room (each joins its layer).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/ObjectTable.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"
#include "runtime/world/Room.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/WorldChunks.h"

namespace {

using kt::bench::kStepObjects;

void StepDispatch(benchmark::State& state) {
    std::vector<uint8_t> file;
    kt::bench::LoadStepObjects(file);
    auto* room = new CRoom();
    Run_Room = room;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) room->AddInstance(float(i), 0.0f, i % kStepObjects);
    for (auto _ : state) {
        kt::bench::RunStepEvents();
    }
    state.SetItemsProcessed(state.iterations() * n);
    Run_Room = nullptr;
    delete room;
    kt::bench::UnloadObjectTable();
}
BENCHMARK(StepDispatch)->Arg(1000)->Arg(10000);

// Making n instances in one fresh room, all on the layer of depth 0.
void CreateInstances(benchmark::State& state) {
    std::vector<uint8_t> file;
    kt::bench::LoadStepObjects(file);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* room = new CRoom();
        Run_Room = room;
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) room->AddInstance(float(i), 0.0f, i % kStepObjects);
        state.PauseTiming();
        Run_Room = nullptr;
        delete room;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    kt::bench::UnloadObjectTable();
}
BENCHMARK(CreateInstances)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
