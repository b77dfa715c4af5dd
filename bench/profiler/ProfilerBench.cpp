// The profiler's cost: a frame of 10,000 Step events with profiling off and
// on, a single push and pop pair, and the overlay's frame bracket with the
// overlay hidden.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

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

int64_t g_steps = 0;
ZVRValue& Step(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    ++g_steps;
    return result;
}

CompiledCodeEntry g_code[1] = {{"ktl_Object_bench_Step_0", Step, nullptr}};
SLLVMVars g_vars{};

constexpr int kObjects = 50;

std::vector<uint8_t> BuildFile() {
    std::vector<gamedata::ObjectRecord> objects;
    for (int i = 0; i < kObjects; ++i) {
        gamedata::ObjectRecord o;
        o.name = "ob_" + std::to_string(i);
        // Half the objects inherit their Step from a parent.
        o.parent = i % 2 ? i - 1 : -1;
        if (i % 2 == 0) o.events = {{3, 0, 0}, {2, 0, 0}, {7, 10, 0}};
        objects.push_back(o);
    }
    gamedata::GameDataWriter w;
    gamedata::WriteGen8(w, gamedata::Gen8Header{});
    gamedata::WriteObjt(w, objects, 17);
    w.stringChunk();
    return w.finish();
}

// The object table of BuildFile, loaded; the file must outlive its use.
void LoadObjects(std::vector<uint8_t>& file) {
    SetMainThread();
    g_vars.nZVCode = 1;
    g_vars.pKTLFuncs = g_code;
    g_pLLVMVars = &g_vars;
    g_nZVCode = 1;
    g_fZVC = true;
    file = BuildFile();
    g_pWADBaseAddress = file.data();
    g_pWADEndAddress = file.data() + file.size();
    g_wadVersion = 17;
    size_t pos = 8;
    uint32_t len = 0;
    while (pos + 8 <= file.size()) {
        std::memcpy(&len, file.data() + pos + 4, 4);
        if (std::memcmp(file.data() + pos, "OBJT", 4) == 0) break;
        pos += 8 + len;
    }
    Object_Init();
    Object_Load(file.data() + pos + 8, len, file.data());
}

void UnloadObjects() {
    Object_Init();
    g_pWADBaseAddress = g_pWADEndAddress = nullptr;
}

// One frame of the Step loop over n instances, bracketed by the profiler's
// frame, with profiling off (argument 0) or on (argument 1): off must cost
// nothing measurable, on one push and pop pair per event run.
void StepFrame(benchmark::State& state) {
    std::vector<uint8_t> file;
    LoadObjects(file);
    auto* room = new CRoom();
    Run_Room = room;
    constexpr int n = 10000;
    for (int i = 0; i < n; ++i) room->AddInstance(float(i), 0.0f, i % kObjects);
    Profiler_RegisterHooks();
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(state.range(0) != 0);
    for (auto _ : state) {
        g_Profiler.BeginFrame();
        const int count = obj_numb_event[3][0];
        for (int k = 0; k < count; ++k) {
            CObjectKT* obj = Object_Data(obj_has_event[3][0].m_pObjects[k]);
            for (SInstanceListNode* node = obj->m_OwnInstances.m_pFirst; node; node = node->m_pNext)
                if ((node->m_pInstance->m_InstFlags & INSTANCE_SKIP_MASK) == 0)
                    Perform_Event(node->m_pInstance, node->m_pInstance, 3, 0);
        }
        g_Profiler.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * n);
    g_Profiler.Clean();
    Profile_SetHooks({});
    Run_Room = nullptr;
    delete room;
    UnloadObjects();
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
