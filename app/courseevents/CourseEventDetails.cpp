// The course event details panel `ob_course_event_details`: opening on the
// chip a month-view click names, its children on "la_12" (task checklist,
// completion date and time pickers, grade counter, edit button), closing by
// a press outside, the close box or its user event 0, and the header drag.
//
// Invariants: `active_event` is -4 or the chip shown; the children exist
// from the opening step until the tear-down, which destroys sleeping ones
// too; `dragging` never outlives the panel's open state. The panel draws
// just behind the layer "la_12" that holds its children. A view controller
// that attached itself before this Create ran keeps its `object`; the month
// room places the panel after its controller, so the panel attaches itself
// to a month view already there.
#include "app/courseevents/CourseEventDetails.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseevents/CourseEvents.h"

using namespace tovarin::rt;
using namespace tovarin::courseevents;

namespace {

constexpr double kNoObject = -1;
// Stands for a missing completion date in the item row; OpenPanel compares the stored cell with it
// and then leaves the picker's own date alone.
constexpr double kNoDate = -1;
// The panel's width in units of Ehm(): with Ehm() at 20 the panel is 460 wide.
constexpr double kWidthLines = 23;
constexpr double kInset = 5;
constexpr double kGradeMax = 100;
constexpr double kEditSprite = 10;
constexpr int kEditPermission = 1;
// Measured for its width, not shown: it reserves room for the date picker to the left of the
// panel's middle.
constexpr const char* kSampleDate = "MMM 00, 0000";

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

// string_width measures in the current draw font, so the font is set first; it stays set after the
// call.
double StringWidth(const char* text) {
    SetDrawFont(Global("font_main"_held));
    return Number(Call(g_Func_string_width, {Text(text)}));
}

// dx and dy are offsets from the panel's position at the moment of the call. The instance does not
// follow the panel by itself; the relayout event moves it from the stored offsets.
ZVRValue Child(CInstance* panel, double dx, double dy, int object) {
    return Call(
        g_Func_instance_create_layer,
        {Num(NumberField(panel, "x"_held) + dx), Num(NumberField(panel, "y"_held) + dy), Text("la_12"), Num(object)},
        panel);
}

bool MayEdit() {
    if (Truthy(Global("loaded_student_from_teacher"_held))) return true;
    return Truthy(Element(Global("permissions"_held), kEditPermission));
}

bool PointerIn(CInstance* self, double x1, double y1, double x2, double y2) {
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    return x1 <= mx && mx <= x2 && y1 <= my && my <= y2;
}

// The square with sides of Hm() in the panel's top right corner. With x 100, w 460 and Hm() 40 it
// spans 520 to 560. The hover test in the Draw event repeats this arithmetic, so the two must
// change together.
bool InCloseBox(CInstance* self) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held), w = NumberField(self, "w"_held);
    return PointerIn(self, x + w - Hm(), y, x + w, y + Hm());
}

// The two things every close does before the tear-down.
void Close(CInstance* self) {
    // The chip has to be flagged before active_event is cleared, because Chip() finds it through
    // that field and returns null afterwards.
    if (CInstance* chip = Chip(self)) SetField(chip, "update", Bool(true));
    SetField(self, "active_event", Num(kNoInstance));
    UserEvent(self, kPanelClose);
}

}  // namespace

