// The colour built-ins: colour values and the draw colour and alpha, the
// clear checks, circle precision, pixel conversion and the registration rows.
#include <cstring>
#include <string>

#include "runtime/builtins/drawing/ColourFunctions.h"
#include "runtime/builtins/drawing/GraphicFunctions.h"
#include "runtime/graphics/Primitives.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;

// Fixture for the colour tests: it sets up the drawing state after the base fixture, since the
// draw colour and alpha live on between calls.
class ColourFunctions : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        INITIALIZE_Graphics_Draw();
    }
    // The numbers of an array value.
    static std::vector<double> Numbers(const RValue& v) {
        std::vector<double> out;
        // A value that is no array gives an empty list, so a wrong kind fails the comparison
        // instead of being read through an array pointer.
        if (KIND_OF(&v) != KIND_ARRAY) return out;
        for (int32_t i = 0; i < v.pRefArray->m_length; ++i) out.push_back(v.pRefArray->m_items[i].val);
        return out;
    }
};

TEST_F(ColourFunctions, ColourValuesAreBuiltAndTakenApart) {
    struct Case {
        BuiltinFn f;
        std::vector<double> args;
        double expected;
    };
    // Colours are red + green * 256 + blue * 65536. Merging works per channel: 0xFF and 0xFF00 at
    // 0.25 give red 191.25, rounded to 191, and green 63.75, rounded to 64. Hue, saturation and
    // value run from 0 to 255, so hue 85 is 120 degrees, pure green, and 170 is 240 degrees.
    const Case cases[] = {
        {F_MakeColorRGB, {0, 300, 0}, 76800},  // no channel masked: green spills into blue
        {F_MakeColorRGB, {256, 0, 0}, 256},
        {F_MakeColorRGB, {10, 20, 30}, 10 + 20 * 256 + 30 * 65536},
        {F_MergeColor, {6, 7, 0.5}, 6},     // 6.5 rounds half to even
        {F_MergeColor, {0, 200, 1.5}, 44},  // 300 kept to its 8 bits
        {F_MergeColor, {0xFF, 0xFF00, 0.25}, 191 + 64 * 256},
        {F_ColorGetRed, {0x123456}, 0x56},
        {F_ColorGetGreen, {0x123456}, 0x34},
        {F_ColorGetBlue, {0x123456}, 0x12},
        {F_ColorGetValue, {0x00FF80}, 255},
        {F_ColorGetSaturation, {0xFFFFFF}, 0},
        {F_ColorGetHue, {0xFF0000}, 170},  // pure blue: 240 degrees
        {F_MakeColorHSV, {0, 255, 255}, 255},
        {F_MakeColorHSV, {85, 255, 400}, 0xFF00},  // value clamped to 255
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        // The tolerance is far below one channel step, so an off-by-one result still fails.
        EXPECT_NEAR(Number(c.f, args), c.expected, 1e-3) << c.args[0] << ", " << c.args[1];
    }
    EXPECT_EQ(ZVKTL_make_color_rgb(0, 300, 0), 76800);
    // The direct forms take a wider integer; the 0x7F above the 24 colour bits must not leak into
    // any channel, blue least of all.
    EXPECT_EQ(ZVKTL_color_get_red(0x7F123456LL), 0x56);
    EXPECT_EQ(ZVKTL_color_get_green(0x7F123456LL), 0x34);
    EXPECT_EQ(ZVKTL_color_get_blue(0x7F123456LL), 0x12);
}

