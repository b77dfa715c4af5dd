// The month view's own pointer input (`ob_month` user events 11, 13, 14): a
// click on a full cell's overflow label opens the day window over the cell,
// any other click in the grid closes it; a click on an empty spot of a day
// makes a new calendar event there when the signed-in user may; a drag that
// began with such a click stretches the new event over the days the pointer
// passes, to either side of the day it began on.
//
// Invariants: spans, shown chips, a full day (row `items_max_click` taken)
// and the window's title band never get an event under them; nothing is
// made while a details panel shows an item, after a close that banned it,
// or for a student without leave for either built-in calendar; a new event
// of the neutral calendar only lays the month out, any other re-plans.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/month/MonthGrid.h"
#include "app/month/MonthSpanShape.h"
#include "app/sidebar/EventDetails.h"

using namespace tovarin::rt;
using namespace tovarin::month;

namespace {

constexpr int kUserEventClick = 11;
constexpr int kUserEventCopies = 0;
constexpr double kDragStarting = 2;   // the gestures' `event` in a drag's first step
constexpr double kLabelHalfRows = 3;  // the overflow label's half width, in text rows
constexpr double kWindowLeft = 5, kWindowDrop = 7, kWindowSlack = 10 + 7;
constexpr double kRowGap = 2;
constexpr double kNoDate = -1;

struct Point {
    double x = 0, y = 0;
};

int64_t MaskOf(const ZVRValue& value) {
    if (KIND_OF(&value) == KIND_INT64) return value.v64;
    return int64_t(Number(value, 0));
}
int64_t CellMask(CInstance* month, double cell) {
    if (!(cell >= 0 && cell < kCells)) return 0;
    return MaskOf(Element(FieldOf(month, "calendar_fill"_held), int(cell)));
}

bool InPanel(int object, Point p) {
    CInstance* panel = FirstInstance(object);
    if (!PanelOpen(object)) return false;
    const double x = NumberField(panel, "x"_held), y = NumberField(panel, "y"_held);
    return p.x >= x && p.x <= x + NumberField(panel, "w"_held) && p.y >= y && p.y <= y + NumberField(panel, "h"_held);
}

bool PanelEmpty(int object) {
    CInstance* panel = FirstInstance(object);
    return !panel || NumberField(panel, "active_event"_held, kNoInstance) == kNoInstance;
}

// The overflow label of a full cell: a band of six text rows' width round the
// column's middle, one text row high at the top of the cell.
bool OnOverflowLabel(CInstance* month, double cell, Point p) {
    const double shown = NumberField(month, "items_max_shown"_held);
    if (!(double(CellMask(month, cell)) >= std::pow(2.0, shown))) return false;
    const double x = NumberField(month, "x"_held), y = NumberField(month, "y"_held);
    const double cw = NumberField(month, "w"_held) / kColumns, ch = NumberField(month, "h"_held) / kWeekRows;
    const double row = Number(Global("event_height_max"_held));
    const int i = int(cell);
    const double middle = x + cw * (i % kColumns) + cw / 2, top = y + ch * (i / kColumns);
    return p.x >= middle - kLabelHalfRows * row && p.x <= middle + kLabelHalfRows * row && p.y >= top &&
           p.y <= top + row;
}

void OpenDayWindow(CInstance* month, CInstance* window, double cell, Point p) {
    SetField(month, "show_more", Num(cell));
    const double mx = NumberField(month, "x"_held), my = NumberField(month, "y"_held);
    const double mw = NumberField(month, "w"_held), mh = NumberField(month, "h"_held);
    const double cw = mw / kColumns, ch = mh / kWeekRows;
    const double band = Number(Global("height_mid"_held));
    const int64_t mask = CellMask(month, cell);
    // A day with no taken row (possible only with no shown rows) has no rows.
    const double rows = mask > 0 ? std::floor(std::log2(double(mask))) + 1 : 0;
    const double h = rows * (Number(Global("event_height_min"_held)) + kRowGap) + band + kWindowSlack;
    const double y = my + std::floor((p.y - my) / ch) * ch - band + kWindowDrop;
    SetField(window, "visible", ZVRValue::Bool(true));
    SetField(window, "x", Num(mx + std::floor((p.x - mx) / cw) * cw - kWindowLeft));
    SetField(window, "y_start", Num(y));
    SetField(window, "h", Num(h));
    SetField(window, "y", Num(std::max(my, std::min(y, my + mh - h))));
    SetField(window, "title", Num(tovarin::core::LocalDateOf(NumberField(month, "view_start_date"_held) + cell).day));
    SetField(window, "color", Global("accent"_held));

    Call(g_Func_instance_destroy, {Num(kObjectMonthEventDayWindow)}, month);
    for (int object : {kObjectMonthEvent, kObjectMonthCourseEvent})
        ForEachWith(Num(object), [](CInstance* item) { Call(g_Func_event_user, {Num(kUserEventCopies)}, item); });
    // One re-plan for the whole window: it lays the month out again.
    RunScript(ktl_Script_sc_ai_change, month, {ZVRValue::Bool(false), ZVRValue::Bool(false)});
}

bool OnSpan(CInstance* month, CInstance* window, Point p) {
    bool hit = false;
    ForEachWith(Num(kObjectMonthEvent), [&](CInstance* span) {
        if (hit) return;
        const bool copy = IsCopy(span);
        if (copy && window)
            SetField(span, "day_window_y_offset",
                     Num(NumberField(window, "y"_held) - NumberField(window, "y_start"_held)));
        const Origin o = OriginOf(span, month);
        const double dy = NumberField(span, "day_window_y_offset"_held);
        for (const Segment& s : SegmentsOf(span)) {
            if (!copy && Hidden(span, s, month)) continue;
            if (InSegment(span, s, o, dy, p.x, p.y)) hit = true;
        }
    });
    return hit;
}

bool OnChip(CInstance* month, CInstance* window, Point p) {
    const double shown = NumberField(month, "items_max_shown"_held),
                 open = NumberField(month, "show_more"_held, kNoCell);
    const double first = NumberField(month, "view_start_date"_held);
    const double left0 = NumberField(month, "x"_held),
                 top0 = NumberField(month, "y"_held) - NumberField(month, "header_h"_held);
    bool hit = false;
    ForEachWith(Num(kObjectMonthCourseEvent), [&](CInstance* chip) {
        CInstance* course = InstanceOf(FieldOf(chip, "course"_held));
        const double k = FlagField(course, "bars_only"_held) ? 0 : 1;
        if (hit || !(NumberField(chip, "draw_order"_held) + k < shown)) return;
        double offset = 0;
        if (open != kNoCell && NumberField(chip, "start_date"_held) - first == open && window)
            offset = NumberField(window, "y"_held) - NumberField(window, "y_start"_held);
        const double left = left0 + NumberField(chip, "draw_x"_held);
        const double right = left + NumberField(chip, "w"_held) - NumberField(chip, "indent"_held);
        const double top = top0 + NumberField(chip, "draw_y"_held) + offset;
        if (p.x >= left && p.x <= right && p.y >= top && p.y <= top + NumberField(course, "event_height"_held))
            hit = true;
    });
    return hit;
}

bool Neutral(const ZVRValue& calendar) {
    double a = 0, b = 0;
    return NumberOf(calendar, &a) && NumberOf(Global("neutral_id"_held), &b) && a == b;
}

void Relay(CInstance* self, const ZVRValue& calendar) {
    if (Neutral(calendar))
        RunScript(ktl_Script_sc_ob_month_process_drawing, self);
    else
        RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
}

// Makes an event on the day under the point when nothing forbids it.
void Create(CInstance* self, CInstance* window, Point p) {
    using namespace tovarin::eventdetails;
    if (FlagField(FirstInstance(kObjectPersistent), "ban_create_new_event")) return;
    const bool restricted = StudentRestricted();
    if (restricted && !Permitted(kPermissionImpactful) && !Permitted(kPermissionNeutral)) return;
    if (AnyPanelOpen() || !InMonth(self, p.x, p.y)) return;
    const ZVRValue calendar =
        !restricted || Permitted(kPermissionNeutral) ? Global("neutral_id"_held) : Global("impactful_id"_held);
    const double first = NumberField(self, "view_start_date"_held);
    double cell = ClickCell(self, p.x, p.y);
    if (InWindow(window, p.x, p.y)) {
        if (p.y <= NumberField(window, "y"_held) + Number(Global("height_mid"_held))) return;
        cell = NumberField(self, "show_more"_held, kNoCell);
    }
    const int full = int(Number(Global("items_max_click"_held)));
    if (full >= 0 && full < 64 && (CellMask(self, cell) >> full & 1) != 0) return;
    if (OnSpan(self, window, p) || OnChip(self, window, p)) return;
    CInstance* record = InstanceOf(calendar);
    if (!record || !tovarin::month::Exists(calendar)) return;
    RunScript(ktl_Script_sc_ob_calendar_add_new, record, {Num(first + cell)});
    SetField(self, "mouse_still_down", ZVRValue::Bool(true));
    Relay(self, calendar);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Other_21) {
    (void)other, (void)argc, (void)args;
    CInstance* gestures = FirstInstance(kObjectGestures);
    Point p{MouseX(self), MouseY(self)};
    if (gestures && NumberField(gestures, "event"_held) == kDragStarting)
        p = {NumberField(gestures, "start_pos_x"_held), NumberField(gestures, "start_pos_y"_held)};
    CInstance* window = FirstInstance(kObjectMonthDayWindow);
    const bool overWindow = WindowVisible(window) && (InWindow(window, p.x, p.y) || InPanel(kObjectEventDetails, p) ||
                                                      InPanel(kObjectCourseEventDetails, p));
    if (!overWindow && InMonth(self, p.x, p.y)) {
        SetField(self, "show_more", Num(kNoCell));
        const double cell = ClickCell(self, p.x, p.y);
        if (OnOverflowLabel(self, cell, p) && PanelEmpty(kObjectEventDetails) &&
            PanelEmpty(kObjectCourseEventDetails) && window) {
            OpenDayWindow(self, window, cell, p);
            return result;
        }
        if (window) Call(g_Func_event_user, {Num(kDayWindowClose)}, window);
    }
    Create(self, window, p);
    return result;
}

// Drag start: the click at the press point (which may make the event), then
// the day the stretching is measured from.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Other_23) {
    (void)other, (void)argc, (void)args;
    Call(g_Func_event_user, {Num(kUserEventClick)}, self);
    const ZVRValue active = FieldOf(FirstInstance(kObjectEventDetails), "active_event");
    SetField(self, "original_date", Exists(active) ? FieldOf(InstanceOf(active), "start_date") : Num(kNoDate));
    return result;
}

