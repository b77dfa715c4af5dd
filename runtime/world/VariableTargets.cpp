// Variable access through targets: an instance id, an object index (its
// first or every live instance), all, noone, global, self and other; and the
// rollback guard's check of writes into managed objects.
#include "runtime/world/VariableTargets.h"

#include <cstring>
#include <vector>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/GlobalVariables.h"
#include "runtime/core/code/VMExec.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

namespace {

constexpr int kFirstInstanceId = 100000;

// Compiled code passes the global object as self and other in global scripts,
// typed as an instance: look at it as the object it is, without assuming it
// is an instance (the object base is the instance's first and only base).
ZVObjectBase* AsObject(CInstance* p) { return reinterpret_cast<ZVObjectBase*>(p); }

bool IsInstance(const ZVObjectBase* o) { return o && o->m_kind == OBJECT_KIND_INSTANCE; }

CInstance* AsInstance(ZVObjectBase* o) { return IsInstance(o) ? static_cast<CInstance*>(o) : nullptr; }

const char* NameOr(const char* text, const char* fallback) { return text ? text : fallback; }

const char* ObjectNameOf(const CInstance* inst) {
    return inst && inst->m_pObject ? inst->m_pObject->m_pName : "(null)";
}

bool MatchesObject(const CInstance* inst, int objectIndex) {
    const CObjectKT* o = inst ? inst->m_pObject : nullptr;
    return o && (o->m_ID == objectIndex || o->IsDecendentOf(objectIndex));
}

// The value targets that name an instance, object or special target: numbers
// truncate toward zero (NaN and values outside the 32-bit range give the most
// negative integer, as every number-to-integer conversion does, which names
// no target: a read of it is reported), int32 and references give their
// 32-bit id.
int32_t TargetOf(const RValue& v) {
    switch (KIND_OF(&v)) {
        case KIND_NUMBER:
            return DoubleToInt32Trunc(v.val);
        case KIND_INT32:
        case KIND_REF:
            return v.v32;
        default:
            return INT32_RValue(&v);
    }
}

bool NamesATarget(uint32_t kind) {
    return kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL || kind == KIND_REF;
}

// First live instance of an object index: its own list, then the instance
// change array, then the activation list.
CInstance* FirstInstanceOf(int objectIndex) {
    if (CObjectKT* obj = Object_Data(objectIndex))
        for (SInstanceListNode* n = obj->m_pFirstInstance; n; n = n->m_pNext)
            if (n->m_pInstance->IsLive()) return n->m_pInstance;
    for (int i = 0; i < g_InstanceChangeCount; ++i)
        if (g_InstanceChangeArray[i]->IsLive() && MatchesObject(g_InstanceChangeArray[i], objectIndex))
            return g_InstanceChangeArray[i];
    for (int i = 0; i < g_InstanceActivateDeactiveCount; ++i)
        if (g_InstanceActivateDeactive[i]->IsLive() && MatchesObject(g_InstanceActivateDeactive[i], objectIndex))
            return g_InstanceActivateDeactive[i];
    g_fInstanceNotFound = 1;
    return nullptr;
}

CInstance* FirstLiveInRoom() {
    if (!Run_Room) return nullptr;
    for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive)
        if (i->IsLive()) return i;
    return nullptr;
}

std::vector<CInstance*> LiveRoomInstances() {
    std::vector<CInstance*> out;
    for (CInstance* i = Run_Room ? Run_Room->m_pFirstActive : nullptr; i; i = i->m_pNextActive)
        if (i->IsLive()) out.push_back(i);
    return out;
}

CInstance* AddressableInstance(int id) {
    CInstance* inst = CInstance::Find(id);
    return inst && inst->IsAddressable() ? inst : nullptr;
}

// The report names self (-1) by the instance id of the code being interpreted
// when there is one.
int SelfIdOfInterpretedCode(int target) {
    if (target != TARGET_SELF || !g_pCurrentExec) return target;
    const CInstance* self = AsInstance(g_pCurrentExec->pSelf);
    return self ? self->i_id : target;
}

// The failure report of a read through an integer target.
void ReportReadFailure(int target, int slot, int arrayIndex) {
    if (g_fIndexOutOfRange)
        ZVError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_nIndexOutOfRange1, g_nMaxIndexRange1, target,
                slot, slot, arrayIndex);
    else if (g_fInstanceNotFound)
        ZVError("Unable to find any instance for object index '%d' name '%s'", target,
                NameOr(Object_Name(target), "(null)"));
    else
        ZVError("Variable Get %d (%d, %d)", SelfIdOfInterpretedCode(target), slot, arrayIndex);
}

