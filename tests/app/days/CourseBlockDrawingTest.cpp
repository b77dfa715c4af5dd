// The course-work blocks' painting, read from each block's own surface and
// from the days room's frame: overdue frame and faded look by progress,
// the corner icon, the grade line, and a picture of the week.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Scripts.h"
#include "tests/app/days/CourseBlockScene.h"

namespace {
namespace CourseBlockDrawingTestLocal {

using namespace blockscene;

constexpr uint32_t kRed = 0x0000FF;

// A pixel of the card at card row `y`: the block's surface holds only the
// rows inside the area, from `surface_top` on.
[[maybe_unused]] uint32_t SurfacePixel(const ZVRValue& block, double x, double y) {
    const double row = y - Num(block, "surface_top");
    return uint32_t(Number(apptest::Builtin("surface_getpixel", {Get(block, "surface"), N(x), N(row)}))) & 0xFFFFFF;
}

[[maybe_unused]] uint32_t Merge(double a, double b, double t) {
    return uint32_t(Number(apptest::Builtin("merge_colour", {N(a), N(b), N(t)})));
}

// Rows of one course planned into the shown week (today is Thursday, day 3).
std::vector<Item> WeekRows(double S) {
    return {Named("Late").Due(S + 2).Tasks({true, false, false}),  // 0: yesterday, 1 of 3 done
            Named("Done").Due(S + 2).Tasks({true, true, true}),    // 1: yesterday, all done
            Named("Plain").Due(S + 2),                             // 2: no tasks, not completed
            Named("Finished").Due(S + 2).Completed(S + 1),         // 3: no tasks, completed
            Named("Closed").Completed(S + 1),                      // 4: only the second date
            Named("Graded").Due(S + 4).Grade(73, 5).Tasks({false})};
}

bool AnyOf(const ZVRValue& block, uint32_t colour, double x1, double y1, double x2, double y2) {
    for (double y = y1; y <= y2; ++y)
        for (double x = x1; x <= x2; ++x)
            if (SurfacePixel(block, x, y) == colour) return true;
    return false;
}

// The tinted icon's pixels in the corner square, as a mask.
std::vector<bool> IconMask(const ZVRValue& block, uint32_t tint) {
    const double w = std::floor(Num(block, "w")), hm = GlobalNum("height_mid");
    std::vector<bool> mask;
    for (double y = 2; y < hm - 2; ++y)
        for (double x = w - hm + 1; x < w - 2; ++x) mask.push_back(SurfacePixel(block, x, y) == tint);
    return mask;
}
int Count(const std::vector<bool>& mask) {
    int n = 0;
    for (bool b : mask) n += b;
    return n;
}

TEST(CourseBlockDrawing, ProgressGivesTheOverdueFrameOrTheFadedLook) {
    struct Look {
        bool red;
        bool faded;
    };
    std::vector<Look> looks;
    uint32_t faded = 0, plain = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        MakeCourse(WeekRows(S), S, S + 30);
        PointerAt(0, 0);
        Replan(frames);
        const double alpha = GlobalNum("alpha_highlight");
        faded = Merge(GlobalNum("primary"), kColour, alpha / 2);
        plain = Merge(GlobalNum("primary"), kColour, alpha);
        for (int row = 0; row < 4; ++row) {
            const ZVRValue b = BlockOfRow(row);
            ASSERT_GE(Number(b), 0) << row;
            const double w = std::floor(Num(b, "w")), h = std::floor(Num(b, "h"));
            looks.push_back({AnyOf(b, kRed, 0, 0, w - 1, h - 1), SurfacePixel(b, 3, h - 4) == faded});
            if (!looks.back().faded) {
                EXPECT_EQ(SurfacePixel(b, 3, h - 4), plain) << row;
            }
            if (looks.back().red) {
                EXPECT_EQ(SurfacePixel(b, 1, h / 2), kRed) << row;
            }
        }
    });
    ASSERT_EQ(looks.size(), 4u);
    EXPECT_TRUE(looks[0].red && !looks[0].faded) << "planned yesterday, one of three tasks done";
    EXPECT_TRUE(!looks[1].red && looks[1].faded) << "every task done";
    EXPECT_TRUE(looks[2].red && !looks[2].faded) << "no tasks, not completed, late";
    EXPECT_TRUE(!looks[3].red && looks[3].faded) << "no tasks, completed";
}

