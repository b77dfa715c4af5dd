// The task checklist's layout: its height from its tasks, the scroll bar
// above `h_max`, and scrolling, which moves the boxes and the texts alike.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/app/courseevents/CourseEventScene.h"

namespace {

using namespace eventscene;
using tovarin::rt::Element;

ZVRValue MakeList(double x, double y, double w, size_t tasks, const ZVRValue& hMax = {}) {
    const ZVRValue list = apptest::Builtin("instance_create_layer", {N(x), N(y), Text("la_12"), N(kTaskList)});
    Set(list, "w", N(w));
    if (KIND_OF(&hMax) != KIND_UNDEFINED) Set(list, "h_max", hMax);
    Set(list, "ds_list_string", TaskText(tasks));
    Set(list, "ds_progress_string", ProgressText(std::vector<bool>(tasks, false)));
    UserEvent(list, 2);
    UserEvent(list, 1);
    return list;
}

// One-line tasks: n × (ehm + 5) − 4, up to 12 lines under the panel, where
// a scroll bar stands at the right edge while the content is taller.
TEST(TaskListLayout, HeightsAndTheScrollBarUnderThePanel) {
    double ehm = 0;
    struct Seen {
        double h, total, barX, barY, barH;
        bool bar;
    };
    std::vector<Seen> seen;
    bool barGone = false;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        EnterMonthPlanner(frames);
        ehm = GlobalNum("event_height_max");
        for (size_t n : {1u, 3u, 9u, 10u, 14u}) {
            const ZVRValue list = MakeList(40, 60, 300, n);
            const ZVRValue bar = Get(list, "scrollbar_id");
            const bool has = Alive(bar);
            seen.push_back({Num(list, "h"), Num(list, "surface_total_h"), has ? Num(bar, "x") : -1,
                            has ? Num(bar, "y") : -1, has ? Num(bar, "h") : -1, has});
            if (n == 14) {
                // Fewer tasks: the bar goes at the next user event 2.
                Set(list, "ds_list_string", TaskText(3));
                Set(list, "ds_progress_string", ProgressText({false, false, false}));
                UserEvent(list, 2);
                UserEvent(list, 1);
                barGone = !Alive(bar) && Num(list, "scrollbar_id") == -4;
            }
            apptest::Builtin("instance_destroy", {list});
        }
    });
    ASSERT_GT(ehm, 0);
    const std::vector<size_t> counts = {1, 3, 9, 10, 14};
    for (size_t i = 0; i < counts.size(); ++i) {
        SCOPED_TRACE(counts[i]);
        const double content = double(counts[i]) * (ehm + 5) - 4;
        EXPECT_EQ(seen[i].total, content);
        const bool tall = content > 12 * ehm;
        EXPECT_EQ(seen[i].bar, tall);
        EXPECT_EQ(seen[i].h, tall ? 12 * ehm : content);
        if (tall) {
            EXPECT_EQ(seen[i].barX, 340);
            EXPECT_EQ(seen[i].barY, 60);
            EXPECT_EQ(seen[i].barH, 12 * ehm);
        }
    }
    EXPECT_TRUE(barGone);
}

// The hosts that set `h_max` to infinity (blocks, catch-up rows) grow with
// their content and never get a scroll bar.
TEST(TaskListLayout, AnUnboundedListNeverScrolls) {
    double h = 0, ehm = 0;
    bool bar = true;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        EnterMonthPlanner(frames);
        ehm = GlobalNum("event_height_max");
        const ZVRValue list = MakeList(40, 60, 300, 30, tovarin::rt::BuiltinVariable("infinity"));
        h = Num(list, "h");
        bar = Alive(Get(list, "scrollbar_id"));
    });
    EXPECT_EQ(h, 30 * (ehm + 5) - 4);
    EXPECT_FALSE(bar);
}

