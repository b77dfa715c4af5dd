// The view tabs `ob_view_picker`, as far as the course editor relies on
// them: the page shown, the list buttons of the Edit page and its
// "Allow changes to modify completed assignments" box (none until the page
// makes them), and Alarm 0, which removes the editor one step after its
// page was left. The tabs' pages, drawing and input come with their screen.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"

using namespace tovarin::rt;
using namespace tovarin::courseeditor;

ZVRValue& ktl_Object_ob_view_picker_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    for (const char* id : {"expand_all_button_id", "collapse_all_button_id", "add_item_button_id", "publish_button_id",
                           "course_change_past_id"})
        Set(self, id, Num(kNoInstance));
    return result;
}

ZVRValue& ktl_Object_ob_view_picker_Alarm_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    ForEachInstance(kObjectCourseEditor,
                    [&](const ZVRValue& editor) { Call(g_Func_instance_destroy, {editor}, self); });
    return result;
}
