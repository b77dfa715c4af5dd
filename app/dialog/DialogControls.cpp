// User event 0 of the dialog window: the controls of the room's dialog,
// made once when the window opens, with their first values from the
// settings. The preferences' pages are built in PreferencesControls.cpp;
// here are the dispatch on the room and the other dialogs: the overdue
// rows of "back on track", the print view, the calendar and student
// fields, the course editor's tab bar and About's update button.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/dialog/DialogWindow.h"

using namespace tovarin::rt;

namespace tovarin::dialog {

// The three heights below and HalfLine are read from their globals at every call, so a changed
// value counts from the next call on; nothing is cached here.
double LineHeight() { return Number(Global("event_height_max"_held)); }
double HalfLine() { return Number(Global("event_height_min"_held)); }
double ButtonHeight() { return Number(Global("height_mid"_held)); }
double CurveHeight() { return Number(Global("skew_h"_held)); }

// The control starts at 0, 0 and its create event has already run when this returns, so fields
// that a caller sets afterwards replace what that event gave them. Placing it is left to later
// code.
ZVRValue MakeControl(CInstance* window, int object) {
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kControlsLayer), Num(object)}, window);
}

// The event runs with the target as its own `self`, not the window. A value that resolves to no
// instance is passed over silently.
void RunUserEvent(const ZVRValue& instance, int event) {
    if (CInstance* target = InstanceOf(instance)) Call(g_Func_event_user, {Num(event)}, target);
}

// Measures in the draw font current at the time, so a caller that needs another font has to set it
// first.
double TextWidth(CInstance* self, const std::string& text) {
    return Number(Call(g_Func_string_width, {Text(text)}, self));
}

// The text must be set before this call, since the width is taken from it: the text's width in the
// current font plus twice the box's height. A text 150 wide with `h` 20 gives `w` 190.
void FitCheckbox(const ZVRValue& box) {
    CInstance* target = InstanceOf(box);
    if (!target) return;
    const double width = Number(Call(g_Func_string_width, {FieldOf(target, "text"_held)}, target));
    SetField(target, "w", Num(width + 2 * NumberField(target, "h"_held)));
}

// Measured in the button font, whatever font was current, with one `height_mid` added: a text 120
// wide and a height of 30 give 150. As with the checkbox, the text has to be there first.
void FitButton(const ZVRValue& button) {
    CInstance* target = InstanceOf(button);
    if (!target) return;
    SetDrawFont(Global("font_button"_held), target);
    SetField(target, "w",
             Num(Number(Call(g_Func_string_width, {FieldOf(target, "text"_held)}, target)) + ButtonHeight()));
    // Puts back the main font, not the font that was set before the call; code that draws or
    // measures in another font must set it again.
    SetDrawFont(Global("font_main"_held), target);
}

}  // namespace tovarin::dialog

using namespace tovarin::dialog;

