// The sidebar's rows and their widgets. In the calendar rooms the rows are
// the two built-in calendars, the courses and the calendars added from
// addresses, rearranged by the saved state; in the dashboard they are the
// teacher's students, built when the student records exist (user event 1).
// Each row is [label, tag, record, 1]; row i owns entry i of `visible_id`
// (its check box) and of `settings_id` (its settings button).
#include <algorithm>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/sidebar/SidebarWidgets.h"

using namespace tovarin::rt;
using namespace tovarin::sidebar;

namespace {

// The sidebar's rows live in `list`, with `visible_id` and `settings_id` as parallel arrays of
// widget ids. Create takes one of two paths: outside the dashboard it fills `list` and makes the
// widgets in the same call, while in the dashboard it leaves the three arrays empty until user
// event 1 rebuilds them. Both paths meet in MakeRowWidgets, which sizes the widget arrays from
// `list` and raises user event 0 to copy each record's state into its widgets. The list must
// therefore be complete and in its final order before MakeRowWidgets runs.
constexpr double kStartPosition = 10;
constexpr double kSectionGap = 10;
// GameMaker counts hue, saturation and value from 0 to 255, not in degrees: 35 is about 49
// degrees, a yellow, and 105 about 148 degrees, a green.
constexpr double kBuiltInHueImpactful = 35;
constexpr double kBuiltInHueNeutral = 105;
constexpr double kBuiltInSaturation = 185;
constexpr double kBuiltInValue = 185;
// The sidebar's backdrop, drawn in Draw End, runs the full height of the
// room; its own widgets (show/hide button, add buttons, scroll bar, a row's
// settings pop-up) share its layer and are made after it, so they would be
// drawn under it: the sidebar goes one step below its layer.
constexpr double kStepsBelowLayer = 1;

// The cells are read back by position: user event 0 takes the record from cell 2, and the settings
// pop-up takes the label from cell 0 and the record from cell 2. Changing the order here breaks
// those readers.
ZVRValue Row(const ZVRValue& label, const char* tag, const ZVRValue& record) {
    return Array({label, Text(tag), record, Num(1)});
}

// Writing at index Length, one past the last element, grows the array by one; an empty list gets
// its first row at index 0.
void Append(ZVRValue& list, const ZVRValue& row) { SetElement(list, Length(list), row); }

// The records of an object in the order they were made (ids grow with each
// new instance), whatever order the runtime visits them in.
std::vector<ZVRValue> InCreationOrder(int object) {
    std::vector<ZVRValue> records;
    // The ids are gathered first and sorted afterwards, so callers loop over a plain vector and
    // not inside the runtime's own iteration. With no instances the vector is empty and the
    // callers' loops add no rows.
    ForEachWith(Num(object), [&](CInstance* record) { records.push_back(Me(record)); });
    // Ids are compared as numbers: records visited as 100007, 100003 come back as 100003, 100007.
    std::stable_sort(records.begin(), records.end(),
                     [](const ZVRValue& a, const ZVRValue& b) { return Number(a) < Number(b); });
    return records;
}

// A restricted account is refused a control unless its permission is granted.
bool Refused(int permission) { return !Permitted(permission); }

// A built-in whose record is missing is skipped here but still keeps its row, so later readers of
// cell 2 must test the record before using it.
void NameBuiltIn(const ZVRValue& record, const char* label, double hue) {
    if (!InstanceOf(record)) return;
    SetInstanceVariable(record, "color"_held,
                        Call(g_Func_make_color_hsv, {Num(hue), Num(kBuiltInSaturation), Num(kBuiltInValue)}));
    SetInstanceVariable(record, "name"_held, Text(label));
}

ZVRValue CalendarRoomRows() {
    const ZVRValue impactful = Global("impactful_id"_held), neutral = Global("neutral_id"_held);
    // The label in the row and the `name` set on the record below are separate values, so a change
    // of wording has to be made in both places.
    ZVRValue list = Array({Row(Text("No School Events"), "Blah", impactful), Row(Text("Notes"), "Blah", neutral)});
    NameBuiltIn(impactful, "No School Events", kBuiltInHueImpactful);
    NameBuiltIn(neutral, "Notes", kBuiltInHueNeutral);
    // The list holds just the two built-ins at this point, so they get `order` 0 and 1. Moved
    // below the next loops, this would number the courses and calendars as well.
    for (int i = 0; i < Length(list); ++i) {
        const ZVRValue record = Element(Element(list, i), 2);
        if (InstanceOf(record)) SetInstanceVariable(record, "order"_held, Num(i));
    }
    // Courses follow the built-ins and calendars follow the courses: with two courses and one
    // added calendar the rows are 0 and 1 built-in, 2 and 3 courses, 4 the calendar. A course is
    // labelled from `course_name`, a calendar from `name`.
    for (const ZVRValue& course : InCreationOrder(kObjectCourse))
        Append(list, Row(InstanceVariable(course, "course_name"_held), "Nothing", course));
    for (const ZVRValue& calendar : InCreationOrder(kObjectCalendar))
        if (Truthy(InstanceVariable(calendar, "google"_held)))
            Append(list, Row(InstanceVariable(calendar, "name"_held), "Nothing", calendar));
    return list;
}

void MakeAddButtons(CInstance* self) {
    const bool student = StudentAccount();
    const std::string course = TextOf(Global("terminology_course"_held));
    const ZVRValue addCourse = MakeWidget(self, kObjectButton);
    // With the course term set to "Class", a student account reads "Add Class" and any other
    // account "Add Class Template".
    SetInstanceVariable(addCourse, "text"_held, Text("Add " + course + (student ? "" : " Template")));
    SetInstanceVariable(addCourse, "color"_held, Global("accent"_held));
    SetInstanceVariable(addCourse, "disabled"_held, ZVRValue::Bool(Refused(kPermissionAddCourses)));
    // The sidebar's own buttons get `draw_end`; the row widgets get `draw_to_surface` in user
    // event 0 instead.
    SetInstanceVariable(addCourse, "draw_end"_held, Num(1));
    Set(self, "add_course_id"_held, addCourse);

    const ZVRValue addCalendar = MakeWidget(self, kObjectButton);
    SetInstanceVariable(addCalendar, "text"_held, Text(student ? "Add Calendar" : "Add Private Calendar"));
    SetInstanceVariable(addCalendar, "color"_held, Global("accent"_held));
    SetInstanceVariable(addCalendar, "disabled"_held, ZVRValue::Bool(Refused(kPermissionCalendars)));
    SetInstanceVariable(addCalendar, "draw_end"_held, Num(1));
    Set(self, "add_calendar_id"_held, addCalendar);
}

void MakeAddStudentButton(CInstance* self) {
    const ZVRValue addStudent = MakeWidget(self, kObjectButton);
    SetInstanceVariable(addStudent, "text"_held, Text("Add Student"));
    SetInstanceVariable(addStudent, "color"_held, Global("accent"_held));
    // This button depends on the kind of account, not on a permission as the two calendar-room
    // buttons do.
    SetInstanceVariable(addStudent, "disabled"_held, ZVRValue::Bool(StudentAccount()));
    SetInstanceVariable(addStudent, "draw_end"_held, Num(1));
    Set(self, "add_student_id"_held, addStudent);
}

void MakeMenuButton(CInstance* self) {
    const ZVRValue me = Me(self);
    // The button starts at the sidebar's right edge. Create has set x, y and w to 10 by then, so
    // it is made at x 20, y 10; called before those assignments it would have no position to work
    // from.
    const double x = Number(InstanceVariable(me, "x"_held)) + Number(InstanceVariable(me, "w"_held));
    const ZVRValue menu = Call(g_Func_instance_create_layer,
                               {Num(x), InstanceVariable(me, "y"_held), Text(kWidgetLayer), Num(kObjectButton)}, self);
    // The side equals the sidebar's `item_height`: an `event_height_max` of 20 gives a 40 by 40
    // button.
    const double side = Number(Global("event_height_max"_held)) * 2;
    SetInstanceVariable(menu, "w"_held, Num(side));
    SetInstanceVariable(menu, "h"_held, Num(side));
    SetInstanceVariable(menu, "image"_held, Num(1));
    SetInstanceVariable(menu, "sprite"_held, Num(kSpriteSidebar));
    SetInstanceVariable(menu, "color"_held, Global("accent"_held));
    SetInstanceVariable(menu, "draw_end"_held, Num(1));
    Set(self, "menu_id"_held, menu);
}

// One check box and one settings button per row, then their settings.
void MakeRowWidgets(CInstance* self) {
    // Fresh arrays replace the stored ones and nothing is destroyed here, so a caller that already
    // has row widgets must destroy them first, as user event 1 does.
    ZVRValue boxes = Array({}), buttons = Array({});
    const int rows = Length(InstanceVariable(Me(self), "list"_held));
    for (int i = 0; i < rows; ++i) {
        SetElement(boxes, i, MakeWidget(self, kObjectCheckbox));
        SetElement(buttons, i, MakeWidget(self, kObjectButton));
    }
    Set(self, "visible_id"_held, boxes);
    Set(self, "settings_id"_held, buttons);
    // The event reads both arrays from the instance, so they have to be stored before it is
    // raised.
    Call(g_Func_event_user, {Num(0)}, self);
}

}  // namespace

