// The course editor `ob_course_editor`: its working copy, made at creation
// from the course record or from the controller's scratch copy, its scroll
// bar, its two alarms and its Destroy. The working copy changes only the
// editor; the record changes only when the editor saves (user event 0).
#include <algorithm>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"

using namespace tovarin::rt;
using namespace tovarin::courseeditor;

namespace {

constexpr double kStartWidth = 300;
constexpr double kStartHeight = 540;
constexpr double kFocusMargin = 5;

// The settings the editor keeps of a course, under the record's names.
constexpr const char* kSettings[] = {"course_weekdays",           "course_start_time",          "course_end_time",
                                     "days_to_get_back_on_track", "course_assignments_per_day", "schedule_type",
                                     "schedule_advanced_data"};
constexpr const char* kTexts[] = {"course_name", "course_description", "course_start", "course_end"};

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

void CopyFields(CInstance* from, CInstance* to) {
    for (const char* name : kTexts) Set(to, name, FieldOf(from, name));
    for (const char* name : kSettings) Set(to, name, FieldOf(from, name));
}

// The working copy: rows of 14 values, and per row collapsed or expanded.
void FillWorkingCopy(CInstance* self, CInstance* controller) {
    CInstance* record = InstanceOf(FieldOf(controller, "course_id"_held));
    ZVRValue list = Array({}), dropdown = Array({});
    if (FlagField(controller, "load_course_from_temporary"_held)) {
        const ZVRValue rows = FieldOf(controller, "course_content"_held);
        const ZVRValue heights = FieldOf(controller, "dropdown"_held);
        for (int i = 0; i < Length(rows); ++i) {
            SetElement(list, i, CompleteRow(Element(rows, i)));
            SetElement(dropdown, i, Num(Number(Element(heights, i))));
        }
        for (const char* name : kTexts) Set(self, name, FieldOf(controller, name));
        if (record) Set(record, "color", FieldOf(controller, "course_color"_held));
        for (const char* name : kSettings) Set(self, name, FieldOf(controller, name));
    } else {
        const ZVRValue rows = FieldOf(record, "course_content"_held);
        const double expand = NumberField(controller, "course_event_expand"_held, -1);
        for (int i = 0; i < Length(rows); ++i) {
            SetElement(list, i, CompleteRow(Element(rows, i)));
            SetElement(dropdown, i, Bool(i == expand));
        }
        if (record) CopyFields(record, self);
    }
    Set(self, "list", list);
    Set(self, "dropdown", dropdown);
}

}  // namespace

ZVRValue& ktl_Object_ob_course_editor_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (CInstance* window = FirstInstance(kObjectDialogWindow)) Set(window, "resizable", Bool(true));
    Set(self, "list", Array({}));
    Set(self, "dropdown", Array({}));
    Set(self, "active_instance", Num(kNoInstance));
    Set(self, "active_index", Num(0));
    Set(self, "shift_action", Bool(false));
    Set(self, "tasks_id", Array({}));
    Set(self, "add_item_location", Num(0));
    Set(self, "alarm_1_from_adding", Bool(false));
    if (CInstance* controller = Controller()) FillWorkingCopy(self, controller);

    const double line = Number(Global("event_height_max"_held));
    Set(self, "w", Num(kStartWidth));
    Set(self, "h", Num(kStartHeight));
    Set(self, "item_height", Global("height_mid"_held));
    Set(self, "item_width", Num(kStartWidth));
    const ZVRValue bar = Call(
        g_Func_instance_create_layer,
        {Num(NumberField(self, "x"_held) + kStartWidth), FieldOf(self, "y"_held), Text("la_10"), Num(kObjectScrollbar)},
        self);
    Set(self, "scrollbar_id", bar);
    SetInstanceVariable(bar, "h", Num(kStartHeight));
    SetInstanceVariable(bar, "parent_id", Me(self));
    // Fields the widgets' rebuild and the drawing read before the rest is set.
    Set(self, "draw_y_offset", Num(0));
    Set(self, "selected", Num(-1));
    Call(g_Func_event_user, {Num(kEventBuild)}, self);

    Set(self, "selected", Num(-1));
    Set(self, "dragging", Bool(false));
    Set(self, "draw_y_offset", Num(0));
    Set(self, "y_offset", Num(0));
    const double checklist = line / 2 + 5 + line + 10;
    Set(self, "default_ob_ce_list_of_tasks_height", Num(checklist));
    Set(self, "dropdown_height", Num(line * 6 + 60 + checklist));
    Set(self, "active", Bool(false));
    Set(self, "surface", Num(-1));
    Set(self, "surface_total_h", Num(0));
    Set(self, "update", Bool(true));
    Set(self, "first_step", Bool(true));
    return result;
}

// Destroy: every widget the editor made, its rows woken first (sleeping
// instances are out of reach of the destroy's own loops), and the bar.
ZVRValue& ktl_Object_ob_course_editor_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    const ZVRValue top = FieldOf(self, "y"_held);
    auto destroy = [&](const ZVRValue& id) {
        if (Exists(id)) Call(g_Func_instance_destroy, {id}, self);
    };
    const int rows = Length(FieldOf(self, "list"_held));
    for (int i = 0; i < rows; ++i) {
        RunScript(ktl_Script_sc_course_editor_activate, self, {Num(i), top});
        auto id = [&](const char* array) { return Element(FieldOf(self, array), i); };
        destroy(id("title_id"));
        destroy(id("description_id"));
        const ZVRValue items = FieldOf(InstanceOf(id("tasks_id")), "ds_list_ids");
        for (int j = 0; j < Length(items); ++j) destroy(Element(items, j));
        destroy(id("tasks_id"));
        destroy(id("weight_time_id"));
        destroy(id("weight_mark_id"));
        destroy(id("due_date_id"));
    }
    destroy(FieldOf(self, "scrollbar_id"_held));
    return result;
}

// Alarm 0: the new widgets have their sizes; lay the rows out again.
ZVRValue& ktl_Object_ob_course_editor_Alarm_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "update", Bool(true));
    return result;
}

// Alarm 1: the widget the focus moved to takes it and comes into view, its
// top when the focus went backwards, else its bottom.
ZVRValue& ktl_Object_ob_course_editor_Alarm_1(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue target = FieldOf(self, "active_instance"_held);
    CInstance* widget = InstanceOf(target);
    if (!widget) return result;
    FocusField(widget);
    const double y = NumberField(self, "y"_held), h = NumberField(self, "h"_held);
    const double itemHeight = NumberField(self, "item_height"_held);
    const int index = int(NumberField(self, "active_index"_held));
    const ZVRValue dropdown = FieldOf(self, "dropdown"_held);
    double off = NumberField(self, "draw_y_offset"_held);
    for (int i = 0; i < Length(FieldOf(self, "list"_held)); ++i) {
        if (i == index) {
            RunScript(ktl_Script_sc_course_editor_activate, self, {Num(i), Num(y + off + itemHeight)});
            break;
        }
        off += itemHeight + Number(Element(dropdown, i));
    }
    double offset = NumberField(self, "draw_y_offset"_held);
    if (FlagField(self, "shift_action"_held))
        offset -= std::min(NumberField(widget, "y"_held) - y - kFocusMargin, 0.0);
    else
        offset += std::min(y + h - NumberField(widget, "y"_held) - NumberField(widget, "h"_held) - kFocusMargin, 0.0);
    Set(self, "draw_y_offset", Num(offset));
    return result;
}
