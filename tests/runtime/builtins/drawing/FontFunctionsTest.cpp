// The font built-ins: queries of filled and emptied slots, fonts added from
// sprites and replaced, the argument errors, and the antialias switch.
#include <memory>
#include <string>
#include <vector>

#include "runtime/builtins/drawing/FontFunctions.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontAdd.h"
#include "runtime/text/FontTable.h"
#include "tests/runtime/sprites/SpriteFixture.h"
#include "tests/support/builtins/AssetCall.h"

namespace {

using namespace assetcall;

// Calls the font built-ins by name and compares their answers with the font table behind them. The
// fixture loads one sprite, builds two fonts from it and deletes the second, so each test starts
// with a live slot and an emptied one. Slot numbers are fixed only because the table is cleared
// first, and fonts are passed both as tagged references and as bare slot numbers.
constexpr uint32_t kFontTag = 0x1000006u;

// Sprite 0: ten 8 x 12 frames. Fonts 0 (from the sprite, codes 48-57) and 1
// (emptied).
class FontBuiltins : public ResourceBuiltins {
protected:
    void SetUp() override {
        ResourceBuiltins::SetUp();
        Font_Init();
        std::vector<gamedata::TexturePageEntry> pages;
        // The frames lie side by side on the page: frame i starts at x = 8 * i, so frame 3 starts
        // at 24.
        for (int i = 0; i < 10; ++i) pages.push_back({int16_t(8 * i), 0, 8, 12, 0, 0, 8, 12, 8, 12, 0});
        gamedata::SpriteRecord digits = BitmapRecord("spr_digits", 8, 12, 10);
        // These are indices into the page entries above, one for each digit.
        digits.frames = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        sprites = std::make_unique<SpriteFile>(pages, std::vector<gamedata::SpriteRecord>{digits});
        sprites->Load();
        RValue f = Call("font_add_sprite", {Num(0), Num(48), Num(1), Num(2)});
        ASSERT_EQ(KIND_OF(&f), uint32_t(KIND_REF));
        EXPECT_EQ(TagOf(f), kFontTag);
        EXPECT_EQ(IndexOf(f), 0);
        RValue g = Call("font_add_sprite_ext", {Num(0), Str("ab"), Num(0), Num(0)});
        EXPECT_EQ(IndexOf(g), 1);
        // Adding and then deleting leaves slot 1 inside the table but empty, which is a different
        // case from index 9, beyond its end.
        EXPECT_EQ(Number("font_delete", {Ref(kFontTag, 1)}), 1);
    }
    void TearDown() override {
        Font_Init();
        // The antialias switch is a global that one test turns off, so it goes back to its default
        // here.
        g_FontAntialias = true;
        ResourceBuiltins::TearDown();
    }
    std::unique_ptr<SpriteFile> sprites;
};

TEST_F(FontBuiltins, QueriesOfAFontAndOfAnEmptiedSlot) {
    struct Case {
        const char* name;
        double live, emptied;
    } cases[] = {
        {"font_exists", 1, 0},     {"font_get_size", 12, 0},   {"font_get_bold", 0, 0},
        {"font_get_italic", 0, 0}, {"font_get_first", 32, -1}, {"font_get_last", 43, -1},
    };
    // The live font is asked for by reference and the emptied slot by bare number, which covers
    // both argument forms. An emptied slot answers with neutral values and raises nothing.
    for (const Case& c : cases) {
        EXPECT_EQ(Number(c.name, {Ref(kFontTag, 0)}), c.live) << c.name;
        EXPECT_EQ(Number(c.name, {Num(1)}), c.emptied) << c.name;
    }
    // The name is generated for the new font, while the font name is taken from the sprite.
    EXPECT_EQ(TextOf("font_get_name", {Ref(kFontTag, 0)}), "__newfont0");
    EXPECT_EQ(TextOf("font_get_fontname", {Num(0)}), "spr_digits");
    EXPECT_EQ(TextOf("font_get_name", {Num(1)}), "<undefined>");
    EXPECT_EQ(TextOf("font_get_fontname", {Num(1)}), "");
    // Outside the table: quiet and lenient answer, the others raise.
    EXPECT_EQ(Number("font_exists", {Num(9)}), 0);
    EXPECT_EQ(Number("font_exists", {Ref(0x1000001u, 0)}), 0);  // a sprite is no font
    EXPECT_EQ(TextOf("font_get_name", {Num(9)}), "<undefined>");
    // The size query converts its argument strictly, so an index past the table raises, whereas
    // font_exists and font_get_name answer quietly.
    EXPECT_NE(ErrorOf("font_get_size", {Num(9)}).find("invalid reference to (font)"), std::string::npos);
}

TEST_F(FontBuiltins, ArgumentErrorsChangeNothing) {
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* error;
    } cases[] = {
        {"font_add_sprite", {999, 32, 1, 1}, "Trying to create font from non-existing sprite."},
        {"font_replace_sprite", {1, 0, 32, 1, 1}, "Trying to replace non-existing font."},
        {"font_replace_sprite", {0, 5, 32, 1, 1}, "Trying to replace font from non-existing sprite."},
        {"font_delete", {1}, "Trying to delete non-existing font."},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Num(d));
        // Only part of the raised text is compared, so anything added around it does not matter.
        EXPECT_NE(ErrorOf(c.name, std::move(args)).find(c.error), std::string::npos) << c.name;
    }
    EXPECT_NE(ErrorOf("font_add_sprite_ext", {Num(3), Str("a"), Num(1), Num(1)})
                  .find("Trying to create font from non-existing sprite."),
              std::string::npos);
    EXPECT_NE(ErrorOf("font_replace_sprite_ext", {Num(0), Num(3), Str("a"), Num(1), Num(1)})
                  .find("Trying to replace font from non-existing sprite."),
              std::string::npos);
    // The count includes the emptied slot, so 2 means that the failed additions made no new slot.
    // Font 0 still has its old first code, so the failed replacements left it alone.
    EXPECT_EQ(Font_Number(), 2);
    EXPECT_EQ(Font_Data(0)->GetFirst(), 32);
}

