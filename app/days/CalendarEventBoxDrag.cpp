// Dragging and resizing a calendar event box of the days view: the drag
// start (user event 13) finds what the press grabbed, every drag move (user
// event 14) moves the event's start, end or whole span to the snapped minute
// (one-day view) or day column (week view) under the pointer, and the drop
// (user event 15) saves the calendars file.
//
// Invariants: a move that changes nothing writes nothing and re-plans
// nothing; every applied move writes the box's row at once and then either
// re-plans (any calendar but the neutral one) or only lays the days out
// again, and asks the strip to repaint; a one-day event keeps at least
// `dragging_min` minutes and a start at 0 or later; the week view never puts
// the start after the end; the drop clears the drag whatever else holds.
#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/days/EventBoxGeometry.h"
#include "app/days/EventBoxPanel.h"
#include "app/days/EventBoxScripts.h"

using namespace tovarin::rt;
using namespace tovarin::days;

namespace {

// What a move reads of the strip, the controller and the globals.
struct DragView {
    StripFrame frame;
    CInstance* strip = nullptr;
    double minuteW = 0, dayW = 0, snap = 0, least = 0;
    double days = 1, firstDay = 0;
    bool schoolRange = false;
    double schoolStart = 0;
    bool OneDay() const { return days == 1; }
};

DragView ReadView() {
    DragView v;
    v.frame = ReadStrip();
    v.strip = FirstInstance(kObjectDaysTop);
    v.minuteW = NumberField(v.strip, "minute_w");
    v.dayW = NumberField(v.strip, "day_w");
    v.snap = NumberField(v.strip, "dragging_snap");
    v.least = NumberField(v.strip, "dragging_min");
    CInstance* controller = FirstInstance(kObjectDays);
    v.days = NumberField(controller, "days"_held, 1);
    v.firstDay = NumberField(controller, "view_start_date"_held);
    v.schoolRange = TextOf(Global("day_display_type"_held)) == "school";
    v.schoolStart = Number(Global("school_start_time_default"_held));
    return v;
}

void SetFlag(CInstance* self, const char* name, bool value) { SetField(self, name, ZVRValue::Bool(value)); }
void SetDragging(CInstance* strip, const ZVRValue& who) { SetField(strip, "dragging", who); }

bool SameRecord(const ZVRValue& a, const ZVRValue& b) {
    double x = 0, y = 0;
    return NumberOf(a, &x) && NumberOf(b, &y) && x == y;
}

// The row first, then the plan (or, for a neutral event, only the layout),
// then the strip's repaint, since a box never erases its old pieces.
void WriteBack(CInstance* self, CInstance* strip) {
    const EventBoxScripts& scripts = GetEventBoxScripts();
    RunScript(scripts.update, self);
    if (!SameRecord(FieldOf(self, "calendar"_held), Global("neutral_id"_held)))
        RunScript(scripts.replan, self, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
    else
        RunScript(scripts.layout, self);
    SetField(strip, "update", ZVRValue::Bool(true));
}

double Clamp(double v, double lo, double hi) { return std::min(hi, std::max(lo, v)); }

// The snapped minute under the pointer for a start or end drag.
double EdgeMinute(const DragView& v, double mx) {
    double t = SnappedMinute((mx - v.frame.x) / v.minuteW, v.snap);
    if (v.schoolRange) t += v.schoolStart;
    return t;
}

// The shown column under the pointer, kept within the shown days.
double ShownColumn(const DragView& v, double mx) { return Clamp(ColumnAt(mx, v.frame.x, v.dayW), 0, v.days - 1); }

// Returns whether the box changed.
bool MoveStart(CInstance* self, const DragView& v, double mx) {
    const double startDate = NumberField(self, "start_date"_held), endDate = NumberField(self, "end_date"_held);
    if (v.OneDay()) {
        double t = EdgeMinute(v, mx);
        const double upper =
            startDate != endDate ? kLastMinute - v.least : NumberField(self, "end_time"_held) - v.least;
        // An event shorter than the least length keeps its start at midnight
        // rather than before it.
        t = std::max(0.0, Clamp(t, 0, upper));
        if (t == NumberField(self, "start_time"_held)) return false;
        SetField(self, "start_time", Num(t));
        return true;
    }
    const double d = std::min(v.firstDay + ShownColumn(v, mx), endDate);
    if (d == startDate) return false;
    SetField(self, "start_date", Num(d));
    return true;
}

bool MoveEnd(CInstance* self, const DragView& v, double mx) {
    const double startDate = NumberField(self, "start_date"_held), endDate = NumberField(self, "end_date"_held);
    if (v.OneDay()) {
        double t = EdgeMinute(v, mx);
        const double lower = endDate != startDate ? 0 : NumberField(self, "start_time"_held) + v.least;
        t = Clamp(t, lower, kLastMinute);
        if (t == NumberField(self, "end_time"_held)) return false;
        SetField(self, "end_time", Num(t));
        return true;
    }
    const double d = std::max(v.firstDay + ShownColumn(v, mx), startDate);
    if (d == endDate) return false;
    SetField(self, "end_date", Num(d));
    return true;
}

// A time past either end of its day moves into the day, and its date by as
// many days, in one step: a stored time can be any number, and one far
// outside the day must not be walked back a day at a time. A time beyond
// the numbers (a damaged file) has no day to land in and is left as it is.
void CarryOverMidnight(CInstance* self, const char* timeName, const char* dateName) {
    const double time = NumberField(self, timeName);
    if (!std::isfinite(time)) return;
    const double days = std::floor(time / kMinutesPerDay);
    // The remainder is exact where time - days * kMinutesPerDay would round
    // out of the day for times too large to count by single minutes.
    double inDay = std::fmod(time, kMinutesPerDay);
    if (inDay < 0) inDay += kMinutesPerDay;
    SetField(self, timeName, Num(inDay));
    SetField(self, dateName, Num(NumberField(self, dateName) + days));
}

bool MoveWhole(CInstance* self, const DragView& v, double mx) {
    if (v.OneDay()) {
        // No school offset: only the difference counts.
        const double t = Clamp(SnappedMinute(std::floor((mx - v.frame.x) / v.minuteW), v.snap), 0, kLastMinute);
        const double delta = t - NumberField(self, "change_from_time"_held);
        if (delta == 0) return false;
        SetField(self, "start_time", Num(NumberField(self, "start_time"_held) + delta));
        SetField(self, "end_time", Num(NumberField(self, "end_time"_held) + delta));
        CarryOverMidnight(self, "start_time", "start_date");
        CarryOverMidnight(self, "end_time", "end_date");
        SetField(self, "change_from_time", Num(t));
        return true;
    }
    const double d = v.firstDay + ColumnAt(mx, v.frame.x, v.dayW);
    const double delta = d - NumberField(self, "change_from_date"_held);
    if (delta == 0) return false;
    SetField(self, "start_date", Num(NumberField(self, "start_date"_held) + delta));
    SetField(self, "end_date", Num(NumberField(self, "end_date"_held) + delta));
    SetField(self, "change_from_date", Num(d));
    return true;
}

// A scale of zero (a strip not laid out yet) gives no position to move to.
bool Scaled(const DragView& v) { return v.strip && (v.OneDay() ? v.minuteW > 0 : v.dayW > 0); }

}  // namespace

// Drag start: what the press grabbed, unless the box may not be dragged now.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_calendar_event_Other_23) {
    (void)other, (void)argc, (void)args;
    if (PanelShowsEvent()) return result;
    const std::vector<Piece> pieces = PiecesOf(self);
    if (pieces.empty() || FlagField(self, "readonly"_held)) return result;
    const DragView v = ReadView();
    if (!v.frame.Holds(Number(BuiltinVariable("mouse_x"_held, self)), Number(BuiltinVariable("mouse_y"_held, self))))
        return result;
    SetFlag(self, "change_start", false);
    SetFlag(self, "change_end", false);
    SetFlag(self, "change_middle", false);
    CInstance* gestures = FirstInstance(kObjectGestures);
    const double px = NumberField(gestures, "start_pos_x"_held), py = NumberField(gestures, "start_pos_y"_held);
    const Grab grab = GrabAt(v.frame, pieces, PieceHeight(self), px, py);
    if (!grab.Any()) return result;
    SetFlag(self, "change_start", grab.start);
    SetFlag(self, "change_end", grab.end);
    SetFlag(self, "change_middle", grab.middle);
    if (grab.middle && Scaled(v)) {
        if (v.OneDay())
            SetField(self, "change_from_time", Num(SnappedMinute(std::floor((px - v.frame.x) / v.minuteW), v.snap)));
        else
            SetField(self, "change_from_date", Num(v.firstDay + ColumnAt(px, v.frame.x, v.dayW)));
    }
    SetDragging(v.strip, Me(self));
    return result;
}

