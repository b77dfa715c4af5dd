// The colour, alpha, alignments and font set straight are the ones the built-ins
// set for the same value, for every kind of value a caller may hand them,
// and a built-in replaced in the function table is the one that sets them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

using tovarin::rt::Num;
using tovarin::rt::Number;
using tovarin::rt::Text;

struct Setting {
    const char* builtin;  // the setter
    const char* getter;
    std::function<void(const ZVRValue&)> direct;
};

TEST(DirectDrawState, EachSettingIsTheBuiltinsForEveryKindOfValue) {
    const std::vector<Setting> settings = {
        {"draw_set_colour", "draw_get_colour", [](const ZVRValue& v) { tovarin::rt::SetDrawColour(v); }},
        {"draw_set_alpha", "draw_get_alpha", [](const ZVRValue& v) { tovarin::rt::SetDrawAlpha(v); }},
        {"draw_set_halign", "draw_get_halign", [](const ZVRValue& v) { tovarin::rt::SetTextHalign(v); }},
        {"draw_set_valign", "draw_get_valign", [](const ZVRValue& v) { tovarin::rt::SetTextValign(v); }},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        const std::vector<ZVRValue> values = {Num(0),        Num(1),
                                              Num(2),        Num(0.35),
                                              Num(1.6),      Num(-1),
                                              Num(0x3060E0), Num(4294967295.0),
                                              Num(5e9),      Num(-2147483649.0),
                                              Text("2"),     ZVRValue::Bool(true)};
        for (const Setting& s : settings) {
            SCOPED_TRACE(s.builtin);
            for (size_t i = 0; i < values.size(); ++i) {
                SCOPED_TRACE("value " + std::to_string(i));
                apptest::Builtin(s.builtin, {Num(7)});
                apptest::Builtin(s.builtin, {values[i]});
                const double byCall = Number(apptest::Builtin(s.getter));
                apptest::Builtin(s.builtin, {Num(7)});
                s.direct(values[i]);
                EXPECT_EQ(Number(apptest::Builtin(s.getter)), byCall);
            }
        }
    });
}

// The font by reference, by its index as a number (a fraction read as its
// whole part), by the first index, and by a text the built-in reads as a
// number (which the direct setter hands to the built-in).
TEST(DirectDrawState, TheFontSetIsTheBuiltinsForEachWayOfNamingIt) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue main = tovarin::rt::Global("font_main"), button = tovarin::rt::Global("font_button");
        const double index = Number(button);
        const std::vector<ZVRValue> fonts = {main, button, Num(index), Num(index + 0.6), Num(0), Text("0")};
        for (size_t i = 0; i < fonts.size(); ++i) {
            SCOPED_TRACE("font " + std::to_string(i));
            apptest::Builtin("draw_set_font", {main});
            apptest::Builtin("draw_set_font", {fonts[i]});
            const double byCall = Number(apptest::Builtin("draw_get_font"));
            apptest::Builtin("draw_set_font", {main});
            tovarin::rt::SetDrawFont(fonts[i]);
            EXPECT_EQ(Number(apptest::Builtin("draw_get_font")), byCall);
        }
    });
}

TEST(DirectDrawState, AReplacedBuiltinSetsTheStateItself) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue button = tovarin::rt::Global("font_button");
        apptest::BuiltinSpy colour("draw_set_colour"), alpha("draw_set_alpha"), halign("draw_set_halign"),
            valign("draw_set_valign"), font("draw_set_font");
        tovarin::rt::SetDrawColour(Num(0x102030));
        tovarin::rt::SetDrawAlpha(Num(0.5));
        tovarin::rt::SetTextHalign(Num(1));
        tovarin::rt::SetTextValign(Num(2));
        tovarin::rt::SetDrawFont(button);
        EXPECT_EQ(colour.Calls().size(), 1u);
        EXPECT_EQ(alpha.Calls().size(), 1u);
        EXPECT_EQ(halign.Calls().size(), 1u);
        EXPECT_EQ(valign.Calls().size(), 1u);
        EXPECT_EQ(font.Calls().size(), 1u);
    });
}

}  // namespace
