// The shades of a selected item and a label clipped to a width.
#include <gtest/gtest.h>

#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;
using apptest::Builtin;
using apptest::Script;

constexpr double kWhite = 16777215, kBlack = 0, kGrey128 = 8421504;

// Bright colours keep their value, dark ones lose up to 76.5 of it
// (0.3 of what their perceived brightness lies below full), or 153 for
// the darker shade; hue and saturation stay.
TEST(SelectedColours, TheValueDropsByTheShareOfTheMissingBrightness) {
    struct Case {
        ScriptFn script;
        double colour;
        double value;  // of the result
    } const cases[] = {
        {ktl_Script_sc_color_selected, kWhite, 255},        {ktl_Script_sc_color_selected, kGrey128, 89.9},
        {ktl_Script_sc_color_selected, kBlack, 0},          {ktl_Script_sc_color_selected_darker, kGrey128, 51.8},
        {ktl_Script_sc_color_selected_darker, kWhite, 255},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.colour);
            const ZVRValue shade = Script(c.script, {Num(c.colour)});
            EXPECT_NEAR(Number(Builtin("colour_get_value", {shade})), c.value, 1);
            // White stays white and black stays black.
            if (c.colour == kWhite || c.colour == kBlack) {
                EXPECT_EQ(Number(shade), c.colour);
            }
        }
        // A coloured item keeps its hue and saturation.
        const ZVRValue teal = Builtin("make_colour_hsv", {Num(120), Num(200), Num(150)});
        const ZVRValue shade = Script(ktl_Script_sc_color_selected, {teal});
        EXPECT_NEAR(Number(Builtin("colour_get_hue", {shade})), 120, 2);
        EXPECT_NEAR(Number(Builtin("colour_get_saturation", {shade})), 200, 2);
        EXPECT_LT(Number(Builtin("colour_get_value", {shade})), 150);
    });
}

std::string Clip(const std::string& text, double width) {
    return TextOf(Script(ktl_Script_sc_text_clip, {Text(text), Num(width)}));
}
double Width(const std::string& text) { return Number(Builtin("string_width", {Text(text)})); }

// The longest start of the text that fits, in the font current at the call;
// no ellipsis; "" when not even the first character fits.
TEST(TextClip, KeepsTheLongestStartThatFitsInTheCurrentFont) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const std::string text = "Assignment 12: reading";
        const ZVRValue fonts = Global("fonts");  // a row per size from 10: main, main bold, ...
        const ZVRValue small = Element(Element(fonts, 0), 0), large = Element(Element(fonts, 6), 0);
        Builtin("draw_set_font", {small});
        const double full = Width(text);
        EXPECT_EQ(Clip(text, full), text);
        EXPECT_EQ(Clip(text, full + 50), text);
        const std::string cut = Clip(text, full / 2);
        ASSERT_FALSE(cut.empty());
        EXPECT_EQ(text.rfind(cut, 0), 0u);
        EXPECT_LE(Width(cut), full / 2);
        EXPECT_GT(Width(text.substr(0, cut.size() + 1)), full / 2);
        EXPECT_EQ(Clip(text, Width("A") - 1), "");
        EXPECT_EQ(Clip(text, -1), "");
        EXPECT_EQ(Clip("", 10), "");
        // The larger font current at the call fits fewer characters into the same width.
        Builtin("draw_set_font", {large});
        const std::string larger = Clip(text, full / 2);
        EXPECT_LT(larger.size(), cut.size());
        EXPECT_LE(Width(larger), full / 2);
        Builtin("draw_set_font", {Global("font_main")});
    });
}

}  // namespace