// A write into an instance's own cell, bypassing the built-in setters.
void StoreOwn(ZVObjectBase* o, int slot, int arrayIndex, RValue* value) {
    PushContextStack(o);
    SET_RValue(o->InternalGetZVVar(slot), value, o, arrayIndex);
    PopContextStack(1);
}

// Every live instance of an object index: its own list, then the matching
// instances of the change array, and (for checked writes) of the activation
// list, where a matching instance counts as found even when it is not live.
// The instances are collected first: a setter may change the lists.
template <typename Fn>
void ForEachOfObject(int objectIndex, Fn&& fn, bool includeActivation, bool* found) {
    std::vector<CInstance*> targets;
    if (CObjectKT* obj = Object_Data(objectIndex))
        for (SInstanceListNode* n = obj->m_pFirstInstance; n; n = n->m_pNext)
            if (n->m_pInstance->IsLive()) targets.push_back(n->m_pInstance);
    for (int i = 0; i < g_InstanceChangeCount; ++i) {
        CInstance* inst = g_InstanceChangeArray[i];
        if (!MatchesObject(inst, objectIndex)) continue;
        if (includeActivation) *found = true;
        if (inst->IsLive()) targets.push_back(inst);
    }
    if (includeActivation)
        for (int i = 0; i < g_InstanceActivateDeactiveCount; ++i) {
            CInstance* inst = g_InstanceActivateDeactive[i];
            if (!MatchesObject(inst, objectIndex)) continue;
            *found = true;
            if (inst->IsLive()) targets.push_back(inst);
        }
    if (!targets.empty()) *found = true;
    for (CInstance* inst : targets) fn(inst);
}

// Managed objects take no writes while the guard is up, and never a
// reference to an unmanaged instance.
bool RefuseManagedWrite(ZVObjectBase* o, int slot, RValue* value) {
    CInstance* inst = AsInstance(o);
    if (!inst || !inst->m_pObject || !inst->m_pObject->m_Managed) return false;
    if (g_nManagedObjectGuard > 0) {
        ZVError("Writing to variable '%s' in managed object '%s' which is read-only. %s",
                Code_Variable_Find_Name(0, slot), ObjectNameOf(inst), NameOr(g_managedObjectGuardError, ""));
        return true;
    }
    if (KIND_OF(value) == KIND_REF && value->v32 >= 0) {
        CInstance* referenced = CInstance::Find(value->v32);
        if (referenced && (referenced->m_InstFlags & INSTANCE_MANAGED) == 0) {
            ZVError("Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
                    ObjectNameOf(referenced), Code_Variable_Find_Name(0, slot), ObjectNameOf(inst));
            return true;
        }
    }
    return false;
}

// A read from a struct value past the inline path, with its errors.
bool GetFromStruct(ZVObjectBase* o, int slot, int arrayIndex, RValue* result, bool prepareArray, bool forAssignment) {
    if (Variable_GetValue_Direct(o, slot, arrayIndex, result, prepareArray, forAssignment)) return true;
    const CInstance* inst = AsInstance(o);
    if (g_fIndexOutOfRange)
        ZVError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_nIndexOutOfRange1, g_nMaxIndexRange1,
                inst ? inst->i_objectindex : -1, slot, slot, arrayIndex);
    else if (g_fInstanceNotFound)
        ZVError("Unable to find any instance for object index '%d' name '%s'", inst ? inst->i_objectindex : -1,
                inst ? ObjectNameOf(inst) : "(null)");
    else
        ZVError("Unable to get variable %s from object %p\n", Code_Variable_Find_Name(0, slot), static_cast<void*>(o));
    return false;
}

}  // namespace

void VariableTargets_Install() { Variable_SetManagedWriteCheck(RefuseManagedWrite); }

