// The grades view as drawn: two students, one with an average ring over
// three courses, one with a single course ring that the pointer rests on;
// written to dashboard_grades.png and read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "tests/app/dashboardpanels/GradesScene.h"
#include "tests/app/harness/HarnessFrame.h"

namespace {

using namespace gradesscene;

constexpr double kRed = 255, kBlue = 16711680, kGreen = 65280, kPurple = 8388736;

TEST(GradesPicture, RingsWithHolesAveragesTitlesAndAHoverBox) {
    HarnessFrame frame;
    json area;
    Units u;
    double px = 0, py = 0, roomW = 0, roomH = 0, mouseX = 0, mouseY = 0;
    uint32_t primary = 0, track = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Scene scene;
        scene.Make(frames, {{"bo", "Bo Lind", kRed}, {"cy", "Cy Moss", kPurple}},
                   {{"bo", "Biology", 40, kBlue, 2, 4},
                    {"bo", "Chemistry", 85, kGreen, 3, 3},
                    {"bo", "History", -1, kRed, 0, 2},
                    {"cy", "Latin", 90, kGreen, 1, 1}});
        area = scene.Area();
        u = Units::Now();
        px = scene.x, py = scene.y;
        primary = uint32_t(tovarin::rt::Number(tovarin::rt::Global("primary")));
        track = uint32_t(tovarin::rt::Number(apptest::Builtin(
            "merge_colour",
            {tovarin::rt::Global("primary"), tovarin::rt::Global("accent"), tovarin::rt::Global("alpha_highlight")})));
        // Rest on Latin's ring, left of its text.
        mouseX = px + double(area[3][0]) - u.r / 2;
        mouseY = py + double(area[3][1]);
        Harness_Act(json::array({{{"pointer", {mouseX, mouseY}}}, {{"steps", 3}}}).dump());
        roomW = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width"));
        roomH = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_height"));
        frame = Harness_Frame();
    });
    ASSERT_FALSE(frame.Empty());
    ASSERT_FALSE(frame.SavePNG("dashboard_grades").empty());
    ASSERT_EQ(area.size(), 4u);
    const double t = std::floor(u.r / 5), mid = u.r - t / 2;
    // A ring's own centre lies one pixel right of and below its area's,
    // where the hole's lies one pixel up and left of it.
    auto around = [&](const json& a, double angle, double distance) {
        const double rad = (angle - 90) * M_PI / 180;
        return frame
            .At(std::floor(px + double(a[0]) + 1 + std::cos(rad) * distance),
                std::floor(py + double(a[1]) + 1 + std::sin(rad) * distance))
            .value_or(0xFFFFFFFFu);
    };

    // Biology at 40%: its colour to 144 degrees, the track after.
    EXPECT_EQ(around(area[0], 90, mid), uint32_t(kBlue));
    EXPECT_EQ(around(area[0], 180, mid), track);
    EXPECT_EQ(around(area[0], 10, mid), uint32_t(kBlue));
    EXPECT_EQ(around(area[0], 300, mid), track);
    // Round: past the rim on the diagonals, inside the square the ring was drawn in.
    for (double angle : {45.0, 135.0, 225.0, 315.0}) {
        EXPECT_EQ(around(area[0], angle, u.r + 2), primary) << angle;
        EXPECT_NE(around(area[0], angle, u.r - 3), primary) << angle;
    }
    // History, not graded: the whole ring in the track colour.
    for (double angle : {20.0, 90.0, 200.0}) EXPECT_EQ(around(area[2], angle, mid), track) << angle;
    // The hole: the background between the ring and the text.
    EXPECT_EQ(around(area[0], 0, u.r - t - 6), primary);
    EXPECT_EQ(around(area[1], 270, u.r - t - 6), primary);

    // Bo's average ring, (40 + 85) / 2 = 62.5%, in Bo's sidebar colour up to 225 degrees.
    const json average = {std::floor(kPanelW / 2), u.E + 5 + u.R, u.R, -1};
    const double bigMid = u.R - std::floor(u.R / 5) / 2;
    EXPECT_EQ(around(average, 90, bigMid), uint32_t(kRed));
    EXPECT_EQ(around(average, 200, bigMid), uint32_t(kRed));
    EXPECT_EQ(around(average, 260, bigMid), track);
    // Its text in the middle, inside the hole.
    const std::optional<HarnessBox> text =
        frame.BoundingBox({int(px + double(average[0]) - u.R / 2), int(py + double(average[1]) - u.R / 2),
                           int(px + double(average[0]) + u.R / 2), int(py + double(average[1]) + u.R / 2)},
                          primary);
    ASSERT_TRUE(text.has_value());
    EXPECT_NEAR((text->x1 + text->x2) / 2.0, px + double(average[0]), 3);
    EXPECT_NEAR((text->y1 + text->y2) / 2.0, py + double(average[1]), 4);

    // Cy's one ring, in Cy's colour to 324 degrees.
    EXPECT_EQ(around(area[3], 90, mid), uint32_t(kPurple));
    EXPECT_EQ(around(area[3], 340, mid), track);

    // The hover box beside the pointer, outlined in Latin's colour, inside the room.
    std::optional<HarnessBox> box;
    for (int y = int(mouseY) + 5; y < roomH; ++y)
        for (int x = int(mouseX) + 5; x < roomW; ++x) {
            if (frame.At(x, y).value_or(0) != uint32_t(kGreen)) continue;
            if (!box) box = HarnessBox{x, y, x, y};
            box->x1 = std::min(box->x1, x), box->y1 = std::min(box->y1, y);
            box->x2 = std::max(box->x2, x), box->y2 = std::max(box->y2, y);
        }
    ASSERT_TRUE(box.has_value());
    EXPECT_NEAR(box->x1, mouseX + 10, 2);
    EXPECT_NEAR(box->y1, mouseY + 10, 2);
    EXPECT_LE(box->x2, roomW - 1);
    EXPECT_LE(box->y2, roomH - 1);
}

}  // namespace
