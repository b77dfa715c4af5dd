// The Generate page's preview (`ob_assignment_generator_preview`): the list
// of assignments the generator's types would make. Each item has a type
// (`indent`); each type has the patterns the type editor last wrote into
// the preview (`name`, `description`, `tasks`, `time_weight`,
// `mark_weight`, one entry per type). A build numbers the items within
// their types, expands the patterns' smart codes for that number, wraps the
// tasks to the list's width and measures each item's expanded height.
//
// Invariants after a build: `list` and `list_tasks_no_wrap` have
// `item_count` rows; `indent` has at least `item_count` entries; the five
// per-type variables are arrays with an entry for every type; `list_h`[i]
// is the expanded height of item i. An item whose stored type is past the
// last type is built as the last type and keeps its stored type.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/generator/TaskText.h"
#include "app/text/TextMeasure.h"
#include "app/text/WordWrap.h"

using namespace tovarin::rt;
using tovarin::generator::kTaskSeparator;

namespace {

constexpr double kStartWidth = 100, kStartHeight = 500, kStartCount = 20;
// The text is this much narrower than the list.
constexpr double kTextInset = 10;
// The name, "Tasks:", minutes and mark-weight lines of an expanded item.
constexpr double kFixedLines = 4;
// What a task is written with before it is expanded and wrapped; the
// drawing puts it back in front of every task.
constexpr const char* kBullet = " - ";
constexpr double kBulletLength = 3;
// Beyond what the page's counter and the type editor can make: a damaged
// generator file cannot make a build run away.
constexpr int kMaxItems = 100000, kMaxTypes = 10000;
enum Field : int { kName = 0, kDescription = 1, kTasks = 2, kMinutes = 3, kWeight = 4 };
enum RowCopy : int { kCourseProgress = 5, kCourseTasks = 10 };

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }
ZVRValue Sized(int n) { return Call(g_Func_array_create, {Num(n)}); }
ZVRValue AsText(const ZVRValue& v) { return KIND_OF(&v) == KIND_STRING ? v : Call(g_Func_string, {v}); }

int Bounded(double v, int low, int high) {
    if (std::isnan(v) || v < low) return low;
    return v > high ? high : int(v);
}

std::string Expand(CInstance* self, const ZVRValue& text, double n) {
    return TextOf(RunScript(ktl_Script_sc_assignment_generator_filter_text, self, {AsText(text), Num(n), Bool(false)}));
}

// The text's lines at the width, as the list's wrapper (`sc_text_multiline`
// in label mode, in the font set for drawing) lays them out; taken from the
// wrap itself, as a build wraps every text of every item.
std::vector<tovarin::text::WrapLine> Wrap(const std::string& text, double width,
                                          const tovarin::text::WidthMeasure& font) {
    return tovarin::text::WrapWithLinks(text, width, true, font).lines;
}

// A new type's patterns: no name or description, one blank task, the
// default minutes and mark weight as texts.
ZVRValue DefaultOf(Field field) {
    switch (field) {
        case kTasks:
            return Global("one_blank_entry_ds_list_string"_held);
        case kMinutes:
            return Call(g_Func_string, {Global("default_time_weight"_held)});
        case kWeight:
            return Call(g_Func_string, {Global("default_mark_weight"_held)});
        default:
            return Text("");
    }
}

// The per-type variables, each an array with an entry for every type: a
// type past the end of `name` starts over with the defaults; an entry any
// other variable lacks gets its default.
struct TypePatterns {
    static constexpr const char* kNames[] = {"name", "description", "tasks", "time_weight", "mark_weight"};
    ZVRValue values[5];

    TypePatterns(CInstance* self, int types) {
        const int named = Length(FieldOf(self, "name"_held));
        for (int f = 0; f < 5; ++f) {
            values[f] = FieldOf(self, kNames[f]);
            if (KIND_OF(&values[f]) != KIND_ARRAY) values[f] = Array({});
        }
        for (int t = 0; t < types; ++t)
            for (int f = 0; f < 5; ++f)
                if (t >= named || t >= Length(values[f])) SetElement(values[f], t, DefaultOf(Field(f)));
        for (int f = 0; f < 5; ++f) Set(self, kNames[f], values[f]);
    }
    const ZVRValue& Of(Field field) const { return values[field]; }
};

