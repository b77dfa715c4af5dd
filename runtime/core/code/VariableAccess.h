// Variable access by slot: reads and writes of built-in and named variables on
// one object, and through targets (instance id, object index, all, noone, global).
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

// Reads through a target given as a value or as an integer.
bool ZVKTL_Variable_GetValue(const ZVRValue& target, int slot, int arrayIndex, RValue* result, bool prepareArray,
                             bool forAssignment);
bool ZVKTL_Variable_GetValue(int target, int slot, int arrayIndex, RValue* result, bool prepareArray,
                             bool forAssignment);
// The interpreter's read: no message; g_fInstanceNotFound tells why it failed.
bool Variable_GetValue(int target, int slot, int arrayIndex, RValue* result, bool prepareArray, bool forAssignment);
// A read whose target may be self (-1) or other (-2).
bool ZVKTL_ErrCheck_Variable_GetValue(const ZVRValue& target, int slot, int arrayIndex, RValue* result,
                                      CInstance* self, CInstance* other);

// Writes straight into the target instances' own cells.
bool ZVKTL_Variable_SetValue(const ZVRValue& target, int slot, int arrayIndex, RValue* value);
bool ZVKTL_Variable_SetValue(int target, int slot, int arrayIndex, RValue* value);
// Writes through the built-in setters and the guard; a missing target raises an error.
bool Variable_SetValue(const ZVRValue& target, int slot, int arrayIndex, RValue* value);
bool Variable_SetValue(int target, int slot, int arrayIndex, RValue* value);

// One instance for an id or object index; raises an error when there is none.
CInstance* ZVKTL_FindInstance(int id);

// The name of what a target designates, for the interpreter's messages:
// "function", "accessor", an object's name, a struct's class, "struct", or
// "<unknown_object>" (and g_fInstanceNotFound) when nothing is there.
const char* Variable_GetObjectName(CInstance* self, CInstance* other, int target, int slot);

// The chain of scope objects (linked through m_pPrev); the global object heads it.
extern ZVObjectBase* g_pScopeHead;
// Stores into the first scope object that has the slot set, else into the head.
void Variable_Scope_SetVar(int slot, int arrayIndex, RValue* value);
// Unsets the slot in the first scope object that has it; false when that
// variable is not configurable.
bool Variable_Scope_DeleteVar(int slot, int arrayIndex);
