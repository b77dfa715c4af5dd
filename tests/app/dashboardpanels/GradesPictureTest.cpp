// The grades view as drawn: two students, one with an average ring over
// three courses, one with a single course ring that the pointer rests on;
// written to dashboard_grades.png and read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/dashboardpanels/GradesScene.h"
#include "tests/app/dashboardpanels/PanelPictureChanges.h"
#include "tests/app/harness/HarnessFrame.h"
#include "tests/app/harness/RepaintChecks.h"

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

void PointerAt(double x, double y) { Harness_Act(json::array({{{"pointer", {x, y}}}, {{"steps", 2}}}).dump()); }

// Bo with three courses (an average ring and a row of course rings), Cy
// with one.
void MakeTwoStudents(Scene& scene, const HarnessFrames& frames) {
    scene.Make(frames, {{"bo", "Bo Lind", kRed}, {"cy", "Cy Moss", kPurple}},
               {{"bo", "Biology", 40, kBlue, 2, 4},
                {"bo", "Chemistry", 85, kGreen, 3, 3},
                {"bo", "History", -1, kRed, 0, 2},
                {"cy", "Latin", 90, kGreen, 1, 1}});
}

// The waiting spinner turns behind the panel: it is put away, so that
// frames differ only by the panel.
void StopSpinner() { Set(First(kObjectDashboard), "calendar_course_selector_is_empty", B(true)); }

// An element of one of the panel's grades arrays changed in place, as the
// marking view's write-back changes a row, with no `update` asked for.
void PutElement(const ZVRValue& panel, const char* field, int k, const ZVRValue& value) {
    ZVRValue array = Get(panel, field);
    tovarin::rt::SetElement(array, k, value);
    Set(panel, field, array);
}

// A hovered grades panel at rest is not painted again (its content follows
// no pointer); each change of what it is drawn from shows in the very next
// frames as a paint from scratch shows it.
TEST(GradesKeptPicture, AfterEachChangeThePanelIsTheFreshlyPaintedOne) {
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Scene scene;
        MakeTwoStudents(scene, frames);
        StopSpinner();
        // Over the panel, below the rings.
        PointerAt(scene.x + kPanelW - 5, scene.y + kPanelH - 5);
        const ZVRValue kept = Get(scene.panel, "area_drawn");
        frames(3);
        ASSERT_TRUE(tovarin::rt::Truthy(Get(scene.panel, "hover")));
        ASSERT_TRUE(tovarin::rt::SameValueBits(kept, Get(scene.panel, "area_drawn")))
            << "a hovered panel at rest is not painted again";

        const std::vector<apptest::FrameChange> changes = {
            {"a course graded anew",
             [&] {
                 PutElement(scene.panel, "grades_array", 0, N(75));
                 frames(2);
             }},
            {"a course renamed",
             [&] {
                 PutElement(scene.panel, "grades_course_name", 1, Text("Organic chemistry"));
                 frames(2);
             }},
            {"a course's colour",
             [&] {
                 PutElement(scene.panel, "grades_color", 0, N(kPurple));
                 frames(2);
             }},
            {"a student's colour in the sidebar",
             [&] {
                 const ZVRValue list = Get(First(kSidebar), "list");
                 for (int i = 0; i < tovarin::rt::Length(list); ++i) {
                     const ZVRValue record = tovarin::rt::Element(tovarin::rt::Element(list, i), 2);
                     if (tovarin::rt::TextOf(Get(record, "username")) == "bo") Set(record, "color", N(kBlue));
                 }
                 frames(2);
             }},
            {"a course no longer counted",
             [&] {
                 PutElement(scene.panel, "grades_array", 2, N(-2));
                 frames(2);
             }},
            {"the dark theme", [&] { apptest::SwitchToTheDarkTheme(frames); }},
            {"a larger text size", [&] { apptest::UseTheNextTextSize(frames); }},
            {"narrower",
             [&] {
                 Set(scene.panel, "w", N(kPanelW / 2));
                 frames(2);
             }},
        };
        const auto fresh = [&] { return apptest::PaintedFromScratch(scene.panel, frames); };
        apptest::ExpectEachChangePaintedAgain(changes, fresh, "grades_kept_", "the kept picture was not painted again");
    });
}

// The clock's refresh (the controller's 15-second alarm) paints the grades
// panel again only when what it paints from changed: away from the pointer
// a changed grade shows at the refresh, as a paint from scratch shows it,
// and a refresh with nothing changed keeps the picture.
TEST(GradesKeptPicture, TheClocksRefreshPaintsThePanelOnlyWhenItChanged) {
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Scene scene;
        MakeTwoStudents(scene, frames);
        StopSpinner();
        const ZVRValue dashboard = First(kObjectDashboard);
        Set(dashboard, "surface_scrollable_id", scene.panel);
        const auto refresh = [&] {
            tovarin::rt::RunScript(ktl_Object_ob_persistent_Alarm_6, tovarin::rt::InstanceOf(First(kObjectPersistent)));
            frames(2);
        };
        const auto painted = [&](const ZVRValue& area) {
            return !tovarin::rt::SameValueBits(area, Get(scene.panel, "area_drawn"));
        };
        PointerAt(scene.x + kPanelW / 2, scene.y + kPanelH + 40);
        ASSERT_FALSE(tovarin::rt::Truthy(Get(scene.panel, "hover")));
        ZVRValue area = Get(scene.panel, "area_drawn");
        const HarnessFrame before = Harness_Frame();
        refresh();
        EXPECT_FALSE(painted(area)) << "a refresh with nothing changed paints the panel again";
        EXPECT_TRUE(Harness_Frame().SamePixels(before));

        PutElement(scene.panel, "grades_array", 1, N(55));
        frames(2);
        ASSERT_FALSE(painted(area)) << "nothing but the refresh paints the panel away from the pointer";
        refresh();
        EXPECT_TRUE(painted(area)) << "the refresh left the old picture";
        const HarnessFrame after = Harness_Frame();
        EXPECT_FALSE(after.SamePixels(before)) << "the new grade shows";
        area = Get(scene.panel, "area_drawn");
        refresh();
        EXPECT_FALSE(painted(area)) << "a second refresh paints the same picture again";
        apptest::Builtin("surface_free", {Get(scene.panel, "surface")});
        frames(1);
        const HarnessFrame fresh = Harness_Frame();
        fresh.SavePNG("grades_refresh");
        EXPECT_TRUE(after.SamePixels(fresh)) << "the refreshed picture is not a paint from scratch";
    });
}

}  // namespace
