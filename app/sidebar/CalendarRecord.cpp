// The calendar record `ob_calendar`: a new record is unnamed, uncoloured,
// shown and shared, not yet placed in the sidebar (`order` -1) and drawn with
// two-line items; its creator gives it its unique id. The two heights follow
// the font: `sc_fonts_set` recomputes them with the same formulas.
#include "app/core/Calls.h"
#include "app/sidebar/SidebarEvents.h"

using namespace tovarin::rt;

ZVRValue& ktl_Object_ob_calendar_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue me = BuiltinVariable("id"_held, self);
    SetInstanceVariable(me, "order", Num(-1));
    SetInstanceVariable(me, "color", Num(0));
    SetInstanceVariable(me, "bars_only", ZVRValue::Bool(false));
    const double bar = Number(Global("event_height_min"_held));
    SetInstanceVariable(me, "event_height_bar", Num(bar));
    SetInstanceVariable(me, "event_height_original", Num(bar * 2 + 2));
    SetInstanceVariable(me, "event_height", Num(bar * 2 + 2));
    SetInstanceVariable(me, "name", Text(""));
    SetInstanceVariable(me, "unique_id", Text(""));
    SetInstanceVariable(me, "google", ZVRValue::Bool(false));
    SetInstanceVariable(me, "show", ZVRValue::Bool(true));
    SetInstanceVariable(me, "share", ZVRValue::Bool(true));
    return result;
}