namespace tovarin::courseevents {

// Active() rejects negative ids, so a panel holding kNoInstance gives null, and so does one whose
// chip has been destroyed or deactivated.
CInstance* Chip(CInstance* panel) {
    if (!panel) return nullptr;
    const ZVRValue chip = FieldOf(panel, "active_event"_held);
    return Active(chip) ? InstanceOf(chip) : nullptr;
}
ZVRValue ChipCourse(CInstance* chip) { return FieldOf(chip, "course"_held); }
// A chip without the field gives -1, which ItemRow answers with an undefined row.
int ChipItem(CInstance* chip) { return int(NumberField(chip, "course_item"_held, -1)); }

double Clamp(double v, double low, double high) { return std::min(high, std::max(low, v)); }

// The remainder turns hour 12 into 0 before the afternoon's 720 is added: 12:30 am gives 30, 12:30
// pm gives 750 and 3:05 pm gives 905.
double EncodeTime(double hour, double minute, bool pm) { return std::fmod(hour, 12) * 60 + minute + (pm ? 720 : 0); }
void DecodeTime(double minutes, double* hour, double* minute, bool* pm) {
    // Adding 11 before the remainder and 1 after it maps hour 0 to 12 and hour 13 to 1. For 750
    // the whole hours are 12, so the result is 12, 30 and pm. Minutes are expected to lie between
    // 0 and 1439.
    const double hours = std::floor(minutes / 60);
    *hour = std::fmod(hours + 11, 12) + 1;
    *minute = std::fmod(minutes, 60);
    *pm = hours >= 12;
}

// Works from top to bottom, since each height decides where the next part goes: the description is
// wrapped first, then the checklist is built below it, then the completion row is placed below the
// checklist. The handles and offsets stored on the way are what the relayout event reads later.
void OpenPanel(CInstance* self) {
    CInstance* chip = Chip(self);
    const ZVRValue course = ChipCourse(chip);
    CInstance* record = InstanceOf(course);
    const ZVRValue row = ItemRow(course, ChipItem(chip));
    const double ehm = Ehm(), w = NumberField(self, "w"_held);
    const ZVRValue colour = record ? FieldOf(record, "color"_held) : Global("accent"_held);
    SetField(self, "open", Bool(true));

    // The label is wrapped together with the text so that the first line leaves room for it; the
    // Draw event later paints the label again in the course colour. A cell that is not a string is
    // converted first.
    const ZVRValue described = Element(row, kColumnDescription);
    const std::string text =
        "Description: " +
        (KIND_OF(&described) == KIND_STRING ? TextOf(described) : TextOf(Call(g_Func_string, {described})));
    SetField(self, "description", Text(text));
    SetDrawFont(Global("font_main"_held));
    // The wrapped lines are read back from the panel's own field "line", so this call must come
    // before the height is taken. Three lines with Ehm() at 20 make description_h 60; without an
    // array it is 0.
    RunScript(ktl_Script_sc_text_multiline, self, {Text(text), Num(w - 10), Bool(true)});
    const ZVRValue lines = FieldOf(self, "line"_held);
    SetField(self, "description_h", Num(KIND_OF(&lines) == KIND_ARRAY ? Length(lines) * ehm : 0));

    // Matches the Draw event, which starts its rows at Ehm() + 10 and passes the name, the
    // description, the expected time and the mark weight. With Ehm() 20 and description_h 60 the
    // checklist starts 150 below the panel's top.
    const double listY = 4 * ehm + NumberField(self, "description_h"_held) + 10;
    SetField(self, "tasks_id_offset_x", Num(kInset));
    SetField(self, "tasks_id_offset_y", Num(listY));
    const ZVRValue tasks = Child(self, kInset, listY, kObjectTaskList);
    SetField(self, "tasks_id", tasks);
    CInstance* list = InstanceOf(tasks);
    // 10 covers the inset on both sides; the other 20 stay free at the right, where the relayout
    // puts the checklist's scrollbar.
    SetField(list, "w", Num(w - 10 - 20));
    SetField(list, "ds_list_string", Element(row, kColumnTasks));
    SetField(list, "ds_progress_string", Element(row, kColumnProgress));
    // The width and both strings are set before these events, so the checklist has its input when
    // it rebuilds, and its height is read after them because the completion row hangs below it.
    UserEvent(list, kUserScrollbar);
    UserEvent(list, kUserRebuild);
    const double T = NumberField(list, "h"_held);

    // The date picker goes left of the middle and the time picker right of it, 5 from it each way.
    // With w 460 and a sample width of 100 they start at 125 and 235.
    SetField(self, "completed_date_id_offset_x", Num(w / 2 - StringWidth(kSampleDate) - 5));
    SetField(self, "completed_date_id_offset_y", Num(listY + T));
    SetField(self, "completed_time_id_offset_x", Num(w / 2 + 5));
    SetField(self, "completed_time_id_offset_y", Num(listY + T));
    SetField(self, "grade_id_offset_x", Num(10 + StringWidth("Grade: ")));
    SetField(self, "grade_id_offset_y", Num(listY + T + ehm));

    const ZVRValue date =
        Child(self, NumberField(self, "completed_date_id_offset_x"_held), listY + T, kObjectDatePicker);
    SetField(self, "completed_date_id", date);
    CInstance* datePicker = InstanceOf(date);
    const double stored = Number(Element(row, kColumnCompletedDate), kNoDate);
    if (stored != kNoDate) SetField(datePicker, "date", Num(stored));
    if (record) {
        SetField(datePicker, "date_min", FieldOf(record, "course_start"_held));
        SetField(datePicker, "date_max", FieldOf(record, "course_end"_held));
    }
    SetField(datePicker, "color_accent", colour);

    const ZVRValue time = Child(self, w / 2 + 5, listY + T, kObjectTimePicker);
    SetField(self, "completed_time_id", time);
    CInstance* timePicker = InstanceOf(time);
    double hour = 12, minute = 0;
    bool pm = false;
    // A missing time counts as 0, which shows as 12:00 am.
    DecodeTime(Number(Element(row, kColumnCompletedTime), 0), &hour, &minute, &pm);
    SetField(timePicker, "hour", Num(hour));
    SetField(timePicker, "minute", Num(minute));
    SetField(timePicker, "pm", Bool(pm));
    SetField(timePicker, "color_accent", colour);

    const ZVRValue grade = Child(self, NumberField(self, "grade_id_offset_x"_held), listY + T + ehm, kObjectCounter);
    SetField(self, "grade_id", grade);
    CInstance* counter = InstanceOf(grade);
    SetField(counter, "number", Element(row, kColumnGrade));
    SetField(counter, "number_min", Num(0));
    SetField(counter, "number_max", Num(kGradeMax));
    SetField(counter, "color_accent", colour);
    SetField(counter, "percent", Bool(true));

    // The position is a placeholder: the button has no stored offset, and the relayout below works
    // out its place from the panel's right edge.
    const ZVRValue edit = Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_12"), Num(kObjectButton)}, self);
    SetField(self, "edit_id", edit);
    CInstance* button = InstanceOf(edit);
    SetField(button, "w", Num(ehm));
    SetField(button, "h", Num(ehm));
    SetField(button, "image", Bool(true));
    SetField(button, "sprite", Num(kEditSprite));
    SetField(button, "color", colour);
    SetField(button, "disabled", Bool(!MayEdit()));

    // Must come after the widgets' fields are set and before the relayout: a deactivated date
    // picker tells the relayout to leave the completion row out of the height. The handles are
    // kept, so the tear-down can still find the sleeping widgets.
    if (!FlagField(list, "done_all"_held))
        for (const ZVRValue& widget : {date, time, grade}) Call(g_Func_instance_deactivate_object, {widget});
    UserEvent(self, kUserRelayout);
    // The placement below the chip needs the height that the relayout has just stored.
    SetAlarm(self, 0, 1);
}

}  // namespace tovarin::courseevents

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_course_event_details_Create_0) {
    (void)other, (void)argc, (void)args;
    const double ehm = Ehm();
    SetField(self, "active_event", Num(kNoInstance));
    SetField(self, "open", Bool(false));
    SetField(self, "w", Num(kWidthLines * ehm));
    // The height without description, checklist and completion row. The relayout adds those to it,
    // and the tear-down sets h back to it. With Hm() 40 and Ehm() 20 it is 105.
    SetField(self, "h_initial", Num(Hm() + 3 * ehm + 5));
    SetField(self, "h", FieldOf(self, "h_initial"_held));
    // Active() rejects kNoInstance, so a tear-down or relayout before the first opening finds no
    // children and passes over them.
    for (const char* handle : {"tasks_id", "completed_date_id", "completed_time_id", "grade_id", "edit_id"})
        SetField(self, handle, Num(kNoInstance));
    for (const char* offset :
         {"tasks_id_offset_x", "tasks_id_offset_y", "completed_date_id_offset_x", "completed_date_id_offset_y",
          "completed_time_id_offset_x", "completed_time_id_offset_y", "grade_id_offset_x", "grade_id_offset_y",
          "x_offset", "y_offset", "draw_connector_x1", "draw_connector_y1", "draw_connector_x2", "draw_connector_y2",
          "offset_after_date", "description_h"})
        SetField(self, offset, Num(0));
    SetField(self, "dragging", Bool(false));
    SetField(self, "draw_connector", Bool(false));
    SetField(self, "description", Text(""));
    SetField(self, "line", Array({}));
    SetField(self, "line_links", Array({}));
    // Just behind the layer its children are made on, so that they show over it.
    SetField(self, "depth", Num(Number(Call(g_Func_layer_get_depth, {Text("la_12")}, self)) + 1));

    const ZVRValue view = FieldOf(self, "object"_held);
    double id = 0;
    // An instance reference or a non-negative number can name a view. Anything else, or an id
    // whose instance is gone, is replaced by kNoInstance.
    const bool named = KIND_OF(&view) == KIND_REF || (NumberOf(view, &id) && id >= 0);
    if (!named || !InstanceExists(view)) SetField(self, "object", Num(kNoInstance));
    const ZVRValue window = FieldOf(self, "object_window"_held);
    // Filled in only when undefined, so a value set before this event survives.
    if (KIND_OF(&window) == KIND_UNDEFINED) SetField(self, "object_window", Num(kNoObject));
    if (CInstance* month = FirstInstance(kObjectMonth)) {
        SetField(self, "object", Me(month));
        SetField(self, "object_window", Num(kObjectMonthDayWindow));
    }
    return result;
}

