// The details panel's geometry: the connector between chip and panel, the
// placement under the chip one step after opening, the completion row
// growing with an open date picker, and the children following a resize.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/core/layout/Stubs.h"
#include "tests/app/courseevents/CourseEventScene.h"

namespace {
namespace PanelGeometryTestLocal {

using namespace eventscene;

struct Box {
    double top, bottom, middle, left, right, centre;
};

// The chip's rectangle in room coordinates, from the fields it is drawn by.
Box ChipBox(const ZVRValue& chip, double dy = 0) {
    const ZVRValue month = First(kMonthView), course = Get(chip, "course");
    Box b{};
    b.top = Num(month, "y") - Num(month, "header_h") + Num(chip, "draw_y") + dy;
    b.bottom = b.top + Num(course, "event_height");
    b.middle = b.top + Num(course, "event_height") / 2;
    b.left = Num(month, "x") + Num(chip, "draw_x");
    b.right = b.left + Num(chip, "w") - Number(Get(chip, "indent"), 0);
    b.centre = Num(month, "x") + Num(chip, "draw_x") + Num(chip, "w") / 2;
    return b;
}

void OpenItem(const HarnessFrames& frames, std::vector<bool> tasks = {false}) {
    EnterMonthPlanner(frames);
    const double today = GlobalNum("today");
    MakeCourse({Named("Essay").Due(today + 3).Tasks(std::move(tasks))}, today - 5, today + 20);
    Replan(frames);
    OpenOn(frames, ChipOfRow(0), 300, 200);
}

TEST(PanelGeometry, TheConnectorRunsFromTheChipsNearestEdge) {
    enum Where { kBelow, kAbove, kRight, kLeft, kOverlap, kTouchingRight, kTouchingOver, kInTheDayWindow };
    const struct {
        const char* name;
        Where where;
        bool line;
    } cases[] = {{"below", kBelow, true},
                 {"above", kAbove, true},
                 {"right, level with it", kRight, true},
                 {"left, level with it", kLeft, true},
                 {"over it", kOverlap, false},
                 {"top on its bottom edge, to its right", kTouchingRight, true},
                 {"top on its bottom edge, over it", kTouchingOver, false},
                 {"below, the chip in a moved day window", kInTheDayWindow, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool line = !c.line;
        std::vector<double> got, want;
        Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
            OpenItem(frames);
            const ZVRValue panel = Panel(), chip = ChipOfRow(0);
            double dy = 0;
            if (c.where == kInTheDayWindow) {
                const ZVRValue month = First(kMonthView), window = First(kDayWindow);
                Set(month, "show_more", N(Num(chip, "start_date") - Num(month, "view_start_date")));
                Set(window, "y_start", N(100));
                Set(window, "y", N(130));
                dy = 30;
            }
            const Box b = ChipBox(chip, dy);
            const double w = Num(panel, "w"), h = Num(panel, "h");
            double x = b.left, y = b.bottom + 20;
            switch (c.where) {
                case kBelow:
                case kInTheDayWindow:
                    want = {b.centre, b.bottom, x + w / 2, y};
                    break;
                case kAbove:
                    y = b.top - h - 20;
                    want = {b.centre, b.top, x + w / 2, y + h};
                    break;
                case kRight:
                    x = b.right + 10, y = b.top - 5;
                    want = {b.right, b.middle, x, y + h / 2};
                    break;
                case kLeft:
                    x = b.left - w - 10, y = b.top - 5;
                    want = {b.left, b.middle, x + w, y + h / 2};
                    break;
                case kOverlap:
                    y = b.top - 5;
                    break;
                case kTouchingRight:
                    x = b.right + 10, y = b.bottom;
                    want = {b.right, b.middle, x, y + h / 2};
                    break;
                case kTouchingOver:
                    y = b.bottom;
                    break;
            }
            Set(panel, "x", N(x));
            Set(panel, "y", N(y));
            UserEvent(panel, 1);
            line = Truthy(Get(panel, "draw_connector"));
            for (const char* k : {"draw_connector_x1", "draw_connector_y1", "draw_connector_x2", "draw_connector_y2"})
                got.push_back(Num(panel, k));
        });
        EXPECT_EQ(line, c.line);
        if (c.line) {
            ASSERT_EQ(got.size(), 4u);
            for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 0.01) << i;
        }
    }
}

