// The text and font built-ins: font and alignment state, measuring with
// clamped numbers, the font inspection errors and effect settings, and the
// graphics registration table.
#include <climits>
#include <string>
#include <vector>

#include "runtime/builtins/drawing/GraphicFunctions.h"
#include "runtime/builtins/drawing/TextFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontTable.h"
#include "runtime/text/GraphicsText.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;

// The upper 32 bits of a font reference, compared against RefTagOf below.
constexpr uint32_t kFontTag = 0x01000006u;

// The tests share the process-wide text state and font table, so every test adds the fonts it
// needs and leaves both reset.
class TextFunctions : public BuiltinCallTest {
protected:
    // The selected font and alignment are reset along with the table, so the next test doesn't
    // start with an id of a font that is gone.
    void TearDown() override {
        GR_Text_ResetToDefault();
        Font_Init();
        BuiltinCallTest::TearDown();
    }
    // A font of the table that is not rendered at run time.
    static int AddFont() {
        // Only the line height is set, so every other value the tests read from this font, such as
        // its size of 12, is the constructor's default. The pointer is handed to the table, and no
        // test deletes the object itself.
        auto* f = new CFontKT();
        f->m_lineHeight = 13;
        return Font_Add(f, "fnt_test");
    }
    // A reference holds its index in the low 32 bits, read as signed so that "no font" comes out
    // as -1, and its kind in the upper 32.
    static int RefIndexOf(const RValue& v) { return int32_t(uint32_t(v.v64)); }
    static uint32_t RefTagOf(const RValue& v) { return uint32_t(uint64_t(v.v64) >> 32); }
};

// Only 1 and 2 are kept. Anything else is stored as 0, not clamped to the nearest valid value: 3
// reads back as 0, not 2.
TEST_F(TextFunctions, AlignmentOutsideItsValuesIsLeftAndTop) {
    for (double v : {-1.0, 3.0, 5.0, 1.0, 2.0}) {
        Call(F_DrawSetHAlign, {Num(v)});
        Call(F_DrawSetVAlign, {Num(v)});
        const double expected = (v == 1.0 || v == 2.0) ? v : 0.0;
        EXPECT_EQ(Number(F_DrawGetHAlign, {}), expected) << v;
        EXPECT_EQ(Number(F_DrawGetVAlign, {}), expected) << v;
    }
    // The direct setters apply the same rule as the built-ins: 2 is kept and 7 becomes 0.
    ZVKTL_draw_set_halign(2);
    ZVKTL_draw_set_valign(7);
    EXPECT_EQ(GR_Text_Get_HAlign(), 2);
    EXPECT_EQ(GR_Text_Get_VAlign(), 0);
}

// Ids past the end and negative ones alike read back as -1. The result is still a font reference,
// so a script can pass it straight back to the setter.
TEST_F(TextFunctions, AnUnknownFontSelectsTheBuiltInFont) {
    const int font = AddFont();
    Call(F_DrawSetFont, {Num(font)});
    RValue r = Call(F_DrawGetFont, {});
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_REF));
    EXPECT_EQ(RefTagOf(r), kFontTag);
    EXPECT_EQ(RefIndexOf(r), font);
    // A valid font was selected before the loop, so reading -1 shows that a bad id replaces the
    // selection and doesn't leave the old font in place.
    for (double bad : {999.0, -1.0, -50.0}) {
        Call(F_DrawSetFont, {Num(bad)});
        r = Call(F_DrawGetFont, {});
        EXPECT_EQ(RefTagOf(r), kFontTag) << bad;
        EXPECT_EQ(RefIndexOf(r), -1) << bad;
    }
    ZVKTL_draw_set_font(font);
    EXPECT_EQ(GR_Text_Get_Font(), font);
}

