// The shared layout of the main rooms: the sidebar follows the window across
// its threshold, floating panels follow a resize, the add buttons are placed
// by room and their texts by account, and the ratio is consumed.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/CoreEvents.h"
#include "app/core/RoomLayouts.h"
#include "app/core/Scripts.h"
#include "tests/app/core/layout/Stubs.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {
namespace RoomLayoutTestLocal {

using apptest::Builtin;
using apptest::BuiltinSpy;
using apptest::BuiltinStub;
using tovarin::rt::Array;
using tovarin::rt::BuiltinVariable;
using tovarin::rt::Global;
using tovarin::rt::InstanceVariable;
using tovarin::rt::Number;
using tovarin::rt::SetGlobal;
using tovarin::rt::SetInstanceVariable;
using tovarin::rt::Text;
using tovarin::rt::TextOf;

ZVRValue N(double v) { return ZVRValue{v}; }
constexpr int kDayEvent = 24, kSidebar = 6, kButton = 4, kEventPanel = 7, kCoursePanel = 18, kViewPicker = 71,
              kDialog = 74, kMonth = 51, kController = 54, kAccountSelector = 0;
constexpr double kThreshold = 800, kMid = 30, kTall = 16;

double Get(const ZVRValue& i, const char* name) { return Number(InstanceVariable(i, name)); }
ZVRValue Make(int object, double x, double y, double w, double h) {
    const ZVRValue i = Builtin("instance_create_depth", {N(x), N(y), N(0), N(object)});
    SetInstanceVariable(i, "w", N(w));
    SetInstanceVariable(i, "h", N(h));
    return i;
}

// A main room of the given width with the layout's globals, a signed-in
// account, and a sidebar with its three add buttons.
struct Scene {
    Scene(const HarnessFrames& run, double room, double width, bool student) : frames(run) {
        Builtin("room_goto", {N(room)});
        frames(1);
        // A month view lays its room out as it is made, consuming the resize
        // ratio: it is made before the resize, then placed by hand.
        view = Make(kMonth, 0, 0, width, 700);
        Resize(width);
        SetGlobal("calendar_course_selector_show_room_width", N(kThreshold));
        SetGlobal("calendar_view_picker_show_room_width", N(600));
        SetGlobal("height_mid", N(kMid));
        SetGlobal("event_height_max", N(kTall));
        SetGlobal("terminology_course", Text("Course"));
        SetGlobal("accounts", Array({Array({N(0), Text("Ann"), ZVRValue::Bool(student), Text("a@x.org")})}));
        sidebar = Make(kSidebar, 0, 0, 0, 0);
        for (const char* button : {"add_course_id", "add_calendar_id", "add_student_id"}) {
            const ZVRValue b = Make(kButton, 1, 2, 3, 30);
            SetInstanceVariable(b, "text", Text("unchanged"));
            SetInstanceVariable(sidebar, button, b);
        }
        for (const char* none : {"menu_id", "scrollbar_id"}) SetInstanceVariable(sidebar, none, N(-4));
        SetInstanceVariable(view, "x", N(0));
        SetInstanceVariable(view, "y", N(0));
        SetInstanceVariable(view, "w", N(width));
        SetInstanceVariable(view, "h", N(700));
    }
    // The window and so the room take the width; the ratio stays recorded.
    void Resize(double width) {
        w.Answer(N(width));
        frames(1);
    }
    void Layout() { tovarin::rt::RunScript(ktl_Script_sc_rm_general_arrange_objects, nullptr, {view}); }
    ZVRValue Button(const char* name) { return InstanceVariable(sidebar, name); }

