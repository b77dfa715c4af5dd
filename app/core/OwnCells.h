// An instance's own variable cells reached in line through a held name, for
// the loops that write many fields of many instances (the month chips): the
// same cell, and the same write, as the held-name reads and writes of
// InstanceFields.h, without a call for each field.
//
// Invariants: a cell is handed out only when the general write or read would
// reach exactly that cell and run nothing else on the way (no rollback
// guard, not an instance's built-in variable); a write in line is only ever
// one the general write would do as a plain copy.
#pragma once

#include <cstdint>

#include "app/core/InstanceFields.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableOwnAccess.h"
#include "runtime/core/objects/ObjectBase.h"

namespace tovarin::rt {

// The table's cell of `slot` found by a search, with the entry that holds it
// put in `*hint`; null when the table has no such variable.
[[gnu::noinline]] RValue* FindAndHint(const StructVarsMap& map, int slot, uint32_t* hint);

// Whether `slot` names one of an instance's built-in variables on `obj`.
inline bool InstanceBuiltin(const ZVObjectBase* obj, int slot) {
    return obj->m_kind == OBJECT_KIND_INSTANCE && Variable_IsInstanceBuiltinSlot(slot);
}

// The own cell of `slot` as ObjectVars::Find finds it, tried first at entry
// `*hint` of the object's table: an entry holds one variable, so the
// variable's hash there names its cell.
[[gnu::always_inline]] inline RValue* FindHinted(const ObjectVars& vars, int slot, uint32_t* hint) {
    const StructVarsMap* map = vars.MapIfAny();
    if (!map) return vars.FindInline(slot);
    const StructVarsMap::Element& at = map->m_elements[*hint & map->m_curMask];
    if (at.hash == StructVarsMap::HashOfId(slot)) return at.v;
    return FindAndHint(*map, slot, hint);
}

// The object's own cell of `slot` when the general write or read would reach
// exactly that cell and run nothing else on the way: no rollback guard, not
// an instance's built-in; null otherwise or when the variable is not there.
// With `hint`, the cell is looked for first where the hint says.
[[gnu::always_inline]] inline RValue* PlainOwnCell(ZVObjectBase* obj, int slot, uint32_t* hint = nullptr) {
    if (!obj || slot < 0 || g_enableManagedObjects == 1 || InstanceBuiltin(obj, slot)) return nullptr;
    return hint ? FindHinted(obj->m_zvvarsMap, slot, hint) : obj->m_zvvarsMap.Find(slot);
}

// The write of `value` into `own` done in place when the general write would
// do no more: both plain (a 16-byte copy, as it does), or the very string the
// cell already shares with the same flags (its release and retain cancel out).
[[gnu::always_inline]] inline bool WriteInPlace(RValue* own, const RValue& value) {
    if (!own) return false;
    if (Variable_OverwritesWhole(own, &value)) {
        own->v64 = value.v64;
        own->flags = value.flags;
        own->kind = value.kind;
        return true;
    }
    return own->kind == value.kind && KIND_OF(own) == KIND_STRING && own->pRefString == value.pRefString &&
           own->flags == value.flags;
}

// OwnField(instance, name) in line.
[[gnu::always_inline]] inline const RValue* OwnFieldInLine(CInstance* instance, const FieldName& name) {
    return PlainOwnCell(reinterpret_cast<ZVObjectBase*>(instance), name.Slot(false), &name.EntryHint());
}

// SetField(instance, name, value) with the write done in line where SetField
// writes in place; anything else as SetField does it.
[[gnu::always_inline]] inline void SetFieldInLine(CInstance* instance, const FieldName& name, const ZVRValue& value) {
    RValue* own = instance ? PlainOwnCell(reinterpret_cast<ZVObjectBase*>(instance), name.Slot(true), &name.EntryHint())
                           : nullptr;
    if (!WriteInPlace(own, value)) SetField(instance, name, value);
}

}  // namespace tovarin::rt
