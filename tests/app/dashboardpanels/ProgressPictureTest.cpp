// The progress view as drawn: two students' timelines with lanes, fills,
// markers and a hover box, under a clock at 4 March 10:30; written to
// dashboard_progress.png and read back pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/dashboardpanels/PanelPictureChanges.h"
#include "tests/app/dashboardpanels/ProgressScene.h"
#include "tests/app/harness/HarnessFrame.h"
#include "tests/app/harness/RepaintChecks.h"

namespace {

using namespace progressscene;

constexpr double kRed = 255, kBlue = 16711680, kGreen = 65280, kPurple = 8388736, kOrange = 42495;

uint32_t Colour(const ZVRValue& v) { return uint32_t(tovarin::rt::Number(v)); }

TEST(ProgressPicture, TwoTimelinesWithLanesFillsMarkersAndAHoverBox) {
    HarnessFrame frame;
    json area;
    double px = 0, py = 0, e = 0, m = 0, mouseX = 0, mouseY = 0;
    uint32_t primary = 0, accent = 0, track = 0, ahead = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        // Bo (red): Art and Math overlap, Music meets neither of them on the
        // first lane with no done fill; shares 0.75, 0.5 and 0.625 give
        // "Overall 62%".
        // Cy (orange): Biology and a long name over days 0 to 40.
        scene.Make(frames, {"Bo", "Cy"},
                   {{0, "Art", 0.75, 30, 45, 0, 60, kBlue},
                    {0, "Math", 0.5, 40, 40, 20, 100, kGreen},
                    {0, "Music", 0.625, 0, 0, 70, 100, kPurple},
                    {1, "Biology", 0.3, 10, 20, 0, 40, kBlue},
                    {1, "Introduction to Astrophysics", 0.5, 35, 35, 30, 40, kGreen}},
                   {kRed, kOrange});
        area = scene.Area();
        px = scene.x, py = scene.y;
        e = tovarin::rt::Number(tovarin::rt::Global("event_height_max"));
        m = tovarin::rt::Number(tovarin::rt::Global("height_mid"));
        primary = Colour(tovarin::rt::Global("primary"));
        accent = Colour(tovarin::rt::Global("accent"));
        track = Colour(apptest::Builtin("merge_colour", {tovarin::rt::Global("primary"), tovarin::rt::Global("accent"),
                                                         tovarin::rt::Global("alpha_highlight")}));
        ahead = Colour(apptest::Builtin("merge_colour", {tovarin::rt::Global("primary"), N(kBlue), N(0.25)}));
        // The pointer over Music's strip.
        mouseX = px + area[3][0].get<double>() + 20;
        mouseY = py + area[3][1].get<double>() + 3;
        Harness_Act(json::array({{{"pointer", {mouseX, mouseY}}}, {{"steps", 3}}}).dump());
        frame = Harness_Frame();
    });
    ASSERT_FALSE(frame.Empty());
    ASSERT_FALSE(frame.SavePNG("dashboard_progress").empty());
    ASSERT_EQ(area.size(), 7u) << area.dump();
    auto at = [&](double x, double y) { return frame.At(px + x, py + y).value_or(0xFFFFFFFFu); };
    auto v = [&](int i, int j) { return area[i][j].get<double>(); };

    // Lanes: Math below Art, Music back on Art's lane.
    EXPECT_EQ(v(2, 1), v(1, 1) + e + 5);
    EXPECT_EQ(v(3, 1), v(1, 1));
    // Art: its colour in the done fill (to day 30 of 60), the lighter
    // ahead part to day 45, the track beyond.
    const double artY = v(1, 1) + e / 2, artX = v(1, 0), artL = v(1, 2) - v(1, 0);
    EXPECT_EQ(at(artX + 3, artY), uint32_t(kBlue));
    EXPECT_EQ(at(artX + artL * 0.7, artY), ahead);
    EXPECT_EQ(at(artX + artL - 3, artY), track);
    // Music has no fill at all.
    EXPECT_EQ(at(v(3, 2) - 3, v(3, 1) + e / 2), track);

    // Today's marker (3.4375 days of Bo's 100 over 600 px) in the gap
    // above the overall strip and below the lanes.
    const double tx = std::floor(5 + 3.4375 * 6);
    const auto accentNear = [&](double y) { return at(tx, y) == accent || at(tx - 1, y) == accent; };
    EXPECT_TRUE(accentNear(v(0, 1) - 3));
    EXPECT_TRUE(accentNear(v(2, 3) + 3));

    // "Overall 62%": every pixel that is neither track, fill, panel nor marker
    // within 4 px of the overall strip lies inside it, around its middle.
    const double sx1 = v(0, 0), sy1 = v(0, 1), sx2 = v(0, 2), sy2 = v(0, 3);
    std::optional<HarnessBox> text;
    for (int y = int(sy1) - 4; y <= int(sy2) + 4; ++y)
        for (int x = int(sx1) - 4; x <= int(sx2) + 4; ++x) {
            const uint32_t c = at(x, y);
            if (c == track || c == uint32_t(kRed) || c == primary || c == accent) continue;
            if (!text) text = HarnessBox{x, y, x, y};
            text->x1 = std::min(text->x1, x), text->y1 = std::min(text->y1, y);
            text->x2 = std::max(text->x2, x), text->y2 = std::max(text->y2, y);
        }
    ASSERT_TRUE(text.has_value());
    EXPECT_GE(text->x1, sx1);
    EXPECT_LE(text->x2, sx2);
    EXPECT_GE(text->y1, sy1);
    EXPECT_LE(text->y2, sy2);
    EXPECT_NEAR((text->x1 + text->x2) / 2.0, (sx1 + sx2) / 2, 40);
    EXPECT_NEAR((text->y1 + text->y2) / 2.0, (sy1 + sy2) / 2, m / 4 + 1);
    // The overall fill: 62.5% of the 600 px strip in Bo's colour.
    EXPECT_EQ(at(sx1 + 3, sy1 + 2), uint32_t(kRed));
    EXPECT_EQ(at(sx1 + 375 - 3, sy1 + 2), uint32_t(kRed));
    EXPECT_EQ(at(sx1 + 375 + 3, sy1 + 2), track);

    // The hover box over Music: outlined in purple right of and below the
    // pointer (outlines land a pixel up and left).
    bool outlined = false;
    for (double dy : {9.0, 10.0})
        for (double dx = 12; dx < 40; ++dx)
            outlined = outlined || frame.At(mouseX + dx, mouseY + dy).value_or(0) == uint32_t(kPurple);
    EXPECT_TRUE(outlined);
}