// Global left press: a press outside the panel (its edges count as inside) closes it.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_course_event_details_Mouse_53) {
    (void)other, (void)argc, (void)args;
    // Without this check a press while no item is shown would run the tear-down, which also saves
    // the courses.
    if (!Chip(self)) return result;
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    if (!PointerIn(self, x, y, x + NumberField(self, "w"_held), y + NumberField(self, "h"_held))) Close(self);
    return result;
}

// User event 0: the tear-down. Sleeping completion widgets are woken first,
// since only an active instance can be destroyed.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_course_event_details_Other_10) {
    (void)other, (void)argc, (void)args;
    // active_event is not touched in this event: Close and ReplanAndRepoint clear it before
    // raising it, and a new caller has to do the same.
    if (CInstance* controller = FirstInstance(kObjectPersistent))
        SetField(controller, "ban_create_new_event", Bool(true));
    Destroy(FieldOf(self, "tasks_id"_held));
    for (const char* handle : {"completed_date_id", "completed_time_id", "grade_id"}) {
        const ZVRValue widget = FieldOf(self, handle);
        // Testing Active() here instead would pass over the deactivated widgets and leave them
        // behind in the room.
        if (!InstanceOf(widget)) continue;
        if (!Active(widget)) Call(g_Func_instance_activate_object, {widget});
        Destroy(widget);
    }
    Destroy(FieldOf(self, "edit_id"_held));
    // Clearing the handles lets the event run twice in a row: the second run finds nothing to
    // destroy.
    for (const char* handle : {"tasks_id", "completed_date_id", "completed_time_id", "grade_id", "edit_id"})
        SetField(self, handle, Num(kNoInstance));
    SetField(self, "h", FieldOf(self, "h_initial"_held));
    SetField(self, "draw_connector", Bool(false));
    SetField(self, "open", Bool(false));
    SetField(self, "offset_after_date", Num(0));
    SetField(self, "dragging", Bool(false));
    // Runs on each tear-down, whether or not the item was changed.
    SaveCourses(self);
    return result;
}

