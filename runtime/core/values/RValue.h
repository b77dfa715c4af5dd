// RValue: the runtime's one 16-byte tagged value, its kinds, and the two ways
// values move (assignment and release) plus their native conversions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/values/NativeValueAllocator.h"

template <typename T>
struct _RefThing;
using RefString = _RefThing<const char*>;
struct RefDynamicArrayOfRValue;
class ZVObjectBase;
class IBuffer;

enum RValueKind : uint32_t {
    KIND_NUMBER = 0,
    KIND_STRING = 1,
    KIND_ARRAY = 2,
    KIND_PTR = 3,
    KIND_VEC3 = 4,
    KIND_UNDEFINED = 5,
    KIND_STRUCT = 6,
    KIND_INT32 = 7,
    KIND_VEC4 = 8,
    KIND_VEC44 = 9,
    KIND_INT64 = 10,
    KIND_ACCESSOR = 11,
    KIND_NULL = 12,
    KIND_BOOL = 13,
    KIND_ITERATOR = 14,
    KIND_REF = 15,
    KIND_UNSET = 0x00FFFFFF,
};

// The kind word's low 24 bits are the kind.
constexpr uint32_t KIND_MASK = 0x00FFFFFF;
// Kinds that hold something to give back before being overwritten: string, array, struct.
constexpr uint32_t MASK_KIND_RVALUE = 0x46;
// Kinds whose payload is (or is held by) a collectable object: array, struct, accessor.
constexpr uint32_t MASK_KIND_GC = 0x844;

// Property attribute bits of an object member's flags word.
enum : uint32_t {
    RVALUE_FLAG_ENUMERABLE = 1,
    RVALUE_FLAG_CONFIGURABLE = 2,
    RVALUE_FLAG_WRITABLE = 4,
};

struct RValue {
    union {
        double val;
        int32_t v32;
        int64_t v64;
        void* ptr;
        RefString* pRefString;
        RefDynamicArrayOfRValue* pRefArray;
        ZVObjectBase* pObj;
    };
    uint32_t flags;
    uint32_t kind;

    // Appends the value's record (kind word, then its payload; arrays nest).
    void Serialise(IBuffer* buffer);
    // Reads one record into the value (its old content is not released);
    // false when the record is damaged: cut short, a negative or impossible
    // array length, or nesting too deep. The value is then still valid.
    bool DeSerialise(IBuffer* buffer);
};
static_assert(sizeof(RValue) == 16, "RValue is exactly 16 bytes");
static_assert(alignof(RValue) == 8, "RValue payload is 8-byte aligned");
// Containers of values register their blocks with the collector.
KESTOVA_NATIVE_VALUE_ALLOCATOR(RValue)

inline constexpr bool KIND_IN_RELEASE_SET(uint32_t kind) { return ((1u << (kind & 31)) & MASK_KIND_RVALUE) != 0; }
inline constexpr bool KIND_IN_GC_SET(uint32_t kind) { return ((1u << (kind & 31)) & MASK_KIND_GC) != 0; }
inline constexpr uint32_t KIND_OF(const RValue* v) { return v->kind & KIND_MASK; }
// The kinds that read as a whole number naming something by its id or index:
// numbers, texts, 32- and 64-bit integers, booleans and references. What a
// `with` target or a buffer argument may be besides a struct.
inline constexpr bool KindNamesById(uint32_t kind) {
    switch (kind) {
        case KIND_NUMBER:
        case KIND_STRING:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_BOOL:
        case KIND_REF:
            return true;
        default:
            return false;
    }
}

// Process-wide state of copy-on-write and of the text conversion.
extern uint8_t g_fCopyOnWriteEnabled;
extern void* g_CurrentArrayOwner;
extern int g_incQuotesSTRING_RValue;
extern void** g_stringVisitedList;
extern int g_stringVisitedCurrent;
extern int g_stringVisitedSize;
// Flags of element references handed out by array indexing.
extern uint32_t g_flagBitPattern;

// Gives back what a string, array or struct value holds (call only for those
// kinds). A string's payload becomes null; an array's payload is kept.
void FREE_RValue__Pre(RValue* v);
// Step 3 of assignment: dst already has src's kind and flags; shares src's
// string, array or struct and records the store with the collector.
void COPY_RValue_do__Post(RValue* dst, const RValue* src);
// Assignment in the uncommon cases (dst or src owns something, or src is undefined).
void COPY_RValue_Slow(RValue* dst, const RValue* src);
// Assignment in which an array is copied one level deep instead of shared;
// the old dst is not released.
void DEEP_COPY_RValue(RValue* dst, const RValue* src);

// Releases a value when it owns something and leaves it undefined.
inline void FREE_RValue(RValue* v) {
    if (KIND_IN_RELEASE_SET(v->kind)) FREE_RValue__Pre(v);
    v->v64 = 0;
    v->flags = 0;
    v->kind = KIND_UNDEFINED;
}