void PointerAt(double x, double y) { Harness_Act(json::array({{{"pointer", {x, y}}}, {{"steps", 2}}}).dump()); }
void ClockAt(long long micros) { Harness_Act(json::array({{{"clock", micros}}, {{"steps", 2}}}).dump()); }
constexpr long long kStart = 1772620200000000, kMinute = 60000000LL, kDay = 1440 * kMinute;

// Bo with two courses over days 0 to 100, Cy with one over days 0 to 40;
// the waiting spinner behind the panel put away, so that frames differ
// only by the panel.
void MakeTwoTimelines(Scene& scene, const HarnessFrames& frames) {
    scene.Make(frames, {"Bo", "Cy"},
               {{0, "Art", 0.75, 30, 45, 0, 60, kBlue},
                {0, "Math", 0.5, 40, 40, 20, 100, kGreen},
                {1, "Biology", 0.3, 10, 20, 0, 40, kBlue}},
               {kRed, kOrange});
    Set(First(kObjectDashboard), "calendar_course_selector_is_empty", B(true));
    frames(1);
}

// Element `i` of row `k` of the progress rows changed in place, with no
// `update` asked for.
void PutRowValue(const ZVRValue& panel, int k, int i, const ZVRValue& value) {
    ZVRValue rows = Get(panel, "progress_array"), row = tovarin::rt::Element(rows, k);
    tovarin::rt::SetElement(row, i, value);
    tovarin::rt::SetElement(rows, k, row);
    Set(panel, "progress_array", rows);
}

