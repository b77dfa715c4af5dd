// Filling a new array in one pass: the store of array_create with a value.
#pragma once

#include <cstdint>

struct RValue;
struct RefDynamicArrayOfRValue;

// Gives a record that has no store yet `n` (> 0) elements, each a copy of
// `value`, writing each element once; the array then reads exactly as after
// ARRAY_Grow(a, n - 1) and a COPY_RValue of `value` into every element, and
// the store's block holds the same bytes. Only a value whose copy shares
// nothing (not a string, array, struct or undefined) can be laid down so;
// false for anything else, or for a record that has a store, and the array
// is then untouched. True also when the store could not be allocated (the
// failure is reported and the array stays empty, as the growth would leave it).
bool ARRAY_FillNew(RefDynamicArrayOfRValue* a, int32_t n, const RValue* value);
