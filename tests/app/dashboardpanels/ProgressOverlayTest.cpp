// The progress view's hover box: its text over a course strip, where
// nothing shows, and where the box stands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/dashboardpanels/ProgressScene.h"

namespace {

using namespace progressscene;

struct Drawn {
    std::vector<std::string> texts;       // draw_text_ext calls
    std::vector<std::string> rectangles;  // draw_rectangle calls
};

// Moves the pointer to (x, y), lets the panel redraw, and runs the overlay.
Drawn Overlay(const Scene& scene, double x, double y) {
    Harness_Act(json::array({{{"pointer", {x, y}}}, {{"steps", 2}}}).dump());
    apptest::BuiltinSpy text("draw_text_ext"), rect("draw_rectangle");
    tovarin::rt::RunScript(ktl_Script_sc_draw_dashboard_progress_end, tovarin::rt::InstanceOf(scene.panel));
    return {text.Calls(), rect.Calls()};
}

using apptest::CallNumbers;

// Bo's two courses: Art (days 3 to 8) on the first lane, Math over it.
const std::vector<Course> kCourses = {{0, "Art", 0.5, 0, 0, 3, 8, 255}, {0, "Math", 0.5, 0, 0, 0, 10, 65280}};

TEST(ProgressOverlay, OverACourseStripTheBoxNamesTheCourseAndItsSpan) {
    Drawn art, math, overall, gap;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        scene.Make(frames, {"Bo"}, kCourses);
        const json area = scene.Area();
        const auto middle = [&](int i, double* x, double* y) {
            *x = scene.x + (area[i][0].get<double>() + area[i][2].get<double>()) / 2;
            *y = scene.y + (area[i][1].get<double>() + area[i][3].get<double>()) / 2;
        };
        double x = 0, y = 0;
        middle(1, &x, &y);
        art = Overlay(scene, x, y);
        middle(2, &x, &y);
        math = Overlay(scene, x, y);
        middle(0, &x, &y);
        overall = Overlay(scene, x, y);
        // Between the header and the overall strip.
        gap = Overlay(scene, x, scene.y + area[0][1].get<double>() - 2);
    });
    ASSERT_EQ(art.texts.size(), 1u);
    EXPECT_NE(art.texts[0].find(",Art\nFrom March 4 to March 9,"), std::string::npos) << art.texts[0];
    ASSERT_EQ(math.texts.size(), 1u);
    EXPECT_NE(math.texts[0].find(",Math\nFrom March 1 to March 11,"), std::string::npos) << math.texts[0];
    // A filled box and its outline, the outline in the course's colour.
    ASSERT_EQ(art.rectangles.size(), 2u);
    EXPECT_EQ(CallNumbers(art.rectangles[1]).back(), 1);
    EXPECT_TRUE(overall.texts.empty() && overall.rectangles.empty());
    EXPECT_TRUE(gap.texts.empty() && gap.rectangles.empty());
}

TEST(ProgressOverlay, NothingShowsWithThePopUpOpenOrTheSidebarOverANarrowRoom) {
    std::vector<size_t> drawn;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        scene.Make(frames, {"Bo"}, kCourses);
        const json area = scene.Area();
        const double x = scene.x + area[1][0].get<double>() + 5, y = scene.y + area[1][1].get<double>() + 3;
        drawn.push_back(Overlay(scene, x, y).rectangles.size());
        // The sidebar shown in a room narrower than it needs.
        const double width = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width"));
        const ZVRValue show = tovarin::rt::Global("calendar_course_selector_show");
        const ZVRValue needs = tovarin::rt::Global("calendar_course_selector_show_room_width");
        tovarin::rt::SetGlobal("calendar_course_selector_show", B(true));
        tovarin::rt::SetGlobal("calendar_course_selector_show_room_width", N(width + 1));
        drawn.push_back(Overlay(scene, x, y).rectangles.size());
        tovarin::rt::SetGlobal("calendar_course_selector_show_room_width", N(width));
        drawn.push_back(Overlay(scene, x, y).rectangles.size());
        tovarin::rt::SetGlobal("calendar_course_selector_show", show);
        tovarin::rt::SetGlobal("calendar_course_selector_show_room_width", needs);
        Create(kSidebarSettings, "la_10");
        drawn.push_back(Overlay(scene, x, y).rectangles.size());
    });
    EXPECT_EQ(drawn, (std::vector<size_t>{2, 0, 2, 0}));
}

TEST(ProgressOverlay, TheBoxStaysInsideTheRoomAndWrapsAtTwentyFiveRows) {
    std::vector<double> free, corner, wide;
    double roomW = 0, roomH = 0, mx = 0, my = 0, e = 0, wideHeight = 0, oneLine = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        roomW = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width"));
        roomH = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_height"));
        e = tovarin::rt::Number(tovarin::rt::Global("event_height_max"));
        // One course across the whole width, in a panel down to the room's bottom.
        scene.Make(frames, {"Bo"}, {{0, "Art", 0.5, 0, 0, 0, 10}});
        Set(scene.panel, "h", N(roomH - scene.y));
        const json area = scene.Area();
        mx = scene.x + 40, my = scene.y + area[1][1].get<double>() + 2;
        free = CallNumbers(Overlay(scene, mx, my).rectangles.at(0));
        // The strip's bottom right corner, at the room's right edge.
        Set(scene.panel, "y", N(roomH - area[1][3].get<double>()));
        corner = CallNumbers(Overlay(scene, scene.x + area[1][2].get<double>(), roomH - 1).rectangles.at(0));
        Set(scene.panel, "y", N(scene.y));
        // A name far wider than 25 rows.
        std::string name;
        for (int i = 0; i < 12; ++i) name += "Advanced Topics ";
        scene.Fill({{0, name, 0.5, 0, 0, 0, 10}});
        scene.Redraw(frames);
        wide = CallNumbers(Overlay(scene, mx, my).rectangles.at(0));
        wideHeight = wide[3] - wide[1];
        oneLine = tovarin::rt::Number(apptest::Builtin("string_height", {Text("Art")}));
    });
    // [x1, y1, x2, y2, outline] of the filled box.
    EXPECT_EQ(free[0], mx + 10);
    EXPECT_EQ(free[1], my + 10);
    EXPECT_EQ(corner[2], roomW);
    EXPECT_EQ(corner[3], roomH);
    EXPECT_LT(corner[0], roomW - 10);
    EXPECT_EQ(wide[2] - wide[0], 25 * e);
    EXPECT_GT(wideHeight, 2.5 * oneLine);
}

}  // namespace