TEST_F(ColourFunctions, DrawColourAndAlphaKeepEachOther) {
    Call(F_DrawSetAlpha, {Num(0.3)});
    // Alpha is held as one byte, so a script reads back the stored step and not what it set: 0.3 *
    // 255 is about 76.5, kept as 76.
    EXPECT_DOUBLE_EQ(Number(F_DrawGetAlpha, {}), 76.0 / 255.0);
    // The top byte 0x7F sits where alpha is stored. Setting a colour must drop it, or the alpha
    // set before would be lost.
    Call(F_DrawSetColor, {Num(double(0x7F00FF00))});
    EXPECT_EQ(Number(F_DrawGetColor, {}), double(0x00FF00));
    EXPECT_DOUBLE_EQ(Number(F_DrawGetAlpha, {}), 76.0 / 255.0);
    // Alpha fills the top byte (76 is 0x4C) and the colour the 24 bits below it.
    EXPECT_EQ(Draw_Color, 0x4C00FF00u);
    // Values above 1 are clamped before packing; 1.5 * 255 is 382, which does not fit the byte.
    Call(F_DrawSetAlpha, {Num(1.5)});
    EXPECT_EQ(Number(F_DrawGetAlpha, {}), 1.0);
    EXPECT_EQ(Number(F_DrawGetColor, {}), double(0x00FF00));
    Call(F_DrawSetAlpha, {Num(0.5)});
    // 127.5 becomes 127, which shows that the fraction is cut off: rounding half to even would
    // give 128.
    EXPECT_DOUBLE_EQ(Number(F_DrawGetAlpha, {}), 127.0 / 255.0);
}

TEST_F(ColourFunctions, CirclePrecisionIsAMultipleOfFourWithinBounds) {
    // Read before any set call, so this is the starting value.
    EXPECT_EQ(Number(F_DrawGetCirclePrecision, {}), 24);
    // The value is held between 4 and 64 and rounded down to a multiple of 4: 47 gives 44 and not
    // the nearer 48, while 3 and -5 are raised to 4. Only the first pair names its type; the
    // others take it from there.
    for (auto [set, got] : {std::pair{3, 4}, {47, 44}, {65, 64}, {7, 4}, {30, 28}, {100, 64}, {-5, 4}}) {
        Call(F_DrawSetCirclePrecision, {Num(set)});
        EXPECT_EQ(Number(F_DrawGetCirclePrecision, {}), got) << set;
    }
}