// User event 11 (a click): the close box closes the panel.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_course_event_details_Other_21) {
    (void)other, (void)argc, (void)args;
    // The chip can be set before the opening step has run; until "open" is true a click on the
    // corner is ignored.
    if (Chip(self) && FlagField(self, "open"_held) && InCloseBox(self)) Close(self);
    return result;
}

// User event 13: a drag that starts on the header, outside the close box.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_course_event_details_Other_23) {
    (void)other, (void)argc, (void)args;
    CInstance* gestures = FirstInstance(kObjectGestures);
    if (!Chip(self) || !gestures) return result;
    // The point where the drag began decides, not where the pointer is by now.
    const double px = NumberField(gestures, "start_pos_x"_held), py = NumberField(gestures, "start_pos_y"_held);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    if (x <= px && px <= x + NumberField(self, "w"_held) - Hm() && y <= py && py <= y + Hm()) {
        SetField(self, "dragging", Bool(true));
        // Remembers where the panel was gripped so that it does not jump to the pointer. A drag
        // begun at 130 on a panel at 100 stores 30, and a pointer at 200 then puts the panel at
        // 170.
        SetField(self, "x_offset", Num(px - x));
        SetField(self, "y_offset", Num(py - y));
    }
    return result;
}

// User event 14: the panel follows the pointer, kept inside the month view.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_course_event_details_Other_24) {
    (void)other, (void)argc, (void)args;
    if (!FlagField(self, "dragging"_held) || !FlagField(self, "open"_held)) return result;
    SetField(self, "h", Num(NumberField(self, "h_initial"_held) + NumberField(self, "offset_after_date"_held)));
    SetField(self, "x", Num(Number(BuiltinVariable("mouse_x"_held, self)) - NumberField(self, "x_offset"_held)));
    SetField(self, "y", Num(Number(BuiltinVariable("mouse_y"_held, self)) - NumberField(self, "y_offset"_held)));
    // The relayout may push the panel back into the month view, so the connector is worked out
    // after it, from the final position.
    UserEvent(self, kUserRelayout);
    UserEvent(self, kPanelConnector);
    return result;
}

// User event 15: the drop.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_course_event_details_Other_25) {
    (void)other, (void)argc, (void)args;
    SetField(self, "dragging", Bool(false));
    return result;
}
