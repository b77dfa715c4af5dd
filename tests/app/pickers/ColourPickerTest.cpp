// The colour picker under real pointer input and in its frames: which bar a
// press takes, the knob that jumps to the pointer and stops at the bars'
// ends, the save at the end of a drag in the sidebar's settings, the
// surface's sizes and the frames it is repainted in, and its picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/pickers/WidgetScene.h"

namespace {

using namespace widgettest;
using apptest::Builtin;
using uitest::Frame;
using uitest::Left;

constexpr int kPicker = 13;
// The picker: x 100-400, y 100-140 (the middle row y = 120).
constexpr double kX = 100, kY = 100, kW = 300, kH = 40;

ZVRValue Picker(bool twoBars, double h = kH) {
    const ZVRValue picker = Make(kPicker, 0, 0);
    Put(picker, "x", kX);
    Put(picker, "y", kY);
    Put(picker, "w", kW);
    Put(picker, "h", h);
    if (twoBars) Put(picker, "secondary_value", 128);
    return picker;
}

bool Flag(const ZVRValue& picker, const char* name) { return tovarin::rt::Truthy(Get(picker, name)); }

Frame At(double ms, double x, double y, Left left = Left::Held) { return {ms, int(x), int(y), left}; }

// A bare instance with a rectangle, as the owner the picker is drawn into.
ZVRValue Host(double x, double y, double w, double h) {
    const int object = int(tovarin::rt::Number(Builtin("asset_get_index", {Text("ob_harness_recorder")})));
    const ZVRValue host = Make(object, x, y);
    Put(host, "w", w);
    Put(host, "h", h);
    Put(host, "surface", Builtin("surface_create", {Num(w), Num(h)}));
    return host;
}

TEST(ColourPicker, APressInsideTakesTheBarItLandsOn) {
    struct Case {
        const char* name;
        bool twoBars;
        double y;
        bool host, question;
        bool change, hue, value;
    } const cases[] = {
        {"two bars, the middle row", true, kY + kH / 2, false, false, true, true, false},
        {"two bars, a row lower", true, kY + kH / 2 + 1, false, false, true, false, true},
        {"two bars, the bottom row", true, kY + kH, false, false, true, false, true},
        {"one bar, the bottom row", false, kY + kH, false, false, true, true, false},
        {"below the picker", true, kY + kH + 1, false, false, false, false, false},
        {"outside the owner's box", true, kY + 10, true, false, false, false, false},
        {"under a question window", true, kY + 10, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool change = true, hue = true, value = true;
        Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
            const ZVRValue picker = Picker(c.twoBars);
            // The owner shows x 0-150 of the room only.
            if (c.host) Put(picker, "draw_to_surface", Host(0, 0, 150, 300));
            if (c.question) OpenQuestion();
            PlayFrames({At(0, 200, c.y, Left::Down)});
            change = Flag(picker, "change");
            hue = Flag(picker, "primary_change");
            value = Flag(picker, "secondary_change");
        });
        EXPECT_EQ(change, c.change);
        EXPECT_EQ(hue, c.hue);
        EXPECT_EQ(value, c.value);
    }
}

// The chosen bar's knob goes to the pointer in the press's own step, and
// dragging past either end stops at 0 (value_min) or 255.
TEST(ColourPicker, TheKnobFollowsThePointerAndStopsAtTheBarsEnds) {
    struct Case {
        const char* name;
        double pressY;
        std::vector<double> xs;  // the pointer at the press, then each held step
        const char* field;
        double expected;  // with the knob's diameter d: NaN-free fractions of the bar
    } const cases[] = {
        {"hue, a still click in the middle", kY + 5, {250}, "hue", -1},
        {"hue, far left", kY + 5, {250, 120, -200}, "hue", 0},
        {"hue, far right", kY + 5, {250, 300, 900}, "hue", 255},
        {"value, far left", kY + 35, {250, 200, -200}, "value", 75},
        {"value, far right", kY + 35, {250, 200, 900}, "value", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double got = -1, expected = c.expected, otherHue = -1;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue picker = Picker(true);
            Put(picker, "value", 150);
            const double d = Real(picker, "d");
            if (expected < 0) expected = ((c.xs[0] - kX) - d / 2) / (kW - d) * 255;
            std::vector<Frame> frames{At(0, c.xs[0], c.pressY, Left::Down)};
            for (size_t i = 1; i < c.xs.size(); ++i) frames.push_back(At(50.0 * double(i), c.xs[i], c.pressY));
            PlayFrames(frames);
            got = Real(picker, c.field);
            otherHue = Real(picker, "hue");
        });
        EXPECT_NEAR(got, expected, 1e-9);
        if (std::string(c.field) == "value") {
            EXPECT_EQ(otherHue, 0);
        }
    }
}