// One item built: its row of `list`, its unwrapped tasks and its height.
struct Item {
    ZVRValue row, unwrapped;
    double height = 0;
};

Item BuildItem(CInstance* self, const TypePatterns& types, int ty, double n, const std::vector<std::string>& tasks,
               double width, double lineH, const tovarin::text::WidthMeasure& font) {
    Item item;
    const std::string name = Expand(self, Element(types.Of(kName), ty), n);
    const std::string description = Expand(self, Element(types.Of(kDescription), ty), n);
    double lines = kFixedLines + double(Wrap("Description: " + description, width, font).size());

    std::string wrapped, unwrapped;
    for (const std::string& task : tasks) {
        const std::string s = Expand(self, Text(kBullet + task), n);
        unwrapped += kTaskSeparator + s.substr(std::min<size_t>(s.size(), kBulletLength));
        const std::vector<tovarin::text::WrapLine> taskLines = Wrap(s, width, font);
        const size_t count = taskLines.size();
        lines += double(count);
        for (size_t k = 0; k < count; ++k) {
            const std::string& line = taskLines[k].text;
            if (k == 0)
                wrapped += kTaskSeparator + line.substr(std::min<size_t>(line.size(), kBulletLength));
            else
                wrapped += line;
            if (k + 1 < count) wrapped += "\n";
        }
    }
    item.row = Array({Text(name), Text(description), Text(wrapped), Element(types.Of(kMinutes), ty),
                      Element(types.Of(kWeight), ty)});
    item.unwrapped = Array({});
    SetElement(item.unwrapped, kTasks, Text(unwrapped));
    item.height = lines * lineH;
    return item;
}

void Build(CInstance* self) {
    const double lineH = Number(Global("event_height_max"_held));
    const double width = NumberField(self, "w"_held) - kTextInset;
    const int types = Bounded(NumberField(self, "tiers"_held, 1), 1, kMaxTypes);
    const int count = Bounded(NumberField(self, "item_count"_held), 0, kMaxItems);
    const TypePatterns patterns(self, types);

    ZVRValue indent = FieldOf(self, "indent"_held);
    if (KIND_OF(&indent) != KIND_ARRAY) indent = Array({});
    ZVRValue heights = FieldOf(self, "list_h"_held);
    if (KIND_OF(&heights) != KIND_ARRAY) heights = Array({});
    ZVRValue list = Sized(count), noWrap = Sized(count);
    std::vector<double> numbers(size_t(types), 1);
    // Each type's tasks are read once, through one scratch list.
    const ZVRValue scratch = Call(g_Func_ds_list_create, {});
    std::vector<std::vector<std::string>> tasks(static_cast<size_t>(types));
    for (int t = 0; t < types; ++t) {
        Call(g_Func_ds_list_clear, {scratch});
        Call(g_Func_ds_list_read, {scratch, AsText(Element(patterns.Of(kTasks), t))});
        const int size = int(Number(Call(g_Func_ds_list_size, {scratch})));
        for (int j = 0; j < size; ++j)
            tasks[size_t(t)].push_back(TextOf(AsText(Call(g_Func_ds_list_find_value, {scratch, Num(j)}))));
    }
    Call(g_Func_ds_list_destroy, {scratch});
    const tovarin::text::CurrentFontWidths font;
    for (int i = 0; i < count; ++i) {
        if (i >= Length(indent)) SetElement(indent, i, Num(0));
        // A type past the last one is built as the last; a stored type that
        // is no number counts as the first.
        const int ty = Bounded(Number(Element(indent, i), 0), 0, types - 1);
        const Item item = BuildItem(self, patterns, ty, numbers[size_t(ty)], tasks[size_t(ty)], width, lineH, font);
        SetElement(list, i, item.row);
        SetElement(noWrap, i, item.unwrapped);
        SetElement(heights, i, Num(item.height));
        numbers[size_t(ty)] += 1;
    }
    Set(self, "indent", indent);
    Set(self, "list", list);
    Set(self, "list_tasks_no_wrap", noWrap);
    Set(self, "list_h", heights);
    Set(self, "update", Bool(true));
}

// Clears the button's `pressed` flag; true when it was set.
bool TakePressed(CInstance* tabs, const char* button) {
    CInstance* b = InstanceOf(FieldOf(tabs, button));
    if (!b || !FlagField(b, "pressed"_held)) return false;
    SetField(b, "pressed", Bool(false));
    return true;
}

}  // namespace

