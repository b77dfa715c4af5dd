// One Step dispatch over every instance of a room: 1,000 and 10,000 instances
// spread over 50 objects, each instance's Step found in its object's event map;
// and making those instances in a fresh room (each joins its layer).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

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

void StepDispatch(benchmark::State& state) {
    std::vector<uint8_t> file;
    LoadObjects(file);
    auto* room = new CRoom();
    Run_Room = room;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) room->AddInstance(float(i), 0.0f, i % kObjects);
    for (auto _ : state) {
        // The frame's Step loop: the objects that have Step, each one's instances.
        const int count = obj_numb_event[3][0];
        for (int k = 0; k < count; ++k) {
            CObjectKT* obj = Object_Data(obj_has_event[3][0].m_pObjects[k]);
            for (SInstanceListNode* node = obj->m_OwnInstances.m_pFirst; node; node = node->m_pNext)
                if ((node->m_pInstance->m_InstFlags & INSTANCE_SKIP_MASK) == 0)
                    Perform_Event(node->m_pInstance, node->m_pInstance, 3, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    Run_Room = nullptr;
    delete room;
    UnloadObjects();
}
BENCHMARK(StepDispatch)->Arg(1000)->Arg(10000);

// Making n instances in one fresh room, all on the layer of depth 0.
void CreateInstances(benchmark::State& state) {
    std::vector<uint8_t> file;
    LoadObjects(file);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* room = new CRoom();
        Run_Room = room;
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) room->AddInstance(float(i), 0.0f, i % kObjects);
        state.PauseTiming();
        Run_Room = nullptr;
        delete room;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    UnloadObjects();
}
BENCHMARK(CreateInstances)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