// A wrapped task takes its lines; scrolling moves boxes and texts by the
// same amount.
TEST(TaskListLayout, ScrollingMovesBoxesAndTextsTogether) {
    std::vector<double> boxY, boxYScrolled;
    std::vector<std::string> texts, textsScrolled;
    double ehm = 0, secondTop = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        EnterMonthPlanner(frames);
        ehm = GlobalNum("event_height_max");
        const ZVRValue list = MakeList(40, 60, 120, 0);
        // The first task wraps to several lines at this width.
        const ZVRValue l = apptest::Builtin("ds_list_create");
        for (const char* t : {"one two three four five six seven eight", "last"})
            apptest::Builtin("ds_list_add", {l, Text(t)});
        Set(list, "ds_list_string", apptest::Builtin("ds_list_write", {l}));
        apptest::Builtin("ds_list_destroy", {l});
        Set(list, "ds_progress_string", ProgressText({false, false}));
        UserEvent(list, 2);
        UserEvent(list, 1);
        // No frame before the first capture: a frame would paint the list,
        // and asked again with nothing changed it keeps that picture.
        auto capture = [&](std::vector<double>& ys, std::vector<std::string>& drawn) {
            apptest::BuiltinSpy spy("draw_text", true);
            Set(list, "update", B(true));
            tovarin::rt::ForEachWith(list, [](CInstance* i) {
                tovarin::rt::RunScript(ktl_Object_ob_course_event_details_list_of_tasks_Draw_72, i);
            });
            for (int k = 0; k < 2; ++k) ys.push_back(Num(Box(list, k), "y"));
            drawn = spy.Calls();
        };
        capture(boxY, texts);
        secondTop = boxY[1] - boxY[0];
        Set(list, "draw_y_offset", N(-secondTop));
        capture(boxYScrolled, textsScrolled);
    });
    ASSERT_EQ(boxY.size(), 2u);
    EXPECT_EQ(boxY[0], 60);
    EXPECT_GE(secondTop, 2 * ehm + 5) << "the wrapped task takes its lines and a 5 px gap";
    EXPECT_EQ(std::fmod(secondTop - 5, ehm), 0);
    EXPECT_EQ(boxYScrolled[0], 60 - secondTop);
    EXPECT_EQ(boxYScrolled[1], 60);
    // The last task's text lies where the first one's began.
    ASSERT_FALSE(texts.empty());
    ASSERT_FALSE(textsScrolled.empty());
    const std::string first = texts.front(), last = textsScrolled.back();
    EXPECT_EQ(first.substr(0, first.find(',', first.find(',') + 1)),
              last.substr(0, last.find(',', last.find(',') + 1)));
    EXPECT_NE(last.find("last"), std::string::npos);
}

// A task is laid out in the lines its drawing shows: an address with a
// quoted label shows as the label, one line however long the address, and
// the list's height and the next box follow that.
TEST(TaskListLayout, ALabelledAddressTakesTheLinesOfItsLabel) {
    double ehm = 0, gap = 0, h = 0;
    std::vector<std::string> texts;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        EnterMonthPlanner(frames);
        ehm = GlobalNum("event_height_max");
        const ZVRValue list = MakeList(40, 60, 120, 0);
        const ZVRValue l = apptest::Builtin("ds_list_create");
        for (const char* t : {"https://example.org/notes/on/the/reading/for/this/week \"Notes\"", "last"})
            apptest::Builtin("ds_list_add", {l, Text(t)});
        Set(list, "ds_list_string", apptest::Builtin("ds_list_write", {l}));
        apptest::Builtin("ds_list_destroy", {l});
        Set(list, "ds_progress_string", ProgressText({false, false}));
        // Laid out while another font is set for drawing: the list wraps in its own.
        apptest::Builtin("draw_set_font", {Global("font_main_bold")});
        UserEvent(list, 2);
        UserEvent(list, 1);
        h = Num(list, "h");
        apptest::BuiltinSpy spy("draw_text", true);
        Set(list, "update", B(true));
        tovarin::rt::ForEachWith(list, [](CInstance* i) {
            tovarin::rt::RunScript(ktl_Object_ob_course_event_details_list_of_tasks_Draw_72, i);
        });
        gap = Num(Box(list, 1), "y") - Num(Box(list, 0), "y");
        texts = spy.Calls();
    });
    EXPECT_EQ(gap, ehm + 5);
    EXPECT_EQ(h, 2 * (ehm + 5) - 4);
    bool label = false;
    for (const std::string& t : texts) {
        EXPECT_EQ(t.find("example.org"), std::string::npos) << t;
        label = label || t.find("Notes") != std::string::npos;
    }
    EXPECT_TRUE(label);
}

}  // namespace
