// The generator's preview turned into the open course's items: every row
// of the course's editing copy is replaced by one row per previewed
// assignment, without due date, progress, completion or grade, and the
// course room goes to its "Edit" page.
//
// Invariants: a generated row has all fourteen values; its task list and
// its progress list have the same number of entries (one false per task).
#include <cstdlib>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/generator/TaskText.h"

using namespace tovarin::rt;

namespace {

constexpr double kPageEdit = 0;
constexpr double kTabsBuildPage = 1;
constexpr double kNone = -1;
constexpr int kTaskField = 2;

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_button_generate_assignmnets) {
    (void)other, (void)argc, (void)args;
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!controller) return result;
    ForEachInstance(kObjectViewPicker, [&](const ZVRValue& tabsId) {
        CInstance* tabs = InstanceOf(tabsId);
        // Without a preview there is nothing to generate from: the course
        // keeps its rows rather than losing them to an empty list.
        CInstance* preview = InstanceOf(FieldOf(tabs, "assignment_preview_id"_held));
        if (!preview) return;
        const ZVRValue rows = FieldOf(preview, "list"_held);
        const ZVRValue tasks = FieldOf(preview, "list_tasks_no_wrap"_held);
        ZVRValue content = Array({});
        ZVRValue dropdown = Array({});
        const ZVRValue scratch = Call(g_Func_ds_list_create, {}, self);
        for (int i = 0; i < Length(rows); ++i) {
            const ZVRValue p = Element(rows, i);
            tovarin::generator::AddTaskParts(scratch, TextOf(Element(Element(tasks, i), kTaskField)));
            const tovarin::generator::TaskLists lists = tovarin::generator::WriteTaskLists(scratch);
            SetElement(content, i,
                       Array({Element(p, 0), Element(p, 1), Num(NumberIn(Element(p, 3))), Num(kNone),
                              Num(NumberIn(Element(p, 4))), lists.progress, Num(kNone), Num(0), Text(""), Num(kNone),
                              lists.tasks, Num(0), Num(0), Num(0)}));
            SetElement(dropdown, i, Num(0));
        }
        Call(g_Func_ds_list_destroy, {scratch}, self);
        Set(controller, "course_content", content);
        Set(controller, "dropdown", Length(rows) > 0 ? dropdown : Num(0));
        Set(controller, "load_course_from_temporary", ZVRValue::Bool(true));
        Set(tabs, "selection_was", FieldOf(tabs, "selection"_held));
        Set(tabs, "selection", Num(kPageEdit));
        Call(g_Func_event_user, {Num(kTabsBuildPage)}, tabs);
    });
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_button_generate_assignmnets)