// A hovered progress panel at rest is not painted again (its content
// follows no pointer); each change of what it is drawn from shows in the
// very next frames as a paint from scratch shows it.
TEST(ProgressKeptPicture, AfterEachChangeThePanelIsTheFreshlyPaintedOne) {
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        MakeTwoTimelines(scene, frames);
        PointerAt(scene.x + kPanelW - 5, scene.y + kPanelH - 5);
        const ZVRValue kept = Get(scene.panel, "area_drawn");
        frames(3);
        ASSERT_TRUE(tovarin::rt::Truthy(Get(scene.panel, "hover")));
        ASSERT_TRUE(tovarin::rt::SameValueBits(kept, Get(scene.panel, "area_drawn")))
            << "a hovered panel at rest is not painted again";

        const std::vector<apptest::FrameChange> changes = {
            {"a course's done share",
             [&] {
                 PutRowValue(scene.panel, 0, 2, N(0.25));
                 frames(2);
             }},
            {"a course renamed",
             [&] {
                 PutRowValue(scene.panel, 1, 0, Text("Algebra"));
                 frames(2);
             }},
            {"a course done through a later day",
             [&] {
                 PutRowValue(scene.panel, 2, 3, N(Day(30)));
                 frames(2);
             }},
            {"a course ending later",
             [&] {
                 ZVRValue ends = Get(scene.panel, "progress_end");
                 tovarin::rt::SetElement(ends, 2, N(Day(80)));
                 Set(scene.panel, "progress_end", ends);
                 frames(2);
             }},
            {"a course's colour",
             [&] {
                 ZVRValue colours = Get(scene.panel, "progress_color");
                 tovarin::rt::SetElement(colours, 0, N(kPurple));
                 Set(scene.panel, "progress_color", colours);
                 frames(2);
             }},
            {"a student renamed and recoloured in the sidebar",
             [&] {
                 const ZVRValue record =
                     tovarin::rt::Element(tovarin::rt::Element(Get(First(kObjectSidebar), "list"), 1), 2);
                 Set(record, "name", Text("Cyrille"));
                 Set(record, "color", N(kGreen));
                 frames(2);
             }},
            {"the clock ten days on", [&] { ClockAt(kStart + 10 * kDay); }},
            {"the month names",
             [&] {
                 ZVRValue months = tovarin::rt::Global("month");
                 tovarin::rt::SetElement(months, 2, Text("Mars"));
                 tovarin::rt::SetGlobal("month", months);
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
        apptest::ExpectEachChangePaintedAgain(changes, fresh, "progress_kept_",
                                              "the kept picture was not painted again");
    });
}

// The clock's refresh (the controller's 15-second alarm) paints the
// progress panel again only when what it paints from changed: a minute on
// moves no marker by a pixel and keeps the picture; days on move the
// markers, which the refresh shows where a paint from scratch puts them.
TEST(ProgressKeptPicture, TheClocksRefreshPaintsThePanelOnlyWhenItChanged) {
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        MakeTwoTimelines(scene, frames);
        Set(First(kObjectDashboard), "surface_scrollable_id", scene.panel);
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
        ClockAt(kStart + kMinute);
        refresh();
        EXPECT_FALSE(painted(area)) << "a minute on moved no marker, yet the panel was painted again";
        EXPECT_TRUE(Harness_Frame().SamePixels(before));

        ClockAt(kStart + 10 * kDay);
        ASSERT_FALSE(painted(area)) << "nothing but the refresh paints the panel away from the pointer";
        refresh();
        EXPECT_TRUE(painted(area)) << "the refresh left the old picture";
        const HarnessFrame after = Harness_Frame();
        EXPECT_FALSE(after.SamePixels(before)) << "the markers moved";
        area = Get(scene.panel, "area_drawn");
        refresh();
        EXPECT_FALSE(painted(area)) << "a second refresh paints the same picture again";
        apptest::Builtin("surface_free", {Get(scene.panel, "surface")});
        frames(1);
        const HarnessFrame fresh = Harness_Frame();
        fresh.SavePNG("progress_refresh");
        EXPECT_TRUE(after.SamePixels(fresh)) << "the refreshed picture is not a paint from scratch";
    });
}

}  // namespace
