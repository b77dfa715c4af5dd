// The collision pass with n moving instances, half of an object with a
// collision event for the other half, against testing every pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/support/CollisionRoom.h"
#include "runtime/collision/CollisionEvents.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "runtime/world/SpriteCollision.h"

namespace {

// The seed is fixed, so both benchmarks start from the same layout for a given n and their
// pairs_per_pass can be compared. The constructor sets the global object table and running room,
// so only one MovingRoom may exist at a time.
struct MovingRoom {
    explicit MovingRoom(int n) : world(kt::bench::WorldSide(n)) {
        kt::bench::StartCollisionWorld();
        auto* hunter = new CObjectKT(0, "Hunter");
        // An event without code: the pass finds and dispatches the pairs.
        hunter->AddEvent(EVENT_COLLISION, 1, new CEvent(0));
        hunter->m_Flags |= OBJECT_COLLISION;
        Object_Add(hunter);
        auto* prey = new CObjectKT(1, "Prey");
        prey->m_Flags |= OBJECT_COLLISION;
        Object_Add(prey);
        g_SpriteCollision.shape = kt::bench::SquareSprite;
        room = new CRoom();
        Run_Room = room;
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> pos(0, world);
        for (int i = 0; i < n; ++i) {
            CInstance* inst = room->AddInstance(pos(rng), pos(rng), i % 2);
            inst->SetSpriteIndex(0);
            instances.push_back(inst);
        }
        UpdateTree();
    }
    ~MovingRoom() {
        // The room is ended before the object table is reset, because its instances belong to
        // those objects.
        kt::bench::EndCollisionRoom(room);
        Object_Init();
    }
    // Every instance takes one step of a small circle, so every one is tested.
    void Move(int step) {
        // Each step has length 1 and turns by 0.3 radians, so a circle closes after about 21 steps
        // and has a radius of about 3.3. All instances shift by the same amount, so apart from
        // rounding their relative positions, and with them the overlapping pairs, stay the same
        // however many iterations run.
        const float dx = std::cos(static_cast<float>(step) * 0.3f), dy = std::sin(static_cast<float>(step) * 0.3f);
        for (CInstance* inst : instances) inst->SetPosition(inst->i_x + dx, inst->i_y + dy);
    }
    float world;
    CRoom* room;
    std::vector<CInstance*> instances;
};

void PassWithTree(benchmark::State& state) {
    MovingRoom r(static_cast<int>(state.range(0)));
    int step = 0;
    int64_t pairs = 0;
    for (auto _ : state) {
        r.Move(step++);
        HandleCollision();
        // Summing after every pass relies on g_collisions holding the count of the latest pass
        // alone.
        pairs += g_collisions;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["pairs_per_pass"] =
        benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(PassWithTree)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void PassByEveryPair(benchmark::State& state) {
    MovingRoom r(static_cast<int>(state.range(0)));
    int step = 0;
    int64_t pairs = 0;
    for (auto _ : state) {
        r.Move(step++);
        // This loop does not go through HandleCollision, so it updates the tree and clears the
        // test list itself.
        UpdateTree();
        CollisionClearTestList();
        for (size_t i = 0; i < r.instances.size(); ++i)
            for (size_t j = i + 1; j < r.instances.size(); ++j) {
                CInstance* a = r.instances[i];
                CInstance* b = r.instances[j];
                // Starting j at i + 1 visits each pair once. For 1000 instances that is 499500
                // pairs, of which the 250000 with different objects are tested.
                if (a->i_objectindex == b->i_objectindex) continue;
                // Hits are only counted here; no event is dispatched.
                pairs += a->Collision_Instance(b, false) ? 1 : 0;
            }
    }
    // Items are instances, not pairs, as in PassWithTree, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["pairs_per_pass"] =
        benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(PassByEveryPair)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
