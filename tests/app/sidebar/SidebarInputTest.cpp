// The sidebar's interaction: the show/hide button and the press outside a
// narrow room's sidebar, showing and hiding rows, the add buttons, the view
// list, and reordering rows by dragging them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/sidebar/SidebarScene.h"

namespace {

using namespace sidebartest;
using nlohmann::json;

// The press is stood in for by setting the button's "pressed" field, so the pointer's place plays
// no part. One step must do four things: flip the global, move the sidebar off the room, clear
// "pressed" again and give the button the page colour.
TEST(SidebarShowHide, TheButtonFlipsTheSidebarAndLaysTheRoomOut) {
    SaveArea area;
    json before, after;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        Enter(frames, kDaysRoom);
        // Fixes the starting state: the sidebar is shown and the layout script is run by hand, so
        // that "before" has the known x of 5 whatever entering the room left behind.
        SetGlobal("calendar_course_selector_show", B(true));
        apptest::Script(ktl_Script_sc_rm_arrange_objects, {});
        before = {Truthy(Global("calendar_course_selector_show")), Field(Sidebar(), "x")};
        Set(Get(Sidebar(), "menu_id"), "pressed", B(true));
        frames(1);
        after = {Truthy(Global("calendar_course_selector_show")), Field(Sidebar(), "x"),
                 ToJson(Get(Get(Sidebar(), "menu_id"), "pressed")),
                 ToJson(Get(Get(Sidebar(), "menu_id"), "color_background")) == ToJson(Global("primary"))};
    });
    EXPECT_EQ(before, json::array({true, 5}));
    // A run that stops early leaves "after" null, with size 0; the assertion ends the test before
    // the entries are indexed.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], false);
    EXPECT_LT(after[1].get<double>(), 0) << "a hidden sidebar lies left of the room";
    EXPECT_EQ(after[2], false);
    EXPECT_EQ(after[3], true);
}

// The show/hide button of a shown sidebar is tinted from the page colour
// towards the accent by the highlight's opacity, and follows each of the
// three in the next step after resting steps; hidden, it is the page colour.
TEST(SidebarShowHide, TheButtonsTintFollowsTheThemeInTheNextStep) {
    SaveArea area;
    struct Seen {
        std::string what;
        double seen, want;
    };
    // Values are collected during the run and compared after it, each with the name of the change
    // that led to it.
    std::vector<Seen> seen;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        Enter(frames, kDaysRoom);
        SetGlobal("calendar_course_selector_show", B(true));
        // The expected tint is worked out from the globals as they stand at the call, so each
        // change has to write its global before it calls this.
        const auto tint = [] {
            return Number(tovarin::rt::Call(g_Func_merge_colour,
                                            {Global("primary"), Global("accent"), Global("alpha_highlight")}));
        };
        struct Change {
            const char* what;
            std::function<double()> apply;
        };
        // The changes add up: each one leaves the earlier ones in place, so "highlight" is seen
        // with the accent 0x3366CC and the page colour 0xEEEEEE. "hidden" has to stay last,
        // because a hidden sidebar's button no longer shows a tint.
        const Change changes[] = {
            {"resting", tint},
            {"accent",
             [&] {
                 SetGlobal("accent", N(0x3366CC));
                 return tint();
             }},
            {"page colour",
             [&] {
                 SetGlobal("primary", N(0xEEEEEE));
                 return tint();
             }},
            {"highlight",
             [&] {
                 SetGlobal("alpha_highlight", N(0.4));
                 return tint();
             }},
            {"an accent one step away",
             [&] {
                 // One below the accent set earlier: the lowest byte goes from 204 to 203 and the
                 // other two stay, the smallest change a colour can make.
                 SetGlobal("accent", N(0x3366CB));
                 return tint();
             }},
            {"hidden",
             [&] {
                 SetGlobal("calendar_course_selector_show", B(false));
                 return Number(Global("primary"));
             }},
        };
        for (const Change& c : changes) {
            // Three steps let the button settle on the previous colours. After the change it gets
            // a single step, so a button that caught up in the second step would still show the
            // old colour and fail.
            frames(3);
            const double want = c.apply();
            frames(1);
            seen.push_back({c.what, Field(Get(Sidebar(), "menu_id"), "color_background"), want});
        }
    });
    // The loop below would pass on an empty list; the count makes sure that every change was
    // reached.
    ASSERT_EQ(seen.size(), 6u);
    for (const Seen& s : seen) EXPECT_EQ(s.seen, s.want) << s.what;
}

