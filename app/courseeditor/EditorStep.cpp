// The course editor's Step: the tab bar's list buttons, the publish
// question, the row widgets' new values into the working copy, the
// due-date pickers' limits, the detail areas' heights and the activation
// pass that wakes the rows in view and puts the others to sleep.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"

using namespace tovarin::rt;
using namespace tovarin::courseeditor;

namespace {

// Runs the editor's frame in a fixed order: button presses, changes in each row's widgets, detail
// heights, then the pass that wakes or sleeps rows. Widgets report through flags such as `change`,
// which are cleared as they are handled, and new values go into `list`. The order matters because
// each stage feeds the next: a button may add a row, polling may scroll `draw_y_offset`, and the
// new heights in `dropdown` decide which rows are in view.
constexpr double kMargin = 5;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

// A flag of a widget that is set; it is cleared on the way.
bool Take(CInstance* widget, const char* flag) {
    // Clearing on read means one change is handled once. A null widget counts as not set, so
    // callers can pass a missing widget straight in.
    if (!widget || !FlagField(widget, flag)) return false;
    Set(widget, flag, Bool(false));
    return true;
}

// Stores the row into the list and the list into the field again, so the change arrives without
// relying on the arrays being shared.
void SetSlot(CInstance* self, int row, int slot, const ZVRValue& value) {
    ZVRValue list = FieldOf(self, "list"_held);
    ZVRValue r = Element(list, row);
    SetElement(r, slot, value);
    SetElement(list, row, r);
    Set(self, "list", list);
}

void Scroll(CInstance* self, double by) {
    Set(self, "draw_y_offset", Num(NumberField(self, "draw_y_offset"_held) + by));
}

// The list buttons of the tab bar, each read afresh.
void ServeButtons(CInstance* self, CInstance* tabs) {
    // The flag is still set while the event runs and is cleared afterwards. This button and the
    // next raise the same event, so during it `pressed` is what differs between them.
    if (CInstance* b = InstanceOf(FieldOf(tabs, "expand_all_button_id"_held)); b && FlagField(b, "pressed"_held)) {
        Call(g_Func_event_user, {Num(kEventClick)}, self);
        Set(b, "pressed", Bool(false));
    }
    if (CInstance* b = InstanceOf(FieldOf(tabs, "collapse_all_button_id"_held)); b && FlagField(b, "pressed"_held)) {
        Call(g_Func_event_user, {Num(kEventClick)}, self);
        Set(b, "pressed", Bool(false));
    }
    if (CInstance* b = InstanceOf(FieldOf(tabs, "add_item_button_id"_held)); b && FlagField(b, "pressed"_held)) {
        Set(self, "add_item_location", Num(Length(FieldOf(self, "list"_held))));
        Call(g_Func_event_user, {Num(kEventInsert)}, self);
        Set(b, "pressed", Bool(false));
        const ZVRValue text = RunScript(ktl_Script_sc_get_manual_end_date_text_for_ce, self);
        if (CInstance* window = FirstInstance(kObjectDialogWindow)) Set(window, "end_date_text", text);
    }
}

// The publish button asks first; the question window saves and uploads.
void AskToPublish(CInstance* self, CInstance* tabs, CInstance* controller) {
    CInstance* button = InstanceOf(FieldOf(tabs, "publish_button_id"_held));
    // `pressed` is left set here, so the test for an open question window is what stops the
    // following steps from stacking more of them.
    if (!button || !FlagField(button, "pressed"_held) || FirstInstance(kObjectWindowQuestion)) return;
    const ZVRValue q =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_11"), Num(kObjectWindowQuestion)}, self);
    const std::string t = TextOf(Call(g_Func_string_lower, {Global("terminology_course"_held)}, self));
    if (FlagField(controller, "is_in_library"_held)) {
        SetInstanceVariable(q, "title", Text("Update published " + t));
        SetInstanceVariable(q, "text",
                            Text("Are you sure you want to update this published " + t + " for others to use?"));
    } else {
        SetInstanceVariable(q, "title", Text("Publish " + t));
        SetInstanceVariable(q, "text",
                            Text("Are you sure you want to publish this " + t + " for others to use? All " + t +
                                 " content will be saved and made public including the first part of "
                                 "your email address. You may update or delete the published " +
                                 t + " at any time."));
    }
    // The window's Create event has already run when the create call returns, so its buttons can
    // be reached in the same step.
    SetInstanceVariable(InstanceVariable(q, "button_0"), "text", Text("Yes"));
    SetInstanceVariable(InstanceVariable(q, "button_1"), "text", Text("No"));
}

// An opened picker offers the dates between the course's first and last
// day and the due dates of the rows above and below.
void BoundPicker(CInstance* self, CInstance* picker, int i) {
    const double y = NumberField(self, "y"_held), h = NumberField(self, "h"_held);
    const double ph = NumberField(picker, "h"_held);
    // Scrolls up just enough for the opened picker and its margins, and never down, because the
    // amount is capped at 0. With the editor's bottom at 700 and a picker at y 500 with h 240,
    // h_min 30, h_gap 10 and header_h 60: 700 - 500 - 240 - 30 - 10 - 30 - 5 = -115.
    Scroll(self,
           std::min(y + h - NumberField(picker, "y"_held) - ph - NumberField(picker, "h_min"_held) -
                        NumberField(picker, "h_gap"_held) - (ph - NumberField(picker, "header_h"_held)) / 6 - kMargin,
                    0.0));
    const ZVRValue list = FieldOf(self, "list"_held);
    auto due = [&](int j) { return Number(Element(Element(list, j), kDue), kNoDate); };
    double low = NumberField(self, "course_start"_held);
    // The latest date above wins, and a row without one counts as minus infinity, so it does not
    // move the limit. A start of 100 with 110 and no date above gives 110. The rows below work the
    // same way with the earliest date and plus infinity.
    for (int j = 0; j < i; ++j) low = std::max(low, due(j) == kNoDate ? -kInfinity : due(j));
    double high = NumberField(self, "course_end"_held);
    for (int j = i + 1; j < Length(list); ++j) high = std::min(high, due(j) == kNoDate ? kInfinity : due(j));
    Set(picker, "date_min", Num(low));
    Set(picker, "date_max", Num(high));
    // Brings the day on view inside the limits: 90 with limits 110 to 150 becomes 110. Should the
    // limits cross, the upper one wins.
    Set(picker, "view_date", Num(std::min(high, std::max(low, NumberField(picker, "view_date"_held)))));
}

void PollRow(CInstance* self, const RowWidgets& w, int i) {
    const double y = NumberField(self, "y"_held), h = NumberField(self, "h"_held);
    if (CInstance* title = w.title; Take(title, "change")) {
        SetSlot(self, i, kName, FieldOf(title, "text_actual"_held));
        Set(self, "update", Bool(true));
    }
    if (CInstance* description = w.description; description && FlagField(description, "change"_held)) {
        const ZVRValue text = FieldOf(description, "text"_held);
        // Wraps the new text at the widget's width before `line` is counted; the height below
        // would otherwise be that of the text before the change.
        RunScript(ktl_Script_sc_text_multiline, description, {text, FieldOf(description, "w"_held), Bool(true)});
        const double th =
            Number(Call(g_Func_string_height, {Text("M")}, self)) * Length(FieldOf(description, "line"_held));
        // Four lines of 20 in a field at y 550 with the editor's bottom at 600 give 600 - 550 - 80
        // - 5 = -35, so the list moves up by 35. Text that fits moves nothing.
        Scroll(self, std::min(y + h - NumberField(description, "y"_held) - th - kMargin, 0.0));
        Set(description, "change", Bool(false));
        SetSlot(self, i, kDescription, text);
    }
    // A changed checklist is just kept in view; its names and progress do not go into `list` here.
    // ReadBackRow takes them from the checklist itself.
    if (CInstance* tasks = w.tasks; tasks && FlagField(tasks, "change"_held)) {
        Scroll(self, std::min(y + h - NumberField(tasks, "y"_held) - NumberField(tasks, "h"_held) - kMargin, 0.0));
        Set(tasks, "change", Bool(false));
    }
    if (CInstance* time = w.time; Take(time, "change")) SetSlot(self, i, kTime, FieldOf(time, "number"_held));
    if (CInstance* mark = w.mark; Take(mark, "change")) SetSlot(self, i, kMark, FieldOf(mark, "number"_held));
    CInstance* picker = w.due;
    if (Take(picker, "dropdown_changed_to_down")) BoundPicker(self, picker, i);
    if (Take(picker, "dropdown_changed_to_up")) Set(self, "update", Bool(true));
    if (Take(picker, "change")) {
        // "No date" is a separate flag on the picker, so it is tested first; `date` may still hold
        // a day that no longer applies.
        SetSlot(self, i, kDue,
                FlagField(picker, "allow_no_date_value"_held) ? Num(kNoDate) : FieldOf(picker, "date"_held));
        Set(self, "update", Bool(true));
    }
}

// The detail area of every expanded row as its widgets now stand.
void SizeDetails(CInstance* self, const std::vector<RowWidgets>& widgets) {
    ZVRValue dropdown = FieldOf(self, "dropdown"_held);
    const double line = Number(Global("event_height_max"_held));
    // The fixed part of a detail area: the default height less a line and the default task list.
    // With 300, 30 and 100 it is 170; a description of 60 and tasks of 140 then make 370. An open
    // picker adds its gap, its height and another line.
    const double base =
        NumberField(self, "dropdown_height"_held) - line - NumberField(self, "default_ob_ce_list_of_tasks_height"_held);
    bool changed = false;
    const int rows = std::min(Length(dropdown), int(widgets.size()));
    for (int i = 0; i < rows; ++i) {
        // 0 marks a collapsed row and has to stay 0, or sizing would open it.
        if (Number(Element(dropdown, i)) == 0) continue;
        const RowWidgets& w = widgets[size_t(i)];
        double height = base + NumberField(w.description, "h") + NumberField(w.tasks, "h");
        if (CInstance* picker = w.due; NumberField(picker, "mode"_held) > 0)
            height += NumberField(picker, "h_gap"_held) + NumberField(picker, "h"_held) + line;
        // Written when it differs, so an unchanged layout does not store `dropdown` again.
        if (Number(Element(dropdown, i)) != height) {
            SetElement(dropdown, i, Num(height));
            changed = true;
        }
    }
    if (changed) {
        Set(self, "dropdown", dropdown);
        Set(self, "update", Bool(true));
    }
}

}  // namespace

