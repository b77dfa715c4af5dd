// The method built-ins: `method` turns a function index or a script method
// into a method value (bound or unbound), plus the method prototype and index.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

class CInstance;
class ZVObjectBase;

// `method` (target, function): target undefined gives an unbound method, a
// struct binds to it, anything else is an instance designator; function is a
// built-in, script or extension index, or a method whose script is rebound.
void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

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
