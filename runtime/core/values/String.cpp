// String records, string values, concatenation and repetition.
#include "runtime/core/values/String.h"

#include <cstring>

#include "runtime/core/memory/Locks.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ZVRValue.h"

namespace {

// The value lock, created on first use and never destroyed, so values that
// die during exit can still take it. Recursive: a holder may take it again.
Mutex& ValueMutex() {
    static Mutex* m = new Mutex("MemoryManagerMutex");
    return *m;
}

// How many holds this thread has on the value lock. Only the first takes the
// mutex and only the last lets it go, so a thread that already holds the lock
// (a run of drops taken as one hold, or a record's drop inside its own)
// re-enters it without touching the mutex. Same nesting as the recursive
// mutex itself, only cheaper.
thread_local int32_t t_valueLockHolds = 0;

void TakeValueLock() {
    if (t_valueLockHolds++ == 0) ValueMutex().Lock();
}

void GiveValueLock() {
    if (--t_valueLockHolds == 0) ValueMutex().Unlock();
}

RefString* NewRecordCopy(const char* text) { return new RefString(text); }

// Appends b's text to a record that only this value holds and whose text it
// owns, growing the text block by half when it is full, so that a string
// built with += costs O(length) in all. A shared record, a constant one, or
// a record appended to itself is left to the copying path.
bool AppendInPlace(RefString* ra, const RefString* rb, const char* tb, size_t la, size_t lb) {
    // A count of 1 is this value's own reference: no other thread holds the
    // record, nor can take it up. The acquire read sees the writes of a
    // holder on another thread that has just let it go.
    if (ra == nullptr || ra == rb || ra->isConstant() || ra->m_thing == nullptr) return false;
    if (std::atomic_ref<int32_t>(ra->m_refCount).load(std::memory_order_acquire) != 1) return false;
    const size_t needed = la + lb + 1;
    if (needed > REFSTRING_CONST_BIT - 1) return false;
    char* text = const_cast<char*>(ra->m_thing);
    const size_t capacity = MemoryManager::UsableSize(text);
    if (capacity == 0) return false;
    // The appended text may lie inside a's block only when b is a's record,
    // which is excluded above.
    if (needed > capacity) {
        const size_t grown = needed + needed / 2;
        char* moved = static_cast<char*>(MemoryManager::ReAlloc(text, grown, __FILE__, __LINE__, false));
        if (moved == nullptr) return false;
        text = moved;
        ra->m_thing = text;
    }
    std::memcpy(text + la, tb, lb);
    text[la + lb] = '\0';
    ra->m_size = static_cast<uint32_t>(la + lb);
    return true;
}

}  // namespace

void LOCK_RVALUE_MUTEX() { TakeValueLock(); }
// An unlock by a thread that holds nothing is ignored, as the mutex would
// ignore it.
void UNLOCK_RVALUE_MUTEX() {
    if (t_valueLockHolds > 0) GiveValueLock();
}

_RefThing<const char*>::_RefThing(const char* text) : m_thing(nullptr), m_refCount(1), m_size(0) {
    if (text != nullptr) {
        const size_t n = std::strlen(text);
        char* copy = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
        std::memcpy(copy, text, n + 1);
        m_thing = copy;
        m_size = static_cast<uint32_t>(n) & ~REFSTRING_CONST_BIT;
    }
}

_RefThing<const char*>::_RefThing(const char* text, uint32_t length, bool constant)
    : m_thing(text), m_refCount(1), m_size((length & ~REFSTRING_CONST_BIT) | (constant ? REFSTRING_CONST_BIT : 0)) {}

// A record dies inside its last drop with no reference left, and the drop
// would find nothing to do: only a record deleted while still held drops here.
_RefThing<const char*>::~_RefThing() {
    if (m_refCount > 0) dec();
}

