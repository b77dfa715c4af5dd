// The course editor's keyboard and the upkeep of its row widgets: Tab and
// Shift+Tab walk the focus through the text fields of the open rows (name,
// description, then the tasks), user event 5 fits the fields to the
// editor's width and user event 7 removes every row widget.
//
// Invariants: only open rows take part in the focus order, counters and
// date pickers never; there is no wrap at either end; the field left loses
// its focus and selection at once, the field entered takes the focus one
// step later (alarm 1), so between the two neither is active.
#include <vector>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"

using namespace tovarin::rt;
using namespace tovarin::courseeditor;

namespace {

constexpr double kKeyShift = 16;
constexpr double kFieldInset = 10;
constexpr int kFocusAlarm = 1;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

bool Open(CInstance* self, int i) { return Number(Element(FieldOf(self, "dropdown"_held), i)) != 0; }
bool Active(const ZVRValue& id) { return FlagField(InstanceOf(id), "active"); }
ZVRValue Tasks(const RowArrays& a, int i) { return InstanceVariable(Element(a.tasks, i), "ds_list_ids"); }

void Leave(const ZVRValue& id) {
    ForEachWith(id, [](CInstance* field) {
        Set(field, "active", Bool(false));
        Set(field, "cursor_position_1", Num(0));
        Set(field, "cursor_position_2", Num(0));
        Set(field, "update", Bool(true));
    });
}

void Focus(CInstance* self, const ZVRValue& target, int row) {
    Set(self, "active_instance", target);
    Set(self, "active_index", Num(row));
    Call(g_Func_instance_activate_object, {target}, self);
    SetAlarm(self, kFocusAlarm, 1);
}

void Move(CInstance* self, const ZVRValue& from, const ZVRValue& to, int row) {
    Leave(from);
    Focus(self, to, row);
}

void Forward(CInstance* self, const RowArrays& a, int rows) {
    for (int i = 0; i < rows; ++i) {
        if (!Open(self, i)) continue;
        if (Active(Element(a.title, i))) return Move(self, Element(a.title, i), Element(a.description, i), i);
        const ZVRValue tasks = Tasks(a, i);
        const int n = Length(tasks);
        // A checklist always holds a field; one without leaves the focus.
        if (Active(Element(a.description, i))) {
            if (n > 0) Move(self, Element(a.description, i), Element(tasks, 0), i);
            return;
        }
        for (int j = 0; j < n; ++j) {
            if (!Active(Element(tasks, j))) continue;
            if (j + 1 < n) return Move(self, Element(tasks, j), Element(tasks, j + 1), i);
            for (int k = i + 1; k < rows; ++k)
                if (Open(self, k)) return Move(self, Element(tasks, j), Element(a.title, k), k);
            return;
        }
    }
}

void Backward(CInstance* self, const RowArrays& a, int rows) {
    for (int i = rows - 1; i >= 0; --i) {
        if (!Open(self, i)) continue;
        const ZVRValue tasks = Tasks(a, i);
        for (int j = Length(tasks) - 1; j >= 0; --j) {
            if (!Active(Element(tasks, j))) continue;
            if (j == 0) return Move(self, Element(tasks, j), Element(a.description, i), i);
            return Move(self, Element(tasks, j), Element(tasks, j - 1), i);
        }
        if (Active(Element(a.description, i))) return Move(self, Element(a.description, i), Element(a.title, i), i);
        if (Active(Element(a.title, i))) {
            for (int k = i - 1; k >= 0; --k) {
                if (!Open(self, k)) continue;
                const ZVRValue last = Tasks(a, k);
                if (Length(last) > 0) Move(self, Element(a.title, i), Element(last, Length(last) - 1), k);
                return;
            }
            return;
        }
    }
}

}  // namespace

// Tab: the next field of the open rows; Shift+Tab the one before.
ZVRValue& ktl_Object_ob_course_editor_KeyPress_9(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const bool back = Truthy(Call(g_Func_keyboard_check, {Num(kKeyShift)}, self));
    Set(self, "shift_action", Bool(back));
    const RowArrays a(self);
    const int rows = Length(FieldOf(self, "list"_held));
    if (back)
        Backward(self, a, rows);
    else
        Forward(self, a, rows);
    return result;
}

// User event 5: the rows' text fields fit the item width. A sleeping
// checklist keeps its width (it is reached through `with`); name and
// description fields are set directly, asleep or not.
ZVRValue& ktl_Object_ob_course_editor_Other_15(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue width = Num(NumberField(self, "item_width"_held) - kFieldInset);
    const RowArrays a(self);
    for (int i = 0; i < Length(a.title); ++i)
        if (CInstance* title = InstanceOf(Element(a.title, i))) Set(title, "w", width);
    for (int i = 0; i < Length(a.description); ++i)
        if (CInstance* description = InstanceOf(Element(a.description, i))) {
            Set(description, "w", width);
            Set(description, "update", Bool(true));
        }
    for (int i = 0; i < Length(a.tasks); ++i)
        ForEachWith(Element(a.tasks, i), [&](CInstance* checklist) { Set(checklist, "w", width); });
    return result;
}

// User event 7: every row widget destroyed, sleeping ones woken first; the
// id arrays stay as they are.
ZVRValue& ktl_Object_ob_course_editor_Other_17(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    for (int i = 0; i < Length(FieldOf(self, "list"_held)); ++i) {
        RunScript(ktl_Script_sc_course_editor_activate, self, {Num(i), Num(0)});
        const RowArrays a(self);
        for (const ZVRValue* ids : {&a.title, &a.description, &a.tasks, &a.time, &a.mark, &a.due})
            ForEachWith(Element(*ids, i), [&](CInstance* widget) { Call(g_Func_instance_destroy, {}, widget); });
    }
    return result;
}
