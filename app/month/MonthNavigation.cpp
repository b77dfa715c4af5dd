// The month view's navigation: the Today, back and forward buttons (polled
// by its Step) and the wheel over the day grid move the shared view date,
// recompute the grid's first day, close the day window, rebuild the spans,
// re-plan and save the view file.
//
// Invariants: a button's flag is cleared before it acts, so one click moves
// once; nothing moves while a modal window is open, and the buttons wait
// while the pointer is over an open drop-down of the menu bar; a month step
// keeps the day of the month cut to the target month's length, so it always
// lands in the adjacent month.
#include <algorithm>
#include <iterator>
#include <utility>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/month/MonthGrid.h"
#include "app/month/MonthSpanShape.h"

using namespace tovarin::rt;
using namespace tovarin::month;

namespace {

constexpr int kAlarmOutline = 9;
constexpr int kUserEventBuildSpans = 0;
// The sidebar keeps the wheel this far beyond each of its sides.
constexpr double kSidebarBand = 5;
constexpr double kNoMenu = -1;

bool ModalOpen() { return InstanceCount(kObjectWindowQuestion) > 0 || InstanceCount(kObjectWindowStatement) > 0; }

bool PointerOverOpenMenu(double mx, double my) {
    bool over = false;
    ForEachWith(Num(kObjectToolbarText), [&](CInstance* bar) {
        const double open = NumberField(bar, "selected_1"_held, kNoMenu);
        if (open == kNoMenu || over) return;
        const double x = NumberField(bar, "xx2"_held), y = NumberField(bar, "y"_held), h = NumberField(bar, "h"_held);
        const double w = Number(Element(FieldOf(bar, "w2"_held), int(open)));
        const int entries = Length(Element(FieldOf(bar, "menu"_held), int(open)));
        if (mx >= x && mx <= x + w && my >= y + h && my <= y + h + h * (entries - 1)) over = true;
    });
    return over;
}

bool OverShownSidebar(double mx, double my) {
    if (!Truthy(Global("calendar_course_selector_show"_held))) return false;
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    if (!sidebar) return false;
    const double left = NumberField(sidebar, "x"_held) - kSidebarBand;
    const double width = Number(Global("ob_calendar_course_selector_width"_held));
    return mx >= left && mx <= left + width + 2 * kSidebarBand && my >= Number(Global("event_height_max"_held)) &&
           my <= Number(BuiltinVariable("room_height"_held));
}

int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The view date one month on or back: the same day of the month, cut to the
// target month's length, at the same time of day.
double StepMonth(double viewDate, int months) {
    const tovarin::core::LocalDate from = tovarin::core::LocalDateOf(viewDate);
    tovarin::core::LocalDate to = from;
    const int index = from.year * 12 + (from.month - 1) + months;
    to.year = index / 12;
    to.month = index % 12 + 1;
    to.day = std::min(from.day, DaysIn(to.year, to.month));
    return viewDate + (tovarin::core::LocalDayNumber(to) - tovarin::core::LocalDayNumber(from));
}

// The buttons' and their flag's names are held: every resting step reads them.
const FieldName kButtons[] = {FieldName("today_id"), FieldName("back_id"), FieldName("forward_id")};
const FieldName kPressed("pressed");

// Whether the button's flag is set, read without taking it.
bool Pressed(CInstance* self, const FieldName& button) {
    CInstance* b = InstanceOf(FieldOf(self, button));
    return b && FlagField(b, kPressed);
}

bool Take(CInstance* self, const char* button) {
    const ZVRValue id = FieldOf(self, button);
    CInstance* b = InstanceOf(id);
    if (!b || !FlagField(b, "pressed"_held) || !Exists(id)) return false;
    SetField(b, "pressed", ZVRValue::Bool(false));
    return true;
}

// Recomputes the first cell from the view date; the old first cell.
double Recompute(CInstance* self) {
    const double old = NumberField(self, "view_start_date"_held);
    const double viewDate = NumberField(FirstInstance(kObjectPersistent), "view_date");
    SetField(self, "view_start_date", Num(FirstCellDay(viewDate)));
    return old;
}

// The new weeks: the window closes, the spans are rebuilt and the plan with
// its chips follows.
void ShowNewWeeks(CInstance* self) {
    SetField(self, "show_more", Num(kNoCell));
    ForEachWith(Num(kObjectMonthDayWindow),
                [](CInstance* window) { Call(g_Func_event_user, {Num(kDayWindowClose)}, window); });
    SetField(self, "update", ZVRValue::Bool(true));
    Call(g_Func_event_user, {Num(kUserEventBuildSpans)}, self);
    RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(false), ZVRValue::Bool(false)});
}

void MoveMonths(CInstance* self, int months) {
    CInstance* persistent = FirstInstance(kObjectPersistent);
    if (!persistent) return;
    SetField(persistent, "view_date", Num(StepMonth(NumberField(persistent, "view_date"_held), months)));
    Recompute(self);
    ShowNewWeeks(self);
}

void Wheel(CInstance* self, int months) {
    if (ModalOpen()) return;
    const double mx = MouseX(self), my = MouseY(self);
    if (OverShownSidebar(mx, my)) return;
    if (!InMonth(self, mx, my) || AnyPanelOpen()) return;
    MoveMonths(self, months);
    SetAlarm(self, kAlarmOutline, 1);
    RunScript(ktl_Script_sc_save_view, self);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Step_0) {
    (void)other, (void)argc, (void)args;
    // With no button's flag set the step has nothing to do; the window and
    // menu checks, which only hold a press back, are left for a press.
    if (std::none_of(std::begin(kButtons), std::end(kButtons), [&](const FieldName& b) { return Pressed(self, b); }))
        return result;
    if (ModalOpen() || PointerOverOpenMenu(MouseX(self), MouseY(self))) return result;
    if (Take(self, "today_id")) {
        SetAlarm(self, kAlarmOutline, Number(Global("show_day_selection_time"_held)));
        SetField(self, "show_day_selection", ZVRValue::Bool(true));
        if (CInstance* persistent = FirstInstance(kObjectPersistent))
            SetField(persistent, "view_date", Global("today"_held));
        if (Recompute(self) != NumberField(self, "view_start_date"_held)) ShowNewWeeks(self);
        RunScript(ktl_Script_sc_save_view, self);
    }
    for (const auto& [button, months] : {std::pair{"back_id", -1}, std::pair{"forward_id", 1}}) {
        if (!Take(self, button)) continue;
        SetAlarm(self, kAlarmOutline, 1);
        MoveMonths(self, months);
        RunScript(ktl_Script_sc_save_view, self);
    }
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Mouse_60) {
    (void)other, (void)argc, (void)args;
    Wheel(self, -1);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Mouse_61) {
    (void)other, (void)argc, (void)args;
    Wheel(self, 1);
    return result;
}