namespace {

constexpr double kFieldCharacters = 200;
constexpr double kFieldMargin = 10;
// Columns of a course's assignment rows read for an overdue item.
constexpr int kContentName = 0, kContentDescription = 1, kContentMinutes = 2, kContentProgress = 5, kContentTasks = 10;
constexpr int kChecklistParse = 1, kChecklistMeasure = 2;

// Without the persistent controller the callers get a default-constructed value and still store it
// as the colour.
ZVRValue WindowColour() {
    CInstance* controller = FirstInstance(kObjectPersistent);
    return controller ? FieldOf(controller, "window_color"_held) : ZVRValue{};
}

// Strings pass through unchanged and other values go through the engine's `string`, so a course
// named by the number 7 can still be joined into a title.
ZVRValue AsText(const ZVRValue& value) { return KIND_OF(&value) == KIND_STRING ? value : Call(g_Func_string, {value}); }

// The overdue items as rows of the scrolling panel; a row of the item the
// user was dragging when the view closed takes the drag's flag over.
void BuildBackOnTrack(CInstance* window) {
    // The new panel's id is not kept; the loop below finds it by its object, and so sets these
    // fields on every instance of that object.
    MakeControl(window, kObjectScrollable);
    const double w = NumberField(window, "w"_held), h = NumberField(window, "h"_held);
    ForEachInstance(kObjectScrollable, [&](const ZVRValue& panel) {
        SetInstanceVariable(panel, "header_visible", ZVRValue::Bool(false));
        SetInstanceVariable(panel, "version", Text("back_on_track"));
        SetInstanceVariable(panel, "w", Num(w - 20));
        // Leaves 20 pixels and two text lines free: a window 600 high with a line height of 20
        // gives a panel of 540.
        SetInstanceVariable(panel, "h", Num(h - 20 - LineHeight() * 2));
    });
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!controller) return;
    // Emptied before the loop, so that the list holds only the rows made by this call.
    SetField(controller, "list_of_tasks_to_get_back_on_track_ids", Array({}));
    for (int i = 0;; ++i) {
        const ZVRValue items = FieldOf(controller, "list_of_tasks_to_get_back_on_track"_held);
        if (i >= int(Number(RunScript(ktl_Script_sc_array_length, window, {items})))) break;
        const ZVRValue entry = Element(items, i);
        const ZVRValue course = Element(entry, 0);
        const ZVRValue item = Element(entry, 1);
        CInstance* record = InstanceOf(course);
        if (!record) continue;  // a course closed since the list was made has no row to show
        // One index serves `course_content`, `course_dates_was_due`, `course_ai_percents` and
        // `course_ai_dates`: their entries at `at` must describe the same item.
        const int at = int(Number(item));
        const ZVRValue content = Element(FieldOf(record, "course_content"_held), at);
        const ZVRValue row = MakeControl(window, kObjectBackOnTrackRow);
        ZVRValue ids = FieldOf(controller, "list_of_tasks_to_get_back_on_track_ids"_held);
        Call(g_Func_array_push, {ids, row});
        // Stored back after the push, so the controller's field holds the new row even if `ids`
        // was a separate copy of the array.
        SetField(controller, "list_of_tasks_to_get_back_on_track_ids", ids);

        // A course re-planned since the list was made may hold no former due
        // date for the row: the title then names none rather than failing.
        const ZVRValue wasDue = Element(FieldOf(record, "course_dates_was_due"_held), at);
        double dueDay = 0;
        const bool hasDue = NumberOf(wasDue, &dueDay);
        const std::string dueText =
            hasDue ? " Was due on " + TextOf(AsText(RunScript(ktl_Script_sc_date_to_text, window, {wasDue}))) : "";
        const double share = Number(Element(Element(FieldOf(record, "course_ai_percents"_held), at), 0));
        SetInstanceVariable(row, "start_date", Element(FieldOf(record, "course_ai_dates"_held), at));
        // The item's minutes scaled by the first share listed for it: a share of 0.5 of 40 minutes
        // gives 20.
        SetInstanceVariable(row, "time_weight", Num(share * Number(Element(content, kContentMinutes))));
        // An item "Essay" of the course "History" reads "Essay (History)", followed by the due
        // text when there is one; that text brings its own leading space.
        SetInstanceVariable(row, "title",
                            Text(TextOf(AsText(Element(content, kContentName))) + " (" +
                                 TextOf(AsText(FieldOf(record, "course_name"_held))) + ")" + dueText));
        SetInstanceVariable(row, "description", Element(content, kContentDescription));
        SetInstanceVariable(row, "course", BuiltinVariable("id"_held, record));
        SetInstanceVariable(row, "course_item", item);
        SetInstanceVariable(row, "item_occurence", Num(0));
        // The position in the overdue list, not the count of rows made: if the second of three
        // entries is skipped, the rows get 0 and 2, while their ids stand at 0 and 1 in the id
        // list.
        SetInstanceVariable(row, "draw_order", Num(i));
        const ZVRValue tasks = InstanceVariable(row, "tasks_id");
        if (InstanceOf(tasks)) {
            SetInstanceVariable(tasks, "ds_list_string", Element(content, kContentTasks));
            SetInstanceVariable(tasks, "ds_progress_string", Element(content, kContentProgress));
            // Both strings are stored before either event runs, and measuring comes before
            // parsing, the reverse of the event numbers.
            RunUserEvent(tasks, kChecklistMeasure);
            RunUserEvent(tasks, kChecklistParse);
        }
        const ZVRValue drag = Global("course_drag"_held);
        // The fallbacks differ, -1 on one side and -2 on the other, so two values that can't be
        // read as numbers never count as a match.
        if (Length(drag) >= 1 && Number(Element(drag, 0), -1) == Number(BuiltinVariable("id"_held, record), -2) &&
            Number(Element(drag, 1), -1) == Number(item, -2)) {
            SetInstanceVariable(row, "change", ZVRValue::Bool(true));
            // Clearing the drag hands it to one row only; a later row for the same course and item
            // finds an empty array.
            SetGlobal("course_drag", Array({}));
        }
    }
}

