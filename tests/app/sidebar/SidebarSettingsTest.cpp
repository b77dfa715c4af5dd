// A sidebar row's settings pop-up: opened from the row's settings button,
// its height, edit text and enabled buttons by row kind, room and account,
// the student-name field's placeholder, and closing by a press outside.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/app/sidebar/SidebarScene.h"

namespace {
namespace SidebarSettingsTestLocal {

using namespace sidebartest;
using nlohmann::json;

// A pop-up for row `row` made where the sidebar makes it, laid out.
ZVRValue OpenPopUp(int row, double x = 400, double y = 300) {
    // The panel's user event 0 lays it out for the row in the sidebar's `selected`, so that is set
    // first. Running the event by hand makes the sizes readable at once, without stepping a frame.
    const ZVRValue panel = tovarin::rt::Call(g_Func_instance_create_layer, {N(x), N(y), Text("la_10"), N(kSettings)});
    Set(Sidebar(), "selected", N(row));
    tovarin::rt::Call(g_Func_event_user, {N(0)}, tovarin::rt::InstanceOf(panel));
    return panel;
}

TEST(SidebarPopUp, TheRowsSettingsButtonOpensOnePopUpAtThePointer) {
    SaveArea area;
    json first, second;
    double panels = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        Course("Art", "c-art");
        Enter(frames, kDaysRoom);
        const double mx = Field(Sidebar(), "x") + 40, my = RowTop(2) + 4;
        PointerTo(mx, my, 1);
        // The button's `pressed` flag is set directly, so the test does not depend on where the
        // button is drawn. The sidebar acts on it in the next frame, which must run before the
        // panel is looked up.
        Set(Element(Get(Sidebar(), "settings_id"), 2), "pressed", B(true));
        frames(1);
        const ZVRValue panel = First(kSettings);
        first = {Field(Sidebar(), "selected"), Field(panel, "x"), Field(panel, "y"),
                 ToJson(Get(Get(panel, "ob_edit_id"), "disabled"))};
        // Row 0 is pressed while the panel for row 2 is still open. The same instance has to take
        // over the new row, so its edit button changes from enabled to disabled.
        Set(Element(Get(Sidebar(), "settings_id"), 0), "pressed", B(true));
        frames(1);
        panels = Number(apptest::Builtin("instance_number", {N(kSettings)}));
        second = {Field(Sidebar(), "selected"), Field(First(kSettings), "x"),
                  ToJson(Get(Get(First(kSettings), "ob_edit_id"), "disabled"))};
    });
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], 2);
    EXPECT_EQ(first[3], false) << "a course row may be edited";
    EXPECT_EQ(panels, 1) << "the open pop-up is re-used";
    // Comparing with first[1] shows that the re-used panel keeps the x at which it first opened.
    EXPECT_EQ(second, json::array({0, first[1], true}));
}

