// The day view as drawn: two students' timelines, one on a day off, a
// hovered course-work block with its tooltip, under a clock at 10:30;
// written to dashboard_today.png and read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "tests/app/dashboardpanels/TodayScene.h"
#include "tests/app/harness/HarnessFrame.h"

namespace {

using namespace todayscene;

constexpr double kRed = 255, kBlue = 16711680, kGreen = 65280;

TEST(TodayPicture, TwoTimelinesWithHatchingShadingTheTimeMarkAndATooltip) {
    HarnessFrame frame;
    json area;
    double px = 0, py = 0, mouseX = 0, mouseY = 0, roomW = 0, roomH = 0;
    uint32_t primary = 0, accent = 0, shade = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        // Bo: school 10:00 to 16:00 with a break 12:00-12:30; the essay
        // (7:00-8:00, one task of four done) widens the range to 7:00.
        scene.Make(frames, {"Bo", "Cy"},
                   {Work(0, "Essay", 420, 480, {true, false, false, false}, kRed),
                    Event(0, 0, 0, 480, 540, "Early", "impactful_events", 1, kBlue),
                    Event(1, 0, 0, 780, 840, "Swim", "Swim Club", 2, kGreen)},
                   {Settings(0, 600, 960, {720, 750}), Settings(1, 540, 960, {}, true)});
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

}  // namespace
