// The layer manager's hot paths: an instance put on and taken off a layer
// among 10, 100 and 1,000 layers, element lookups by id with and without the
// last-looked-up element, 1,000 instance depth changes per step, and 10,000
// instances created in one room, on their own and through the room.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/ProcessSetUp.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/layers/Layer.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

namespace {

void Setup() { kt::bench::SetUpProcessOnce(); }

void BM_AddAndRemoveInstance(benchmark::State& state) {
    Setup();
    CRoom room;
    const int layers = int(state.range(0));
    std::vector<CLayer*> made;
    for (int i = 0; i < layers; ++i) made.push_back(CLayerManager::AddLayer(&room, i * 10, false, nullptr));
    CLayer* target = made[size_t(layers / 2)];
    auto* inst = new CInstance(900001, -1);
    CLayerManager::AddInstanceToLayer(&room, target, inst);
    CLayerManager::RemoveInstanceFromLayer(&room, target, inst);
    const uint64_t total = MemoryManager::m_Total;
    for (auto _ : state) {
        CLayerManager::AddInstanceToLayer(&room, target, inst);
        CLayerManager::RemoveInstanceFromLayer(&room, target, inst);
    }
    state.counters["large_allocations"] = double(MemoryManager::m_Total - total);
    delete inst;
}
BENCHMARK(BM_AddAndRemoveInstance)->Arg(10)->Arg(100)->Arg(1000);

void BM_ElementFromID(benchmark::State& state) {
    Setup();
    CRoom room;
    CLayer* l = CLayerManager::AddLayer(&room, 0, false, nullptr);
    std::vector<int> ids;
    for (int i = 0; i < 1000; ++i) {
        auto* s = CLayerManager::GetNewSpriteElement();
        ids.push_back(CLayerManager::AddNewElement(&room, l, s, true));
    }
    const bool sameElement = state.range(0) != 0;
    size_t k = 0;
    for (auto _ : state) {
        // The same id each time hits the one-entry cache; changing ids miss it.
        const int id = sameElement ? ids[500] : ids[k++ % ids.size()];
        benchmark::DoNotOptimize(CLayerManager::GetElementFromID(&room, id));
    }
}
BENCHMARK(BM_ElementFromID)->ArgName("cached")->Arg(1)->Arg(0);

void BM_ChangeInstanceDepths(benchmark::State& state) {
    Setup();
    CRoom room;
    std::vector<CInstance*> insts;
    for (int i = 0; i < 1000; ++i) {
        auto* inst = new CInstance(910000 + i, -1);
        inst->i_depth = float((i % 10) * 100);
        CLayerManager::AddInstance(&room, inst);
        insts.push_back(inst);
    }
    int step = 0;
    for (auto _ : state) {
        // Every instance moves 50 deeper or back: off its layer and onto another.
        const float shift = (step++ % 2) ? -50.0f : 50.0f;
        for (CInstance* inst : insts) {
            inst->i_depth += shift;
            CLayerManager::ChangeInstanceDepth(&room, inst);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
    for (CInstance* inst : insts) {
        CLayerManager::RemoveInstance(&room, inst);
        delete inst;
    }
}
BENCHMARK(BM_ChangeInstanceDepths);

// 10,000 instances made and put in one room at one depth, as a room that
// creates them all at its start does: the cost of joining a crowded layer.
void BM_TenThousandInstancesInOneRoom(benchmark::State& state) {
    Setup();
    constexpr int kCount = 10000;
    std::vector<CInstance*> insts;
    insts.reserve(kCount);
    for (auto _ : state) {
        CRoom room;
        for (int i = 0; i < kCount; ++i) {
            auto* inst = new CInstance(920000 + i, -1);
            CLayerManager::AddInstance(&room, inst);
            insts.push_back(inst);
        }
        state.PauseTiming();
        for (CInstance* inst : insts) {
            CLayerManager::RemoveInstance(&room, inst);
            delete inst;
        }
        insts.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_TenThousandInstancesInOneRoom)->Unit(benchmark::kMillisecond);

// The same 10,000 through the room's own creation path, as instance
// creation in a running room takes it: a new instance of an object, the
// room's instance list, the id map, its layer and the collision structures.
void BM_TenThousandInstancesThroughTheRoom(benchmark::State& state) {
    Setup();
    constexpr int kCount = 10000;
    Code_Variable_Init(0, 4, 0);
    Object_Init();
    Object_Add(new CObjectKT(0, "Thing"));
    for (auto _ : state) {
        CRoom room;
        for (int i = 0; i < kCount; ++i) room.AddInstance(float(i % 100), float(i / 100), 100, 0);
        state.PauseTiming();
        room.ClearInstances(false);
        state.ResumeTiming();
    }
    Object_Init();
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_TenThousandInstancesThroughTheRoom)->Unit(benchmark::kMillisecond);

}  // namespace
