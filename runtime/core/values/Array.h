// Script arrays: the counted array record held by a collectable holder,
// copy-on-write by owner identity, growth, and element access.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

class GCArrayThing;
class ZVObjectBase;
class CInstance;
struct ZVRValue;

// Record flags.
enum : uint32_t {
    ARRAY_FLAG_IMMUTABLE = 1,
    ARRAY_FLAG_GROW_BY_HALF = 2,
};

struct RefDynamicArrayOfRValue {
    GCArrayThing* m_holder;  // the collectable object that owns this record
    RValue* m_items;         // capacity x 16 bytes; null when capacity is 0
    void* m_owner;           // owner identity for copy-on-write, or null
    int32_t m_sharingCount;  // values holding the array (copy-on-write only)
    uint32_t m_flags;
    // The element the compiled read operator took last: a hint that lets a
    // read of the next element ask for memory ahead. Only that operator
    // touches it (relaxed, so concurrent readers stay defined); it is no
    // part of the array's value and is never copied.
    int32_t m_lastRead;
    int32_t m_length;
    int32_t m_capacity;
    // The change stamp (see ArrayRenewStamp): the clock as it stood at the
    // array's last change. Kept in what would be the record's padding.
    uint32_t m_stamp;
};
static_assert(sizeof(RefDynamicArrayOfRValue) == 48, "array record is 48 bytes");

// Change stamps. Every path that may change an array's elements or length
// (an element stored or handed out for writing, a growth, a shrink, a copy,
// a sort, a clear) first sets the array's stamp to the process-wide clock:
// one load and one store. The clock moves on only when a reader seals it
// (ArrayStampSeal): a change after a seal then stamps a value above the
// seal, and an array made after it (at whatever address) does too, as a new
// record is stamped when made. A reader that seals, then reads an array,
// knows later that the array still holds exactly what it read while the
// same record is there and ArrayUnchangedSince(record, seal) holds. The
// stamp is 32 bits; the clock is 64, and a seal made before the clock's low
// half wrapped answers "changed" for every array, so no wrap ever passes an
// array off as unchanged.
extern uint64_t g_arrayStampClock;
inline void ArrayRenewStamp(RefDynamicArrayOfRValue* a) {
    a->m_stamp = static_cast<uint32_t>(__atomic_load_n(&g_arrayStampClock, __ATOMIC_RELAXED));
}
// Seals the clock: every change from now on stamps above the answer.
uint64_t ArrayStampSeal();
// Whether the array has not changed since the seal was taken (an array made
// after it counts as changed).
inline bool ArrayUnchangedSince(const RefDynamicArrayOfRValue* a, uint64_t seal) {
    const uint64_t now = __atomic_load_n(&g_arrayStampClock, __ATOMIC_RELAXED);
    return a != nullptr && (now >> 32) == (seal >> 32) && a->m_stamp <= static_cast<uint32_t>(seal);
}

// No index: the operation works on the container itself.
constexpr int32_t ARRAY_INDEX_NONE = static_cast<int32_t>(0x80000000u);
// Copy all elements.
constexpr int32_t ARRAY_COPY_ALL = 0x7FFFFFFF;

// The out-of-range record, read by callers that report errors.
extern uint8_t g_fIndexOutOfRange;
extern int32_t g_nIndexOutOfRange1;
extern int32_t g_nIndexOutOfRange2;
extern int32_t g_nMaxIndexRange1;
extern int32_t g_nMaxIndexRange2;
// The object whose variable the current access reads (null: the global object).
extern ZVObjectBase* g_pGetRValueContainer;
// The holder of the array whose element was last handed out for writing.
extern ZVObjectBase* g_pArraySetContainer;
// The global object.
extern ZVObjectBase* g_pGlobal;

// Native getter and setter held by a property object (variables 1 and 2),
// called as compiled functions: (self, other, result, argc, argument pointers).
using PropertyFn = ZVRValue& (*)(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);

RefDynamicArrayOfRValue* ARRAY_RefAlloc();
RefDynamicArrayOfRValue* CopyRefArrayAndUnref(RefDynamicArrayOfRValue* src, void* owner, int first, int count);
// Grows the record to hold index i (i at least the length).
void ARRAY_Grow(RefDynamicArrayOfRValue* a, int32_t i);

RValue* ARRAY_LVAL_RValue(ZVRValue* v, int i);
RValue* ARRAY_RVAL_RValue(const RValue* v, int i);
bool GET_RValue(RValue* result, RValue* container, ZVObjectBase* self, int index, bool prepare, bool forAssign);
void SET_RValue(RValue* container, RValue* value, ZVObjectBase* self, int index);
void SET_RValue_Array(RValue* array, RValue* value, ZVObjectBase* self, int index);
void GET_RValue_Property(RValue* result, RValue* source, ZVObjectBase* self, int index);
void SET_RValue_Property(RValue* target, RValue* value, ZVObjectBase* self, int index);
// A native property object ("Property", object kind 4): variable 0 the object
// the accessors run on (null: the caller's self), 1 the getter, 2 the setter.
ZVObjectBase* CreateProperty(ZVObjectBase* owner, PropertyFn getter, PropertyFn setter);
// v becomes a struct value holding a new property object; v's old content is
// not released.
void RValue_AssignProperty(RValue* v, ZVObjectBase* owner, PropertyFn getter, PropertyFn setter);
