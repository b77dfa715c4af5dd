// The typed position test compiled code asks once a step for the mouse: a
// point search of the collision tree that stops at the first precise hit, and
// the list walk taken for a managed object, over 1,000 and 5,000 instances.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/support/CollisionRoom.h"
#include "runtime/builtins/world/InstanceFunctions.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "runtime/world/SpriteCollision.h"

namespace {

struct RunningRoom {
    explicit RunningRoom(int n) {
        kt::bench::StartCollisionWorld();
        Object_Add(new CObjectKT(0, "Button"));
        g_SpriteCollision.shape = kt::bench::SquareSprite;
        room = new CRoom();
        Run_Room = room;
        std::mt19937 rng(6);
        std::uniform_real_distribution<float> pos(0, kt::bench::WorldSide(n));
        for (int i = 0; i < n; ++i) room->AddInstance(pos(rng), pos(rng), 0)->SetSpriteIndex(0);
        UpdateTree();
    }
    ~RunningRoom() {
        kt::bench::EndCollisionRoom(room);
        g_enableManagedObjects = 0;
        Object_Init();
    }
    CRoom* room;
};

void PositionMeeting(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool byTree = state.range(1) == 1;
    RunningRoom r(n);
    if (!byTree) {
        g_enableManagedObjects = 1;  // a managed object is walked
        Object_Data(0)->m_Flags |= OBJECT_MANAGED;
    }
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> pos(0, kt::bench::WorldSide(n));
    int64_t hits = 0;
    for (auto _ : state) hits += ZVKTL_position_meeting(nullptr, nullptr, 0, pos(rng), pos(rng));
    benchmark::DoNotOptimize(hits);
    state.SetLabel(byTree ? "tree" : "walk");
}
BENCHMARK(PositionMeeting)->Args({1000, 1})->Args({5000, 1})->Args({1000, 0})->Args({5000, 0});

}  // namespace
