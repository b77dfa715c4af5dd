// The assignment type editor's edits, layout and scrolling: the End Step
// copies every widget whose `change` is raised into the type records
// (`list_data`) and into every preview, which builds its list again at
// once; user event 0 stacks each type's widgets under its title band; alarm
// 0 applies the scroll offset an add asked for.
//
// Invariants: a copied text holds each smart-code chip of its field as the
// chip's code, never as its placeholder; a field's `change` is cleared once
// it is copied; every handled change rebuilds the previews once, in the
// step of the edit (a task line's edit reaches `list_data` at the next pass
// over its task list, which its write-back has marked changed).
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/generator/TypeEditor.h"

using namespace tovarin::rt;
using namespace tovarin::generator;

namespace {

// Gaps of the layout: above the first band, between fields, below the
// weight counter and between blocks.
constexpr double kTopGap = 5, kFieldGap = 10, kBelowWeight = 15, kBlockGap = 2;
constexpr double kWidgetInset = 5, kFieldInsets = 10, kTaskListInset = 5;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

// Takes a widget's raised `change`; false when it was not raised.
bool TakeChange(CInstance* widget) {
    if (!widget || !FlagField(widget, "change"_held)) return false;
    SetField(widget, "change", Bool(false));
    return true;
}

// The text with the placeholder of every chip the field owns turned back
// into the chip's code.
ZVRValue WithCodes(CInstance* field, ZVRValue text) {
    const double id = Number(Me(field));
    ForEachInstance(kObjectSmartText, [&](const ZVRValue& chip) {
        if (Number(InstanceVariable(chip, "parent"), kNoInstance) != id) return;
        text = Call(g_Func_string_replace_all, {text, InstanceVariable(chip, "title"), InstanceVariable(chip, "code")},
                    field);
    });
    return text;
}

void StoreValue(CInstance* self, int type, TypeField field, const ZVRValue& value) {
    ZVRValue data = FieldOf(self, "list_data"_held);
    ZVRValue row = Element(data, type);
    if (KIND_OF(&row) != KIND_ARRAY) row = Array({});
    SetElement(row, field, value);
    SetElement(data, type, row);
    Set(self, "list_data", data);
}

// Entry `type` of the preview variable `name` in every preview, then its build.
void SendToPreviews(int type, const char* name, const ZVRValue& value) {
    ForEachInstance(kObjectGeneratorPreview, [&](const ZVRValue& id) {
        CInstance* preview = InstanceOf(id);
        if (!preview) return;
        ZVRValue values = FieldOf(preview, name);
        if (KIND_OF(&values) != KIND_ARRAY) values = Array({});
        SetElement(values, type, value);
        Set(preview, name, values);
        Call(g_Func_event_user, {Num(kPreviewBuild)}, preview);
    });
}

void CopyName(CInstance* self, int i) {
    CInstance* field = TypeWidget(self, i, kTypeName);
    if (!TakeChange(field)) return;
    const ZVRValue text = WithCodes(field, FieldOf(field, "text_actual"_held));
    StoreValue(self, i, kTypeName, text);
    SendToPreviews(i, "name", text);
}

void CopyDescription(CInstance* self, int i) {
    CInstance* field = TypeWidget(self, i, kTypeDescription);
    if (!TakeChange(field)) return;
    const ZVRValue text = WithCodes(field, FieldOf(field, "text"_held));
    StoreValue(self, i, kTypeDescription, text);
    // A description that grew or shrank moves the fields below it.
    Call(g_Func_event_user, {Num(kEditorLayout)}, self);
    SendToPreviews(i, "description", text);
}

void CopyTasks(CInstance* self, int i) {
    CInstance* tasks = TypeWidget(self, i, kTypeTasks);
    if (!tasks) return;
    for (int j = 0; j < Length(FieldOf(tasks, "ds_list_ids"_held)); ++j) {
        if (TakeChange(tasks)) {
            Call(g_Func_event_user, {Num(kTasksWriteBack)}, tasks);
            SetField(tasks, "change", Bool(false));
            const ZVRValue text = FieldOf(tasks, "ds_list_string"_held);
            StoreValue(self, i, kTypeTasks, text);
            SendToPreviews(i, "tasks", text);
            continue;
        }
        CInstance* line = InstanceOf(Element(FieldOf(tasks, "ds_list_ids"_held), j));
        if (!TakeChange(line)) continue;
        // The write-back marks the task list changed: `list_data` follows at
        // the next pass over it.
        Call(g_Func_event_user, {Num(kTasksWriteBack)}, tasks);
        SendToPreviews(i, "tasks", FieldOf(tasks, "ds_list_string"_held));
    }
}

void CopyCounter(CInstance* self, int i, TypeField field, const char* previewName) {
    CInstance* counter = TypeWidget(self, i, field);
    if (!TakeChange(counter)) return;
    const ZVRValue number = FieldOf(counter, "number"_held);
    StoreValue(self, i, field, number);
    SendToPreviews(i, previewName, Call(g_Func_string, {number}, self));
}

int RowCount(CInstance* self) { return Length(FieldOf(self, "list"_held)); }

}  // namespace