// One step after opening the panel lies at the click or under the chip,
// whichever is lower, kept inside the month view.
TEST(PanelGeometry, AlarmZeroPutsThePanelUnderTheChipWithinTheMonthView) {
    const struct {
        const char* name;
        double fromBottom;  // the panel's y before the alarm, from the chip's bottom
        bool clamped;
        bool tallerThanTheView = false;
    } cases[] = {{"clicked above the chip's bottom", -15, false},
                 {"clicked lower", 25, false},
                 {"the month view's bottom edge in the way", 0, true},
                 // The bounds cross: the bottom edge wins, as the language's clamp has it.
                 {"a panel taller than the month view", 0, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double y = 0, want = 0;
        Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
            OpenItem(frames);
            const ZVRValue panel = Panel(), month = First(kMonthView);
            const Box b = ChipBox(ChipOfRow(0));
            double bottomEdge = Num(month, "y") + Num(month, "h");
            // A panel too tall to fit under the chip (the relayout after
            // the placement measures it again).
            double tall = bottomEdge - b.bottom + 40;
            if (c.tallerThanTheView) {
                // The month view made shorter than the panel, whose relayout
                // measures its own height again.
                tall = Num(panel, "h");
                Set(month, "h", N(tall - 120));
                bottomEdge = Num(month, "y") + Num(month, "h");
            }
            if (c.clamped) Set(panel, "h", N(tall));
            Set(panel, "y", N(b.bottom + c.fromBottom));
            tovarin::rt::ForEachWith(
                panel, [](CInstance* p) { tovarin::rt::RunScript(ktl_Object_ob_course_event_details_Alarm_0, p); });
            y = Num(panel, "y");
            want = c.clamped ? bottomEdge - tall : std::max(b.bottom, b.bottom + c.fromBottom);
        });
        EXPECT_NEAR(y, want, 0.01);
    }
}

// Right after opening the panel's top lies on the chip's bottom edge: the
// connector cases fail and no line is drawn until it moves.
TEST(PanelGeometry, RightAfterOpeningNoConnectorIsDrawn) {
    bool line = true;
    double y = 0, bottom = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        EnterMonthPlanner(frames);
        const double today = GlobalNum("today");
        MakeCourse({Named("Essay").Due(today + 3).Tasks({false})}, today - 5, today + 20);
        Replan(frames);
        const ZVRValue chip = ChipOfRow(0);
        const Box b = ChipBox(chip);
        OpenOn(frames, chip, b.left, b.top);
        UserEvent(Panel(), 1);
        line = Truthy(Get(Panel(), "draw_connector"));
        y = Num(Panel(), "y"), bottom = b.bottom;
    });
    EXPECT_NEAR(y, bottom, 0.01);
    EXPECT_FALSE(line);
}

// An open date picker lowers the grade row by its h_gap + h + ehm and the
// panel grows by as much.
TEST(PanelGeometry, AnOpenDatePickerLowersTheGradeRow) {
    double gradeBefore = 0, gradeAfter = 0, hBefore = 0, hAfter = 0, gap = 0, pickerH = 0, ehm = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        OpenItem(frames, {true});
        frames(1);
        const ZVRValue panel = Panel(), date = Get(panel, "completed_date_id"), grade = Get(panel, "grade_id");
        ehm = GlobalNum("event_height_max");
        gradeBefore = Num(grade, "y"), hBefore = Num(panel, "h");
        Set(date, "mode", N(1));
        gap = Num(date, "h_gap"), pickerH = Num(date, "h");
        tovarin::rt::ForEachWith(
            panel, [](CInstance* p) { tovarin::rt::RunScript(ktl_Object_ob_course_event_details_Step_0, p); });
        gradeAfter = Num(grade, "y"), hAfter = Num(panel, "h");
        Set(date, "mode", N(0));
    });
    ASSERT_GT(pickerH, 0);
    EXPECT_NEAR(gradeAfter - gradeBefore, gap + pickerH + ehm, 0.01);
    EXPECT_NEAR(hAfter - hBefore, gap + pickerH + ehm, 0.01);
}

