// The text form of values (STRING_RValue) and the visited set that stops it
// from following an array or struct into itself.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/core/values/String.h"

// Turns a value into text by appending to a growing buffer whose cursor, start and capacity the
// caller passes by pointer. STRING_RValue picks the form by kind and calls itself for array
// elements, while a struct's text comes from its own toString member. The quoting depth and the
// sorted visited list are process-wide state shared by all conversions: strings are quoted while
// the depth is nonzero, and the list holds the containers now being printed. Each entry must be
// removed when its container is done. ValueTextBuffer wraps the three buffer variables for
// callers.
int g_incQuotesSTRING_RValue = 0;
void** g_stringVisitedList = nullptr;
int g_stringVisitedCurrent = 0;
int g_stringVisitedSize = 0;

namespace {

// Null until STRING_SetAssetNameLookup is called; asset references print their id until then.
AssetNameLookupFn g_assetNameLookup = nullptr;

// Position of the first entry not below p.
int VisitedLowerBound(void* p) {
    int lo = 0;
    int hi = g_stringVisitedCurrent;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        // Compared as integers because the language leaves the order of unrelated pointers
        // unspecified.
        if (reinterpret_cast<uintptr_t>(g_stringVisitedList[mid]) < reinterpret_cast<uintptr_t>(p))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Makes room for n bytes and a terminator, then copies and moves the cursor onto the new
// terminator. Doubling keeps repeated appends cheap. With capacity 16, 14 bytes used and n = 4, 19
// bytes are needed and the block grows to 32; with capacity 1 and n = 5, doubling gives 2, so 7 is
// taken. The text must not lie inside the buffer, which may move.
void Append(char** cursor, char** start, int* capacity, const char* text, size_t n) {
    const size_t used = (*start && *cursor) ? static_cast<size_t>(*cursor - *start) : 0;
    if (static_cast<size_t>(*capacity) < used + n + 1) {
        size_t grown = 2 * static_cast<size_t>(*capacity);
        if (grown < used + n + 2) grown = used + n + 2;
        char* block = static_cast<char*>(MemoryManager::ReAlloc(*start, grown, __FILE__, __LINE__, false));
        // Without memory this piece of text is dropped, and the buffer and cursor stay as they
        // were.
        if (block == nullptr) return;
        if (*start == nullptr) block[0] = '\0';
        *start = block;
        *cursor = block + used;
        *capacity = static_cast<int>(grown);
    }
    // Copied by length, so a zero byte inside a string does not cut it short.
    std::memcpy(*cursor, text, n);
    *cursor += n;
    **cursor = '\0';
}

void Append(char** cursor, char** start, int* capacity, const char* text) {
    Append(cursor, start, capacity, text, std::strlen(text));
}

// Raises the quoting depth and marks a container visited for one level of the
// conversion; undone on every way out, errors included.
class NestedLevel {
public:
    // A null pointer raises only the quoting depth and leaves the list alone.
    explicit NestedLevel(void* visited) : visited_(visited) {
        ++g_incQuotesSTRING_RValue;
        if (visited_) STRING_AddVisited(visited_);
    }
    ~NestedLevel() {
        if (visited_) STRING_RemoveVisited(visited_);
        --g_incQuotesSTRING_RValue;
    }
    NestedLevel(const NestedLevel&) = delete;
    NestedLevel& operator=(const NestedLevel&) = delete;

private:
    void* visited_;
};

// The decimal digits of v with a leading "-" when negative, as "%lld" writes
// them; zero-terminated. Returns the length (at most 20).
size_t WriteInteger(int64_t v, char* out) {
    // Two digits at a time from the right, then copied forward.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[20];
    int at = 20;
    // Negating in unsigned arithmetic keeps the lowest int64_t valid: its magnitude, 2^63, has no
    // signed 64-bit form.
    uint64_t u = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    while (u >= 100) {
        const unsigned pair = static_cast<unsigned>(u % 100) * 2;
        u /= 100;
        digits[--at] = kPairs[pair + 1];
        digits[--at] = kPairs[pair];
    }
    // One or two digits remain here. A single digit is written alone to avoid a leading zero, and
    // this branch also gives "0" for zero.
    if (u >= 10) {
        const unsigned pair = static_cast<unsigned>(u) * 2;
        digits[--at] = kPairs[pair + 1];
        digits[--at] = kPairs[pair];
    } else {
        digits[--at] = static_cast<char>('0' + u);
    }
    size_t n = 0;
    if (v < 0) out[n++] = '-';
    std::memcpy(out + n, digits + at, size_t(20 - at));
    n += size_t(20 - at);
    out[n] = '\0';
    return n;
}

// Whether d prints as an integer: it equals its own truncation to 64 bits.
// NaN and the infinities fail the range test.
bool PrintsAsInteger(double d) {
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0 &&
           static_cast<double>(static_cast<long long>(d)) == d;
}

// Whole numbers print without decimals and the rest with two: 3.0 gives "3", 2.5 gives "2.50" and
// 0.001 gives "0.00".
void AppendNumber(char** cursor, char** start, int* capacity, double d) {
    if (std::isnan(d)) {
        Append(cursor, start, capacity, "NaN");
        return;
    }
    if (std::isinf(d)) {
        Append(cursor, start, capacity, d < 0 ? "-inf" : "inf");
        return;
    }
    if (PrintsAsInteger(d)) {
        char field[kIntegerTextSize];
        Append(cursor, start, capacity, field, WriteInteger(static_cast<long long>(d), field));
        return;
    }
    // Whole numbers beyond the 64-bit range also arrive here. The largest double needs 309 digits,
    // a sign, a point and two decimals, so 512 bytes hold it.
    char field[512];
    std::snprintf(field, sizeof field, "%.2f", d);
    Append(cursor, start, capacity, field);
}

void AppendArray(char** cursor, char** start, int* capacity, const RValue* v) {
    RefDynamicArrayOfRValue* a = v->pRefArray;
    // A null array prints the same warning as one that is already being printed.
    if (a == nullptr || STRING_HasBeenVisited(a)) {
        NestedLevel level(nullptr);
        Append(cursor, start, capacity, "\"Warning: recursive array found\"");
        return;
    }
    // From here strings are quoted, so an array of 1 and "a" prints as [ 1,"a" ]. The entry lasts
    // only while this array is printed, so the same array held twice side by side prints in full
    // both times.
    NestedLevel level(a);
    Append(cursor, start, capacity, "[ ");
    RValue container = *v;
    for (int i = 0; i < a->m_length; ++i) {
        if (i > 0) Append(cursor, start, capacity, ",");
        RValue element;
        SET_UNDEFINED(&element);
        GET_RValue(&element, &container, nullptr, i, false, false);
        // An element's conversion can run script code through a struct's toString, so an error
        // must release the element before it travels on.
        try {
            STRING_RValue(cursor, start, capacity, &element);
        } catch (...) {
            FREE_RValue(&element);
            throw;
        }
        FREE_RValue(&element);
    }
    Append(cursor, start, capacity, " ]");
}

void AppendStruct(char** cursor, char** start, int* capacity, const RValue* v) {
    ZVObjectBase* obj = v->pObj;
    if (obj == nullptr) {
        Append(cursor, start, capacity, "null");
        return;
    }
    if (STRING_HasBeenVisited(obj)) {
        Append(cursor, start, capacity, "\"Warning: recursive struct found\"");
        return;
    }
    // A struct shows what its callable "toString" member returns (plain
    // structs have one on their prototype) and nothing without one. It stays
    // visited meanwhile, so a toString that prints the struct gets the
    // recursion warning instead of calling itself forever; the state is put
    // back however the call ends.
    struct Visiting {
        ZVObjectBase* obj;
        int quotes;
        // The depth is saved rather than just counted down, because it is set to 0 before toString
        // is called and a decrement would then leave it at -1.
        explicit Visiting(ZVObjectBase* o) : obj(o), quotes(g_incQuotesSTRING_RValue) {
            ++g_incQuotesSTRING_RValue;
            STRING_AddVisited(obj);
        }
        ~Visiting() {
            STRING_RemoveVisited(obj);
            g_incQuotesSTRING_RValue = quotes;
        }
        Visiting(const Visiting&) = delete;
        Visiting& operator=(const Visiting&) = delete;
    } visiting(obj);
    RValue fn;
    // Starts as unset so that the kind tests below hold even when no variable id is found and
    // nothing is read.
    fn.v64 = 0;
    fn.flags = 0;
    fn.kind = KIND_UNSET;
    // The member is read by its variable id, as a variable of the object:
    // its own cell, else its prototypes' (a native property runs its getter).
    const int toStringId =
        g_hashToString >= 0 ? g_hashToString : Code_Variable_Find_Slot_From_Name(nullptr, "toString");
    if (toStringId >= 0) Variable_GetValue_Direct(obj, toStringId, ARRAY_INDEX_NONE, &fn, false, false);
    if (KIND_OF(&fn) == KIND_STRUCT && fn.pObj && JS_IsCallable_Object(fn.pObj)) {
        RValue text;
        SET_UNDEFINED(&text);
        try {
            // Strings that toString converts are therefore unquoted, even when the struct sits
            // inside an array.
            g_incQuotesSTRING_RValue = 0;
            Call_ScriptRef_Direct(obj, obj, &text, static_cast<CScriptRef*>(fn.pObj), 0, nullptr);
        } catch (...) {
            FREE_RValue(&text);
            FREE_RValue(&fn);
            throw;
        }
        // The returned text is appended without quotes at any depth. A result that is not a string
        // adds nothing.
        if (KIND_OF(&text) == KIND_STRING && text.pRefString && text.pRefString->m_thing)
            Append(cursor, start, capacity, RValueStringText(&text));
        FREE_RValue(&text);
    }
    if (KIND_IN_RELEASE_SET(fn.kind)) FREE_RValue(&fn);
}

}  // namespace

void STRING_SetAssetNameLookup(AssetNameLookupFn lookup) { g_assetNameLookup = lookup; }

// Inserts p at its sorted place. The capacity grows 10, 15, 22, 33. Adding a pointer twice stores
// it twice, and each removal takes out one entry, so nested pairs balance.
void STRING_AddVisited(void* p) {
    if (g_stringVisitedCurrent >= g_stringVisitedSize) {
        int grown = g_stringVisitedSize + g_stringVisitedSize / 2;
        if (grown < 10) grown = 10;
        void* block = MemoryManager::ReAlloc(g_stringVisitedList, sizeof(void*) * static_cast<size_t>(grown), __FILE__,
                                             __LINE__, false);
        // p stays unrecorded when there is no memory; the matching removal then finds no entry and
        // does nothing.
        if (block == nullptr) return;
        g_stringVisitedList = static_cast<void**>(block);
        g_stringVisitedSize = grown;
    }
    const int at = VisitedLowerBound(p);
    // The ranges overlap, so this has to be memmove.
    std::memmove(&g_stringVisitedList[at + 1], &g_stringVisitedList[at],
                 sizeof(void*) * static_cast<size_t>(g_stringVisitedCurrent - at));
    g_stringVisitedList[at] = p;
    ++g_stringVisitedCurrent;
}

bool STRING_HasBeenVisited(void* p) {
    const int at = VisitedLowerBound(p);
    return at < g_stringVisitedCurrent && g_stringVisitedList[at] == p;
}

void STRING_RemoveVisited(void* p) {
    const int at = VisitedLowerBound(p);
    if (at >= g_stringVisitedCurrent || g_stringVisitedList[at] != p) return;
    std::memmove(&g_stringVisitedList[at], &g_stringVisitedList[at + 1],
                 sizeof(void*) * static_cast<size_t>(g_stringVisitedCurrent - at - 1));
    --g_stringVisitedCurrent;
}

// Appends to what the buffer already holds. Kinds without a case add nothing, and neither does a
// string with a null record or null text.
void STRING_RValue(char** cursor, char** start, int* capacity, const RValue* v) {
    switch (v->kind & KIND_MASK) {
        case KIND_NUMBER:
            AppendNumber(cursor, start, capacity, v->val);
            break;
        case KIND_STRING: {
            const RefString* r = v->pRefString;
            if (r == nullptr || r->m_thing == nullptr) break;
            // The quotes are added around the raw bytes; quotes inside the string are not escaped.
            if (g_incQuotesSTRING_RValue != 0) Append(cursor, start, capacity, "\"", 1);
            Append(cursor, start, capacity, r->m_thing, r->size());
            if (g_incQuotesSTRING_RValue != 0) Append(cursor, start, capacity, "\"", 1);
            break;
        }
        case KIND_ARRAY:
            AppendArray(cursor, start, capacity, v);
            break;
        case KIND_PTR: {
            if (v->ptr == nullptr) {
                Append(cursor, start, capacity, "null");
            } else {
                char field[256];
                std::snprintf(field, sizeof field, "%p", v->ptr);
                Append(cursor, start, capacity, field);
            }
            break;
        }
        case KIND_UNDEFINED:
            Append(cursor, start, capacity, "undefined");
            break;
        case KIND_STRUCT:
            AppendStruct(cursor, start, capacity, v);
            break;
        case KIND_INT32: {
            char field[kIntegerTextSize];
            Append(cursor, start, capacity, field, WriteInteger(v->v32, field));
            break;
        }
        case KIND_INT64: {
            char field[kIntegerTextSize];
            Append(cursor, start, capacity, field, WriteInteger(v->v64, field));
            break;
        }
        case KIND_BOOL:
            Append(cursor, start, capacity, v->val != 0.0 ? "1" : "0");
            break;
        case KIND_REF: {
            // An asset reference shows its asset's name when it has one; any
            // other reference shows its kind and id.
            const uint32_t tag = static_cast<uint32_t>(static_cast<uint64_t>(v->v64) >> 32);
            const int32_t id = v->v32;
            const char* name = nullptr;
            // A top byte of 1 marks the asset tags; the lower 24 bits tell the lookup which asset
            // type is meant.
            if ((tag >> 24) == 1 && id >= 0 && g_assetNameLookup)
                name = g_assetNameLookup(id, static_cast<int>(tag & 0xFFFFFF));
            if (name && std::strcmp(name, "<undefined>") != 0) {
                // Appended in pieces, so the length of a name is not bounded by a local field.
                Append(cursor, start, capacity, "ref ");
                Append(cursor, start, capacity, RefName(tag));
                Append(cursor, start, capacity, " ");
                Append(cursor, start, capacity, name);
            } else {
                char field[256];
                std::snprintf(field, sizeof field, "ref %s %d", RefName(tag), id);
                Append(cursor, start, capacity, field);
            }
            break;
        }
        case KIND_UNSET:
            ZVError("STRING argument is unset");
            break;
        default:
            break;
    }
}

// Returns 0 and leaves out untouched when the value has no integer form, such as 2.5 or a string.
// Even zero has one digit, so 0 cannot be mistaken for a length.
size_t STRING_IntegerText(const RValue* v, char* out) {
    switch (v->kind & KIND_MASK) {
        case KIND_NUMBER:
            return PrintsAsInteger(v->val) ? WriteInteger(static_cast<long long>(v->val), out) : 0;
        case KIND_INT32:
            return WriteInteger(v->v32, out);
        case KIND_INT64:
            return WriteInteger(v->v64, out);
        default:
            return 0;
    }
}

// At least one byte is allocated, so the terminator of the empty text fits.
ValueTextBuffer::ValueTextBuffer(int capacity) : m_capacity(capacity > 0 ? capacity : 1) {
    // Only the bytes up to the cursor are ever read: no clearing.
    m_start = static_cast<char*>(MemoryManager::Alloc(size_t(m_capacity), __FILE__, __LINE__, false));
    m_start[0] = '\0';
    m_cursor = m_start;
}

// Appending may have moved the block; m_start follows it, so this frees the current one.
ValueTextBuffer::~ValueTextBuffer() { MemoryManager::Free(m_start); }

ValueTextBuffer& ValueTextBuffer::Append(const RValue* v) {
    STRING_RValue(&m_cursor, &m_start, &m_capacity, v);
    return *this;
}

// Null adds nothing. The helper is called with a leading :: because the member Append would hide
// it.
ValueTextBuffer& ValueTextBuffer::AppendText(const char* text) {
    ::Append(&m_cursor, &m_start, &m_capacity, text ? text : "");
    return *this;
}
