// Variable access by slot.
#include "runtime/core/code/VariableAccess.h"
#include <cstring>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/VMExec.h"
#include "runtime/core/code/VariableOwnAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ZVRValue.h"

ZVObjectBase* g_pScopeHead = nullptr;
uint8_t g_fInstanceNotFound = 0;
uint8_t g_enableManagedObjects = 0;
int32_t g_nManagedObjectGuard = 0;
const char* g_managedObjectGuardError = "No error";

namespace {

bool IsInstance(const ZVObjectBase* o) { return o && o->m_kind == OBJECT_KIND_INSTANCE; }

bool IsInstanceBuiltin(int slot) { return Variable_IsInstanceBuiltinSlot(slot); }

// The rollback guard's check of a write into a managed object; none: every write goes through.
ManagedWriteCheck g_managedWriteCheck = nullptr;

}  // namespace

void Variable_SetManagedWriteCheck(ManagedWriteCheck check) { g_managedWriteCheck = check; }

void Variable_LeaveResult(RValue* result, uint32_t kind) {
    if (KIND_IN_RELEASE_SET(result->kind)) FREE_RValue(result);
    result->kind = kind;
}

bool Variable_GetBuiltIn_Direct(ZVObjectBase* obj, int id, int arrayIndex, RValue* result) {
    Variable_LeaveResult(result, KIND_UNSET);
    // Ids past the registered entries have no routine to call.
    if (id < 0 || id > kLastBuiltinVariableId || id >= builtin_numb) return false;
    BuiltinVarFn getter = builtin_variables[id].f_getroutine;
    // Global entries ignore self, which may be any object here.
    return getter ? getter(reinterpret_cast<CInstance*>(obj), arrayIndex, result) : false;
}

bool Variable_SetBuiltIn_Direct(ZVObjectBase* obj, int id, int arrayIndex, RValue* value) {
    if (id < 0 || id > kLastBuiltinVariableId || id >= builtin_numb) return false;
    BuiltinVarFn setter = builtin_variables[id].f_setroutine;
    return setter ? setter(reinterpret_cast<CInstance*>(obj), arrayIndex, value) : false;
}

bool Variable_GetValue_Direct(ZVObjectBase* o, int slot, int arrayIndex, RValue* result, bool prepareArray,
                              bool forAssignment) {
    if (!o) return false;
    if (IsInstanceBuiltin(slot) && IsInstance(o)) {
        BuiltinVarFn getter = builtin_variables[slot].f_getroutine;
        return getter ? getter(reinterpret_cast<CInstance*>(o), arrayIndex, result) : false;
    }
    const RValue* seen = o->m_zvvarsMap.Peek(slot);
    // An own variable that is neither an array nor a struct (which may be a
    // native property) is read whole, as GET_RValue would copy it, and
    // changes nothing: the variables' change stamp stays.
    if (seen && arrayIndex == ARRAY_INDEX_NONE && Variable_IsReadWhole(seen)) {
        COPY_RValue(result, seen);
        return true;
    }
    // A read for writing may write the cell (an array made, or copied for
    // the write); a plain read of an array or struct leaves the cell as it is.
    if (seen && (prepareArray || forAssignment)) o->m_zvvarsMap.NoteChange();
    RValue* cell = const_cast<RValue*>(seen);
    ZVObjectBase* const previous = g_pGetRValueContainer;
    g_pGetRValueContainer = o;
    if (!cell) {
        // Without a prototype, a function's statics stand in for one while its
        // bytecode runs.
        ZVObjectBase* chain = o->m_pPrototype;
        if (!chain && g_pCurrentExec && g_pCurrentExec->pCCode) chain = g_pCurrentExec->pCCode->m_pStatic;
        for (ZVObjectBase* p = chain; p && !cell; p = p->m_pPrototype) {
            cell = p->InternalReadZVVar(slot);
            if (cell) g_pGetRValueContainer = p;
        }
    }
    if (!cell) {
        if (!prepareArray) {
            Variable_LeaveResult(result, KIND_UNSET);
            g_pGetRValueContainer = previous;
            return false;
        }
        cell = o->InternalGetZVVar(slot);
        RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
        cell->v64 = 0;
        cell->flags = 0;
        cell->kind = KIND_ARRAY;
        cell->pRefArray = array;
        DeterminePotentialRoot(o, array->m_holder);
    }
    const bool ok = GET_RValue(result, cell, o, arrayIndex, prepareArray, forAssignment);
    g_pGetRValueContainer = previous;
    return ok;
}

