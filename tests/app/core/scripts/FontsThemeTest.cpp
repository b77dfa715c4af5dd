// The text size turned into fonts and metrics, and the colour theme.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "app/core/Contrast.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {
namespace FontsThemeTestLocal {

using json = nlohmann::json;
using apptest::Builtin;
using apptest::Script;
using tovarin::rt::Global;
using tovarin::rt::InstanceVariable;
using tovarin::rt::Number;
using tovarin::rt::SetGlobal;
using tovarin::rt::Text;

// Object indices, as instance_create_layer takes them in its last argument. kCourse makes the
// records whose heights the script must update, and kInfo makes the marker that shows whether a
// room was restarted.
constexpr double kCourse = 20, kCalendar = 8, kInfo = 44;

ZVRValue N(double v) { return ZVRValue{v}; }

// string_height measures in the font currently set for drawing, so font_main has to be set first.
// The font stays set afterwards. Call this after the fonts script, since that is what changes
// font_main.
double HeightOfM() {
    Builtin("draw_set_font", {Global("font_main")});
    return Number(Builtin("string_height", {Text("M")}));
}

// Each text size selects a row of four fonts, and the other metrics are worked out from the height
// of an M in the row's main font. The expected values are rebuilt here from a fresh measurement,
// so the test holds no pixel heights of its own.
TEST(FontsSet, EveryMetricFollowsTheMainFontsM) {
    std::set<double> heights;
    Harness_Run("{}", [&](const HarnessFrames&) {
        // Made once, before the loop, so each pass checks that the script updates a record that
        // already exists.
        const ZVRValue course = Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(kCourse)});
        for (int size = 10; size <= 16; ++size) {
            SCOPED_TRACE(size);
            SetGlobal("font_size", N(size));
            Script(ktl_Script_sc_fonts_set);
            // Each size moves the row on by two fonts: size 13 gives 6, 7, 10 and 11. Rows
            // overlap, so the button font of size 10 (4) is also the main font of size 12.
            EXPECT_EQ(Number(Global("font_main")), 2 * (size - 10));
            EXPECT_EQ(Number(Global("font_main_bold")), 2 * (size - 10) + 1);
            EXPECT_EQ(Number(Global("font_button")), 2 * (size - 10) + 4);
            EXPECT_EQ(Number(Global("font_button_bold")), 2 * (size - 10) + 5);
            const double m = HeightOfM();
            heights.insert(m);
            // Each step starts from an already floored value, and the order matters. An M of 20.9
            // gives max 20, min 10 and mid 26 (80 / 3 floored), while taking mid from 20.9
            // directly would give 27.
            const double max = std::floor(m), min = std::floor(max / 2), mid = std::floor(max * 4 / 3);
            EXPECT_EQ(Number(Global("event_height_max")), max);
            EXPECT_EQ(Number(Global("event_height_min")), min);
            EXPECT_EQ(Number(Global("height_mid")), mid);
            EXPECT_EQ(Number(Global("default_button_width")), max * 4);
            EXPECT_EQ(Number(Global("ob_calendar_course_selector_width")), mid * 10);
            EXPECT_EQ(Number(Global("calendar_course_selector_show_room_width")), max * 43);
            EXPECT_EQ(Number(Global("calendar_view_picker_show_year_room_width")), max * 33);
            EXPECT_EQ(Number(Global("calendar_view_picker_show_room_width")), max * 31);
            EXPECT_EQ(Number(Global("general_header_height")), mid);
            // The course and both built-in calendars.
            for (const ZVRValue& record : {course, Global("impactful_id"), Global("neutral_id")}) {
                // A bar is one min high and the full form is two of them plus 2: with min 10, a
                // bar is 10 and an event 22.
                EXPECT_EQ(Number(InstanceVariable(record, "event_height_bar")), min);
                EXPECT_EQ(Number(InstanceVariable(record, "event_height_original")), min * 2 + 2);
                EXPECT_EQ(Number(InstanceVariable(record, "event_height")), min * 2 + 2);
            }
        }
    });
    // The sizes really differ, so the formulas were checked over several heights.
    EXPECT_GE(heights.size(), 5u);
}