TEST_F(TextFunctions, MeasuringInTheBuiltInFont) {
    EXPECT_EQ(Number(F_StringWidth, {Str("")}), 0);
    EXPECT_EQ(Number(F_StringHeight, {Str("")}), 0);
    EXPECT_EQ(Number(F_StringWidth, {Str("Tovarin")}), 63);
    EXPECT_EQ(Number(F_StringHeight, {Str("T")}), 21);
    EXPECT_EQ(Number(F_StringHeight, {Str("a\nb")}), 42);
    // Numbers are text too.
    EXPECT_EQ(Number(F_StringWidth, {Num(12)}), 18);
    // Separation 1e12 and width -1e12 clamp to the 32-bit range: no wrapping.
    EXPECT_EQ(Number(F_StringWidthExt, {Str("ab cd ef"), Num(0), Num(-1e12)}), 72);
    // A negative width turns wrapping off, so all eight characters stay on one line: 8 * 9 = 72.
    // The huge separation has no effect on the width.
    EXPECT_EQ(Number(F_StringWidthExt, {Str("ab cd ef"), Num(1e12), Num(-5)}), 72);
    // "ab cd" would need 5 * 9 = 45, more than 30, so every word gets its own line. The widest is
    // 2 * 9 = 18, and the three lines make the height 3 * 21 = 63.
    EXPECT_EQ(Number(F_StringWidthExt, {Str("ab cd ef"), Num(-1), Num(30)}), 18);
    EXPECT_EQ(Number(F_StringHeightExt, {Str("ab cd ef"), Num(-1), Num(30)}), 63);
    // The separation is already capped at INT_MAX and three lines need it more than once, so the
    // sum itself must stop at INT_MAX as well and not wrap round to a negative height.
    EXPECT_EQ(Number(F_StringHeightExt, {Str("ab cd ef"), Num(1e12), Num(30)}), INT_MAX);
    EXPECT_EQ(ToInt32Capped(-1e12), INT_MIN);
    EXPECT_EQ(ToInt32Capped(1e12), INT_MAX);
    // The fraction is cut off towards zero; rounding down would give -8.
    EXPECT_EQ(ToInt32Capped(-7.9), -7);
}

TEST_F(TextFunctions, FontInspectionErrors) {
    const int font = AddFont();
    struct Case {
        BuiltinFn f;
        std::vector<double> args;
        std::string error;
    };
    // Read after AddFont, so the count in the expected message includes the font just added.
    const std::string max = " max is " + std::to_string(Font_Number());
    for (const Case& c : {
             Case{F_FontGetBaseUV, {-1, 0}, "argument 1 invalid reference to (font) - requested -1" + max},
             Case{F_FontGetTexture, {5}, "argument 1 invalid reference to (font) - requested 5" + max},
             Case{F_FontSdfSpread,
                  {double(font), 8},
                  "font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()"},
             Case{F_FontEnableSdf,
                  {double(font), 1},
                  "font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype "
                  "fonts added using font_add()"},
             Case{F_FontEnableEffects, {9, 1}, "font_enable_effects() - font not found"},
         }) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        const std::string error = ErrorOf(c.f, args);
        // Looks for the message inside the error text, so anything printed around it doesn't
        // matter.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // After the delete the errors change from an invalid reference to a font that doesn't exist:
    // the id is still within the table's range, but its slot is empty.
    Font_Delete(font);
    EXPECT_EQ(ErrorOf(F_FontGetTexture, {Num(font)}), "trying to get texture from non-existing font");
    EXPECT_EQ(ErrorOf(F_FontGetSdfSpread, {Num(font)}), "font_get_sdf_spread() - font not found");
}

// Members present in the struct overwrite the font's settings and absent ones leave them alone.
// Thickness 100 comes down to 32 and glow alpha -3 goes up to 0, while a shadow offset of -200 is
// kept because offsets may be negative.
TEST_F(TextFunctions, EffectSettingsAreClampedAndKeptWhenNotGiven) {
    const int font = AddFont();
    RValue params = Undef();
    JS_StandardBuiltInObjectConstructor(params, nullptr, nullptr, 0, nullptr);
    params.pObj->Add("thickness", 100.0, 0);
    params.pObj->Add("glowAlpha", -3.0, 0);
    params.pObj->Add("outlineColor", 255.0, 0);
    params.pObj->Add("dropShadowOffsetX", -200.0, 0);
    params.pObj->Add("glowEnable", true, 0);
    Call(F_FontEnableEffects, {Num(font), Bool(true), params});
    // A reference into the font, not a copy, so the checks after the later calls see the current
    // settings. It is valid only while the font stays in the table.
    const FontEffectParams& p = Font_Data(font)->m_effectParams;
    EXPECT_TRUE(p.enabled);
    EXPECT_FLOAT_EQ(p.thickness, 32.0f);
    EXPECT_FLOAT_EQ(p.glowAlpha, 0.0f);
    EXPECT_EQ(p.outlineColour, 255u);
    EXPECT_FLOAT_EQ(p.dropShadowOffsetX, -200.0f);
    EXPECT_TRUE(p.glowEnabled);
    EXPECT_FLOAT_EQ(p.glowEnd, 32.0f);  // not given: kept
    // A number as the third argument switches without touching the settings.
    Call(F_FontEnableEffects, {Num(font), Bool(false), Num(7)});
    EXPECT_FALSE(p.enabled);
    EXPECT_FLOAT_EQ(p.thickness, 32.0f);
    // A null struct leaves them as they are.
    Font_Data(font)->SetEffectParams(nullptr);
    EXPECT_FLOAT_EQ(p.thickness, 32.0f);
}

