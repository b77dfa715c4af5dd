// The task checklist of a course-work block, as far as the blocks need it:
// its fields, and its height measured from its tasks.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

ZVRValue& ktl_Object_ob_course_event_details_list_of_tasks_Create_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                    ZVRValue**) {
    Set(self, "w", Num(0));
    Set(self, "h", Num(0));
    Set(self, "surface", Num(-1));
    Set(self, "update", ZVRValue::Bool(true));
    Set(self, "day_course_event_id", Num(-4));
    Set(self, "h_max", BuiltinVariable("infinity"));
    Set(self, "scrollbar_id", Num(-4));
    Set(self, "ds_list_ids", Array({}));
    Set(self, "ds_list_string", Text(""));
    Set(self, "ds_progress_string", Text(""));
    return result;
}

// Measures the list: one line per task.
ZVRValue& ktl_Object_ob_course_event_details_list_of_tasks_Other_12(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                    ZVRValue**) {
    const ZVRValue text = InstanceVariable(Me(self), "ds_list_string");
    int tasks = 0;
    if (!TextOf(text).empty()) {
        const ZVRValue list = Call(g_Func_ds_list_create, {});
        Call(g_Func_ds_list_read, {list, text});
        tasks = int(Number(Call(g_Func_ds_list_size, {list})));
        Call(g_Func_ds_list_destroy, {list});
    }
    Set(self, "h", Num(tasks * Number(Global("event_height_max"), 0)));
    return result;
}