namespace tovarin::sidebar {

// The settings pop-up makes its widgets through this function too. GameMaker runs the new
// instance's Create event before returning the id, so fields the caller sets afterwards replace
// the defaults given there.
ZVRValue MakeWidget(CInstance* self, int object) {
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kWidgetLayer), Num(object)}, self);
}

}  // namespace tovarin::sidebar

ZVRValue& ktl_Object_ob_calendar_course_selector_Create_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                          ZVRValue**) {
    // The layer is read before the depth is assigned, because in GameMaker assigning a depth takes
    // the instance off its layer.
    const ZVRValue layer = BuiltinVariable("layer"_held, self);
    // A larger depth lies further back: with the layer at 100 the sidebar goes to 101 and is drawn
    // before the widgets at 100.
    Set(self, "depth"_held, Num(Number(Call(g_Func_layer_get_depth, {layer}, self)) + kStepsBelowLayer));
    for (const char* field : {"x", "y", "w", "h"}) Set(self, field, Num(kStartPosition));
    Set(self, "item_height"_held, Num(Number(Global("event_height_max"_held)) * 2));
    Set(self, "views"_held, Array({}));
    Set(self, "section_gap"_held, Num(kSectionGap));
    Set(self, "list"_held, Array({}));
    // Each room makes just some of these buttons, so all three ids start as no instance and the
    // ones not made keep that value.
    for (const char* field : {"add_student_id", "add_course_id", "add_calendar_id"}) Set(self, field, Num(kNoInstance));
    Set(self, "visible_id"_held, Array({}));
    Set(self, "settings_id"_held, Array({}));

    if (Number(BuiltinVariable("room"_held, self), -1) == kRoomDashboard) {
        MakeAddStudentButton(self);
    } else {
        Set(self, "list"_held, CalendarRoomRows());
        MakeAddButtons(self);
        // This runs between storing the rows and making their widgets, because the widgets are
        // counted from `list` and copy `show` and `color` from the records; a later change would
        // leave them showing old state.
        RunScript(ktl_Script_sc_load_ccs, self);
        MakeRowWidgets(self);
    }

    Set(self, "selected"_held, Num(-1));
    Set(self, "dragging"_held, ZVRValue::Bool(false));
    Set(self, "y_offset"_held, Num(0));
    // -1 is no valid surface id, so a test for existence fails until a surface has been made.
    Set(self, "surface"_held, Num(-1));
    Set(self, "surface_total_h"_held, Num(0));
    Set(self, "scrollbar_id"_held, Num(kNoInstance));
    Set(self, "draw_y_offset"_held, Num(0));
    Set(self, "update"_held, ZVRValue::Bool(true));
    Set(self, "hover"_held, ZVRValue::Bool(false));
    Set(self, "object"_held, Num(kNoInstance));
    MakeMenuButton(self);
    return result;
}

