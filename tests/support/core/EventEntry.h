// Object event bodies written with self and other only, made into code
// entries of the one type every compiled routine has: the entry's routine
// calls the body and leaves the scratch result it is handed alone.
#pragma once

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/values/ZVRValue.h"

template <void (*Body)(CInstance* self, CInstance* other)>
ZVRValue& EventEntry(CInstance* self, CInstance* other, ZVRValue& result, int, ZVRValue**) {
    Body(self, other);
    return result;
}
