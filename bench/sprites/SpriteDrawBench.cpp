// Sprite drawing into the vertex batch: 10,000 CSprite::Draw a frame, with
// view culling on (a quarter of them outside the view) and off; vertices a
// second and the memory allocated while drawing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "bench/support/DrawStandIns.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteDrawHooks.h"

namespace {

using kt::bench::CountingDevice;
using kt::bench::QuadDraw;

// The argument is 1 for culling and 0 for none. The device, hook and sprite entry are set up in
// globals or on the stack, so the end of the function must undo them before the locals go.
void SpriteDraws(benchmark::State& state) {
    CountingDevice device;
    GraphicsDevice* previous = Graphics_SetDevice(&device);
    g_SpriteDraw.draw = QuadDraw;
    const bool cull = state.range(0) != 0;
    const bool oldCull = CSprite::ms_ignoreCull;
    CSprite::ms_ignoreCull = !cull;
    zvMatrix view, projection;
    zvMatrix::OrthoLH(&projection, 1024, 768, -16000, 16000);
    std::memcpy(Graphics::GetMatrixPtr(MATRIX_VIEW), view.m, sizeof view.m);
    std::memcpy(Graphics::GetMatrixPtr(MATRIX_PROJECTION), projection.m, sizeof projection.m);

    ZVTPageEntry entry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0};
    CSprite sprite;
    sprite.m_width = sprite.m_height = 32;
    sprite.m_xOrigin = sprite.m_yOrigin = 16;
    sprite.m_numFrames = 1;
    sprite.m_ppTPE = new ZVTPageEntry* [1] { &entry };
    sprite.m_numTPE = 1;
    // Comes after the size and origin are set, as the radius depends on them.
    sprite.ComputeCullRadius();

    auto frame = [&] {
        for (int i = 0; i < 10000; ++i) {
            // Three quarters inside the view (-512..512), a quarter far right of it.
            const float x = (i & 3) == 3 ? 5000.0f : float(i % 1000) - 500.0f;
            // Indices 3, 7, 11 and so on, 2,500 in all, go to x = 5000. The others stay within
            // -500 to 498, and y runs from -350 to 349.
            sprite.Draw(float(i), x, float(i % 700) - 350.0f, 1, 1, 0, 0xFFFFFF, 1);
        }
        Graphics::Flush();
    };
    // An untimed frame first, so that memory the batch takes on first use stays out of
    // allocated_bytes.
    frame();
    const uint64_t total = MemoryManager::m_Total;
    const int64_t before = device.vertices;
    for (auto _ : state) frame();
    // Items are vertices, not sprites, so the reported item rate is vertices a second.
    state.SetItemsProcessed(device.vertices - before);
    state.counters["vertices_per_frame"] = double(device.vertices - before) / double(state.iterations());
    // The growth over the whole run, not per frame.
    state.counters["allocated_bytes"] = double(MemoryManager::m_Total - total);

    // The entry lives on the stack, so the sprite must not still hold it when it is destroyed.
    sprite.m_ppTPE[0] = nullptr;
    g_SpriteDraw = SpriteTextureDrawHooks{};
    CSprite::ms_ignoreCull = oldCull;
    Graphics_SetDevice(previous);
}
BENCHMARK(SpriteDraws)->ArgName("cull")->Arg(1)->Arg(0);

}  // namespace
