// The sidebar's rows: the calendars and courses of the calendar rooms in the
// user's saved order, the students of the dashboard, the row widgets and add
// buttons, the view list, and what it saves at its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace {
namespace SidebarModelTestLocal {

using namespace accountfixture;
using tovarin::rt::Array;
using tovarin::rt::Element;
using tovarin::rt::Global;
using tovarin::rt::Length;
using tovarin::rt::Number;
using tovarin::rt::SetGlobal;
using tovarin::rt::TextOf;
using tovarin::rt::Truthy;

// Object indexes of the game, used to find an instance with First or to make one with Create.
constexpr int kSelector = 6, kCalendar = 8, kCourse = 20, kDashboard = 21, kStudent = 62, kViewPicker = 71;
// Room indexes, kept as doubles because they are handed to the runtime as number values.
constexpr double kDaysRoom = 4, kMonthRoom = 6, kDashboardRoom = 9, kLoginRoom = 11;
// The two state files of the signed-in account: this one belongs to the calendar rooms, the one
// below to the dashboard.
constexpr const char* kCcs = "ann@x.org/ccs.info";
constexpr const char* kSs = "ann@x.org/ss.info";

void Enter(const HarnessFrames& frames, double room) {
    // room_goto does not change the room at once, only when the current step ends, so the steps
    // after it are needed before anything in the new room can be read.
    apptest::Builtin("room_goto", {N(room)});
    frames(2);
}

ZVRValue Course(const char* name, const char* id) {
    const ZVRValue course = Create(kCourse, "la_9");
    Set(course, "course_name", Text(name));
    Set(course, "unique_id", Text(id));
    // A mark no row of these tests would get from its place: a course that still has 7 was not
    // given a place by the sidebar, while one that was has its row's index.
    Set(course, "order", N(7));
    return course;
}

// The order is left alone here, so a calendar the sidebar does not place shows its starting value,
// -1. One made with fromAddress false gets no row at all.
ZVRValue AddedCalendar(const char* name, const char* id, bool fromAddress) {
    const ZVRValue calendar = Create(kCalendar, "la_9");
    Set(calendar, "name", Text(name));
    Set(calendar, "unique_id", Text(id));
    Set(calendar, "google", B(fromAddress));
    return calendar;
}

ZVRValue Sidebar() { return First(kSelector); }
// Each row is an array: 0 is the label, 1 a tag, 2 the calendar, course or student record behind
// it and 3 a mark. The list is fetched anew at every call, so a list the sidebar has rebuilt is
// seen.
ZVRValue Rows() { return Get(Sidebar(), "list"); }
ZVRValue RecordOfRow(int i) { return Element(Element(Rows(), i), 2); }

std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (int i = 0; i < Length(Rows()); ++i) labels.push_back(TextOf(Element(Element(Rows(), i), 0)));
    return labels;
}
std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    for (int i = 0; i < Length(Rows()); ++i) ids.push_back(TextOf(Get(RecordOfRow(i), "unique_id")));
    return ids;
}
// The order is read from the records and not from the rows, so it shows what the sidebar wrote
// back to them.
std::vector<double> Orders() {
    std::vector<double> orders;
    for (int i = 0; i < Length(Rows()); ++i) orders.push_back(Number(Get(RecordOfRow(i), "order")));
    return orders;
}