// A course or calendar shown as bars only keeps a bar's height through a
// change of text size; the others take two lines.
TEST(FontsSet, ABarsOnlyRecordKeepsABarsHeight) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue bars = Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(kCourse)});
        const ZVRValue lines = Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(kCourse)});
        // The flags are set before the script runs, because it is the script that chooses each
        // record's height. One flagged record is a course and the other a built-in calendar, so
        // both kinds are covered.
        tovarin::rt::SetInstanceVariable(bars, "bars_only", ZVRValue::Bool(true));
        tovarin::rt::SetInstanceVariable(Global("neutral_id"), "bars_only", ZVRValue::Bool(true));
        // The two ends of the size table. The second pass starts from records that were already
        // resized once, so a height worked out from the previous height instead of the new font
        // would show.
        for (int size : {10, 16}) {
            SCOPED_TRACE(size);
            SetGlobal("font_size", N(size));
            Script(ktl_Script_sc_fonts_set);
            const double min = Number(Global("event_height_min"));
            for (const ZVRValue& record : {bars, Global("neutral_id")}) {
                EXPECT_EQ(Number(InstanceVariable(record, "event_height")), min);
                // The original height ignores the flag: with min 10 the record has event_height 10
                // but still keeps 22 here.
                EXPECT_EQ(Number(InstanceVariable(record, "event_height_original")), min * 2 + 2);
            }
            // One unflagged record of each kind, to show that the flag acts on its own record and
            // not on its whole kind.
            for (const ZVRValue& record : {lines, Global("impactful_id")})
                EXPECT_EQ(Number(InstanceVariable(record, "event_height")), min * 2 + 2);
        }
    });
}

TEST(FontsSet, ASizeOutsideTheTableTakesTheNearestRow) {
    struct Case {
        ZVRValue size;
        // Font indices at the two ends of a row. They are 5 apart in every row, so together they
        // show that both fonts came from the same one.
        double main, buttonBold;
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        // Sizes below 10 take the first row and sizes above 16 the last. 1e300 fits no int, so it
        // has to be limited before any conversion to one. 12.4 takes the row of 12. What is not a
        // number takes the row of 13: the text "14" gives 6 and 11, not the 8 and 13 of size 14.
        const Case cases[] = {
            {N(16), 12, 17},     {N(10), 0, 5},
            {N(9), 0, 5},        {N(-300), 0, 5},
            {N(17), 12, 17},     {N(1e300), 12, 17},
            {N(12.4), 4, 9},     {N(std::numeric_limits<double>::quiet_NaN()), 6, 11},
            {Text("14"), 6, 11},  // not a number: the default size
            {ZVRValue{}, 6, 11},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(tovarin::rt::TextOf(Builtin("string", {c.size})));
            SetGlobal("font_size", c.size);
            Script(ktl_Script_sc_fonts_set);
            // The fallback of -1 is no font's index, so a global left without a number cannot pass
            // for font 0 of size 10.
            EXPECT_EQ(Number(Global("font_main"), -1), c.main);
            EXPECT_EQ(Number(Global("font_button_bold"), -1), c.buttonBold);
            EXPECT_GT(Number(Global("event_height_max")), 0);
        }
    });
}

// A marker instance in the room: a restart removes it, since it is no
// instance the room places.
double MarkerSurvivesFontsSetIn(double room, const HarnessFrames& frames) {
    // The change of room happens as frames run, not inside the call, so the marker is made only
    // after the new room is confirmed. Made earlier, it would be lost with the old room.
    Builtin("room_goto", {N(room)});
    frames(2);
    EXPECT_EQ(Number(tovarin::rt::BuiltinVariable("room")), room);
    Builtin("instance_create_layer", {N(0), N(0), Text("la_12"), N(kInfo)});
    Script(ktl_Script_sc_fonts_set);
    // A restart would also wait for the frames, so counting straight after the script would find
    // the marker in either case.
    frames(2);
    // A restart comes back to the same room, so the room's number cannot reveal it. Only the
    // marker count does: 0 after a restart, 1 without.
    EXPECT_EQ(Number(tovarin::rt::BuiltinVariable("room")), room);
    return Number(Builtin("instance_number", {N(kInfo)}));
}

TEST(FontsSet, OnlyTheDashboardIsRestarted) {
    // No count of instances is -1, so a result that was never filled in fails the checks below.
    double dashboard = -1, login = -1, days = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        // The three rooms share one run. The marker that survives in room 11 is dropped by the
        // move to room 4, which is why the last count is 1 and not 2.
        dashboard = MarkerSurvivesFontsSetIn(9, frames);
        login = MarkerSurvivesFontsSetIn(11, frames);
        days = MarkerSurvivesFontsSetIn(4, frames);
    });
    EXPECT_EQ(dashboard, 0);
    EXPECT_EQ(login, 1);
    EXPECT_EQ(days, 1);
}

// Works for any built-in that takes one colour and gives a number, so hue, saturation and value
// are read through it as well as red, green and blue.
double Channel(const char* which, const ZVRValue& colour) { return Number(Builtin(which, {colour})); }