// A resize moves an open panel into its new place through the shared
// layout; every child goes with it, at its offset from the panel.
TEST(PanelGeometry, AResizeTakesTheChildrenAlongWithThePanel) {
    const char* const children[] = {"tasks_id", "completed_date_id", "completed_time_id", "grade_id"};
    std::vector<double> offsets, expected;
    double x = 0, y = 0, right = 0, bottom = 0, monthRight = 0, monthBottom = 0, xBefore = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        apptest::BuiltinStub width("window_get_width", N(1024)), height("window_get_height", N(768));
        OpenItem(frames, {true});
        frames(1);
        const ZVRValue panel = Panel(), month = First(kMonthView);
        // Against the month view's right and bottom edges, where the smaller
        // window must move it.
        Set(panel, "x", N(Num(month, "x") + Num(month, "w") - Num(panel, "w")));
        Set(panel, "y", N(Num(month, "y") + Num(month, "h") - Num(panel, "h")));
        UserEvent(panel, 3);
        xBefore = Num(panel, "x");
        width.Answer(N(800));
        height.Answer(N(600));
        frames(2);
        x = Num(panel, "x"), y = Num(panel, "y");
        right = x + Num(panel, "w"), bottom = y + Num(panel, "h");
        monthRight = Num(month, "x") + Num(month, "w"), monthBottom = Num(month, "y") + Num(month, "h");
        for (const char* child : children) {
            const ZVRValue widget = Get(panel, child);
            const std::string base(child);
            offsets.push_back(Num(widget, "x") - x);
            offsets.push_back(Num(widget, "y") - y);
            expected.push_back(Num(panel, (base + "_offset_x").c_str()));
            expected.push_back(Num(panel, (base + "_offset_y").c_str()));
        }
        const ZVRValue edit = Get(panel, "edit_id");
        offsets.push_back(Num(edit, "x") - x);
        expected.push_back(Num(panel, "w") - GlobalNum("event_height_max") - 5);
    });
    ASSERT_LT(x, xBefore) << "the panel moved";
    EXPECT_LE(right, monthRight);
    EXPECT_LE(bottom, monthBottom);
    EXPECT_EQ(offsets, expected);
}

// A chip that vanished without the panel being told: the placement, the
// connector and the drawing read nothing of it and change nothing.
TEST(PanelGeometry, AVanishedChipIsLeftAlone) {
    double yBefore = 0, yAfter = 1;
    bool lineBefore = true, lineAfter = false;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        OpenItem(frames);
        const ZVRValue panel = Panel();
        Set(panel, "y", N(Num(panel, "y") + 80));
        UserEvent(panel, 1);
        lineBefore = Truthy(Get(panel, "draw_connector"));
        apptest::Builtin("instance_destroy", {ChipOfRow(0)});
        yBefore = Num(panel, "y");
        tovarin::rt::ForEachWith(
            panel, [](CInstance* p) { tovarin::rt::RunScript(ktl_Object_ob_course_event_details_Alarm_0, p); });
        Set(panel, "draw_connector", B(false));
        UserEvent(panel, 1);
        lineAfter = Truthy(Get(panel, "draw_connector"));
        frames(2);
        yAfter = Num(panel, "y");
        UserEvent(panel, 0);
    });
    EXPECT_TRUE(lineBefore);
    EXPECT_FALSE(lineAfter);
    EXPECT_EQ(yAfter, yBefore);
}

}  // namespace PanelGeometryTestLocal
}  // namespace
