// The view tabs' Alarm 0, which removes the course editor one step after its
// page was left (the tabs' Create is in ViewPicker.cpp). The tabs' pages,
// drawing and input come with their screen.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"

using namespace tovarin::rt;
using namespace tovarin::courseeditor;

ZVRValue& ktl_Object_ob_view_picker_Alarm_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    ForEachInstance(kObjectCourseEditor,
                    [&](const ZVRValue& editor) { Call(g_Func_instance_destroy, {editor}, self); });
    return result;
}
