// The Generate page's two lists, as far as the page, the generator file
// and the generation need them: the editor of assignment types
// (`ob_assignment_generator`, one row of `list_data` per type: name
// pattern, description, task text, estimated time, mark weight) and the
// preview of what would be generated (`ob_assignment_generator_preview`,
// `item_count` rows in `list`, each with its task text in
// `list_tasks_no_wrap`). Their drawing, type editing, smart codes in the
// names and the spreading of the types over the rows come with the
// generator's own screen; until then every previewed row is of the first
// type, numbered.
//
// Invariants: `list_data` has `tiers` rows of five values; the preview's
// `list` and `list_tasks_no_wrap` have `item_count` rows; each list has its
// own scroll bar, which goes with it.
#include <string>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kObjectGenerator = 3;
constexpr int kObjectScrollbar = 57;
constexpr double kNoInstance = -4;
constexpr double kStartSize = 300;
constexpr double kStartCount = 20;
constexpr int kMaxTiers = 64;
constexpr int kMaxItems = 1000;
constexpr double kPreviewRebuild = 0;
enum TypeValue : int { kPattern = 0, kTypeDescription = 1, kTaskText = 2, kTypeTime = 3, kTypeMark = 4 };

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

int Clamp(double v, int low, int high) { return v < low ? low : v > high ? high : int(v); }

ZVRValue NewType() { return Array({Text(""), Text(""), Text(""), Num(0), Num(0)}); }

void MakeScrollbar(CInstance* self) {
    const ZVRValue bar = Call(g_Func_instance_create_layer,
                              {Num(NumberField(self, "x") + NumberField(self, "w")), FieldOf(self, "y"), Text("la_10"),
                               Num(kObjectScrollbar)},
                              self);
    SetInstanceVariable(bar, "h", FieldOf(self, "h"));
    SetInstanceVariable(bar, "parent_id", Me(self));
    Set(self, "scrollbar_id", bar);
}

void DestroyScrollbar(CInstance* self) {
    const ZVRValue bar = FieldOf(self, "scrollbar_id");
    if (Number(bar, kNoInstance) == kNoInstance || !InstanceOf(bar)) return;
    Call(g_Func_instance_activate_object, {bar}, self);
    Call(g_Func_instance_destroy, {bar}, self);
}

// `list_data` made `tiers` rows long, rows kept, new ones empty.
void FitTypes(CInstance* self) {
    const int tiers = Clamp(NumberField(self, "tiers", 1), 1, kMaxTiers);
    const ZVRValue old = FieldOf(self, "list_data");
    ZVRValue rows = Array({});
    for (int k = 0; k < tiers; ++k) {
        const ZVRValue row = Element(old, k);
        SetElement(rows, k, Length(row) >= kTypeMark + 1 ? row : NewType());
    }
    Set(self, "list_data", rows);
}

}  // namespace

ZVRValue& ktl_Object_ob_assignment_generator_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "tiers", Global("default_tiers"));
    Set(self, "list_data", Array({}));
    FitTypes(self);
    Set(self, "w", Num(kStartSize));
    Set(self, "h", Num(kStartSize));
    Set(self, "item_width", Num(kStartSize));
    Set(self, "update", Bool(true));
    MakeScrollbar(self);
    return result;
}

ZVRValue& ktl_Object_ob_assignment_generator_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    DestroyScrollbar(self);
    return result;
}

// User event 1: the types again for the number in `tiers`.
ZVRValue& ktl_Object_ob_assignment_generator_Other_11(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    FitTypes(self);
    Set(self, "update", Bool(true));
    return result;
}

ZVRValue& ktl_Object_ob_assignment_generator_preview_Create_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                              ZVRValue**) {
    const ZVRValue tiers = Global("default_tiers");
    Set(self, "tiers", tiers);
    Set(self, "item_count", Num(kStartCount));
    ZVRValue indent = Array({});
    for (int k = 0; k < Clamp(Number(tiers, 1), 1, kMaxTiers); ++k) SetElement(indent, k, Num(0));
    Set(self, "indent", indent);
    Set(self, "collapse", Bool(false));
    Set(self, "list", Array({}));
    Set(self, "list_tasks_no_wrap", Array({}));
    Set(self, "w", Num(kStartSize));
    Set(self, "h", Num(kStartSize));
    Set(self, "update", Bool(true));
    MakeScrollbar(self);
    // It shows what would be generated from the start.
    Call(g_Func_event_user, {Num(kPreviewRebuild)}, self);
    return result;
}

ZVRValue& ktl_Object_ob_assignment_generator_preview_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                               ZVRValue**) {
    DestroyScrollbar(self);
    return result;
}

// User event 0: `item_count` rows of the generator's first type, numbered.
ZVRValue& ktl_Object_ob_assignment_generator_preview_Other_10(CInstance* self, CInstance*, ZVRValue& result, int,
                                                              ZVRValue**) {
    CInstance* generator = FirstInstance(kObjectGenerator);
    const ZVRValue type = generator ? Element(FieldOf(generator, "list_data"), 0) : NewType();
    const std::string pattern = TextOf(Element(type, kPattern));
    const std::string base = pattern.empty() ? "Assignment" : pattern;
    const int count = Clamp(NumberField(self, "item_count"), 0, kMaxItems);
    ZVRValue rows = Array({}), tasks = Array({});
    for (int i = 0; i < count; ++i) {
        const ZVRValue name = Text(base + " " + std::to_string(i + 1));
        SetElement(rows, i,
                   Array({name, Element(type, kTypeDescription), Text(""), Element(type, kTypeTime),
                          Element(type, kTypeMark)}));
        SetElement(tasks, i, Array({name, Element(type, kTypeDescription), Element(type, kTaskText)}));
    }
    Set(self, "list", rows);
    Set(self, "list_tasks_no_wrap", tasks);
    Set(self, "update", Bool(true));
    return result;
}
