// The assignment type editor of the Generate page (`ob_assignment_generator`):
// its type records (`list_data`, one row of five values per type: name
// pattern, description, task list text, estimated minutes, mark weight),
// its creation and destruction, the rebuild that makes the five widgets of
// every type afresh from the records, and deleting and adding a type.
//
// Invariants: after a rebuild `list` has `tiers` rows of five live widget
// ids and `list_data` at least `tiers` rows of five values; every new
// widget is marked changed, so the next End Step copies it back into
// `list_data` and the previews; the scroll bar and the surface go with the
// editor. A loaded type count is held between 1 and `kMaxTiers`, so a
// damaged generator file cannot make the editor build without end.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/generator/TypeEditor.h"

using namespace tovarin::rt;
using namespace tovarin::generator;

namespace {

constexpr double kStartWidth = 100, kStartHeight = 600;
// The block of a type without its description and task list: three widget
// lines and the gaps between and around them.
constexpr double kBlockLines = 3, kBlockGaps = 55;
constexpr int kMaxTiers = 64;
constexpr double kNameCharacters = 200;
constexpr double kTimeMin = 5, kTimeMax = 600, kTimeStep = 5;
constexpr double kWeightMin = 0, kWeightMax = 100;
// A stored weight that means "the default": shown and stored as 1.
constexpr double kStoredNoWeight = -1, kWeightInPlaceOfNone = 1;
constexpr double kCounterLines = 5;
constexpr const char* kWidgetLayer = "la_10";
constexpr const char* kFirstPattern = "Assignment <basic,1,n,1>";

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }
double Line() { return Number(Global("event_height_max"_held)); }
bool Exists(const ZVRValue& what) { return InstanceExists(what); }

int TypeCount(CInstance* self) {
    const double tiers = NumberField(self, "tiers"_held, 1);
    if (std::isnan(tiers) || tiers < 1) return 1;
    return tiers > kMaxTiers ? kMaxTiers : int(tiers);
}

ZVRValue TypeRecord(const char* name) {
    return Array({Text(name), Text(""), Global("one_blank_entry_ds_list_string"_held),
                  Global("default_time_weight"_held), Global("default_mark_weight"_held)});
}

// A stored row that is no record of five values (a damaged file) keeps the
// values it has and takes a new type's for the rest.
ZVRValue Repaired(const ZVRValue& row) {
    if (KIND_OF(&row) == KIND_ARRAY && Length(row) >= kTypeFields) return row;
    ZVRValue fixed = TypeRecord("");
    for (int f = 0; f < std::min(Length(row), kTypeFields); ++f) {
        const ZVRValue value = Element(row, f);
        if (KIND_OF(&value) != KIND_UNDEFINED) SetElement(fixed, f, value);
    }
    return fixed;
}

void DestroyWidgets(CInstance* self) {
    const ZVRValue rows = FieldOf(self, "list"_held);
    if (KIND_OF(&rows) != KIND_ARRAY) return;
    for (int i = 0; i < Length(FieldOf(self, "list"_held)); ++i) {
        const ZVRValue row = Element(FieldOf(self, "list"_held), i);
        for (int f = 0; f < kTypeFields; ++f) {
            const ZVRValue widget = Element(row, f);
            if (Exists(widget)) Call(g_Func_instance_destroy, {widget}, self);
        }
    }
}

ZVRValue MakeWidget(CInstance* self, int object) {
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kWidgetLayer), Num(object)}, self);
}

void SetUpName(CInstance* self, CInstance* w, const ZVRValue& record) {
    Set(w, "maximum_characters", Num(kNameCharacters));
    Set(w, "text_initial", Text("Add Name"));
    Set(w, "text_actual", RunScript(ktl_Script_sc_convert_to_smart_text, w, {Me(w), Element(record, kTypeName)}));
    Set(w, "color_accent", Global("accent"_held));
    Set(w, "draw_to_surface", Me(self));
    Set(w, "change", Bool(true));
}

