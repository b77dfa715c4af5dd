// The profiler's cost: a frame of 10,000 Step events with profiling off and
// on, a single push and pop pair, and the overlay's frame bracket with the
// overlay hidden.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/ObjectTable.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/debug/Profiler.h"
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

// One frame of the Step loop over n instances, bracketed by the profiler's
// frame, with profiling off (argument 0) or on (argument 1): off must cost
// nothing measurable, on one push and pop pair per event run.
void StepFrame(benchmark::State& state) {
    std::vector<uint8_t> file;
    kt::bench::LoadStepObjects(file);
    auto* room = new CRoom();
    Run_Room = room;
    constexpr int n = 10000;
    for (int i = 0; i < n; ++i) room->AddInstance(float(i), 0.0f, i % kStepObjects);
    Profiler_RegisterHooks();
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(state.range(0) != 0);
    for (auto _ : state) {
        g_Profiler.BeginFrame();
        kt::bench::RunStepEvents();
        g_Profiler.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * n);
    g_Profiler.Clean();
    Profile_SetHooks({});
    Run_Room = nullptr;
    delete room;
    kt::bench::UnloadObjectTable();
}
BENCHMARK(StepFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One push and pop pair of a node already in the tree.
void PushPop(benchmark::State& state) {
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(true);
    g_Profiler.BeginFrame();
    for (auto _ : state) {
        g_Profiler.Push(TYPE_ENGINE, ePRF_HandleStep);
        g_Profiler.Pop();
    }
    g_Profiler.EndFrame();
    g_Profiler.Clean();
}
BENCHMARK(PushPop);

// The overlay's frame bracket with the overlay hidden and nothing drawn.
void OverlayFrame(benchmark::State& state) {
    GraphicsPerf::ms_DisplayFlags = 0;
    for (auto _ : state) {
        GraphicsPerf::BeginFrame();
        GraphicsPerf::Push(0xff00ff00, "Step");
        GraphicsPerf::Pop();
        GraphicsPerf::EndFrame();
    }
}
BENCHMARK(OverlayFrame);

}  // namespace
