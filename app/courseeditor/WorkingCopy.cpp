// The course editor hands its current course to the working copy on the
// controller (user event 4), so that planning can preview it unsaved.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kController = 54;

// The course record's variables the editor edits, under the same names.
constexpr const char* kFields[] = {"course_name",
                                   "course_description",
                                   "course_start",
                                   "course_end",
                                   "unique_id",
                                   "course_color",
                                   "course_weekdays",
                                   "course_start_time",
                                   "course_end_time",
                                   "days_to_get_back_on_track",
                                   "course_assignments_per_day",
                                   "schedule_type"};

}  // namespace

// User event 4: the editor's course, with its item rows as the content.
ZVRValue& ktl_Object_ob_course_editor_Other_14(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue editor = BuiltinVariable("id", self);
    CInstance* controllerInstance = FirstInstance(kController);
    if (!controllerInstance) return result;
    const ZVRValue controller = BuiltinVariable("id", controllerInstance);
    for (const char* name : kFields)
        if (Truthy(Call(g_Func_variable_instance_exists, {editor, Text(name)})))
            SetInstanceVariable(controller, name, InstanceVariable(editor, name));
    const ZVRValue rows = InstanceVariable(editor, "list");
    ZVRValue content = Array({});
    for (int i = 0; i < Length(rows); ++i) {
        const ZVRValue row = Element(rows, i);
        // Each row is copied, so that planning the copy leaves the editor's rows alone.
        ZVRValue copy = Array({});
        for (int c = 0; c < Length(row); ++c) SetElement(copy, c, Element(row, c));
        SetElement(content, i, KIND_OF(&row) == KIND_ARRAY ? copy : row);
    }
    SetInstanceVariable(controller, "course_content", content);
    return result;
}
