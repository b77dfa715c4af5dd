// Reads and writes of an instance's variables by name straight on the
// instance, as compiled code does them: no text value is made and no instance search
// is run per read, which matters in loops over many widgets every step.
#pragma once

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::rt {

// The variable (or instance built-in such as `x`), undefined when unset.
ZVRValue FieldOf(CInstance* instance, const char* name);
double NumberField(CInstance* instance, const char* name, double fallback = 0);
bool FlagField(CInstance* instance, const char* name);
// Writes the variable straight into the instance (made when new), as
// compiled code writes `instance.name = value`; nothing for no instance.
void SetField(CInstance* instance, const char* name, const ZVRValue& value);

}  // namespace tovarin::rt
