// The call of a built-in from native code that holds its arguments as values
// of its own (the application's hand-written events): one step into the
// routine, without the pointer array and the second copies the general
// compiled call makes for them.
#pragma once

#include "runtime/core/values/ZVRValue.h"

class CInstance;

// Calls built-in `id` with the `argc` values at `values`, which the caller
// owns for the call's length and of which none is `result`. A built-in with
// an entry for compiled calls reads them in place; any other routine sees
// 16-byte copies of them (no reference counts move), as through
// ZVKTL_CallLegacyFunction. The result's old value is released first. An id
// that is no built-in is reported as the general call reports it.
ZVRValue& ZVKTL_CallBuiltinWithValues(CInstance* self, CInstance* other, ZVRValue& result, int argc, int id,
                                      const ZVRValue* values);
