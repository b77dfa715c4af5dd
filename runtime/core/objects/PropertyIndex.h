// The index a native property's accessor is handed, and the test every
// scalar property's getter and setter makes of it: a scalar takes no index.
#pragma once

#include <cstdint>

#include "runtime/core/support/Error.h"
#include "runtime/core/values/ZVRValue.h"

// The accessor's index argument at `at`: ARRAY_INDEX_NONE when none was given.
inline int64_t PropertyIndexArg(ZVRValue** args, int at) {
    return args && args[at] ? args[at]->v64 : int64_t(ARRAY_INDEX_NONE);
}

// True, after raising "trying to index a property which is not an array",
// when a scalar property's accessor was given an index.
inline bool PropertyIndexedScalar(ZVRValue** args, int at) {
    if (PropertyIndexArg(args, at) == int64_t(ARRAY_INDEX_NONE)) return false;
    ZVError("trying to index a property which is not an array");
    return true;
}
