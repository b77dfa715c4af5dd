// Waking and putting to sleep the widgets of one row of the course editor,
// and the due-date clamp that keeps a course's due dates in row order.
// A row's widgets are placed top to bottom, each below the one above it as
// that one stands after its own layout; a deactivated widget keeps its
// state and comes back with only its place and width changed.
#include <algorithm>
#include <limits>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using namespace tovarin::courseeditor;

namespace {

constexpr double kInset = 5;
constexpr double kGap = 10;

// The widget wakes when it sleeps; null when the id names no instance
// (or one on its way out).
CInstance* Wake(const ZVRValue& id, CInstance* editor) {
    CInstance* widget = InstanceOf(id);
    if (!widget || !widget->IsAddressable()) return nullptr;
    if (!widget->IsLive()) Call(g_Func_instance_activate_object, {id}, editor);
    return widget;
}

// A sleeping widget is left as it is: a long course puts most rows to sleep
// at every pass, and they mostly sleep already.
void Sleep(CInstance* widget, const ZVRValue& id, CInstance* editor) {
    if (widget && widget->IsLive()) Call(g_Func_instance_deactivate_object, {id}, editor);
}
void Sleep(const ZVRValue& id, CInstance* editor) { Sleep(InstanceOf(id), id, editor); }

void Place(CInstance* widget, double x, double y) {
    Set(widget, "x", Num(x));
    Set(widget, "y", Num(y));
}

double Bottom(CInstance* widget) { return NumberField(widget, "y"_held) + NumberField(widget, "h"_held) + kGap; }

}  // namespace

namespace tovarin::courseeditor {

RowArrays::RowArrays(CInstance* editor)
    : title(FieldOf(editor, "title_id"_held)),
      description(FieldOf(editor, "description_id"_held)),
      tasks(FieldOf(editor, "tasks_id"_held)),
      time(FieldOf(editor, "weight_time_id"_held)),
      mark(FieldOf(editor, "weight_mark_id"_held)),
      due(FieldOf(editor, "due_date_id"_held)) {}

void ActivateRow(CInstance* editor, const RowArrays& a, int row, double top) {
    const double left = NumberField(editor, "x"_held) + kInset;
    const double width = NumberField(editor, "item_width"_held);
    const double line = Number(Global("event_height_max"_held));
    auto widget = [&](const ZVRValue& array) { return Wake(Element(array, row), editor); };

    CInstance* title = widget(a.title);
    if (title) {
        Place(title, left, top + kGap);
        Set(title, "w", Num(width - 2 * kInset));
    }
    CInstance* description = widget(a.description);
    if (description) {
        Place(description, left, top + line + 2 * kGap);
        Set(description, "w", Num(width - 2 * kInset));
    }
    CInstance* tasks = widget(a.tasks);
    if (tasks) {
        Place(tasks, left, description ? Bottom(description) : top);
        Set(tasks, "w", Num(width - 2 * kInset - line - kInset));
        const ZVRValue items = FieldOf(tasks, "ds_list_ids"_held);
        for (int j = 0; j < Length(items); ++j) Wake(Element(items, j), editor);
        Call(g_Func_event_user, {Num(kChecklistLayout)}, tasks);
    }
    CInstance* time = widget(a.time);
    if (time) Place(time, left, tasks ? Bottom(tasks) : top);
    CInstance* mark = widget(a.mark);
    if (mark) Place(mark, left, time ? Bottom(time) : top);
    CInstance* due = widget(a.due);
    if (due)
        Place(due, NumberField(editor, "x"_held) + width / 2 - NumberField(due, "w_min"_held) / 2,
              mark ? Bottom(mark) : top);
}

// The task items sleep while the checklist that lists them is still awake.
RowWidgets ResolveRow(const RowArrays& a, int row) {
    return {InstanceOf(Element(a.title, row)), InstanceOf(Element(a.description, row)),
            InstanceOf(Element(a.tasks, row)), InstanceOf(Element(a.time, row)),
            InstanceOf(Element(a.mark, row)),  InstanceOf(Element(a.due, row))};
}

void DeactivateRow(CInstance* editor, const RowArrays& a, int row) {
    DeactivateRow(editor, a, row, ResolveRow(a, row));
}

void DeactivateRow(CInstance* editor, const RowArrays& a, int row, const RowWidgets& w) {
    Sleep(w.title, Element(a.title, row), editor);
    Sleep(w.description, Element(a.description, row), editor);
    Sleep(w.time, Element(a.time, row), editor);
    Sleep(w.mark, Element(a.mark, row), editor);
    Sleep(w.due, Element(a.due, row), editor);
    const ZVRValue tasks = Element(a.tasks, row);
    CInstance* checklist = w.tasks;
    if (!checklist) return;
    const ZVRValue items = FieldOf(checklist, "ds_list_ids"_held);
    for (int j = 0; j < Length(items); ++j) Sleep(Element(items, j), editor);
    Sleep(checklist, tasks, editor);
}

}  // namespace tovarin::courseeditor

// Arguments: the row and the top of its detail area (room y).
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_course_editor_activate) {
    (void)other;
    ActivateRow(self, RowArrays(self), int(Number(Argument(argc, args, 0))), Number(Argument(argc, args, 1)));
    return Return(result, ZVRValue{});
}
TOVARIN_GLOBAL_SCRIPT(sc_course_editor_activate)

// Argument: the row.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_course_editor_deactivate) {
    (void)other;
    DeactivateRow(self, RowArrays(self), int(Number(Argument(argc, args, 0))));
    return Return(result, ZVRValue{});
}
TOVARIN_GLOBAL_SCRIPT(sc_course_editor_deactivate)

// Arguments: the proposed due date, the course record and the row. The
// nearest due dates above and below bound it, and the course's first day
// and (unless planned by hand) its last; crossed bounds give the upper.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_due_date_clamp) {
    (void)self, (void)other;
    const double date = Number(Argument(argc, args, 0));
    CInstance* course = InstanceOf(Argument(argc, args, 1));
    const int row = int(Number(Argument(argc, args, 2)));
    const ZVRValue content = FieldOf(course, "course_content"_held);
    auto due = [&](int i) { return Number(Element(Element(content, i), kDue), kNoDate); };
    double low = NumberField(course, "course_start"_held);
    for (int i = std::min(row, Length(content)) - 1; i >= 0; --i)
        if (due(i) != kNoDate) {
            low = due(i);
            break;
        }
    double high = TextOf(FieldOf(course, "schedule_type"_held)) == "manual" ? std::numeric_limits<double>::infinity()
                                                                            : NumberField(course, "course_end"_held);
    for (int i = std::max(row + 1, 0); i < Length(content); ++i)
        if (due(i) != kNoDate) {
            high = due(i);
            break;
        }
    return Return(result, Num(std::min(high, std::max(low, date))));
}
TOVARIN_GLOBAL_SCRIPT(sc_due_date_clamp)
