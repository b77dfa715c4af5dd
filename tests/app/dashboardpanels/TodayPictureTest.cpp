// The day view as drawn: two students' timelines, one on a day off, a
// hovered course-work block with its tooltip, under a clock at 10:30;
// written to dashboard_today.png and read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/BuiltinCodes.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/dashboardpanels/PanelPictureChanges.h"
#include "tests/app/dashboardpanels/TodayScene.h"
#include "tests/app/harness/HarnessFrame.h"
#include "tests/app/harness/RepaintChecks.h"
#include "tests/app/harness/SurfaceFrame.h"

namespace {

using namespace todayscene;

constexpr double kRed = 255, kBlue = 16711680, kGreen = 65280;

// Two timelines. Bo: school 10:00 to 16:00 with a break 12:00-12:30; the
// essay (7:00-8:00, one task of four done) widens the range to 7:00, and an
// event follows it. Cy: school 9:00 to 16:00, a club 13:00-14:00, and the
// fourth weekday off.
void MakeTwoTimelines(Scene& scene, const HarnessFrames& frames) {
    scene.Make(frames, {"Bo", "Cy"},
               {Work(0, "Essay", 420, 480, {true, false, false, false}, kRed),
                Event(0, 0, 0, 480, 540, "Early", "impactful_events", 1, kBlue),
                Event(1, 0, 0, 780, 840, "Swim", "Swim Club", 2, kGreen)},
               {Settings(0, 600, 960, {720, 750}), Settings(1, 540, 960, {}, true)});
}

TEST(TodayPicture, TwoTimelinesWithHatchingShadingTheTimeMarkAndATooltip) {
    HarnessFrame frame;
    json area;
    double px = 0, py = 0, mouseX = 0, mouseY = 0, roomW = 0, roomH = 0;
    uint32_t primary = 0, accent = 0, shade = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        MakeTwoTimelines(scene, frames);
        area = scene.Area();
        px = scene.x, py = scene.y;
        primary = uint32_t(tovarin::rt::Number(tovarin::rt::Global("primary")));
        accent = uint32_t(tovarin::rt::Number(tovarin::rt::Global("accent")));
        shade = uint32_t(tovarin::rt::Number(apptest::Builtin(
            "merge_colour", {tovarin::rt::Global("primary"), N(kRed), tovarin::rt::Global("alpha_highlight")})));
        mouseX = px + (double(area[0][0]) + double(area[0][2])) / 2;
        mouseY = py + double(area[0][1]) + 3;
        Harness_Act(json::array({{{"pointer", {mouseX, mouseY}}}, {{"steps", 3}}}).dump());
        roomW = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width"));
        roomH = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_height"));
        frame = Harness_Frame();
    });
    ASSERT_FALSE(frame.Empty());
    ASSERT_FALSE(frame.SavePNG("dashboard_today").empty());
    ASSERT_EQ(area.size(), 3u);
    auto at = [&](double x, double y) { return frame.At(px + x, py + y).value_or(0xFFFFFFFFu); };
    // Bo's range 7:00 to 16:00; a minute is kPanelW / 540 px. The hatch of
    // a boundary minute m stands at (m - 420) * s - 2.
    ASSERT_EQ(area[0][6], 420);
    ASSERT_EQ(area[0][7], 960);
    const double s = kPanelW / 540;
    auto minuteX = [&](double m) { return (m - 420) * s - 2; };
    const double boMid = (double(area[0][1]) + double(area[0][3])) / 2;

    // Before school, past the blocks, hatch lines alternate with the band.
    int lines = 0, band = 0;
    for (int x = int(area[1][2]) + 3; x < minuteX(600) - 2; ++x) (at(x, boMid) == primary ? band : lines)++;
    EXPECT_GT(lines, 3);
    EXPECT_GT(band, 20);
    // The break is hatched; school hours after it are clear.
    int breakLines = 0;
    for (int x = int(minuteX(720)) + 2; x < minuteX(750) - 1; ++x) breakLines += at(x, boMid) != primary ? 1 : 0;
    EXPECT_GT(breakLines, 0);
    for (int x = int(minuteX(750)) + 8; x < minuteX(800); ++x) EXPECT_EQ(at(x, boMid), primary) << x;

    // Cy's day off: hatched across the whole width.
    const double cyMid = (double(area[2][1]) + double(area[2][3])) / 2;
    for (int from : {5, 200, 520}) {
        int cyLines = 0;
        for (int x = from; x < from + 30; ++x) cyLines += at(x, cyMid) != primary ? 1 : 0;
        EXPECT_GT(cyLines, 0) << from;
    }

    // The essay block: its colour at the right, the shaded quarter at the left.
    const double x1 = area[0][0], x2 = area[0][2], y1 = area[0][1];
    EXPECT_EQ(at(x2 - 5, y1 + 2), uint32_t(kRed));
    EXPECT_EQ(at(x1 + 3, y1 + 2), shade);
    EXPECT_NE(at(x1 + 30, y1 + 2), shade);

    // The time mark at 10:30 stands above the band.
    const double markX = std::floor((630 - 420) * s);
    EXPECT_TRUE(at(markX, double(area[0][1]) - 3) == accent || at(markX - 1, double(area[0][1]) - 3) == accent);

    // The tooltip: a box outlined in the block's colour right of and below
    // the pointer, wholly inside the room.
    // Scanned below the block, then the top edge found at its right side.
    std::optional<HarnessBox> box;
    for (int y = int(py + double(area[0][3])) + 2; y < roomH; ++y)
        for (int x = int(mouseX) + 5; x < roomW; ++x) {
            if (frame.At(x, y).value_or(0) != uint32_t(kRed)) continue;
            if (!box) box = HarnessBox{x, y, x, y};
            box->x1 = std::min(box->x1, x), box->y1 = std::min(box->y1, y);
            box->x2 = std::max(box->x2, x), box->y2 = std::max(box->y2, y);
        }
    ASSERT_TRUE(box.has_value());
    for (int y = int(mouseY) + 1; y < box->y1; ++y)
        if (frame.At(box->x2 - 1, y).value_or(0) == uint32_t(kRed)) {
            box->y1 = y;
            break;
        }
    EXPECT_NEAR(box->x1, mouseX + 10, 2);
    EXPECT_NEAR(box->y1, mouseY + 15, 2);
    EXPECT_LE(box->x2, roomW - 1);
    EXPECT_LE(box->y2, roomH - 1);
}

