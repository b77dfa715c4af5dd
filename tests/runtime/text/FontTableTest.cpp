// The font table: "FONT" records of both layouts, damaged records, lookups by
// name, glyph and kerning lookup with the U+25AF fallback, and deleting and
// restoring the data file's fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/data/DataFileView.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontTable.h"
#include "tests/runtime/text/FontFixture.h"

using gamedata::FontRecord;

namespace {

// The one page the fonts here use, reached through page entry 0, which Record sets by default.
const std::vector<gamedata::TexturePageEntry> kPage = {{16, 8, 128, 64, 0, 0, 128, 64, 128, 64, 0}};

class FontTable : public ::testing::Test {
protected:
    // The font table is global, so it is set up anew after each test.
    void TearDown() override { Font_Init(); }
};

TEST_F(FontTable, CurrentLayoutReadsEveryField) {
    FontRecord r = Record("fnt_body", {Glyph('A', 7, 11, 8), Glyph('B', 6, 15, 8)});
    r.size = -12.0f;  // stored negative, read as its absolute value
    r.bold = true;
    // The range packs three values: the low 16 bits hold the first code (32), the next byte the
    // charset (1), and the top byte the antialias level plus one, so 3 is read as 2.
    r.range = 32 | (1u << 16) | (3u << 24);
    r.last = 300;
    r.scaleX = 0.5f;
    r.scaleY = 2.0f;
    r.ascenderOffset = 3;
    r.ascender = 12;
    r.sdfSpread = 8;
    FontFile file({r}, kPage);
    file.Load();
    ASSERT_EQ(Font_Number(), 1);
    const CFontKT* f = Font_Data(0);
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->GetSize(), 12.0f);
    EXPECT_TRUE(f->GetBold());
    EXPECT_FALSE(f->GetItalic());
    EXPECT_EQ(f->GetFirst(), 32);
    EXPECT_EQ(f->m_charset, 1);
    EXPECT_EQ(f->m_antialias, 2);
    EXPECT_EQ(f->GetLast(), 300);
    EXPECT_FLOAT_EQ(f->m_scaleX, 0.5f);
    EXPECT_FLOAT_EQ(f->m_scaleY, 2.0f);
    EXPECT_EQ(f->m_ascenderOffset, 3);
    EXPECT_EQ(f->m_ascender, 12);
    EXPECT_EQ(f->GetSDFSpread(), 8);
    EXPECT_TRUE(f->IsSDFRenderingEnabled());
    EXPECT_EQ(f->m_texWidth, 128);
    EXPECT_EQ(f->m_texHeight, 64);
    // GetName gives the face name, while Font_Name gives the record's own name, the one Font_Find
    // looks for.
    EXPECT_STREQ(f->GetName(), "fnt_body face");
    EXPECT_STREQ(Font_Name(0), "fnt_body");
    // Line height 0 in the record: the tallest glyph.
    EXPECT_EQ(f->m_lineHeight, 15);
    // The line height of 15 is multiplied by the vertical scale of 2.
    EXPECT_EQ(f->TextHeight(), 30);
}

TEST_F(FontTable, LineHeightFromTheRecordOrTheGlyphs) {
    FontRecord given = Record("given", {Glyph('A', 7, 11, 8)});
    given.lineHeight = 21;
    // The three records cover a stored height that wins over the glyphs, a height taken from the
    // tallest glyph, and a font with no glyphs, which gets 0.
    FontFile file({given, Record("computed", {Glyph('A', 7, 11, 8), Glyph('g', 7, 14, 8)}), Record("empty", {})},
                  kPage);
    file.Load();
    EXPECT_EQ(Font_Data(0)->m_lineHeight, 21);
    EXPECT_EQ(Font_Data(1)->m_lineHeight, 14);
    EXPECT_EQ(Font_Data(2)->m_lineHeight, 0);
}

TEST_F(FontTable, OlderLayoutReadsTheGlyphCountAtForty) {
    FontRecord r = Record("old", {Glyph('a', 5, 9, 6), Glyph('b', 5, 13, 6)});
    r.size = 14;
    r.ascenderOffset = 4;  // not written in this layout
    r.sdfSpread = 8;
    FontFile file({r}, kPage, 16);
    // Checks the written bytes first: the count sits at 40 here instead of 56, so the load below
    // really reads the older layout. One byte is enough for a count of 2.
    EXPECT_EQ(file.bytes[file.RecordOffset(0) + 40], 2);
    file.Load();
    CFontKT* f = Font_Data(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_numGlyphs, 2);
    EXPECT_FLOAT_EQ(f->GetSize(), 14.0f);
    // Fields this layout lacks must come out as 0, not as whatever bytes lie at their newer
    // places.
    EXPECT_EQ(f->m_ascenderOffset, 0);
    EXPECT_EQ(f->m_ascender, 0);
    EXPECT_FALSE(f->IsSDFRenderingEnabled());
    EXPECT_EQ(f->m_lineHeight, 13);
    EXPECT_EQ(f->GetShift('b'), 6);
}

