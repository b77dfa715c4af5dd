// The days view's course-work blocks, as far as the scheduler builds them:
// their defaults, their task list and the drag they hand on when a re-plan
// replaces them.
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

// Sets up the state that the Draw Begin painting reads, and releases it when a block goes. Create
// gives a block its surface, its cleared item fields and a separate task-list instance that points
// back to it. The partial block runs the same Create, then drops the list, so its Destroy has just
// the surface to free.
ZVRValue Field(CInstance* self, const char* name) { return InstanceVariable(Me(self), name); }

void FreeSurface(CInstance* self) {
    const ZVRValue surface = Field(self, "surface");
    // Surfaces are volatile and can vanish on their own, so the handle is tested before it is
    // freed.
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface});
}

}  // namespace

ZVRValue& ktl_Object_ob_day_course_event_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // A one-pixel placeholder; KeepSurface resizes it once the block has a real size.
    Set(self, "surface", Call(g_Func_surface_create, {Num(1), Num(1)}));
    Set(self, "start_date", Num(-1));
    Set(self, "time_weight", Num(0));
    Set(self, "time_array", Num(0));
    Set(self, "title", Text(""));
    Set(self, "description", Text(""));
    Set(self, "mouse_hover", ZVRValue::Bool(false));
    double dayWidth = 0;
    if (CInstance* area = FirstInstance(kObjectDaysBottom))
        dayWidth = Number(InstanceVariable(BuiltinVariable("id"_held, area), "day_w"), 0);
    // A day_w of 200 gives 190; without an area the width is -10, which Side later clamps to one
    // pixel.
    Set(self, "w", Num(dayWidth - 10));
    Set(self, "h", Num(0));
    Set(self, "h_old", Num(0));
    Set(self, "course", Num(-1));
    Set(self, "course_item", Num(-1));
    Set(self, "line", Array({}));
    // Raised so that the first Draw Begin paints the card.
    Set(self, "update", ZVRValue::Bool(true));
    Set(self, "change", ZVRValue::Bool(false));
    const ZVRValue tasks =
        Call(g_Func_instance_create_layer,
             {BuiltinVariable("x"_held, self), BuiltinVariable("y"_held, self), Text("la_10"), Num(kObjectTaskList)});
    SetInstanceVariable(tasks, "day_course_event_id", Me(self));
    SetInstanceVariable(tasks, "h_max", BuiltinVariable("infinity"_held));
    Set(self, "tasks_id", tasks);
    Set(self, "time_to_spend", Num(0));
    return result;
}

ZVRValue& ktl_Object_ob_day_course_event_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // With change unset, course_drag keeps whatever it held before.
    if (Truthy(Field(self, "change")))
        SetGlobal("course_drag", Array({Field(self, "course"), Field(self, "course_item")}));
    FreeSurface(self);
    const ZVRValue tasks = Field(self, "tasks_id");
    if (InstanceOf(tasks)) Call(g_Func_instance_destroy, {tasks}, self);
    return result;
}

ZVRValue& ktl_Object_ob_day_course_event_partial_Create_0(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                          ZVRValue** args) {
    ktl_Object_ob_day_course_event_Create_0(self, other, result, argc, args);
    const ZVRValue tasks = Field(self, "tasks_id");
    if (InstanceOf(tasks)) Call(g_Func_instance_destroy, {tasks}, self);
    Set(self, "tasks_id", Num(-4));
    // Paint reads a partial block's progress from the block itself, a full one's from its task
    // list, so the field must exist here.
    Set(self, "ds_progress_string", Text(""));
    return result;
}

// A partial block never carries a drag over.
ZVRValue& ktl_Object_ob_day_course_event_partial_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                           ZVRValue**) {
    FreeSurface(self);
    return result;
}