void PointerAt(double x, double y) { Harness_Act(json::array({{{"pointer", {x, y}}}, {{"steps", 2}}}).dump()); }

// A hovered day panel at rest draws its kept surface; each change of what
// it is drawn from, made with no `update` asked for, shows in the very
// next frames as a paint from scratch shows it.
TEST(TodayKeptPicture, AfterEachChangeThePanelIsTheFreshlyPaintedOne) {
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        MakeTwoTimelines(scene, frames);
        const json area = scene.Area();
        // Over the panel, on no block, and on it still when it is a third as tall.
        const double restX = scene.x + kPanelW - 5, restY = scene.y + kPanelH / 3 - 5;
        PointerAt(restX, restY);
        // The waiting spinner turns behind the panel, whose hatching lets
        // it through: it is put away, so that frames differ only by the panel.
        Set(scene.dashboard, "calendar_course_selector_is_empty", B(true));
        const ZVRValue kept = Get(scene.panel, "area_drawn");
        frames(3);
        ASSERT_TRUE(tovarin::rt::SameValueBits(kept, Get(scene.panel, "area_drawn")))
            << "a hovered panel at rest is not painted again";
        ASSERT_TRUE(tovarin::rt::Truthy(Get(scene.panel, "hover")));

        const auto row = [&](int i) { return tovarin::rt::Element(Get(scene.panel, "today_array"), i); };
        const auto putRow = [&](int i, const ZVRValue& value) {
            ZVRValue rows = Get(scene.panel, "today_array");
            tovarin::rt::SetElement(rows, i, value);
            Set(scene.panel, "today_array", rows);
        };
        const std::vector<apptest::FrameChange> changes = {
            {"the pointer onto the essay",
             [&] {
                 PointerAt(scene.x + (double(area[0][0]) + double(area[0][2])) / 2, scene.y + double(area[0][1]) + 3);
             }},
            {"the pointer back off the blocks", [&] { PointerAt(restX, restY); }},
            {"a task of the essay ticked",
             [&] {
                 ZVRValue work = row(0), flags = tovarin::rt::Element(work, 7);
                 tovarin::rt::SetElement(flags, 1, B(true));
                 tovarin::rt::SetElement(work, 7, flags);
                 putRow(0, work);
                 frames(2);
             }},
            {"an event renamed in its record",
             [&] {
                 apptest::Builtin("ds_list_replace", {tovarin::rt::Element(row(1), 5), N(4), Text("Later")});
                 frames(2);
             }},
            {"an event moved in its record",
             [&] {
                 apptest::Builtin("ds_list_replace", {tovarin::rt::Element(row(2), 5), N(2), N(700)});
                 frames(2);
             }},
            {"a course colour",
             [&] {
                 ZVRValue work = row(0);
                 tovarin::rt::SetElement(work, 3, N(kGreen));
                 putRow(0, work);
                 frames(2);
             }},
            {"a student's school hours",
             [&] {
                 ZVRValue sets = Get(scene.panel, "settings_array"), bo = tovarin::rt::Element(sets, 0);
                 tovarin::rt::SetElement(bo, 4, N(900));
                 tovarin::rt::SetElement(sets, 0, bo);
                 Set(scene.panel, "settings_array", sets);
                 frames(2);
             }},
            {"a student renamed in the sidebar",
             [&] {
                 const ZVRValue list = Get(First(kSidebar), "list");
                 Set(tovarin::rt::Element(tovarin::rt::Element(list, 1), 2), "name", Text("Cyrille"));
                 frames(2);
             }},
            {"the clock ten minutes on",
             [&] {
                 Harness_Act(json::array({{{"clock", 1772620200000000 + 600000000LL}}, {{"steps", 2}}}).dump());
             }},
            {"the next day shown",
             [&] {
                 Set(scene.dashboard, "date_showing", N(Day() + 1));
                 frames(2);
             }},
            {"the dark theme", [&] { apptest::SwitchToTheDarkTheme(frames); }},
            {"a larger text size", [&] { apptest::UseTheNextTextSize(frames); }},
            {"a third as tall",
             [&] {
                 Set(scene.panel, "h", N(kPanelH / 3));
                 frames(2);
             }},
            {"scrolled down",
             [&] {
                 Set(scene.panel, "draw_y_offset", N(-20));
                 frames(2);
             }},
        };
        const auto fresh = [&] { return apptest::PaintedFromScratch(scene.panel, frames); };
        apptest::ExpectEachChangePaintedAgain(changes, fresh, "today_kept_", "the kept picture was not painted again");
    });
}