    const HarnessFrames& frames;
    BuiltinStub w{"window_get_width", N(1000)};
    BuiltinStub h{"window_get_height", N(700)};
    ZVRValue sidebar, view;
};

// The calendar rooms now lay themselves out on every resize; these tests
// measure the shared layout alone, so the rooms' own layouts stand aside.
struct SharedLayoutOnly {
    HarnessStartHook hook{[] { tovarin::core::SetRoomLayoutScripts({}); }};
};

bool Shown() { return tovarin::rt::Truthy(Global("calendar_course_selector_show")); }

TEST(RoomLayout, TheSidebarFollowsTheWindowAcrossTheThresholdOnly) {
    const SharedLayoutOnly sharedOnly;
    struct Step {
        double width;
        bool shown;
        double x, xStart;
    };
    std::vector<Step> steps;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Scene scene(frames, 6, 1000, false);
        SetGlobal("calendar_course_selector_show", ZVRValue::Bool(true));
        auto record = [&] {
            scene.Layout();
            steps.push_back(
                {Number(BuiltinVariable("room_width")), Shown(), Get(scene.sidebar, "x"), Number(Global("x_start"))});
        };
        record();           // wide, shown
        scene.Resize(700);  // across: hidden
        record();
        scene.Resize(1000);  // back across: shown
        record();
        SetGlobal("calendar_course_selector_show", ZVRValue::Bool(false));
        scene.Resize(1100);  // the user's choice stays
        record();
        scene.Resize(900);
        record();
    });
    // Width: a fifth of the room, between 5 and 10 times height_mid (150 to 300).
    const std::vector<Step> expected = {{1000, true, 5, 200 + 15},
                                        {700, false, -(150 + 10), 5},
                                        {1000, true, 5, 200 + 15},
                                        {1100, false, -(220 + 10), 5},
                                        {900, false, -(180 + 10), 5}};
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].width, expected[i].width) << i;
        EXPECT_EQ(steps[i].shown, expected[i].shown) << i;
        EXPECT_EQ(steps[i].x, expected[i].x) << i;
        EXPECT_EQ(steps[i].xStart, expected[i].xStart) << i;
    }
}

TEST(RoomLayout, AShownSidebarInANarrowRoomTakesAtMostTheRoomLessTen) {
    const SharedLayoutOnly sharedOnly;
    double width = 0, xStart = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Scene scene(frames, 6, 150, false);
        scene.Layout();  // the shrink across the threshold hid it
        EXPECT_FALSE(Shown());
        SetGlobal("calendar_course_selector_show", ZVRValue::Bool(true));
        scene.Layout();
        width = Number(Global("ob_calendar_course_selector_width"));
        xStart = Number(Global("x_start"));
    });
    EXPECT_EQ(width, 140);
    EXPECT_EQ(xStart, 5);
}

TEST(RoomLayout, PanelsFollowTheResizeInsideTheViewAndTheRatioIsConsumed) {
    const SharedLayoutOnly sharedOnly;
    double wide = 0, flush = 0, orphan = 0, course = 0, y = 0, scale = 0, dialogX = 0;
    long relayouts = -1;
    double flushW = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Scene scene(frames, 6, 1000, false);
        const ZVRValue event = Make(kDayEvent, 0, 0, 1, 1);
        auto panel = [&](int object, double x, double w, bool live) {
            const ZVRValue p = Make(object, x, 100, w, 50);
            SetInstanceVariable(p, "active_event", live ? event : N(-4));
            return p;
        };
        const ZVRValue a = panel(kEventPanel, 400, 100, true), b = panel(kEventPanel, 400, 700, true),
                       c = panel(kEventPanel, 400, 100, false), d = panel(kCoursePanel, 400, 100, true);
        const ZVRValue dialog = Make(kDialog, 1000, 100, 300, 200);
        // The view has its new size before the resize reaches the room's
        // layout (the month room lays itself out as the window changes).
        SetInstanceVariable(scene.view, "w", N(1100));
        SetInstanceVariable(scene.view, "h", N(770));
        scene.Resize(1100);
        {
            // The layout's own placing: the panels' user event 3 (their
            // own re-layout around their event) is recorded, not run.
            apptest::BuiltinSpy user("event_user");
            scene.Layout();
            relayouts = std::count(user.Calls().begin(), user.Calls().end(), "3");
        }
        flushW = Get(b, "w");
        wide = Get(a, "x"), flush = Get(b, "x"), orphan = Get(c, "x"), course = Get(d, "x"), y = Get(a, "y");
        dialogX = Get(dialog, "x");
        scale = Number(InstanceVariable(BuiltinVariable("id", tovarin::rt::FirstInstance(kController)), "scale_x"));
    });
    EXPECT_DOUBLE_EQ(wide, 440);
    // The panel keeps its own width; too wide to follow the ratio, it lies
    // against the view's right edge.
    ASSERT_GT(440 + flushW, 1100);
    EXPECT_DOUBLE_EQ(flush, 1100 - flushW);
    EXPECT_DOUBLE_EQ(orphan, 400);
    EXPECT_DOUBLE_EQ(course, 440);
    EXPECT_DOUBLE_EQ(y, 100);  // the height did not change
    EXPECT_GE(relayouts, 2);   // at least the two live calendar panels re-lay themselves out
    // At least 60 pixels of a dialog stay in the room.
    EXPECT_DOUBLE_EQ(dialogX, 1100 - 60);
    EXPECT_EQ(scale, 1);
}