TEST(CourseBlockDrawing, TheCornerIconShowsTheDueDateOrTheCompletionAndLightsUnderThePointer) {
    int dueIcon = 0, closedIcon = 0, noIcon = -1;
    bool sameIcon = true;
    uint32_t lit = 0, highlight = 0, idleCorner = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        std::vector<Item> rows = WeekRows(S);
        rows.push_back(Named("Loose").Tasks({false}));
        rows.push_back(Named("Bound").Due(S + 5));
        MakeCourse(rows, S, S + 30);
        PointerAt(0, 0);
        Replan(frames);
        const uint32_t tint = Merge(0x808080, Number(apptest::Script(ktl_Script_sc_text_color, {N(kColour)})), 0.5);
        const ZVRValue due = BlockOfRow(5), closed = BlockOfRow(4), loose = BlockOfRow(6);
        ASSERT_GE(Number(due), 0);
        ASSERT_GE(Number(closed), 0);
        ASSERT_GE(Number(loose), 0);
        const std::vector<bool> a = IconMask(due, tint), b = IconMask(closed, tint);
        dueIcon = Count(a), closedIcon = Count(b), noIcon = Count(IconMask(loose, tint));
        sameIcon = a == b;

        const double w = std::floor(Num(due, "w")), hm = GlobalNum("height_mid");
        idleCorner = SurfacePixel(due, w - 2, hm / 2);
        const Screen s = OnScreen(due);
        PointerAt(s.x + s.w - 3, s.y + 3);
        frames(1);
        const double darker = Number(apptest::Script(ktl_Script_sc_color_selected_darker, {N(kColour)}));
        highlight = Merge(kColour, darker, 0.25);
        lit = SurfacePixel(due, w - 2, hm / 2);
    });
    EXPECT_GT(dueIcon, 0);
    EXPECT_GT(closedIcon, 0);
    EXPECT_FALSE(sameIcon) << "sprite 11 for a due date, 15 for a completed item";
    EXPECT_EQ(noIcon, 0);
    EXPECT_EQ(idleCorner, uint32_t(kColour));
    EXPECT_EQ(lit, highlight);
}

TEST(CourseBlockDrawing, TheBandDarkensOnlyWhereTheBlockLiesInsideTheArea) {
    uint32_t idle = 0, over = 0, hidden = 0, darker = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        MakeCourse({Named("Graded").Due(S + 4).Tasks({false, false, false, false, false, false})}, S, S + 30);
        PointerAt(0, 0);
        Replan(frames);
        const ZVRValue b = BlockOfRow(0);
        ASSERT_GE(Number(b), 0);
        const double x = std::floor(Num(b, "w")) - GlobalNum("height_mid") - 3;
        idle = SurfacePixel(b, x, 2);
        const Screen s = OnScreen(b);
        PointerAt(s.x + s.w / 2, s.y + s.h - 3);
        frames(1);
        over = SurfacePixel(b, x, 2);
        darker = uint32_t(Number(apptest::Script(ktl_Script_sc_color_selected_darker, {N(kColour)})));
        // Scrolled so that the band lies above the area: the pointer over
        // the band there is outside the area.
        const ZVRValue area = First(kDaysBottom);
        Set(area, "draw_y_offset", N(-20));
        Set(area, "update", B(true));
        PointerAt(0, 0);
        frames(2);
        const Screen t = OnScreen(b);
        ASSERT_LT(t.y, Num(area, "y"));
        PointerAt(t.x + 10, Num(area, "y") - 2);
        frames(1);
        // A band row below the text that is still inside the area.
        const double bandRow = GlobalNum("height_mid") - 3;
        ASSERT_LT(Num(b, "surface_top"), bandRow);
        hidden = SurfacePixel(b, x, bandRow);
    });
    EXPECT_EQ(idle, uint32_t(kColour));
    EXPECT_EQ(over, darker);
    EXPECT_EQ(hidden, uint32_t(kColour));
}

