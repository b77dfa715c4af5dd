// The month grid's calendar event span `ob_month_calendar_event` and its copy
// in the day window (object 47, which inherits these events): the unlink on
// Destroy, the hover of Step, the click that opens the event details panel,
// the drag start that decides whether the first day, the last day or the
// whole span is grabbed, the drag move that takes the grabbed part to the
// day under the pointer, and the drop that saves the calendars.
//
// Invariants: a span that is not laid out (first segment value -1) ignores
// hover, clicks and drag starts; while a details panel is open clicks and
// drag starts are ignored and a drop saves but keeps the drag state; a grid
// span and its copy name each other through `link_id` or hold -4; a drag
// keeps the first day on or before the last, and a move within one day
// writes and re-plans nothing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/month/MonthGrid.h"
#include "app/month/MonthSpanShape.h"

using namespace tovarin::rt;
using namespace tovarin::month;

namespace {

// The grid span a span stands for: itself, or a copy's `link_id`.
ZVRValue GridSpanOf(CInstance* span) { return IsCopy(span) ? FieldOf(span, "link_id"_held) : Me(span); }

bool AnyChange(CInstance* span) {
    return FlagField(span, "change_start"_held) || FlagField(span, "change_middle"_held) ||
           FlagField(span, "change_end"_held);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_calendar_event_Destroy_0) {
    (void)other, (void)argc, (void)args;
    const ZVRValue link = FieldOf(self, "link_id"_held);
    if (IsCopy(self)) {
        if (CInstance* grid = InstanceOf(link); grid && Exists(link)) SetField(grid, "link_id", Num(kNoInstance));
    } else if (Exists(link)) {
        Call(g_Func_instance_destroy, {link});
    }
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_calendar_event_Step_0) {
    (void)other, (void)argc, (void)args;
    const std::vector<Segment> segments = SegmentsOf(self);
    if (segments.empty()) return result;
    CInstance* window = FirstInstance(kObjectMonthDayWindow);
    if (IsCopy(self) && window)
        SetField(self, "day_window_y_offset", Num(NumberField(window, "y"_held) - NumberField(window, "y_start"_held)));
    const bool was = FlagField(self, "mouse_hover"_held);
    bool hover = false;
    const double mx = MouseX(self), my = MouseY(self);
    if (IsCopy(self) || !InWindow(window, mx, my)) {
        const Origin o = OriginOf(self, MonthView());
        const double dy = NumberField(self, "day_window_y_offset"_held);
        for (const Segment& s : segments) hover = hover || InSegment(self, s, o, dy, mx, my);
    }
    SetField(self, "mouse_hover", ZVRValue::Bool(hover));
    if (hover != was) SetField(self, "update", ZVRValue::Bool(true));
    return result;
}

// Click: the details panel opens on the clicked segment.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_calendar_event_Other_21) {
    (void)other, (void)argc, (void)args;
    const std::vector<Segment> segments = SegmentsOf(self);
    if (AnyPanelOpen() || segments.empty()) return result;
    CInstance* month = MonthView();
    CInstance* window = FirstInstance(kObjectMonthDayWindow);
    const bool copy = IsCopy(self);
    const double mx = MouseX(self), my = MouseY(self);
    const Origin o = OriginOf(self, month);
    const double dy = NumberField(self, "day_window_y_offset"_held);
    for (size_t i = 0; i < segments.size(); ++i) {
        if (copy ? !WindowVisible(window) : Hidden(self, segments[i], month)) continue;
        if (!copy && InWindow(window, mx, my)) break;
        if (!InSegment(self, segments[i], o, dy, mx, my)) continue;
        const ZVRValue grid = GridSpanOf(self), me = Me(self);
        ForEachWith(Num(kObjectEventDetails), [&](CInstance* panel) {
            SetField(panel, "active_event", grid);
            SetField(panel, "opened_from", me);
            SetField(panel, "draw_array", Num(double(i)));
            Call(g_Func_event_user, {Num(kPanelOpenEvent)}, panel);
        });
    }
    return result;
}

