// The insight sentences and the course list as drawn: two panels side by
// side fed two students, written to dashboard_insight.png and read back:
// each bold name stands above its indented paragraph or course lines, and
// the edit buttons stand at the course panel's right beside their lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/app/dashboardpanels/InsightScene.h"
#include "tests/app/harness/HarnessFrame.h"

namespace {

using namespace insightscene;

constexpr double kPanelW = 380, kPanelH = 300, kButtonW = 44;

// The runs of rows of a panel's inside holding a pixel that is not the
// background, each as its bounding box.
std::vector<HarnessBox> Bands(const HarnessFrame& frame, const HarnessBox& area, uint32_t background) {
    std::vector<HarnessBox> bands;
    std::optional<HarnessBox> open;
    for (int y = area.y1; y <= area.y2; ++y) {
        const std::optional<HarnessBox> row = frame.BoundingBox({area.x1, y, area.x2, y}, background);
        if (row) {
            if (!open) open = *row;
            open->x1 = std::min(open->x1, row->x1), open->x2 = std::max(open->x2, row->x2);
            open->y2 = y;
        } else if (open) {
            bands.push_back(*open);
            open.reset();
        }
    }
    if (open) bands.push_back(*open);
    return bands;
}

TEST(InsightPicture, NamesAboveTheirSentencesAndCourseLinesWithEditButtonsAtTheRight) {
    HarnessFrame frame;
    double ix = 0, cx = 0, py = 120, eventHeight = 0, boWidth = 0;
    uint32_t primary = 0, fill = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Enter(frames, {"Bo", "Cy"});
        const double roomW = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width"));
        cx = roomW - kPanelW - 12;
        ix = cx - kPanelW - 12;
        eventHeight = tovarin::rt::Number(tovarin::rt::Global("event_height_max"));
        const ZVRValue insight = Panel("insight", ix, py, kPanelW, kPanelH);
        Set(insight, "insight_courses", Rows({Course(0, "Math"), Course(0, "Art"), Course(1, "Math")}));
        Set(insight, "insight_assignments",
            Rows({Assignment(0, "Math", 50, Day() - 9, {true}, 2), Assignment(0, "Math", 75, Day() - 2, {true}, 2),
                  Assignment(0, "Math", -1, Day() + 4, {true, false}, 4),
                  Assignment(0, "Art", -1, Day() - 4, {false, false}, 1),
                  Assignment(1, "Math", 92, Day() + 0.8, {false}, 1)}));
        const ZVRValue courses = Panel("courses", cx, py, kPanelW, kPanelH);
        Set(courses, "courses_array",
            Rows({CourseRow(0, "Math", Day(), DayOf(2026, 6, 19)), CourseRow(0, "Art", Day() - 30, DayOf(2026, 5, 1)),
                  CourseRow(1, "Math", Day(), DayOf(2026, 6, 19))}));
        EditButtons(courses, 3, kButtonW);
        frames(3);
        primary = uint32_t(tovarin::rt::Number(tovarin::rt::Global("primary")));
        const ZVRValue button = tovarin::rt::Element(Get(courses, "edit_id"), 0);
        fill = uint32_t(tovarin::rt::Number(apptest::Builtin(
            "merge_colour", {tovarin::rt::Global("primary"), Get(button, "color"), Get(button, "alpha")})));
        apptest::Builtin("draw_set_font", {tovarin::rt::Global("font_main_bold")});
        boWidth = tovarin::rt::Number(apptest::Builtin("string_width", {Text("Bo")}));
        frame = Harness_Frame();
    });
    ASSERT_FALSE(frame.Empty());
    ASSERT_FALSE(frame.SavePNG("dashboard_insight").empty());

    // The insight: "Bo", Math's paragraph, Art's, then "Cy" and its one (read
    // below the frame's top edge, which lies on the row after py).
    const std::vector<HarnessBox> insight =
        Bands(frame, {int(ix) + 3, int(py) + 2, int(ix + kPanelW) - 6, int(py + kPanelH) - 6}, primary);
    ASSERT_GE(insight.size(), 4u);
    const HarnessBox& name = insight[0];
    EXPECT_LE(name.x2 - name.x1, boWidth + 2);
    EXPECT_NEAR(name.x1, ix + 5, 3);
    EXPECT_LT(name.y2, insight[1].y1);
    // The paragraph is indented by its leading spaces and wraps wider.
    EXPECT_GT(insight[1].x1, name.x1 + 5);
    EXPECT_GT(insight[1].x2, name.x2 + 100);

    // The courses: the bold name above the first course line, and three
    // buttons at the panel's right, the first beside that line.
    const std::vector<HarnessBox> lines =
        Bands(frame, {int(cx) + 3, int(py) + 2, int(cx + kPanelW - eventHeight - kButtonW - 12), int(py + kPanelH) - 6},
              primary);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_LT(lines[0].y2, lines[1].y1);
    EXPECT_GT(lines[1].x1, lines[0].x1 + eventHeight - 3);
    int x1 = 1 << 20, x2 = -1, y1 = 1 << 20, count = 0;
    // Inside the panel's frame, which has the buttons' colour.
    for (int y = int(py) + 3; y < py + kPanelH - 4; ++y)
        for (int x = int(cx) + 3; x < cx + kPanelW - 4; ++x)
            if (frame.At(x, y).value_or(0) == fill) {
                x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y);
                ++count;
            }
    ASSERT_GT(count, 0);
    const double right = cx + kPanelW - eventHeight - 10;
    EXPECT_NEAR(x2, right - 1, 2);
    EXPECT_NEAR(x1, right - kButtonW, 2);
    EXPECT_NEAR(y1, lines[1].y1, eventHeight);
}

}  // namespace