// A block at rest paints nothing in its Draw Begin until something its
// rest was found on changes: each change, made after the blocks came to
// rest, makes its next Draw Begin paint the block again (seen through a
// marker colour laid in its surface, or a surface made afresh), and no
// change leaves it at rest. A pointer is taken in by a frame, which then
// runs the Draw Begin.
TEST(CourseBlockDrawing, ABlockAtRestPaintsAgainAfterEachChangeOfWhatItRestsOn) {
    constexpr uint32_t kMarker = 0x123456;
    // `pointer`: where the pointer rests before the change, from the
    // block's right edge (0: at the room's corner).
    struct Change {
        const char* what;
        double pointer;
        void (*make)(const ZVRValue& block);
        bool paints;
        bool frame = false;
    };
    static const Change changes[] = {
        {"nothing", 0, [](const ZVRValue&) {}, false},
        {"the block's update raised", 0, [](const ZVRValue& b) { Set(b, "update", B(true)); }, true},
        {"the area's update raised", 0, [](const ZVRValue&) { Set(First(kDaysBottom), "update", B(true)); }, true},
        {"the block's hover raised", 0, [](const ZVRValue& b) { Set(b, "mouse_hover", B(true)); }, true},
        {"the pointer moved off the block", 0, [](const ZVRValue&) { PointerAt(3, 3); }, false, true},
        {"the pointer moved onto the block", 0,
         [](const ZVRValue& b) {
             const Screen s = OnScreen(b);
             PointerAt(s.x + s.w / 2, s.y + 4);
         },
         true, true},
        {"the block moved under the pointer", 6, [](const ZVRValue& b) { Set(b, "x", N(Num(b, "x") + 12)); }, true},
        {"the area moved under the pointer", 6,
         [](const ZVRValue&) { Set(First(kDaysBottom), "x", N(Num(First(kDaysBottom), "x") + 12)); }, true},
        {"the block scrolled partly out of the area", 0, [](const ZVRValue& b) { Set(b, "y", N(-10)); }, true},
        {"the block made wider", 0, [](const ZVRValue& b) { Set(b, "w", N(Num(b, "w") + 9)); }, true},
        {"the block's surface resized", 0,
         [](const ZVRValue& b) {
             const ZVRValue surface = Get(b, "surface");
             apptest::Builtin("surface_resize",
                              {surface, N(Number(apptest::Builtin("surface_get_width", {surface})) + 5),
                               apptest::Builtin("surface_get_height", {surface})});
         },
         true},
        {"the block's surface freed", 0,
         [](const ZVRValue& b) { apptest::Builtin("surface_free", {Get(b, "surface")}); }, true},
    };
    std::vector<std::string> wrong;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        MakeCourse({Named("Graded").Due(S + 4).Tasks({false, false})}, S, S + 30);
        PointerAt(0, 0);
        Replan(frames);
        const ZVRValue b = BlockOfRow(0);
        ASSERT_GE(Number(b), 0);
        const ZVRValue area = First(kDaysBottom);
        const double x = Num(b, "x"), y = Num(b, "y"), w = Num(b, "w"), ax = Num(area, "x");
        for (const Change& change : changes) {
            // As laid out, painted afresh, then at rest for a few frames.
            Set(b, "x", N(x));
            Set(b, "y", N(y));
            Set(b, "w", N(w));
            Set(area, "x", N(ax));
            const Screen s = OnScreen(b);
            if (change.pointer > 0)
                PointerAt(s.x + s.w + change.pointer, s.y + 4);
            else
                PointerAt(0, 0);
            Set(b, "update", B(true));
            frames(4);
            const ZVRValue surface = Get(b, "surface");
            change.make(b);
            const bool there = Truthy(apptest::Builtin("surface_exists", {surface}));
            if (there) {
                apptest::Builtin("surface_set_target", {surface});
                apptest::Builtin("draw_clear", {N(kMarker)});
                apptest::Builtin("surface_reset_target");
            }
            if (change.frame)
                frames(1);
            else
                tovarin::rt::RunScript(ktl_Object_ob_day_course_event_Draw_72, tovarin::rt::InstanceOf(b));
            const bool painted =
                !(Get(b, "surface") == surface) || (there && SurfacePixel(b, 2, Num(b, "surface_top") + 2) != kMarker);
            if (painted != change.paints) wrong.push_back(change.what);
        }
    });
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

