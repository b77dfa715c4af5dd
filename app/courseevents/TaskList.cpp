// The task checklist `ob_course_event_details_list_of_tasks` of one
// course-work item: one check box per task, the unticked tasks first and the
// ticked ones after them, each group in list order. It serves the details
// panel of the month view, the days view's blocks and the catch-up rows.
// This unit holds its life cycle, the rebuild from the two list texts, the
// layout of its boxes and the scroll bar it adds when taller than `h_max`.
//
// Invariants: after a rebuild `tasks_uncompleted` and `tasks_completed` hold
// every task index once, each ascending; `checkbox_list` holds one box per
// task in that order, each showing its task's flag. Lists of unequal length
// read as equal: the progress is padded with false or cut to the tasks.
#include "app/courseevents/TaskList.h"

#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseevents/CourseEvents.h"
#include "app/text/TextMeasure.h"
#include "app/text/WordWrap.h"

using namespace tovarin::rt;
using namespace tovarin::courseevents;

namespace {

constexpr double kTaskGap = 5;
constexpr double kTextIndent = 5;
constexpr double kScrollbarRoom = 20;
constexpr double kDefaultLines = 12;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

// The scroll bar's wrap: narrower while one stands beside the list.
double WrapWidth(CInstance* self, bool forBar) {
    const double w = NumberField(self, "w"_held) - Ehm() - kTextIndent;
    return forBar && Active(FieldOf(self, "scrollbar_id"_held)) ? w - kScrollbarRoom : w;
}

// A task's text as a string, the list's font set to measure it with.
ZVRValue InTheListsFont(const ZVRValue& text) {
    SetDrawFont(Global("font_main"_held));
    return KIND_OF(&text) == KIND_STRING ? text : Call(g_Func_string, {text});
}

// The line count WrapLines gives, without leaving the lines on the list:
// the layout needs only the count, and every wrap left there is three new
// arrays (the lines, one entry per line, the links) for the collector to
// keep and visit, three wraps for every list in every repaint of the area.
// The drawing wraps each task again right before it draws its lines.
int WrappedLineCount(const ZVRValue& text, double width) {
    const ZVRValue shown = InTheListsFont(text);
    const tovarin::text::Wrapped wrapped =
        tovarin::text::WrapWithLinks(TextOf(shown), width, true, tovarin::text::CurrentFontWidths());
    return std::max(1, int(wrapped.lines.size()));
}

// The content height of the tasks wrapped at the width.
double ContentHeight(const std::vector<ZVRValue>& tasks, double width) {
    double total = 0;
    for (const ZVRValue& task : tasks) total += WrappedLineCount(task, width) * Ehm() + kTaskGap;
    return total - kTaskGap + 1;
}

// The same value for certain: numbers and other plain values bit for bit,
// texts by their characters. Anything else counts as different.
bool Identical(const ZVRValue& a, const ZVRValue& b) {
    if (KIND_OF(&a) == KIND_STRING && KIND_OF(&b) == KIND_STRING) return TextOf(a) == TextOf(b);
    return KIND_OF(&a) != KIND_STRING && KIND_OF(&a) != KIND_ARRAY && SameValueBits(a, b);
}

// Stores the values as the list's array `name` unless it holds exactly them
// already. A repaint of the days view rebuilds every list from the same
// texts: a new array each time is a new object for the collector, and the
// write moves the list's change stamp, which its readers' kept records watch.
void KeepArray(CInstance* self, const FieldName& name, const std::vector<ZVRValue>& values) {
    const RValue* held = OwnField(self, name);
    bool same =
        held && KIND_OF(held) == KIND_ARRAY && Length(*static_cast<const ZVRValue*>(held)) == int(values.size());
    for (size_t i = 0; same && i < values.size(); ++i)
        same = Identical(values[i], ElementInPlace(*static_cast<const ZVRValue*>(held), int(i)));
    if (same) return;
    ZVRValue out = Array({});
    for (size_t i = 0; i < values.size(); ++i) SetElement(out, int(i), values[i]);
    SetField(self, name, out);
}

std::vector<ZVRValue> IndexValues(const std::vector<int>& indices) {
    std::vector<ZVRValue> out;
    out.reserve(indices.size());
    for (int i : indices) out.push_back(Num(i));
    return out;
}

const FieldName kTasksText("tasks_text"), kTasksOpen("tasks_uncompleted"), kTasksDone("tasks_completed");

void DestroyBoxes(CInstance* self) {
    const ZVRValue boxes = FieldOf(self, "checkbox_list"_held);
    for (int i = 0; i < Length(boxes); ++i) Destroy(Element(boxes, i));
}

}  // namespace

