// The details panel's Step: the height of its completion row, the opening,
// the completion widgets shown once every task is ticked (pre-set to today,
// now and a grade of 75) and hidden again when a task is unticked, what
// they show written into the item's row, and the edit button that hands
// the item to the course editor.
//
// Invariants: a change of the completion date or time is written with a
// re-plan, after which the panel points at the rebuilt chip or is closed;
// the grade is written without one. Every step tests that the widget it
// touches is active; a panel closed by a re-plan touches nothing more.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseevents/CourseEventDetails.h"
#include "app/courseevents/CourseEvents.h"

using namespace tovarin::rt;
using namespace tovarin::courseevents;

namespace {

constexpr double kStartGrade = 75;
constexpr double kNoDate = -1;
constexpr double kEpsilon = 0.0001;
constexpr double kDateOpen = 1;
constexpr double kMinutesPerHour = 60;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

CInstance* Widget(CInstance* panel, const char* handle) {
    const ZVRValue id = FieldOf(panel, handle);
    return Active(id) ? InstanceOf(id) : nullptr;
}
// A widget that exists but sleeps.
CInstance* Sleeping(CInstance* panel, const char* handle) {
    const ZVRValue id = FieldOf(panel, handle);
    return !Active(id) ? InstanceOf(id) : nullptr;
}

void Wake(CInstance* panel, CInstance* widget, const char* offset) {
    Call(g_Func_instance_activate_object, {Me(widget)});
    const std::string base(offset);
    SetField(widget, "x", Num(NumberField(panel, "x"_held) + NumberField(panel, (base + "_offset_x").c_str())));
    SetField(widget, "y", Num(NumberField(panel, "y"_held) + NumberField(panel, (base + "_offset_y").c_str())));
}

// Writes a cell of the item's row, re-plans and follows the chip; false
// when the panel closed on the way.
bool WriteAndReplan(CInstance* panel, int column, const ZVRValue& value) {
    CInstance* chip = Chip(panel);
    if (!chip) return false;
    const ZVRValue course = ChipCourse(chip);
    const int item = ChipItem(chip);
    SetItemCell(course, item, column, value);
    if (!ReplanAndRepoint(panel, course, item)) return false;
    UserEvent(panel, kPanelConnector);
    return true;
}

// The course's dates hold today: its first or last day when today lies
// outside them.
double CompletionDay(CInstance* record) {
    const double today = Number(Global("today"_held));
    if (!record) return today;
    return Clamp(today, NumberField(record, "course_start"_held), NumberField(record, "course_end"_held));
}

bool DoneAll(CInstance* panel) {
    const ZVRValue list = FieldOf(panel, "tasks_id"_held);
    return Active(list) && FlagField(InstanceOf(list), "done_all");
}

void ShowWidgets(CInstance* panel, CInstance* chip) {
    CInstance* record = InstanceOf(ChipCourse(chip));
    if (CInstance* date = Sleeping(panel, "completed_date_id")) {
        Wake(panel, date, "completed_date_id");
        SetField(date, "date", Num(CompletionDay(record)));
        SetField(date, "change", Bool(true));
    }
    if (CInstance* time = Sleeping(panel, "completed_time_id")) {
        Wake(panel, time, "completed_time_id");
        const ZVRValue now = Call(g_Func_date_current_datetime, {});
        const double hour = Number(Call(g_Func_date_get_hour, {now}));
        const double shown = std::fmod(hour, 12);
        SetField(time, "hour", Num(shown == 0 ? 12 : shown));
        SetField(time, "minute", Call(g_Func_date_get_minute, {now}));
        SetField(time, "pm", Bool(hour >= 12));
        SetField(time, "change", Bool(true));
    }
    if (CInstance* grade = Sleeping(panel, "grade_id")) {
        Wake(panel, grade, "grade_id");
        SetField(grade, "number", Num(kStartGrade));
        // The counter paints its face only on `update`: woken again, it
        // still showed the number it had when it was put to sleep.
        SetField(grade, "update", Bool(true));
        SetField(grade, "change", Bool(true));
    }
}

// False when a re-plan closed the panel.
bool HideWidgets(CInstance* panel) {
    if (CInstance* date = Widget(panel, "completed_date_id")) {
        Call(g_Func_instance_deactivate_object, {Me(date)});
        if (!WriteAndReplan(panel, kColumnCompletedDate, Num(kNoDate))) return false;
    }
    if (CInstance* time = Widget(panel, "completed_time_id")) {
        Call(g_Func_instance_deactivate_object, {Me(time)});
        if (!WriteAndReplan(panel, kColumnCompletedTime, Num(0))) return false;
    }
    if (CInstance* grade = Widget(panel, "grade_id")) Call(g_Func_instance_deactivate_object, {Me(grade)});
    return true;
}

void WriteBack(CInstance* panel) {
    CInstance* chip = Chip(panel);
    if (!chip) return;
    const ZVRValue row = ItemRow(ChipCourse(chip), ChipItem(chip));
    if (CInstance* date = Widget(panel, "completed_date_id")) {
        const double picked = NumberField(date, "date"_held);
        if (std::fabs(Number(Element(row, kColumnCompletedDate), kNoDate) - picked) > kEpsilon)
            if (!WriteAndReplan(panel, kColumnCompletedDate, Num(picked))) return;
    }
    if (CInstance* time = Widget(panel, "completed_time_id")) {
        const double minutes =
            EncodeTime(NumberField(time, "hour"_held), NumberField(time, "minute"_held), FlagField(time, "pm"_held));
        chip = Chip(panel);
        const double stored = Number(ItemCell(ChipCourse(chip), ChipItem(chip), kColumnCompletedTime), -1);
        if (stored != minutes)
            if (!WriteAndReplan(panel, kColumnCompletedTime, Num(minutes))) return;
    }
    if (CInstance* grade = Widget(panel, "grade_id"); grade && FlagField(grade, "change"_held)) {
        SetField(grade, "change", Bool(false));
        chip = Chip(panel);
        SetItemCell(ChipCourse(chip), ChipItem(chip), kColumnGrade, FieldOf(grade, "number"_held));
    }
}

}  // namespace

