// The preferences window as drawn, headless, while its accent is dragged
// and after dark mode is ticked: the frames are written as PNG to look at,
// and their pixels show the header strip, the selected page's highlight
// and the body following the live palette, and nothing drawn outside the
// window but the veil.
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>

#include "app/core/AppIndices.h"
#include "tests/app/dialog/DialogScene.h"
#include "tests/app/harness/HarnessFrame.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace dialogtest;

std::string Point(double x, double y) { return "[" + std::to_string(int(x)) + ", " + std::to_string(int(y)) + "]"; }

struct Shot {
    HarnessFrame frame;
    double windowColour = -1, accent = -1;
};

Shot Take(const char* name) {
    Shot s;
    s.frame = Harness_Frame();
    std::cout << "frame written to " << s.frame.SavePNG(name) << "\n";
    s.windowColour = FieldNumber(Window(), "color");
    s.accent = Number(Global("accent"));
    return s;
}

double Hue(double colour) { return Number(Call(g_Func_colour_get_hue, {Num(colour)})); }
double HueAt(const HarnessFrame& f, double x, double y) { return Hue(double(f.At(x, y).value_or(0))); }

TEST(DialogPictures, ThePreferencesFollowAnAccentDragAndDarkMode) {
    SaveArea area;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomPreferences, "Preferences");
        Put(Controller(), "window_color",
            Call(g_Func_make_color_hsv, {Call(g_Func_colour_get_hue, {Global("accent")}), Global("accent_saturation"),
                                         Global("accent_value")}));
        Put(Window(), "color", Field(Controller(), "window_color"));
        frames(2);
        const ZVRValue w = Window();
        const double x = FieldNumber(w, "x"), y = FieldNumber(w, "y"), ww = FieldNumber(w, "w"),
                     h = FieldNumber(w, "h"), header = FieldNumber(w, "header_h");
        const ZVRValue list = Field(w, "navigation_id");
        // A point of the selected (first) item's highlight, left of its text.
        const double lx = FieldNumber(list, "x") + 2, ly = FieldNumber(list, "y") + 2;
        const ZVRValue picker = Field(w, "accent_color_id");
        const double px = FieldNumber(picker, "x"), py = FieldNumber(picker, "y") + FieldNumber(picker, "h") / 2,
                     pw = FieldNumber(picker, "w");

        const Shot before = Take("preferences_accent_before");
        Harness_Act(R"([{"pointer": )" + Point(px + 0.1 * pw, py) +
                    R"(}, {"steps": 1}, {"button_down": "left"}, {"steps": 1}])");
        Harness_Act(R"([{"pointer": )" + Point(px + 0.45 * pw, py) + R"(}, {"steps": 1}])");
        const Shot during = Take("preferences_accent_during");
        Harness_Act(R"([{"pointer": )" + Point(px + 0.7 * pw, py) + R"(}, {"steps": 1}])");
        const Shot after = Take("preferences_accent_after");
        Harness_Act(R"([{"button_up": "left"}, {"steps": 1}])");

        // The header strip, left of the close square: the window colour of each step.
        const double sx = x + ww - header - 3, sy = y + 2;
        EXPECT_EQ(double(before.frame.At(sx, sy).value_or(0)), before.windowColour);
        EXPECT_EQ(double(during.frame.At(sx, sy).value_or(0)), during.windowColour);
        EXPECT_EQ(double(after.frame.At(sx, sy).value_or(0)), after.windowColour);
        EXPECT_NE(during.windowColour, before.windowColour);
        EXPECT_NE(after.windowColour, during.windowColour);
        // The selected page's highlight takes the accent's hue.
        EXPECT_NEAR(HueAt(before.frame, lx, ly), Hue(before.accent), 3);
        EXPECT_NEAR(HueAt(after.frame, lx, ly), Hue(after.accent), 3);
        EXPECT_GT(std::abs(HueAt(after.frame, lx, ly) - HueAt(before.frame, lx, ly)), 10);

        // Dark mode: the body is the dark primary at once.
        const ZVRValue box = Field(w, "dark_mode_id");
        Put(box, "value", ZVRValue::Bool(true));
        Put(box, "change", ZVRValue::Bool(true));
        frames(2);
        const Shot dark = Take("preferences_dark_mode");
        EXPECT_EQ(double(dark.frame.At(x + 3, y + h - 3).value_or(0)), 2236962);
        EXPECT_EQ(double(dark.frame.At(sx, sy).value_or(0)), dark.windowColour);
        // A check box's label sits on the dark surface too, with no light strip.
        EXPECT_EQ(double(dark.frame.At(FieldNumber(box, "x") + FieldNumber(box, "w") - 2, FieldNumber(box, "y") + 1)
                             .value_or(0)),
                  2236962);

        // Outside the window only the veil: one colour from corner to corner.
        for (const Shot* s : {&before, &after, &dark}) {
            const std::optional<uint32_t> veil = s->frame.At(1, 1);
            ASSERT_TRUE(veil.has_value());
            const double rw = RoomWidth(), rh = RoomHeight();
            for (const auto& [qx, qy] : {std::pair{rw - 2, 1.0},
                                         {1.0, rh - 2},
                                         {rw - 2, rh - 2},
                                         {x - 3, y + h / 2},
                                         {x + ww + 3, y + h / 2},
                                         {x + ww / 2, y + h + 3}})
                EXPECT_EQ(s->frame.At(qx, qy), veil) << qx << ", " << qy;
        }
    });
}

}  // namespace