namespace {

// The rest of a read through a value past a struct's member in its home
// entry: a member further along the map, any other struct member (with the
// errors), and every other kind of target. Kept out of the entry routine so
// that its common case runs without the registers and frame this needs.
[[gnu::noinline]] bool GetThroughValue(const ZVRValue& target, int slot, int arrayIndex, RValue* result,
                                       bool prepareArray, bool forAssignment) {
    if (KIND_OF(&target) == KIND_STRUCT) {
        ZVObjectBase* o = target.pObj;
        if (o && arrayIndex == ARRAY_INDEX_NONE && Variable_GetOwnPlain(o, slot, result)) return true;
        return GetFromStruct(o, slot, arrayIndex, result, prepareArray, forAssignment);
    }
    return ZVKTL_Variable_GetValue(TargetOf(target), slot, arrayIndex, result, prepareArray, forAssignment);
}

// The same for a write.
[[gnu::noinline]] bool SetThroughValue(const ZVRValue& target, int slot, int arrayIndex, RValue* value) {
    if (KIND_OF(&target) == KIND_STRUCT) {
        ZVObjectBase* o = target.pObj;
        if (o && arrayIndex == ARRAY_INDEX_NONE && Variable_SetOwnPlain(o, slot, value)) return true;
        return Variable_SetValue_Direct(o, slot, arrayIndex, value);
    }
    return ZVKTL_Variable_SetValue(TargetOf(target), slot, arrayIndex, value);
}

// The read of an own cell found in its home entry whose bits are not simply
// copied: a string, undefined, array or struct cell, or a result holding
// something to give back. Out of line, so that the routines' common case
// needs no frame; it does what the general read would with that cell.
[[gnu::noinline]] bool ReadOwnCellPastBits(ZVObjectBase* o, int slot, const RValue* cell, RValue* result,
                                           bool prepareArray, bool forAssignment) {
    if (Variable_IsReadWhole(cell)) {
        COPY_RValue_Slow(result, cell);
        return true;
    }
    // An array (an element may be asked for) or a struct (perhaps a native
    // property, whose getter runs): the general read of the struct.
    return GetFromStruct(o, slot, ARRAY_INDEX_NONE, result, prepareArray, forAssignment);
}

}  // namespace

// The out-of-line routines first try what the inline forms try (a plain own
// member in its home entry), so that a call of them costs little more than
// the inline form; everything else goes on to the general code. Each starts
// on a cache line, so that its speed does not depend on what the linker put
// before it.
[[gnu::aligned(64)]] bool ZVKTL_Variable_GetValue_Slow(const ZVRValue& target, int slot, int arrayIndex, RValue* result,
                                                       bool prepareArray, bool forAssignment) {
    const auto general = [&]() __attribute__((always_inline)) {
        return GetThroughValue(target, slot, arrayIndex, result, prepareArray, forAssignment);
    };
    if (KIND_OF(&target) != KIND_STRUCT) return general();
    g_fIndexOutOfRange = 0;
    g_fInstanceNotFound = 0;
    ZVObjectBase* o = target.pObj;
    if (arrayIndex != ARRAY_INDEX_NONE || o == nullptr || o->m_kind == OBJECT_KIND_INSTANCE) return general();
    return Variable_WithOwnCellAtHome(
        o->m_zvvarsMap, slot,
        [&](const RValue* cell) __attribute__((always_inline)) {
            const uint64_t flagsAndKind = Variable_FlagsAndKind(cell);
            if (Variable_ReadCopiesBitsTestingEach(result, cell)) [[likely]] {
                Variable_CopyBits(result, cell, flagsAndKind);
                return true;
            }
            return ReadOwnCellPastBits(o, slot, cell, result, prepareArray, forAssignment);
        },
        general);
}

bool ZVKTL_Variable_GetValue(int target, int slot, int arrayIndex, RValue* result, bool prepareArray,
                             bool forAssignment) {
    g_fIndexOutOfRange = 0;
    g_fInstanceNotFound = 0;
    if (target >= kFirstInstanceId) {
        CInstance* inst = AddressableInstance(target);
        // A read from an instance that no longer exists leaves the result as it was.
        if (!inst) return true;
        if (Variable_GetValue_Direct(inst, slot, arrayIndex, result, prepareArray, forAssignment)) return true;
    } else if (target >= 0) {
        CInstance* inst = FirstInstanceOf(target);
        if (inst && Variable_GetValue_Direct(inst, slot, arrayIndex, result, prepareArray, forAssignment)) return true;
    } else if (target == TARGET_GLOBAL) {
        if (g_pGlobal && Variable_GetValue_Direct(g_pGlobal, slot, arrayIndex, result, prepareArray, forAssignment))
            return true;
    } else if (target == TARGET_NOONE) {
        Variable_LeaveResult(result, KIND_UNDEFINED);
        return true;
    } else if (target == TARGET_ALL) {
        if (!Run_Room) return false;
        if (CInstance* inst = FirstLiveInRoom())
            return Variable_GetValue_Direct(inst, slot, arrayIndex, result, prepareArray, forAssignment);
    }
    ReportReadFailure(target, slot, arrayIndex);
    return false;
}