// The clock's refresh of the dashboard's panel (the controller's 15-second
// alarm) paints it again only when what it paints from changed. Under the
// pointer and at rest, the picture is kept, so the frames stay the one on
// screen. Away from the pointer, a moved clock shows only at the refresh,
// which puts the time marks where a paint from scratch does; a refresh
// after it keeps that picture.
TEST(TodayKeptPicture, TheClocksRefreshPaintsThePanelOnlyWhenItChanged) {
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        MakeTwoTimelines(scene, frames);
        Set(scene.dashboard, "surface_scrollable_id", scene.panel);
        Set(scene.dashboard, "calendar_course_selector_is_empty", B(true));
        const auto refresh = [&] {
            tovarin::rt::RunScript(ktl_Object_ob_persistent_Alarm_6, tovarin::rt::InstanceOf(First(kObjectPersistent)));
            frames(2);
        };
        const auto painted = [&](const ZVRValue& area) {
            return !tovarin::rt::SameValueBits(area, Get(scene.panel, "area_drawn"));
        };

        PointerAt(scene.x + kPanelW - 5, scene.y + kPanelH / 3 - 5);
        ASSERT_TRUE(tovarin::rt::Truthy(Get(scene.panel, "hover")));
        const HarnessFrame hovered = Harness_Frame();
        ZVRValue area = Get(scene.panel, "area_drawn");
        refresh();
        EXPECT_FALSE(painted(area)) << "a refresh with nothing changed paints the panel again";
        EXPECT_TRUE(Harness_Frame().SamePixels(hovered));

        PointerAt(scene.x + kPanelW / 2, scene.y + kPanelH + 40);
        ASSERT_FALSE(tovarin::rt::Truthy(Get(scene.panel, "hover")));
        const HarnessFrame before = Harness_Frame();
        Harness_Act(json::array({{{"clock", 1772620200000000 + 600000000LL}}, {{"steps", 2}}}).dump());
        area = Get(scene.panel, "area_drawn");
        ASSERT_FALSE(painted(area)) << "nothing but the refresh paints the panel away from the pointer";
        refresh();
        EXPECT_TRUE(painted(area)) << "the refresh left the old picture";
        const HarnessFrame after = Harness_Frame();
        EXPECT_FALSE(after.SamePixels(before)) << "the time marks moved";
        area = Get(scene.panel, "area_drawn");
        refresh();
        EXPECT_FALSE(painted(area)) << "a second refresh paints the same picture again";
        apptest::Builtin("surface_free", {Get(scene.panel, "surface")});
        frames(1);
        const HarnessFrame fresh = Harness_Frame();
        fresh.SavePNG("today_refresh");
        EXPECT_TRUE(after.SamePixels(fresh)) << "the refreshed picture is not a paint from scratch";
    });
}

