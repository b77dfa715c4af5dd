// One run of the font file reader over arbitrary bytes.
#include "tools/fuzz/font/FuzzFont.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/data/LoadSave.h"
#include "runtime/graphics/Texture.h"
#include "runtime/platform/Platform.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontAdd.h"
#include "runtime/text/FontGlyphCache.h"
#include "runtime/text/FontTable.h"

namespace {

constexpr const char* kFontName = "fuzz_font.ttf";
// Few enough that no cache slot is taken twice in one frame.
constexpr int kGlyphsRendered = 8;

// The save area lives in a folder of its own for the whole run.
void PrepareOnce() {
    static const bool s_ready = [] {
        g_fInhibitDefaultOutput = true;
        if (!std::getenv("XDG_DATA_HOME")) {
            char pattern[] = "/tmp/kestova-fuzzfont-XXXXXX";
            if (const char* dir = mkdtemp(pattern)) setenv("XDG_DATA_HOME", dir, 1);
            Platform_ResetPrePends();
        }
        Font_Init();
        return true;
    }();
    (void)s_ready;
}

}  // namespace

int FuzzFontOnce(const uint8_t* data, size_t size) {
    PrepareOnce();
    if (size > (1u << 20)) return 0;
    for (int style = 0; style < 4; ++style) FindFaceIndex(data, long(size), style);

    const std::filesystem::path path = LoadSave::_GetSaveFileName(std::string(kFontName));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    GR_Texture_Init();
    int valid = 0;
    struct Shape {
        float size;
        int first, last;
    };
    for (const Shape& s : {Shape{12, 32, 127}, Shape{48, 0, 255}}) {
        auto font = std::make_unique<CFontKT>(kFontName, s.size, false, false, s.first, s.last);
        if (!font->m_valid) continue;
        ++valid;
        // The first glyphs are rendered into the cache, as drawing them would.
        for (int i = 0; i < font->m_numGlyphs && i < kGlyphsRendered; ++i) FontCache_Touch(*font, i);
    }
    GR_Texture_End();
    std::filesystem::remove(path);
    return valid;
}