// Courses and calendars are made in turn, yet the rows come grouped: the built-in pair, then the
// courses in the order they were made, then the calendars. "Kept out" must be missing.
TEST(SidebarRows, ANewAccountListsTheBuiltInCalendarsTheCoursesThenTheAddedCalendars) {
    SaveArea area;
    std::vector<std::string> labels, tags;
    std::vector<double> orders, marks;
    json colours, hsv;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn(false);
        Course("Maths", "c-maths");
        AddedCalendar("Holidays", "g_holidays", true);
        AddedCalendar("Kept out", "other", false);
        Course("Art", "c-art");
        Enter(frames, kDaysRoom);
        labels = Labels();
        for (int i = 0; i < Length(Rows()); ++i) {
            tags.push_back(TextOf(Element(Element(Rows(), i), 1)));
            marks.push_back(Number(Element(Element(Rows(), i), 3)));
        }
        orders = Orders();
        colours = {ToJson(Get(Global("impactful_id"), "color")), ToJson(Get(Global("neutral_id"), "color")),
                   ToJson(Get(Global("impactful_id"), "name")), ToJson(Get(Global("neutral_id"), "name"))};
        // The expected colours come from the engine's own function and so have to be worked out
        // inside the run, next to the colours they are compared with.
        hsv = {ToJson(apptest::Builtin("make_color_hsv", {N(35), N(185), N(185)})),
               ToJson(apptest::Builtin("make_color_hsv", {N(105), N(185), N(185)})), "No School Events", "Notes"};
    });
    EXPECT_EQ(labels, (std::vector<std::string>{"No School Events", "Notes", "Maths", "Art", "Holidays"}));
    EXPECT_EQ(tags, (std::vector<std::string>{"Blah", "Blah", "Nothing", "Nothing", "Nothing"}));
    EXPECT_EQ(marks, std::vector<double>(5, 1));
    EXPECT_EQ(colours, hsv);
    // Without a saved order only the built-in calendars are placed; the rest keep their own.
    EXPECT_EQ(orders, (std::vector<double>{0, 1, 7, 7, -1}));
}

TEST(SidebarRows, TheSavedOrderRearrangesTheRowsAndANewCourseComesLast) {
    SaveArea area;
    // The lists go together by index: "neutral" is entry 2, so it gets colour 33, bars 1 and
    // visible false. "c-gone" has no record and gets no row, but it still counts in the file:
    // leaving it out before the lookup would give "neutral" the colour 22.
    area.Write(kCcs, R"({"sync_time":1,"order":["c-art","c-gone","neutral","impactful","c-maths"],)"
                     R"("colors":[11,22,33,44,55],"bars":[0,0,1,0,0],"visible":[true,true,false,true,true]})");
    std::vector<std::string> ids;
    std::vector<double> orders;
    json neutral;
    double barHeight = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn(false);
        Course("Maths", "c-maths");
        Course("New", "c-new");
        Course("Art", "c-art");
        Enter(frames, kDaysRoom);
        ids = Ids();
        orders = Orders();
        const ZVRValue n = Global("neutral_id");
        neutral = {ToJson(Get(n, "bars_only")), ToJson(Get(n, "event_height")), Truthy(Get(n, "show")),
                   ToJson(Get(n, "color"))};
        // Bars only means that the calendar's event height is its bar height; the two are read
        // from the same record and compared below.
        barHeight = Number(Get(n, "event_height_bar"));
    });
    // "c-new" is not in the file and goes to the end. The places are counted over the rows that
    // exist, so they run from 0 to 4 with no gap for "c-gone".
    EXPECT_EQ(ids, (std::vector<std::string>{"c-art", "neutral", "impactful", "c-maths", "c-new"}));
    EXPECT_EQ(orders, (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(neutral, json::array({true, barHeight, false, 33}));
}

TEST(SidebarRows, AStateFileThatIsNotJsonIsReportedAndTheBuildOrderStays) {
    SaveArea area;
    // Plain text that no JSON parser accepts. The names in it must have no effect: the courses
    // stay in the order they were made, Maths before Art.
    area.Write(kCcs, "order: c-art, c-maths");
    std::vector<std::string> ids, messages;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames& frames) {
        SignIn(false);
        Course("Maths", "c-maths");
        Course("Art", "c-art");
        // The spy has to be in place before the room is entered, because the file is read, and the
        // message shown, while the sidebar is being set up.
        apptest::BuiltinSpy shown("show_message");
        Enter(frames, kDaysRoom);
        messages = shown.Calls();
        ids = Ids();
    });
    EXPECT_EQ(ids, (std::vector<std::string>{"impactful", "neutral", "c-maths", "c-art"}));
    EXPECT_EQ(messages, (std::vector<std::string>{"The calendar data is corrupt: failed settings load event"}));
}