// Assignment: releases dst's old content, then shares src's. A number copied
// over a number costs one mask test and a 16-byte copy.
inline void COPY_RValue(RValue* dst, const RValue* src) {
    if ((((1u << (dst->kind & 31)) & (MASK_KIND_RVALUE | MASK_KIND_GC)) |
         ((1u << (src->kind & 31)) & (MASK_KIND_RVALUE | (1u << KIND_UNDEFINED)))) == 0) {
        dst->v64 = src->v64;
        dst->flags = src->flags;
        dst->kind = src->kind;
        return;
    }
    COPY_RValue_Slow(dst, src);
}

inline void SET_UNDEFINED(RValue* v) {
    v->v64 = 0;
    v->flags = 0;
    v->kind = KIND_UNDEFINED;
}

double REAL_RValue_Ex(const RValue* v);
// The general conversions over a copy of the value: the inline readers below
// never hand the value's own address out, so a local can stay in registers.
double REAL_RValue_Bits(RValue v);
int32_t INT32_RValue_Bits(RValue v);
inline double REAL_RValue(const RValue* v) {
    return (v->kind & KIND_MASK) == KIND_NUMBER ? v->val : REAL_RValue_Bits(*v);
}
// The general conversion; INT32_RValue takes numbers and int32s inline.
int32_t INT32_RValue_Ex(const RValue* v);
inline int32_t INT32_RValue(const RValue* v) {
    if (v->kind == KIND_NUMBER) {
        // As DoubleToInt32Trunc: NaN and values outside the range give the most negative integer.
        const double d = v->val;
#if defined(__x86_64__)
        // The 32-bit truncating conversion gives exactly that by itself, with
        // no range tests on an index's path. In assembly, so that a constant
        // is not folded by C's rules instead.
        int32_t t;
        __asm__("cvttsd2si %1, %0" : "=r"(t) : "x"(d));
        return t;
#else
        return (d > -2147483649.0 && d < 2147483648.0) ? static_cast<int32_t>(d) : static_cast<int32_t>(0x80000000u);
#endif
    }
    // The payload read through `val`, as every inline reader of compiled
    // code reads it, so that a local read here can stay in a register.
    if (v->kind == KIND_INT32) return static_cast<int32_t>(static_cast<uint32_t>(__builtin_bit_cast(uint64_t, v->val)));
    return INT32_RValue_Bits(*v);
}
int64_t INT64_RValue(const RValue* v);
int64_t PTR_RValue(const RValue* v);
bool BOOL_RValue(const RValue* v);
uint32_t HASH_RValue(const RValue* v);
uint64_t HASH_RValue64(const RValue* v);
// "number", "string", ... "unknown"; a struct reads "method" when callable.
const char* KindName(const RValue* v);
const char* KindName(uint32_t kind);

// Appends v's text at *cursor in a growable memory-manager buffer that starts
// at *start and holds *capacity bytes; the text stays zero-terminated.
void STRING_RValue(char** cursor, char** start, int* capacity, const RValue* v);
// The text STRING_RValue gives a number, an int32 or an int64 when it is an
// integer ("%lld" of its value), written without printf into `out` (at least
// kIntegerTextSize bytes, zero-terminated); returns its length, or 0 for a
// value that has another form (a fraction, NaN, an infinity, a real beyond
// the 64-bit range, or another kind).
constexpr size_t kIntegerTextSize = 24;
size_t STRING_IntegerText(const RValue* v, char* out);
// The name of asset `index` of asset type `type`, or null; the asset tables
// above the core install it. Asset references print with their asset's name
// through it; without one (null) they print their id.
using AssetNameLookupFn = const char* (*)(int index, int type);
void STRING_SetAssetNameLookup(AssetNameLookupFn lookup);

// A text built of values in their STRING_RValue form (and of plain text), in
// memory-manager memory that grows as needed and is freed with the buffer,
// also when a conversion throws. The text is always zero-terminated.
class ValueTextBuffer {
public:
    explicit ValueTextBuffer(int capacity = 64);
    ~ValueTextBuffer();
    ValueTextBuffer(const ValueTextBuffer&) = delete;
    ValueTextBuffer& operator=(const ValueTextBuffer&) = delete;

    // Appends the value's text at the current quoting depth.
    ValueTextBuffer& Append(const RValue* v);
    // Appends text as it stands.
    ValueTextBuffer& AppendText(const char* text);
    const char* Text() const { return m_start; }
    size_t Length() const { return static_cast<size_t>(m_cursor - m_start); }

private:
    char* m_start;
    char* m_cursor;
    int m_capacity;
};

// The visited set of the text conversion: sorted addresses.
void STRING_AddVisited(void* p);
bool STRING_HasBeenVisited(void* p);
void STRING_RemoveVisited(void* p);

// Truncation toward zero; NaN and values outside the range give the most
// negative integer, as the processor's conversion does (never undefined behaviour).
int32_t DoubleToInt32Trunc(double d);
int64_t DoubleToInt64Trunc(double d);
