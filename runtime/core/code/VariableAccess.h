// Variable access by slot: reads and writes of built-in and named variables on
// one object and along the scope chain (targets that name instances are the
// world's: runtime/world/VariableTargets.h).
#pragma once

#include <cstdint>

struct RValue;
struct ZVRValue;
class ZVObjectBase;
class CInstance;

// Target codes of a variable access.
enum : int32_t {
    TARGET_SELF = -1,
    TARGET_OTHER = -2,
    TARGET_ALL = -3,
    TARGET_NOONE = -4,
    TARGET_GLOBAL = -5,
};

// A target named no object or instance; read by the error messages.
extern uint8_t g_fInstanceNotFound;
// The managed-object guard of rollback multiplayer.
extern uint8_t g_enableManagedObjects;
extern int32_t g_nManagedObjectGuard;
extern const char* g_managedObjectGuardError;

// What a read that finds nothing leaves in its result: what the result held
// given back (a string released, not left counted with no holder), then
// `kind` (KIND_UNSET, or KIND_UNDEFINED for noone). A plain payload stays.
void Variable_LeaveResult(RValue* result, uint32_t kind);

// Built-in variables by id: unset result, then the getter (ids up to 9,999).
bool Variable_GetBuiltIn_Direct(ZVObjectBase* obj, int id, int arrayIndex, RValue* result);
// The setter of an id (ids up to 9,999); false when the entry has none.
bool Variable_SetBuiltIn_Direct(ZVObjectBase* obj, int id, int arrayIndex, RValue* value);

// A read on one object: instance built-ins through their getter, everything
// else from the object's variables (or its prototype chain).
bool Variable_GetValue_Direct(ZVObjectBase* obj, int slot, int arrayIndex, RValue* result, bool prepareArray,
                              bool forAssignment);
// A write on one object: instance built-ins through their setter (read-only
// ones raise an error), everything else into the object's own variable.
bool Variable_SetValue_Direct(ZVObjectBase* obj, int slot, int arrayIndex, RValue* value);

// The check a write into a managed object passes first, while the rollback
// guard is enabled: true when it refused the write (and reported why).
using ManagedWriteCheck = bool (*)(ZVObjectBase* obj, int slot, RValue* value);
void Variable_SetManagedWriteCheck(ManagedWriteCheck check);

// The chain of scope objects (linked through m_pPrev); the global object heads it.
extern ZVObjectBase* g_pScopeHead;
// Stores into the first scope object that has the slot set, else into the head.
void Variable_Scope_SetVar(int slot, int arrayIndex, RValue* value);
// Unsets the slot in the first scope object that has it; false when that
// variable is not configurable.
bool Variable_Scope_DeleteVar(int slot, int arrayIndex);
