// The event details panel `ob_calendar_event_details`: its record, the
// placing at the mouse one step after it opens, the Step that mirrors every
// edit of its six children into the shown event at once, and the press
// outside it that closes it.
//
// Invariant: an edit reaches the event's store row in the step the widget
// reports it; a view object that vanished under the open panel (a rebuild of
// the boxes) closes the panel without any read of it.
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/sidebar/EventDetails.h"

using namespace tovarin::rt;
using namespace tovarin::eventdetails;

namespace {

constexpr double kWidthRows = 30, kWidthExtra = 50, kInitialHeightRows = 13;
constexpr double kDefaultStart = 600, kDefaultLeastEnd = 960, kDefaultLength = 60, kHalfHour = 30;

ZVRValue Bool(bool v) { return ZVRValue::Bool(v); }
ZVRValue Child(CInstance* self, const char* name) { return FieldOf(self, name); }

// Reads and clears a widget's flag.
bool Take(const ZVRValue& widget, const char* flag) {
    CInstance* w = InstanceOf(widget);
    if (!w || !FlagField(w, flag)) return false;
    SetField(w, flag, Bool(false));
    return true;
}

double EventNumber(const ZVRValue& event, const char* name) { return Number(InstanceVariable(event, name)); }

void WriteBack(const ZVRValue& event) {
    if (CInstance* e = InstanceOf(event)) RunScript(ktl_Script_sc_update_event, e);
}

// "All day" follows the event's length after a time change.
void MarkWholeDay(CInstance* self, const ZVRValue& event) {
    CInstance* box = InstanceOf(Child(self, "all_day_id"));
    if (!box) return;
    SetField(box, "value", Bool(EventNumber(event, "end_time") - EventNumber(event, "start_time") == kWholeDay));
    SetField(box, "update", Bool(true));
}

void MirrorTitle(CInstance* self, const ZVRValue& event) {
    CInstance* title = InstanceOf(Child(self, "title_id"));
    if (!title) return;
    const ZVRValue text = FieldOf(title, "text_actual"_held);
    if (text == InstanceVariable(event, "title"_held)) return;
    SetInstanceVariable(event, "title"_held, text);
    SetInstanceVariable(event, "update"_held, Bool(true));
    const ZVRValue partner = InstanceVariable(event, "link_id"_held);
    if (Exists(partner)) SetInstanceVariable(partner, "title"_held, text);
    WriteBack(event);
    SetField(self, "uninitiated", Bool(false));
}

// The description reaches the event and its row only: a partner shows no
// description, and the text does not change what is drawn in the view.
void MirrorDescription(CInstance* self, const ZVRValue& event) {
    CInstance* description = InstanceOf(Child(self, "description_id"));
    if (!description) return;
    const ZVRValue text = FieldOf(description, "text"_held);
    if (text == InstanceVariable(event, "description"_held)) return;
    SetInstanceVariable(event, "description"_held, text);
    WriteBack(event);
    SetField(self, "uninitiated", Bool(false));
}

// A changed start (or end) picker; the other end is pushed so that the event
// never ends before it starts.
void MirrorTime(CInstance* self, const ZVRValue& event, bool start) {
    const ZVRValue picker = Child(self, start ? "start_time_id" : "end_time_id");
    if (!Exists(picker)) return;
    const double minutes = PickerMinutes(picker);
    if (minutes == EventNumber(event, start ? "start_time" : "end_time")) return;
    SetInstanceVariable(event, start ? "start_time" : "end_time", Num(minutes));
    SetField(self, "uninitiated", Bool(false));
    if (EventNumber(event, "start_time") > EventNumber(event, "end_time")) {
        SetInstanceVariable(event, start ? "end_time" : "start_time", Num(minutes));
        SetPicker(Child(self, start ? "end_time_id" : "start_time_id"), minutes);
    }
    MarkWholeDay(self, event);
    WriteBack(event);
    Replan(self, event);
}

// The time a new or unticked event gets: 10:00 on another day; today, the
// next half hour from now; it ends at 16:00 at the earliest.
void DefaultTimes(const ZVRValue& event, double* start, double* end) {
    *start = kDefaultStart;
    if (EventNumber(event, "start_date") == Number(Global("today"_held))) {
        const ZVRValue now = Call(g_Func_date_current_datetime, {});
        const double hour = Number(Call(g_Func_date_get_hour, {now}));
        const double minute = Number(Call(g_Func_date_get_minute, {now}));
        *start = std::min(kLastMinute, hour * 60 + std::ceil(minute / kHalfHour) * kHalfHour);
    }
    *end = std::max(kDefaultLeastEnd, std::min(kLastMinute, *start + kDefaultLength));
}

void MirrorAllDay(CInstance* self, const ZVRValue& event) {
    const ZVRValue box = Child(self, "all_day_id");
    if (!Take(box, "change")) return;
    double start = 0, end = kLastMinute;
    const double lastStart = NumberField(self, "all_day_last_time_start"_held);
    const double lastEnd = NumberField(self, "all_day_last_time_end"_held);
    if (Truthy(InstanceVariable(box, "value"_held))) {
        SetField(self, "all_day_last_time_start", InstanceVariable(event, "start_time"_held));
        SetField(self, "all_day_last_time_end", InstanceVariable(event, "end_time"_held));
    } else if (lastStart != kNothingRemembered && lastEnd != kNothingRemembered) {
        start = lastStart, end = lastEnd;
    } else {
        DefaultTimes(event, &start, &end);
    }
    SetInstanceVariable(event, "start_time"_held, Num(start));
    SetInstanceVariable(event, "end_time"_held, Num(end));
    SetPicker(Child(self, "start_time_id"), start);
    SetPicker(Child(self, "end_time_id"), end);
    WriteBack(event);
    Replan(self, event);
    SetField(self, "uninitiated", Bool(false));
}

// "No School" moves the event between the two built-in calendars, unless a
// student lacks either permission; the refused box flips back.
void MirrorCalendarType(CInstance* self, const ZVRValue& event) {
    const ZVRValue box = Child(self, "calendar_type_id");
    if (!Exists(box) || !Truthy(InstanceVariable(box, "change"_held))) return;
    if (StudentRestricted() && !(Permitted(kPermissionImpactful) && Permitted(kPermissionNeutral))) {
        SetInstanceVariable(box, "value"_held, Bool(!Truthy(InstanceVariable(box, "value"_held))));
    } else {
        const ZVRValue impactful = Global("impactful_id"_held), neutral = Global("neutral_id"_held);
        const double calendar = EventNumber(event, "calendar");
        // Impactful goes to neutral, every other calendar to impactful.
        const ZVRValue target = calendar != Number(impactful) ? impactful : neutral;
        RunScript(ktl_Script_sc_calendar_event_change_calendars, self, {event, target});
        RunUserEvent(self, kEventConnector);
        const ZVRValue colour = InstanceVariable(InstanceVariable(event, "calendar"), "color"_held);
        for (const char* child : kChildren) SetInstanceVariable(Child(self, child), "color_accent"_held, colour);
        SetInstanceVariable(Child(self, "all_day_id"), "update"_held, Bool(true));
    }
    SetInstanceVariable(box, "change"_held, Bool(false));
}

// The view object is gone while the children still show it: the panel closes
// as a press outside would, but reads and deletes nothing of the event.
void CloseOnVanishedEvent(CInstance* self) {
    SetField(self, "uninitiated", Bool(false));
    ClosePanel(self, false);
    SetField(self, "active_event", Num(kNoInstance));
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Create_0) {
    (void)other, (void)argc, (void)args;
    const double row = Number(Global("event_height_min"_held));
    SetField(self, "w", Num(kWidthRows * row + kWidthExtra));
    SetField(self, "h_initial", Num(kInitialHeightRows * row));
    SetField(self, "h", Num(kInitialHeightRows * row));
    SetField(self, "active_event", Num(kNoInstance));
    SetField(self, "draw_array", Num(0));
    for (const char* child : kChildren) SetField(self, child, Num(kNoInstance));
    SetField(self, "all_day_last_time_start", Num(kNothingRemembered));
    SetField(self, "all_day_last_time_end", Num(kNothingRemembered));
    SetField(self, "dragging", Bool(false));
    SetField(self, "x_offset", Num(0));
    SetField(self, "y_offset", Num(0));
    SetField(self, "draw_connector", Bool(false));
    for (const char* end : {"draw_connector_x1", "draw_connector_y1", "draw_connector_x2", "draw_connector_y2"})
        SetField(self, end, Num(0));
    SetField(self, "open", Bool(false));
    SetField(self, "opened_from", Num(kNoInstance));
    SetField(self, "uninitiated", Bool(false));
    // The room's view controller may have attached itself already (the
    // room's instances are made before their Create events run).
    if (!Exists(FieldOf(self, "object"_held))) SetField(self, "object", Num(kNoInstance));
    const ZVRValue window = FieldOf(self, "object_window"_held);
    if (KIND_OF(&window) == KIND_UNDEFINED) SetField(self, "object_window", Num(-1));
    return result;
}

// One step after opening: the panel at the mouse, never above the bottom of
// the event's first line, inside the view's bounds.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Alarm_0) {
    (void)other, (void)argc, (void)args;
    const ZVRValue event = FieldOf(self, "active_event"_held);
    if (!Exists(event)) return result;
    const ZVRValue view = FieldOf(self, "object"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    const double vx = Number(InstanceVariable(view, "x"_held)), vw = Number(InstanceVariable(view, "w"_held));
    SetField(self, "x", Num(Clamp(MouseX(self) - NumberField(self, "x_offset"_held), vx, vx + vw - w)));
    const double lineTop = Number(Element(Element(InstanceVariable(event, "draw_array"_held), 0), 1));
    const double lineHeight = Number(InstanceVariable(InstanceVariable(event, "calendar"), "event_height"_held));
    const double wanted = MouseY(self) - NumberField(self, "y_offset"_held);
    const Bounds bounds = VerticalBounds(self);
    double below = 0;
    if (InDaysRoom()) {
        below = Number(InstanceVariable(Call(g_Func_instance_find, {Num(kObjectDaysTop), Num(0)}), "y"_held)) +
                lineTop + lineHeight;
    } else {
        below = Number(InstanceVariable(view, "y"_held)) - Number(InstanceVariable(view, "header_h"_held)) + lineTop +
                Number(InstanceVariable(event, "day_window_y_offset"_held)) + lineHeight;
    }
    SetField(self, "y", Num(Clamp(std::max(wanted, below), bounds.top, bounds.bottom - h)));
    RunUserEvent(self, kEventLayout);
    RunUserEvent(self, kEventConnector);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Step_0) {
    (void)other, (void)argc, (void)args;
    const ZVRValue event = FieldOf(self, "active_event"_held);
    if (!Exists(event)) {
        if (FlagField(self, "open"_held)) CloseOnVanishedEvent(self);
        return result;
    }
    if (Take(Child(self, "description_id"), "change_h")) RunUserEvent(self, kEventLayout);
    if (Take(Child(self, "description_id"), "change")) SetField(self, "uninitiated", Bool(false));
    const bool startMoved = Take(Child(self, "start_time_id"), "change_h");
    const bool endMoved = Take(Child(self, "end_time_id"), "change_h");
    if (startMoved || endMoved) {
        RunUserEvent(self, kEventLayout);
        RunUserEvent(self, kEventConnector);
    }
    const ZVRValue view = FieldOf(self, "object"_held);
    if (NumberField(self, "y"_held) + NumberField(self, "h"_held) >
        Number(InstanceVariable(view, "y"_held)) + Number(InstanceVariable(view, "h"_held))) {
        RunUserEvent(self, kEventLayout);
        RunUserEvent(self, kEventConnector);
    }
    MirrorTitle(self, event);
    MirrorDescription(self, event);
    MirrorTime(self, event, true);
    MirrorTime(self, event, false);
    MirrorAllDay(self, event);
    MirrorCalendarType(self, event);
    return result;
}

// A left press anywhere outside the panel closes it; its border counts as
// inside.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Mouse_53) {
    (void)other, (void)argc, (void)args;
    const ZVRValue event = FieldOf(self, "active_event"_held);
    if (!Exists(event)) return result;
    const double mx = MouseX(self), my = MouseY(self);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    if (x <= mx && mx <= x + NumberField(self, "w"_held) && y <= my && my <= y + NumberField(self, "h"_held))
        return result;
    SetInstanceVariable(event, "update"_held, ZVRValue::Bool(true));
    RunUserEvent(self, kEventClose);
    SetField(self, "active_event", Num(kNoInstance));
    return result;
}