// A press outside the sidebar's band hides it in the next step, but only
// where the sidebar covers the view (a narrow room).
TEST(SidebarShowHide, APressOutsideHidesItOnlyInANarrowRoom) {
    for (const bool narrow : {true, false}) {
        SCOPED_TRACE(narrow);
        SaveArea area;
        bool shown = false, pressInside = false;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignIn(false);
            Enter(frames, kDaysRoom);
            const double roomWidth = Number(tovarin::rt::BuiltinVariable("room_width"));
            // The two settings stand on either side of the limit: a room counts as narrow when its
            // width is below the global. For a room 1000 wide, 1001 makes it narrow and 1000 does
            // not.
            SetGlobal("calendar_course_selector_show_room_width", N(narrow ? roomWidth + 1 : roomWidth));
            SetGlobal("calendar_course_selector_show", B(true));
            // A press inside the band leaves it shown.
            Press(Field(Sidebar(), "x") + 20, RowTop(0) + 5);
            // The first press has to end here, or the one below would not be a new press.
            Release();
            pressInside = Truthy(Global("calendar_course_selector_show"));
            // Twenty pixels in from the room's right and bottom edges, far from the sidebar at the
            // left.
            Press(roomWidth - 20, Number(tovarin::rt::BuiltinVariable("room_height")) - 20);
            frames(1);
            shown = Truthy(Global("calendar_course_selector_show"));
        });
        EXPECT_TRUE(pressInside);
        EXPECT_EQ(shown, !narrow);
    }
}

// The middle of row i's visibility box, once the drawing has placed it.
std::pair<double, double> BoxCentre(int i) {
    // The sidebar keeps its check boxes in visible_id, one for each row under the row's own index,
    // so row i's box is element i.
    const ZVRValue box = Element(Get(Sidebar(), "visible_id"), i);
    return {Field(box, "x") + Field(box, "w") / 2, Field(box, "y") + Field(box, "h") / 2};
}

TEST(SidebarVisibility, ATickShowsOrHidesTheRowSavesAndRefreshesTheView) {
    struct Case {
        const char* name;
        double room;
        int row;  // 2: the course, 3: the added calendar
        bool student;
        bool allowed;
    } const cases[] = {
        {"a course in the days view", kDaysRoom, 2, false, true},
        {"an added calendar in the month view", kMonthRoom, 3, false, true},
        {"a calendar in the year view", kYearRoom, 3, false, true},
        {"a student without permission 9", kDaysRoom, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        // The hook has to exist before Harness_Run starts, since it is at the start of the run
        // that ReplanCount is installed.
        HarnessStartHook hook(ReplanCount::Install);
        // The starting values make a run that stops early fail: -1 is no possible count of
        // re-plans, and bottomAlarm starts at -2 because -1 is what an alarm that is not running
        // reads.
        bool show = true, value = true, saved = false;
        int replans = -1, timeLeft = -1, bottomAlarm = -2;
        json showMore;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignIn(c.student);
            // The same empty permissions are given to teacher and student. They hold back the
            // student alone: the three teacher cases still change their row.
            Permissions({});
            Course("Maths", "c-maths");
            AddedCalendar("Holidays", "g_holidays");
            Enter(frames, c.room);
            // The month view gets a value that differs from the -1 expected later, so that the
            // reset by the click can be seen.
            if (tovarin::rt::InstanceOf(First(kMonth))) Set(First(kMonth), "show_more", N(3));
            // Entering the room may already have left a saved file. With it gone, finding one
            // after the click means that the click saved. Removing a file that does not exist is
            // no error here.
            std::filesystem::remove(area.Path(kCcs));
            ReplanCount count;
            const auto [bx, by] = BoxCentre(c.row);
            Click(bx, by);
            // The tick is kept in two places, the record's "show" and the check box's "value";
            // both are read, since they must agree afterwards whether the click is accepted or
            // refused.
            show = Truthy(Get(RecordOfRow(c.row), "show"));
            value = Truthy(Get(Element(Get(Sidebar(), "visible_id"), c.row), "value"));
            replans = count.All();
            timeLeft = count.TimeLeft();
            saved = area.Has(kCcs);
            // Outside the days room this object may be missing; bottomAlarm then keeps its -2, and
            // the check further down is made for the days room alone.
            if (CInstance* bottom = tovarin::rt::InstanceOf(First(kDaysBottom)))
                bottomAlarm = tovarin::rt::Alarm(bottom, 0);
            showMore = ToJson(Get(First(kMonth), "show_more"));
        });
        // A refused click leaves no trace: the record is still shown, the box is ticked again,
        // nothing is written and the view is not planned anew.
        if (!c.allowed) {
            EXPECT_TRUE(show);
            EXPECT_TRUE(value) << "the tick is undone";
            EXPECT_FALSE(saved);
            EXPECT_EQ(replans, 0);
            continue;
        }
        EXPECT_FALSE(show);
        EXPECT_FALSE(value);
        ASSERT_TRUE(saved);
        // The saved "visible" list runs in row order, so the row's index is also its index in the
        // file: the course of row 2 is visible[2].
        EXPECT_EQ(json::parse(area.Read(kCcs))["visible"][c.row], false);
        EXPECT_EQ(replans, 1);
        EXPECT_EQ(timeLeft, 0) << "re-planned with (false, false)";
        if (c.room == kDaysRoom) {
            EXPECT_GE(bottomAlarm, 0) << "the area's alarm 0 was armed";
        }
        if (c.room == kMonthRoom) {
            EXPECT_EQ(showMore, -1);
        }
    }
}

