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
    const double first = Get(days, "view_start_date");
    const int shown = int(Get(days, "days"));
    const DayParts s = PartsOf(first);
    std::string title;
    if (shown != 1) {
        title = TitleForms(shown, first).back();
    } else {
        // The weekday of the first shown day with the date navigated to.
        const ZVRValue persistent = FirstOf(kObjectPersistent);
        const DayParts v = PartsOf(InstanceOf(persistent) ? Get(persistent, "view_date") : first);
        title = TextOf(Element(Global("weekday_3"_held), s.weekday)) + ", " + MonthName("month_3", v.month) + " " +
                std::to_string(v.day);
    }
    return Number(Call(g_Func_string_width, {Text(title)}));
}

double Width(const ZVRValue& instance) { return InstanceOf(instance) ? Get(instance, "w") : 0; }

// The header's controls right of the title; sets `general_header_height`.
void PlaceHeaderControls(const ZVRValue& days, const ZVRValue& picker, double zoomLabel) {
    const ZVRValue today = InstanceVariable(days, "today_id");
    const ZVRValue forward = InstanceVariable(days, "forward_id");
    const ZVRValue check = InstanceVariable(days, "only_due_dates_id");
    const bool oneDay = Get(days, "days") == 1;
    const ZVRValue school = oneDay ? InstanceVariable(days, "toggle_school_id") : ZVRValue{};
    const ZVRValue whole = oneDay ? InstanceVariable(days, "toggle_24_id") : ZVRValue{};

    Call(g_Func_draw_set_font, {Global("font_button_bold"_held)});
    const double needed =
        oneDay ? zoomLabel + kRowGap + Width(school) + Width(whole) + kToggleGap + Width(check) : Width(check);
    const double title = CompactTitleWidth(days);
    const double pickerH = Get(picker, "h");
    const double available = Get(picker, "x") - (Get(forward, "x") + Get(forward, "w") + kRowGap + title);
    const bool twoRows = NeedsTwoRows(available, needed);
    const double forwardEnd = Get(forward, "x") + Get(forward, "w");
    // The first control after the title: the check box in the week view, the
    // "School" toggle (after room for "Zoom:") in the day view.
    const ZVRValue lead = oneDay ? school : check;
    const double leadOffset = oneDay ? zoomLabel + kRowGap : 0;

    if (twoRows) {
        SetGlobal("general_header_height", Num(2 * pickerH + kRowGap));
        Put(lead, "x", leadOffset + Get(days, "x") + kRowGap);
        if (oneDay)
            Put(lead, "y", Get(today, "y") + pickerH + kRowGap);
        else
            Put(lead, "y", std::floor(Get(today, "y") + (Get(today, "h") - Get(check, "h")) / 2 + pickerH + kRowGap));
        // A title too long for the navigation row opens this row; the
        // controls follow it.
        if (CInstance* controller = InstanceOf(days)) Call(g_Func_event_user, {Num(0)}, controller);
        if (Truthy(InstanceVariable(days, "title_below"))) {
            const double titleWidth = Number(Call(g_Func_string_width, {InstanceVariable(days, "days_title")}));
            Put(lead, "x", Get(lead, "x") + titleWidth + kRowGap + kRowGap);
        }
    } else {
        Put(lead, "x", leadOffset + forwardEnd);
        Put(lead, "y",
            oneDay ? Get(today, "y") : std::floor(Get(today, "y") + (Get(today, "h") - Get(check, "h")) / 2));
        if (CInstance* controller = InstanceOf(days)) Call(g_Func_event_user, {Num(0)}, controller);
        SetGlobal("general_header_height", Num(pickerH));
        const double titleWidth = Number(Call(g_Func_string_width, {InstanceVariable(days, "days_title")}));
        Put(lead, "x", Get(lead, "x") + titleWidth + kRowGap + kRowGap);
    }
    if (oneDay) {
        Put(whole, "x", Get(school, "x") + Get(school, "w"));
        Put(whole, "y", Get(school, "y"));
        Put(check, "x", Get(whole, "x") + Get(whole, "w") + kToggleGap);
        Put(check, "y", std::floor(Get(school, "y") + (Get(school, "h") - Get(check, "h")) / 2));
    }
}

// A strip shares the header band's x and width; its scroll bar stands at its right.
void PlaceStrip(CInstance* strip, const ZVRValue& days, double y, bool ownHeight) {
    const ZVRValue me = Me(strip);
    const double w = Get(days, "w");
    Put(me, "x", Get(days, "x"));
    Put(me, "y", y);
    Put(me, "w", w);
    Put(me, "day_w", w / std::max(1.0, Get(me, "days")));
    if (!ownHeight) Put(me, "h", Number(BuiltinVariable("room_height")) - y);
    const ZVRValue bar = InstanceVariable(me, "scrollbar_id");
    if (!InstanceOf(bar)) return;
    Put(bar, "x", Get(me, "x") + w);
    Put(bar, "y", y);
    if (!ownHeight) Put(bar, "h", Get(me, "h"));
}

// Course-work blocks (and the partial blocks, their children) fill a day
// column less a margin; their task lists follow and measure themselves again.
void SizeBlocks(const ZVRValue& bottom) {
    const double dayWidth = Get(bottom, "day_w");
    ForEachWith(Num(kObjectDayCourseEvent), [&](CInstance* block) {
        const ZVRValue me = Me(block);
        Put(me, "w", dayWidth - kBlockInset);
        const ZVRValue tasks = InstanceVariable(me, "tasks_id");
        CInstance* list = InstanceOf(tasks);
        if (!list) return;
        Put(tasks, "w", Get(me, "w") - kBlockInset);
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
    const double roomWidth = Number(BuiltinVariable("room_width"));

    const double x = GlobalNumber("x_start") - 5;
    Put(days, "x", x);
    Put(days, "h", GlobalNumber("height_mid") + 3 * rowHeight + Get(picker, "h_visual"));
    Put(days, "w", roomWidth - x - kScrollbarRoom);
    Put(days, "day_w", Get(days, "w") / std::max(1.0, Get(days, "days")));

    PlaceNavigationRow(InstanceVariable(days, "today_id"), InstanceVariable(days, "back_id"),
                       InstanceVariable(days, "forward_id"));
    const double zoomLabel = TextWidth("font_button", "Zoom:");
    PlaceHeaderControls(days, picker, zoomLabel);
    Call(g_Func_draw_set_font, {Global("font_main"_held)});
    Put(days, "y", GlobalNumber("general_header_height") - rowHeight);

    const double topY = Get(days, "y") + Get(days, "h");
    ForEachWith(Num(kObjectDaysTop), [&](CInstance* top) { PlaceStrip(top, days, topY, true); });
    const ZVRValue top = FirstOf(kObjectDaysTop);
    double bottomY = Get(top, "y") + Get(top, "h") + 1;
    // The day view keeps a row between the strips for the free-time summary.
    if (Get(days, "days") == 1) bottomY += rowHeight;
    ForEachWith(Num(kObjectDaysBottom), [&](CInstance* bottom) { PlaceStrip(bottom, days, bottomY, false); });
    SizeBlocks(FirstOf(kObjectDaysBottom));

    RunScript(ktl_Script_sc_ob_day_process_drawing, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_rm_calendar_days_arrange_objects)
