// The widths and the text colours kept between frames are the ones the
// general call gives at that moment, through every change of what they are
// made of: another text, another font, another background, another theme,
// and a built-in replaced in the function table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/KeptMeasures.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

using tovarin::rt::Global;
using tovarin::rt::Num;
using tovarin::rt::Number;
using tovarin::rt::Text;

TEST(KeptMeasures, AWidthFollowsItsTextAndTheCurrentFont) {
    struct Ask {
        const char* font;
        ZVRValue text;
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        tovarin::rt::ForgetKeptMeasures();
        const std::vector<Ask> asks = {
            {"font_main", Text("File")},
            {"font_main", Text("File")},
            {"font_button_bold", Text("File")},   // the same text in another font
            {"font_button_bold", Text("Files")},  // another text in that font
            {"font_button_bold", Text("Fil")},
            {"font_main", Text("File")},
            {"font_main", Text("")},
            {"font_main", Num(12.5)},  // not a text: measured as the built-in reads it
            {"font_main", Text("Fi")},
        };
        std::vector<double> widths;
        for (size_t i = 0; i < asks.size(); ++i) {
            SCOPED_TRACE("ask " + std::to_string(i));
            apptest::Builtin("draw_set_font", {Global(asks[i].font)});
            const double asked = Number(apptest::Builtin("string_width", {asks[i].text}));
            EXPECT_EQ(tovarin::rt::KeptStringWidth(asks[i].text, nullptr), asked);
            widths.push_back(asked);
        }
        // The asks differ where they claim to.
        EXPECT_NE(widths[0], widths[2]);
        EXPECT_NE(widths[2], widths[3]);
        EXPECT_NE(widths[0], widths[8]);
    });
}

// A string_width the program replaced answers every ask itself.
TEST(KeptMeasures, AReplacedBuiltinIsAskedEveryTime) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        tovarin::rt::ForgetKeptMeasures();
        apptest::Builtin("draw_set_font", {Global("font_main")});
        const double width = tovarin::rt::KeptStringWidth(Text("Month"), nullptr);
        apptest::BuiltinSpy spy("string_width", true);
        EXPECT_EQ(tovarin::rt::KeptStringWidth(Text("Month"), nullptr), width);
        EXPECT_EQ(tovarin::rt::KeptStringWidth(Text("Month"), nullptr), width);
        EXPECT_EQ(spy.Calls().size(), 2u);
    });
}

// The colour follows the background and the theme's two base colours, as
// the script gives it.
TEST(KeptMeasures, ATextColourFollowsTheBackgroundAndTheTheme) {
    struct Ask {
        double background, primary, inverse;
    };
    constexpr double kWhite = 0xFFFFFF, kBlack = 0, kDark = 0x202020, kLight = 0xF0F0F0, kPale = 0x80FFFF;
    const Ask asks[] = {
        {kPale, kWhite, kBlack}, {kPale, kWhite, kBlack},   {0x3060E0, kWhite, kBlack}, {kPale, kDark, kLight},
        {kPale, kLight, kDark},  {0x808080, kDark, kLight}, {kWhite, kWhite, kBlack},   {kPale, kWhite, kBlack},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        tovarin::rt::ForgetKeptMeasures();
        std::vector<double> colours;
        for (size_t i = 0; i < std::size(asks); ++i) {
            SCOPED_TRACE("ask " + std::to_string(i));
            tovarin::rt::SetGlobal("primary", Num(asks[i].primary));
            tovarin::rt::SetGlobal("primary_inverse", Num(asks[i].inverse));
            const double scripted = Number(apptest::Script(ktl_Script_sc_text_color, {Num(asks[i].background)}));
            EXPECT_EQ(Number(tovarin::rt::KeptTextColour(Num(asks[i].background), nullptr)), scripted);
            colours.push_back(scripted);
        }
        // A theme swapped over the same background changes the answer.
        EXPECT_NE(colours[1], colours[3]);
        EXPECT_EQ(colours[3], colours[4]);
        EXPECT_EQ(colours[7], colours[0]);
    });
}

}  // namespace