TEST(DarkMode, DarkAndLightColoursAndTheBackgroundTint) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue background = Builtin("layer_background_get_id", {Text("Background")});
        auto blend = [&] { return Number(Builtin("layer_background_get_blend", {background})); };
        // An arbitrary tint that neither theme uses, so a background the script has written to can
        // be told from one it left alone.
        Builtin("layer_background_blend", {background, N(12345)});

        SetGlobal("dark_mode", ZVRValue::Bool(true));
        Script(ktl_Script_sc_dark_mode);
        // 2236962 is 34 in each of red, green and blue (34 * 65536 + 34 * 256 + 34), a near-black
        // grey.
        EXPECT_EQ(Number(Global("primary")), 2236962);
        for (const char* c : {"colour_get_red", "colour_get_green", "colour_get_blue"})
            EXPECT_EQ(Channel(c, Global("primary_inverse")), 223) << c;
        // The default accent's hue (135) reads on the dark page from value 164.
        EXPECT_EQ(Number(Global("accent_saturation")), 150);
        EXPECT_EQ(Number(Global("accent_value")), 164);
        EXPECT_EQ(Channel("colour_get_red", Global("blue")), 102);
        EXPECT_EQ(Channel("colour_get_green", Global("blue")), 102);
        EXPECT_EQ(Channel("colour_get_blue", Global("blue")), 255);
        EXPECT_DOUBLE_EQ(Number(Global("alpha_highlight")), 0.2);
        EXPECT_EQ(blend(), 2236962);

        SetGlobal("dark_mode", ZVRValue::Bool(false));
        // The dark half left its own tint on the layer, so the mark is put back before the light
        // theme runs.
        Builtin("layer_background_blend", {background, N(12345)});
        Script(ktl_Script_sc_dark_mode);
        EXPECT_EQ(Number(Global("primary")), 16777215);
        EXPECT_EQ(Number(Global("primary_inverse")), 0);
        EXPECT_EQ(Number(Global("accent_value")), 95);
        // Colours keep red in the lowest byte and blue in the highest, so 255 * 65536 is pure
        // blue.
        EXPECT_EQ(Number(Global("blue")), 16711680);
        EXPECT_DOUBLE_EQ(Number(Global("alpha_highlight")), 0.1);
        EXPECT_EQ(blend(), 12345);  // left for the next room start
    });
}

// Switching keeps the accent's hue. The light theme gives it saturation 150
// and value 95; the dark theme starts from 150 and 130 and raises the value
// (then, at full value as for a blue, lowers the saturation) until the accent reads at
// 4.5:1 on the dark page, as the titles and labels drawn in it must: at 130
// every hue but the yellows stood near 3:1. The globals hold what was used.
TEST(DarkMode, SwitchingTwiceKeepsTheAccentsHueAndTheAccentReadsOnThePage) {
    struct Case {
        // Hue runs from 0 to 255, so 170 is the blue at 240 degrees. It is the one case that
        // reaches full value and still needs its saturation lowered, from 150 to 134. Hue 40, a
        // yellow, only has to rise from 130 to 144.
        double hue, darkSaturation, darkValue;
    } const cases[] = {{0, 150, 226}, {40, 150, 144}, {135, 150, 164}, {170, 134, 255}, {200, 150, 230}};
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.hue);
            // Saturation 220 and value 240 belong to neither theme, so the numbers checked below
            // can only come from the script.
            SetGlobal("accent", Builtin("make_color_hsv", {N(c.hue), N(220), N(240)}));
            // Read back from the colour instead of taken from the case, since storing it as whole
            // red, green and blue steps can shift the hue slightly.
            const double before = Channel("colour_get_hue", Global("accent"));
            // Dark comes first, so the light pass starts from the accent the dark one left. For
            // hue 170 the saturation must return from 134 to 150.
            for (bool dark : {true, false}) {
                SetGlobal("dark_mode", ZVRValue::Bool(dark));
                Script(ktl_Script_sc_dark_mode);
                const ZVRValue accent = Global("accent");
                EXPECT_NEAR(Channel("colour_get_hue", accent), before, 1.0) << dark;
                EXPECT_NEAR(Channel("colour_get_saturation", accent), dark ? c.darkSaturation : 150, 1.0) << dark;
                EXPECT_NEAR(Channel("colour_get_value", accent), dark ? c.darkValue : 95, 1.0) << dark;
                // The global holds the number the script used, so it must match exactly. The
                // channels above are recovered from a rounded colour and get a tolerance of 1.
                EXPECT_EQ(Number(Global("accent_value")), dark ? c.darkValue : 95);
                EXPECT_GE(tovarin::core::ContrastRatio(tovarin::core::ColourBits(Number(accent)),
                                                       tovarin::core::ColourBits(Number(Global("primary")))),
                          tovarin::core::kReadableContrast);
            }
        }
    });
}

}  // namespace FontsThemeTestLocal
}  // namespace