// A description long enough to make the card taller than any surface may
// be: only the rows inside the area are painted, and scrolling down the
// card paints the rows that come into view.
TEST(CourseBlockDrawing, AVeryTallCardPaintsOnlyTheRowsInsideTheArea) {
    double height = 0, blockH = 0, areaH = 0, blockY = 0, scrolledTop = 0, scrolledHeight = 0;
    uint32_t band = 0, below = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        std::string text;
        while (text.size() < 20000) text += "Read the next section and write down the questions. ";
        MakeCourse({Named("Long").Text(text).Due(S + 4).Tasks({false})}, S, S + 30);
        PointerAt(0, 0);
        Replan(frames);
        const ZVRValue b = BlockOfRow(0);
        ASSERT_GE(Number(b), 0);
        blockH = Num(b, "h");
        blockY = std::floor(Num(b, "y"));
        const ZVRValue area = First(kDaysBottom);
        areaH = std::ceil(Num(area, "h"));
        height = Number(apptest::Builtin("surface_get_height", {Get(b, "surface")}));
        band = SurfacePixel(b, std::floor(Num(b, "w")) - GlobalNum("height_mid") - 3, 2);
        // Scrolled 5,000 px down the card: the band is gone, the rows there
        // are painted in the card's background.
        Set(area, "draw_y_offset", N(Num(area, "draw_y_offset") - 5000));
        Set(area, "update", B(true));
        frames(2);
        scrolledTop = Num(b, "surface_top");
        scrolledHeight = Number(apptest::Builtin("surface_get_height", {Get(b, "surface")}));
        below = SurfacePixel(b, 2, scrolledTop + 1);
    });
    EXPECT_GT(blockH, 8192);
    EXPECT_EQ(height, areaH - blockY);
    EXPECT_EQ(band, uint32_t(kColour));
    EXPECT_NEAR(scrolledTop, 5000 - blockY, 1);
    EXPECT_EQ(scrolledHeight, areaH);
    EXPECT_NE(below, uint32_t(kColour));
    EXPECT_NE(below, 0u);
}

