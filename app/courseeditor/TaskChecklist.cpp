// The task checklist `ob_ce_list_of_tasks`, as far as the course editor
// relies on it: its two list texts (names and done flags), one multi-line
// field per task (`ds_list_ids`), their layout and height, and the names
// written back from the fields. Its icons (insert, remove) and their
// drawing come with the checklist's own screen.
//
// Invariants: after user event 1 `ds_list_ids` holds one live field per
// name of `ds_list_string`; `h` is at least one text line.
#include <algorithm>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"
#include "app/text/SmartTextChips.h"

using namespace tovarin::rt;
using namespace tovarin::courseeditor;

namespace {

constexpr double kWidthBase = 100;
constexpr double kFieldGap = 10;
constexpr double kInset = 5;
constexpr double kEditPage = 0;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }
double Line() { return Number(Global("event_height_max"_held)); }

// A field's text with each of its chips' placeholders turned back into its code.
std::string WithCodes(CInstance* field) { return TextOf(tovarin::text::TextWithChipCodes(field)); }

// The field's wrapped lines for its width, and its height from them.
void Wrap(CInstance* field) {
    RunScript(ktl_Script_sc_text_multiline, field,
              {FieldOf(field, "text"_held), FieldOf(field, "w"_held), Bool(false)});
    Set(field, "h", Num(Line() * std::max(1, Length(FieldOf(field, "line"_held)))));
}

}  // namespace

ZVRValue& ktl_Object_ob_ce_list_of_tasks_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "color", Num(0));
    Set(self, "w", Num(Line() * 2 + kWidthBase));
    Set(self, "h", Num(Line()));
    Set(self, "ds_list_string", Global("one_blank_entry_ds_list_string"_held));
    Set(self, "ds_progress_string", Global("one_false_entry_ds_list_string"_held));
    Set(self, "ds_list_ids", Array({}));
    Set(self, "draw_to_surface", Num(kNoInstance));
    Set(self, "tier", Num(0));
    Set(self, "change", Bool(false));
    Set(self, "activate_index", Num(-1));
    return result;
}

ZVRValue& ktl_Object_ob_ce_list_of_tasks_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue items = FieldOf(self, "ds_list_ids"_held);
    for (int j = 0; j < Length(items); ++j)
        if (Exists(Element(items, j))) Call(g_Func_instance_destroy, {Element(items, j)}, self);
    return result;
}

// User event 0: the task fields one below the other; `change` when the
// list's height moved.
ZVRValue& ktl_Object_ob_ce_list_of_tasks_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double e = Line(), before = NumberField(self, "h"_held);
    double offset = e / 2 + kInset;
    CInstance* owner = InstanceOf(FieldOf(self, "draw_to_surface"_held));
    const ZVRValue items = FieldOf(self, "ds_list_ids"_held);
    for (int j = 0; j < Length(items); ++j) {
        CInstance* field = InstanceOf(Element(items, j));
        if (!field) continue;
        CInstance* fieldOwner = InstanceOf(FieldOf(field, "draw_to_surface"_held));
        const double shift = NumberField(fieldOwner, "x") - NumberField(owner, "x"_held);
        Set(field, "x", Num(NumberField(self, "x"_held) + shift + kInset + e));
        Set(field, "y", Num(NumberField(self, "y"_held) + offset));
        Set(field, "w", Num(NumberField(self, "w"_held) - e - kInset));
        Wrap(field);
        offset += NumberField(field, "h"_held) + kFieldGap;
        Set(field, "update", Bool(true));
    }
    const double h = std::max(e, offset);
    Set(self, "h", Num(h));
    if (h != before) Set(self, "change", Bool(true));
    return result;
}

// User event 1: one field per task name, made afresh.
ZVRValue& ktl_Object_ob_ce_list_of_tasks_Other_11(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue names = Call(g_Func_ds_list_create, {}, self);
    Call(g_Func_ds_list_read, {names, FieldOf(self, "ds_list_string"_held)}, self);
    const ZVRValue old = FieldOf(self, "ds_list_ids"_held);
    for (int j = 0; j < Length(old); ++j)
        if (Exists(Element(old, j))) Call(g_Func_instance_destroy, {Element(old, j)}, self);
    ZVRValue items = Array({});
    const int count = int(Number(Call(g_Func_ds_list_size, {names}, self)));
    for (int i = 0; i < count; ++i) {
        const ZVRValue id =
            Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kObjectTextMultiline)}, self);
        SetElement(items, i, id);
        CInstance* field = InstanceOf(id);
        const ZVRValue name = Call(g_Func_ds_list_find_value, {names, Num(i)}, self);
        Set(field, "text", RunScript(ktl_Script_sc_convert_to_smart_text, field, {id, name}));
        Set(field, "text_initial", Text("Task"));
        Set(field, "color_accent", FieldOf(self, "color"_held));
        Set(field, "draw_to_surface", FieldOf(self, "draw_to_surface"_held));
        Wrap(field);
        if (NumberField(self, "activate_index"_held, -1) == i) {
            Set(self, "activate_index", Num(-1));
            FocusField(field);
        }
    }
    Set(self, "ds_list_ids", items);
    Call(g_Func_event_user, {Num(kChecklistWriteBack)}, self);
    Call(g_Func_ds_list_destroy, {names}, self);
    Call(g_Func_event_user, {Num(kChecklistLayout)}, self);
    CInstance* tabs = FirstInstance(kObjectViewPicker);
    if (Number(BuiltinVariable("room"_held, self)) == kRoomCourseEditor && tabs &&
        NumberField(tabs, "selection"_held) == kEditPage) {
        Set(self, "update", Bool(true));
        if (CInstance* editor = InstanceOf(FieldOf(self, "draw_to_surface"_held))) Set(editor, "update", Bool(true));
    }
    return result;
}

// User event 2: the names as the fields show them, codes restored.
ZVRValue& ktl_Object_ob_ce_list_of_tasks_Other_12(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue names = Call(g_Func_ds_list_create, {}, self);
    const ZVRValue items = FieldOf(self, "ds_list_ids"_held);
    for (int j = 0; j < Length(items); ++j)
        if (CInstance* field = InstanceOf(Element(items, j)))
            Call(g_Func_ds_list_add, {names, Text(WithCodes(field))}, self);
    Set(self, "ds_list_string", Call(g_Func_ds_list_write, {names}, self));
    Call(g_Func_ds_list_destroy, {names}, self);
    Set(self, "change", Bool(true));
    return result;
}