ZVRValue& ktl_Object_ob_course_editor_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    CInstance* tabs = FirstInstance(kObjectViewPicker);
    // An alarm above -1 is still counting. Until the tab bar's has run out the whole step is
    // skipped, and presses and changes keep their flags for a later one.
    if (tabs && Alarm(tabs, 0) > -1) return result;
    CInstance* controller = Controller();
    if (tabs) {
        ServeButtons(self, tabs);
        AskToPublish(self, tabs, controller);
    }
    // Each widget is looked up once per step: polling, sizing and the pass
    // read it, and none of them destroys an instance.
    const RowArrays arrays(self);
    // Counted after the buttons were served, so a row added in this step is polled and sized too.
    const int rows = Length(FieldOf(self, "list"_held));
    std::vector<RowWidgets> widgets;
    widgets.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        widgets.push_back(ResolveRow(arrays, i));
        PollRow(self, widgets.back(), i);
    }
    SizeDetails(self, widgets);

    if (FlagField(self, "update"_held) || FlagField(self, "dragging"_held) || FlagField(self, "first_step"_held)) {
        Set(self, "first_step", Bool(false));
        const double y = NumberField(self, "y"_held), h = NumberField(self, "h"_held);
        const double itemHeight = NumberField(self, "item_height"_held);
        const ZVRValue dropdown = FieldOf(self, "dropdown"_held);
        // Read after polling, which may have scrolled the list in this same step.
        double off = NumberField(self, "draw_y_offset"_held);
        for (int i = 0; i < Length(dropdown); ++i) {
            const double detail = Number(Element(dropdown, i));
            // `off` is the row's top relative to the editor's. With a header of 40, a detail of
            // 200 and h 600, a row is awake from -240 to 600, both ends included. Collapsed rows
            // sleep wherever they are. The y handed on is the top of the detail area, below the
            // header.
            if (detail != 0 && -(itemHeight + detail) <= off && off <= h)
                ActivateRow(self, arrays, i, y + off + itemHeight);
            else
                DeactivateRow(self, arrays, i, i < rows ? widgets[size_t(i)] : ResolveRow(arrays, i));
            // Advances for sleeping rows as well; the places of all rows below depend on it.
            off += itemHeight + detail;
        }
    }
    Set(self, "update", Bool(true));
    return result;
}
