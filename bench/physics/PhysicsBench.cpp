// One frame of a physics world (the step, the write-back and the contact
// dispatch) with 100, 500 and 1,000 dynamic circles piled in a box, update
// speed 60 at 60 frames per second. The pile settles for two seconds first.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/physics/PhysicsFixture.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

namespace {

constexpr float kScale = 0.1f;
constexpr float kRadius = 5;  // pixels
// All fixtures share a positive group, so every pair meets without events.
constexpr int kGroup = 1;

struct Pile {
    explicit Pile(int n) {
        SetMainThread();
        Code_Variable_Init(0, 4, 0);
        Object_Init();
        Room_Init();
        Object_Add(new CObjectKT(0, "Ball"));
        room = new CRoom();
        Run_Room = room;
        world = new CPhysicsWorld(kScale, 60);
        room->m_pPhysicsWorld = world;
        // A box just wide enough for about 20 balls a row.
        const float width = 20 * 2 * kRadius;
        CPhysicsFixture* walls = CPhysicsFixtureFactory::CreateFixture();
        walls->SetChainShape(true);
        for (const auto& [x, y] : {std::pair{0.f, 0.f}, {0.f, 4000.f}, {width, 4000.f}, {width, 0.f}})
            walls->AddShapePoint(x * kScale, y * kScale);
        walls->SetCollisionGroup(kGroup);
        world->CreateBody(walls, room->AddInstance(0, 0, 0), 0, 0, false);
        CPhysicsFixtureFactory::DestroyFixture(walls->m_id);
        CPhysicsFixture* ball = CPhysicsFixtureFactory::CreateFixture();
        ball->SetCircleShape(kRadius * kScale);
        ball->SetDensity(1);
        ball->SetCollisionGroup(kGroup);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> jitter(-1, 1);
        for (int i = 0; i < n; ++i) {
            const float x = kRadius * (2 * float(i % 19) + 2) + jitter(rng);
            const float y = 4000 - kRadius * (2.2f * float(i / 19) + 2);
            world->CreateBody(ball, room->AddInstance(x, y, 0), 0, 0, false);
        }
        CPhysicsFixtureFactory::DestroyFixture(ball->m_id);
        for (int frame = 0; frame < 120; ++frame) world->Update(60, false);
    }
    ~Pile() {
        Run_Room = nullptr;
        room->ClearInstances(false);
        delete room;
        Object_Init();
    }
    CRoom* room;
    CPhysicsWorld* world;
};

void WorldUpdate(benchmark::State& state) {
    Pile pile(static_cast<int>(state.range(0)));
    for (auto _ : state) pile.world->Update(60, false);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WorldUpdate)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