void BuildAddCalendars(CInstance* window) {
    const ZVRValue field = MakeControl(window, kObjectTextLine);
    SetField(window, "google_ical_id", field);
    SetInstanceVariable(field, "w", Num(NumberField(window, "w"_held) - kFieldMargin));
    SetInstanceVariable(field, "maximum_characters", Num(kFieldCharacters));
    SetInstanceVariable(field, "text_actual", Text(""));
    SetInstanceVariable(field, "text_initial", Text("Google Calendar public iCal address"));
    SetInstanceVariable(field, "color_accent", WindowColour());
    const ZVRValue viewer = MakeControl(window, kObjectDataViewer);
    SetField(window, "calendar_data_viewer_id", viewer);
    const ZVRValue search = InstanceVariable(viewer, "search_id");
    if (InstanceOf(search)) SetInstanceVariable(search, "text_initial", Text("Search for a calendar"));
    // Run last, once both controls are stored in the window's fields, where the layout event can
    // reach them.
    RunUserEvent(Me(window), kEventLayout);
}

void BuildCourseEditor(CInstance* window) {
    // Emptied before the view picker is made, so that code run by its creation already sees no
    // content from an earlier course.
    if (CInstance* controller = FirstInstance(kObjectPersistent)) SetField(controller, "course_content", Array({}));
    MakeControl(window, kObjectViewPicker);
    RunUserEvent(Me(window), kEventLayout);
}

void BuildAddStudent(CInstance* window) {
    const ZVRValue colour = WindowColour();
    const double w = NumberField(window, "w"_held) - kFieldMargin;
    const ZVRValue box = MakeControl(window, kObjectCheckbox);
    SetField(window, "email_to_student_suppress_id", box);
    SetInstanceVariable(box, "text", Text("Don't send email to student"));
    SetInstanceVariable(box, "value", ZVRValue::Bool(false));
    // Has to follow the text, which it measures; the width set here replaces any earlier one.
    FitCheckbox(box);
    SetInstanceVariable(box, "color_accent", colour);

    const ZVRValue email = MakeControl(window, kObjectTextLine);
    SetField(window, "email_id", email);
    SetInstanceVariable(email, "w", Num(w));
    SetInstanceVariable(email, "maximum_characters", Num(kFieldCharacters));
    SetInstanceVariable(email, "text_actual", Text(""));
    SetInstanceVariable(email, "text_initial", Text("Email address/username"));
    SetInstanceVariable(email, "color_accent", colour);

    // Its `change` makes the window's step fit the window to it at once.
    const ZVRValue welcome = MakeControl(window, kObjectTextMultiline);
    SetField(window, "welcome_id", welcome);
    SetInstanceVariable(welcome, "w", Num(w));
    SetInstanceVariable(welcome, "maximum_characters", Num(kFieldCharacters));
    SetInstanceVariable(welcome, "text", Text(""));
    SetInstanceVariable(welcome, "text_initial", Text("Welcome message"));
    SetInstanceVariable(welcome, "color_accent", colour);
    SetInstanceVariable(welcome, "change", ZVRValue::Bool(true));
}

// Only the desktop program can update itself.
void BuildAbout(CInstance* window) {
    // In a browser this leaves before anything is made: `updates_check_id` is not set and no
    // layout is run.
    if (!Truthy(Global("not_a_browser"_held))) return;
    const ZVRValue button = MakeControl(window, kObjectButton);
    SetField(window, "updates_check_id", button);
    SetInstanceVariable(button, "text", Text("Check for updates"));
    FitButton(button);
    SetInstanceVariable(button, "color", WindowColour());
    RunUserEvent(Me(window), kEventLayout);
}

}  // namespace

ZVRValue& ktl_Object_ob_window_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // A room that can't be read as a number becomes -1, which is no room index, and so ends in the
    // default case.
    switch (int(Number(BuiltinVariable("room"_held, self), -1))) {
        case kRoomBackOnTrack:
            BuildBackOnTrack(self);
            break;
        case kRoomPrint:
            SetField(self, "print_id", MakeControl(self, kObjectPrint));
            break;
        case kRoomAddCalendars:
            BuildAddCalendars(self);
            break;
        case kRoomCourseEditor:
            BuildCourseEditor(self);
            break;
        case kRoomPreferences:
            BuildPreferencesControls(self);
            break;
        case kRoomAddStudent:
            BuildAddStudent(self);
            break;
        case kRoomAbout:
            BuildAbout(self);
            break;
        default:
            break;  // the blank dialog has no controls
    }
    return result;
}
