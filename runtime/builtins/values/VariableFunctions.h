// The variable and struct built-ins: globals, instance and struct variables
// by name or hash, static links, struct walks and deep copies.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/values/RValue.h"

class ZVObjectBase;

BuiltinFunction F_VariableGlobalExists;
BuiltinFunction F_VariableGlobalGet;
BuiltinFunction F_VariableGlobalSet;
BuiltinFunction F_VariableInstanceExists;
BuiltinFunction F_StructExistsFromHash;
BuiltinFunction F_VariableInstanceGet;
BuiltinFunction F_StructGetFromHash;
BuiltinFunction F_VariableInstanceSet;
BuiltinFunction F_StructSetFromHash;
BuiltinFunction F_VariableStructSetPre;
BuiltinFunction F_VariableStructSetPost;
BuiltinFunction F_VariableInstanceGetNames;
BuiltinFunction F_VariableInstanceNamesCount;
BuiltinFunction F_VariableStructRemove;
BuiltinFunction F_StructRemoveFromHash;
BuiltinFunction F_StructForeach;
BuiltinFunction F_VariableGetHash;
BuiltinFunction F_StaticGet;
BuiltinFunction F_StaticSet;
BuiltinFunction F_VariableClone;

// A new value cell for InstanceCopyAllVariables to fill.
using CloneValueAllocator = RValue* (*)();
// Copies every variable of `source` into `target` as a deep copy down to
// `depth` levels (instance_copy's variables).
void InstanceCopyAllVariables(ZVObjectBase* target, ZVObjectBase* source, int depth, CloneValueAllocator allocate);