// The values come from the constructor's defaults, since AddFont sets none of them. A font without
// a sprite still reports a sprite reference, with index -1.
TEST_F(TextFunctions, FontInfoDescribesTheFont) {
    const int font = AddFont();
    RValue info = Call(F_FontGetInfo, {Num(font)});
    ASSERT_EQ(KIND_OF(&info), uint32_t(KIND_STRUCT));
    RValue* size = info.pObj->FindValue("size");
    ASSERT_NE(size, nullptr);
    EXPECT_DOUBLE_EQ(size->val, 12.0);
    RValue* sprite = info.pObj->FindValue("spriteIndex");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(KIND_OF(sprite), uint32_t(KIND_REF));
    EXPECT_EQ(RefIndexOf(*sprite), -1);
    RValue* effects = info.pObj->FindValue("effectParams");
    ASSERT_NE(effects, nullptr);
    ASSERT_EQ(KIND_OF(effects), uint32_t(KIND_STRUCT));
    RValue* glowEnd = effects->pObj->FindValue("glowEnd");
    ASSERT_NE(glowEnd, nullptr);
    EXPECT_DOUBLE_EQ(glowEnd->val, 32.0);
    // Whether effects are switched on is not part of effectParams, which holds only the settings.
    EXPECT_FALSE(effects->pObj->HasValue("enabled"));
    // The pointers found above point into this struct, so it is released only after the last of
    // them has been read. Asking about the deleted font then gives undefined, not a struct.
    FREE_RValue(&info);
    Font_Delete(font);
    RValue none = Call(F_FontGetInfo, {Num(font)});
    EXPECT_EQ(KIND_OF(&none), uint32_t(KIND_UNDEFINED));
}

