// The CPU side of drawing: sprite quads written through the vertex batch into
// a null back end (vertices a second, draws per texture run, batch memory
// growth after warm-up), and the cost of setting a render state.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/support/DrawStandIns.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/VertexBatch.h"

namespace {

using kt::bench::CountingDevice;
using kt::bench::Vertex24;

int g_pages[4];  // their addresses stand for texture pages

// One sprite: two triangles of the native format 24.
inline void DrawSprite(void* page, float x, float y) {
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, page, 24, 6));
    const float x2 = x + 32.0f, y2 = y + 32.0f;
    v[0] = {x, y, 0, 0xFFFFFFFFu, 0, 0};
    v[1] = {x2, y, 0, 0xFFFFFFFFu, 1, 0};
    v[2] = {x, y2, 0, 0xFFFFFFFFu, 0, 1};
    v[3] = {x2, y, 0, 0xFFFFFFFFu, 1, 0};
    v[4] = {x2, y2, 0, 0xFFFFFFFFu, 1, 1};
    v[5] = {x, y2, 0, 0xFFFFFFFFu, 0, 1};
}

// Frames of 4 texture runs of range(0) sprites each.
void SpriteQuads(benchmark::State& state) {
    CountingDevice device;
    GraphicsDevice* previous = Graphics_SetDevice(&device);
    const int perRun = int(state.range(0));
    auto frame = [&] {
        for (int run = 0; run < 4; ++run)
            for (int i = 0; i < perRun; ++i) DrawSprite(&g_pages[run], float(i & 1023), float(run * 40));
        Graphics::Flush();
    };
    frame();  // warm-up: the batch memory reaches its size
    const uint8_t* memory = SrcVerts;
    const int64_t drawsBefore = device.draws;
    int64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.SetItemsProcessed(frames * 4 * perRun * 6);
    state.counters["draws_per_run"] = double(device.draws - drawsBefore) / double(frames * 4);
    state.counters["batch_moved"] = SrcVerts != memory ? 1 : 0;
    Graphics_SetDevice(previous);
}
BENCHMARK(SpriteQuads)->Arg(100)->Arg(1000);

// Every sprite under a different blend mode: each one is its own draw.
void SpriteQuadsWithStateChanges(benchmark::State& state) {
    CountingDevice device;
    GraphicsDevice* previous = Graphics_SetDevice(&device);
    int64_t sprites = 0;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) {
            GR_D3D_Set_Blend(i & 1);
            DrawSprite(&g_pages[0], float(i), 0);
        }
        Graphics::Flush();
        sprites += 256;
    }
    GR_D3D_Set_Blend(0);
    Graphics::Flush();
    state.SetItemsProcessed(sprites);
    Graphics_SetDevice(previous);
}
BENCHMARK(SpriteQuadsWithStateChanges);

void SetRenderStateUnchanged(benchmark::State& state) {
    g_States.Flush();
    uint32_t value = g_States.GetRenderState(eRS_SrcBlend);
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        g_States.SetRenderState(eRS_SrcBlend, value);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SetRenderStateUnchanged);

void SetRenderStateToggled(benchmark::State& state) {
    g_States.Flush();
    uint32_t value = 0;
    for (auto _ : state) {
        value ^= 1;
        g_States.SetRenderState(eRS_CullMode, value);
        benchmark::ClobberMemory();
    }
    g_States.SetRenderState(eRS_CullMode, 0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SetRenderStateToggled);

}  // namespace
