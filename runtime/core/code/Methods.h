// Method values: a function index or a script method made into a method
// object (bound to a target or unbound), the prototype every method shares,
// and the function index a method calls. Unbound methods made from an index
// are cached, so `method(undefined, f)` gives the same object every time;
// the cache only holds methods the global container keeps alive.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

class ZVObjectBase;

// A method for `function` (a built-in, script or extension index, or a method
// whose script is rebound) bound to `target` (null: unbound) into `result`.
void Method_Make(RValue& result, ZVObjectBase* target, const RValue* function);

// An unbound method for a built-in or script index, as `method(undefined, index)`
// makes it; false when no method could be made.
bool Method_MakeUnbound(int32_t index, RValue* out);

// The prototype shared by every method object, made on the first call.
ZVObjectBase* GetMethodPrototype();

// The function index of a method value: 100000 + n for script n, the
// built-in's index for a built-in, -1 when nothing matches.
int32_t MethodGetIndex(const RValue* method);

// Forgets the unbound methods kept per function index (their scripts or
// built-ins are being replaced).
void Method_ClearCache();
// Forgets the method prototype and the cache: every object is being deleted
// at once (a fresh start).
void Method_Reset();
