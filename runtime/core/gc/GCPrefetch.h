// Reading ahead while marking: queuing a member reads its value and then the
// object the value refers to, and marking an entry reads the object's
// fields. The objects of a large heap are scattered, so each of these reads
// is a cache miss that would otherwise wait for the one before it; asking
// for them a few members or entries ahead keeps several in flight at once.
// Only a call of `__builtin_prefetch` written where it is wanted, or of the
// routine below, is kept: an inline helper that reads memory and then asks
// for lines is dropped by the compiler where it is called (it judges the
// call to have no effect), so none is written here.
#pragma once

#include <cstdint>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"

// How far ahead to ask: far enough that several misses overlap, near
// enough that the lines are still in the cache when reached.
constexpr int32_t kGCPrefetchAhead = 8;

// The lines of an object that marking and queuing read (its table pointer,
// its links and its collector fields).
inline void GC_PrefetchObject(const ZVObjectBase* obj) {
    const char* p = reinterpret_cast<const char*>(obj);
    __builtin_prefetch(p);
    __builtin_prefetch(p + sizeof(ZVObjectBase) - 1);
}

// The whole block of an object made with its inline room: the object's
// lines and those of its members' ids and cells after it, which the sweep's
// teardown of a dead plain struct reads (each member's kind, a string's
// count) as well as the object's own fields.
inline void GC_PrefetchObjectWithRoom(const ZVObjectBase* obj) {
    const char* p = reinterpret_cast<const char*>(obj);
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
    __builtin_prefetch(p + 128);
    __builtin_prefetch(p + 192);
}
static_assert(ZVObjectBase::kBlockWithRoom == 256, "GC_PrefetchObjectWithRoom asks for four lines");
