// The Generate page's editor of assignment types (`ob_assignment_generator`,
// one row of `list_data` per type: name pattern, description, task text,
// estimated time, mark weight), as far as the page and the generator file
// need it. Its drawing, type editing and the copying of edits into the
// preview come with the type editor's own screen.
//
// Invariants: `list_data` has `tiers` rows of five values; the editor's
// scroll bar goes with it.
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
constexpr int kMaxTiers = 64;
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
