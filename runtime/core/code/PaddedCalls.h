// Calls of a native routine whose argument count the caller picks while the
// program runs: a method value, a function index held in a value, the script
// execution built-ins, a callback or accessor a script supplied. Such a
// caller can pass fewer arguments than the routine reads.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

using PaddedRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// A routine registered with a fixed argument count reads that many arguments
// without testing the count it is told: compiled code calls it by name with
// exactly that many. Handed fewer, it would read past the caller's array, so
// it gets a copy followed by undefined values up to `reads` (its registered
// count; -1 when it reads only the arguments passed). The count it is told
// stays the number passed: a routine that tests its count reports a short
// call as it always has, and one with optional arguments still sees which
// were given. Whatever the routine leaves in the passed slots is written
// back, as a direct call would have left it.
// Out of line, so that the call with enough arguments stays as small as the
// plain call it replaces.
void CallPaddedSlow(PaddedRoutine routine, int reads, RValue& result, CInstance* self, CInstance* other, int argc,
                    RValue* args);

inline void CallPadded(PaddedRoutine routine, int reads, RValue& result, CInstance* self, CInstance* other, int argc,
                       RValue* args) {
    if (reads > argc) [[unlikely]] {
        CallPaddedSlow(routine, reads, result, self, other, argc, args);
        return;
    }
    routine(result, self, other, argc, args);
}