namespace tovarin::courseevents {

void FollowTicks(const ZVRValue& course, int item, bool doneAll) {
    const ZVRValue row = ItemRow(course, item);
    if (KIND_OF(&row) != KIND_ARRAY) return;
    const bool completed = Number(Element(row, kColumnCompletedDate), kNoDate) != kNoDate;
    if (doneAll == completed) return;
    if (!doneAll) {
        SetItemCell(course, item, kColumnCompletedDate, Num(kNoDate));
        SetItemCell(course, item, kColumnCompletedTime, Num(0));
        return;
    }
    const ZVRValue now = Call(g_Func_date_current_datetime, {});
    const double minutes =
        Number(Call(g_Func_date_get_hour, {now})) * kMinutesPerHour + Number(Call(g_Func_date_get_minute, {now}));
    SetItemCell(course, item, kColumnCompletedDate, Num(CompletionDay(InstanceOf(course))));
    SetItemCell(course, item, kColumnCompletedTime, Num(minutes));
}

void TrackCompletionRow(CInstance* panel) {
    const double old = NumberField(panel, "offset_after_date"_held);
    if (!Chip(panel)) {
        SetField(panel, "offset_after_date", Num(0));
        return;
    }
    double offset = 0;
    if (CInstance* date = Widget(panel, "completed_date_id")) {
        offset = Ehm();
        CInstance* time = InstanceOf(FieldOf(panel, "completed_time_id"_held));
        if (NumberField(date, "mode"_held) == kDateOpen)
            offset += NumberField(date, "h_gap"_held) + NumberField(date, "h"_held);
        else if (time && NumberField(time, "mode"_held) > 0)
            offset += NumberField(time, "h_gap"_held) + NumberField(time, "h"_held);
    }
    SetField(panel, "offset_after_date", Num(offset));
    if (offset != old) {
        UserEvent(panel, kUserRelayout);
        UserEvent(panel, kPanelConnector);
    }
}

void FollowCompletion(CInstance* panel) {
    CInstance* chip = Chip(panel);
    if (!chip || !Active(FieldOf(panel, "tasks_id"_held))) return;
    if (DoneAll(panel))
        ShowWidgets(panel, chip);
    else if (!HideWidgets(panel))
        return;
    WriteBack(panel);
}

void PressEditButton(CInstance* panel) {
    CInstance* button = Widget(panel, "edit_id");
    CInstance* chip = Chip(panel);
    if (!button || !chip || !FlagField(button, "pressed"_held)) return;
    SetField(button, "pressed", Bool(false));
    CInstance* controller = FirstInstance(kObjectPersistent);
    const ZVRValue course = ChipCourse(chip);
    CInstance* record = InstanceOf(course);
    if (!controller || !record) return;
    SetField(controller, "course_id", course);
    SetField(controller, "window_color", FieldOf(record, "color"_held));
    SetField(controller, "window_title", FieldOf(record, "course_name"_held));
    SetField(controller, "load_course_from_temporary", Bool(false));
    SetField(controller, "new_course", Bool(false));
    SetField(controller, "course_event_expand", Num(ChipItem(chip)));
    ZVRValue order = Array({});
    int n = 0;
    if (CInstance* sidebar = FirstInstance(kObjectSidebar)) {
        const ZVRValue rows = FieldOf(sidebar, "list"_held);
        for (int i = 0; i < Length(rows); ++i) {
            const ZVRValue entry = Element(Element(rows, i), 2);
            CInstance* holder = InstanceOf(entry);
            if (holder && Number(BuiltinVariable("object_index"_held, holder)) == kObjectCourse)
                SetElement(order, n++, entry);
        }
    }
    SetField(controller, "list_of_courses_in_order", order);
    SaveCourses(panel);
    RunScript(ktl_Script_sc_goto_room_overlay, panel, {Num(kRoomCourseEditor)});
}

}  // namespace tovarin::courseevents

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_course_event_details_Step_0) {
    (void)other, (void)argc, (void)args;
    TrackCompletionRow(self);
    if (Chip(self) && !Active(FieldOf(self, "tasks_id"_held))) OpenPanel(self);
    FollowCompletion(self);
    PressEditButton(self);
    return result;
}