// Why no lock. Every change of the count is one atomic step, so two threads
// dropping the same record at once both count, and exactly one of them sees
// the count fall from 1 to 0: that one alone frees the record. Only a
// thread holding a reference changes the count, so a record whose count is 0
// has no holder left that could take it up again. Each drop releases its
// holder's earlier reads and writes of the record and acquires those of the
// drops before it, so no holder's last use of the text comes after the free.
// A lock around the drop would serialise the drops against each other but
// not against the increments, which never take it; it bought nothing.
void _RefThing<const char*>::dec() {
    std::atomic_ref<int32_t> count(m_refCount);
    const int32_t before = count.fetch_sub(1, std::memory_order_acq_rel);
    if (before > 1) return;
    if (before <= 0) {
        // A record with no reference left is not dropped again.
        count.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (!isConstant() && m_thing != nullptr) MemoryManager::Free(const_cast<char*>(m_thing));
    m_thing = nullptr;
    m_size = 0;
    delete this;
}

void ZVCreateString(RValue* v, const char* text) {
    // The record is made before the old value goes, so a text taken from the
    // value's own string stays readable while it is copied.
    RefString* r = NewRecordCopy(text);
    FREE_RValue(v);
    v->flags = 0;
    v->kind = KIND_STRING;
    v->pRefString = r;
}

void ZVCreateString(RValue* v, const char* text, size_t length) {
    char* copy = static_cast<char*>(ZVAlloc(length + 1));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    RefString* r = new RefString(copy, static_cast<uint32_t>(length), false);
    FREE_RValue(v);
    v->flags = 0;
    v->kind = KIND_STRING;
    v->pRefString = r;
}

void ZVSetString(RValue* v, const char* text) {
    v->kind = KIND_STRING;
    v->pRefString = NewRecordCopy(text);
}

void ZVConstString(RValue* v, const char* literal) {
    const uint32_t n = literal ? static_cast<uint32_t>(std::strlen(literal)) : 0;
    v->kind = KIND_STRING;
    v->pRefString = new RefString(literal, n, true);
}

void ZVCreateString(RValue* v, RefString* record) {
    // The given record is shared: both holders keep the text alive.
    if (record) record->inc();
    FREE_RValue(v);
    v->flags = 0;
    v->kind = KIND_STRING;
    v->pRefString = record;
}

void ZVSetString(RValue* v, RefString* record) {
    if (record) record->inc();
    v->kind = KIND_STRING;
    v->pRefString = record;
}

void ZVKTL_AddString(ZVRValue& a, const ZVRValue& b) {
    RefString* ra = a.pRefString;
    const RefString* rb = b.pRefString;
    const char* ta = (ra && ra->m_thing) ? ra->m_thing : "";
    const char* tb = (rb && rb->m_thing) ? rb->m_thing : "";
    const size_t la = (ra && ra->m_thing) ? ra->size() : 0;
    const size_t lb = (rb && rb->m_thing) ? rb->size() : 0;
    if (AppendInPlace(ra, rb, tb, la, lb)) {
        a.kind = KIND_STRING;
        return;
    }
    char* text = static_cast<char*>(ZVAlloc(la + lb + 1));
    // No memory (the failure is already reported): a keeps its own text.
    if (text == nullptr) return;
    std::memcpy(text, ta, la);
    std::memcpy(text + la, tb, lb);
    text[la + lb] = '\0';
    a.kind = KIND_STRING;
    a.pRefString = new RefString(text, static_cast<uint32_t>(la + lb), false);
    // Only now does a let go of its old text, so a += a reads it to the end.
    if (ra) ra->dec();
}

char* ZVKTL_AddString(const char* text1, const char* text2) {
    if (text1 == nullptr) return ZVStrDup(text2);
    if (text2 == nullptr) return ZVStrDup(text1);
    const size_t l1 = std::strlen(text1);
    const size_t l2 = std::strlen(text2);
    char* p = static_cast<char*>(ZVAlloc(l1 + l2 + 1));
    if (p == nullptr) return nullptr;
    std::memcpy(p, text1, l1);
    std::memcpy(p + l1, text2, l2 + 1);
    return p;
}

void ZVDuplicateMultiply(RValue* nValue, const RValue* sValue) {
    const char* text = (KIND_OF(sValue) == KIND_STRING) ? RValueStringText(sValue) : "";
    const int32_t count = INT32_RValue(nValue);
    const size_t len = std::strlen(text);
    // Nothing to repeat: no loop of up to two thousand million empty copies.
    if (count <= 0 || len == 0) {
        FREE_RValue(nValue);
        ZVCreateString(nValue, "");
        return;
    }
    // A result no string can hold is refused before any of it is built, so a
    // huge count cannot run the process out of memory first.
    if (uint64_t(count) > kLongestStringBytes / len) {
        ZVError("String repetition: %d repeats of %zu bytes are longer than a string can hold", int(count), len);
        FREE_RValue(nValue);
        ZVCreateString(nValue, "");
        return;
    }
    char* buffer = nullptr;
    // Freed however the call ends, by a raised allocation failure too.
    struct FreeOnExit {
        char*& block;
        ~FreeOnExit() { ZVFree(block); }
    } freeOnExit{buffer};
    size_t capacity = 0;
    size_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (used + len + 1 > capacity) {
            size_t grown = (capacity ? capacity : len + 1) * 3 / 2;
            if (grown < used + len + 1) grown = (len + used + 1) * 3 / 2;
            char* moved = static_cast<char*>(ZVRealloc(buffer, grown));
            // No memory (the failure is already reported): the repetition is empty.
            if (moved == nullptr) {
                FREE_RValue(nValue);
                ZVCreateString(nValue, "");
                return;
            }
            buffer = moved;
            capacity = grown;
        }
        std::memcpy(buffer + used, text, len);
        used += len;
        buffer[used] = '\0';
    }
    FREE_RValue(nValue);
    ZVCreateString(nValue, buffer ? buffer : "");
}

char* ZVStrDup(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text);
    char* p = static_cast<char*>(ZVAlloc(n + 1));
    if (p == nullptr) return nullptr;
    std::memcpy(p, text, n + 1);
    return p;
}

void ZVStrFree(const char* text) { MemoryManager::Free(const_cast<char*>(text)); }

void* ZVAlloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); }

void* ZVRealloc(void* block, size_t size) { return MemoryManager::ReAlloc(block, size, __FILE__, __LINE__, false); }

void ZVFree(void* block) { MemoryManager::Free(block); }

size_t ZVstrnlen(const char* text, size_t max) {
    for (size_t i = 0; i < max; ++i)
        if (text[i] == '\0') return i;
    return max;
}