// Drag move: the new event spans from the day it began on to the day under
// the pointer, whichever comes first.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Other_24) {
    (void)other, (void)argc, (void)args;
    const double origin = NumberField(self, "original_date"_held, kNoDate);
    if (!FlagField(self, "mouse_still_down"_held) || origin == kNoDate) return result;
    const ZVRValue active = FieldOf(FirstInstance(kObjectEventDetails), "active_event");
    CInstance* event = InstanceOf(active);
    if (!event || !Exists(active)) return result;
    const Point p{MouseX(self), MouseY(self)};
    double day = NumberField(self, "view_start_date"_held) + ClickCell(self, p.x, p.y);
    CInstance* window = FirstInstance(kObjectMonthDayWindow);
    if (InWindow(window, p.x, p.y)) {
        if (p.y <= NumberField(window, "y"_held) + Number(Global("height_mid"_held))) return result;
        day = NumberField(self, "view_start_date"_held) + NumberField(self, "show_more"_held);
    }
    if (!std::isfinite(day)) return result;
    const double start = std::min(day, origin), end = std::max(day, origin);
    // Moves within one day change nothing and cost no re-plan.
    if (NumberField(event, "start_date"_held) == start && NumberField(event, "end_date"_held) == end) return result;
    SetField(event, "start_date", Num(start));
    SetField(event, "end_date", Num(end));
    Relay(self, FieldOf(event, "calendar"_held));
    return result;
}