// Drag move: the first grabbed part, in the order start, whole, end.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_calendar_event_Other_24) {
    (void)other, (void)argc, (void)args;
    const bool start = FlagField(self, "change_start"_held), middle = FlagField(self, "change_middle"_held),
               end = FlagField(self, "change_end"_held);
    if (!start && !middle && !end) return result;
    const DragView v = ReadView();
    if (!Scaled(v)) return result;
    const double mx = Number(BuiltinVariable("mouse_x"_held, self));
    const bool changed = start ? MoveStart(self, v, mx) : middle ? MoveWhole(self, v, mx) : MoveEnd(self, v, mx);
    if (changed) WriteBack(self, v.strip);
    return result;
}

// Drop: the store already holds the moves; the file is written once.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_calendar_event_Other_25) {
    (void)other, (void)argc, (void)args;
    if (!FlagField(self, "change_start"_held) && !FlagField(self, "change_middle"_held) &&
        !FlagField(self, "change_end"_held))
        return result;
    RunScript(GetEventBoxScripts().save, self);
    // The panel cannot open during a drag; should it show an event anyway,
    // the drag still ends, so no flag outlives the button.
    SetDragging(FirstInstance(kObjectDaysTop), Num(kNotDragged));
    SetField(self, "update", ZVRValue::Bool(true));
    SetFlag(self, "change_start", false);
    SetFlag(self, "change_middle", false);
    SetFlag(self, "change_end", false);
    return result;
}