ZVRValue& ktl_Object_ob_assignment_generator_preview_Create_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                              ZVRValue**) {
    Set(self, "w", Num(kStartWidth));
    Set(self, "h", Num(kStartHeight));
    Set(self, "item_count", Num(kStartCount));
    Set(self, "name", Text(""));
    Set(self, "description", Text(""));
    Set(self, "tasks", Global("one_blank_entry_ds_list_string"_held));
    Set(self, "time_weight", Call(g_Func_string, {Global("default_time_weight"_held)}));
    Set(self, "mark_weight", Call(g_Func_string, {Global("default_mark_weight"_held)}));
    Set(self, "collapse", Bool(true));
    Set(self, "tiers", Global("default_tiers"_held));
    Set(self, "list_h", Array({}));
    Set(self, "draw_y_offset", Num(0));
    Set(self, "surface", Num(kNoSurface));
    Set(self, "surface_total_h", Num(0));
    Set(self, "update", Bool(true));

    const ZVRValue bar = Call(g_Func_instance_create_layer,
                              {Num(NumberField(self, "x"_held) + NumberField(self, "w"_held)), FieldOf(self, "y"_held),
                               Text("la_10"), Num(kObjectScrollbar)},
                              self);
    SetInstanceVariable(bar, "h", FieldOf(self, "h"_held));
    SetInstanceVariable(bar, "parent_id", Me(self));
    Set(self, "scrollbar_id", bar);

    Set(self, "indent", Array({Num(0)}));
    Build(self);
    Set(self, "hover", Bool(false));
    Set(self, "line", Array({}));
    return result;
}

ZVRValue& ktl_Object_ob_assignment_generator_preview_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                               ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    const ZVRValue bar = FieldOf(self, "scrollbar_id"_held);
    if (Number(bar, kNoInstance) != kNoInstance && InstanceOf(bar)) {
        Call(g_Func_instance_activate_object, {bar}, self);
        Call(g_Func_instance_destroy, {bar}, self);
    }
    return result;
}

// The page's "Collapse All" and "Expand All" buttons: one of them a step.
ZVRValue& ktl_Object_ob_assignment_generator_preview_Step_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                            ZVRValue**) {
    CInstance* tabs = FirstInstance(kObjectViewPicker);
    if (!tabs) return result;
    if (TakePressed(tabs, "collapse_all_button_id")) {
        Set(self, "collapse", Bool(true));
        Set(self, "update", Bool(true));
    } else if (TakePressed(tabs, "expand_all_button_id")) {
        Set(self, "collapse", Bool(false));
        Set(self, "update", Bool(true));
    }
    return result;
}

// User event 0: the list built from the types' patterns.
ZVRValue& ktl_Object_ob_assignment_generator_preview_Other_10(CInstance* self, CInstance*, ZVRValue& result, int,
                                                              ZVRValue**) {
    Build(self);
    return result;
}

// User event 1, run with the view tabs as the current instance: the
// previewed tasks, wrapped lines and all, copied into the course's rows of
// the same index, each with one open flag per task. A row the course does
// not have is not made: a half-filled row would be no course row.
ZVRValue& ktl_Object_ob_assignment_generator_preview_Other_11(CInstance* self, CInstance*, ZVRValue& result, int,
                                                              ZVRValue**) {
    CInstance* preview = InstanceOf(FieldOf(self, "assignment_preview_id"_held));
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!preview || !controller) return result;
    const ZVRValue list = FieldOf(preview, "list"_held);
    ZVRValue content = FieldOf(controller, "course_content"_held);
    const ZVRValue scratch = Call(g_Func_ds_list_create, {}, self);
    for (int i = 0; i < Length(list); ++i) {
        ZVRValue row = Element(content, i);
        if (KIND_OF(&row) != KIND_ARRAY) continue;
        tovarin::generator::AddTaskParts(scratch, TextOf(Element(Element(list, i), kTasks)));
        const tovarin::generator::TaskLists lists = tovarin::generator::WriteTaskLists(scratch);
        SetElement(row, kCourseTasks, lists.tasks);
        SetElement(row, kCourseProgress, lists.progress);
        SetElement(content, i, row);
    }
    Call(g_Func_ds_list_destroy, {scratch}, self);
    Set(controller, "course_content", content);
    return result;
}