TEST_F(FontTable, PackedRangeWithoutCharsetOrAntialiasKeepsThem) {
    struct Case {
        uint32_t range;
        int first, charset, antialias;
    };
    // In 0x0020041 the low half is 0x0041, or 65, the next byte gives charset 2, and the top byte
    // is 0. Top bytes 0 and 1 both mean antialias 0, so the value never goes below zero; a top
    // byte of 4 gives 3.
    for (const Case c : {Case{0x0000041u, 65, 0, 0}, Case{0x0020041u, 65, 2, 0}, Case{0x1000041u, 65, 0, 0},
                         Case{0x4000020u, 32, 0, 3}}) {
        FontRecord r = Record("f", {});
        r.range = c.range;
        FontFile file({r}, kPage);
        file.Load();
        const CFontKT* f = Font_Data(0);
        EXPECT_EQ(f->GetFirst(), c.first) << std::hex << c.range;
        EXPECT_EQ(f->m_charset, c.charset) << std::hex << c.range;
        EXPECT_EQ(f->m_antialias, c.antialias) << std::hex << c.range;
    }
}

TEST_F(FontTable, LookupsByIndexAndName) {
    // A record that is not present still takes up an index, so the fonts after it keep their
    // numbers.
    FontRecord empty;
    empty.present = false;
    FontFile file({Record("fnt_title", {}), empty, Record("fnt_body", {}), Record("fnt_body", {})}, kPage);
    file.Load();
    EXPECT_EQ(Font_Number(), 4);
    EXPECT_EQ(Font_Original_Number(), 4);
    // Font_Number counts slots, including the empty one, while CountFonts counts only the fonts
    // that exist.
    EXPECT_EQ(CountFonts(), 3);
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_EQ(Font_Data(1), nullptr);
    EXPECT_STREQ(Font_Name(1), "<undefined>");
    // Indices on either side of the table give the same placeholder as an empty slot, never a null
    // name.
    EXPECT_STREQ(Font_Name(-1), "<undefined>");
    EXPECT_STREQ(Font_Name(4), "<undefined>");
    EXPECT_EQ(Font_Find("fnt_body"), 2);  // the lowest index
    // Names are compared with case, so neither this spelling nor the next one matches.
    EXPECT_EQ(Font_Find("FNT_BODY"), -1);
    EXPECT_EQ(Font_Find("fnt_Title"), -1);
    std::vector<int> list;
    Font_List(list);
    EXPECT_EQ(list, (std::vector<int>{0, 2, 3}));
}

// A load that throws must leave the table as it was, so "kept" is looked up again after the
// damaged loads.
TEST_F(FontTable, DamagedRecordsAreLoadErrorsAndKeepThePreviousTable) {
    FontFile good({Record("kept", {Glyph('A', 7, 11, 8)})}, kPage);
    good.Load();
    ASSERT_EQ(Font_Find("kept"), 0);
    struct Damage {
        const char* what;
        uint32_t at;  // from the record
        uint32_t value;
    };
    // The places are those of the version 17 record: page entry at 28, glyph count at 56, first
    // glyph offset at 60. A count of 0x40000000 times 4 bytes per offset is exactly 2^32, which
    // wraps to 0 in 32-bit arithmetic, and 0xFFFFFFFF is -1 as a signed count. A glyph offset of 8
    // lies within the file but ahead of the chunk.
    for (const Damage d : {Damage{"glyph count", 56, 0x40000000u}, Damage{"negative glyph count", 56, 0xFFFFFFFFu},
                           Damage{"glyph offset", 60, 0x7FFFFFF0u}, Damage{"glyph offset before the chunk", 60, 8},
                           Damage{"page entry", 28, 0x7FFFFFF0u}}) {
        // A new file for each case keeps the damage to one field at a time.
        FontFile bad({Record("bad", {Glyph('A', 7, 11, 8)})}, kPage);
        bad.PutU32(bad.RecordOffset(0) + d.at, d.value);
        EXPECT_THROW(bad.Load(), DataFileError) << d.what;
        EXPECT_EQ(Font_Find("kept"), 0) << d.what;
        EXPECT_EQ(Font_Find("bad"), -1) << d.what;
    }
    // A glyph whose kerning pairs run past the chunk's end.
    FontFile kerning({Record("bad", {Glyph('A', 7, 11, 8)})}, kPage);
    uint32_t glyph;
    std::memcpy(&glyph, kerning.bytes.data() + kerning.RecordOffset(0) + 60, 4);
    const uint16_t pairs = 0x7FFF;
    // The 16-bit pair count is at 16 within the glyph. The glyph was written without pairs, so
    // 32767 of them reach far beyond the chunk.
    std::memcpy(kerning.bytes.data() + glyph + 16, &pairs, 2);
    EXPECT_THROW(kerning.Load(), DataFileError);
    // A record offset outside the chunk.
    FontFile outside({Record("bad", {})}, kPage);
    // The first list entry now points 8 bytes before the end of the file. That is still inside the
    // file, but past the font chunk, because the string chunk is written after it.
    outside.PutU32(outside.chunkOffset + 4, uint32_t(outside.bytes.size() - 8));
    EXPECT_THROW(outside.Load(), DataFileError);
    EXPECT_EQ(Font_Find("kept"), 0);
}

