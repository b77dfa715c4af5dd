// Reads and writes of the variables of an instance given by its id (or of a
// struct) through held names (FieldName), for passes that read the same few
// variables of many instances: as InstanceVariable and SetInstanceVariable
// (Calls.h) read and write them, without finding the name's slot again on
// each call.
#pragma once

#include "runtime/core/values/ZVRValue.h"

namespace tovarin::rt {

class FieldName;  // InstanceFields.h

// The variable `name` of `obj` as VariableByName reads it.
ZVRValue VariableByName(ZVObjectBase* obj, const FieldName& name);
ZVRValue InstanceVariable(const ZVRValue& instance, const FieldName& name);
void SetInstanceVariable(const ZVRValue& instance, const FieldName& name, const ZVRValue& value);

}  // namespace tovarin::rt
