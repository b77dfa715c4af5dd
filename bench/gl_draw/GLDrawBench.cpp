// Drawing through the built-in shaders on the headless OpenGL context: a
// frame of 10,000 small quads through the batch, StartShaderBlock and the
// draw of each batch, the matrices unchanged (so none are sent), and a
// render state change every 100 quads (so 100 batches a frame).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/support/HeadlessWindow.h"
#include "runtime/core/support/Console.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/BuiltinShaders.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/graphics/opengl/ShaderManager.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kQuads = 10000, kQuadsPerState = 100;

struct Vertex24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// range(0): the vertex format, 16 (position and colour) or 24 (textured).
void DrawFrameOfQuads(benchmark::State& state) {
    auto context = kt::bench::OpenDrawingWindow(state, kWidth, kHeight);
    if (!context) return;
    const int format = int(state.range(0));
    const int matrixSet = g_MatrixSetID;
    const int batchesBefore = g_numVertexBatches;
    for (auto _ : state) {
        for (int q = 0; q < kQuads; ++q) {
            if (q % kQuadsPerState == 0) g_States.SetRenderState(eRS_AlphaBlendEnable, (q / kQuadsPerState) & 1);
            const float x = float((q * 8) % kWidth), y = float((q * 8 / kWidth) * 8 % kHeight);
            auto* v = static_cast<uint8_t*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, format, 6));
            const float c[6][2] = {{x, y}, {x + 6, y}, {x + 6, y + 6}, {x + 6, y + 6}, {x, y + 6}, {x, y}};
            for (int i = 0; i < 6; ++i) {
                Vertex24 vertex = {c[i][0], c[i][1], 0, 0xFF00FF00u + uint32_t(q), 0, 0};
                std::memcpy(v + i * format, &vertex, size_t(format));
            }
        }
        Graphics::Flush();
        glFinish();
    }
    state.counters["batches_per_frame"] =
        double(g_numVertexBatches - batchesBefore) / double(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["matrix_sets"] = double(g_MatrixSetID - matrixSet);
    state.SetItemsProcessed(state.iterations() * kQuads);
    kt::bench::CloseHeadlessWindow();
}
BENCHMARK(DrawFrameOfQuads)->Arg(16)->Arg(24)->ArgName("format")->Unit(benchmark::kMillisecond);

// The choice of program and its uniforms alone, per draw: unchanged
// matrices send nothing; fog and alpha test add their uniforms.
void StartShaderBlockOnly(benchmark::State& state) {
    auto context = kt::bench::OpenDrawingWindow(state, kWidth, kHeight);
    if (!context) return;
    const bool fogAndAlphaTest = state.range(0) == 1;
    g_FogState = g_AlphaTestEnable = fogAndAlphaTest ? 1 : 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StartShaderBlock(24));
        EndShaderBlock();
    }
    g_FogState = g_AlphaTestEnable = 0;
    state.SetItemsProcessed(state.iterations());
    kt::bench::CloseHeadlessWindow();
}
BENCHMARK(StartShaderBlockOnly)->Arg(0)->Arg(1)->ArgName("fog_and_alpha_test");

}  // namespace