TEST_F(FontTable, MissingCodesFallBackToTheVerticalRectangle) {
    FontFile withBox({Record("box", {Glyph('A', 7, 11, 8), Glyph(0x25AF, 6, 11, 9)}),
                      Record("plain", {Glyph('A', 7, 11, 8)}), Record("empty", {})},
                     kPage);
    withBox.Load();
    CFontKT* box = Font_Data(0);
    EXPECT_EQ(box->GetGlyph('A', false)->ch, 'A');
    ASSERT_NE(box->GetGlyph('z', false), nullptr);
    EXPECT_EQ(box->GetGlyph('z', false)->ch, 0x25AF);
    // The width lookup takes the same fallback, so 'z' gets the rectangle's shift of 9.
    EXPECT_EQ(box->GetShift('z'), 9);
    // Without a rectangle glyph the lookup gives null, and callers have to expect that; GetShift
    // turns it into 0.
    EXPECT_EQ(Font_Data(1)->GetGlyph('z', false), nullptr);
    EXPECT_EQ(Font_Data(1)->GetGlyph(0x25AF, false), nullptr);
    EXPECT_EQ(Font_Data(2)->GetGlyph('A', false), nullptr);
    EXPECT_EQ(Font_Data(2)->GetShift('A'), 0);
}

// Glyphs are found by code however often a font's table is put in place
// again: a new table may lie where the old one lay, with as many glyphs.
TEST_F(FontTable, AFontGivenAnotherTableFindsThatTablesGlyphs) {
    // "ab" and "cd" have the same number of glyphs, so neither the count nor the address can tell
    // their tables apart. "wide" has codes on both sides of 0x80.
    FontFile file({Record("ab", {Glyph('A', 7, 11, 8), Glyph('B', 6, 11, 9)}),
                   Record("cd", {Glyph('C', 7, 11, 10), Glyph('D', 6, 11, 11)}),
                   Record("wide", {Glyph(' ', 7, 11, 3), Glyph('~', 7, 11, 4), Glyph(0xE9, 7, 11, 5)})},
                  kPage);
    file.Load();
    struct Case {
        int from;
        std::string codes;  // the codes the font then has, below 0x80
    };
    const Case cases[] = {{0, "AB"}, {1, "CD"}, {0, "AB"}, {2, " ~"}, {1, "CD"}};
    // One font object is used throughout, so anything it remembers from an earlier table would
    // show up as a wrong glyph.
    CFontKT font;
    for (const Case& c : cases) {
        font.Assign(*Font_Data(c.from));
        // Trying all 256 codes also catches glyphs left over from the previous table. None of
        // these fonts has the rectangle, so a missing code must give null.
        for (uint32_t code = 0; code < 0x100; ++code) {
            const ZVGlyph2* g = font.GetGlyph(code, false);
            // 0xE9 is checked by number because the codes string is used only below 0x80, where a
            // char's sign cannot matter.
            const bool has =
                (code < 0x80 && c.codes.find(char(code)) != std::string::npos) || (c.from == 2 && code == 0xE9);
            if (has) {
                ASSERT_NE(g, nullptr) << "code " << code << " from font " << c.from;
                EXPECT_EQ(g->ch, code);
            } else {
                EXPECT_EQ(g, nullptr) << "code " << code << " from font " << c.from;
            }
        }
    }
}

