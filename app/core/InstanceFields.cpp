#include "app/core/InstanceFields.h"

#include <cstdint>
#include <cstring>

#include "app/core/Calls.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/values/Array.h"

namespace tovarin::rt {
namespace {

// The slots of the names asked for last, by the name's address and checked
// against a copy of its text (a caller's buffer may hold another name later),
// valid while the registries' epoch is the one they were found in. Only
// found slots are kept: a name not yet registered may be registered later.
constexpr size_t kSlotCacheSize = 512;
constexpr size_t kCachedNameMax = 47;

struct NameSlot {
    const char* address = nullptr;
    uint32_t epoch = 0;
    int slot = -1;
    bool builtin = false;
    char text[kCachedNameMax + 1] = {};
};

NameSlot& EntryFor(const char* name) {
    thread_local NameSlot cache[kSlotCacheSize];
    const uintptr_t a = reinterpret_cast<uintptr_t>(name);
    return cache[((a >> 3) ^ (a >> 12)) & (kSlotCacheSize - 1)];
}

}  // namespace

int VariableSlotOf(const char* name, bool allocate, bool* builtin) {
    if (builtin) *builtin = false;
    if (!name) return -1;
    NameSlot& e = EntryFor(name);
    if (e.address == name && e.epoch == g_variableNamesEpoch && std::strcmp(e.text, name) == 0) {
        if (builtin) *builtin = e.builtin;
        return e.slot;
    }
    int slot = Variable_BuiltIn_Find(name);
    const bool isBuiltin = slot >= 0;
    if (slot < 0)
        slot = allocate ? Code_Variable_FindAlloc_Slot_From_Name(nullptr, name)
                        : Code_Variable_Find_Slot_From_Local_Name(name);
    const size_t length = std::strlen(name);
    if (slot >= 0 && length <= kCachedNameMax) {
        e.address = name;
        e.epoch = g_variableNamesEpoch;
        e.slot = slot;
        e.builtin = isBuiltin;
        std::memcpy(e.text, name, length + 1);
    }
    if (builtin) *builtin = isBuiltin;
    return slot;
}

ZVRValue SlotValue(ZVObjectBase* obj, int slot) {
    ZVRValue out;
    if (!obj || slot < 0) return out;
    RValue v;
    SET_UNDEFINED(&v);
    const bool ok = Variable_GetValue_Direct(obj, slot, ARRAY_INDEX_NONE, &v, false, false);
    if (!ok || KIND_OF(&v) == KIND_UNSET) {
        if (KIND_OF(&v) != KIND_UNSET) FREE_RValue(&v);
        return out;
    }
    static_cast<RValue&>(out) = v;
    return out;
}

void SetSlotValue(ZVObjectBase* obj, int slot, const ZVRValue& value) {
    if (!obj || slot < 0) return;
    ZVRValue copy = value;  // the write copies it in
    Variable_SetValue_Direct(obj, slot, ARRAY_INDEX_NONE, &copy);
}

ZVRValue FieldOf(CInstance* instance, const char* name) {
    if (!instance) return ZVRValue();
    return SlotValue(reinterpret_cast<ZVObjectBase*>(instance), VariableSlotOf(name, false));
}

double NumberField(CInstance* instance, const char* name, double fallback) {
    return Number(FieldOf(instance, name), fallback);
}

bool FlagField(CInstance* instance, const char* name) { return Truthy(FieldOf(instance, name)); }

void SetField(CInstance* instance, const char* name, const ZVRValue& value) {
    if (!instance) return;
    SetSlotValue(reinterpret_cast<ZVObjectBase*>(instance), VariableSlotOf(name, true), value);
}

}  // namespace tovarin::rt