// E = 18, M = 24: the heights and the buttons each kind of row offers.
TEST(SidebarPopUp, HeightTextAndEnabledButtonsFollowTheRowRoomAndAccount) {
    // In the calendar rooms the height goes with the edit button: 87 where editing is allowed, 89
    // where it is off. 87 equals 5 + 48 + 5 + 24 + 5, the margins, colour picker and widget row
    // that the layout test checks. The dashboard's panel is taller at 115.
    struct Case {
        const char* name;
        double room;
        bool student, teacherInside;
        std::vector<int> granted;
        int row;  // calendar rooms: 0 built-in, 2 course, 3 added calendar; dashboard: 0
        double h;
        const char* edit;
        bool editOff, deleteOff;
    } const cases[] = {
        {"a teacher's course row", kDaysRoom, false, false, {}, 2, 87, "Share/Edit", false, true},
        {"a built-in calendar", kDaysRoom, false, false, {}, 0, 89, "Share/Edit", true, true},
        {"an added calendar", kMonthRoom, false, false, {}, 3, 89, "Share/Edit", true, false},
        {"a student's course without permission 1", kDaysRoom, true, false, {}, 2, 89, "Edit", true, true},
        {"a student's course with permission 1", kDaysRoom, true, false, {1}, 2, 87, "Edit", false, true},
        {"a student's course opened by the teacher", kDaysRoom, true, true, {}, 2, 87, "Edit", false, true},
        {"a student's added calendar without permission 7", kDaysRoom, true, false, {}, 3, 89, "Edit", true, true},
        {"a student's added calendar with permission 7", kDaysRoom, true, false, {7}, 3, 89, "Edit", true, false},
        {"a dashboard student", kDashboardRoom, false, false, {}, 0, 115, "View/Edit", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        json got;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            Enter(frames, kMonthRoom);
            // The account, permissions and records are set up between the two room changes, so the
            // second Enter starts its room with them in place. Permissions follows SignIn, so the
            // case's grants stand whatever signing in has set.
            SignIn(c.student);
            SetGlobal("loaded_student_from_teacher", B(c.teacherInside));
            Permissions({});
            // Permissions takes an initializer list, which cannot be made from the case's vector,
            // so the grants are added one at a time. The array is stored back each time, so this
            // works whether or not Global hands out a copy.
            for (const int k : c.granted) {
                ZVRValue permissions = Global("permissions");
                tovarin::rt::SetElement(permissions, k, B(true));
                SetGlobal("permissions", permissions);
            }
            Course("Art", "c-art");
            AddedCalendar("Holidays", "g_holidays");
            // Bob exists in every case, but it is the dashboard case that opens him, as row 0.
            const ZVRValue bob = Create(kStudent, "la_9");
            Set(bob, "username", Text("t#bob"));
            Set(bob, "name", Text("Bob"));
            Enter(frames, c.room);
            // On the dashboard the sidebar's user event 1 is run by hand before a student row is
            // opened; the calendar rooms go without it.
            if (c.room == kDashboardRoom)
                tovarin::rt::Call(g_Func_event_user, {N(1)}, tovarin::rt::InstanceOf(Sidebar()));
            // Both heights are fixed after Enter and before the layout, so that the expected sizes
            // do not hang on the font loaded or on what the room start computed.
            SetGlobal("event_height_max", N(18));
            SetGlobal("height_mid", N(24));
            const ZVRValue panel = OpenPopUp(c.row);
            got = {Field(panel, "h"),
                   ToJson(Get(Get(panel, "ob_edit_id"), "text")),
                   ToJson(Get(Get(panel, "ob_edit_id"), "disabled")),
                   ToJson(Get(Get(panel, "ob_delete_id"), "disabled")),
                   Field(panel, "w"),
                   Field(Get(panel, "ob_color_picker_id"), "h")};
        });
        // The panel is 15 event heights wide, 18 * 15 = 270, and the colour picker is two event
        // heights plus 12 high, 2 * 18 + 12 = 48, for every kind of row.
        EXPECT_EQ(got, json::array({c.h, c.edit, c.editOff, c.deleteOff, 18 * 15, 2 * 18 + 12}));
    }
}

TEST(SidebarPopUp, TheLayoutPlacesTheWidgetsAndShowsTheRowsColourAndBars) {
    SaveArea area;
    json picker, box, edit, erase;
    double X = 0, Y = 0, W = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        const ZVRValue holidays = AddedCalendar("Holidays", "g_holidays");
        // The picker does not show these numbers unchanged: saturation 200 appears as 100, while
        // value 150 stays 150 and the secondary value is 128.
        Set(holidays, "color", apptest::Builtin("make_color_hsv", {N(40), N(200), N(150)}));
        Set(holidays, "bars_only", B(true));
        Enter(frames, kDaysRoom);
        SetGlobal("event_height_max", N(18));
        SetGlobal("height_mid", N(24));
        // No course is made here, so the added calendar is row 2, not row 3 as in the table above.
        // The half pixel in x brings out the rounding: the picker must stand at 305, the floor of
        // 300.5 + 5.
        const ZVRValue panel = OpenPopUp(2, 300.5, 200);
        X = Field(panel, "x"), Y = Field(panel, "y"), W = Field(panel, "w");
        const ZVRValue p = Get(panel, "ob_color_picker_id"), b = Get(panel, "ob_checkbox_id");
        const ZVRValue e = Get(panel, "ob_edit_id"), d = Get(panel, "ob_delete_id");
        // The hue is rounded because a colour packed into whole red, green and blue bytes need not
        // give back exactly 40.
        picker = {Field(p, "x"),
                  Field(p, "y"),
                  Field(p, "w"),
                  std::round(Field(p, "hue")),
                  Field(p, "saturation"),
                  Field(p, "value"),
                  Field(p, "secondary_value")};
        box = {Field(b, "x"), Field(b, "y"), ToJson(Get(b, "text")), ToJson(Get(b, "value"))};
        edit = {Field(e, "x") + Field(e, "w"), Field(e, "y")};
        erase = {Field(d, "x"), Field(d, "y"), Field(d, "w"), Field(d, "sprite"), Field(d, "color")};
    });
    EXPECT_EQ(picker, json::array({305, 205, W - 10, 40, 100, 150, 128}));
    // The checkbox is 18 high and centred in a 24 high line under the picker: 205 + 48 + 5 + 3 =
    // 261. The edit button fills the line and so starts 3 higher, at 258.
    const double boxY = std::floor(205 + (2 * 18 + 12) + 5 + (24 - 18) / 2.0);
    EXPECT_EQ(box, json::array({305, boxY, "Minimize", true}));
    // The edit button's right edge has a limit but no exact place: it must keep 5 pixels inside
    // the panel, and its width is left open.
    EXPECT_LE(edit[0].get<double>(), X + W - 5);
    EXPECT_EQ(edit[1], std::floor(boxY - 3));
    EXPECT_EQ(erase, json::array({std::floor(X + W - 18 - 5), boxY, 18, 7, 255}));
    (void)Y;
}

