// The course editor's scratch copy on the persistent controller (user event
// 4): the settings and every row as the widgets show them, the row heights
// and the course's colour, so that an editor built again after another page
// (or the planning preview of the end date) sees the unsaved state.
// Nothing is saved to disk and no row is woken.
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"

using namespace tovarin::rt;
using namespace tovarin::courseeditor;

namespace {

constexpr const char* kFirst[] = {"course_name", "course_description", "course_start", "course_end"};
constexpr const char* kThen[] = {"course_weekdays",           "course_start_time",          "course_end_time",
                                 "days_to_get_back_on_track", "course_assignments_per_day", "schedule_type"};

// The checklist's names as its task fields hold them now, chips as shown.
void RefreshNames(CInstance* self, CInstance* tasks) {
    if (!tasks) return;
    const ZVRValue names = Call(g_Func_ds_list_create, {}, self);
    const ZVRValue items = FieldOf(tasks, "ds_list_ids"_held);
    for (int j = 0; j < Length(items); ++j)
        Call(g_Func_ds_list_add, {names, FieldOf(InstanceOf(Element(items, j)), "text")}, self);
    Set(tasks, "ds_list_string", Call(g_Func_ds_list_write, {names}, self));
    Call(g_Func_ds_list_destroy, {names}, self);
    Set(tasks, "change", ZVRValue::Bool(true));
}

}  // namespace

ZVRValue& ktl_Object_ob_course_editor_Other_14(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    CInstance* controller = Controller();
    if (!controller) return result;
    CInstance* record = InstanceOf(FieldOf(controller, "course_id"_held));
    Set(controller, "load_course_from_temporary", ZVRValue::Bool(true));
    for (const char* name : kFirst) Set(controller, name, FieldOf(self, name));
    if (record) Set(controller, "course_color", FieldOf(record, "color"_held));
    for (const char* name : kThen) Set(controller, name, FieldOf(self, name));
    // Due dates are limited to the dates last saved; an editor with no saved
    // course behind it limits them to its own.
    CInstance* dates = record ? record : self;
    const double start = NumberField(dates, "course_start"_held), end = NumberField(dates, "course_end"_held);
    const ZVRValue dropdown = FieldOf(self, "dropdown"_held);
    ZVRValue content = Array({}), heights = Array({});
    for (int i = 0; i < Length(FieldOf(self, "list"_held)); ++i) {
        RefreshNames(self, InstanceOf(Element(FieldOf(self, "tasks_id"_held), i)));
        SetElement(content, i, ReadBackRow(self, i, start, end, nullptr));
        SetElement(heights, i, Element(dropdown, i));
    }
    Set(controller, "course_content", content);
    Set(controller, "dropdown", heights);
    return result;
}
