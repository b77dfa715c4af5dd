// The curve editor's picture, drawn headless in the light theme and read
// back from the frame (written as PNG under the temporary folder): four
// points while the third is dragged into the removal zone.
#include <gtest/gtest.h>

#include <optional>

#include "tests/app/pickers/WidgetScene.h"

namespace {

using namespace widgettest;
using apptest::Builtin;
using uitest::Frame;
using uitest::Left;

constexpr int kPath = 52;
constexpr double kX = 200, kY = 200, kW = 300, kH = 120, kMiddle = kY + kH / 2;
constexpr uint32_t kAccent = 0x00A000, kRed = 0x0000FF, kWhite = 0xFFFFFF;

// Some pixel 5 to 8 px above the centre (the outline and the emphasis
// rings) is in the accent.
bool Ringed(const HarnessFrame& f, double cx, double cy) {
    for (int dy = 5; dy <= 8; ++dy)
        if (f.At(cx, cy - dy) == kAccent) return true;
    return false;
}

TEST(CurveEditorDraw, FourPointsWhileOneIsDraggedIntoTheRemovalZone) {
    HarnessFrame f;
    double line = 0;
    double dragged = -1;
    uint32_t tint = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        line = tovarin::rt::Number(tovarin::rt::Global("event_height_max"));
        tint = Merge(kWhite, kRed, tovarin::rt::Number(tovarin::rt::Global("alpha_highlight")));
        const ZVRValue editor = Make(kPath, kX, kY);
        Put(editor, "w", kW);
        Put(editor, "h", kH);
        Put(editor, "color_accent", Num(kAccent));
        Put(editor, "x_axis_ticks", 4);
        Put(editor, "y_axis", Text("Weight"));
        Put(editor, "x_axis_start", Text("January"));
        Put(editor, "x_axis_middle", Text("June/July"));
        Put(editor, "x_axis_end", Text("December"));
        const ZVRValue grid = Get(editor, "points");
        const double points[][2] = {{0, 0}, {100, -30}, {200, 30}, {300, 0}};
        for (int i = 0; i < 4; ++i) {
            Builtin("ds_grid_set", {grid, Num(0), Num(i), Num(points[i][0])});
            Builtin("ds_grid_set", {grid, Num(1), Num(i), Num(points[i][1])});
        }
        RunEvent(editor, ktl_Object_ob_path_Other_10);
        PlayFrames({{0, int(kX + 200), int(kMiddle + 30), Left::Down},
                    {50, int(kX + kW + 8), int(kMiddle + 30)},
                    {100, int(kX + kW + 8), int(kMiddle + 30)}});
        frames(1);
        dragged = Builtin("ds_grid_get", {grid, Num(0), Num(2)}).val;
        f = Shot("curve_editor_removal");
    });
    // The dragged point stopped 14 px short of the last one.
    ASSERT_EQ(dragged, 286);
    const double centres[][2] = {{kX, kMiddle}, {kX + 100, kMiddle - 30}, {kX + 286, kMiddle + 30}, {kX + kW, kMiddle}};
    for (const auto& c : centres) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(f.At(c[0], c[1]), kWhite);
        EXPECT_TRUE(Ringed(f, c[0], c[1]));
    }
    // The removal zone, x + w + 1 to x + w + 15 + E, red at the highlight's
    // opacity over the white room, above and below the mark.
    const double zoneRight = kX + kW + 15 + line;
    for (double x : {kX + kW + 2, kX + kW + 8, zoneRight - 1}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(Near(*f.At(x, kY + 3), tint, 2)) << std::hex << *f.At(x, kY + 3);
        EXPECT_TRUE(Near(*f.At(x, kY + kH - 3), tint, 2));
    }
    EXPECT_EQ(f.At(zoneRight + 2, kY + 3), kWhite);
    EXPECT_EQ(f.At(kX + kW + 2, kY - 3), kWhite);
    // The removal mark: red ink inside its E x E square.
    const double markX = kX + kW + 10, markY = kY + (kH - line) / 2;
    const std::optional<HarnessBox> ink =
        f.BoundingBox({int(markX), int(markY), int(markX + line - 1), int(markY + line - 1)}, tint);
    ASSERT_TRUE(ink.has_value());
    bool red = false;
    for (int y = ink->y1; y <= ink->y2; ++y)
        for (int x = ink->x1; x <= ink->x2; ++x) red = red || Near(*f.At(x, y), kRed, 8);
    EXPECT_TRUE(red);
}

}  // namespace

namespace {

// The editor draws its labels in the main font whatever font the drawing
// before it left selected (a button's, on the preferences page), so they
// keep one size and the highlight measured from them one width.
TEST(CurveEditorDraw, TheLabelsAreDrawnInTheMainFontWhateverWasSelectedBefore) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue editor = Make(kPath, kX, kY);
        Put(editor, "w", kW);
        Put(editor, "h", kH);
        RunEvent(editor, ktl_Object_ob_path_Other_10);
        for (const char* before : {"font_button_bold", "font_main_bold", "font_main"}) {
            Builtin("draw_set_font", {tovarin::rt::Global(before)});
            RunEvent(editor, ktl_Object_ob_path_Draw_0);
            EXPECT_EQ(tovarin::rt::Number(Builtin("draw_get_font", {})),
                      tovarin::rt::Number(tovarin::rt::Global("font_main")))
                << before;
        }
        EXPECT_NE(tovarin::rt::Number(tovarin::rt::Global("font_button_bold")),
                  tovarin::rt::Number(tovarin::rt::Global("font_main")));
    });
}

}  // namespace
