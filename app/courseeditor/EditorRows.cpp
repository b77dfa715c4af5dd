// The course editor's save (user event 0) and its rows' rebuild (user
// event 3), as far as the question window's publish and shift rely on
// them: the save writes the working copy's settings and rows into the open
// course record and saves every course file; the rebuild makes each row's
// due-date picker again from `list`. The row fields and their read-back
// from the row widgets come with the editor's own widgets.
//
// Invariants: `due_date_id` has one picker per row of `list`, same index;
// a row's picker shows its due date, or "No due date" for -1.
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kObjectDatePicker = 23;
constexpr int kDueDate = 3;
constexpr double kNoDueDate = -1;

// The course settings the editor edits, under the record's names.
constexpr const char* kSettings[] = {"course_start",
                                     "course_end",
                                     "course_name",
                                     "course_description",
                                     "course_weekdays",
                                     "course_start_time",
                                     "course_end_time",
                                     "days_to_get_back_on_track",
                                     "course_assignments_per_day",
                                     "schedule_type"};

bool Exists(const ZVRValue& instance) {
    double id = -4;
    return NumberOf(instance, &id) && id != -4 && Truthy(Call(g_Func_instance_exists, {instance}));
}

ZVRValue CopyOf(const ZVRValue& row) {
    if (KIND_OF(&row) != KIND_ARRAY) return row;
    ZVRValue copy = Array({});
    for (int c = 0; c < Length(row); ++c) SetElement(copy, c, Element(row, c));
    return copy;
}

}  // namespace

// User event 0: the working copy into the open course record, then every
// course file saved.
ZVRValue& ktl_Object_ob_course_editor_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    CInstance* controller = FirstInstance(kObjectPersistent);
    const ZVRValue course = controller ? FieldOf(controller, "course_id") : ZVRValue{};
    if (Exists(course)) {
        const ZVRValue editor = Me(self);
        for (const char* name : kSettings)
            if (Truthy(Call(g_Func_variable_instance_exists, {editor, Text(name)}, self)))
                SetInstanceVariable(course, name, FieldOf(self, name));
        const ZVRValue list = FieldOf(self, "list");
        ZVRValue content = Array({});
        for (int i = 0; i < Length(list); ++i) SetElement(content, i, CopyOf(Element(list, i)));
        SetInstanceVariable(course, "course_content", content);
    }
    RunScript(ktl_Script_sc_save_courses, self);
    if (CInstance* events = FirstInstance(kObjectPersistentEvents)) Set(events, "uninitiated", ZVRValue::Bool(true));
    return result;
}

// User event 3: each row's due-date picker made again from its row.
ZVRValue& ktl_Object_ob_course_editor_Other_13(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue old = FieldOf(self, "due_date_id");
    for (int i = 0; i < Length(old); ++i)
        if (Exists(Element(old, i))) Call(g_Func_instance_destroy, {Element(old, i)}, self);
    const ZVRValue list = FieldOf(self, "list");
    ZVRValue pickers = Array({});
    for (int i = 0; i < Length(list); ++i) {
        const ZVRValue picker =
            Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kObjectDatePicker)}, self);
        const ZVRValue due = Element(Element(list, i), kDueDate);
        if (due == Num(kNoDueDate))
            SetInstanceVariable(picker, "allow_no_date_value", ZVRValue::Bool(true));
        else
            SetInstanceVariable(picker, "date", due);
        SetInstanceVariable(picker, "allow_no_date", ZVRValue::Bool(true));
        SetInstanceVariable(picker, "allow_no_date_text", Text("No due date"));
        SetInstanceVariable(picker, "color_accent", Global("accent"));
        SetInstanceVariable(picker, "draw_to_surface", Me(self));
        SetElement(pickers, i, picker);
    }
    Set(self, "due_date_id", pickers);
    return result;
}
