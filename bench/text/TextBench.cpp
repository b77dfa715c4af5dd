// Text into the vertex batch: Draw_String glyphs a second (six vertices each,
// a null device drawing the batches), and splitting plus measuring 10 KB of
// text wrapped at 200 and 800 pixels; the memory allocated while doing so.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/DrawStandIns.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontTable.h"
#include "runtime/text/GraphicsText.h"

namespace {

using kt::bench::CountingDevice;

// Printable ASCII words of 2-9 letters separated by spaces.
std::string Words(size_t bytes) {
    std::string text;
    uint32_t seed = 12345;
    while (text.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        const int length = 2 + int((seed >> 16) % 8);
        for (int i = 0; i < length; ++i) text += char('a' + (seed >> (i + 3)) % 26);
        text += ' ';
    }
    return text;
}

void DrawStringGlyphs(benchmark::State& state) {
    CountingDevice device;
    GraphicsDevice* previous = Graphics_SetDevice(&device);
    Texture texture{};
    const int page = GR_Texture_Add(&texture, 256, 128);
    ZVTPageEntry entry{0, 0, 256, 128, 0, 0, 256, 128, 256, 128, int16_t(page)};
    CFontKT font(Font_builtin);
    font.m_pTPE = &entry;
    std::vector<uint32_t> line;
    for (uint32_t c : Words(100)) line.push_back(c);
    line.resize(100);
    line.push_back(0);
    auto frame = [&] {
        for (int i = 0; i < 100; ++i) font.Draw_String(0, float(i * 21), line.data(), 0xFFFFFF, 1);
        Graphics::Flush();
    };
    frame();
    const uint64_t total = MemoryManager::m_Total;
    for (auto _ : state) frame();
    state.SetItemsProcessed(int64_t(state.iterations()) * 100 * 100);
    state.counters["allocated_bytes"] = double(MemoryManager::m_Total - total);
    font.m_pTPE = nullptr;
    // The stand-in texture is no back-end texture: the slot lets go of it first.
    GR_Texture_Get_NoLoad(page)->pTexture = nullptr;
    GR_Texture_Free(page);
    Graphics_SetDevice(previous);
}
BENCHMARK(DrawStringGlyphs);

void SplitAndMeasure(benchmark::State& state) {
    const std::string text = Words(10 * 1024);
    const int width = int(state.range(0));
    GR_Text_Set_Font(-1);
    benchmark::DoNotOptimize(GR_Text_Width(text.c_str(), -1, width, 0));
    const uint64_t total = MemoryManager::m_Total;
    for (auto _ : state) benchmark::DoNotOptimize(GR_Text_Width(text.c_str(), -1, width, 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["allocated_bytes"] = double(MemoryManager::m_Total - total);
}
BENCHMARK(SplitAndMeasure)->ArgName("width")->Arg(200)->Arg(800);

}  // namespace