TEST(SidebarRows, EveryRowGetsItsCheckBoxAndSettingsButtonDrawnIntoTheSidebar) {
    SaveArea area;
    json boxes, buttons, menu;
    double side = -1, lineHeight = -1, sidebar = -1;
    int rows = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn(false);
        const ZVRValue art = Course("Art", "c-art");
        // Hidden and with a colour of its own, so that row 2's check box can be told from one with
        // default values. Both are set before the room is entered, since the box takes them from
        // the record when it is made.
        Set(art, "show", B(false));
        Set(art, "color", N(4321));
        Enter(frames, kDaysRoom);
        const ZVRValue me = Sidebar();
        // The sidebar's own id as a number, to be compared with the widgets' draw_to_surface,
        // which names the instance they draw into.
        sidebar = Number(me);
        lineHeight = Number(Global("event_height_max"));
        // The widgets are square and 10 pixels smaller than the row. The check of "side" below
        // also ties the row height to twice the line height.
        side = Number(Get(me, "item_height")) - 10;
        rows = Length(Rows());
        const ZVRValue boxIds = Get(me, "visible_id"), buttonIds = Get(me, "settings_id");
        for (int i = 0; i < Length(boxIds); ++i) {
            const ZVRValue box = Element(boxIds, i);
            boxes.push_back({ToJson(Get(box, "object_index")), ToJson(Get(box, "draw_to_surface")),
                             ToJson(Get(box, "w")), ToJson(Get(box, "h")), ToJson(Get(box, "value")),
                             ToJson(Get(box, "color_accent"))});
        }
        for (int i = 0; i < Length(buttonIds); ++i) {
            const ZVRValue button = Element(buttonIds, i);
            buttons.push_back({ToJson(Get(button, "object_index")), ToJson(Get(button, "draw_to_surface")),
                               ToJson(Get(button, "w")), ToJson(Get(button, "sprite")), ToJson(Get(button, "image")),
                               ToJson(Get(button, "highlight_color"))});
        }
        const ZVRValue m = Get(me, "menu_id");
        menu = {ToJson(Get(m, "sprite")),   ToJson(Get(m, "w")),
                ToJson(Get(m, "h")),        ToJson(Get(m, "image")),
                ToJson(Get(m, "draw_end")), ToJson(Get(m, "color")) == ToJson(Global("accent"))};
        frames(2);  // the widgets draw into a sidebar that has no surface yet
    });
    // The sizes are asserted before the entries are indexed. There are three rows: the two
    // built-in calendars and the course.
    ASSERT_EQ(rows, 3);
    ASSERT_EQ(boxes.size(), 3u);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(side, 2 * lineHeight - 10);
    // Row 2 is the course: its box draws into the sidebar, is square, is unticked because the
    // record is hidden, and has the record's colour as its accent.
    EXPECT_EQ(boxes[2], json::array({10, sidebar, side, side, false, 4321}));
    EXPECT_EQ(boxes[0][4], true);
    EXPECT_EQ(buttons[1], json::array({4, sidebar, side, 19, 1, ToJson(N(16777215))}));
    EXPECT_EQ(menu, json::array({17, 2 * lineHeight, 2 * lineHeight, 1, 1, true}));
}

