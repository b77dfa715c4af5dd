// Cost of the time-source check pass and of a whole time-source phase with
// 1,000 active user sources, idle or all expiring.
#include <benchmark/benchmark.h>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/support/Error.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/run/time/TimeSource.h"
#include "tests/support/core/ScriptCallState.h"

namespace {

int64_t g_fired = 0;

void Count(RValue&, CInstance*, CInstance*, int, RValue*) { ++g_fired; }

// Fresh roots with `count` active frame-based sources of `period` frames
// under the game source.
void MakeSources(int count, double period) {
    static bool once = false;
    if (!once) {
        once = true;
        StartScriptCallState();
    }
    FINALIZE_Time_Main();
    INITIALIZE_Time_Main();
    RValue callback;
    callback.pObj = JS_SetupFunction(Count, 0, false);
    callback.flags = 0;
    callback.kind = KIND_STRUCT;
    for (int i = 0; i < count; ++i)
        g_pGameTimeSource->AddChild(period, eTimeSourceUnits_Frames, callback, nullptr, -1,
                                    eTimeSourceExpiryType_After);
    g_pGameTimeSource->Start();
}

// One check pass over 1,000 active sources none of which is due.
void BM_CheckPassIdle(benchmark::State& state) {
    MakeSources(static_cast<int>(state.range(0)), 1e9);
    for (auto _ : state) g_pGameTimeSource->CheckChildren();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    FINALIZE_Time_Main();
}
BENCHMARK(BM_CheckPassIdle)->Arg(1000);

// One check pass in which every one of the 1,000 sources expires and runs
// its native method callback.
void BM_CheckPassAllExpire(benchmark::State& state) {
    MakeSources(static_cast<int>(state.range(0)), 1);
    for (auto _ : state) {
        state.PauseTiming();
        g_pGameTimeSource->Tick(16667);
        g_pGameTimeSource->TickChildren();
        state.ResumeTiming();
        g_pGameTimeSource->CheckChildren();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    benchmark::DoNotOptimize(g_fired);
    FINALIZE_Time_Main();
}
BENCHMARK(BM_CheckPassAllExpire)->Arg(1000);

// The whole time-source phase of a frame (frame-start tick, hand-down, game
// tick and the three check passes) with 1,000 idle sources.
void BM_FramePhaseIdle(benchmark::State& state) {
    MakeSources(static_cast<int>(state.range(0)), 1e9);
    int64_t now = 0;
    for (auto _ : state) {
        now += 16667;
        TimeSources_FrameStart(now);
        TimeSources_Update(16667);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    FINALIZE_Time_Main();
}
BENCHMARK(BM_FramePhaseIdle)->Arg(1000);

}  // namespace
