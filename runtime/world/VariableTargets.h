// Variable access through targets: an instance id, an object index, all,
// noone, global, self and other. Built on the one-object access of the core.
#pragma once

#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableOwnAccess.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ZVRValue.h"

// The reads and writes through a target given as a value past the inline
// case below: any struct member, every other kind of target, and the errors.
bool ZVKTL_Variable_GetValue_Slow(const ZVRValue& target, int slot, int arrayIndex, RValue* result, bool prepareArray,
                                  bool forAssignment);
bool ZVKTL_Variable_SetValue_Slow(const ZVRValue& target, int slot, int arrayIndex, RValue* value);

// Reads through a target given as a value or as an integer. A read through a
// struct clears both failure flags first. A plain own member of a struct,
// read without an index and found in the entry its id hashes to, is read
// here at the caller, so that the compiled code's most common member read
// makes no call; anything else goes on to the general read.
inline bool ZVKTL_Variable_GetValue(const ZVRValue& target, int slot, int arrayIndex, RValue* result, bool prepareArray,
                                    bool forAssignment) {
    if (KIND_OF(&target) == KIND_STRUCT) {
        g_fIndexOutOfRange = 0;
        g_fInstanceNotFound = 0;
        if (arrayIndex == ARRAY_INDEX_NONE && target.pObj != nullptr &&
            Variable_GetOwnPlain<OwnLookup::kHomeEntryOnly>(target.pObj, slot, result))
            return true;
    }
    return ZVKTL_Variable_GetValue_Slow(target, slot, arrayIndex, result, prepareArray, forAssignment);
}
bool ZVKTL_Variable_GetValue(int target, int slot, int arrayIndex, RValue* result, bool prepareArray,
                             bool forAssignment);
// The interpreter's read: no message; g_fInstanceNotFound tells why it failed.
bool Variable_GetValue(int target, int slot, int arrayIndex, RValue* result, bool prepareArray, bool forAssignment);
// A read whose target may be self (-1) or other (-2).
bool ZVKTL_ErrCheck_Variable_GetValue(const ZVRValue& target, int slot, int arrayIndex, RValue* result, CInstance* self,
                                      CInstance* other);

// Writes straight into the target instances' own cells. A plain value
// over a plain own member of a struct, written without an index and found in
// the entry its id hashes to, is written here at the caller; anything else
// goes on to the general write.
inline bool ZVKTL_Variable_SetValue(const ZVRValue& target, int slot, int arrayIndex, RValue* value) {
    if (KIND_OF(&target) == KIND_STRUCT && arrayIndex == ARRAY_INDEX_NONE && target.pObj != nullptr &&
        Variable_SetOwnPlain<OwnLookup::kHomeEntryOnly>(target.pObj, slot, value))
        return true;
    return ZVKTL_Variable_SetValue_Slow(target, slot, arrayIndex, value);
}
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

// Installs the rollback guard's check of writes into managed objects.
void VariableTargets_Install();
