// The array built-ins: element access and lengths, creation and editing
// (create, copy, resize, push, pop, shift, insert, delete, equals), and the
// search, sort and higher-order family. Every write goes into the array the
// argument refers to, in place: all holders see it, and no copy is made.
#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "runtime/core/values/RValue.h"

class CInstance;
struct ZVRValue;
struct RefDynamicArrayOfRValue;

#define KESTOVA_ARRAY_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Element access and lengths.
KESTOVA_ARRAY_BUILTIN(F_ArrayLength1D);
KESTOVA_ARRAY_BUILTIN(F_ArrayLength2D);
KESTOVA_ARRAY_BUILTIN(F_ArrayHeight2D);
KESTOVA_ARRAY_BUILTIN(F_ArrayGet);
KESTOVA_ARRAY_BUILTIN(F_ArrayGetSanitised);
KESTOVA_ARRAY_BUILTIN(F_ArraySet);
KESTOVA_ARRAY_BUILTIN(F_ArraySetPre);
KESTOVA_ARRAY_BUILTIN(F_ArraySetPost);
KESTOVA_ARRAY_BUILTIN(F_ArrayGet2D);
KESTOVA_ARRAY_BUILTIN(F_ArraySet2D);
KESTOVA_ARRAY_BUILTIN(F_ArraySet2DPre);
KESTOVA_ARRAY_BUILTIN(F_ArraySet2DPost);
KESTOVA_ARRAY_BUILTIN(F_ArraySetOwner);

// Creation and editing.
KESTOVA_ARRAY_BUILTIN(F_ArrayEquals);
KESTOVA_ARRAY_BUILTIN(F_ArrayCreate);
KESTOVA_ARRAY_BUILTIN(F_ArrayCopy);
KESTOVA_ARRAY_BUILTIN(F_ArrayResize);
KESTOVA_ARRAY_BUILTIN(F_ArrayPush);
KESTOVA_ARRAY_BUILTIN(F_ArrayPop);
KESTOVA_ARRAY_BUILTIN(F_ArrayShift);
KESTOVA_ARRAY_BUILTIN(F_ArrayInsert);
KESTOVA_ARRAY_BUILTIN(F_ArrayDelete);

// Search, sort and the higher-order built-ins.
KESTOVA_ARRAY_BUILTIN(F_ArraySort);
KESTOVA_ARRAY_BUILTIN(F_ArrayShuffle);
KESTOVA_ARRAY_BUILTIN(F_ArrayShuffleExt);
KESTOVA_ARRAY_BUILTIN(F_ArrayFirst);
KESTOVA_ARRAY_BUILTIN(F_ArrayLast);
KESTOVA_ARRAY_BUILTIN(F_ArrayCreateExt);
KESTOVA_ARRAY_BUILTIN(F_ArrayFindIndex);
KESTOVA_ARRAY_BUILTIN(F_ArrayGetIndex);
KESTOVA_ARRAY_BUILTIN(F_ArrayContains);
KESTOVA_ARRAY_BUILTIN(F_ArrayContainsExt);
KESTOVA_ARRAY_BUILTIN(F_ArrayAny);
KESTOVA_ARRAY_BUILTIN(F_ArrayAll);
KESTOVA_ARRAY_BUILTIN(F_ArrayForEach);
KESTOVA_ARRAY_BUILTIN(F_ArrayReduce);
KESTOVA_ARRAY_BUILTIN(F_ArrayFilter);
KESTOVA_ARRAY_BUILTIN(F_ArrayFilterExt);
KESTOVA_ARRAY_BUILTIN(F_ArrayMap);
KESTOVA_ARRAY_BUILTIN(F_ArrayMapExt);
KESTOVA_ARRAY_BUILTIN(F_ArrayCopyWhile);
KESTOVA_ARRAY_BUILTIN(F_ArrayUnique);
KESTOVA_ARRAY_BUILTIN(F_ArrayUniqueExt);
KESTOVA_ARRAY_BUILTIN(F_ArrayReverse);
KESTOVA_ARRAY_BUILTIN(F_ArrayReverseExt);
KESTOVA_ARRAY_BUILTIN(F_ArrayConcat);
KESTOVA_ARRAY_BUILTIN(F_ArrayUnion);
KESTOVA_ARRAY_BUILTIN(F_ArrayIntersection);

#undef KESTOVA_ARRAY_BUILTIN

// Direct-call forms for compiled code. A value that is no array reads as
// undefined; the writes check as `array_set` and `array_set_2D` do.
ZVRValue& ZVKTL_array_get(ZVRValue& result, const ZVRValue& array, int32_t index, bool unused);
void ZVKTL_array_set(ZVRValue& array, int32_t index, const ZVRValue& value);
void ZVKTL_array_set_2D(ZVRValue& array, int32_t row, int32_t column, const ZVRValue& value);

// The range rule of every ranged array built-in: from length L, an offset
// (negative counts from the end) and a count (negative walks backwards), the
// first index, the number of elements and the direction (+1 or -1).
void computeIterationValues(int32_t length, double offset, double count, int32_t* start, int32_t* number,
                            int32_t* direction);
// Sets the length exactly as `array_resize` does: elements cut off become
// undefined, new ones read as 0; the capacity never shrinks.
void ResizeArray(RefDynamicArrayOfRValue* array, int32_t length);
// 0 when the arrays are equal by the `array_equals` rule (element arrays
// compared the same way), otherwise the non-zero difference.
int ArrayEquals(RefDynamicArrayOfRValue* a, RefDynamicArrayOfRValue* b);

// One sort by a script function: the function and the instances it runs with.
// A comparison function may itself sort, so the contexts form a stack.
struct ArraySortData {
    RValue method;
    CInstance* self;
    CInstance* other;
    // An error the function raised: the remaining comparisons are skipped and
    // the error is raised again once the sorting routine has returned.
    std::exception_ptr error;
};
extern std::vector<ArraySortData> g_arraySortData;
