// The days room's layout: after the layout the calendar rooms share, it
// places the controller's header band, the navigation row, the title's
// neighbours (in one header row when the title and the controls fit beside
// the navigation, else the controls start a second row), both strips with
// their scroll bars and the course-work blocks with their task lists, then
// runs the days layout pass. It creates, destroys and redraws nothing itself
// but the task lists.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/Scripts.h"
#include "app/daysview/DaysHeader.h"
#include "app/daysview/HeaderControls.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;

namespace {

constexpr double kScrollbarRoom = 20;
constexpr double kRowGap = 5;
constexpr double kToggleGap = 15;
constexpr double kBlockInset = 10;

std::string MonthName(const char* table, int month) { return TextOf(Element(Global(table), month - 1)); }

// The title's compact form, which alone decides the number of header rows.
double CompactTitleWidth(const ZVRValue& days) {
    const double first = Get(days, "view_start_date"_held);
    const int shown = int(Get(days, "days"_held));
    const DayParts s = PartsOf(first);
    std::string title;
    if (shown != 1) {
        title = TitleForms(shown, first).back();
    } else {
        // The weekday of the first shown day with the date navigated to.
        const ZVRValue persistent = FirstOf(kObjectPersistent);
        const DayParts v = PartsOf(InstanceOf(persistent) ? Get(persistent, "view_date"_held) : first);
        title = TextOf(Element(Global("weekday_3"_held), s.weekday)) + ", " + MonthName("month_3", v.month) + " " +
                std::to_string(v.day);
    }
    return Number(Call(g_Func_string_width, {Text(title)}));
}

double Width(const ZVRValue& instance) { return InstanceOf(instance) ? Get(instance, "w"_held) : 0; }

// The header's controls right of the title; sets `general_header_height`.
void PlaceHeaderControls(const ZVRValue& days, const ZVRValue& picker, double zoomLabel) {
    const ZVRValue today = InstanceVariable(days, "today_id");
    const ZVRValue forward = InstanceVariable(days, "forward_id");
    const ZVRValue check = InstanceVariable(days, "only_due_dates_id");
    const bool oneDay = Get(days, "days"_held) == 1;
    const ZVRValue school = oneDay ? InstanceVariable(days, "toggle_school_id") : ZVRValue{};
    const ZVRValue whole = oneDay ? InstanceVariable(days, "toggle_24_id") : ZVRValue{};

    SetDrawFont(Global("font_button_bold"_held));
    const double needed =
        oneDay ? zoomLabel + kRowGap + Width(school) + Width(whole) + kToggleGap + Width(check) : Width(check);
    const double title = CompactTitleWidth(days);
    const double pickerH = Get(picker, "h"_held);
    const double available =
        Get(picker, "x"_held) - (Get(forward, "x"_held) + Get(forward, "w"_held) + kRowGap + title);
    const bool twoRows = NeedsTwoRows(available, needed);
    const double forwardEnd = Get(forward, "x"_held) + Get(forward, "w"_held);
    // The first control after the title: the check box in the week view, the
    // "School" toggle (after room for "Zoom:") in the day view.
    const ZVRValue lead = oneDay ? school : check;
    const double leadOffset = oneDay ? zoomLabel + kRowGap : 0;

    if (twoRows) {
        SetGlobal("general_header_height", Num(2 * pickerH + kRowGap));
        Put(lead, "x"_held, leadOffset + Get(days, "x"_held) + kRowGap);
        if (oneDay)
            Put(lead, "y"_held, Get(today, "y"_held) + pickerH + kRowGap);
        else
            Put(lead, "y"_held,
                std::floor(Get(today, "y"_held) + (Get(today, "h"_held) - Get(check, "h"_held)) / 2 + pickerH +
                           kRowGap));
        // A title too long for the navigation row opens this row; the
        // controls follow it.
        if (CInstance* controller = InstanceOf(days)) Call(g_Func_event_user, {Num(0)}, controller);
        if (Truthy(InstanceVariable(days, "title_below"))) {
            const double titleWidth = Number(Call(g_Func_string_width, {InstanceVariable(days, "days_title")}));
            Put(lead, "x"_held, Get(lead, "x"_held) + titleWidth + kRowGap + kRowGap);
        }
    } else {
        Put(lead, "x"_held, leadOffset + forwardEnd);
        Put(lead, "y"_held,
            oneDay ? Get(today, "y"_held)
                   : std::floor(Get(today, "y"_held) + (Get(today, "h"_held) - Get(check, "h"_held)) / 2));
        if (CInstance* controller = InstanceOf(days)) Call(g_Func_event_user, {Num(0)}, controller);
        SetGlobal("general_header_height", Num(pickerH));
        const double titleWidth = Number(Call(g_Func_string_width, {InstanceVariable(days, "days_title")}));
        Put(lead, "x"_held, Get(lead, "x"_held) + titleWidth + kRowGap + kRowGap);
    }
    if (oneDay) {
        Put(whole, "x"_held, Get(school, "x"_held) + Get(school, "w"_held));
        Put(whole, "y"_held, Get(school, "y"_held));
        Put(check, "x"_held, Get(whole, "x"_held) + Get(whole, "w"_held) + kToggleGap);
        Put(check, "y"_held, std::floor(Get(school, "y"_held) + (Get(school, "h"_held) - Get(check, "h"_held)) / 2));
    }
}

// A strip shares the header band's x and width; its scroll bar stands at its right.
void PlaceStrip(CInstance* strip, const ZVRValue& days, double y, bool ownHeight) {
    const ZVRValue me = Me(strip);
    const double w = Get(days, "w"_held);
    Put(me, "x"_held, Get(days, "x"_held));
    Put(me, "y"_held, y);
    Put(me, "w"_held, w);
    Put(me, "day_w"_held, w / std::max(1.0, Get(me, "days"_held)));
    if (!ownHeight) Put(me, "h"_held, Number(BuiltinVariable("room_height"_held)) - y);
    const ZVRValue bar = InstanceVariable(me, "scrollbar_id");
    if (!InstanceOf(bar)) return;
    Put(bar, "x"_held, Get(me, "x"_held) + w);
    Put(bar, "y"_held, y);
    if (!ownHeight) Put(bar, "h"_held, Get(me, "h"_held));
}

// Course-work blocks (and the partial blocks, their children) fill a day
// column less a margin; their task lists follow and measure themselves again.
void SizeBlocks(const ZVRValue& bottom) {
    const double dayWidth = Get(bottom, "day_w"_held);
    ForEachWith(Num(kObjectDayCourseEvent), [&](CInstance* block) {
        const ZVRValue me = Me(block);
        Put(me, "w"_held, dayWidth - kBlockInset);
        const ZVRValue tasks = InstanceVariable(me, "tasks_id");
        CInstance* list = InstanceOf(tasks);
        if (!list) return;
        Put(tasks, "w"_held, Get(me, "w"_held) - kBlockInset);
        Call(g_Func_event_user, {Num(2)}, list);
        Call(g_Func_event_user, {Num(1)}, list);
        SetInstanceVariable(tasks, "update", ZVRValue::Bool(true));
    });
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_rm_calendar_days_arrange_objects) {
    (void)other, (void)argc, (void)args;
    RunScript(ktl_Script_sc_rm_general_arrange_objects, self, {Num(kObjectDays)});
    const ZVRValue days = FirstOf(kObjectDays);
    if (!InstanceOf(days)) return result;
    const ZVRValue picker = FirstOf(kObjectViewPicker);
    const double rowHeight = GlobalNumber("event_height_max");
    const double roomWidth = Number(BuiltinVariable("room_width"_held));

    const double x = GlobalNumber("x_start") - 5;
    Put(days, "x"_held, x);
    Put(days, "h"_held, GlobalNumber("height_mid") + 3 * rowHeight + Get(picker, "h_visual"_held));
    Put(days, "w"_held, roomWidth - x - kScrollbarRoom);
    Put(days, "day_w"_held, Get(days, "w"_held) / std::max(1.0, Get(days, "days"_held)));

    PlaceNavigationRow(InstanceVariable(days, "today_id"), InstanceVariable(days, "back_id"),
                       InstanceVariable(days, "forward_id"));
    const double zoomLabel = TextWidth("font_button", "Zoom:");
    PlaceHeaderControls(days, picker, zoomLabel);
    SetDrawFont(Global("font_main"_held));
    Put(days, "y"_held, GlobalNumber("general_header_height") - rowHeight);

    const double topY = Get(days, "y"_held) + Get(days, "h"_held);
    ForEachWith(Num(kObjectDaysTop), [&](CInstance* top) { PlaceStrip(top, days, topY, true); });
    const ZVRValue top = FirstOf(kObjectDaysTop);
    double bottomY = Get(top, "y"_held) + Get(top, "h"_held) + 1;
    // The day view keeps a row between the strips for the free-time summary.
    if (Get(days, "days"_held) == 1) bottomY += rowHeight;
    ForEachWith(Num(kObjectDaysBottom), [&](CInstance* bottom) { PlaceStrip(bottom, days, bottomY, false); });
    SizeBlocks(FirstOf(kObjectDaysBottom));

    RunScript(ktl_Script_sc_ob_day_process_drawing, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_rm_calendar_days_arrange_objects)
