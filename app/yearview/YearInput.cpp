// The year view's input: its Step (the header controls: "Today", back and
// forward, the "Events"/"Skew" toggles and "Show courses"), the wheel (one
// year back or on over the blocks), and the click (user event 11) that opens
// the month view on a month's first day (its title band) or on a clicked day.
//
// Invariants: nothing acts while a question or statement window exists; the
// Step's controls wait while the pointer is over an open text menu; a change
// of the shown year re-plans once and saves the view file.
#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/daysview/HeaderControls.h"
#include "app/month/YearGrid.h"
#include "app/yearview/YearView.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;
using namespace tovarin::yearview;

namespace {

constexpr double kNoColour = -1;

bool MessageWindowOpen() {
    return Number(Call(g_Func_instance_number, {Num(kObjectWindowQuestion)})) > 0 ||
           Number(Call(g_Func_instance_number, {Num(kObjectWindowStatement)})) > 0;
}

// Reads and clears a control's flag.
bool Take(const ZVRValue& control, const char* flag) {
    CInstance* instance = InstanceOf(control);
    if (!instance || !FlagField(instance, flag)) return false;
    SetField(instance, flag, ZVRValue::Bool(false));
    return true;
}

// The chosen toggle reads as plain accent text, the other as a filled button.
void Choose(CInstance* self, const char* type, const char* chosen, const char* other) {
    SetGlobal("year_display_type", Text(type));
    const ZVRValue on = FieldOf(self, chosen), off = FieldOf(self, other);
    SetInstanceVariable(on, "color", Global("accent"_held));
    SetInstanceVariable(on, "outline", Num(kNoColour));
    SetInstanceVariable(on, "color_background", Num(kNoColour));
    SetInstanceVariable(off, "color", Global("primary"_held));
    SetInstanceVariable(off, "outline", Global("accent"_held));
    SetInstanceVariable(off, "color_background", Global("accent"_held));
    SetField(self, "update", ZVRValue::Bool(true));
}

void ShowToday(CInstance* self) {
    SetAlarm(self, kAlarmSelection, GlobalNumber("show_day_selection_time"));
    SetField(self, "show_day_selection", ZVRValue::Bool(true));
    SetField(FirstInstance(kObjectPersistent), "view_date", Global("today"_held));
    const double before = NumberField(self, "view_start_date"_held);
    const double start = ViewStartDate();
    SetField(self, "view_start_date", Num(start));
    if (start != before) {
        SetField(self, "update", ZVRValue::Bool(true));
        RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(false), ZVRValue::Bool(false)});
    }
    RunScript(ktl_Script_sc_save_view, self);
}

void Wheel(CInstance* self, int n) {
    if (MessageWindowOpen()) return;
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    if (PointerOverSidebar(mx, my)) return;
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    if (mx < x || mx > x + NumberField(self, "w"_held) || my < y || my > y + NumberField(self, "h"_held)) return;
    SetAlarm(self, kAlarmSelection, 1);
    ChangeYear(self, n);
}

void OpenMonth(CInstance* self, double day, bool saveView) {
    RunScript(ktl_Script_sc_save_ccs, self);
    CInstance* persistent = FirstInstance(kObjectPersistent);
    SetField(persistent, "view_date", Num(day));
    if (saveView) SetField(persistent, "view_room", Num(kRoomMonth));
    Call(g_Func_room_goto, {Num(kRoomMonth)}, self);
    if (saveView) RunScript(ktl_Script_sc_save_view, self);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_year_Step_0) {
    (void)other, (void)argc, (void)args;
    if (MessageWindowOpen() || PointerOverOpenMenu()) return result;
    if (Take(FieldOf(self, "today_id"_held), "pressed")) ShowToday(self);
    if (Take(FieldOf(self, "back_id"_held), "pressed")) {
        SetAlarm(self, kAlarmSelection, 1);
        ChangeYear(self, -1);
    }
    if (Take(FieldOf(self, "forward_id"_held), "pressed")) {
        SetAlarm(self, kAlarmSelection, 1);
        ChangeYear(self, 1);
    }
    if (Take(FieldOf(self, "toggle_skew_id"_held), "pressed"))
        Choose(self, "skew", "toggle_skew_id", "toggle_event_count_id");
    if (Take(FieldOf(self, "toggle_event_count_id"_held), "pressed"))
        Choose(self, "events", "toggle_event_count_id", "toggle_skew_id");
    const ZVRValue courses = FieldOf(self, "show_courses_id"_held);
    if (Take(courses, "change")) {
        SetGlobal("show_year_courses", InstanceVariable(courses, "value"));
        SetField(self, "update", ZVRValue::Bool(true));
    }
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_year_Mouse_60) {
    (void)other, (void)argc, (void)args;
    Wheel(self, -1);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_year_Mouse_61) {
    (void)other, (void)argc, (void)args;
    Wheel(self, 1);
    return result;
}

// A click: a month's title band opens the month view on its first day, a day
// cell on that day (a blank cell on that day of the neighbouring month).
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_year_Other_21) {
    (void)other, (void)argc, (void)args;
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    const double e = GlobalNumber("event_height_max");
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double squareW = NumberField(self, "square_w"_held), squareH = NumberField(self, "square_h"_held);
    const int year = ShownYear();
    for (int i = 0; i < kMonths; ++i) {
        const BlockOrigin block = BlockOf(self, i);
        const double left = x + block.left, top = y + block.top;
        if (mx < left || mx > left + squareW) continue;
        if (my >= top - 2 * e && my <= top) {
            OpenMonth(self, tovarin::core::LocalDayNumber({year, i + 1, 1}), false);
        } else if (my >= top && my <= top + squareH) {
            const int c = int(std::floor((mx - left) / (squareW / kDayColumns)));
            const int r = int(std::floor((my - top) / (squareH / kDayRows)));
            const int k = std::min(std::min(c, kDayColumns - 1) + kDayColumns * r, kLastCell);
            OpenMonth(self, tovarin::month::YearGridStart(year, i + 1) + k, true);
            return result;
        }
    }
    return result;
}
