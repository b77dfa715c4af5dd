// An instance's own variable cells reached in line through a held name, for
// the loops that write many fields of many instances (the month chips): the
// same cell, and the same write, as the held-name reads and writes of
// InstanceFields.h, without a call for each field.
//
// Invariants: a cell is handed out only when the general write or read would
// reach exactly that cell and run nothing else on the way (no rollback
// guard, not an instance's built-in variable); a write in line is only ever
// one the general write would do as a plain copy, and moves the variables'
// change stamp on as the general write does (ObjectVars.h); a read leaves it.
#pragma once

#include <algorithm>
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
    const StructVarsMap* map = vars.PeekMap();
    if (!map) return const_cast<RValue*>(vars.PeekInline(slot));
    const StructVarsMap::Element& at = map->m_elements[*hint & map->m_curMask];
    if (at.hash == StructVarsMap::HashOfId(slot)) return at.v;
    return FindAndHint(*map, slot, hint);
}

// The object's own cell of `slot` when the general read would reach exactly
// that cell and run nothing else on the way: no rollback guard, not an
// instance's built-in; null otherwise or when the variable is not there.
// With `hint`, the cell is looked for first where the hint says. Only to be
// read: the variables' change stamp stays.
[[gnu::always_inline]] inline const RValue* PeekOwnCell(const ZVObjectBase* obj, int slot, uint32_t* hint = nullptr) {
    if (!obj || slot < 0 || g_enableManagedObjects == 1 || InstanceBuiltin(obj, slot)) return nullptr;
    return hint ? FindHinted(obj->m_zvvarsMap, slot, hint) : obj->m_zvvarsMap.Peek(slot);
}

// The same cell, to be written (as the general write would reach it): the
// variables' change stamp moves on when there is one.
[[gnu::always_inline]] inline RValue* PlainOwnCell(ZVObjectBase* obj, int slot, uint32_t* hint = nullptr) {
    RValue* own = const_cast<RValue*>(PeekOwnCell(obj, slot, hint));
    if (own) obj->m_zvvarsMap.NoteChange();
    return own;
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
    return PeekOwnCell(reinterpret_cast<ZVObjectBase*>(instance), name.Slot(false), &name.EntryHint());
}

// SetField(instance, name, value) with the write done in line where SetField
// writes in place; anything else as SetField does it.
[[gnu::always_inline]] inline void SetFieldInLine(CInstance* instance, const FieldName& name, const ZVRValue& value) {
    RValue* own = instance ? PlainOwnCell(reinterpret_cast<ZVObjectBase*>(instance), name.Slot(true), &name.EntryHint())
                           : nullptr;
    if (!WriteInPlace(own, value)) SetField(instance, name, value);
}

// Reads and writes of one instance's own cells through held names, for a
// run of many fields of the same instance: what depends on the instance
// alone (no rollback guard, its table, which slots are its built-ins) is
// read once, not for every field. Each write is the one SetFieldInLine makes
// and each read the cell OwnFieldInLine gives.
//
// Invariant: the instance's table is read again after every write that is
// not done in place (SetField may make a variable, and so move the table);
// a write in place changes one cell's value and nothing the writer holds.
class OwnCellRun {
public:
    explicit OwnCellRun(CInstance* instance) : instance_(instance) { Refresh(); }

    // SetFieldInLine(instance, name, value).
    [[gnu::always_inline]] void Set(const FieldName& name, const ZVRValue& value) {
        if (vars_) vars_->NoteChange();
        if (!WriteInPlace(Cell(name.Slot(true), name), value)) {
            SetField(instance_, name, value);
            Refresh();
        }
    }
    // Set(name, Num(number)) and Set(name, Bool(flag)), for a value whose
    // kind is known here: a cell that holds nothing to release or trace
    // takes it whole, as the general write's plain copy does.
    [[gnu::always_inline]] void SetNumber(const FieldName& name, double number) { SetPlain(name, ZVRValue{number}); }
    [[gnu::always_inline]] void SetBool(const FieldName& name, bool flag) { SetPlain(name, ZVRValue::Bool(flag)); }
    // OwnFieldInLine(instance, name): the cell, to be read before the next write.
    [[gnu::always_inline]] const RValue* Get(const FieldName& name) { return Cell(name.Slot(false), name); }
    // The number in the instance's own cell, else the general read's.
    [[gnu::always_inline]] double Number(const FieldName& name, double fallback) {
        const RValue* own = Get(name);
        return own && KIND_OF(own) == KIND_NUMBER ? own->val : NumberField(instance_, name, fallback);
    }

private:
    [[gnu::always_inline]] void SetPlain(const FieldName& name, const ZVRValue& value) {
        RValue* own = Cell(name.Slot(true), name);
        if (own) vars_->NoteChange();
        if (own && ((1u << (own->kind & 31)) & (MASK_KIND_RVALUE | MASK_KIND_GC)) == 0) {
            own->v64 = value.v64;
            own->flags = value.flags;
            own->kind = value.kind;
            return;
        }
        SetField(instance_, name, value);
        Refresh();
    }
    // PlainOwnCell(instance, slot, &name.EntryHint()) with the instance's
    // part already known.
    [[gnu::always_inline]] RValue* Cell(int slot, const FieldName& name) {
        if (!plain_ || slot < builtinEnd_) return nullptr;
        if (!elements_) return const_cast<RValue*>(vars_->PeekInline(slot));
        uint32_t& hint = name.EntryHint();
        const StructVarsMap::Element& at = elements_[hint & mask_];
        if (at.hash == StructVarsMap::HashOfId(slot)) return at.v;
        return FindAndHint(*vars_->PeekMap(), slot, &hint);
    }
    void Refresh() {
        auto* obj = reinterpret_cast<ZVObjectBase*>(instance_);
        plain_ = obj && g_enableManagedObjects != 1;
        if (!plain_) return;
        vars_ = &obj->m_zvvarsMap;
        const StructVarsMap* map = vars_->PeekMap();
        elements_ = map ? map->m_elements : nullptr;
        mask_ = map ? map->m_curMask : 0;
        // Below this every slot is one of an instance's built-ins (negative
        // slots name nothing and are never a cell).
        builtinEnd_ = obj->m_kind == OBJECT_KIND_INSTANCE
                          ? std::max(0, std::min(kLastBuiltinVariableId + 1, g_nStartGlobalVariables))
                          : 0;
    }

    CInstance* instance_;
    const ObjectVars* vars_ = nullptr;
    const StructVarsMap::Element* elements_ = nullptr;
    uint32_t mask_ = 0;
    int builtinEnd_ = 0;
    bool plain_ = false;
};

}  // namespace tovarin::rt
