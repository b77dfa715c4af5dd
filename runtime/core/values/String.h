// Reference-counted string records, the ways string values are made,
// concatenation and repetition, and thin text and scratch allocation helpers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runtime/core/values/RValue.h"

struct ZVRValue;

// Bit 31 of a record's length marks a constant record whose text is not owned.
constexpr uint32_t REFSTRING_CONST_BIT = 0x80000000u;
// The longest text a string record can hold: its length shares a word with
// the constant flag.
constexpr uint64_t kLongestStringBytes = ~REFSTRING_CONST_BIT;

template <>
struct _RefThing<const char*> {
    const char* m_thing;
    int32_t m_refCount;
    uint32_t m_size;

    // Copies the text into an owned block; count 1. Null gives an empty record.
    explicit _RefThing(const char* text);
    // A record pointing at `text` itself (constant when `constant` is set).
    _RefThing(const char* text, uint32_t length, bool constant);
    ~_RefThing();

    // The count is shared by every thread that holds the record (the
    // collector thread drops the strings of the arrays it tears down while
    // the main thread runs on), so it is only ever changed by one atomic
    // step. A holder taking another reference already keeps the record
    // alive: the increment orders nothing.
    void inc() { std::atomic_ref<int32_t>(m_refCount).fetch_add(1, std::memory_order_relaxed); }
    // The same taken by the one thread that changes counts while no other
    // can (the main thread with no collector thread running): a plain
    // step. A locked one waits for every store before it to be written.
    void incAlone() { ++m_refCount; }
    // Drops one reference; the last one frees the owned text and the record.
    // No lock: see String.cpp.
    void dec();
    const char* get() const { return m_thing; }
    uint32_t size() const { return m_size & ~REFSTRING_CONST_BIT; }
    bool isConstant() const { return (m_size & REFSTRING_CONST_BIT) != 0; }
};
static_assert(sizeof(RefString) == 16, "string record is 16 bytes");

// The value lock ("MemoryManagerMutex"): recursive. A string's drop does not
// need it (its count is atomic); it is kept for the callers that bracket a run
// of work on values with it. A thread that holds it re-enters it cheaply;
// every lock needs its unlock.
void LOCK_RVALUE_MUTEX();
void UNLOCK_RVALUE_MUTEX();

// The text of a string value; "" for a null record or null text.
inline const char* RValueStringText(const RValue* v) {
    const RefString* r = v->pRefString;
    return (r && r->m_thing) ? r->m_thing : "";
}

void ZVCreateString(RValue* v, const char* text);
void ZVSetString(RValue* v, const char* text);
void ZVConstString(RValue* v, const char* literal);
// As ZVCreateString of a text whose `length` bytes are known (it need not be
// zero-terminated): the record holds a copy of exactly those bytes.
void ZVCreateString(RValue* v, const char* text, size_t length);
void ZVCreateString(RValue* v, RefString* record);
void ZVSetString(RValue* v, RefString* record);

// a becomes a followed by b (both string values).
void ZVKTL_AddString(ZVRValue& a, const ZVRValue& b);
// A new block with text1 followed by text2; a copy of the other when one is
// null; null when both are.
char* ZVKTL_AddString(const char* text1, const char* text2);
// n-value becomes the text of s-value repeated INT32_RValue(n-value) times.
void ZVDuplicateMultiply(RValue* nValue, const RValue* sValue);

char* ZVStrDup(const char* text);
void ZVStrFree(const char* text);
void* ZVAlloc(size_t size);
void* ZVRealloc(void* block, size_t size);
void ZVFree(void* block);
size_t ZVstrnlen(const char* text, size_t max);