void SetUpDescription(CInstance* self, CInstance* w, const ZVRValue& record) {
    Set(w, "text", RunScript(ktl_Script_sc_convert_to_smart_text, w, {Me(w), Element(record, kTypeDescription)}));
    Set(w, "text_initial", Text("Add Description"));
    RunScript(ktl_Script_sc_text_multiline, w, {FieldOf(w, "text"_held), FieldOf(w, "w"_held), Bool(false)});
    Set(w, "color_accent", Global("accent"_held));
    Set(w, "draw_to_surface", Me(self));
    Set(w, "change", Bool(true));
}

void SetUpTasks(CInstance* self, CInstance* w, const ZVRValue& record, int type) {
    Set(w, "ds_progress_string", Global("one_blank_entry_ds_list_string"_held));
    Set(w, "ds_list_string", Element(record, kTypeTasks));
    Set(w, "color", Global("accent"_held));
    Set(w, "draw_to_surface", Me(self));
    Set(w, "tier", Num(type));
    Call(g_Func_event_user, {Num(kTasksRebuild)}, w);
}

void SetUpCounter(CInstance* self, CInstance* w, const ZVRValue& number, double low, double high) {
    Set(w, "color_accent", Global("accent"_held));
    Set(w, "draw_to_surface", Me(self));
    Set(w, "number", number);
    Set(w, "number_min", Num(low));
    Set(w, "number_max", Num(high));
}

void SetUpRow(CInstance* self, const ZVRValue& row, const ZVRValue& record, int type) {
    if (CInstance* w = InstanceOf(Element(row, kTypeName))) SetUpName(self, w, record);
    if (CInstance* w = InstanceOf(Element(row, kTypeDescription))) SetUpDescription(self, w, record);
    if (CInstance* w = InstanceOf(Element(row, kTypeTasks))) SetUpTasks(self, w, record, type);
    const double counterW = Line() * kCounterLines;
    if (CInstance* w = InstanceOf(Element(row, kTypeTime))) {
        SetUpCounter(self, w, Element(record, kTypeTime), kTimeMin, kTimeMax);
        Set(w, "increment", Num(kTimeStep));
        Set(w, "change", Bool(true));
        Set(w, "w", Num(counterW));
    }
    if (CInstance* w = InstanceOf(Element(row, kTypeWeight))) {
        ZVRValue weight = Element(record, kTypeWeight);
        if (Number(weight, 0) == kStoredNoWeight) weight = Num(kWeightInPlaceOfNone);
        SetUpCounter(self, w, weight, kWeightMin, kWeightMax);
        Set(w, "change", Bool(true));
        Set(w, "zero_is_not_graded", Bool(true));
        Set(w, "w", Num(counterW));
    }
}

void Rebuild(CInstance* self) {
    DestroyWidgets(self);
    Set(self, "list", Num(0));
    const int tiers = TypeCount(self);
    Set(self, "tiers", Num(tiers));
    ZVRValue data = FieldOf(self, "list_data"_held);
    if (KIND_OF(&data) != KIND_ARRAY) data = Array({});
    ZVRValue rows = Array({});
    for (int i = 0; i < tiers; ++i) {
        SetElement(data, i, i < Length(data) ? Repaired(Element(data, i)) : TypeRecord(""));
        const int objects[kTypeFields] = {kObjectTextLine, kObjectTextMultiline, kObjectChecklist, kObjectCounter,
                                          kObjectCounter};
        ZVRValue row = Array({});
        for (int f = 0; f < kTypeFields; ++f) SetElement(row, f, MakeWidget(self, objects[f]));
        SetElement(rows, i, row);
    }
    Set(self, "list_data", data);
    Set(self, "list", rows);
    for (int i = 0; i < tiers; ++i) SetUpRow(self, Element(rows, i), Element(data, i), i);
    Call(g_Func_event_user, {Num(kEditorLayout)}, self);
}

}  // namespace

