// Render and sampler states sent into the headless OpenGL context, through
// the device directly and through the state cache (where a repeated value
// sends nothing), and setting world, view and projection with their products.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/HeadlessWindow.h"
#include "runtime/core/support/Console.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/HeadlessContext.h"

namespace {

// Counts what reaches the OpenGL device and passes it on.
class CountingDevice : public OpenGLDevice {
public:
    void SetRenderState(int state, uint32_t value) override {
        ++sends;
        OpenGLDevice::SetRenderState(state, value);
    }
    void SetSamplerState(int stage, int state, uint32_t value) override {
        ++sends;
        OpenGLDevice::SetSamplerState(stage, state, value);
    }
    int64_t sends = 0;
};

// The states the drawing layer changes most, each between two values.
constexpr struct {
    eRenderState state;
    uint32_t a, b;
} kChanges[] = {{eRS_AlphaBlendEnable, 1, 0}, {eRS_SrcBlend, 5, 2}, {eRS_DestBlend, 6, 1},
                {eRS_ZEnable, 0, 1},          {eRS_CullMode, 0, 2}, {eRS_ColorWriteEnable, 15, 7},
                {eRS_StencilFunc, 8, 3},      {eRS_BlendOp, 0, 2}};

// The window with the counting device behind it.
std::unique_ptr<HeadlessGLContext> OpenHeadless(benchmark::State& state, CountingDevice* device) {
    std::unique_ptr<HeadlessGLContext> context = kt::bench::OpenHeadlessWindow(state, 640, 480);
    if (!context) return nullptr;
    Graphics_SetDevice(device);
    g_States.MarkAllDirty();
    g_States.Flush();
    return context;
}

void Close() {
    Graphics_SetDevice(nullptr);
    Graphics_SetContext(nullptr);
    g_GraphicsInitialised = 0;
}

// Every send goes to OpenGL: the device's share of one state.
void RenderStateSend(benchmark::State& state) {
    CountingDevice device;
    auto context = OpenHeadless(state, &device);
    if (!context) return;
    bool flip = false;
    for (auto _ : state) {
        for (const auto& c : kChanges) Graphics::SetRenderState(c.state, flip ? c.b : c.a);
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(std::size(kChanges)));
    Close();
}
BENCHMARK(RenderStateSend);

// Through the cache: a change sends one state at the flush; with
// range(0) = 1 the same value is set again and nothing is sent.
void CachedRenderStates(benchmark::State& state) {
    CountingDevice device;
    auto context = OpenHeadless(state, &device);
    if (!context) return;
    const bool repeat = state.range(0) == 1;
    bool flip = false;
    device.sends = 0;
    for (auto _ : state) {
        for (const auto& c : kChanges) g_States.SetRenderState(c.state, flip ? c.b : c.a);
        g_States.Flush();
        if (!repeat) flip = !flip;
    }
    const double changes = double(state.iterations()) * double(std::size(kChanges));
    state.counters["sends_per_change"] = double(device.sends) / changes;
    state.SetItemsProcessed(int64_t(changes));
    Close();
}
BENCHMARK(CachedRenderStates)->Arg(0)->Arg(1)->ArgName("repeat");

void SamplerStateSend(benchmark::State& state) {
    CountingDevice device;
    auto context = OpenHeadless(state, &device);
    if (!context) return;
    uint32_t value = 0;
    for (auto _ : state) {
        for (int stage = 0; stage < kTextureStageCount; ++stage) Graphics::SetSamplerState(stage, eSS_MinFilter, value);
        value ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * kTextureStageCount);
    Close();
}
BENCHMARK(SamplerStateSend);

// World, view and projection at once: the batch flush, the two products,
// the cull mode sent again.
void SetMatrices(benchmark::State& state) {
    CountingDevice device;
    auto context = OpenHeadless(state, &device);
    if (!context) return;
    zvMatrix world, view, projection;
    zvMatrix::SetZRotation(&world, 30);
    zvMatrix::LookAtLH(&view, {320, 240, -16000}, {320, 240, 0}, {0, 1, 0});
    zvMatrix::OrthoLH(&projection, 640, -480, 1, 32000);
    for (auto _ : state) {
        world.m[12] += 1.0f;
        Graphics::SetMatrices(world.m, view.m, projection.m);
        benchmark::DoNotOptimize(Graphics::GetMatrixPtr(MATRIX_WORLD_VIEW_PROJECTION));
    }
    state.SetItemsProcessed(state.iterations());
    Close();
}
BENCHMARK(SetMatrices);

}  // namespace
