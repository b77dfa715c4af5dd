// The days view controller's Step: "Today", back and forward move the shown
// dates, the day view's "School" and "24 hours" toggles switch the time axis,
// and "Only show due dates" switches the course-work display under its
// permission. Flags set while a modal window or an open text menu holds the
// pointer wait for a later step.
//
// Invariant: a change of the shown days ends in the strip's rebuild (its user
// event 0), which writes the boxes back, builds those of the new days and
// runs the one re-plan of the change; the view file is saved after it.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/daysview/DaysController.h"
#include "app/daysview/HeaderControls.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;

namespace {

constexpr int kSelectionAlarm = 9;
constexpr int kPermissionDueDates = 9;
constexpr int kAccountIsStudent = 2;
constexpr double kNoColour = -1;

ZVRValue Field(const ZVRValue& who, const char* name) { return InstanceVariable(who, name); }
ZVRValue Bool(bool v) { return ZVRValue::Bool(v); }

// Reads and clears a control's flag.
bool Take(const ZVRValue& control, const char* flag) {
    if (!InstanceOf(control) || !Truthy(Field(control, flag))) return false;
    SetInstanceVariable(control, flag, Bool(false));
    return true;
}

// Whether any flag the step takes is set, read without taking it.
bool AnyFlagSet(const ZVRValue& me) {
    for (const char* control : {"today_id", "back_id", "forward_id", "toggle_school_id", "toggle_24_id"}) {
        const ZVRValue id = Field(me, control);
        if (InstanceOf(id) && Truthy(Field(id, "pressed"))) return true;
    }
    const ZVRValue box = Field(me, "only_due_dates_id");
    return InstanceOf(box) && Truthy(Field(box, "change"));
}

ZVRValue Strip() { return FirstOf(kObjectDaysTop); }
ZVRValue Area() { return FirstOf(kObjectDaysBottom); }

void MarkSelection(double steps) {
    ForEachInstance(kObjectDaysTop, [&](const ZVRValue& strip) {
        if (CInstance* s = InstanceOf(strip)) SetAlarm(s, kSelectionAlarm, steps);
        SetInstanceVariable(strip, "show_day_selection", Bool(true));
    });
}

double FirstDay(CInstance* self) {
    const ZVRValue persistent = FirstOf(kObjectPersistent);
    const double first = FirstShownDay(Get(persistent, "view_date"_held), int(Get(Me(self), "days"_held)));
    Set(self, "view_start_date", Num(first));
    return first;
}

// Both strips from the top, then the boxes of the new days and the re-plan.
void ShowNewDays(CInstance* self) {
    for (const ZVRValue& strip : {Strip(), Area()}) {
        SetInstanceVariable(strip, "update", Bool(true));
        Put(strip, "draw_y_offset"_held, 0);
    }
    if (CInstance* strip = InstanceOf(Strip()))
        Call(g_Func_event_user, {Num(0)}, strip);
    else
        RunScript(ktl_Script_sc_ai_change, self, {Bool(false), Bool(false)});
}

void Choose(const ZVRValue& chosen, const ZVRValue& other) {
    SetInstanceVariable(chosen, "color", Global("accent"_held));
    Put(chosen, "outline"_held, kNoColour);
    Put(chosen, "color_background"_held, kNoColour);
    SetInstanceVariable(other, "color", Global("primary"_held));
    SetInstanceVariable(other, "outline", Global("accent"_held));
    SetInstanceVariable(other, "color_background", Global("accent"_held));
}

void ApplyRange(CInstance* self, bool school) {
    const ZVRValue me = Me(self);
    SetGlobal("day_display_type", Text(school ? "school" : "24"));
    Choose(Field(me, school ? "toggle_school_id" : "toggle_24_id"),
           Field(me, school ? "toggle_24_id" : "toggle_school_id"));
    const ZVRValue strip = Strip();
    SetInstanceVariable(strip, "update", Bool(true));
    const double span = GlobalNumber("school_end_time_default") - GlobalNumber("school_start_time_default");
    // A school day that does not end after it starts shows the whole day.
    const double minutes = school && span > 0 ? span : Get(me, "days"_held) * kMinutesPerDay;
    Put(strip, "minute_w"_held, Get(strip, "w"_held) / minutes);
    RunScript(ktl_Script_sc_ai_change, self, {Bool(false), Bool(false)});
}

bool MayChangeDueDates() {
    const ZVRValue accounts = Global("accounts"_held);
    const ZVRValue first = KIND_OF(&accounts) == KIND_ARRAY && Length(accounts) > 0 ? Element(accounts, 0) : ZVRValue{};
    const bool student =
        KIND_OF(&first) == KIND_ARRAY && Length(first) > kAccountIsStudent && Truthy(Element(first, kAccountIsStudent));
    const ZVRValue permissions = Global("permissions"_held);
    const bool allowed = KIND_OF(&permissions) == KIND_ARRAY && Length(permissions) > kPermissionDueDates &&
                         Truthy(Element(permissions, kPermissionDueDates));
    return !student || allowed || Truthy(Global("loaded_student_from_teacher"_held));
}

}  // namespace