TEST_F(TextFunctions, FontInfoListsEveryGlyphByItsCharacter) {
    // Code 0 (named by its place), "A" kerned after U+AC00, and U+AC00.
    static const int16_t kPairs[] = {int16_t(0xAC00), -3};
    // Read by position: character, x, y, width, height, shift, offset, number of kerning pairs,
    // and the pairs. The expected member values for "A" below follow this order.
    static const ZVEmbeddedGlyph kGlyphs[] = {
        {0, 0, 0, 0, 0, 5, 0, 0, nullptr},
        {65, 10, 20, 7, 9, 8, 1, 1, kPairs},
        {0xAC00, 30, 20, 12, 12, 13, -1, 0, nullptr},
    };
    const ZVEmbeddedFont data{"fnt_glyphs", "Glyphs", 10, 0, 0, 32, 0xAC00, 1, 1, 3, kGlyphs, 1, 0, nullptr};
    const int font = Font_Add(new CFontKT(data), "fnt_glyphs");
    RValue info = Call(F_FontGetInfo, {Num(font)});
    ASSERT_EQ(KIND_OF(&info), uint32_t(KIND_STRUCT));
    RValue* glyphs = info.pObj->FindValue("glyphs");
    ASSERT_NE(glyphs, nullptr);
    ASSERT_EQ(KIND_OF(glyphs), uint32_t(KIND_STRUCT));
    // A character of code 0 would end its own name at once, so this glyph is listed as "NP0", from
    // its place in the table.
    EXPECT_TRUE(glyphs->pObj->HasValue("NP0"));
    RValue* a = glyphs->pObj->FindValue("A");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(KIND_OF(a), uint32_t(KIND_STRUCT));
    // A missing member is recorded as -999, which makes the comparison fail with a readable list
    // and avoids following a null pointer.
    std::vector<double> fields;
    for (const char* k : {"char", "x", "y", "w", "h", "shift", "offset", "yoffset"})
        fields.push_back(a->pObj->FindValue(k) ? a->pObj->FindValue(k)->val : -999);
    EXPECT_EQ(fields, (std::vector<double>{65, 10, 20, 7, 9, 8, 1, 0}));
    RValue* kerning = a->pObj->FindValue("kerning");
    ASSERT_NE(kerning, nullptr);
    ASSERT_EQ(KIND_OF(kerning), uint32_t(KIND_ARRAY));
    ASSERT_EQ(kerning->pRefArray->m_length, 2);
    // The pair is stored in signed 16 bits, where 0xAC00 is -21504. The script has to see 44032,
    // so the code must be read back as unsigned, while the adjustment of -3 keeps its sign.
    EXPECT_EQ(kerning->pRefArray->m_items[0].val, double(0xAC00)) << "the previous character as a 16-bit code";
    EXPECT_EQ(kerning->pRefArray->m_items[1].val, -3);
    // The name is the character in UTF-8: U+AC00 becomes the three bytes EA B0 80.
    RValue* hangul = glyphs->pObj->FindValue("\xEA\xB0\x80");
    ASSERT_NE(hangul, nullptr);
    EXPECT_EQ(hangul->pObj->FindValue("kerning"), nullptr) << "no pairs, no member";
    FREE_RValue(&info);
}

using GraphicRegistration = builtincall::WithFamilies<BuiltinCallTest, InitGraphicFunctions>;

// Each row must be found under its name with its own handler and argument count. Ids have to rise
// from row to row, which pins the registration order and also catches a row that resolves to an
// earlier function.
TEST_F(GraphicRegistration, EveryRowResolvesInOrderWithItsCount) {
    int previous = -1;
    for (const GraphicFunctionRow& row : GraphicFunctionRows()) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(row.name, &id)) << row.name;
        EXPECT_EQ(the_functions[id].f_routine, row.handler) << row.name;
        EXPECT_EQ(the_functions[id].f_argnumb, row.argc) << row.name;
        EXPECT_GT(id, previous) << row.name;
        previous = id;
    }
    struct Count {
        const char* name;
        int argc;
    };
    // Counts written out by hand, independent of the table: the loop above compares the table with
    // itself and would accept a wrong count in a row.
    for (const Count c :
         {Count{"draw_text", 3}, Count{"draw_text_ext_transformed_colour", 13}, Count{"font_enable_effects", 2},
          Count{"texturegroup_add", 3}, Count{"string_width_ext", 3}}) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(c.name, &id)) << c.name;
        EXPECT_EQ(the_functions[id].f_argnumb, c.argc) << c.name;
    }
    // The two spellings share one handler.
    for (const char* colour : {"draw_text_colour", "draw_text_transformed_colour", "draw_text_ext_colour",
                               "draw_text_ext_transformed_colour"}) {
        // Swaps the six letters of "colour" for "color" wherever they stand in the name, so
        // draw_text_colour is paired with draw_text_color. The two have separate ids but the same
        // routine.
        std::string color = colour;
        color.replace(color.find("colour"), 6, "color");
        int a = -1, b = -1;
        ASSERT_TRUE(Code_Function_Find(colour, &a));
        ASSERT_TRUE(Code_Function_Find(color.c_str(), &b));
        EXPECT_NE(a, b);
        EXPECT_EQ(the_functions[a].f_routine, the_functions[b].f_routine) << colour;
    }
}

// The fixture has already registered the whole table, so the second pass has to fail on its very
// first row, and the message must name that row.
TEST_F(GraphicRegistration, ASecondRegistrationStopsAtTheFirstName) {
    try {
        InitGraphicFunctions();
        // Reached only if the call returns normally, which would mean the duplicate went
        // unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.message(), std::string("Function_Add being called twice for the same function name ") +
                                   GraphicFunctionRows().front().name);
    }
}

}  // namespace