ZVRValue& ktl_Object_ob_assignment_generator_Step_2(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    for (int i = 0; i < NumberField(self, "tiers"_held, 1) && i < RowCount(self); ++i) {
        CopyName(self, i);
        CopyDescription(self, i);
        CopyTasks(self, i);
        CopyCounter(self, i, kTypeTime, "time_weight");
        CopyCounter(self, i, kTypeWeight, "mark_weight");
    }
    return result;
}

// User event 0: each type's band, then its five widgets one below the
// other at the panel's left, scrolled by `draw_y_offset`.
ZVRValue& ktl_Object_ob_assignment_generator_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double line = Number(Global("event_height_max"_held)), band = Number(Global("height_mid"_held));
    const double width = NumberField(self, "w"_held);
    Set(self, "item_width", Num(width));
    const double left = NumberField(self, "x"_held) + kWidgetInset;
    double top = NumberField(self, "y"_held) + NumberField(self, "draw_y_offset"_held) + kTopGap;
    for (int i = 0; i < NumberField(self, "tiers"_held, 1) && i < RowCount(self); ++i) {
        top += band;
        CInstance* widgets[kTypeFields];
        for (int f = 0; f < kTypeFields; ++f) widgets[f] = TypeWidget(self, i, TypeField(f));
        for (int f = 0; f < kTypeFields; ++f) {
            if (f > 0 && widgets[f - 1]) top += NumberField(widgets[f - 1], "h") + kFieldGap;
            if (!widgets[f]) continue;
            SetField(widgets[f], "x", Num(left));
            SetField(widgets[f], "y", Num(top));
        }
        if (widgets[kTypeWeight]) top += NumberField(widgets[kTypeWeight], "h");
        top += kBelowWeight;
        if (widgets[kTypeTasks]) Call(g_Func_event_user, {Num(kTasksLayout)}, widgets[kTypeTasks]);
        if (widgets[kTypeName]) SetField(widgets[kTypeName], "w", Num(width - kFieldInsets));
        if (widgets[kTypeDescription]) SetField(widgets[kTypeDescription], "w", Num(width - kFieldInsets));
        if (widgets[kTypeTasks]) SetField(widgets[kTypeTasks], "w", Num(width - kFieldInsets - line - kTaskListInset));
        top += kBlockGap;
    }
    Set(self, "update", Bool(true));
    return result;
}

// Alarm 0: the scroll offset an add asked for; the next redraw clamps it.
ZVRValue& ktl_Object_ob_assignment_generator_Alarm_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "draw_y_offset", FieldOf(self, "draw_y_offset_adjust_to"_held));
    return result;
}