// Two boxes report a change in the same step. The sidebar takes the upper one first and must keep
// the other for the next step instead of losing it.
TEST(SidebarVisibility, OneRowIsHandledPerStep) {
    SaveArea area;
    std::vector<bool> afterOne, afterTwo;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        Course("Maths", "c-maths");
        Course("Art", "c-art");
        Enter(frames, kDaysRoom);
        PointerTo(Field(Sidebar(), "x") + 30, RowTop(0) + 3);
        for (const int row : {2, 3}) {
            const ZVRValue box = Element(Get(Sidebar(), "visible_id"), row);
            // A pointer cannot click two boxes in one step, so the fields a click would leave, the
            // new value and the change mark, are written by hand.
            Set(box, "value", B(false));
            Set(box, "change", B(true));
        }
        frames(1);
        for (const int row : {2, 3}) afterOne.push_back(Truthy(Get(RecordOfRow(row), "show")));
        frames(1);
        for (const int row : {2, 3}) afterTwo.push_back(Truthy(Get(RecordOfRow(row), "show")));
    });
    // Rows 2 and 3 both start shown. After one step row 2 is hidden and row 3 is still shown;
    // after the second step both are hidden.
    EXPECT_EQ(afterOne, (std::vector<bool>{false, true}));
    EXPECT_EQ(afterTwo, (std::vector<bool>{false, false}));
}

TEST(SidebarAddButtons, ANewCourseOpensTheEditorWithTheOtherCoursesInOrder) {
    SaveArea area;
    json controller, rowCourses;
    double room = -1, newId = -1;
    std::string uniqueId;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        const ZVRValue maths = Course("Maths", "c-maths"), art = Course("Art", "c-art");
        AddedCalendar("Holidays", "g_holidays");
        Enter(frames, kDaysRoom);
        // Rows 0 and 1 are the built-in calendars, so the courses are rows 2 and 3 and the added
        // calendar is row 4. The rows are noted before the press, while the sidebar is still there
        // to be read.
        rowCourses = {ToJson(RecordOfRow(2)), ToJson(RecordOfRow(3))};
        Set(Get(Sidebar(), "add_course_id"), "pressed", B(true));
        // After this one step the controller already holds what the editor needs; it is read now,
        // and the room itself is looked at thirty steps later.
        frames(1);
        const ZVRValue p = First(kPersistent);
        newId = Field(p, "course_id");
        uniqueId = TextOf(Get(Get(p, "course_id"), "unique_id"));
        controller = {ToJson(Get(p, "window_title")), ToJson(Get(p, "new_course")),
                      ToJson(Get(p, "load_course_from_temporary")), ToJson(Get(p, "list_of_courses_in_order")),
                      ToJson(Get(p, "window_color")) == ToJson(Get(Get(p, "course_id"), "color"))};
        (void)maths, (void)art;
        frames(30);
        room = Number(tovarin::rt::BuiltinVariable("room"));
    });
    // The list handed to the editor holds the two existing courses in row order, without the new
    // course, the added calendar or the built-in ones. The last entry says that the window has the
    // new course's colour.
    EXPECT_EQ(controller, json::array({"Course Editor: (New course)", true, false, rowCourses, true}));
    EXPECT_GT(newId, 0);
    // The date and a random number below a million, each as text.
    EXPECT_EQ(uniqueId.rfind("46023.", 0), 0u) << uniqueId;
    // The prefix checked above is six characters long, so a length over 8 asks for at least three
    // more after the point.
    EXPECT_GT(uniqueId.size(), 8u);
    EXPECT_EQ(room, kEditorRoom);
}