bool Variable_GetValue(int target, int slot, int arrayIndex, RValue* result, bool prepareArray, bool forAssignment) {
    g_fInstanceNotFound = 0;
    CInstance* inst = nullptr;
    if (target == TARGET_ALL)
        inst = FirstLiveInRoom();
    else if (target >= 0 && target < kFirstInstanceId)
        inst = FirstInstanceOf(target);
    else if (target >= kFirstInstanceId)
        inst = AddressableInstance(target);
    if (!inst) {
        g_fInstanceNotFound = 1;
        return false;
    }
    return Variable_GetValue_Direct(inst, slot, arrayIndex, result, prepareArray, forAssignment);
}

bool ZVKTL_ErrCheck_Variable_GetValue(const ZVRValue& target, int slot, int arrayIndex, RValue* result, CInstance* self,
                                      CInstance* other) {
    const uint32_t kind = KIND_OF(&target);
    if (kind == KIND_STRUCT) return Variable_GetValue_Direct(target.pObj, slot, arrayIndex, result, false, false);
    if (!NamesATarget(kind)) return false;
    int t = TargetOf(target);
    if (t == TARGET_SELF || t == TARGET_OTHER) {
        ZVObjectBase* who = AsObject(t == TARGET_SELF ? self : other);
        // In a global script self and other are the global object, not an
        // instance: its own members are read, never a made-up instance id.
        if (who && !IsInstance(who)) {
            if (Variable_GetValue_Direct(who, slot, arrayIndex, result, false, false)) return true;
            ReportReadFailure(t, slot, arrayIndex);
            return false;
        }
        if (!who) {
            ReportReadFailure(t, slot, arrayIndex);
            return false;
        }
        t = AsInstance(who)->i_id;
    }
    g_fIndexOutOfRange = 0;
    if (Variable_GetValue(t, slot, arrayIndex, result, false, false)) return true;
    ReportReadFailure(t, slot, arrayIndex);
    return false;
}

[[gnu::aligned(64)]] bool ZVKTL_Variable_SetValue_Slow(const ZVRValue& target, int slot, int arrayIndex,
                                                       RValue* value) {
    const auto general = [&]() __attribute__((always_inline)) {
        return SetThroughValue(target, slot, arrayIndex, value);
    };
    ZVObjectBase* o = target.pObj;
    if (KIND_OF(&target) != KIND_STRUCT || arrayIndex != ARRAY_INDEX_NONE || o == nullptr ||
        g_enableManagedObjects == 1 || o->m_kind == OBJECT_KIND_INSTANCE)
        return general();
    // The write's stamp, taken before the look-up as every write takes it.
    o->m_zvvarsMap.NoteChange();
    return Variable_WithOwnCellAtHome(
        o->m_zvvarsMap, slot,
        [&](const RValue* cell) __attribute__((always_inline)) {
            // The room's and the map's cells are the object's own to write.
            RValue* own = const_cast<RValue*>(cell);
            const uint64_t flagsAndKind = Variable_FlagsAndKind(value);
            if (own == value || !Variable_OverwritesWholeTestingEach(own, value)) return general();
            Variable_CopyBits(own, value, flagsAndKind);
            return true;
        },
        general);
}

bool ZVKTL_Variable_SetValue(int target, int slot, int arrayIndex, RValue* value) {
    if (target == TARGET_ALL) {
        if (!Run_Room) return false;
        for (CInstance* i : LiveRoomInstances()) StoreOwn(i, slot, arrayIndex, value);
        return true;
    }
    if (target < 0) return false;
    if (target >= kFirstInstanceId) {
        CInstance* inst = AddressableInstance(target);
        if (!inst) return false;
        StoreOwn(inst, slot, arrayIndex, value);
        return true;
    }
    bool found = false;
    ForEachOfObject(
        target, [&](CInstance* inst) { StoreOwn(inst, slot, arrayIndex, value); }, false, &found);
    return found;
}

bool Variable_SetValue(const ZVRValue& target, int slot, int arrayIndex, RValue* value) {
    const uint32_t kind = KIND_OF(&target);
    if (kind == KIND_STRUCT) return Variable_SetValue_Direct(target.pObj, slot, arrayIndex, value);
    if (!NamesATarget(kind)) return false;
    return Variable_SetValue(INT32_RValue(&target), slot, arrayIndex, value);
}