// User event 0: the row widgets take their rows' state and the sidebar's sizes.
ZVRValue& ktl_Object_ob_calendar_course_selector_Other_10(CInstance* self, CInstance*, ZVRValue& result, int,
                                                          ZVRValue**) {
    const ZVRValue me = Me(self);
    const ZVRValue list = InstanceVariable(me, "list"_held);
    const ZVRValue boxes = InstanceVariable(me, "visible_id"_held), buttons = InstanceVariable(me, "settings_id"_held);
    // Widgets are 10 pixels smaller than the row height: with `item_height` 40 they are 30 by 30.
    const ZVRValue side = Num(Number(InstanceVariable(me, "item_height"_held)) - 10);
    const ZVRValue primary = Global("primary"_held), accent = Global("accent"_held);
    const double highlight = Number(Global("alpha_highlight"_held));
    // Both fills move from the primary colour towards the accent, the button three times as far: a
    // highlight of 0.1 gives 0.1 for the box and 0.3 for the button.
    const ZVRValue boxFill = Call(g_Func_merge_colour, {primary, accent, Num(highlight)});
    const ZVRValue buttonFill = Call(g_Func_merge_colour, {primary, accent, Num(highlight * 3)});
    for (int i = 0; i < Length(list); ++i) {
        const ZVRValue record = Element(Element(list, i), 2);
        const ZVRValue box = Element(boxes, i);
        if (InstanceOf(box)) {
            SetInstanceVariable(box, "draw_to_surface"_held, me);
            SetInstanceVariable(box, "w"_held, side);
            SetInstanceVariable(box, "h"_held, side);
            // The box is overwritten from the record each time this event runs, so the record's
            // `show` is the value that counts. A row without a live record gets an unchecked box
            // and colour 0, black.
            SetInstanceVariable(box, "value"_held,
                                InstanceOf(record) ? InstanceVariable(record, "show"_held) : ZVRValue::Bool(false));
            SetInstanceVariable(box, "color_background"_held, boxFill);
            SetInstanceVariable(box, "color_accent"_held,
                                InstanceOf(record) ? InstanceVariable(record, "color"_held) : Num(0));
            SetInstanceVariable(box, "update"_held, ZVRValue::Bool(true));
        }
        const ZVRValue button = Element(buttons, i);
        if (InstanceOf(button)) {
            SetInstanceVariable(button, "draw_to_surface"_held, me);
            SetInstanceVariable(button, "w"_held, side);
            SetInstanceVariable(button, "h"_held, side);
            SetInstanceVariable(button, "image"_held, Num(1));
            SetInstanceVariable(button, "sprite"_held, Num(kSpriteSettings));
            SetInstanceVariable(button, "color"_held, accent);
            SetInstanceVariable(button, "color_background"_held, buttonFill);
            SetInstanceVariable(button, "highlight_color"_held, primary);
        }
    }
    return result;
}

