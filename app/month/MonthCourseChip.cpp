// The month view's course-work chip, as far as the scheduler builds it: its
// defaults and the drag it hands on when a re-plan replaces it.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

ZVRValue& ktl_Object_ob_month_course_event_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "w", Num(0));
    Set(self, "h", Num(0));
    Set(self, "start_date", Num(-1));
    Set(self, "title", Text(""));
    Set(self, "course", Num(-1));
    Set(self, "course_item", Num(-1));
    Set(self, "change", ZVRValue::Bool(false));
    return result;
}

ZVRValue& ktl_Object_ob_month_course_event_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue me = Me(self);
    if (Truthy(InstanceVariable(me, "change")))
        SetGlobal("course_drag", Array({InstanceVariable(me, "course"), InstanceVariable(me, "course_item")}));
    return result;
}