TEST_F(FontTable, KerningIsKeyedOnThePreviousCode) {
    // Pairs are stored with the right-hand glyph and keyed on the code before it: 'V' holds the
    // entry for "AV".
    FontFile file(
        {Record("k", {Glyph('A', 7, 11, 8), Glyph('V', 7, 11, 8, 0, 0, 0, {{'A', -2}, {'T', -1}, {'W', 3}})})}, kPage);
    file.Load();
    CFontKT* f = Font_Data(0);
    const ZVGlyph2* v = f->GetGlyph('V', false);
    EXPECT_FLOAT_EQ(f->GetKerning('A', v), -2.0f);
    EXPECT_FLOAT_EQ(f->GetKerning('T', v), -1.0f);
    EXPECT_FLOAT_EQ(f->GetKerning('W', v), 3.0f);
    EXPECT_FLOAT_EQ(f->GetKerning('B', v), 0.0f);
    // The order matters: "VA" finds nothing, because 'A' has no pairs of its own.
    EXPECT_FLOAT_EQ(f->GetKerning('V', f->GetGlyph('A', false)), 0.0f);
    // The shift of 8 and the kerning of -2 give 6. A code with neither a glyph nor a fallback,
    // like 'q' below, gives 0.
    EXPECT_EQ(f->GetShiftWithKerning('A', 'V'), 6);
    EXPECT_EQ(f->GetShiftWithKerning('A', 'q'), 0);
}

TEST_F(FontTable, DeletingAndRestoringTheDataFilesFonts) {
    FontFile file({Record("fnt_a", {Glyph('A', 7, 11, 8)}), Record("fnt_b", {Glyph('B', 7, 11, 8)})}, kPage);
    file.Load();
    // The pointer is kept to show that deleting an original only takes it out of its slot: the
    // restore must bring back this same object.
    CFontKT* original = Font_Data(0);
    EXPECT_TRUE(Font_Delete(0));
    // The slot is already empty, so a second delete reports false.
    EXPECT_FALSE(Font_Delete(0));
    EXPECT_FALSE(Font_Exists(0));
    EXPECT_EQ(Font_Find("fnt_a"), -1);
    // The index stays unused: the next font takes the next index.
    EXPECT_EQ(Font_Add(new CFontKT(), "fnt_run"), 2);
    EXPECT_EQ(Font_Number(), 3);
    // The original comes back alive, with its name.
    Font_Reset_to_Original(0);
    ASSERT_EQ(Font_Data(0), original);
    EXPECT_EQ(Font_Data(0)->GetShift('A'), 8);
    EXPECT_EQ(Font_Find("fnt_a"), 0);
    // Replacing an original slot and restoring it.
    CFontKT* replacement = new CFontKT();
    // From here the slot holds the replacement, and the original must survive to be restored.
    EXPECT_TRUE(Font_Replace(1, replacement));
    EXPECT_EQ(Font_Data(1), replacement);
    Font_Reset_to_Original(1);
    EXPECT_EQ(Font_Data(1)->GetShift('B'), 8);
    // Run-time slots are not originals.
    Font_Reset_to_Original(2);
    EXPECT_TRUE(Font_Exists(2));
    // This succeeds only if the reset above left the run-time font in its slot.
    EXPECT_TRUE(Font_Delete(2));
}

}  // namespace

namespace {

// Fonts are reached here through the function table that the texture group code is given, not by
// direct calls. The font from the data file is restored, and the one added at run time is deleted.
TEST_F(FontTable, ADeletedTextureGroupGivesItsFontsBack) {
    FontFile file({Record("fnt_a", {Glyph('A', 7, 11, 8)})}, kPage);
    file.Load();
    CFontKT* original = Font_Data(0);
    Font_Replace(0, new CFontKT());
    const int added = Font_Add(new CFontKT(), "fnt_run");
    TextureGroupAssetFunctions functions;
    Font_FillTextureGroupFunctions(functions);
    ASSERT_NE(functions.gameDataFontCount, nullptr);
    // Only the data file's font is counted, not the one added at run time, so the count separates
    // the indices to reset from those to delete.
    EXPECT_EQ(functions.gameDataFontCount(), 1);
    functions.resetFont(0);
    EXPECT_EQ(Font_Data(0), original);
    functions.deleteFont(added);
    EXPECT_FALSE(Font_Exists(added));
    // The font code fills in only its own entries and leaves the sprite ones unset.
    EXPECT_EQ(functions.resetSprite, nullptr);
}

}  // namespace