namespace tovarin::daysview {

bool PointerOverOpenMenu() {
    const double mx = Number(BuiltinVariable("mouse_x"_held)), my = Number(BuiltinVariable("mouse_y"_held));
    bool over = false;
    ForEachInstance(kObjectToolbarText, [&](const ZVRValue& bar) {
        const int open = int(Get(bar, "selected_1"_held));
        if (open == -1) return;
        const double x = Get(bar, "xx2"_held), y = Get(bar, "y"_held), h = Get(bar, "h"_held);
        const double w = Number(Element(Field(bar, "w2"), open));
        const int entries = Length(Element(Field(bar, "menu"), open));
        if (mx >= x && mx <= x + w && my >= y + h && my <= y + h + h * (entries - 1)) over = true;
    });
    return over;
}

void PageDays(CInstance* self, double direction) {
    ForEachInstance(kObjectDaysTop, [&](const ZVRValue& strip) {
        if (CInstance* s = InstanceOf(strip)) SetAlarm(s, kSelectionAlarm, 1);
    });
    const ZVRValue persistent = FirstOf(kObjectPersistent);
    // Whole days on the calendar day shown: a sum, not a step of the local
    // clock, which a clock change would move by an hour.
    const double date = Number(Field(persistent, "view_date")) + direction * Get(Me(self), "days"_held);
    Put(persistent, "view_date"_held, date);
    FirstDay(self);
    ShowNewDays(self);
    RunScript(ktl_Script_sc_save_view, self);
}

}  // namespace tovarin::daysview

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_Step_0) {
    (void)other, (void)argc, (void)args;
    const ZVRValue me = Me(self);
    // With no control's flag set the step has nothing to do; the window and
    // menu checks, which only hold a flag back, are left for a flag.
    if (!AnyFlagSet(me)) return result;
    if (InstanceCount(kObjectWindowQuestion) > 0 || InstanceCount(kObjectWindowStatement) > 0 || PointerOverOpenMenu())
        return result;

    if (Take(Field(me, "today_id"), "pressed")) {
        MarkSelection(GlobalNumber("show_day_selection_time"));
        Put(FirstOf(kObjectPersistent), "view_date"_held, GlobalNumber("today"));
        const double kept = Get(me, "view_start_date"_held);
        if (FirstDay(self) != kept) ShowNewDays(self);
        RunScript(ktl_Script_sc_save_view, self);
    }
    if (Take(Field(me, "back_id"), "pressed")) PageDays(self, -1);
    if (Take(Field(me, "forward_id"), "pressed")) PageDays(self, 1);

    if (Get(me, "days"_held) == 1) {
        if (Take(Field(me, "toggle_school_id"), "pressed")) ApplyRange(self, true);
        if (Take(Field(me, "toggle_24_id"), "pressed")) ApplyRange(self, false);
    }

    const ZVRValue box = Field(me, "only_due_dates_id");
    if (Take(box, "change")) {
        if (MayChangeDueDates()) {
            SetGlobal("only_due_dates_in_day_view", Field(box, "value"));
            RunScript(ktl_Script_sc_ai_change, self, {Bool(false), Bool(false)});
        } else {
            SetInstanceVariable(box, "value", Bool(!Truthy(Field(box, "value"))));
        }
    }
    return result;
}
