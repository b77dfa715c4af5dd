// The month grid's calendar event span `ob_month_calendar_event` and its copy
// in the day window (object 47, which inherits these events): the unlink on
// Destroy, the hover of Step, the click that opens the event details panel,
// the drag start that decides whether the first day, the last day or the
// whole span is grabbed, and the drop that saves the calendars.
//
// Invariants: a span that is not laid out (first segment value -1) ignores
// hover, clicks and drag starts; while a details panel is open clicks and
// drag starts are ignored and a drop saves but keeps the drag state; a grid
// span and its copy name each other through `link_id` or hold -4.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/month/MonthGrid.h"

using namespace tovarin::rt;
using namespace tovarin::month;

namespace {

struct Segment {
    double left = 0, top = 0, width = 0;
    bool before = false, after = false;
    double row = 0, firstCell = 0, lastCell = 0;
};

std::vector<Segment> SegmentsOf(CInstance* span) {
    std::vector<Segment> out;
    const ZVRValue rows = FieldOf(span, "draw_array");
    for (int i = 0; i < Length(rows); ++i) {
        const ZVRValue r = Element(rows, i);
        if (Number(Element(r, 0), -1) == -1 && Length(r) < 8) break;
        out.push_back({Number(Element(r, 0)), Number(Element(r, 1)), Number(Element(r, 2)), Truthy(Element(r, 3)),
                       Truthy(Element(r, 4)), Number(Element(r, 5)), Number(Element(r, 6)), Number(Element(r, 7))});
    }
    return out;
}

bool IsCopy(CInstance* span) { return ObjectOf(span) == kObjectMonthEventCopy; }

struct Origin {
    double x = 0, y = 0;
};
Origin OriginOf(CInstance* span, CInstance* month) {
    if (IsCopy(span) || !month) return {};
    return {NumberField(month, "x"), NumberField(month, "y") - NumberField(month, "header_h")};
}

double Height(CInstance* span) { return NumberField(InstanceOf(FieldOf(span, "calendar")), "event_height"); }

// The span's rectangle of a segment, ends included; `dy` is the window's slide.
bool InSegment(CInstance* span, const Segment& s, Origin o, double dy, double px, double py) {
    const double right = o.x + s.left + s.width - (s.after ? 0 : NumberField(span, "indent"));
    const double top = o.y + s.top + dy;
    return px >= o.x + s.left && px <= right && py >= top && py <= top + Height(span);
}

bool Hidden(CInstance* span, const Segment& s, CInstance* month) {
    const double k = FlagField(InstanceOf(FieldOf(span, "calendar")), "bars_only") ? 0 : 1;
    return s.row + k >= NumberField(month, "items_max_shown");
}

bool WindowVisible(CInstance* window) { return window && FlagField(window, "visible"); }
bool InWindow(CInstance* window, double px, double py) {
    if (!WindowVisible(window)) return false;
    const double x = NumberField(window, "x"), y = NumberField(window, "y");
    return px >= x && px <= x + NumberField(window, "w") && py >= y && py <= y + NumberField(window, "h");
}

// The grid span a span stands for: itself, or a copy's `link_id`.
ZVRValue GridSpanOf(CInstance* span) { return IsCopy(span) ? FieldOf(span, "link_id") : Me(span); }

bool AnyChange(CInstance* span) {
    return FlagField(span, "change_start") || FlagField(span, "change_middle") || FlagField(span, "change_end");
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_calendar_event_Destroy_0) {
    (void)other, (void)argc, (void)args;
    const ZVRValue link = FieldOf(self, "link_id");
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
        SetField(self, "day_window_y_offset", Num(NumberField(window, "y") - NumberField(window, "y_start")));
    const bool was = FlagField(self, "mouse_hover");
    bool hover = false;
    const double mx = MouseX(self), my = MouseY(self);
    if (IsCopy(self) || !InWindow(window, mx, my)) {
        const Origin o = OriginOf(self, MonthView());
        const double dy = NumberField(self, "day_window_y_offset");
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
    const double dy = NumberField(self, "day_window_y_offset");
    for (size_t i = 0; i < segments.size(); ++i) {
        if (copy ? !WindowVisible(window) : Hidden(self, segments[i], month)) continue;
        if (!copy && InWindow(window, mx, my)) break;
        if (!InSegment(self, segments[i], o, dy, mx, my)) continue;
        const ZVRValue grid = GridSpanOf(self), me = Me(self);
        ForEachWith(Num(kObjectCalendarEventDetails), [&](CInstance* panel) {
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
    if (AnyPanelOpen() || segments.empty() || FlagField(self, "readonly")) return result;
    for (const char* flag : {"change_start", "change_end", "change_middle"})
        SetField(self, flag, ZVRValue::Bool(false));
    CInstance* month = MonthView();
    CInstance* window = FirstInstance(kObjectMonthDayWindow);
    const bool overWindow = InWindow(window, MouseX(self), MouseY(self));
    if (overWindow && !Exists(FieldOf(self, "link_id"))) return result;
    CInstance* target = self;
    if (overWindow) {
        if (IsCopy(self)) return result;
        const double index = NumberField(self, "calendar_event_index");
        CInstance* found = nullptr;
        ForEachWith(Num(kObjectMonthEventCopy), [&](CInstance* copy) {
            if (!found && NumberField(copy, "calendar_event_index") == index) found = copy;
        });
        if (found) target = found;
    }
    CInstance* gestures = FirstInstance(kObjectGestures);
    const double px = NumberField(gestures, "start_pos_x"), py = NumberField(gestures, "start_pos_y");
    const Origin o = OriginOf(self, month);
    const double dy = NumberField(target, "day_window_y_offset");
    const double grab = Number(Global("event_height_max")), indent = NumberField(self, "indent");
    const double showMore = NumberField(month, "show_more", kNoCell);
    const double first = NumberField(month, "view_start_date");
    bool start = false, end = false, middle = false;
    for (const Segment& s : segments) {
        if (Hidden(self, s, month) && !(showMore != kNoCell && s.firstCell <= showMore && showMore <= s.lastCell))
            continue;
        const double top = o.y + s.top + dy;
        const bool inY = py >= top && py <= top + Height(self);
        const double left = o.x + s.left, right = o.x + s.left + s.width - indent;
        if (!s.before && inY && px >= left && px <= left + grab) start = true;
        if (!s.after && inY && px >= right - grab && px <= right) end = true;
        if (!start && !end && InSegment(self, s, o, dy, px, py)) {
            middle = true;
            double day = first + showMore;
            if (!overWindow) {
                const double mw = NumberField(month, "w"), mh = NumberField(month, "h");
                const double c = std::min(std::floor((px - NumberField(month, "x")) / (mw / kColumns)), 6.0);
                const double r = std::floor((py - NumberField(month, "y")) / (mh / kWeekRows));
                day = first + std::min(c + kColumns * r, double(kCells - 1));
            }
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