namespace tovarin::generator {

void TellPreviewsTypeCount(CInstance* self) {
    const ZVRValue tiers = FieldOf(self, "tiers"_held);
    ForEachInstance(kObjectGeneratorPreview, [&](const ZVRValue& preview) {
        SetInstanceVariable(preview, "tiers", tiers);
        if (CInstance* p = InstanceOf(preview)) Call(g_Func_event_user, {Num(kPreviewBuild)}, p);
    });
}

void AddType(CInstance* self) {
    Set(self, "draw_y_offset_adjust_to", Num(-HUGE_VAL));
    SetAlarm(self, 0, kScrollToEndSteps);
    Set(self, "tiers", Num(NumberField(self, "tiers"_held, 1) + 1));
    Call(g_Func_event_user, {Num(kEditorRebuild)}, self);
    Set(self, "update", Bool(true));
    TellPreviewsTypeCount(self);
}

CInstance* TypeWidget(CInstance* self, int type, TypeField field) {
    const ZVRValue widget = Element(Element(FieldOf(self, "list"_held), type), field);
    return Exists(widget) ? InstanceOf(widget) : nullptr;
}

}  // namespace tovarin::generator

ZVRValue& ktl_Object_ob_assignment_generator_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "tiers", Global("default_tiers"_held));
    Set(self, "w", Num(kStartWidth));
    Set(self, "h", Num(kStartHeight));
    Set(self, "item_height", Num(Line() * kBlockLines + kBlockGaps));
    Set(self, "item_width", Num(kStartWidth - (NumberField(self, "tiers"_held, 1) - 1) * Line()));
    Set(self, "draw_y_offset", Num(0));
    Set(self, "surface", Num(kNoSurface));
    Set(self, "surface_total_h", Num(0));
    Set(self, "update", Bool(true));

    const ZVRValue bar = Call(g_Func_instance_create_layer,
                              {Num(NumberField(self, "x"_held) + NumberField(self, "w"_held)), FieldOf(self, "y"_held),
                               Text(kWidgetLayer), Num(kObjectScrollbar)},
                              self);
    SetInstanceVariable(bar, "h", FieldOf(self, "h"_held));
    SetInstanceVariable(bar, "parent_id", Me(self));
    Set(self, "scrollbar_id", bar);

    Set(self, "tier_to_delete", Num(0));
    Set(self, "draw_y_offset_adjust_to", Num(0));
    Set(self, "list", Array({}));
    Set(self, "list_data", Array({TypeRecord(kFirstPattern)}));
    Call(g_Func_event_user, {Num(kEditorRebuild)}, self);
    return result;
}

ZVRValue& ktl_Object_ob_assignment_generator_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    DestroyWidgets(self);
    const ZVRValue bar = FieldOf(self, "scrollbar_id"_held);
    if (Exists(bar)) Call(g_Func_instance_destroy, {bar}, self);
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    return result;
}

// User event 1: every widget made afresh from the type records.
ZVRValue& ktl_Object_ob_assignment_generator_Other_11(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Rebuild(self);
    return result;
}

// User event 2: type `tier_to_delete` removed, the later ones moved up; no
// question is asked. The only type deleted leaves one empty type.
ZVRValue& ktl_Object_ob_assignment_generator_Other_12(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    ZVRValue data = FieldOf(self, "list_data"_held);
    const double doomed = NumberField(self, "tier_to_delete"_held, -1);
    // An index that names no type deletes nothing.
    if (KIND_OF(&data) != KIND_ARRAY || !(doomed >= 0 && doomed < Length(data)) || doomed != std::floor(doomed))
        return result;
    Call(g_Func_array_delete, {data, Num(doomed), Num(1)}, self);
    Set(self, "list_data", data);
    Set(self, "tiers", Num(std::max(NumberField(self, "tiers"_held, 1) - 1, 1.0)));
    Call(g_Func_event_user, {Num(kEditorRebuild)}, self);
    Set(self, "update", Bool(true));
    TellPreviewsTypeCount(self);
    return result;
}