TEST_F(FontBuiltins, ReplacingRebuildsTheFontInItsSlot) {
    // From code 65 the ten frames cover 'A' to 'J'. With proportional spacing off and a separation
    // of 1, each glyph is the full frame plus the gap: 8 + 1 = 9.
    EXPECT_EQ(Number("font_replace_sprite", {Ref(kFontTag, 0), Num(0), Num(65), Num(0), Num(1)}), 1);
    EXPECT_EQ(TextOf("font_get_name", {Num(0)}), "__newfont0");
    EXPECT_EQ(Font_Data(0)->GetGlyph('J', false)->w, 9);
    EXPECT_EQ(Font_Data(0)->GetShift('A'), 9);
    EXPECT_EQ(Number("font_replace_sprite_ext", {Num(0), Num(0), Str("xyz"), Num(1), Num(0)}), 1);
    // With proportional spacing on and no separation, the frame's width of 8 no longer counts and
    // the second character of the string measures 1.
    EXPECT_EQ(Font_Data(0)->GetGlyph('y', false)->w, 1);
}

TEST_F(FontBuiltins, FontsFromMissingFilesAndTheAntialiasSwitch) {
    RValue r = Call("font_add", {Str("no-such-font.ttf"), Num(12), Num(0), Num(0), Num(32), Num(127)});
    ASSERT_EQ(KIND_OF(&r), uint32_t(KIND_REF));
    EXPECT_EQ(TagOf(r), kFontTag);
    // A missing file raises no error. The result is still a font reference, but its index is -1,
    // and the reason goes to the console.
    EXPECT_EQ(IndexOf(r), -1);
    EXPECT_NE(builtincall::Console().find("FreeType :: unable to find font file no-such-font.ttf"), std::string::npos);
    EXPECT_EQ(Number("font_add_get_enable_aa", {}), 1);
    Call("font_add_enable_aa", {Num(0)});
    EXPECT_EQ(Number("font_add_get_enable_aa", {}), 0);
    // The setter writes the global itself, so the change would reach later tests if TearDown did
    // not undo it.
    EXPECT_FALSE(g_FontAntialias);
}

}  // namespace
