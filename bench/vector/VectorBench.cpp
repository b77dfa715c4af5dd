// Vector shapes on the headless OpenGL context: a frame of 500 shapes in 4
// colours drawn from the shape cache (one buffer draw each) against the
// same frame through the batch, and the per-frame prune of the cache, whose
// cost must follow what it frees, not how many entries the cache holds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/HeadlessWindow.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/FrameClock.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/VectorCache.h"
#include "runtime/sprites/VectorShapes.h"
#include "tests/support/SolidFillShape.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kShapes = 500;

// A 32-sided disc of radius 12 as a fan of triangles, with a fringe around it.
std::unique_ptr<Vector_Shape> Disc(uint32_t colour) {
    Vector_SubShape sub;
    constexpr int kSides = 32;
    sub.points.push_back({0, 0});
    sub.fillFringeOffsets.push_back({0, 0});
    for (int i = 0; i < kSides; ++i) {
        const float a = float(i) * 6.2831853f / kSides;
        sub.points.push_back({12 * std::cos(a), 12 * std::sin(a)});
        sub.fillFringeOffsets.push_back({std::cos(a), std::sin(a)});
    }
    for (int i = 0; i < kSides; ++i) {
        const uint16_t a = uint16_t(1 + i), b = uint16_t(1 + (i + 1) % kSides);
        sub.fillTriangles.push_back({0, a, b});
        sub.fillFringeEdges.push_back({a, b});
    }
    return SolidFillShape(colour, std::move(sub));
}

// range(0): 1 cached (the 32 MiB limit), 0 immediate (limit 0).
void DrawFrameOfShapes(benchmark::State& state) {
    auto context = kt::bench::OpenDrawingWindow(state, kWidth, kHeight);
    if (!context) return;
    VectorShapes_ResetForTest();
    if (state.range(0) == 0) SetVectorShapeLRUSize(0);
    static constexpr uint32_t kColours[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};
    std::vector<std::unique_ptr<Vector_Shape>> shapes;
    for (int i = 0; i < kShapes; ++i) shapes.push_back(Disc(kColours[i % 4]));
    CSprite sprite;
    const int32_t mul[4] = {256, 256, 256, 256}, add[4] = {0, 0, 0, 0};
    auto frame = [&] {
        ++g_GlobalGameFrame;
        for (int i = 0; i < kShapes; ++i) {
            zvMatrix m;
            m.m[12] = float(20 + (i % 40) * 25);
            m.m[13] = float(20 + (i / 40) * 25);
            sprite.DrawVectorShape(shapes[size_t(i)].get(), m, 1.0f, true, false, nullptr, 0xFFFFFFFFu, mul, add,
                                   nullptr, 0, 0);
        }
        Graphics::Flush();
        glFinish();
    };
    frame();  // builds the cached buffers
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * kShapes);
    state.counters["cache_bytes"] = double(g_VectorShapeLRUCurrSize);
    shapes.clear();
    VectorShapes_ResetForTest();
    kt::bench::CloseHeadlessWindow();
}
BENCHMARK(DrawFrameOfShapes)->ArgName("cached")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A use list of `held` entries of 256 bytes (under the 32 MiB limit up to
// 100,000 of them), of which the oldest `stale` are
// past the prune age; each iteration is one frame's prune.
void FillCache(int held, int stale) {
    VectorShapes_ResetForTest();
    g_GlobalGameFrame = 100000;
    for (int i = 0; i < held; ++i) {
        auto* e = new VectorShapeCacheEntry();
        e->dataSize = 256;
        e->lastUsedFrame = i < stale ? 0 : g_GlobalGameFrame;
        AddVectorShapeToLRU(e);  // the stale ones first: the oldest end
    }
}

// range(0): entries held; range(1): stale entries among them.
void PruneOneFrame(benchmark::State& state) {
    const int held = int(state.range(0)), stale = int(state.range(1));
    int64_t freed = 0;
    FillCache(held, stale);
    for (auto _ : state) {
        if (g_VectorShapeLRUNumEntries < held - stale / 2) {
            state.PauseTiming();
            FillCache(held, stale);
            state.ResumeTiming();
        }
        const int before = g_VectorShapeLRUNumEntries;
        PruneVectorShapeLRUCache();
        freed += before - g_VectorShapeLRUNumEntries;
    }
    state.counters["freed_per_frame"] = benchmark::Counter(double(freed) / double(state.iterations()));
    VectorShapes_ResetForTest();
}
BENCHMARK(PruneOneFrame)
    ->ArgNames({"held", "stale"})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({1000, 1000})
    ->Args({100000, 100000});

}  // namespace