TEST(SidebarAddButtons, AddCalendarsAndAddStudentOpenTheirWindows) {
    SaveArea area;
    json calendars, student;
    bool ssSaved = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        Enter(frames, kDaysRoom);
        Set(Get(Sidebar(), "add_calendar_id"), "pressed", B(true));
        frames(30);
        calendars = {ToJson(Get(First(kPersistent), "window_title")), Number(tovarin::rt::BuiltinVariable("room"))};

        // The dashboard lists its students when user event 1 runs, so the student is made first,
        // the room is entered next and the event is called after that. Without a listed student
        // the sidebar has no row to save.
        const ZVRValue s = Create(kStudent, "la_9");
        Set(s, "username", Text("t#bob"));
        Set(s, "name", Text("Bob"));
        Enter(frames, kDashboardRoom);
        tovarin::rt::Call(g_Func_event_user, {N(1)}, tovarin::rt::InstanceOf(Sidebar()));
        Set(Get(Sidebar(), "add_student_id"), "pressed", B(true));
        frames(1);
        // Read one step after the press and before the thirty steps that lead to the next room, so
        // that the save is tied to the press and not to leaving the dashboard.
        ssSaved = area.Has(kSs);
        frames(30);
        student = {ToJson(Get(First(kPersistent), "window_title")), Number(tovarin::rt::BuiltinVariable("room"))};
    });
    EXPECT_EQ(calendars, json::array({"Add Calendars", 2}));
    EXPECT_TRUE(ssSaved);
    EXPECT_EQ(student, json::array({"Add Student", 3}));
}

// The views listed at the top of a narrow room's sidebar.
TEST(SidebarViewList, APressOnAViewLabelChangesTheViewUnlessItIsShown) {
    // "Week" is what seven days already show, so nothing changes. "Day" stays in the same room and
    // sets the days from 7 to 1. "Year" changes the room and leaves the days at 7. "Month" is
    // pressed without a picker and must do nothing.
    struct Case {
        const char* label;
        double days;  // the days room's days before the press
        double room, viewRoom, daysAfter;
        bool picker;
    } const cases[] = {
        {"Week", 7, kDaysRoom, kDaysRoom, 7, true},
        {"Day", 7, kDaysRoom, kDaysRoom, 1, true},
        {"Year", 7, kYearRoom, kYearRoom, 7, true},
        {"Month", 7, kDaysRoom, kDaysRoom, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SaveArea area;
        double room = -1, viewRoom = -1, days = -1;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignIn(false);
            Enter(frames, kDaysRoom, c.days);
            // No room is 100000 wide, so this one counts as narrow and user event 2 fills the
            // sidebar's view list from the picker.
            SetGlobal("calendar_view_picker_show_room_width", N(100000));
            tovarin::rt::Call(g_Func_event_user, {N(2)}, tovarin::rt::InstanceOf(Sidebar()));
            // The picker goes after the list has been copied: the label is still there to be
            // pressed, but there is no picker left to change the view. Destroyed earlier, it would
            // have left no entries to copy.
            if (!c.picker) apptest::Builtin("instance_destroy", {N(kViewPicker)});
            const ZVRValue views = Get(Sidebar(), "views");
            // The entry is looked up by its label, because the order of the list comes from the
            // picker.
            int entry = -1;
            for (int i = 0; i < Length(views); ++i)
                if (TextOf(Element(views, i)) == c.label) entry = i;
            // This assertion leaves the lambda and not the test; the three results then keep their
            // -1 and fail in the checks below.
            ASSERT_GE(entry, 0);
            const double ih = Field(Sidebar(), "item_height");
            // The entries are stacked from the sidebar's top, each one row high, and the press
            // goes to the middle of one. With rows 36 high, entry 2 is pressed 72 + 18 = 90 pixels
            // down.
            Press(Field(Sidebar(), "x") + 30, Field(Sidebar(), "y") + entry * ih + ih / 2);
            frames(2);
            room = Number(tovarin::rt::BuiltinVariable("room"));
            viewRoom = Field(First(kPersistent), "view_room");
            days = Field(First(kPersistent), "days");
        });
        EXPECT_EQ(room, c.room);
        EXPECT_EQ(viewRoom, c.viewRoom);
        EXPECT_EQ(days, c.daysAfter);
    }
}

