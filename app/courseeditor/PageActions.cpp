// The view tabs' Step in the course room: the widgets of the page shown
// raise `change` or `pressed`; each raised flag is cleared first and its
// value then reaches the course editor's working copy, the generator's
// preview or the share list. Shifting the dates, deleting the course and
// generating or importing over a course with rows, and removing a
// published course, ask first in a question window, which carries the
// action out when confirmed.
//
// Invariants: only the shown page's widgets are read; a course keeps at
// least one weekday (Monday is ticked again when every box is off); the
// start date can never pass a due date nor the end date come before one.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"
#include "app/courseeditor/EditorPages.h"

using namespace tovarin::rt;
using namespace tovarin::courseeditor;

namespace {

constexpr double kNoChangeIndex = -1;
constexpr int kMonday = 1;
constexpr double kShiftWindowLines = 22;
constexpr double kShiftFieldLines = 2.5;
constexpr double kShiftMaxCharacters = 4;
constexpr double kShiftDigitsMax = 999;
constexpr double kQuestionLayout = 1;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

// The widget a tab bar field names, null when none is awake; its flag
// `name` read and cleared in one go.
CInstance* Widget(CInstance* tabs, const char* field) { return InstanceOf(FieldOf(tabs, field)); }
bool TakeFlag(CInstance* widget, const char* name) {
    if (!widget || !FlagField(widget, name)) return false;
    Set(widget, name, Bool(false));
    return true;
}

void RefreshEndDateText(CInstance* self) {
    const ZVRValue text = RunScript(ktl_Script_sc_get_manual_end_date_text_for_ce, self);
    ForEachInstance(kObjectDialogWindow,
                    [&](const ZVRValue& window) { SetInstanceVariable(window, "end_date_text", text); });
}

CInstance* OpenQuestion(CInstance* self, const std::string& title, const std::string& text, const char* type,
                        bool yesNo) {
    const ZVRValue q = MakeWidget(self, kObjectWindowQuestion, "la_11");
    SetInstanceVariable(q, "title", Text(title));
    SetInstanceVariable(q, "text", Text(text));
    if (type) SetInstanceVariable(q, "type", Text(type));
    if (yesNo) {
        SetInstanceVariable(InstanceVariable(q, "button_0"), "text", Text("Yes"));
        SetInstanceVariable(InstanceVariable(q, "button_1"), "text", Text("No"));
    }
    return InstanceOf(q);
}

// The due dates of the editor's rows that have one.
template <typename F>
void ForEachDueDate(CInstance* editor, F body) {
    const ZVRValue rows = FieldOf(editor, "list"_held);
    for (int i = 0; i < Length(rows); ++i) {
        const double due = Number(Element(Element(rows, i), kDue), kNoDate);
        if (due != kNoDate) body(due);
    }
}

// The start picker's upper limit: under an automatic schedule the day
// before the course's end, lowered to the earliest due date; else the
// earliest due date, or no limit.
double StartLimit(CInstance* editor) {
    if (TextOf(FieldOf(editor, "schedule_type"_held)) == "automatic") {
        double limit = NumberField(editor, "course_end"_held) - 1;
        ForEachDueDate(editor, [&](double due) { limit = std::min(limit, due); });
        return limit;
    }
    double limit = kNoDate;
    ForEachDueDate(editor, [&](double due) { limit = limit == kNoDate ? due : std::min(limit, due); });
    return limit;
}

// The end picker's lower limit: the day after the start, raised to the
// latest due date.
double EndLimit(CInstance* editor) {
    double limit = NumberField(editor, "course_start"_held) + 1;
    ForEachDueDate(editor, [&](double due) { limit = std::max(limit, due); });
    return limit;
}

void ToggleWeekday(CInstance* self, CInstance* editor, CInstance* boxesWidget, double toggled) {
    ZVRValue boxes = FieldOf(boxesWidget, "boxes");
    ZVRValue flags = FieldOf(editor, "course_weekdays"_held);
    const int d = int(toggled);
    if (d >= 0 && d < Length(boxes) && toggled == std::floor(toggled))
        SetElement(flags, d, Bool(!Truthy(Element(Element(boxes, d), 0))));
    bool anyTicked = false;
    for (int i = 0; i < std::min(kDaysPerWeek, Length(boxes)); ++i) anyTicked |= Truthy(Element(Element(boxes, i), 0));
    if (!anyTicked && Length(boxes) > kMonday) {
        ZVRValue monday = Element(boxes, kMonday);
        SetElement(monday, 0, Bool(true));
        SetElement(boxes, kMonday, monday);
        Set(boxesWidget, "boxes", boxes);
        Set(boxesWidget, "update", Bool(true));
        SetElement(flags, kMonday, Bool(false));
    }
    Set(editor, "course_weekdays", flags);
    RefreshEndDateText(self);
}

void OpenShiftWindow(CInstance* self) {
    const double line = Number(Global("event_height_max"_held));
    const std::string word = CourseWordLower(self);
    CInstance* q = OpenQuestion(self, "Shift all dates",
                                "How many days would you like to shift the " + word +
                                    " (including due dates)? Negative numbers shift it back in time.",
                                "shift_course", false);
    Set(q, "w", Num(line * kShiftWindowLines));
    const ZVRValue field = MakeWidget(self, kObjectTextLine, "la_11");
    SetInstanceVariable(field, "draw_to_surface", Me(q));
    SetInstanceVariable(field, "color_accent", Global("accent"_held));
    SetInstanceVariable(field, "maximum_characters", Num(kShiftMaxCharacters));
    SetInstanceVariable(field, "type", Text("all"));
    SetInstanceVariable(field, "type_specific", Text("negative_digits"));
    SetInstanceVariable(field, "select_all_on_active", Bool(true));
    SetInstanceVariable(field, "text_initial", Text("Days"));
    SetInstanceVariable(field, "w", Num(std::floor(line * kShiftFieldLines)));
    SetInstanceVariable(field, "text_actual", Text(""));
    SetInstanceVariable(field, "digits_max", Num(kShiftDigitsMax));
    SetInstanceVariable(field, "active", Bool(true));
    Set(q, "shift_amount_id", field);
    Call(g_Func_event_user, {Num(kQuestionLayout)}, q);
}

void ServeEditPage(CInstance* self) {
    CInstance* editor = Widget(self, "course_editor_id");
    if (CInstance* name = Widget(self, "course_name_id"); TakeFlag(name, "change") && editor)
        Set(editor, "course_name", FieldOf(name, "text_actual"_held));
    if (CInstance* d = Widget(self, "course_description_id"); TakeFlag(d, "change")) {
        const ZVRValue text = FieldOf(d, "text"_held);
        if (editor) Set(editor, "course_description", text);
        RunScript(ktl_Script_sc_text_multiline, d, {text, FieldOf(d, "w"_held), Bool(true)});
        Set(d, "h", Num(Number(Call(g_Func_string_height, {Text("M")}, self)) * Length(FieldOf(d, "line"_held))));
        LayOutWindows(self);
    }
    if (TakeFlag(Widget(self, "toggle_schedule_automatic_id"), "pressed") && editor) {
        Set(editor, "schedule_type", Text("automatic"));
        Call(g_Func_event_user, {Num(kTabsScheduleType)}, self);
    }
    if (TakeFlag(Widget(self, "toggle_schedule_manual_id"), "pressed") && editor) {
        Set(editor, "schedule_type", Text("manual"));
        Call(g_Func_event_user, {Num(kTabsScheduleType)}, self);
        RefreshEndDateText(self);
    }
    CInstance* start = Widget(self, "course_start_id");
    CInstance* end = Widget(self, "course_end_id");
    if (TakeFlag(start, "dropdown_changed_to_down") && editor) Set(start, "date_max", Num(StartLimit(editor)));
    if (TakeFlag(end, "dropdown_changed_to_down") && editor) Set(end, "date_min", Num(EndLimit(editor)));
    if (TakeFlag(start, "change") && editor) {
        Set(editor, "course_start", FieldOf(start, "date"_held));
        Call(g_Func_event_user, {Num(kEventBuild)}, editor);
        RefreshEndDateText(self);
    }
    if (TakeFlag(end, "change") && editor) {
        Set(editor, "course_end", FieldOf(end, "date"_held));
        Call(g_Func_event_user, {Num(kEventBuild)}, editor);
    }
    if (CInstance* perDay = Widget(self, "course_assignments_per_day_id"); TakeFlag(perDay, "change") && editor) {
        Set(editor, "course_assignments_per_day", FieldOf(perDay, "number"));
        RefreshEndDateText(self);
    }
    if (CInstance* days = Widget(self, "course_weekdays_id")) {
        const double toggled = NumberField(days, "change"_held, kNoChangeIndex);
        if (toggled >= 0) {
            Set(days, "change", Num(kNoChangeIndex));
            if (editor) ToggleWeekday(self, editor, days, toggled);
        }
    }
    if (CInstance* back = Widget(self, "back_on_track_id"); TakeFlag(back, "change") && editor) {
        Set(editor, "days_to_get_back_on_track", FieldOf(back, "number"_held));
        RefreshEndDateText(self);
        // Its note wraps to the row's room, in as many lines as the new
        // number's words take, which moves the rows below.
        LayOutWindows(self);
    }
    if (TakeFlag(Widget(self, "course_shift_button_id"), "pressed")) OpenShiftWindow(self);
    if (TakeFlag(Widget(self, "course_delete_button_id"), "pressed")) {
        const std::string word = CourseWordLower(self);
        OpenQuestion(self, "Delete " + word,
                     "Are you sure you want to delete this " + word + "? This action can not be undone.",
                     "delete_course", true);
    }
}

bool CourseHasRows() {
    CInstance* controller = Controller();
    return controller && Length(FieldOf(controller, "course_content"_held)) > 0;
}

void ServeGeneratePage(CInstance* self) {
    if (CInstance* count = Widget(self, "assignment_count_id"); TakeFlag(count, "change")) {
        if (CInstance* preview = Widget(self, "assignment_preview_id")) {
            Set(preview, "item_count", FieldOf(count, "number"_held));
            Call(g_Func_event_user, {Num(0)}, preview);
        }
    }
    if (!TakeFlag(Widget(self, "assignment_generate_id"), "pressed")) return;
    if (CourseHasRows())
        OpenQuestion(self, "Generate assignments",
                     "Are you sure you want to generate new assignments? This will replace your current list of "
                     "assignments.",
                     "generate_assignments", true);
    else
        RunScript(ktl_Script_sc_button_generate_assignmnets, self);
}

bool PreviewLoaded() {
    CInstance* preview = FirstInstance(kObjectCoursePreview);
    if (!preview) return false;
    const ZVRValue list = FieldOf(preview, "list"_held);
    return !(KIND_OF(&list) != KIND_ARRAY && Number(list, 0) == 0);
}

void ServeImportPage(CInstance* self) {
    if (TakeFlag(Widget(self, "delete_button_id"), "pressed")) {
        const std::string word = CourseWordLower(self);
        // The question's empty type on this page means the removal.
        OpenQuestion(self, "Remove published " + word,
                     "Are you sure you want to remove public access to this " + word +
                         "? No one will be able to find it any more. This action can not be undone.",
                     nullptr, true);
    }
    if (!TakeFlag(Widget(self, "import_button_id"), "pressed") || !PreviewLoaded()) return;
    if (CourseHasRows())
        OpenQuestion(self, "Import " + CourseWord(),
                     "Are you sure you want to import this course? This will replace your current list of "
                     "assignments.",
                     "import_course", true);
    else
        RunScript(ktl_Script_sc_button_import_course, self);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_view_picker_Step_0) {
    (void)other, (void)argc, (void)args;
    if (Number(BuiltinVariable("room"_held, self), -1) != kRoomCourseEditor) return result;
    const double page = Number(FieldOf(self, "selection"_held), -1);
    if (page == kPageEdit)
        ServeEditPage(self);
    else if (page == kPageGenerate)
        ServeGeneratePage(self);
    else if (page == kPageImport)
        ServeImportPage(self);
    else if (page == kPageShare)
        ServeShareRows(self);
    return result;
}