// A panel larger than the view, placed by its opener with the language's
// clamp (whose high bound wins when the bounds cross), lies flush with the
// view's bottom or right edge. The layout runs every frame, even with no
// resize: each run leaves the panel there, never at the view's top or left.
TEST(RoomLayout, APanelLargerThanTheViewStaysFlushWithItsFarEdge) {
    const SharedLayoutOnly sharedOnly;
    struct Case {
        int object;
        double x, y, w, h;
    };
    // The view is 1000 x 700 at (0, 0); each panel starts where it belongs.
    const Case cases[] = {
        {kEventPanel, 400, 700 - 800, 100, 800},
        {kCoursePanel, 400, 700 - 800, 100, 800},
        {kEventPanel, 1000 - 1050, 100, 1050, 50},
        {kCoursePanel, 1000 - 1050, 100, 1050, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "object " << c.object << ", " << c.w << " x " << c.h);
        std::vector<std::vector<double>> places;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            Scene scene(frames, 6, 1000, false);
            scene.Layout();  // consumes the window's first resize: no ratio is left
            const ZVRValue panel = Make(c.object, c.x, c.y, c.w, c.h);
            SetInstanceVariable(panel, "active_event", Make(kDayEvent, 0, 0, 1, 1));
            // The panel's own relayout (user event 3) is recorded, not run.
            apptest::BuiltinSpy user("event_user");
            for (int frame = 0; frame < 2; ++frame) {
                scene.Layout();
                places.push_back({Get(panel, "x"), Get(panel, "y")});
            }
        });
        EXPECT_EQ(places, (std::vector<std::vector<double>>(2, {c.x, c.y})));
    }
}

TEST(RoomLayout, TheDashboardPlacesOnlyTheAddStudentButton) {
    const SharedLayoutOnly sharedOnly;
    double student[3] = {}, course[3] = {};
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Scene scene(frames, 9, 1000, false);
        SetGlobal("calendar_course_selector_show", ZVRValue::Bool(true));
        scene.Layout();
        const ZVRValue s = scene.Button("add_student_id"), c = scene.Button("add_course_id");
        student[0] = Get(s, "x"), student[1] = Get(s, "y"), student[2] = Get(s, "w");
        course[0] = Get(c, "x"), course[1] = Get(c, "y"), course[2] = Get(c, "w");
    });
    EXPECT_EQ(student[0], 5);
    EXPECT_EQ(student[1], 700 - 30 - 5);
    EXPECT_EQ(student[2], 200);
    EXPECT_EQ(course[0], 1);
    EXPECT_EQ(course[1], 2);
    EXPECT_EQ(course[2], 3);
}