bool Variable_SetValue_Direct(ZVObjectBase* o, int slot, int arrayIndex, RValue* value) {
    if (!o) return false;
    if (g_enableManagedObjects == 1 && g_managedWriteCheck && g_managedWriteCheck(o, slot, value)) return true;
    CInstance* inst = IsInstance(o) ? reinterpret_cast<CInstance*>(o) : nullptr;
    if (IsInstanceBuiltin(slot) && inst) {
        const RBuiltinVar& entry = builtin_variables[slot];
        if (entry.f_canset == 1 && entry.f_setroutine) return entry.f_setroutine(inst, arrayIndex, value);
        ZVError("unable to set built in variable %s\n", Variable_BuiltIn_Find_Name(slot));
        return false;
    }
    // An own variable holding a plain value (no string, array or struct, so
    // no native property) given another plain value is overwritten whole, as
    // SET_RValue would: nothing to release and nothing for the collector.
    if (arrayIndex == ARRAY_INDEX_NONE) {
        RValue* own = o->m_zvvarsMap.Find(slot);
        if (own && Variable_OverwritesWhole(own, value)) {
            own->v64 = value->v64;
            own->flags = value->flags;
            own->kind = value->kind;
            return true;
        }
    }
    PushContextStack(o);
    RValue* cell = o->InternalReadZVVar(slot);
    if (!cell && o->m_pPrototype) {
        RValue* inherited = o->m_pPrototype->InternalReadZVVar(slot);
        if (inherited && KIND_OF(inherited) == KIND_STRUCT && inherited->pObj &&
            inherited->pObj->m_kind == OBJECT_KIND_PROPERTY)
            cell = inherited;  // a native property of the prototype: its setter runs
    }
    if (!cell) cell = o->InternalGetZVVar(slot);
    SET_RValue(cell, value, o, arrayIndex);
    PopContextStack(1);
    return true;
}

void Variable_Scope_SetVar(int slot, int arrayIndex, RValue* value) {
    ZVObjectBase* target = nullptr;
    for (ZVObjectBase* o = g_pScopeHead; o; o = o->m_pPrev) {
        RValue* cell = o->InternalReadZVVar(slot);
        if (cell && KIND_OF(cell) != KIND_UNSET) {
            target = o;
            break;
        }
    }
    if (!target) {
        if (!g_pScopeHead || !g_pScopeHead->m_zvvarsMap) {
            ZVAssertFailed("Variable_Scope_SetVar", "Variable_Main", 205);
            return;
        }
        target = g_pScopeHead;
    }
    RValue* cell = target->InternalGetZVVar(slot);
    if (KIND_OF(cell) == KIND_STRUCT && cell->pObj && cell->pObj->m_kind == OBJECT_KIND_ACCESSOR) {
        // The call marks a setter-less descriptor undefined: hand it a copy so
        // the variable keeps its accessor pair.
        RValue accessor = *cell;
        Call_Accessor_Set(target, value, &accessor);
        return;
    }
    const bool wasUnset = KIND_OF(cell) == KIND_UNSET;
    const uint32_t attributes = cell->flags;
    PushContextStack(target);
    SET_RValue(cell, value, target, arrayIndex);
    PopContextStack(1);
    cell->flags = wasUnset ? 7u : attributes;
}

bool Variable_Scope_DeleteVar(int slot, int arrayIndex) {
    for (ZVObjectBase* o = g_pScopeHead; o; o = o->m_pPrev) {
        RValue* cell = o->InternalReadZVVar(slot);
        if (!cell || KIND_OF(cell) == KIND_UNSET) continue;
        if ((cell->flags & RVALUE_FLAG_CONFIGURABLE) == 0) return false;
        RValue* target = cell;
        if (arrayIndex != ARRAY_INDEX_NONE) {
            if (KIND_OF(cell) != KIND_ARRAY || !cell->pRefArray || arrayIndex < 0 ||
                arrayIndex >= cell->pRefArray->m_length)
                return true;
            ArrayRenewStamp(cell->pRefArray);
            target = &cell->pRefArray->m_items[arrayIndex];
        }
        FREE_RValue(target);
        target->kind = KIND_UNSET;
        return true;
    }
    return true;
}
