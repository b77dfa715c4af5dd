// Fonts in a whole data file: the "FONT" chunk reaches the font table through
// the module table during the data file's pass, in the layout of the file's
// format version, and a damaged font record fails the load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/GameHeader.h"
#include "runtime/graphics/Texture.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Language.h"
#include "runtime/run/startup/Options.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontTable.h"
#include "tests/runtime/text/FontFixture.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"

using namespace gamedata;

namespace {

// Every test builds a complete data file in memory and sends it through GetResolution and
// LoadGameData. The results land in global state such as the font table and g_wadVersion, so
// TearDown clears that state even when an assertion ends a test early.
class FontDataFile : public ::testing::Test {
protected:
    void SetUp() override { g_fInhibitDefaultOutput = true; }
    void TearDown() override {
        GameData_Reset();
        FINALIZE_Code_Function();
        CLangMan::Clear();
        Option_Quit();
        FINALIZE_Graphics_Texture();
        Font_Init();
        g_fInhibitDefaultOutput = false;
    }
    // The page entries are written before the fonts because WriteTpag fills the labels that
    // WriteFont takes.
    static std::vector<uint8_t> File(uint8_t version, const std::vector<FontRecord>& fonts) {
        GameDataWriter w;
        Gen8Header h;
        h.version = version;
        h.gameName = "Fonts";
        WriteGen8(w, h);
        std::vector<Label> labels;
        WriteTpag(w, {{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, 0}}, &labels);
        WriteFont(w, fonts, labels, version);
        w.stringChunk();
        return w.finish();
    }
    bool Load(std::vector<uint8_t>& file) {
        const uint32_t length = uint32_t(file.size());
        // GetResolution has to succeed first: the && keeps LoadGameData from running on a file it
        // refused.
        return GetResolution(file.data(), length) && LoadGameData(file.data(), length);
    }
};

TEST_F(FontDataFile, TheFontChunkFillsTheTableInTheFilesLayout) {
    for (uint8_t version : {uint8_t(17), uint8_t(16)}) {
        // The same record goes through both layouts, so any difference in the result comes from
        // the version alone.
        FontRecord r = Record("fnt_ui", {Glyph('A', 7, 11, 8), Glyph('B', 7, 12, 8)});
        r.sdfSpread = 8;
        std::vector<uint8_t> file = File(version, {r});
        ASSERT_TRUE(Load(file)) << int(version);
        EXPECT_EQ(g_wadVersion, version);
        ASSERT_EQ(Font_Find("fnt_ui"), 0) << int(version);
        const CFontKT* f = Font_Data(0);
        EXPECT_EQ(f->m_numGlyphs, 2);
        // The record sets no line height, so the taller glyph gives it: the larger of 11 and 12.
        EXPECT_EQ(f->m_lineHeight, 12);
        // The spread of 8 reaches the font only in the version 17 layout; version 16 leaves SDF
        // rendering off.
        EXPECT_EQ(f->IsSDFRenderingEnabled(), version > 16) << int(version);
        EXPECT_EQ(f->m_texWidth, 64);
        // TearDown runs once after the whole loop, so the first version's data is dropped here
        // before the second load.
        GameData_Reset();
        FINALIZE_Code_Function();
    }
}

TEST_F(FontDataFile, ADamagedFontRecordFailsTheLoad) {
    std::vector<uint8_t> file = File(17, {Record("fnt_ui", {Glyph('A', 7, 11, 8)})});
    // The glyph count of the record (its offset is the chunk's first list entry).
    const std::string tag = "FONT";
    // This finds the start of the tag. The tag, the chunk length and the record count take 4 bytes
    // each, so the first list entry lies at 12.
    const auto at = std::search(file.begin(), file.end(), tag.begin(), tag.end()) - file.begin();
    uint32_t record;
    std::memcpy(&record, file.data() + at + 12, 4);
    const uint32_t count = 1000000;
    // The list entry is an offset from the start of the file, and 56 is the place of the glyph
    // count in a version 17 record.
    std::memcpy(file.data() + record + 56, &count, 4);
    EXPECT_FALSE(Load(file));
}

}  // namespace
