// The calendar event strip's input: a click on empty strip space makes a new
// all-day event on the clicked day in a built-in calendar chosen by the
// account's permissions; in the week view a drag from there stretches the new
// event over the days between the press and the pointer.
//
// Invariants: no event is made while a press is banned, the details panel
// shows an event, or the pointer lies on a piece of an existing box; a drag
// moves dates only after a click of the same press made the event.
#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/sidebar/EventDetails.h"
#include "app/ui/Controls.h"

using namespace tovarin::rt;
using namespace tovarin::eventdetails;

namespace {

constexpr int kPieceLeft = 0, kPieceTop = 1, kPieceWidth = 2, kPieceNotEnd = 4;
constexpr double kNoAnchor = -1;
constexpr int kClickEvent = 11;

double Of(const ZVRValue& who, const char* name) { return Number(InstanceVariable(who, name)); }
ZVRValue FirstOf(int object) { return Call(g_Func_instance_find, {Num(object), Num(0)}); }
ZVRValue ActiveEvent() { return InstanceVariable(FirstOf(kObjectEventDetails), "active_event"); }

// The day column under the pointer; past the last column is the last day,
// left of the strip a day before the first.
double DayUnderPointer(CInstance* self) {
    const ZVRValue controller = FirstOf(kObjectDays);
    const double days = std::max(1.0, Of(controller, "days"));
    const double column =
        std::floor((MouseX(self) - NumberField(self, "x"_held)) / (NumberField(self, "w"_held) / days));
    return std::floor(Of(controller, "view_start_date") + std::min(column, days - 1));
}

// Whether the pointer lies on a drawn piece of any event box (edges count);
// a piece that holds the event's end loses its box's indent on the right.
bool OnABox(CInstance* self) {
    const double mx = MouseX(self), my = MouseY(self);
    const double left = NumberField(self, "x"_held),
                 top = NumberField(self, "y"_held) + NumberField(self, "draw_y_offset"_held);
    bool hit = false;
    ForEachWith(Num(kObjectDayEvent), [&](CInstance* box) {
        if (hit) return;
        const ZVRValue pieces = FieldOf(box, "draw_array"_held);
        const double indent = NumberField(box, "indent"_held);
        const double height = Of(FieldOf(box, "calendar"_held), "event_height");
        for (int i = 0; i < Length(pieces); ++i) {
            const ZVRValue e = Element(pieces, i);
            const double x = Number(Element(e, kPieceLeft));
            if (x == -1) break;
            const double y = Number(Element(e, kPieceTop));
            double right = x + Number(Element(e, kPieceWidth));
            if (!Truthy(Element(e, kPieceNotEnd))) right -= indent;
            if (left + x <= mx && mx <= left + right && top + y <= my && my <= top + y + height) {
                hit = true;
                return;
            }
        }
    });
    return hit;
}

// A neutral event only re-lays the shown days out; any other re-plans.
void AfterChange(CInstance* self, const ZVRValue& calendar) {
    if (Number(calendar, -1) != Number(Global("neutral_id"_held), -2))
        RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
    else
        RunScript(ktl_Script_sc_ob_day_process_drawing, self);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_top_Other_21) {
    (void)other, (void)argc, (void)args;
    if (Truthy(InstanceVariable(FirstOf(kObjectPersistent), "ban_create_new_event"))) return result;
    const bool restricted = StudentRestricted();
    if (restricted && !Permitted(kPermissionImpactful) && !Permitted(kPermissionNeutral)) return result;
    // A student whose only permission of the two is 5 makes impactful events;
    // every other permitted user neutral ones.
    const ZVRValue calendar = Global(!restricted || Permitted(kPermissionNeutral) ? "neutral_id" : "impactful_id");
    if (Exists(ActiveEvent())) return result;
    if (!tovarin::ui::PointerOnWidget(self)) return result;
    const double day = DayUnderPointer(self);
    if (OnABox(self)) return result;
    CInstance* record = InstanceOf(calendar);
    if (!record) return result;
    RunScript(ktl_Script_sc_ob_calendar_add_new, record, {Num(day)});
    SetField(self, "mouse_still_down", ZVRValue::Bool(true));
    AfterChange(self, calendar);
    return result;
}

// A drag in the week view starts as a click; the day it began on anchors it.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_top_Other_23) {
    (void)other, (void)argc, (void)args;
    if (Of(FirstOf(kObjectDays), "days") != 1) Call(g_Func_event_user, {Num(kClickEvent)}, self);
    const ZVRValue event = ActiveEvent();
    SetField(self, "original_date", Exists(event) ? InstanceVariable(event, "start_date") : Num(kNoAnchor));
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_top_Other_24) {
    (void)other, (void)argc, (void)args;
    const double anchor = NumberField(self, "original_date"_held);
    if (!FlagField(self, "mouse_still_down"_held) || anchor == kNoAnchor) return result;
    const ZVRValue event = ActiveEvent();
    if (!Exists(event)) return result;
    const double day = DayUnderPointer(self);
    SetInstanceVariable(event, "start_date", Num(std::min(day, anchor)));
    SetInstanceVariable(event, "end_date", Num(std::max(day, anchor)));
    // The re-plan reads the store: the stretched dates must be in its row.
    if (CInstance* e = InstanceOf(event)) RunScript(ktl_Script_sc_update_event, e);
    AfterChange(self, InstanceVariable(event, "calendar"));
    return result;
}
