// The calendar record `ob_calendar`: a new record is unnamed, shown and
// shared; its creator gives it its unique id.
#include "app/core/Calls.h"
#include "app/sidebar/SidebarEvents.h"

using namespace tovarin::rt;

ZVRValue& ktl_Object_ob_calendar_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue me = BuiltinVariable("id", self);
    SetInstanceVariable(me, "name", Text(""));
    SetInstanceVariable(me, "unique_id", Text(""));
    SetInstanceVariable(me, "google", ZVRValue::Bool(false));
    SetInstanceVariable(me, "show", ZVRValue::Bool(true));
    SetInstanceVariable(me, "share", ZVRValue::Bool(true));
    return result;
}