TEST(SidebarRows, TheAddButtonsFollowTheAccountKindAndPermissions) {
    // Permission 0 opens "Add Course" and permission 7 "Add Calendar", each without the other. A
    // teacher inside a student's account has both buttons with every permission refused, but reads
    // the student's captions; the captions about templates and private calendars are for a teacher
    // in their own account.
    struct Case {
        const char* name;
        bool student, teacherInside, addCourses, calendars;
        bool courseOff, calendarOff;
        const char* courseText;
        const char* calendarText;
    } const cases[] = {
        {"a student without the permissions", true, false, false, false, true, true, "Add Course", "Add Calendar"},
        {"a student who may add courses", true, false, true, false, false, true, "Add Course", "Add Calendar"},
        {"a student who may add calendars", true, false, false, true, true, false, "Add Course", "Add Calendar"},
        {"a teacher in the student's account", true, true, false, false, false, false, "Add Course", "Add Calendar"},
        {"a teacher", false, false, false, false, false, false, "Add Course Template", "Add Private Calendar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        json course, calendar, student;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            // Leaving the sign-in room clears the teacher's flag: set it from another room.
            Enter(frames, kMonthRoom);
            SignIn(c.student);
            SetGlobal("loaded_student_from_teacher", B(c.teacherInside));
            ZVRValue permissions = Array({});
            // All ten permissions are written as refused first, so that the two set below are the
            // only ones that can make a difference.
            for (int i = 0; i < 10; ++i) tovarin::rt::SetElement(permissions, i, B(false));
            tovarin::rt::SetElement(permissions, 0, B(c.addCourses));
            tovarin::rt::SetElement(permissions, 7, B(c.calendars));
            SetGlobal("permissions", permissions);
            Enter(frames, kDaysRoom);
            // The room's layout then fits the texts to the buttons' widths:
            // a sidebar made now shows the texts its Create chose.
            const ZVRValue bar =
                tovarin::rt::Call(g_Func_instance_create_layer, {N(0), N(0), Text("la_10"), N(kSelector)});
            // The two add buttons are read from the sidebar made by hand, the student button from
            // the one that came with the room.
            const ZVRValue a = Get(bar, "add_course_id"), b = Get(bar, "add_calendar_id");
            course = {ToJson(Get(a, "disabled")), ToJson(Get(a, "text")), ToJson(Get(a, "draw_end"))};
            calendar = {ToJson(Get(b, "disabled")), ToJson(Get(b, "text")), ToJson(Get(b, "draw_end"))};
            student = ToJson(Get(Sidebar(), "add_student_id"));
        });
        EXPECT_EQ(course, json::array({c.courseOff, c.courseText, 1}));
        EXPECT_EQ(calendar, json::array({c.calendarOff, c.calendarText, 1}));
        // -4 is the engine's "noone": the student button is not merely disabled in a calendar
        // room, it is never made.
        EXPECT_EQ(student, -4);
    }
}

// The name may be empty; the row then shows the user name without its "t#", so "t#bob" is listed
// as "bob".
ZVRValue Student(const char* username, const char* name) {
    const ZVRValue record = Create(kStudent, "la_9");
    Set(record, "username", Text(username));
    Set(record, "name", Text(name));
    return record;
}

TEST(SidebarDashboard, StudentRowsComeWithUserEventOneInTheSavedOrder) {
    SaveArea area;
    // The file reverses the order in which the records are made. Entry 1 renames "Alice" to "Alice
    // B."; entry 0 has an empty name, and so has Bob's record, which leaves the user name to show.
    area.Write(kSs, R"({"sync_time":1,"order":["t#bob","t#alice"],"name":["","Alice B."],)"
                    R"("colors":[5,6],"visible":[true,true]})");
    std::vector<std::string> before, after;
    json addStudent, addCourse;
    int boxes = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn(false);
        Student("t#alice", "Alice");
        Student("t#bob", "");
        Enter(frames, kDashboardRoom);
        // Entering the dashboard lists nobody, although both records exist; the rows appear with
        // the user event further down.
        before = Labels();
        const ZVRValue add = Get(Sidebar(), "add_student_id");
        addStudent = {ToJson(Get(add, "text")), ToJson(Get(add, "disabled"))};
        addCourse = ToJson(Get(Sidebar(), "add_course_id"));
        apptest::Builtin("event_user", {N(1)});  // no instance: nothing runs
        // The event has to run with the sidebar as its instance; the third argument supplies it.
        tovarin::rt::Call(g_Func_event_user, {N(1)}, tovarin::rt::InstanceOf(Sidebar()));
        after = Labels();
        boxes = Length(Get(Sidebar(), "visible_id"));
    });
    EXPECT_TRUE(before.empty());
    EXPECT_EQ(addStudent, json::array({"Add Student", false}));
    EXPECT_EQ(addCourse, -4);
    EXPECT_EQ(after, (std::vector<std::string>{"bob", "Alice B."}));
    EXPECT_EQ(boxes, 2);
}

