// Shapes a frame into a null back end: 10,000 rectangles, then lines, then
// circles (one draw call per run of one primitive type), and fetching a
// loaded texture slot.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/support/DrawStandIns.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"

namespace {

using kt::bench::CountingDevice;

void ShapesFrame(benchmark::State& state) {
    CountingDevice device;
    GraphicsDevice* previous = Graphics_SetDevice(&device);
    INITIALIZE_Graphics_Draw();
    auto frame = [] {
        for (int i = 0; i < 10000; ++i) ZVKTL_draw_rectangle(float(i & 511), 10, float(i & 511) + 8, 18, false);
        for (int i = 0; i < 10000; ++i) GR_Draw_Line_Width(float(i & 511), 30, float(i & 511) + 20, 40, 2);
        for (int i = 0; i < 10000; ++i) GR_Draw_Circle(float(i & 511), 60, 6, false);
        Graphics::Flush();
    };
    frame();
    const int64_t drawsBefore = device.draws;
    for (auto _ : state) frame();
    state.counters["draws_per_frame"] = double(device.draws - drawsBefore) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * 30000);
    Graphics_SetDevice(previous);
}
BENCHMARK(ShapesFrame)->Unit(benchmark::kMillisecond);

void FetchLoadedSlot(benchmark::State& state) {
    GR_Texture_Init();
    const int id = GR_Texture_Add(nullptr, 16, 16);
    // A slot with a texture of its own counts as loaded.
    static int s_fakeTexture;
    GR_Texture_Get_NoLoad(id)->pTexture = reinterpret_cast<Texture*>(&s_fakeTexture);
    for (auto _ : state) benchmark::DoNotOptimize(GR_Texture_Get(id));
    GR_Texture_Get_NoLoad(id)->pTexture = nullptr;
    GR_Texture_Init();
}
BENCHMARK(FetchLoadedSlot);

}  // namespace
