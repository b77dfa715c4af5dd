// The month span's copy in the open day window (`ob_month_calendar_event`
// user event 0): one single-segment span of object 47 over the window's day
// for the first segment of the span that covers it, the two linked both
// ways. And what only the copy does: it hands hover to and from its span
// (end step) and paints again in its draw event, at its own depth in front
// of the window.
//
// Invariants: a span has at most one copy, only while the window is open on
// a day it covers; a span that is not laid out gets none; after user event
// 0 the span's `link_id` names its new copy or holds -4.
#include <cmath>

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

constexpr const char* kCopyLayer = "la_10";
// In front of the window, which lies one above the layer's instances.
constexpr double kCopyRaise = 2;
constexpr double kRowGap = 2;
// The event fields a copy shows; `readonly` stays the copy's own false.
constexpr const char* kCopied[] = {
    "calendar", "calendar_event_index", "start_date", "end_date", "start_time", "end_time", "title",
    "recover",  "description"};

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_calendar_event_Other_10) {
    (void)other, (void)argc, (void)args;
    const std::vector<Segment> segments = SegmentsOf(self);
    if (segments.empty()) return result;
    SetField(self, "link_id", Num(kNoInstance));
    CInstance* month = MonthView();
    if (!month) return result;
    const double day = NumberField(month, "show_more"_held, kNoCell);
    if (day == kNoCell) return result;
    const Segment* covering = nullptr;
    for (const Segment& s : segments)
        if (s.firstCell <= day && day <= s.lastCell) {
            covering = &s;
            break;
        }
    if (!covering) return result;

    const ZVRValue made =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kCopyLayer), Num(kObjectMonthEventDayWindow)}, self);
    CInstance* copy = InstanceOf(made);
    if (!copy) return result;
    SetField(copy, "depth", Num(NumberField(copy, "depth"_held) - kCopyRaise));
    const int cell = int(day), column = cell % kColumns, week = cell / kColumns;
    const double x = NumberField(month, "x"_held), y = NumberField(month, "y"_held);
    const double w = NumberField(month, "w"_held), h = NumberField(month, "h"_held);
    const double pitch = Number(Global("event_height_min"_held)) + kRowGap;
    SetField(
        copy, "draw_array",
        Array({Array({Num(std::ceil(x + w / kColumns * column) + 1),
                      Num(y + h / kWeekRows * week + covering->row * pitch + Number(Global("event_height_max"_held))),
                      Num(w / kColumns), ZVRValue::Bool(covering->before || covering->firstCell < day),
                      ZVRValue::Bool(covering->after || covering->lastCell > day), Num(covering->row),
                      Num(covering->firstCell), Num(covering->lastCell)})}));
    for (const char* field : kCopied) SetField(copy, field, FieldOf(self, field));
    SetField(copy, "link_id", Me(self));
    SetField(self, "link_id", made);
    return result;
}

// The copy's end step: either one under the pointer lights both.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_calendar_event_day_window_Step_2) {
    (void)other, (void)argc, (void)args;
    const ZVRValue link = FieldOf(self, "link_id"_held);
    CInstance* grid = InstanceOf(link);
    if (!grid || !Exists(link)) return result;
    if (FlagField(self, "mouse_hover"_held))
        SetField(grid, "mouse_hover", ZVRValue::Bool(true));
    else if (FlagField(grid, "mouse_hover"_held))
        SetField(self, "mouse_hover", ZVRValue::Bool(true));
    return result;
}

// A copy paints again at its own depth, in front of the day window; a grid
// span lives in the month's surface and draws nothing here.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_calendar_event_Draw_0) {
    (void)other, (void)argc, (void)args;
    if (IsCopy(self)) RunScript(ktl_Object_ob_month_calendar_event_Draw_72, self);
    return result;
}