// The order matters: user event 1 looks for students, finds none and marks the dashboard, and the
// end handler then runs with an empty list. Writing it would replace a saved order with nothing.
TEST(SidebarDashboard, WithoutStudentsTheDashboardIsMarkedEmptyAndNothingIsSaved) {
    SaveArea area;
    json empty;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn(false);
        Enter(frames, kDashboardRoom);
        tovarin::rt::Call(g_Func_event_user, {N(1)}, tovarin::rt::InstanceOf(Sidebar()));
        empty = ToJson(Get(First(kDashboard), "calendar_course_selector_is_empty"));
        // Calls the sidebar's Game End handler directly, without ending the game.
        tovarin::rt::RunScript(ktl_Object_ob_calendar_course_selector_Other_3, tovarin::rt::InstanceOf(Sidebar()));
    });
    EXPECT_EQ(empty, true);
    // Checked after the run is over, so the game's real end has not written the file either.
    EXPECT_FALSE(area.Has(kSs));
}

TEST(SidebarViews, TheViewListCopiesThePickersEntriesOnlyInANarrowRoom) {
    for (const bool narrow : {true, false}) {
        SCOPED_TRACE(narrow);
        SaveArea area;
        json views;
        bool copied = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SignIn(false);
            Enter(frames, kDaysRoom);
            const ZVRValue picker = First(kViewPicker);
            ZVRValue menu = Array({Text("Day"), Text("Week"), Text("Month")});
            Set(picker, "menu", menu);
            // 100000 is wider than the room and makes it narrow; 10 is below its width and makes
            // it wide.
            SetGlobal("calendar_view_picker_show_room_width", N(narrow ? 100000 : 10));
            // A leftover entry shows that the event replaces the list: in the wide room "old" has
            // to go and the list ends up empty, not merely untouched.
            Set(Sidebar(), "views", Array({Text("old")}));
            tovarin::rt::Call(g_Func_event_user, {N(2)}, tovarin::rt::InstanceOf(Sidebar()));
            views = ToJson(Get(Sidebar(), "views"));
            // A copy: the picker's later changes do not reach it.
            tovarin::rt::SetElement(menu, 0, Text("Changed"));
            // The changed array is put back into the picker, so that the picker has the new entry
            // whether or not it shares the array with this variable.
            Set(picker, "menu", menu);
            copied = ToJson(Get(Sidebar(), "views")) == views;
        });
        EXPECT_EQ(views, narrow ? json::array({"Day", "Week", "Month"}) : json::array());
        EXPECT_TRUE(copied);
    }
}