bool Variable_SetValue(int target, int slot, int arrayIndex, RValue* value) {
    if (target == TARGET_ALL) {
        if (!Run_Room) return false;
        const std::vector<CInstance*> targets = LiveRoomInstances();
        for (CInstance* i : targets) Variable_SetValue_Direct(i, slot, arrayIndex, value);
        const bool any = !targets.empty();
        if (!any) ZVError("Unable to find any instance for object index '%d'", target);
        return any;
    }
    if (target < 0) return false;
    if (target >= kFirstInstanceId) {
        CInstance* inst = AddressableInstance(target);
        if (!inst) {
            ZVError("Unable to find any instance for object index '%d'", target);
            return false;
        }
        return Variable_SetValue_Direct(inst, slot, arrayIndex, value);
    }
    bool found = false;
    ForEachOfObject(
        target, [&](CInstance* inst) { Variable_SetValue_Direct(inst, slot, arrayIndex, value); }, true, &found);
    if (!found)
        ZVError("Unable to find any instance for object index '%d' name '%s'", target,
                NameOr(Object_Name(target), "(null)"));
    return found;
}

CInstance* ZVKTL_FindInstance(int id) {
    if (id < kFirstInstanceId) {
        CObjectKT* obj = Object_Data(id);
        CInstance* candidate = nullptr;
        if (obj)
            for (SInstanceListNode* n = obj->m_pFirstInstance; n && !candidate; n = n->m_pNext)
                if (n->m_pInstance->IsLive()) candidate = n->m_pInstance;
        if (candidate) {
            for (int i = 0; i < g_InstanceChangeCount; ++i)
                if (g_InstanceChangeArray[i]->IsLive() && MatchesObject(g_InstanceChangeArray[i], id)) {
                    candidate = g_InstanceChangeArray[i];
                    break;
                }
            // Read whole: the tally that could skip it lives with the
            // instances, which compiled code's member access must not bring in.
            for (int i = 0; i < g_InstanceActivateDeactiveCount; ++i)
                if (g_InstanceActivateDeactive[i]->IsLive() && MatchesObject(g_InstanceActivateDeactive[i], id))
                    return g_InstanceActivateDeactive[i];
            return candidate;
        }
    }
    if (id >= 0)
        if (CInstance* inst = CInstance::Find(id)) return inst;
    ZVError("Unable to find any instance for object index '%d' name '%s'", id, NameOr(Object_Name(id), "(null)"));
    return nullptr;
}

const char* Variable_GetObjectName(CInstance* self, CInstance* other, int target, int slot) {
    if (target == -8 || target == -6) {
        // Declared global: the declared-global table, which the interpreter
        // also reads to send such a slot to the global object.
        if (slot >= kFirstInstanceId && Variable_Global_Declared(slot))
            target = TARGET_GLOBAL;
        else if (slot >= 10000 || slot < g_nStartGlobalVariables)
            target = TARGET_SELF;
        else
            target = TARGET_GLOBAL;
    }
    ZVObjectBase* first = nullptr;
    switch (target) {
        case TARGET_SELF:
            first = AsObject(self);
            break;
        case TARGET_OTHER:
            first = AsObject(other);
            break;
        case TARGET_GLOBAL:
            first = g_pGlobal;
            break;
        case TARGET_ALL:
            first = FirstLiveInRoom();
            break;
        case TARGET_NOONE:
            break;
        default:
            if (target >= kFirstInstanceId)
                first = AddressableInstance(target);
            else if (target >= 0)
                first = FirstInstanceOf(target);
            break;
    }
    if (first) {
        switch (first->m_kind) {
            case OBJECT_KIND_SCRIPTREF:
                return "function";
            case OBJECT_KIND_ACCESSOR:
                return "accessor";
            case OBJECT_KIND_INSTANCE: {
                const CInstance* inst = static_cast<const CInstance*>(first);
                if (inst->m_pObject) return inst->m_pObject->m_pName;
                break;
            }
            default:
                if (const char* name = first->m_className) {
                    if (std::strncmp(name, "___struct___", 12) == 0) return "struct";
                    if (std::strncmp(name, "ktl_Script_", 11) == 0) return name + 11;
                    return name;
                }
                break;
        }
    }
    g_fInstanceNotFound = 1;
    return "<unknown_object>";
}