TEST_F(ColourFunctions, ClearArgumentChecks) {
    EXPECT_EQ(ErrorOf(F_DrawClearExt, {}), "");
    EXPECT_EQ(ErrorOf(F_DrawClearExt, {Num(0xFF)}),
              "draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
    // An explicit undefined counts the same as an argument left out.
    EXPECT_EQ(ErrorOf(F_DrawClearExt, {Num(0xFF), Undef()}),
              "draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
    EXPECT_EQ(ErrorOf(F_DrawClearExt, {Undef(), Num(1)}),
              "draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
    // Colour and alpha may both be undefined while later arguments are given; only one without the
    // other is an error.
    EXPECT_EQ(ErrorOf(F_DrawClearExt, {Undef(), Undef(), Num(1), Num(0)}), "");
    EXPECT_EQ(ErrorOf(F_DrawClearDepth, {}), "draw_clear_depth() - should be passed a single parameter");
    EXPECT_EQ(ErrorOf(F_DrawClearDepth, {Num(1), Num(2)}), "draw_clear_depth() - should be passed a single parameter");
    EXPECT_EQ(ErrorOf(F_DrawClearStencil, {}), "draw_clear_stencil() - should be passed a single parameter");
    EXPECT_EQ(ErrorOf(F_DrawPath, {Num(9999), Num(0), Num(0), Bool(true)}), "Trying to drawn non-existing path.");
}

TEST_F(ColourFunctions, ReadBackPixelsConvertByFormat) {
    RValue r = Undef();
    const uint8_t rgba4[2] = {0x0F, 0x0F};  // 0x0F0F: red from bits 8-11, blue from bits 0-3
    EXPECT_EQ(ConvertSurfColToRValue(&r, rgba4, 11), 1);
    // Each 4-bit channel is widened to 8 bits, 0xF to 0xFF, so red and blue give 255 + 255 * 65536
    // = 16711935. The two bytes are equal, so this case says nothing about byte order.
    EXPECT_EQ(r.val, 16711935.0);
    const uint8_t rgba8[4] = {1, 2, 3, 200};
    EXPECT_EQ(ConvertSurfColToRValue(&r, rgba8, 6), 1);
    // With 200 in the top byte the value exceeds a signed 32-bit integer, so it must be converted
    // as unsigned: 3355640321, not a negative number.
    EXPECT_EQ(r.val, double(1u | 2u << 8 | 3u << 16 | 200u << 24));
    const uint8_t rg8[2] = {0x34, 0x12};
    EXPECT_EQ(ConvertSurfColToRValue(&r, rg8, 13), 1);
    // Two-byte pixels are read low byte first; the next check takes the first byte alone.
    EXPECT_EQ(r.val, double(0x1234));
    EXPECT_EQ(ConvertSurfColToRValue(&r, rg8, 12), 1);
    EXPECT_EQ(r.val, double(0x34));
    for (int bad : {7, 8, 99}) {
        // An unsupported format returns -1 but still overwrites the result with the number 0; the
        // 0x34 from the previous call would show if it did not.
        EXPECT_EQ(ConvertSurfColToRValue(&r, rgba8, bad), -1) << bad;
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_NUMBER));
        EXPECT_EQ(r.val, 0.0);
    }
    // Missing pixel data returns 0, distinct from -1 for a bad format and 1 for success.
    EXPECT_EQ(ConvertSurfColToRValue(&r, nullptr, 6), 0);

    float floats[4] = {0.25f, -1.5f, 2.0f, 1.0f};
    uint8_t bytes[16];
    std::memcpy(bytes, floats, sizeof bytes);
    EXPECT_EQ(ConvertSurfColToRValue(&r, bytes, 15), 1);
    EXPECT_EQ(Numbers(r), (std::vector<double>{0.25, -1.5, 2.0, 1.0}));
    EXPECT_EQ(ConvertSurfColToRValue(&r, bytes, 10), 1);
    // A single-channel format still yields four elements, the rest zero; the -1.5 that follows in
    // the buffer must not appear. The half-float pair below checks the same.
    EXPECT_EQ(Numbers(r), (std::vector<double>{0.25, 0, 0, 0}));
    // Half floats 1.0 (0x3C00), -2.0 (0xC000), 0.5 (0x3800), 0.
    const uint8_t halves[8] = {0x00, 0x3C, 0x00, 0xC0, 0x00, 0x38, 0x00, 0x00};
    EXPECT_EQ(ConvertSurfColToRValue(&r, halves, 14), 1);
    EXPECT_EQ(Numbers(r), (std::vector<double>{1.0, -2.0, 0.5, 0.0}));
    EXPECT_EQ(ConvertSurfColToRValue(&r, halves, 9), 1);
    EXPECT_EQ(Numbers(r), (std::vector<double>{1.0, 0, 0, 0}));
    // The last conversions left an array in the value, so it has to be released here.
    FREE_RValue(&r);
}

TEST_F(ColourFunctions, ImageRoutinesWorkInPlace) {
    uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A zero or negative dimension must leave the pixels untouched, which the next two checks
    // confirm.
    ImageBGRAtoRGBA(px, 0, 2);
    SetImageALPHA(px, 2, -1);
    EXPECT_EQ(px[0], 1);
    EXPECT_EQ(px[3], 4);
    // Bytes 0 and 2 of each pixel trade places, so 1, 2, 3 becomes 3, 2, 1. The 2 by 1 and 1 by 2
    // calls both cover the same two pixels, and alpha becomes 255.
    ImageBGRAtoRGBA(px, 2, 1);
    SetImageALPHA(px, 1, 2);
    EXPECT_EQ((std::vector<int>(px, px + 8)), (std::vector<int>{3, 2, 1, 255, 7, 6, 5, 255}));
}

TEST_F(ColourFunctions, RowsRegisterAliasesToOneHandler) {
    auto find = [](const char* name) -> const GraphicFunctionRow* {
        for (const GraphicFunctionRow& row : GraphicFunctionRows())
            if (std::string(row.name) == name) return &row;
        return nullptr;
    };
    for (auto [a, b] : {std::pair{"draw_set_colour", "draw_set_color"},
                        {"merge_colour", "merge_color"},
                        {"draw_rectangle_colour", "draw_rectangle_color"},
                        {"colour_get_hue", "color_get_hue"}}) {
        // Stops the test before a missing row could be dereferenced below.
        ASSERT_TRUE(find(a) && find(b)) << a;
        EXPECT_EQ(find(a)->handler, find(b)->handler) << a;
    }
    // A count of -1 goes with a handler that checks its own arguments: the clear test above calls
    // this one with none, one, two and four.
    EXPECT_EQ(find("draw_clear_ext")->argc, -1);
    EXPECT_EQ(find("draw_healthbar")->argc, 11);
}

}  // namespace