// Drag start: which part of the span the press grabbed.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_calendar_event_Other_23) {
    (void)other, (void)argc, (void)args;
    const std::vector<Segment> segments = SegmentsOf(self);
    if (AnyPanelOpen() || segments.empty() || FlagField(self, "readonly"_held)) return result;
    // A copy keeps no `readonly` of its own: its grid span's says whether the
    // event may be moved. Otherwise a press on the copy of a read-only event
    // whose drag starts with the pointer already outside the window would
    // move that event through the copy.
    if (IsCopy(self))
        if (CInstance* grid = InstanceOf(FieldOf(self, "link_id"_held));
            grid && Exists(FieldOf(self, "link_id"_held)) && FlagField(grid, "readonly"_held))
            return result;
    for (const char* flag : {"change_start", "change_end", "change_middle"})
        SetField(self, flag, ZVRValue::Bool(false));
    CInstance* month = MonthView();
    CInstance* window = FirstInstance(kObjectMonthDayWindow);
    const bool overWindow = InWindow(window, MouseX(self), MouseY(self));
    if (overWindow && !Exists(FieldOf(self, "link_id"_held))) return result;
    CInstance* target = self;
    if (overWindow) {
        if (IsCopy(self)) return result;
        const double index = NumberField(self, "calendar_event_index"_held);
        CInstance* found = nullptr;
        ForEachWith(Num(kObjectMonthEventDayWindow), [&](CInstance* copy) {
            if (!found && NumberField(copy, "calendar_event_index"_held) == index) found = copy;
        });
        if (found) target = found;
    }
    CInstance* gestures = FirstInstance(kObjectGestures);
    const double px = NumberField(gestures, "start_pos_x"_held), py = NumberField(gestures, "start_pos_y"_held);
    const Origin o = OriginOf(self, month);
    const double dy = NumberField(target, "day_window_y_offset"_held);
    const double grab = Number(Global("event_height_max"_held)), indent = NumberField(self, "indent"_held);
    const double showMore = NumberField(month, "show_more"_held, kNoCell);
    const double first = NumberField(month, "view_start_date"_held);
    bool start = false, end = false, middle = false;
    for (const Segment& s : segments) {
        if (Hidden(self, s, month) && !(showMore != kNoCell && s.firstCell <= showMore && showMore <= s.lastCell))
            continue;
        const double top = o.y + s.top + dy;
        const bool inY = py >= top && py <= top + SpanHeight(self);
        const double left = o.x + s.left, right = o.x + s.left + s.width - indent;
        if (!s.before && inY && px >= left && px <= left + grab) start = true;
        if (!s.after && inY && px >= right - grab && px <= right) end = true;
        if (!start && !end && InSegment(self, s, o, dy, px, py)) {
            middle = true;
            const double day = first + (overWindow ? showMore : ClickCell(month, px, py));
            SetField(self, "change_from", Num(day));
        }
    }
    if (start) SetField(self, "change_start", ZVRValue::Bool(true));
    if (end) SetField(self, "change_end", ZVRValue::Bool(true));
    if (middle) SetField(self, "change_middle", ZVRValue::Bool(true));
    if ((start || end || middle) && month) SetField(month, "dragging", GridSpanOf(self));
    return result;
}

// Drop: the calendars are saved; the drag ends unless a panel is open.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_calendar_event_Other_25) {
    (void)other, (void)argc, (void)args;
    if (!AnyChange(self)) return result;
    RunScript(ktl_Script_sc_save_calendars, self);
    if (AnyPanelOpen()) return result;
    CInstance* month = MonthView();
    if (month) SetField(month, "dragging", Num(-1));
    for (const char* flag : {"change_start", "change_end", "change_middle"})
        SetField(self, flag, ZVRValue::Bool(false));
    CInstance* window = FirstInstance(kObjectMonthDayWindow);
    if (WindowVisible(window)) {
        if (month) SetField(month, "show_more", Num(kNoCell));
        Call(g_Func_event_user, {Num(kDayWindowClose)}, window);
    }
    return result;
}

namespace {

// The day under the pointer while a span is dragged: the open window's day
// over the window, else the nearest cell of the grid.
struct PointerDay {
    double day = 0;
    bool fromGrid = true;
};
PointerDay DayUnderPointer(CInstance* self, CInstance* month) {
    CInstance* window = FirstInstance(kObjectMonthDayWindow);
    const double mx = MouseX(self), my = MouseY(self), first = NumberField(month, "view_start_date"_held);
    if (InWindow(window, mx, my)) return {first + NumberField(month, "show_more"_held), false};
    return {first + NearestCell(month, mx, my), true};
}

bool Neutral(CInstance* self) {
    double calendar = 0, neutral = 0;
    return NumberOf(FieldOf(self, "calendar"_held), &calendar) && NumberOf(Global("neutral_id"_held), &neutral) &&
           calendar == neutral;
}

// The dates changed: a copy hands them to its grid span, the store row
// follows, and the month is laid out again (a neutral event takes no time
// from the plan) or re-planned.
void Changed(CInstance* self, std::initializer_list<const char*> dates) {
    if (IsCopy(self))
        if (CInstance* grid = InstanceOf(FieldOf(self, "link_id"_held)); grid && Exists(FieldOf(self, "link_id"_held)))
            for (const char* date : dates) SetField(grid, date, FieldOf(self, date));
    RunScript(ktl_Script_sc_update_event, self);
    if (Neutral(self))
        RunScript(ktl_Script_sc_ob_month_process_drawing, self);
    else
        RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
}

}  // namespace

// Drag move: the grabbed first day, whole span or last day follows the day
// under the pointer; only the first flag set acts (start, middle, end).
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_calendar_event_Other_24) {
    (void)other, (void)argc, (void)args;
    CInstance* month = MonthView();
    if (!month || !AnyChange(self)) return result;
    const PointerDay pointer = DayUnderPointer(self, month);
    const double start = NumberField(self, "start_date"_held), end = NumberField(self, "end_date"_held);
    if (FlagField(self, "change_start"_held)) {
        const double day = std::min(pointer.day, end);
        if (pointer.fromGrid && Truthy(BuiltinVariable("debug_mode"_held))) {
            const std::string line = TextOf(Call(g_Func_string, {Num(start)})) + " " +
                                     TextOf(Call(g_Func_string, {Call(g_Func_random, {Num(1)})}));
            RunScript(ktl_Script_sc_show_debug_message, self, {Text(line)});
        }
        if (day == start) return result;
        SetField(self, "start_date", Num(day));
        Changed(self, {"start_date"});
    } else if (FlagField(self, "change_middle"_held)) {
        const double shift = pointer.day - NumberField(self, "change_from"_held);
        if (shift == 0) return result;
        SetField(self, "start_date", Num(start + shift));
        SetField(self, "end_date", Num(end + shift));
        SetField(self, "change_from", Num(pointer.day));
        Changed(self, {"start_date", "end_date"});
    } else {
        const double day = std::max(pointer.day, start);
        if (day == end) return result;
        SetField(self, "end_date", Num(day));
        Changed(self, {"end_date"});
    }
    return result;
}