// One session goes through both kinds of room. The end handler called in the days room writes the
// calendar file, called on the dashboard it writes the students' file, and leaving the dashboard
// fills in the student records.
TEST(SidebarState, GameEndSavesTheRoomsFileAndTheDashboardsEndKeepsEachStudentsCourseFiles) {
    SaveArea area;
    json saved, bob, alice;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn(false);
        Course("Art", "c-art");
        Enter(frames, kDaysRoom);
        tovarin::rt::RunScript(ktl_Object_ob_calendar_course_selector_Other_3, tovarin::rt::InstanceOf(Sidebar()));

        const ZVRValue a = Student("t#alice", "Alice"), b = Student("t#bob", "Bob");
        // Bob's files are those under exactly "t#bob/" that end in ".course". "notes.txt" has the
        // wrong ending, and "t#bobby/three.course" would slip in if the name were compared without
        // its slash.
        SetGlobal("list_of_files", Array({Text("t#bob/one.course"), Text("t#bob/notes.txt"), Text("t#bob/two.course"),
                                          Text("t#bobby/three.course")}));
        Enter(frames, kDashboardRoom);
        tovarin::rt::Call(g_Func_event_user, {N(1)}, tovarin::rt::InstanceOf(Sidebar()));
        tovarin::rt::RunScript(ktl_Object_ob_calendar_course_selector_Other_3, tovarin::rt::InstanceOf(Sidebar()));
        // Going to another room ends the dashboard; that is when each record gets its place and
        // its files.
        Enter(frames, kLoginRoom);
        bob = {ToJson(Get(b, "order")), ToJson(Get(b, "courses"))};
        alice = {ToJson(Get(a, "order")), ToJson(Get(a, "courses"))};
    });
    ASSERT_TRUE(area.Has(kSs));
    // Without a saved file the students are listed as they were made, and the names are written in
    // row order.
    EXPECT_EQ(json::parse(area.Read(kSs))["name"], json::array({"Alice", "Bob"}));
    ASSERT_TRUE(area.Has(kCcs));
    saved = json::parse(area.Read(kCcs));
    EXPECT_EQ(saved["order"], json::array({"impactful", "neutral", "c-art"}));
    // Bob is row 1, and his files are kept without the folder in front. Alice is row 0 and gets an
    // empty list, not a missing one.
    EXPECT_EQ(bob, json::array({1, json::array({"one.course", "two.course"})}));
    EXPECT_EQ(alice, json::array({0, json::array()}));
}

// The game's end itself, not the handler called by hand: the controller's
// Room End, which takes every screen down, runs first; a course made in the
// session is in the file afterwards, with its colour.
TEST(SidebarState, TheGamesEndSavesTheRowsOfTheRoomItEndsIn) {
    SaveArea area;
    // The file knows the two built-in calendars alone, so a third entry found later must have been
    // written at the end of this run.
    area.Write(kCcs, R"({"sync_time":1,"order":["impactful","neutral"],"colors":[1,2],)"
                     R"("bars":[false,false],"visible":[true,true]})");
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn(false);
        Set(Course("Art", "c-art"), "color", N(4259584));
        // Nothing is called after this: the run ends in the month room, and the saving is left to
        // the game's own end inside Harness_Run. That is why the file is read after the run.
        Enter(frames, kMonthRoom);
    });
    ASSERT_TRUE(area.Has(kCcs));
    const json saved = json::parse(area.Read(kCcs));
    EXPECT_EQ(saved["order"], json::array({"impactful", "neutral", "c-art"}));
    // The colour has the same index as the course in "order", 2, so the lists still match after
    // the new row was added.
    EXPECT_EQ(saved["colors"][2], 4259584);
}

TEST(SidebarState, InAStudentsAccountTheDashboardsEndLeavesTheRecordsAlone) {
    SaveArea area;
    json bob;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn(false);
        const ZVRValue b = Student("t#bob", "Bob");
        SetGlobal("list_of_files", Array({Text("t#bob/one.course")}));
        Enter(frames, kDashboardRoom);
        tovarin::rt::Call(g_Func_event_user, {N(1)}, tovarin::rt::InstanceOf(Sidebar()));
        // Set after the rows are built and before the room is left, so the student is listed as
        // usual and the difference lies in how the dashboard ends.
        SetGlobal("loaded_teacher_username", Text("teacher@x.org"));
        Enter(frames, kLoginRoom);
        bob = {ToJson(Get(b, "order")), ToJson(Get(b, "courses"))};
    });
    // Bob has a row and a course file that would match, so in the teacher's own account he would
    // get order 0 and "one.course". Here both fields keep their starting values.
    EXPECT_EQ(bob, json::array({-1, json::array()}));
}

}  // namespace SidebarModelTestLocal
}  // namespace
