// One frame of a physics world (the step, the write-back and the contact
// dispatch) with 100, 500 and 1,000 dynamic circles piled in a box, update
// speed 60 at 60 frames per second. The pile settles for two seconds first.
// And the same frame with 100 circles and 5,000 of the world's particles
// poured into the box above them; and 10,000 particles of water settling in
// a tank, every solver of theirs running (contacts, pressure, damping and the
// push out of the tank's walls).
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

void WorldUpdateWithParticles(benchmark::State& state) {
    constexpr int kBodies = 100;
    Pile pile(kBodies);
    const int particles = static_cast<int>(state.range(0));
    pile.world->Particles().m_radius = 0.2f;
    // Rows of 90 across the box, above the pile.
    for (int i = 0; i < particles; ++i)
        pile.world->CreateParticle(0, 10 + 4 * float(i % 90), 3000 - 4 * float(i / 90), 0, 0, 0xFFFFFF, 1, 0);
    for (auto _ : state) pile.world->Update(60, false);
    state.SetItemsProcessed(state.iterations() * particles);
}
BENCHMARK(WorldUpdateWithParticles)->Arg(5000)->Unit(benchmark::kMillisecond);

void ParticleTank(benchmark::State& state) {
    Pile pile(0);
    CPhysicsWorld* world = pile.world;
    world->Particles().m_radius = 0.2f;  // a lattice stride of 3 pixels
    // A block 66 particles wide (the tank's width) and about 152 high, let
    // fall onto the tank's floor.
    world->BeginParticleGroup(0, 0, 100, 4000 - 240, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0);
    world->ParticleGroupBox(99, 227);
    world->EndParticleGroup();
    for (int frame = 0; frame < 60; ++frame) world->Update(60, false);
    for (auto _ : state) world->Update(60, false);
    state.counters["particles"] = float(world->Particles().Count());
    state.SetItemsProcessed(state.iterations() * world->Particles().Count());
}
BENCHMARK(ParticleTank)->Unit(benchmark::kMillisecond);

}  // namespace