// The band's time: the end's text in the week view, start-end in the
// one-day view, none when both times say "no time". The name starts one bold
// space after it, so the first ink right of the time's own width lies there.
TEST(CourseBlockDrawing, TheBandShowsTheEndTimeOrTheSpanOrNoTime) {
    struct Case {
        const char* name;
        int days;
        bool noTime;
    };
    for (const Case& c : {Case{"week", 7, false}, Case{"one day", 1, false}, Case{"no time", 7, true}}) {
        SCOPED_TRACE(c.name);
        double expected = 0, firstInk = -1, timeInk = -1;
        bool hasTime = false;
        Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
            const double S = EnterPlanner(frames, c.days);
            // In the week view an item without due date, so that no corner
            // button covers the narrow band's name.
            Item essay = Named("Essay");
            if (c.days == 1) essay.Due(S);
            const ZVRValue course =
                MakeCourse({Named("Before").Due(S - 1), essay, Named("After").Due(S + 6)}, S - 7, S + 30);
            PointerAt(0, 0);
            Replan(frames);
            const ZVRValue b = BlockOfRow(1);
            ASSERT_GE(Number(b), 0);
            if (c.noTime) {
                Set(course, "start_times", Array({N(0), N(1439), N(0)}));
                Set(course, "end_times", Array({N(0), N(1439), N(0)}));
                Set(First(kDaysBottom), "update", B(true));
                frames(1);
            }
            auto text = [&](const char* name) {
                return tovarin::rt::TextOf(
                    apptest::Script(ktl_Script_sc_time_to_text, {tovarin::rt::Element(Get(course, name), 1)}));
            };
            std::string t = c.noTime ? "" : text("end_times");
            if (c.days == 1 && !c.noTime) t = text("start_times") + "-" + t;
            hasTime = !t.empty();
            const double hm = GlobalNum("height_mid");
            const double timeW = t.empty() ? 0 : Width("font_main_bold", t);
            expected = 5 + Width("font_main_bold", t + " ");
            const double right = std::floor(Num(b, "w")) - (c.days == 1 ? hm : 0) - 2;
            for (double x = 5 + timeW + 2; x < right && firstInk < 0; ++x)
                for (double y = 2; y < hm - 2; ++y)
                    if (SurfacePixel(b, x, y) != uint32_t(kColour)) {
                        firstInk = x;
                        break;
                    }
            for (double x = 3; x <= 5 + timeW && timeInk < 0; ++x)
                for (double y = 2; y < hm - 2; ++y)
                    if (SurfacePixel(b, x, y) != uint32_t(kColour)) {
                        timeInk = x;
                        break;
                    }
        });
        EXPECT_EQ(timeInk >= 0, hasTime);
        EXPECT_GE(firstInk, expected - 1);
        EXPECT_LE(firstInk, expected + 3);
    }
}

}  // namespace CourseBlockDrawingTestLocal
}  // namespace

namespace {
namespace CourseBlockDrawingTestLocal {

// In the one-day view a partial block's band names the item, its course
// and its estimated time after "Start", and never a time of day.
TEST(CourseBlockDrawing, AOneDayPartialBlockNamesTheCourseAndTheEstimate) {
    std::vector<std::string> drawn;
    std::string expected, timeOfDay;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 1);
        const ZVRValue course = MakeCourse({Named("Essay").Estimate(90).Due(S + 2)}, S - 7, S + 30);
        PointerAt(0, 0);
        Replan(frames);
        // The work split by hand: a quarter today, the rest on the due day.
        apptest::Builtin("instance_destroy", {N(kPartial)});
        apptest::Builtin("instance_destroy", {N(kBlock)});
        Set(course, "course_ai_percents_day", Array({Array({N(S), N(S + 2)})}));
        Set(course, "course_ai_percents", Array({Array({N(0.25), N(1)})}));
        Set(course, "course_ai_percents_time", Array({Array({N(20), N(70)})}));
        Set(course, "course_ai_dates", Array({N(S + 2)}));
        tovarin::rt::RunScript(ktl_Script_sc_ai_add_course_events, tovarin::rt::InstanceOf(course));
        ASSERT_EQ(PartialsOfRow(0).size(), 1u);
        const std::string estimate = tovarin::rt::TextOf(apptest::Script(ktl_Script_sc_time_duration_to_text, {N(90)}));
        expected = "Essay (Biology) ~ " + estimate;
        timeOfDay = tovarin::rt::TextOf(apptest::Script(ktl_Script_sc_time_to_text, {N(0)}));
        apptest::BuiltinSpy spy("draw_text", true);
        Set(First(kDaysBottom), "update", B(true));
        frames(1);
        drawn = spy.Calls();
    });
    bool start = false, name = false, time = false;
    for (const std::string& call : drawn) {
        start = start || call.find(",Start") != std::string::npos;
        name = name || call.find("," + expected) != std::string::npos;
        time = time || call.find(timeOfDay) != std::string::npos;
    }
    EXPECT_TRUE(start);
    EXPECT_TRUE(name) << expected;
    EXPECT_FALSE(time);
}

}  // namespace CourseBlockDrawingTestLocal
}  // namespace
