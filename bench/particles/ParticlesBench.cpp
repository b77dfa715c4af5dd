// Particle systems per frame: the step of every system (ParticleSystem_UpdateAll)
// and the vertex build of ParticleSystem_Draw into the batch of a device that
// only counts, for one steady stream of 1,000, 10,000 and 100,000 particles
// (three colours, three alphas, gravity and wiggles), and six reward-style
// systems at once. Counters: particles, vertices per frame, and allocations
// per frame of the particle arrays (new records and pointer-array growth),
// which a steady stream keeps at 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/DrawStandIns.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/core/support/Random.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/Emission.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/effects/particles/ShapeTextures.h"
#include "runtime/effects/particles/Simulation.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "tests/support/core/ScriptCallState.h"

namespace {

using kt::bench::CountingDevice;

constexpr int32_t kLife = 100;

// Stands for a shape texture: the batch only compares the pointer.
alignas(16) char g_fakeTexture[256];

// The records and pointer slots the particle arrays hold, to count what a
// frame allocates.
struct ArrayFootprint {
    int64_t records = 0, slots = 0;
    static ArrayFootprint Of(const std::vector<int32_t>& systems) {
        ArrayFootprint f;
        for (int32_t id : systems)
            if (const RParticleSystem* s = RParticleSystemManager::Get(id))
                for (const SEmitter* e : s->emitters)
                    if (e) {
                        f.slots += int64_t(e->particles.slots.capacity());
                        for (const RParticle* p : e->particles.slots) f.records += p != nullptr;
                    }
        return f;
    }
};

int32_t StreamType(int32_t shape, bool additive) {
    const int32_t t = ParticleType_Create();
    ParticleType_Shape(t, shape);
    ParticleType_Life(t, kLife, kLife);
    ParticleType_Color3(t, 0xFFFFFF, 0x00FFFF, 0x0000FF);
    ParticleType_Alpha3(t, 1, 0.7f, 0);
    ParticleType_Gravity(t, 0.05f, 270);
    ParticleType_Speed(t, 1, 2, -0.01f, 0.5f);
    ParticleType_Direction(t, 0, 360, 0, 10);
    ParticleType_Size(t, 0.2f, 0.4f, 0, 0.05f);
    ParticleType_Orientation(t, 0, 360, 1, 5, false);
    ParticleType_Blend(t, additive);
    return t;
}

// A system streaming `perStep` particles of the type every step from a box.
int32_t Stream(int32_t type, float perStep) {
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t em = ParticleSystem_Emitter_Create(ps);
    ParticleSystem_Emitter_Region(ps, em, 0, 200, 0, 200, 0, 0);
    ParticleSystem_Emitter_Stream(ps, em, type, perStep);
    return ps;
}

struct Scene {
    Scene() {
        StartScriptCallState();
        previous = Graphics_SetDevice(&device);
        INITIALIZE_Particle_Main();
        for (int shape = 0; shape < g_ParticleImages_Count; ++shape)
            g_ParticleTextures[shape] = reinterpret_cast<Texture*>(g_fakeTexture);
        InitRandom(1);
    }
    ~Scene() {
        for (Texture*& t : g_ParticleTextures) t = nullptr;
        FINALIZE_Particle_Main();
        Graphics::ResetVBuffers();
        Graphics_SetDevice(previous);
    }
    // Steps until the streams have reached their steady count.
    void Settle() {
        for (int i = 0; i < kLife + 5; ++i) ParticleSystem_UpdateAll();
    }
    int64_t Particles() const {
        int64_t n = 0;
        for (int32_t id : systems) n += ParticleSystem_Particles_Count(id);
        return n;
    }
    CountingDevice device;
    GraphicsDevice* previous = nullptr;
    std::vector<int32_t> systems;
};

void Report(benchmark::State& state, const Scene& scene, const ArrayFootprint& before, int64_t vertices) {
    const ArrayFootprint after = ArrayFootprint::Of(scene.systems);
    const double frames = double(state.iterations());
    state.counters["particles"] = double(scene.Particles());
    state.counters["allocations/frame"] =
        double((after.records - before.records) + (after.slots != before.slots ? 1 : 0)) / frames;
    if (vertices >= 0) state.counters["vertices/frame"] = double(vertices) / frames;
}

// Frames of one star stream settled at range(0) particles: the step, the
// build of its draw, or both (what a frame of the effect costs).
void StarStreamFrames(benchmark::State& state, bool step, bool draw) {
    Scene scene;
    scene.systems.push_back(Stream(StreamType(kParticleShapeStar, false), float(state.range(0)) / kLife));
    scene.Settle();
    const ArrayFootprint before = ArrayFootprint::Of(scene.systems);
    const int64_t start = scene.device.vertices;
    for (auto _ : state) {
        if (step) ParticleSystem_UpdateAll();
        if (draw) {
            ParticleSystem_Draw(scene.systems[0], 0xFFFFFF, 1);
            Graphics::Flush();
        }
    }
    Report(state, scene, before, draw ? scene.device.vertices - start : -1);
}

void BM_UpdateAll(benchmark::State& state) { StarStreamFrames(state, true, false); }
BENCHMARK(BM_UpdateAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_DrawBuild(benchmark::State& state) { StarStreamFrames(state, false, true); }
BENCHMARK(BM_DrawBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One frame of both: the step and the build together.
void BM_UpdateAndDraw(benchmark::State& state) { StarStreamFrames(state, true, true); }
BENCHMARK(BM_UpdateAndDraw)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Six reward-style systems at once: the shapes the application uses, normal
// and additive, each a burst and two streams.
void BM_SixRewardEffects(benchmark::State& state) {
    Scene scene;
    const int32_t shapes[6] = {kParticleShapeSquare, kParticleShapeStar,  kParticleShapeFlare,
                               kParticleShapeSpark,  kParticleShapeSmoke, kParticleShapeStar};
    for (int i = 0; i < 6; ++i) {
        const int32_t t = StreamType(shapes[i], i % 2 == 1);
        const int32_t ps = Stream(t, 3);
        const int32_t burst = ParticleSystem_Emitter_Create(ps);
        ParticleSystem_Emitter_Region(ps, burst, -20, 20, -20, 20, 1, 1);
        ParticleSystem_Emitter_Burst(ps, burst, t, 60);
        const int32_t slow = ParticleSystem_Emitter_Create(ps);
        ParticleSystem_Emitter_Region(ps, slow, -50, 50, -10, 10, 0, 0);
        ParticleSystem_Emitter_Stream(ps, slow, t, 1);
        ParticleSystem_Emitter_Interval(ps, slow, 2, 5, kUnitSteps);
        scene.systems.push_back(ps);
    }
    scene.Settle();
    const ArrayFootprint before = ArrayFootprint::Of(scene.systems);
    const int64_t start = scene.device.vertices;
    for (auto _ : state) {
        ParticleSystem_UpdateAll();
        for (int32_t ps : scene.systems) ParticleSystem_Draw(ps, 0xFFFFFF, 1);
        Graphics::Flush();
    }
    Report(state, scene, before, scene.device.vertices - start);
}
BENCHMARK(BM_SixRewardEffects)->Unit(benchmark::kMicrosecond);

}  // namespace