TEST(SidebarPopUp, AStudentRowNamedByItsUserNameShowsThePlaceholder) {
    SaveArea area;
    json unnamed, named;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        for (const char* username : {"t#bob", "t#eve"}) {
            const ZVRValue s = Create(kStudent, "la_9");
            Set(s, "username", Text(username));
            // Bob's name equals his user name, which counts as having no name yet; Eve's name
            // differs from hers.
            Set(s, "name", Text(std::string(username) == "t#bob" ? "t#bob" : "Eve"));
        }
        Enter(frames, kDashboardRoom);
        tovarin::rt::Call(g_Func_event_user, {N(1)}, tovarin::rt::InstanceOf(Sidebar()));
        const ZVRValue panel = OpenPopUp(0);
        const ZVRValue field = Get(panel, "ob_name_id");
        // The placeholder is held apart from the text: the actual text is empty, so "t#bob" is not
        // shown as if somebody had typed it. The field stays enabled so that a name can be
        // entered.
        unnamed = {ToJson(Get(field, "text_actual")), ToJson(Get(field, "text_initial")),
                   ToJson(Get(field, "disabled")), ToJson(Get(Get(panel, "ob_checkbox_id"), "disabled"))};
        // The second student is laid out in the same panel. The `field` fetched earlier is read
        // again, so the layout has to refill the existing widget, and Bob's empty text must not
        // remain in it.
        Set(Sidebar(), "selected", N(1));
        tovarin::rt::Call(g_Func_event_user, {N(0)}, tovarin::rt::InstanceOf(panel));
        named = ToJson(Get(field, "text_actual"));
        frames(2);
        // The picture is for looking at by eye; nothing here compares it.
        Harness_Frame().SavePNG("sidebar_popup_dashboard");
    });
    EXPECT_EQ(unnamed, json::array({"", "Student name", false, true}));
    EXPECT_EQ(named, "Eve");
}

TEST(SidebarPopUp, APressOutsideClosesItUnlessAQuestionIsOpen) {
    for (const bool question : {false, true}) {
        SCOPED_TRACE(question);
        SaveArea area;
        // The starting values are ones that no expected result uses. `selected` starts at -2
        // because -1 is the right answer once the panel has closed.
        double panels = -1, selected = -2, widgets = -1;
        bool insideKeeps = false;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignIn(false);
            Course("Art", "c-art");
            Enter(frames, kDaysRoom);
            const ZVRValue panel = OpenPopUp(2, 500, 300);
            frames(1);
            // This press is 5 pixels inside the panel's top left corner, so the panel must survive
            // a full press and release.
            Press(505, 305);
            Release();
            insideKeeps = Truthy(apptest::Builtin("instance_exists", {panel}));
            if (question) Create(kQuestion, "la_11");
            // The widget is fetched while the panel surely exists, since the next press may
            // destroy the panel and it could not be asked afterwards.
            const ZVRValue picker = Get(panel, "ob_color_picker_id");
            Press(1000, 600);
            // The results are read while the button is still down, so it is the press that has to
            // close the panel and set the selection back, not the release.
            panels = Number(apptest::Builtin("instance_number", {N(kSettings)}));
            selected = Field(Sidebar(), "selected");
            widgets = Truthy(apptest::Builtin("instance_exists", {picker}));
            Release();
        });
        EXPECT_TRUE(insideKeeps);
        EXPECT_EQ(panels, question ? 1 : 0);
        EXPECT_EQ(selected, question ? 2 : -1);
        EXPECT_EQ(widgets, question ? 1 : 0) << "its widgets go with it";
    }
}

}  // namespace SidebarSettingsTestLocal
}  // namespace
