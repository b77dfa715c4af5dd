// The month and year rooms' layouts. Both run the layout the calendar rooms
// share, put the navigation row beside the sidebar's menu button, size their
// view to the room's right and bottom edges and count the item lines a day
// cell can list, then run their view's pass. The year header also holds its
// display controls, beside the year number or on a second row.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/Scripts.h"
#include "app/daysview/HeaderControls.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;

namespace {

constexpr double kRowGap = 5;
constexpr double kControlGap = 15;
constexpr double kYearLabelGap = 10;
constexpr double kColumns = 4, kRows = 3;
constexpr double kWeekRows = 6;

// The item lines (each `event_height_min` + 2 high) that fit into one week
// row after its day-number line, kept as they come in both rooms: a view too
// low for one line gives 0 or less, and the view that reads the count decides
// what it shows then (in the month every item of a cell counts as overflow).
double LinesOfAWeekRow(double viewHeight) {
    return std::floor((viewHeight / kWeekRows - GlobalNumber("event_height_max")) /
                      (GlobalNumber("event_height_min") + 2));
}

void PlaceNavigation(const ZVRValue& view) {
    PlaceNavigationRow(InstanceVariable(view, "today_id"), InstanceVariable(view, "back_id"),
                       InstanceVariable(view, "forward_id"));
}

// The year header's display controls: "Events" and "Skew" touching, the
// "Show courses" check box 15 pixels after them, with room for "Heat Map:"
// in front; beside the year number when they fit, else on a second row.
void PlaceYearControls(const ZVRValue& year, const ZVRValue& picker) {
    const ZVRValue today = InstanceVariable(year, "today_id");
    const ZVRValue forward = InstanceVariable(year, "forward_id");
    const ZVRValue events = InstanceVariable(year, "toggle_event_count_id");
    const ZVRValue skew = InstanceVariable(year, "toggle_skew_id");
    const ZVRValue courses = InstanceVariable(year, "show_courses_id");
    const double label = TextWidth("font_button", "Heat Map:");
    const double needed =
        label + kRowGap + Get(events, "w"_held) + Get(skew, "w"_held) + kControlGap + Get(courses, "w"_held);
    const ZVRValue persistent = FirstOf(kObjectPersistent);
    const std::string shownYear = std::to_string(PartsOf(Get(persistent, "view_date"_held)).year);
    const double yearWidth = TextWidth("font_button_bold", shownYear);
    const double pickerH = Get(picker, "h"_held);
    const double forwardEnd = Get(forward, "x"_held) + Get(forward, "w"_held);
    const double available = Get(picker, "x"_held) - (forwardEnd + kRowGap + yearWidth);
    if (NeedsTwoRows(available, needed)) {
        SetGlobal("general_header_height", Num(2 * pickerH + kRowGap));
        Put(events, "x"_held, Get(year, "x"_held) + kRowGap + label + kRowGap);
        Put(events, "y"_held, Get(today, "y"_held) + pickerH + kRowGap);
    } else {
        SetGlobal("general_header_height", Num(pickerH));
        Put(events, "x"_held, forwardEnd + yearWidth + label + kRowGap + kYearLabelGap);
        Put(events, "y"_held, Get(today, "y"_held));
    }
    Put(skew, "x"_held, Get(events, "x"_held) + Get(events, "w"_held));
    Put(skew, "y"_held, Get(events, "y"_held));
    Put(courses, "x"_held, Get(skew, "x"_held) + Get(skew, "w"_held) + kControlGap);
    Put(courses, "y"_held, std::floor(Get(skew, "y"_held) + (Get(skew, "h"_held) - Get(courses, "h"_held)) / 2));
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_rm_calendar_month_arrange_objects) {
    (void)other, (void)argc, (void)args;
    RunScript(ktl_Script_sc_rm_general_arrange_objects, self, {Num(kObjectMonth)});
    const ZVRValue picker = FirstOf(kObjectViewPicker);
    const double rowHeight = GlobalNumber("event_height_max");
    const double roomWidth = Number(BuiltinVariable("room_width"_held)),
                 roomHeight = Number(BuiltinVariable("room_height"_held));
    ForEachWith(Num(kObjectMonth), [&](CInstance* instance) {
        const ZVRValue month = Me(instance);
        const double headerH = 3 * rowHeight;
        const double x = GlobalNumber("x_start") - 5;
        const double y = rowHeight + headerH + kRowGap + Get(picker, "h_visual"_held);
        Put(month, "header_h"_held, headerH);
        Put(month, "x"_held, x);
        Put(month, "y"_held, y);
        Put(month, "h"_held, roomHeight - y);
        Put(month, "w"_held, roomWidth - x);
        Put(month, "items_max_shown"_held, LinesOfAWeekRow(roomHeight - y));
        PlaceNavigation(month);
    });
    RunScript(ktl_Script_sc_ob_month_process_drawing, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_rm_calendar_month_arrange_objects)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_rm_calendar_year_arrange_objects) {
    (void)other, (void)argc, (void)args;
    RunScript(ktl_Script_sc_rm_general_arrange_objects, self, {Num(kObjectYear)});
    const ZVRValue picker = FirstOf(kObjectViewPicker);
    const double rowHeight = GlobalNumber("event_height_max");
    const double gap = GlobalNumber("gap");
    const double roomWidth = Number(BuiltinVariable("room_width"_held)),
                 roomHeight = Number(BuiltinVariable("room_height"_held));
    ForEachWith(Num(kObjectYear), [&](CInstance* instance) {
        const ZVRValue year = Me(instance);
        const double x = GlobalNumber("x_start") - 5;
        Put(year, "header_h"_held, 0);
        Put(year, "x"_held, x);
        Put(year, "w"_held, roomWidth - x);
        Put(year, "square_w"_held, (roomWidth - x) / kColumns - gap * (kColumns - 1) / kColumns);
        PlaceNavigation(year);
        PlaceYearControls(year, picker);
        SetDrawFont(Global("font_main"_held));
        const double y = std::floor(Get(picker, "y"_held) + GlobalNumber("general_header_height") + kRowGap);
        const double h = roomHeight - y;
        Put(year, "y"_held, y);
        Put(year, "h"_held, h);
        Put(year, "square_h"_held, h / kRows - gap * (kRows - 1) / kRows - 2 * rowHeight);
        Put(year, "items_max_shown"_held, LinesOfAWeekRow(h));
    });
    RunScript(ktl_Script_sc_ob_year_process_drawing, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_rm_calendar_year_arrange_objects)
