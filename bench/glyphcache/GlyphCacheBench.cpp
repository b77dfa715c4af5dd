// The glyph cache of fonts made from font files (DejaVu Sans at 20 points):
// glyphs rendered into the cache a second, and a frame whose text needs one
// slot more than the cache has, so that every glyph is rendered again on each
// pass (with a batch flush before each reuse). A null device draws.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/DrawStandIns.h"
#include "runtime/data/LoadSave.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/platform/Platform.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontAdd.h"
#include "runtime/text/FontGlyphCache.h"
#include "runtime/text/FontTable.h"

namespace fs = std::filesystem;

namespace {

using kt::bench::CountingDevice;

// A save area in the temporary folder holding the face, the font table
// started, the null device installed; all undone at the end.
class Setting {
public:
    Setting() {
        folder = fs::temp_directory_path() / ("kestova-glyphcache-" + std::to_string(getpid()));
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        Platform_ResetPrePends();
        const fs::path to = LoadSave::_GetSaveFileName("sans.ttf");
        fs::create_directories(to.parent_path());
        fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", to, fs::copy_options::overwrite_existing);
        previous = Graphics_SetDevice(&device);
        Font_Init();
    }
    ~Setting() {
        Font_Init();
        Graphics_SetDevice(previous);
        unsetenv("XDG_DATA_HOME");
        Platform_ResetPrePends();
        fs::remove_all(folder);
    }
    CountingDevice device;
    GraphicsDevice* previous = nullptr;
    fs::path folder;
};

std::vector<uint32_t> Line(const std::string& text) {
    std::vector<uint32_t> line(text.begin(), text.end());
    line.push_back(0);
    return line;
}

const char kDistinct[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Every glyph of the line rendered afresh: the slots are laid out again
// (which drops every cached glyph) before each pass.
void GlyphsRendered(benchmark::State& state) {
    Setting setting;
    g_nFontTextureSize = 1024;
    CFontKT* font = Font_Data(Font_Add("sans.ttf", 20, false, false, 32, 127));
    if (!font) {
        state.SkipWithError("DejaVu Sans could not be added");
        return;
    }
    const auto line = Line(kDistinct);
    font->Draw_String(0, 0, line.data(), 0xFFFFFF, 1);
    for (auto _ : state) {
        font->m_pGlyphCache->BuildGlyphSlotList();
        font->Draw_String(0, 0, line.data(), 0xFFFFFF, 1);
    }
    Graphics::Flush();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(line.size() - 1));
}
BENCHMARK(GlyphsRendered);

// A cache of n slots drawing n + 1 distinct glyphs in one frame, pass after
// pass: the least recently used slot is always the next glyph's.
void OneSlotTooFew(benchmark::State& state) {
    Setting setting;
    g_nFontTextureSize = 64;
    CFontKT* font = Font_Data(Font_Add("sans.ttf", 20, false, false, 32, 127));
    g_nFontTextureSize = 1024;
    if (!font) {
        state.SkipWithError("DejaVu Sans could not be added");
        return;
    }
    font->Draw_String(0, 0, Line(kDistinct).data(), 0xFFFFFF, 1);
    const int slots = font->m_pGlyphCache->numSlots;
    const auto line = Line(std::string(kDistinct).substr(0, size_t(slots + 1)));
    const int64_t draws = setting.device.draws;
    for (auto _ : state) font->Draw_String(0, 0, line.data(), 0xFFFFFF, 1);
    Graphics::Flush();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(line.size() - 1));
    state.counters["slots"] = slots;
    state.counters["flushes_per_glyph"] =
        double(setting.device.draws - draws) / double(std::max<int64_t>(1, int64_t(state.iterations()) * (slots + 1)));
}
BENCHMARK(OneSlotTooFew);

}  // namespace
