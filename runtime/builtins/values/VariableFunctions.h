// The variable and struct built-ins: globals, instance and struct variables
// by name or hash, static links, struct walks and deep copies.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;
class ZVObjectBase;

void F_VariableGlobalExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableGlobalGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableGlobalSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableInstanceExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructExistsFromHash(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableInstanceGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructGetFromHash(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableInstanceSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructSetFromHash(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableStructSetPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableStructSetPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableInstanceGetNames(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableInstanceNamesCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableStructRemove(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructRemoveFromHash(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructForeach(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableGetHash(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StaticGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StaticSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableClone(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// A new value cell for InstanceCopyAllVariables to fill.
using CloneValueAllocator = RValue* (*)();
// Copies every variable of `source` into `target` as a deep copy down to
// `depth` levels (instance_copy's variables).
void InstanceCopyAllVariables(ZVObjectBase* target, ZVObjectBase* source, int depth, CloneValueAllocator allocate);