// Rows 36 pixels high, grabbed 10 pixels below the top of row 0 and moved
// down in one step.
TEST(SidebarReorder, TheDraggedRowSwapsWithTheRowUnderItsCentre) {
    // Row 0's centre starts 18 pixels down. Moved by 80 it is at 98, in row 2 (72 to 108), and
    // rows 0 and 2 change places while row 1 stays. Moved by 17 it is at 35, still in row 0. Moved
    // by 18 it is at 36, the first pixel of row 1. The pointer is then at 28, still over row 0, so
    // it is the row's centre that counts.
    struct Case {
        double move;
        std::vector<std::string> labels;
        int replans, timeLeft;
    } const cases[] = {
        {80, {"Art", "Notes", "No School Events", "Maths"}, 2, 2},
        {17, {"No School Events", "Notes", "Art", "Maths"}, 0, 0},
        {18, {"Notes", "No School Events", "Art", "Maths"}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        SaveArea area;
        HarnessStartHook hook(ReplanCount::Install);
        std::vector<std::string> labels;
        std::vector<double> orders;
        int replans = -1, timeLeft = -1;
        bool savedBeforeDrop = true, savedAfterDrop = false;
        json after;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignIn(false);
            Course("Art", "c-art");
            Course("Maths", "c-maths");
            Enter(frames, kDaysRoom);
            // Fixes the row height, which otherwise follows the text size, so that the distances
            // in the cases hold.
            Set(Sidebar(), "item_height", N(36));
            std::filesystem::remove(area.Path(kCcs));
            const double x = Field(Sidebar(), "x") + Field(Sidebar(), "w") / 2;
            const double y = RowTop(0) + 10;
            ReplanCount count;
            Press(x, y);
            PointerTo(x, y + c.move, 3);
            labels = Labels();
            for (int i = 0; i < Length(Rows()); ++i) orders.push_back(Field(RecordOfRow(i), "order"));
            // Everything down to savedBeforeDrop is read with the button still held: the swap and
            // the re-planning belong to the drag, the saving to the drop.
            replans = count.All();
            timeLeft = count.TimeLeft();
            savedBeforeDrop = area.Has(kCcs);
            Release();
            savedAfterDrop = area.Has(kCcs);
            after = {ToJson(Get(Sidebar(), "dragging")), ToJson(Get(Sidebar(), "selected"))};
        });
        EXPECT_EQ(labels, c.labels);
        if (c.replans > 0) {
            // The swapped rows' records take their new places.
            const int moved = c.move == 80 ? 2 : 1;
            EXPECT_EQ(orders[0], 0);
            EXPECT_EQ(orders[moved], moved);
        }
        EXPECT_EQ(replans, c.replans);
        EXPECT_EQ(timeLeft, c.timeLeft) << "every move re-plans with (false, true)";
        EXPECT_FALSE(savedBeforeDrop);
        // Holds for the move of 17 too: a drop saves even when no rows have changed places.
        EXPECT_TRUE(savedAfterDrop);
        EXPECT_EQ(after, json::array({false, -1}));
    }
}

TEST(SidebarReorder, SomePressesStartNoDrag) {
    // The last case is the control: the same gesture by a teacher on a plain row does start a
    // drag, so the three refusals come from their own conditions and not from a press that missed.
    struct Case {
        const char* name;
        bool student;
        double room;
        bool popUp, onViews;
        bool drags;
    } const cases[] = {
        {"a student without permission 8", true, kDaysRoom, false, false, false},
        {"a press on the open pop-up", false, kDaysRoom, true, false, false},
        {"a press on the view list", false, kDaysRoom, false, true, false},
        {"a teacher", false, kDaysRoom, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        bool dragging = true;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignIn(c.student);
            Permissions({});
            Course("Art", "c-art");
            Enter(frames, c.room);
            if (c.onViews) {
                // Makes the room count as narrow and has the sidebar fill its view list, which
                // then stands at its top, where this case presses.
                SetGlobal("calendar_view_picker_show_room_width", N(100000));
                tovarin::rt::Call(g_Func_event_user, {N(2)}, tovarin::rt::InstanceOf(Sidebar()));
                frames(1);
            }
            const double x = Field(Sidebar(), "x") + Field(Sidebar(), "w") / 2;
            const double y = c.onViews ? Field(Sidebar(), "y") + 5 : RowTop(1) + 5;
            if (c.popUp) {
                // The panel's corner is put 10 pixels left of and above the point pressed below,
                // so that the press lands on the panel although a row lies under it.
                const ZVRValue panel = tovarin::rt::Call(g_Func_instance_create_layer,
                                                         {N(x - 10), N(y - 10), Text("la_10"), N(kSettings)});
                Set(Sidebar(), "selected", N(0));
                tovarin::rt::Call(g_Func_event_user, {N(0)}, tovarin::rt::InstanceOf(panel));
            }
            Press(x, y);
            PointerTo(x, y + 20, 2);
            // Read while the button is still down, because letting go clears "dragging" and would
            // make all four cases look alike.
            dragging = Truthy(Get(Sidebar(), "dragging"));
        });
        EXPECT_EQ(dragging, c.drags);
    }
}

}  // namespace
