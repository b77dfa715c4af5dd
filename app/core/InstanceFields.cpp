#include "app/core/InstanceFields.h"

#include "app/core/Calls.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/values/Array.h"

namespace tovarin::rt {

ZVRValue FieldOf(CInstance* instance, const char* name) {
    ZVRValue out;
    if (!instance) return out;
    int slot = Variable_BuiltIn_Find(name);
    if (slot < 0) slot = Code_Variable_Find_Slot_From_Local_Name(name);
    if (slot < 0) return out;
    RValue v;
    SET_UNDEFINED(&v);
    const bool ok =
        Variable_GetValue_Direct(reinterpret_cast<ZVObjectBase*>(instance), slot, ARRAY_INDEX_NONE, &v, false, false);
    if (!ok || KIND_OF(&v) == KIND_UNSET) {
        if (KIND_OF(&v) != KIND_UNSET) FREE_RValue(&v);
        return out;
    }
    static_cast<RValue&>(out) = v;
    return out;
}

double NumberField(CInstance* instance, const char* name, double fallback) {
    return Number(FieldOf(instance, name), fallback);
}

bool FlagField(CInstance* instance, const char* name) { return Truthy(FieldOf(instance, name)); }

void SetField(CInstance* instance, const char* name, const ZVRValue& value) {
    if (!instance) return;
    int slot = Variable_BuiltIn_Find(name);
    if (slot < 0) slot = Code_Variable_FindAlloc_Slot_From_Name(nullptr, name);
    if (slot < 0) return;
    ZVRValue copy = value;  // the write copies it in
    Variable_SetValue_Direct(reinterpret_cast<ZVObjectBase*>(instance), slot, ARRAY_INDEX_NONE, &copy);
}

}  // namespace tovarin::rt