// The end of a drag saves the sidebar's state once when a settings pop-up
// is open; an accent picker (no pop-up) never saves, nor does a release
// after a press outside the picker.
TEST(ColourPicker, AReleaseSavesTheSidebarStateOnlyAfterAPressInsideWithAPopUpOpen) {
    struct Case {
        const char* name;
        bool popUp;
        double pressX;
        int saves;
    } const cases[] = {
        {"a drag with the pop-up open", true, 200, 1},
        {"a drag in an accent picker", false, 200, 0},
        {"a press outside, pop-up open", true, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int saves = -1;
        bool change = true;
        Harness_Run("{}", [&](const HarnessFrames&) {
            tovarin::rt::SetGlobal(
                "accounts",
                tovarin::rt::Array({tovarin::rt::Array({ZVRValue::Bool(true), Text("Ann"), ZVRValue::Bool(true),
                                                        Text("ann@x.org"), Text("pw"), ZVRValue::Bool(true)})}));
            Put(Make(kSidebar, 0, 0), "list", tovarin::rt::Array({}));
            if (c.popUp) {
                // A pop-up that holds every press: one outside it would close it.
                const ZVRValue popUp = Make(kSidebarSettings, 0, 0);
                Put(popUp, "w", 1000);
                Put(popUp, "h", 1000);
            }
            const ZVRValue picker = Picker(false);
            apptest::BuiltinSpy opened("file_text_open_write", true);
            PlayFrames({At(0, c.pressX, kY + 10, Left::Down), At(50, c.pressX + 40, kY + 10),
                        At(100, c.pressX + 40, kY + 10, Left::Up), At(150, c.pressX + 40, kY + 10)});
            saves = 0;
            for (const std::string& call : opened.Calls()) saves += call.find("ccs.info") != std::string::npos;
            change = Flag(picker, "change") || Flag(picker, "primary_change");
        });
        EXPECT_EQ(saves, c.saves);
        EXPECT_FALSE(change);
    }
}

// Create's 1 x 1 surface is brought to w x h at the first Draw; a lost
// surface comes back (w + 1) x (h + 1) and is brought to w x h the frame
// after. The picker repaints only when asked or hovered, and once more when
// the pointer has left.
TEST(ColourPicker, TheSurfaceKeepsItsSizeAndIsRepaintedOnlyWhenNeeded) {
    std::vector<std::pair<double, double>> sizes;
    std::vector<int> paints;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue picker = Picker(false);
        Put(picker, "color_background", 0x123456);
        const auto size = [&] {
            const ZVRValue s = Get(picker, "surface");
            sizes.emplace_back(tovarin::rt::Number(Builtin("surface_get_width", {s})),
                               tovarin::rt::Number(Builtin("surface_get_height", {s})));
        };
        size();
        frames(1);
        size();
        Builtin("surface_free", {Get(picker, "surface")});
        frames(1);
        size();
        frames(1);
        size();

        const auto count = [&](const json& actions) {
            apptest::BuiltinSpy clears("draw_clear", true);
            Act(actions);
            int n = 0;
            for (const std::string& call : clears.Calls()) n += call == std::to_string(0x123456);
            paints.push_back(n);
        };
        const json idle = json::array({{{"steps", 1}}});
        count(idle);                                                      // nothing asked
        count(json::array({{{"pointer", {200, 110}}}, {{"steps", 1}}}));  // hovered
        count(idle);                                                      // still hovered
        count(json::array({{{"pointer", {600, 500}}}, {{"steps", 1}}}));  // just left
        count(idle);
        Put(picker, "update", ZVRValue::Bool(true));
        count(idle);  // asked by the owner
        count(idle);
    });
    EXPECT_EQ(sizes, (std::vector<std::pair<double, double>>{{1, 1}, {kW, kH}, {kW + 1, kH + 1}, {kW, kH}}));
    EXPECT_EQ(paints, (std::vector<int>{0, 1, 1, 1, 0, 1, 0}));
}

// Two bars at hue 0 with the value 200, drawn into the room: the hue bar's
// ends in c(0, 255, 200), the value bar's right end in c(0, 255, 255) and its
// left end in c(0, 255, 75), the hue knob's centre in the picked colour, and
// a hue of 127.5 half-way along the hue bar.
TEST(ColourPickerDraw, TwoBarsAtHueZero) {
    HarnessFrame f;
    double d = 0, bar = 0, h = 0;
    uint32_t picked = 0, red = 0, darkest = 0, middle = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const double line = tovarin::rt::Number(tovarin::rt::Global("event_height_max"));
        h = line * 2 + 12;
        const ZVRValue picker = Picker(true, h);
        Put(picker, "value", 200);
        d = Real(picker, "d");
        bar = Real(picker, "h_bar");
        const auto hsv = [](double a, double b, double c) {
            return uint32_t(tovarin::rt::Number(Builtin("make_color_hsv", {Num(a), Num(b), Num(c)})));
        };
        picked = hsv(0, 255, 200);
        red = hsv(0, 255, 255);
        darkest = hsv(0, 255, 75);
        middle = hsv(127.5, 255, 200);
        frames(2);
        f = Shot("colour_picker_two_bars");
    });
    const double left = kX + std::floor(d / 2 + 1), right = kX + std::floor(kW - d / 2 - 1);
    const double hueRow = kY + 2 + bar / 2, valueRow = kY + h - 3 - bar / 2;
    EXPECT_TRUE(Near(*f.At(left - bar / 2 + 2, hueRow), picked, 2)) << std::hex << *f.At(left - bar / 2 + 2, hueRow);
    EXPECT_TRUE(Near(*f.At(right, hueRow), picked, 2)) << std::hex << *f.At(right, hueRow);
    EXPECT_TRUE(Near(*f.At(right, valueRow), red, 2)) << std::hex << *f.At(right, valueRow);
    EXPECT_TRUE(Near(*f.At(left - bar / 2 + 2, valueRow), darkest, 2)) << std::hex << *f.At(left, valueRow);
    EXPECT_EQ(*f.At(kX + std::floor(d / 2), hueRow), picked);
    EXPECT_TRUE(Near(*f.At(kX + (left - kX + right - kX) / 2, hueRow), middle, 8))
        << std::hex << *f.At(kX + (left - kX + right - kX) / 2, hueRow);
}

}  // namespace
