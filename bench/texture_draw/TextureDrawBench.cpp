// Texture drawing into a null back end: a frame of 10,000 general draws of a
// page entry (one page, so one batch until it fills), the same turned, part
// draws of a trimmed entry, and a page-entry tiled draw over the view.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/support/DrawStandIns.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/VertexBatch.h"

namespace {

using kt::bench::CountingDevice;

// A page slot of 1024 x 1024 whose texture counts as loaded.
struct Page {
    Page() {
        GR_Texture_Init();
        id = GR_Texture_Add(nullptr, 1024, 1024);
        RTexture* t = GR_Texture_Get_NoLoad(id);
        // The address of an int serves purely as a non-null marker that makes the slot look
        // loaded. Nothing may dereference it as a Texture.
        t->pTexture = reinterpret_cast<Texture*>(&fake);
        // Scales page pixels to 0..1 coordinates: the entry's x of 64 becomes 0.0625.
        t->texelW = t->texelH = 1.0f / 1024;
        // A 30 x 40 image inside a 34 x 48 original, with a trimmed margin of 2 at each side and 4
        // above and below.
        entry = ZVTPageEntry{64, 128, 30, 40, 2, 4, 30, 40, 34, 48, static_cast<int16_t>(id)};
    }
    ~Page() {
        // The slot must let go of the fake pointer before the textures are initialised again, or
        // it could be treated as a real texture.
        GR_Texture_Get_NoLoad(id)->pTexture = nullptr;
        GR_Texture_Init();
    }
    int fake = 0;
    int id = -1;
    ZVTPageEntry entry{};
};

// range(0): 0 unturned, 1 turned.
void GeneralDraws(benchmark::State& state) {
    CountingDevice device;
    // The device is a local, so the previous one has to be put back before the function returns.
    GraphicsDevice* previous = Graphics_SetDevice(&device);
    INITIALIZE_Graphics_Draw();
    Page page;
    const float angle = state.range(0) ? 0.5f : 0.0f;
    for (auto _ : state) {
        // The origin (17, 24) is the centre of the 34 x 48 original. Masks keep positions in
        // range: i = 9999 draws at (783, 112).
        for (int i = 0; i < 10000; ++i)
            GR_Texture_Draw(&page.entry, 17, 24, float(i & 1023), float((i >> 4) & 511), 1.5f, 1.5f, angle, 0xFFFFFF,
                            1.0f);
        Graphics::Flush();
    }
    state.counters["draw_calls_per_frame"] = double(device.draws) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * 10000);
    Graphics_SetDevice(previous);
}
BENCHMARK(GeneralDraws)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void PartDraws(benchmark::State& state) {
    CountingDevice device;
    GraphicsDevice* previous = Graphics_SetDevice(&device);
    INITIALIZE_Graphics_Draw();
    Page page;
    for (auto _ : state) {
        // The source shifts by 0 to 7, so a part starts in the trimmed margin at 0 and inside the
        // image from 2 on. Its far edge, at most 27, stays within the image.
        for (int i = 0; i < 10000; ++i) {
            GR_Texture_Draw_Part(&page.entry, float(i & 7), 0, 20, 30, float(i & 1023), 10, 1, 1, 0, 0xFFFFFF, 1);
            GR_Texture_Draw_Part_Color(&page.entry, 0, float(i & 7), 20, 30, float(i & 1023), 50, 1, 1, 0, 0xFF, 0xFF00,
                                       0xFF0000, 0xFFFFFF, 1);
        }
        Graphics::Flush();
    }
    // Two draws for each of the 10,000 steps.
    state.SetItemsProcessed(state.iterations() * 20000);
    Graphics_SetDevice(previous);
}
BENCHMARK(PartDraws)->Unit(benchmark::kMillisecond);

void TiledEntryOverTheView(benchmark::State& state) {
    CountingDevice device;
    GraphicsDevice* previous = Graphics_SetDevice(&device);
    INITIALIZE_Graphics_Draw();
    Page page;
    // Covering this view with 34 x 48 tiles takes at least 57 columns and 23 rows.
    SetViewExtents(0, 0, 1920, 1080, 0);
    for (auto _ : state) {
        GR_Texture_Draw_Tiled(&page.entry, 0, 0, 5, 7, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1);
        Graphics::Flush();
    }
    state.counters["vertices_per_frame"] = double(device.vertices) / double(state.iterations());
    state.counters["draw_calls_per_frame"] = double(device.draws) / double(state.iterations());
    Graphics_SetDevice(previous);
}
BENCHMARK(TiledEntryOverTheView)->Unit(benchmark::kMicrosecond);

}  // namespace