namespace tovarin::courseevents {

std::vector<ZVRValue> ReadList(const ZVRValue& text) {
    std::vector<ZVRValue> out;
    if (KIND_OF(&text) != KIND_STRING || TextOf(text).empty()) return out;
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    Call(g_Func_ds_list_read, {list, text});
    const int size = int(Number(Call(g_Func_ds_list_size, {list})));
    for (int i = 0; i < size; ++i) out.push_back(Call(g_Func_ds_list_find_value, {list, Num(i)}));
    Call(g_Func_ds_list_destroy, {list});
    return out;
}

std::vector<ZVRValue> Tasks(CInstance* list) {
    std::vector<ZVRValue> tasks = ReadList(FieldOf(list, "ds_list_string"_held));
    if (tasks.empty()) tasks.push_back(Text(""));
    return tasks;
}

std::vector<bool> Progress(CInstance* list, size_t count) {
    const std::vector<ZVRValue> flags = ReadList(FieldOf(list, "ds_progress_string"_held));
    std::vector<bool> done(count, false);
    for (size_t i = 0; i < count && i < flags.size(); ++i) done[i] = Number(flags[i], 0) == 1;
    return done;
}

int WrapLines(CInstance* list, const ZVRValue& text, double width) {
    const ZVRValue shown = InTheListsFont(text);
    RunScript(ktl_Script_sc_text_multiline, list, {shown, Num(width), Bool(true)});
    return std::max(1, Length(FieldOf(list, "line"_held)));
}

ZVRValue HostItemHolder(CInstance* list) {
    if (Room(list) == kRoomMonth) {
        CInstance* panel = Panel();
        return panel ? FieldOf(panel, "active_event"_held) : Num(kNoInstance);
    }
    return FieldOf(list, "day_course_event_id"_held);
}

ZVRValue HostCourse(CInstance* list) {
    const ZVRValue holder = HostItemHolder(list);
    CInstance* host = InstanceOf(holder);
    return host ? FieldOf(host, "course"_held) : Num(kNoInstance);
}

}  // namespace tovarin::courseevents

ZVRValue& ktl_Object_ob_course_event_details_list_of_tasks_Create_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                    ZVRValue**) {
    SetField(self, "ds_list_string", Global("one_blank_entry_ds_list_string"_held));
    SetField(self, "ds_progress_string", Global("one_blank_entry_ds_list_string"_held));
    SetField(self, "tasks_text", Array({}));
    SetField(self, "tasks_uncompleted", Array({}));
    SetField(self, "tasks_completed", Array({}));
    SetField(self, "checkbox_list", Array({}));
    SetField(self, "checkbox_list_length", Num(0));
    SetField(self, "w", Num(1));
    SetField(self, "h", Num(1));
    SetField(self, "h_max", Num(Ehm() * kDefaultLines));
    SetField(self, "surface_total_h", Num(0));
    SetField(self, "draw_y_offset", Num(0));
    SetField(self, "scrollbar_id", Num(kNoInstance));
    SetField(self, "surface", Num(-1));
    SetField(self, "update", Bool(true));
    SetField(self, "hover", Bool(false));
    SetField(self, "paint_count", Num(0));
    SetField(self, "boxes_drawn", Bool(false));
    SetField(self, "course_color", Global("primary"_held));
    SetField(self, "line", Array({}));
    SetField(self, "line_links", Array({}));
    SetField(self, "day_course_event_id", Num(kNoInstance));
    SetField(self, "done_all", Bool(false));
    SetField(self, "change", Bool(false));
    SetField(self, "ds_list_ids", Array({}));
    return result;
}

ZVRValue& ktl_Object_ob_course_event_details_list_of_tasks_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                     ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface});
    DestroyBoxes(self);
    Destroy(FieldOf(self, "scrollbar_id"_held));
    return result;
}