TEST(RoomLayout, ATeachersAddButtonsReadInFullWhenTheyFitAndAStudentsKeepTheirText) {
    const SharedLayoutOnly sharedOnly;
    struct Texts {
        std::string course, calendar;
        double courseY = 0, calendarY = 0;
    };
    Texts wide, narrow, student;
    double fullNeeds = 0;
    auto run = [&](double width, bool isStudent, Texts& out) {
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            Scene scene(frames, 6, width, isStudent);
            SetGlobal("calendar_course_selector_show", ZVRValue::Bool(true));
            scene.Layout();
            const ZVRValue c = scene.Button("add_course_id"), k = scene.Button("add_calendar_id");
            out = {TextOf(InstanceVariable(c, "text")), TextOf(InstanceVariable(k, "text")), Get(c, "y"), Get(k, "y")};
            Builtin("draw_set_font", {Global("font_button")});
            fullNeeds = std::max(fullNeeds, Number(Builtin("string_width", {Text("Add Private Calendar")})) + kTall);
        });
    };
    run(1500, false, wide);   // the buttons are 300 wide
    run(500, false, narrow);  // 150 wide
    run(1500, true, student);
    ASSERT_LE(fullNeeds, 300);  // the fonts leave room for the full texts at 300, not at 150
    ASSERT_GT(fullNeeds, 150);
    EXPECT_EQ(wide.course, "Add Course Template");
    EXPECT_EQ(wide.calendar, "Add Private Calendar");
    EXPECT_EQ(wide.courseY, 700 - 2 * 30 - 15);
    EXPECT_EQ(wide.calendarY, 700 - 30 - 5);
    EXPECT_EQ(narrow.course, "Add Course...");
    EXPECT_EQ(narrow.calendar, "Add Calendar...");
    EXPECT_EQ(student.course, "unchanged");
    EXPECT_EQ(student.calendar, "unchanged");
}

TEST(RoomLayout, TheViewPickerLeavesANarrowRoomAndGivesTheHeaderItsHeight) {
    const SharedLayoutOnly sharedOnly;
    double narrowX = 0, wideX = 0, header = 0, selectorX = 0, selectorW = 0;
    for (double width : {500.0, 1000.0}) {
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            Scene scene(frames, 6, width, false);
            SetGlobal("calendar_course_selector_show", ZVRValue::Bool(width > 600));
            const ZVRValue picker = Make(kViewPicker, 0, 0, 150, 32);
            const ZVRValue selector = Make(kAccountSelector, 0, 0, 0, 0);
            scene.Layout();
            (width < 600 ? narrowX : wideX) = Get(picker, "x");
            header = Number(Global("general_header_height"));
            selectorX = Get(selector, "x"), selectorW = Get(selector, "w");
        });
    }
    EXPECT_EQ(narrowX, 500);
    EXPECT_EQ(wideX, 1000 - 150 - kMid / 2);
    EXPECT_EQ(header, 32);
    EXPECT_EQ(selectorX, 0);
    EXPECT_EQ(selectorW, 205);
}

// Below its minimum the window grows around its centre.
TEST(RoomLayout, ATooSmallWindowGrowsToItsMinimumKeepingItsCentre) {
    const SharedLayoutOnly sharedOnly;
    std::vector<std::string> rectangles, minima, expectedRectangle, expectedMinima;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Scene scene(frames, 6, 1000, false);
        const double m = Number(Builtin("string_height", {Text("M")}));
        const double minWidth = std::floor(5 * m), minHeight = std::floor(3 * m);
        ASSERT_GT(minWidth, 10);
        ASSERT_GT(minHeight, 4);
        auto text = [](double v) { return TextOf(Builtin("string", {N(v)})); };
        expectedMinima = {text(minWidth), text(minHeight)};
        expectedRectangle = {text(300 - (minWidth - 10) / 2) + "," + text(200 - (minHeight - 4) / 2) + "," +
                             text(minWidth) + "," + text(minHeight)};
        BuiltinStub x{"window_get_x", N(300)}, y{"window_get_y", N(200)};
        BuiltinSpy rect("window_set_rectangle"), minW("window_set_min_width"), minH("window_set_min_height");
        scene.w.Answer(N(10));
        scene.h.Answer(N(4));
        scene.Layout();
        rectangles = rect.Calls();
        minima = minW.Calls();
        minima.insert(minima.end(), minH.Calls().begin(), minH.Calls().end());
    });
    EXPECT_EQ(minima, expectedMinima);
    EXPECT_EQ(rectangles, expectedRectangle);
}

}  // namespace RoomLayoutTestLocal
}  // namespace