constexpr double kAlignBottom = 2;

struct DrawingState {
    double colour, alpha, font, halign, valign;
    bool operator==(const DrawingState&) const = default;
};
DrawingState ReadState() {
    using tovarin::rt::Number;
    return {Number(apptest::Builtin("draw_get_colour")), Number(apptest::Builtin("draw_get_alpha")),
            Number(apptest::Builtin("draw_get_font")), Number(apptest::Builtin("draw_get_halign")),
            Number(apptest::Builtin("draw_get_valign"))};
}
void WriteState(const DrawingState& s) {
    apptest::Builtin("draw_set_colour", {N(s.colour)});
    apptest::Builtin("draw_set_alpha", {N(s.alpha)});
    apptest::Builtin("draw_set_font", {N(s.font)});
    apptest::Builtin("draw_set_halign", {N(s.halign)});
    apptest::Builtin("draw_set_valign", {N(s.valign)});
}

// The panel's content is drawn in the state the objects before it left,
// and the objects after it start from the state it leaves: a kept frame
// starts a paint again for another state, and leaves a paint's state.
TEST(TodayKeptPicture, AKeptFrameStartsAndLeavesTheDrawingStateAsAPaint) {
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        scene.Make(frames, {"Bo", "Cy"},
                   {Work(0, "Essay", 420, 480, {true, false, false, false}, kRed),
                    Event(1, 0, 0, 780, 840, "Swim", "Swim Club", 2, kGreen)},
                   {Settings(0, 600, 960, {720, 750}), Settings(1, 540, 960, {}, true)});
        PointerAt(scene.x + kPanelW - 5, scene.y + kPanelH - 5);
        CInstance* panel = tovarin::rt::InstanceOf(scene.panel);
        ASSERT_NE(panel, nullptr);
        const auto drawBegin = [&] {
            ZVRValue result;
            ktl_Object_ob_surface_scrollable_Draw_72(panel, panel, result, 0, nullptr);
        };
        const double main = tovarin::rt::Number(tovarin::rt::Global("font_main"));
        const double bold = tovarin::rt::Number(tovarin::rt::Global("font_button_bold"));
        const DrawingState starts[] = {
            {0x102030, 1, main, kAlignLeft, kAlignTop},       {0x102030, 1, main, kAlignLeft, kAlignTop},
            {0x102030, 1, main, kAlignLeft, kAlignBottom},    {0x102030, 1, main, kAlignRight, kAlignBottom},
            {0x102030, 1, bold, kAlignRight, kAlignBottom},   {0x102030, 0.5, bold, kAlignRight, kAlignBottom},
            {0x102030, 0.5, bold, kAlignRight, kAlignBottom},
        };
        for (const DrawingState& start : starts) {
            SCOPED_TRACE(&start - starts);
            WriteState(start);
            const ZVRValue area = Get(scene.panel, "area_drawn");
            drawBegin();
            const bool kept = tovarin::rt::SameValueBits(area, Get(scene.panel, "area_drawn"));
            const DrawingState left = ReadState();
            const std::vector<uint8_t> shown =
                apptest::SurfaceBytes(Get(scene.panel, "surface"), int(kPanelW), int(kPanelH));

            apptest::Builtin("surface_free", {Get(scene.panel, "surface")});
            WriteState(start);
            drawBegin();
            EXPECT_EQ(left, ReadState()) << "kept: " << kept;
            EXPECT_TRUE(shown == apptest::SurfaceBytes(Get(scene.panel, "surface"), int(kPanelW), int(kPanelH)))
                << "kept: " << kept;
            // The first of two equal starts paints; the second is kept.
            if (&start != starts && start == *(&start - 1)) {
                EXPECT_TRUE(kept);
            }
        }
    });
}

}  // namespace