// User event 0: each box at the top-left corner of its task, from the
// scroll offset down, unticked tasks first.
ZVRValue& ktl_Object_ob_course_event_details_list_of_tasks_Other_10(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                    ZVRValue**) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held), width = WrapWidth(self, false);
    double top = NumberField(self, "draw_y_offset"_held);
    const ZVRValue boxes = FieldOf(self, "checkbox_list"_held), texts = FieldOf(self, "tasks_text"_held);
    const ZVRValue open = FieldOf(self, "tasks_uncompleted"_held), done = FieldOf(self, "tasks_completed"_held);
    int k = 0;
    for (const ZVRValue& group : {open, done}) {
        for (int i = 0; i < Length(group); ++i, ++k) {
            if (CInstance* box = InstanceOf(Element(boxes, k))) {
                SetField(box, "x", Num(x));
                SetField(box, "y", Num(y + top));
            }
            top += WrappedLineCount(Element(texts, int(Number(Element(group, i)))), width) * Ehm() + kTaskGap;
        }
    }
    return result;
}

// User event 1: the tasks and their flags read again; the boxes stay when
// their number does not change and take the values of their new places.
ZVRValue& ktl_Object_ob_course_event_details_list_of_tasks_Other_11(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                    ZVRValue**) {
    const std::vector<ZVRValue> tasks = Tasks(self);
    KeepArray(self, kTasksText, tasks);

    const double total = ContentHeight(tasks, WrapWidth(self, true));
    SetField(self, "surface_total_h", Num(total));
    SetField(self, "h", Num(std::min(total, NumberField(self, "h_max"_held))));
    if (CInstance* bar =
            Active(FieldOf(self, "scrollbar_id"_held)) ? InstanceOf(FieldOf(self, "scrollbar_id"_held)) : nullptr) {
        SetField(bar, "h", FieldOf(self, "h"_held));
        SetField(bar, "x", Num(NumberField(self, "x"_held) + NumberField(self, "w"_held)));
        SetField(bar, "y", FieldOf(self, "y"_held));
        UserEvent(bar, 0);
    }

    const std::vector<bool> flags = Progress(self, tasks.size());
    std::vector<int> open, done;
    for (size_t i = 0; i < flags.size(); ++i) (flags[i] ? done : open).push_back(int(i));
    KeepArray(self, kTasksOpen, IndexValues(open));
    KeepArray(self, kTasksDone, IndexValues(done));
    SetField(self, "done_all", Bool(open.empty()));

    const size_t count = open.size() + done.size();
    const bool fresh = NumberField(self, "checkbox_list_length"_held) != double(count);
    if (fresh) {
        SetField(self, "checkbox_list_length", Num(double(count)));
        DestroyBoxes(self);
        SetField(self, "checkbox_list", Array({}));
    }
    CInstance* course = InstanceOf(HostCourse(self));
    ZVRValue boxes = FieldOf(self, "checkbox_list"_held);
    std::vector<int> order = open;
    order.insert(order.end(), done.begin(), done.end());
    for (size_t k = 0; k < order.size(); ++k) {
        if (fresh)
            SetElement(
                boxes, int(k),
                Call(g_Func_instance_create_layer,
                     {FieldOf(self, "x"_held), FieldOf(self, "y"_held), Text("la_9"), Num(kObjectCheckbox)}, self));
        CInstance* box = InstanceOf(Element(boxes, int(k)));
        if (!box) continue;
        SetField(box, "value", Bool(flags[size_t(order[k])]));
        SetField(box, "update", Bool(true));
        SetField(box, "w", FieldOf(box, "h"_held));
        SetField(box, "draw_to_surface", Me(self));
        if (course) SetField(box, "color_accent", FieldOf(course, "color"_held));
    }
    SetField(self, "checkbox_list", boxes);
    return result;
}

// User event 2: a scroll bar at the right edge while the content is taller
// than `h_max`, none otherwise.
ZVRValue& ktl_Object_ob_course_event_details_list_of_tasks_Other_12(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                    ZVRValue**) {
    const double total = ContentHeight(Tasks(self), WrapWidth(self, false));
    const double limit = NumberField(self, "h_max"_held);
    const bool has = Active(FieldOf(self, "scrollbar_id"_held));
    if (has && total <= limit) {
        Destroy(FieldOf(self, "scrollbar_id"_held));
        SetField(self, "scrollbar_id", Num(kNoInstance));
    } else if (!has && total > limit) {
        const ZVRValue bar = Call(g_Func_instance_create_layer,
                                  {Num(NumberField(self, "x"_held) + NumberField(self, "w"_held)),
                                   FieldOf(self, "y"_held), Text("la_12"), Num(kObjectScrollbar)},
                                  self);
        SetInstanceVariable(bar, "h", Num(limit));
        SetInstanceVariable(bar, "parent_id", Me(self));
        SetField(self, "scrollbar_id", bar);
    }
    return result;
}