// User event 1: the dashboard's student rows, rebuilt with fresh widgets.
ZVRValue& ktl_Object_ob_calendar_course_selector_Other_11(CInstance* self, CInstance*, ZVRValue& result, int,
                                                          ZVRValue**) {
    // In the other rooms Create has already built the rows, and going on would replace them with
    // students.
    if (Number(BuiltinVariable("room"_held, self), -1) != kRoomDashboard) return result;
    // The list is built from nothing each time, so students who are gone drop out; with no
    // students it is empty and no widgets are made.
    ZVRValue list = Array({});
    for (const ZVRValue& student : InCreationOrder(kObjectStudent))
        Append(list, Row(InstanceVariable(student, "name"_held), "Nothing", student));
    Set(self, "list"_held, list);
    RunScript(ktl_Script_sc_load_ccs, self);
    Set(self, "update"_held, ZVRValue::Bool(true));
    const ZVRValue me = Me(self);
    for (const char* field : {"visible_id", "settings_id"}) {
        const ZVRValue widgets = InstanceVariable(me, field);
        // The loop counts the old widgets, not the new rows: going from five students to three
        // still removes all five boxes and buttons. It must finish before MakeRowWidgets
        // overwrites the arrays, or the old ids would be lost and their widgets would stay in the
        // room.
        for (int i = 0; i < Length(widgets); ++i)
            if (InstanceOf(Element(widgets, i))) Call(g_Func_instance_destroy, {Element(widgets, i)}, self);
    }
    MakeRowWidgets(self);
    return result;
}
