// The array built-ins: element access, creation and editing, search, sort and
// the higher-order family.
#include "runtime/builtins/values/ArrayFunctions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ArrayFill.h"
#include "runtime/core/values/MadeValues.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ValueCompare.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/run/startup/CommandLine.h"

std::vector<ArraySortData> g_arraySortData;

namespace {

using madevalue::Number;

// ---------------------------------------------------------------------------
// Results and arguments.

using resultset::SetBool;
using resultset::SetNumber;

RValue ArrayValue(RefDynamicArrayOfRValue* a) {
    RValue v;
    v.pRefArray = a;
    v.flags = 0;
    v.kind = KIND_ARRAY;
    return v;
}

// The result becomes a new empty array owned by the current array owner.
RefDynamicArrayOfRValue* NewArrayResult(RValue& result) {
    FREE_RValue(&result);
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    a->m_owner = g_CurrentArrayOwner;
    result = ArrayValue(a);
    return a;
}

int32_t Length(const RefDynamicArrayOfRValue* a) { return a ? a->m_length : 0; }

const RValue kUndefinedElement = {{0}, 0, KIND_UNDEFINED};

// The element at a position read afresh: a callback may have shortened the
// array, and a position past its end reads as undefined.
const RValue* ElementAt(const RefDynamicArrayOfRValue* a, int64_t at) {
    if (!a || at < 0 || at >= a->m_length) return &kUndefinedElement;
    return &a->m_items[at];
}

// Stores into an array's own storage are recorded with the collector under
// the array as the owner context; they change the array (its stamp renewed).
struct ArrayContext {
    explicit ArrayContext(RefDynamicArrayOfRValue* a) {
        ArrayRenewStamp(a);
        PushContextStack(a->m_holder);
    }
    ~ArrayContext() { PopContextStack(1); }
    ArrayContext(const ArrayContext&) = delete;
    ArrayContext& operator=(const ArrayContext&) = delete;
};

// Values owned by a built-in while it runs, released however it ends.
struct HeldValues {
    std::vector<RValue> v;
    HeldValues() = default;
    HeldValues(const HeldValues&) = delete;
    HeldValues& operator=(const HeldValues&) = delete;
    ~HeldValues() {
        for (RValue& x : v) FREE_RValue(&x);
    }
    void PushCopy(const RValue* from) {
        RValue c;
        SET_UNDEFINED(&c);
        COPY_RValue(&c, from);
        v.push_back(c);
    }
};

// The private copy a sort by a comparison function works on: the elements,
// then the function. While the function runs, the copy may be the only
// holder of an element (the function may delete it from the array) and of
// the function itself, so the copy is an array of the collector's that the
// runtime keeps alive (a global object) until the sort ends.
class SortCopy {
public:
    SortCopy(RefDynamicArrayOfRValue* source, int32_t n, const RValue& function) : m_array(ARRAY_RefAlloc()) {
        ARRAY_Grow(m_array, n);
        ArrayContext context(m_array);
        for (int32_t i = 0; i < n; ++i) COPY_RValue(&m_array->m_items[i], &source->m_items[i]);
        COPY_RValue(&m_array->m_items[n], &function);
        AddGlobalObject(m_array->m_holder);
    }
    ~SortCopy() {
        RemoveGlobalObject(m_array->m_holder);
        // What the copy holds goes now; its holder is left to the collector.
        for (int32_t i = 0; i < m_array->m_length; ++i) FREE_RValue(&m_array->m_items[i]);
        m_array->m_length = 0;
        RValue value;
        value.pRefArray = m_array;
        value.flags = 0;
        value.kind = KIND_ARRAY;
        FREE_RValue(&value);
    }
    SortCopy(const SortCopy&) = delete;
    SortCopy& operator=(const SortCopy&) = delete;
    // The elements (the record never grows while the sort runs).
    RValue* Items() { return m_array->m_items; }

private:
    RefDynamicArrayOfRValue* m_array;
};

// Argument i as an array (its record may be null for an array without one).
bool ArrayArg(const char* name, RValue* args, int argc, int i, bool writable, RefDynamicArrayOfRValue** out) {
    if (i >= argc || KIND_OF(&args[i]) != KIND_ARRAY) {
        ZVError("%s :: argument %d is not an array", name, i);
        return false;
    }
    RefDynamicArrayOfRValue* a = args[i].pRefArray;
    if (writable && a && (a->m_flags & ARRAY_FLAG_IMMUTABLE)) {
        ZVError("%s :: argument %d cannot be an immutable array", name, i);
        return false;
    }
    // A built-in that may write the array changes it from here on (those
    // that call script functions renew the stamp again at each store).
    if (writable && a) ArrayRenewStamp(a);
    *out = a;
    return true;
}

// Argument i must name a function: a method value or a function index. The
// method to call is made once, before the first call.
bool CallableArg(const char* name, RValue* args, int argc, int i, RValue* method) {
    if (i >= argc || !RValue_IsCallable(&args[i])) {
        ZVError("%s :: argument %d is neither a method or a function", name, i);
        return false;
    }
    if (KIND_OF(&args[i]) == KIND_STRUCT) {
        *method = args[i];
        return true;
    }
    // Unbound methods of an index are kept for the rest of the run.
    SET_UNDEFINED(method);
    if (Method_MakeUnbound(INT32_RValue(&args[i]), method)) return true;
    ZVError("%s :: argument %d is neither a method or a function", name, i);
    return false;
}

// A length that a script array cannot hold is refused before anything changes.
bool LengthFits(const char* name, int64_t length) {
    if (length <= INT32_MAX) return true;
    ZVError("%s :: an array of %lld elements is beyond the largest array length", name, static_cast<long long>(length));
    return false;
}

// Argument 0 of the built-ins that accept an element pointer: the element the
// pointer addresses. While running as a live wallpaper a pointer counts only
// when its stamp is current, and every pointer use advances the stamp. A
// pointer stamped at another time is never followed, outside that mode too:
// there the stamp never moves, so every pointer the prepared read made still
// matches, and a pointer value from elsewhere (an extension's result, a
// buffer address) is not written through as if it were an element.
RValue* PointerTarget(RValue* arg) {
    if (KIND_OF(arg) != KIND_PTR) return arg;
    const bool current = arg->flags == g_flagBitPattern;
    if (g_fDoWallpaper) g_flagBitPattern += 16;
    if (!current) return nullptr;
    return static_cast<RValue*>(arg->ptr);
}

// ---------------------------------------------------------------------------
// Ranges.

void BoundsWarning(const char* name) { ZVWarning("%s :: index is not within the array bounds.\n", name); }

struct Range {
    int32_t start = 0;
    int32_t count = 0;
    int32_t dir = 1;
    int64_t At(int64_t k) const { return int64_t{start} + k * dir; }
    // The lowest index of the range.
    int64_t Low() const { return dir > 0 ? start : int64_t{start} - count + 1; }
};

bool OffsetOutside(double offset, int32_t length) { return offset != 0 && (offset < -length || offset > length - 1); }

// The range of a ranged built-in from its offset and count arguments; false
// (after the bounds warning, unless `quietWarning` prints it itself) when the
// offset lies outside the array.
bool RangeOf(const char* name, int32_t length, RValue* args, int argc, int offsetArg, Range* r) {
    const double offset = argc > offsetArg ? ZVGetReal(args, offsetArg) : 0;
    const double count = argc > offsetArg + 1 ? ZVGetReal(args, offsetArg + 1) : length;
    if (OffsetOutside(offset, length)) {
        BoundsWarning(name);
        return false;
    }
    computeIterationValues(length, offset, count, &r->start, &r->count, &r->dir);
    return true;
}

// ---------------------------------------------------------------------------
// Calls of script functions.

void CallFunction(CInstance* self, CInstance* other, RValue* fn, RValue* out, int argc, RValue* argv) {
    CALL_RValue(reinterpret_cast<ZVObjectBase*>(self), reinterpret_cast<ZVObjectBase*>(other), out, fn, argc, argv);
}

// f(element, index) into `out` (which the caller releases); the element is a
// counted copy released after the call.
void CallOnElement(CInstance* self, CInstance* other, RValue* fn, const RValue* element, int64_t index, RValue* out) {
    HeldValues call;
    call.PushCopy(element);
    call.v.push_back(Number(double(index)));
    CallFunction(self, other, fn, out, 2, call.v.data());
}

bool Predicate(CInstance* self, CInstance* other, RValue* fn, const RValue* element, int64_t index) {
    HeldValues out;
    out.v.push_back(kUndefinedElement);
    CallOnElement(self, other, fn, element, index, &out.v[0]);
    return BOOL_RValue(&out.v[0]);
}

// ---------------------------------------------------------------------------
// Identity of values for duplicate detection: the same kind and the same
// value, strings by their bytes, arrays and structs by identity. The 64-bit
// value hash only picks the bucket. A bool holds the number 0 or 1 and equals
// that number, so the two kinds count as one: true and 1 are one element.

uint32_t IdentityKind(const RValue* v) {
    const uint32_t k = KIND_OF(v);
    return k == KIND_BOOL ? uint32_t{KIND_NUMBER} : k;
}

struct IdentityHash {
    size_t operator()(const RValue& v) const {
        const uint64_t h = HASH_RValue64(&v) ^ (uint64_t{IdentityKind(&v)} * 0x9E3779B97F4A7C15ull);
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

struct IdentityEqual {
    bool operator()(const RValue& a, const RValue& b) const {
        const uint32_t k = IdentityKind(&a);
        if (k != IdentityKind(&b)) return false;
        switch (k) {
            case KIND_STRING:
                return std::strcmp(RValueStringText(&a), RValueStringText(&b)) == 0;
            case KIND_UNDEFINED:
            case KIND_NULL:
                return true;
            case KIND_INT32:
                return a.v32 == b.v32;
            default:
                return a.v64 == b.v64;
        }
    }
};

using IdentitySet = std::unordered_set<RValue, IdentityHash, IdentityEqual>;
using IdentityCounts = std::unordered_map<RValue, int64_t, IdentityHash, IdentityEqual>;

// ---------------------------------------------------------------------------
// Element access.

void NotAnArrayForGet(const RValue* a) {
    const uint32_t kind = a ? a->kind : uint32_t{KIND_PTR};
    ZVError("array_get :: argument 0 is not an array %d(%08x)", int(kind), kind);
}

// `array_get` and `@@array_get@@` once argument 0 is known.
void ReadElement(RValue& result, CInstance* self, RValue* a, int argc, RValue* args, bool prepare) {
    if (!a || KIND_OF(a) != KIND_ARRAY) {
        NotAnArrayForGet(a);
        return;
    }
    if (!a->pRefArray || argc < 2) {
        ZVError("array_get :: takes 2 arguments");
        return;
    }
    // A negative index turns into a large one and fails the bound.
    const int32_t index = ZVGetInt32(args, 1) & 0x7FFFFFFF;
    const int32_t length = a->pRefArray->m_length;
    if (index >= length) {
        ZVError("array_get :: Index [%d] out of range [%d]", index, length);
        return;
    }
    if (prepare) {
        GET_RValue(&result, a, reinterpret_cast<ZVObjectBase*>(self), index, true, false);
        return;
    }
    GET_RValue_Property(&result, &a->pRefArray->m_items[index], reinterpret_cast<ZVObjectBase*>(self), index);
}

// One element write of `array_set` and its forms, a already checked.
void WriteElement(const char* name, CInstance* self, RValue* a, int32_t index, RValue* value) {
    if (index < 0) {
        ZVError("%s :: variable Index [%d] out of range [%d]", name, index, a->pRefArray->m_length);
        return;
    }
    if (!LengthFits(name, int64_t{index} + 1)) return;
    SET_RValue_Array(a, value, reinterpret_cast<ZVObjectBase*>(self), index);
}

// `array_set` and `array_set_pre`.
void SetElement(const char* name, RValue& result, CInstance* self, int argc, RValue* args, bool pre) {
    RValue* a = argc >= 1 ? PointerTarget(&args[0]) : nullptr;
    if (!a || KIND_OF(a) != KIND_ARRAY) {
        ZVError("%s :: argument 0 is not an array", name);
        return;
    }
    if (argc != 3 || !a->pRefArray) {
        ZVError("%s :: takes 3 arguments", name);
        return;
    }
    WriteElement(name, self, a, ZVGetInt32(args, 1), &args[2]);
    if (pre) {
        FREE_RValue(&result);
        COPY_RValue(&result, &args[2]);
    }
}

enum class Write2D { Plain, Pre, Post };

struct Names2D {
    const char* lower;  // "array_set_2d..." texts
    const char* upper;  // "array_set_2D..." texts
};

// The two-dimensional write: row i (made an array, the outer array grown to
// hold it) gets v at column j. The post form reads the old value first and
// writes nothing when that read fails, as `array_set_post` does.
void SetElement2D(const Names2D& names, RValue& result, CInstance* self, RValue* a, int32_t i, int32_t j, RValue* value,
                  Write2D mode) {
    if (!a || KIND_OF(a) != KIND_ARRAY) {
        ZVError("%s :: argument 0 is not an array", names.lower);
        return;
    }
    RefDynamicArrayOfRValue* outer = a->pRefArray;
    if (!outer) return;
    if (i < 0) {
        ZVError("%s :: first referenced entry is not an array", names.upper);
        return;
    }
    if (mode == Write2D::Post) {
        const RValue* row = ElementAt(outer, i);
        const bool isRow = KIND_OF(row) == KIND_ARRAY && row->pRefArray;
        const int32_t rowLength = isRow ? row->pRefArray->m_length : 0;
        if (j < 0 || j >= rowLength) {
            ZVError("%s :: variable Index [%d] out of range [%d]", names.lower, j, rowLength);
            return;
        }
    }
    if (!LengthFits(names.lower, int64_t{i} + 1)) return;
    RValue pointer;
    SET_UNDEFINED(&pointer);
    bool ok = false;
    {
        // The row is taken on behalf of the array's own owner: no copy.
        struct OwnerScope {
            void* saved = g_CurrentArrayOwner;
            ~OwnerScope() { g_CurrentArrayOwner = saved; }
        } owner;
        g_CurrentArrayOwner = outer->m_owner;
        ok = GET_RValue(&pointer, a, reinterpret_cast<ZVObjectBase*>(self), i, true, true);
    }
    if (!ok || KIND_OF(&pointer) != KIND_PTR || !pointer.ptr) {
        ZVError("%s :: first referenced entry is not an array", names.upper);
        return;
    }
    RValue* row = static_cast<RValue*>(pointer.ptr);
    if (j < 0) {
        ZVError("%s :: variable Index [%d] out of range [%d]", names.lower, j, Length(row->pRefArray));
        return;
    }
    if (!LengthFits(names.lower, int64_t{j} + 1)) return;
    if (mode == Write2D::Post) {
        GET_RValue_Property(&result, &row->pRefArray->m_items[j], reinterpret_cast<ZVObjectBase*>(self), j);
    }
    SET_RValue_Array(row, value, reinterpret_cast<ZVObjectBase*>(self), j);
    if (mode == Write2D::Pre) {
        FREE_RValue(&result);
        COPY_RValue(&result, value);
    }
}

void SetElement2DBuiltin(const char* countText, const Names2D& names, RValue& result, CInstance* self, int argc,
                         RValue* args, Write2D mode) {
    if (argc != 4) {
        ZVError("%s", countText);
        return;
    }
    SetElement2D(names, result, self, PointerTarget(&args[0]), ZVGetInt32(args, 1), ZVGetInt32(args, 2), &args[3],
                 mode);
}

const Names2D kSet2D = {"array_set_2d", "array_set_2D"};
const Names2D kSet2DPre = {"array_set_2d_pre", "array_set_2D_pre"};
const Names2D kSet2DPost = {"array_set_2d_post", "array_set_2D_post"};

// ---------------------------------------------------------------------------
// Equality.

using PairPath = std::vector<std::pair<const RefDynamicArrayOfRValue*, const RefDynamicArrayOfRValue*>>;

// An array that holds itself (directly or further down) meets the same pair
// again on the path: that pair is taken as equal rather than recursing forever.
int ArrayEqualsOn(RefDynamicArrayOfRValue* a, RefDynamicArrayOfRValue* b, PairPath& path) {
    const int32_t la = Length(a), lb = Length(b);
    if (la != lb) return la - lb;
    for (const auto& p : path)
        if (p.first == a && p.second == b) return 0;
    path.emplace_back(a, b);
    int diff = 0;
    for (int32_t i = 0; i < la && diff == 0; ++i) {
        const RValue* x = ElementAt(a, i);
        const RValue* y = ElementAt(b, i);
        const bool xa = KIND_OF(x) == KIND_ARRAY, ya = KIND_OF(y) == KIND_ARRAY;
        if (xa && ya)
            diff = ArrayEqualsOn(x->pRefArray, y->pRefArray, path);
        else if (xa || ya)
            diff = 1;
        else
            diff = ZVCompareVal(x, y, g_KTLMathEpsilon, false);
    }
    path.pop_back();
    return diff;
}

// ---------------------------------------------------------------------------
// Sorting.

std::exception_ptr g_builtinOrderError;

template <int Sign>
int CompareBuiltinOrder(const void* l, const void* r) {
    if (g_builtinOrderError) return 0;
    try {
        return Sign *
               ZVCompareVal(static_cast<const RValue*>(l), static_cast<const RValue*>(r), g_KTLMathEpsilon, false);
    } catch (...) {
        g_builtinOrderError = std::current_exception();
        return 0;
    }
}

// The order a comparison function's result gives: whole values within the
// 32-bit range as they stand (fractions toward zero), larger ones by their
// sign; NaN is equal.
int OrderOf(const RValue* out) {
    switch (KIND_OF(out)) {
        case KIND_NUMBER:
        case KIND_BOOL: {
            const double d = out->val;
            if (std::isnan(d)) return 0;
            if (d >= 2147483648.0) return 1;
            if (d <= -2147483649.0) return -1;
            return static_cast<int>(std::trunc(d));
        }
        case KIND_INT64:
            return out->v64 > 0 ? 1 : (out->v64 < 0 ? -1 : 0);
        default:
            return INT32_RValue(out);
    }
}

int CompareUserOrder(const void* l, const void* r) {
    const size_t level = g_arraySortData.size() - 1;
    if (g_arraySortData[level].error) return 0;
    try {
        HeldValues call;
        call.PushCopy(static_cast<const RValue*>(l));
        call.PushCopy(static_cast<const RValue*>(r));
        call.v.push_back(kUndefinedElement);
        ArraySortData context = g_arraySortData[level];
        CallFunction(context.self, context.other, &context.method, &call.v[2], 2, call.v.data());
        return OrderOf(&call.v[2]);
    } catch (...) {
        g_arraySortData[level].error = std::current_exception();
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Shared shapes of the ranged built-ins.

// A ranged built-in over argument 0 with a function as argument 1: the array,
// the range and whether to go on.
bool FunctionRange(const char* name, const char* warnName, int argc, RValue* args, RefDynamicArrayOfRValue** a,
                   RValue* fn, Range* r) {
    if (!ArrayArg(name, args, argc, 0, false, a)) return false;
    if (!CallableArg(name, args, argc, 1, fn)) return false;
    return RangeOf(warnName, Length(*a), args, argc, 2, r);
}

}  // namespace

// ===========================================================================
// The range rule and the shared operations.

void computeIterationValues(int32_t length, double offset, double count, int32_t* start, int32_t* number,
                            int32_t* direction) {
    if (length <= 0) {
        *start = 0;
        *number = 0;
        *direction = 1;
        return;
    }
    const double s = offset >= 0 ? std::fmin(offset, length - 1.0) : std::fmax(length + offset, 0.0);
    const int32_t first = static_cast<int32_t>(std::trunc(s));
    *start = first;
    if (count >= 0) {
        *number = static_cast<int32_t>(std::trunc(std::fmin(count, double(length - first))));
        *direction = 1;
    } else {
        *number = static_cast<int32_t>(std::trunc(std::fmin(-count, first + 1.0)));
        *direction = -1;
    }
}

void ResizeArray(RefDynamicArrayOfRValue* array, int32_t length) {
    if (!array) return;
    if (length < 0) length = 0;
    ArrayRenewStamp(array);
    if (length < array->m_length) {
        for (int32_t i = length; i < array->m_length; ++i) FREE_RValue(&array->m_items[i]);
        array->m_length = length;
    } else if (length > array->m_length) {
        ARRAY_Grow(array, length - 1);
    }
}

int ArrayEquals(RefDynamicArrayOfRValue* a, RefDynamicArrayOfRValue* b) {
    PairPath path;
    return ArrayEqualsOn(a, b, path);
}

// ===========================================================================
// Element access and lengths.

void F_ArrayLength1D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const bool array = argc >= 1 && KIND_OF(&args[0]) == KIND_ARRAY && args[0].pRefArray;
    SetNumber(result, array ? args[0].pRefArray->m_length : 0);
}

void F_ArrayLength2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double length = 0;
    if (argc >= 2 && KIND_OF(&args[0]) == KIND_ARRAY && args[0].pRefArray) {
        const int32_t n = ZVGetInt32(args, 1);
        const RValue* row = ElementAt(args[0].pRefArray, n);
        if (KIND_OF(row) == KIND_ARRAY && row->pRefArray) length = row->pRefArray->m_length;
    }
    SetNumber(result, length);
}

void F_ArrayHeight2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const bool array = argc == 1 && KIND_OF(&args[0]) == KIND_ARRAY && args[0].pRefArray;
    SetNumber(result, array ? args[0].pRefArray->m_length : 0);
}

void F_ArrayGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue* a = argc >= 1 ? PointerTarget(&args[0]) : nullptr;
    if (argc < 1) {
        ZVError("array_get :: takes 2 arguments");
        return;
    }
    const bool prepare = argc > 2 && BOOL_RValue(&args[2]);
    ReadElement(result, self, a, argc, args, prepare);
}

void F_ArrayGetSanitised(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 1) {
        ZVError("array_get :: takes 2 arguments");
        return;
    }
    ReadElement(result, self, &args[0], argc, args, false);
}

void F_ArraySet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetElement("array_set", result, self, argc, args, false);
}

void F_ArraySetPre(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetElement("array_set_pre", result, self, argc, args, true);
}

void F_ArraySetPost(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    // The value to write is the third argument: fewer would be read past the list.
    if (argc < 3) {
        ZVError("array_set_post :: takes 3 arguments");
        return;
    }
    RValue* a = PointerTarget(&args[0]);
    if (!a || KIND_OF(a) != KIND_ARRAY) {
        ZVError("trying to index a variable which is not an array");
        return;
    }
    const int32_t index = ZVGetInt32(args, 1);
    const int32_t length = Length(a->pRefArray);
    // The old value must be readable: nothing is written otherwise.
    if (index < 0 || index >= length) {
        ZVError("array_set_post :: variable Index [%d] out of range [%d]", index, length);
        return;
    }
    GET_RValue_Property(&result, &a->pRefArray->m_items[index], reinterpret_cast<ZVObjectBase*>(self), index);
    SET_RValue_Array(a, &args[2], reinterpret_cast<ZVObjectBase*>(self), index);
}

void F_ArrayGet2D(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue* a = argc >= 1 ? PointerTarget(&args[0]) : nullptr;
    if (!a || KIND_OF(a) != KIND_ARRAY) {
        ZVError("array_get_2D :: argument 0 is not an array");
        return;
    }
    if (argc != 3 || !a->pRefArray) {
        ZVError("array_get_2D :: takes 3 arguments");
        return;
    }
    const int32_t i = ZVGetInt32(args, 1);
    const int32_t j = ZVGetInt32(args, 2);
    const RValue* row = ElementAt(a->pRefArray, i);
    if (KIND_OF(row) != KIND_ARRAY || !row->pRefArray) {
        ZVError("array_get_2D :: first referenced entry is not an array");
        return;
    }
    const int32_t rowLength = row->pRefArray->m_length;
    if (j < 0 || j >= rowLength) {
        ZVError("array_get_2d :: variable Index [%d] out of range [%d]", j, rowLength);
        return;
    }
    GET_RValue_Property(&result, &row->pRefArray->m_items[j], reinterpret_cast<ZVObjectBase*>(self), j);
}

void F_ArraySet2D(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetElement2DBuiltin("array_set_2d :: takes 4 arguments", kSet2D, result, self, argc, args, Write2D::Plain);
}

void F_ArraySet2DPre(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetElement2DBuiltin("array_set_2d_pre :: takes 4 arguments", kSet2DPre, result, self, argc, args, Write2D::Pre);
}

void F_ArraySet2DPost(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetElement2DBuiltin("array_set_2d_post :: takes 4 arguments", kSet2DPost, result, self, argc, args, Write2D::Post);
}

void F_ArraySetOwner(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    g_CurrentArrayOwner = reinterpret_cast<void*>(static_cast<intptr_t>(INT64_RValue(&args[0])));
}

ZVRValue& ZVKTL_array_get(ZVRValue& result, const ZVRValue& array, int32_t index, bool) {
    if (KIND_OF(&array) != KIND_ARRAY || !array.pRefArray) {
        FREE_RValue(&result);
        return result;
    }
    RValue args[2] = {array, Number(double(index))};
    ReadElement(result, nullptr, &args[0], 2, args, false);
    return result;
}

void ZVKTL_array_set(ZVRValue& array, int32_t index, const ZVRValue& value) {
    RValue* a = PointerTarget(&array);
    if (!a || KIND_OF(a) != KIND_ARRAY) {
        ZVError("array_set :: argument 0 is not an array");
        return;
    }
    if (!a->pRefArray) {
        ZVError("array_set :: takes 3 arguments");
        return;
    }
    RValue v = value;
    WriteElement("array_set", nullptr, a, index, &v);
}

void ZVKTL_array_set_2D(ZVRValue& array, int32_t row, int32_t column, const ZVRValue& value) {
    RValue unused;
    SET_UNDEFINED(&unused);
    RValue v = value;
    SetElement2D(kSet2D, unused, nullptr, PointerTarget(&array), row, column, &v, Write2D::Plain);
}

// ===========================================================================
// Creation and editing.

void F_ArrayEquals(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    if (argc != 2) {
        ZVError("array_equals :: takes 2 arguments");
        return;
    }
    RefDynamicArrayOfRValue *a = nullptr, *b = nullptr;
    if (!ArrayArg("array_equals", args, argc, 0, false, &a) || !ArrayArg("array_equals", args, argc, 1, false, &b))
        return;
    SetBool(result, ArrayEquals(a, b) == 0);
}

void F_ArrayCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A script's new array: where a collector step is taken inside a call.
    GC_PressurePoint();
    const int32_t n = argc >= 1 ? ZVGetInt32(args, 0) : 0;
    RefDynamicArrayOfRValue* a = NewArrayResult(result);
    if (n <= 0) return;
    // A plain fill value: every element written once, in one allocation.
    if (argc >= 2 && ARRAY_FillNew(a, n, &args[1])) return;
    // One allocation: the last element is written first.
    ARRAY_Grow(a, n - 1);
    if (a->m_length != n || argc < 2) return;
    ArrayContext context(a);
    for (int32_t i = n - 1; i >= 0; --i) COPY_RValue(&a->m_items[i], &args[1]);
}

void F_ArrayCopy(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc != 5) {
        ZVError("array_copy :: takes 5 arguments");
        return;
    }
    RefDynamicArrayOfRValue *dest = nullptr, *src = nullptr;
    if (!ArrayArg("array_copy", args, argc, 0, true, &dest) || !ArrayArg("array_copy", args, argc, 2, false, &src))
        return;
    const double destIndex = ZVGetReal(args, 1);
    const double srcIndex = ZVGetReal(args, 3);
    const double count = ZVGetReal(args, 4);
    const int32_t srcLength = Length(src);
    if (srcLength == 0) return;
    // A source offset outside the array is clamped by the range rule.
    Range r;
    computeIterationValues(srcLength, srcIndex, count, &r.start, &r.count, &r.dir);
    if (r.count == 0 || !dest) return;
    double d = destIndex < 0 ? std::fmax(destIndex + Length(dest), 0.0) : destIndex;
    if (std::isnan(d)) d = 0;
    if (!LengthFits("array_copy", int64_t(std::fmin(std::trunc(d + r.count - 1) + 1, 1e18)))) return;
    RValue destValue = ArrayValue(dest);
    // Last to first, so the destination grows once; each element is read
    // from the source's current storage just before it is written.
    for (int64_t m = r.count - 1; m >= 0; --m) {
        RValue* from = &src->m_items[r.At(m)];
        SET_RValue_Array(&destValue, from, reinterpret_cast<ZVObjectBase*>(self), int32_t(std::trunc(d + double(m))));
    }
}

void F_ArrayResize(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_resize", args, argc, 0, true, &a)) return;
    if (argc < 2) {
        ZVError("array_resize :: takes 2 arguments");
        return;
    }
    ResizeArray(a, ZVGetInt32(args, 1));
}

void F_ArrayPush(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_push", args, argc, 0, true, &a) || !a) return;
    a->m_flags |= ARRAY_FLAG_GROW_BY_HALF;
    const int32_t k = argc - 1;
    if (k <= 0) return;
    const int32_t length = a->m_length;
    if (!LengthFits("array_push", int64_t{length} + k)) return;
    RValue value = ArrayValue(a);
    for (int32_t j = k - 1; j >= 0; --j)
        SET_RValue_Array(&value, &args[1 + j], reinterpret_cast<ZVObjectBase*>(self), length + j);
}

void F_ArrayPop(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_pop", args, argc, 0, true, &a) || !a || a->m_length == 0) return;
    RValue* last = &a->m_items[a->m_length - 1];
    FREE_RValue(&result);
    COPY_RValue(&result, last);
    FREE_RValue(last);
    --a->m_length;
}

void F_ArrayShift(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_shift", args, argc, 0, true, &a) || !a || a->m_length == 0) return;
    FREE_RValue(&result);
    COPY_RValue(&result, &a->m_items[0]);
    FREE_RValue(&a->m_items[0]);
    const int32_t length = a->m_length;
    std::memmove(&a->m_items[0], &a->m_items[1], sizeof(RValue) * size_t(length - 1));
    // The vacated slot reads as undefined if the array grows back over it.
    SET_UNDEFINED(&a->m_items[length - 1]);
    a->m_length = length - 1;
}

void F_ArrayInsert(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_insert", args, argc, 0, true, &a)) return;
    if (argc < 3) {
        ZVError("array_insert :: takes at least 3 arguments.");
        return;
    }
    const int64_t i = ZVGetInt32(args, 1);
    const int64_t length = Length(a);
    const int64_t p = i >= 0 ? i : (i > -length ? i : -length) + length;
    const int64_t k = argc - 2;
    if (!LengthFits("array_insert", (p > length ? p : length) + k) || !a) return;
    ARRAY_Grow(a, int32_t(length + k - 1));
    if (a->m_length != length + k) return;
    if (p < length) {
        std::memmove(&a->m_items[p + k], &a->m_items[p], sizeof(RValue) * size_t(length - p));
        std::memset(static_cast<void*>(&a->m_items[p]), 0, sizeof(RValue) * size_t(k));
    }
    RValue value = ArrayValue(a);
    for (int64_t j = k - 1; j >= 0; --j)
        SET_RValue_Array(&value, &args[2 + j], reinterpret_cast<ZVObjectBase*>(self), int32_t(p + j));
}

void F_ArrayDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_delete", args, argc, 0, true, &a)) return;
    if (argc < 3) {
        ZVError("array_delete :: takes 3 arguments.");
        return;
    }
    const double offset = ZVGetReal(args, 1);
    const double count = ZVGetReal(args, 2);
    const int32_t length = Length(a);
    if (!(offset >= -length && offset < length)) {
        ZVWarning("%s", "array_delete :: index is not within the array bounds.\n");
        return;
    }
    Range r;
    computeIterationValues(length, offset, count, &r.start, &r.count, &r.dir);
    if (r.count <= 0) return;
    const int64_t first = r.Low();
    const int64_t end = first + r.count;
    for (int64_t at = first; at < end; ++at) FREE_RValue(&a->m_items[at]);
    if (end < length) {
        std::memmove(&a->m_items[first], &a->m_items[end], sizeof(RValue) * size_t(length - end));
        std::memset(static_cast<void*>(&a->m_items[length - r.count]), 0, sizeof(RValue) * size_t(r.count));
    }
    a->m_length = length - r.count;
}

// ===========================================================================
// Sorting and shuffling.

void F_ArraySort(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_sort", args, argc, 0, true, &a)) return;
    if (argc >= 2 && args[1].kind == KIND_BOOL) {
        const int32_t n = Length(a);
        if (n < 2) return;
        g_builtinOrderError = nullptr;
        // No script code runs here, so the storage can be sorted where it lies.
        std::qsort(a->m_items, size_t(n), sizeof(RValue),
                   args[1].val != 0 ? CompareBuiltinOrder<1> : CompareBuiltinOrder<-1>);
        if (g_builtinOrderError) {
            std::exception_ptr error = g_builtinOrderError;
            g_builtinOrderError = nullptr;
            std::rethrow_exception(error);
        }
        return;
    }
    RValue fn;
    if (!CallableArg("array_sort", args, argc, 1, &fn)) return;
    const int32_t n = Length(a);
    // The comparison function may push to, resize or delete from this very
    // array: the records are sorted in a private copy and written back.
    SortCopy copy(a, n, fn);
    g_arraySortData.push_back({fn, self, other, nullptr});
    struct PopContext {
        ~PopContext() { g_arraySortData.pop_back(); }
    } pop;
    if (n >= 2) std::qsort(copy.Items(), size_t(n), sizeof(RValue), CompareUserOrder);
    if (std::exception_ptr error = g_arraySortData.back().error) std::rethrow_exception(error);
    if (a->m_length != n) {
        ZVError("array_sort :: the array changed length while it was sorted");
        return;
    }
    ArrayContext context(a);
    for (int32_t i = 0; i < n; ++i) COPY_RValue(&a->m_items[i], &copy.Items()[i]);
}

namespace {

// 8 x count swaps of two drawn positions of [low, low + count).
void Shuffle(RValue* items, int64_t low, int32_t count) {
    for (int64_t s = 0; s < int64_t{count} * 8; ++s) {
        const int64_t i = ZVRandom(count);
        const int64_t j = ZVRandom(count);
        std::swap(items[low + i], items[low + j]);
    }
}

}  // namespace

void F_ArrayShuffleExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_shuffle_ext", args, argc, 0, true, &a)) return;
    Range r;
    if (!RangeOf("array_shuffle_ext", Length(a), args, argc, 1, &r) || r.count < 1) return;
    Shuffle(a->m_items, r.Low(), r.count);
}

void F_ArrayShuffle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_shuffle", args, argc, 0, false, &a)) return;
    Range r;
    if (!RangeOf("array_shuffle", Length(a), args, argc, 1, &r)) return;
    RefDynamicArrayOfRValue* out = NewArrayResult(result);
    if (r.count < 1) return;
    ResizeArray(out, r.count);
    {
        ArrayContext context(out);
        for (int32_t k = 0; k < r.count; ++k) COPY_RValue(&out->m_items[k], &a->m_items[r.Low() + k]);
    }
    Shuffle(out->m_items, 0, r.count);
}

// ===========================================================================
// Searching.

void F_ArrayFirst(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_first", args, argc, 0, false, &a) || Length(a) == 0) return;
    FREE_RValue(&result);
    COPY_RValue(&result, &a->m_items[0]);
}

void F_ArrayLast(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_last", args, argc, 0, false, &a) || Length(a) == 0) return;
    FREE_RValue(&result);
    COPY_RValue(&result, &a->m_items[a->m_length - 1]);
}

void F_ArrayCreateExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t n = argc >= 1 ? ZVGetInt32(args, 0) : 0;
    RValue fn;
    if (!CallableArg("array_create_ext", args, argc, 1, &fn)) return;
    RefDynamicArrayOfRValue* a = NewArrayResult(result);
    if (n < 1) return;
    // Sized once; every slot reads as 0 until its value is made.
    ResizeArray(a, n);
    for (int32_t i = 0; i < n; ++i) {
        HeldValues call;
        call.v.push_back(Number(i));
        call.v.push_back(kUndefinedElement);
        CallFunction(self, other, &fn, &call.v[1], 1, call.v.data());
        if (i < a->m_length) {
            ArrayContext context(a);
            COPY_RValue(&a->m_items[i], &call.v[1]);
        }
    }
}

namespace {

// The first visited position whose element compares equal to v, or -1.
int64_t FindValue(RefDynamicArrayOfRValue* a, const Range& r, const RValue* v) {
    for (int64_t k = 0; k < r.count; ++k) {
        const int64_t at = r.At(k);
        if (ZVCompareVal(ElementAt(a, at), v, g_KTLMathEpsilon, false) == 0) return at;
    }
    return -1;
}

}  // namespace

void F_ArrayGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_get_index", args, argc, 0, false, &a) || argc < 2) return;
    Range r;
    if (!RangeOf("array_get_index", Length(a), args, argc, 2, &r)) return;
    SetNumber(result, double(FindValue(a, r, &args[1])));
}

void F_ArrayContains(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_contains", args, argc, 0, false, &a) || argc < 2) return;
    Range r;
    if (!RangeOf("array_contains", Length(a), args, argc, 2, &r)) return;
    SetBool(result, FindValue(a, r, &args[1]) >= 0);
}

void F_ArrayContainsExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    RefDynamicArrayOfRValue *a = nullptr, *values = nullptr;
    if (!ArrayArg("array_contains_ext", args, argc, 0, false, &a) ||
        !ArrayArg("array_contains_ext", args, argc, 1, false, &values))
        return;
    const bool all = argc > 2 && ZVGetBool(args, 2);
    const int32_t nValues = Length(values);
    if (nValues == 0) {
        SetBool(result, true);
        return;
    }
    Range r;
    if (!RangeOf("array_contains_ext", Length(a), args, argc, 3, &r)) return;
    if (all) {
        if (r.count == 0) return;
        for (int32_t v = 0; v < nValues; ++v)
            if (FindValue(a, r, ElementAt(values, v)) < 0) return;
        SetBool(result, true);
        return;
    }
    for (int64_t k = 0; k < r.count; ++k) {
        const RValue* element = ElementAt(a, r.At(k));
        for (int32_t v = 0; v < Length(values); ++v)
            if (ZVCompareVal(element, ElementAt(values, v), g_KTLMathEpsilon, false) == 0) {
                SetBool(result, true);
                return;
            }
    }
}

namespace {

// The first index of the range, in its order, whose element the function
// answers `answer` for; -1 when there is none. Nothing is called past it.
int64_t FirstAnswering(CInstance* self, CInstance* other, RValue* fn, RefDynamicArrayOfRValue* a, const Range& r,
                       bool answer) {
    for (int64_t k = 0; k < r.count; ++k) {
        const int64_t at = r.At(k);
        if (Predicate(self, other, fn, ElementAt(a, at), at) == answer) return at;
    }
    return -1;
}

// A copy of the element at the index, kept while the function runs on it.
void HoldElement(HeldValues& held, RefDynamicArrayOfRValue* a, int64_t at) { held.PushCopy(ElementAt(a, at)); }

// What the function gives for the element at the index, held by `held`.
RValue* Mapped(HeldValues& held, CInstance* self, CInstance* other, RValue* fn, RefDynamicArrayOfRValue* a,
               int64_t at) {
    held.v.push_back(kUndefinedElement);
    CallOnElement(self, other, fn, ElementAt(a, at), at, &held.v[0]);
    return &held.v[0];
}

// Copies the value into the array's slot when the slot is still in it (the
// function may have shortened the array).
void StoreIfInside(RefDynamicArrayOfRValue* a, int64_t at, const RValue* value) {
    if (at >= Length(a)) return;
    ArrayContext context(a);
    COPY_RValue(&a->m_items[at], value);
}

// array_filter and array_copy_while: a new array of the elements of the
// range the function answers true for, all of them or up to the first it
// answers false for.
void CopyAnswering(const char* name, bool stopAtFirstFalse, RValue& result, CInstance* self, CInstance* other, int argc,
                   RValue* args) {
    RefDynamicArrayOfRValue* out = NewArrayResult(result);
    RefDynamicArrayOfRValue* a = nullptr;
    Range r;
    RValue fn;
    if (!FunctionRange(name, name, argc, args, &a, &fn, &r)) return;
    ResizeArray(out, r.count);
    int32_t kept = 0;
    for (int64_t k = 0; k < r.count; ++k) {
        const int64_t at = r.At(k);
        HeldValues element;
        HoldElement(element, a, at);
        if (!Predicate(self, other, &fn, &element.v[0], at)) {
            if (stopAtFirstFalse) break;
            continue;
        }
        if (kept < out->m_length) StoreIfInside(out, kept++, &element.v[0]);
    }
    ResizeArray(out, kept);
}

}  // namespace

void F_ArrayFindIndex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetNumber(result, -1);
    RefDynamicArrayOfRValue* a = nullptr;
    Range r;
    RValue fn;
    if (!FunctionRange("array_find_index", "array_find_index", argc, args, &a, &fn, &r)) return;
    SetNumber(result, double(FirstAnswering(self, other, &fn, a, r, true)));
}

// ===========================================================================
// Predicates and visits.

void F_ArrayAny(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetBool(result, false);
    RefDynamicArrayOfRValue* a = nullptr;
    Range r;
    RValue fn;
    if (!FunctionRange("array_any", "array_any", argc, args, &a, &fn, &r)) return;
    SetBool(result, FirstAnswering(self, other, &fn, a, r, true) >= 0);
}

void F_ArrayAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetBool(result, true);
    RefDynamicArrayOfRValue* a = nullptr;
    Range r;
    RValue fn;
    if (!FunctionRange("array_all", "array_all", argc, args, &a, &fn, &r)) return;
    SetBool(result, FirstAnswering(self, other, &fn, a, r, false) < 0);
}

void F_ArrayForEach(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    RefDynamicArrayOfRValue* a = nullptr;
    Range r;
    RValue fn;
    if (!FunctionRange("array_foreach", "array_for_each", argc, args, &a, &fn, &r)) return;
    for (int64_t k = 0; k < r.count; ++k) {
        const int64_t at = r.At(k);
        HeldValues out;
        Mapped(out, self, other, &fn, a, at);
    }
}

void F_ArrayReduce(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RefDynamicArrayOfRValue* a = nullptr;
    RValue fn;
    if (!ArrayArg("array_reduce", args, argc, 0, false, &a) || !CallableArg("array_reduce", args, argc, 1, &fn)) return;
    const int32_t length = Length(a);
    Range r;
    HeldValues acc;
    int64_t k = 0;
    if (argc < 3) {
        if (length == 0) {
            ZVError("array_reduce :: called with both empty array and no initial value");
            return;
        }
        computeIterationValues(length, 0, length, &r.start, &r.count, &r.dir);
        acc.PushCopy(ElementAt(a, r.At(0)));
        k = 1;
    } else {
        const double offset = argc > 3 ? ZVGetReal(args, 3) : 0;
        const double count = argc > 4 ? ZVGetReal(args, 4) : length;
        if (OffsetOutside(offset, length)) {
            // Printed as it stands: never turned into an error.
            dbg_csol.Output("%s", "array_reduce :: index is not within the array bounds.\n");
            return;
        }
        computeIterationValues(length, offset, count, &r.start, &r.count, &r.dir);
        acc.PushCopy(&args[2]);
    }
    for (; k < r.count; ++k) {
        const int64_t at = r.At(k);
        HeldValues call;
        call.PushCopy(&acc.v[0]);
        call.PushCopy(ElementAt(a, at));
        call.v.push_back(Number(double(at)));
        call.v.push_back(kUndefinedElement);
        CallFunction(self, other, &fn, &call.v[3], 3, call.v.data());
        std::swap(acc.v[0], call.v[3]);
    }
    FREE_RValue(&result);
    result = acc.v[0];
    acc.v.clear();
}

// ===========================================================================
// New arrays from a visit.

void F_ArrayFilter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CopyAnswering("array_filter", false, result, self, other, argc, args);
}

void F_ArrayFilterExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetNumber(result, 0);
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_filter_ext", args, argc, 0, true, &a)) return;
    Range r;
    RValue fn;
    if (!FunctionRange("array_filter_ext", "array_filter_ext", argc, args, &a, &fn, &r)) return;
    int64_t kept = 0;
    for (int64_t k = 0; k < r.count; ++k) {
        const int64_t at = r.At(k);
        HeldValues element;
        HoldElement(element, a, at);
        if (!Predicate(self, other, &fn, &element.v[0], at)) continue;
        StoreIfInside(a, r.At(kept++), &element.v[0]);
    }
    SetNumber(result, double(kept));
}

void F_ArrayMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RefDynamicArrayOfRValue* out = NewArrayResult(result);
    if (argc < 2) {
        ZVError("array_map : requires at least 2 arguments");
        return;
    }
    RefDynamicArrayOfRValue* a = nullptr;
    Range r;
    RValue fn;
    if (!FunctionRange("array_map", "array_map", argc, args, &a, &fn, &r)) return;
    ResizeArray(out, r.count);
    for (int64_t k = 0; k < r.count; ++k) {
        const int64_t at = r.At(k);
        HeldValues mapped;
        StoreIfInside(out, k, Mapped(mapped, self, other, &fn, a, at));
    }
}

void F_ArrayMapExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetNumber(result, 0);
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_map_ext", args, argc, 0, true, &a)) return;
    Range r;
    RValue fn;
    if (!FunctionRange("array_map_ext", "array_map_ext", argc, args, &a, &fn, &r)) return;
    for (int64_t k = 0; k < r.count; ++k) {
        const int64_t at = r.At(k);
        HeldValues mapped;
        StoreIfInside(a, at, Mapped(mapped, self, other, &fn, a, at));
    }
    SetNumber(result, r.count);
}

void F_ArrayCopyWhile(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CopyAnswering("array_copy_while", true, result, self, other, argc, args);
}

void F_ArrayUnique(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* out = NewArrayResult(result);
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_unique", args, argc, 0, false, &a)) return;
    Range r;
    if (!RangeOf("array_unique", Length(a), args, argc, 1, &r)) return;
    IdentitySet seen;
    seen.reserve(size_t(r.count));
    std::vector<const RValue*> picked;
    for (int64_t k = 0; k < r.count; ++k) {
        const RValue* element = ElementAt(a, r.At(k));
        if (seen.insert(*element).second) picked.push_back(element);
    }
    ResizeArray(out, int32_t(picked.size()));
    ArrayContext context(out);
    for (size_t i = 0; i < picked.size(); ++i) COPY_RValue(&out->m_items[i], picked[i]);
}

void F_ArrayUniqueExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_unique_ext", args, argc, 0, true, &a)) return;
    Range r;
    if (!RangeOf("array_unique_ext", Length(a), args, argc, 1, &r)) return;
    IdentitySet seen;
    seen.reserve(size_t(r.count));
    HeldValues distinct;
    for (int64_t k = 0; k < r.count; ++k) {
        const RValue* element = ElementAt(a, r.At(k));
        if (seen.insert(*element).second) distinct.PushCopy(element);
    }
    seen.clear();
    {
        ArrayContext context(a);
        for (size_t i = 0; i < distinct.v.size(); ++i) COPY_RValue(&a->m_items[r.At(int64_t(i))], &distinct.v[i]);
    }
    SetNumber(result, double(distinct.v.size()));
}

void F_ArrayReverse(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* out = NewArrayResult(result);
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_reverse", args, argc, 0, false, &a)) return;
    Range r;
    if (!RangeOf("array_reverse", Length(a), args, argc, 1, &r) || r.count < 1) return;
    ResizeArray(out, r.count);
    ArrayContext context(out);
    for (int64_t k = r.count - 1; k >= 0; --k) COPY_RValue(&out->m_items[r.count - 1 - k], ElementAt(a, r.At(k)));
}

void F_ArrayReverseExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    RefDynamicArrayOfRValue* a = nullptr;
    if (!ArrayArg("array_reverse_ext", args, argc, 0, true, &a)) return;
    Range r;
    if (!RangeOf("array_reverse_ext", Length(a), args, argc, 1, &r)) return;
    for (int64_t k = 0; k < r.count / 2; ++k) std::swap(a->m_items[r.At(k)], a->m_items[r.At(r.count - 1 - k)]);
    SetNumber(result, r.count);
}

namespace {

// Every argument of a combining built-in must be an array; their records.
bool CombineArgs(const char* name, int argc, RValue* args, std::vector<RefDynamicArrayOfRValue*>* arrays) {
    if (argc < 2) {
        ZVError("%s :: needs at least 2 arguments to operate on", name);
        return false;
    }
    arrays->resize(size_t(argc));
    for (int i = 0; i < argc; ++i)
        if (!ArrayArg(name, args, argc, i, false, &(*arrays)[size_t(i)])) return false;
    return true;
}

}  // namespace

void F_ArrayConcat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::vector<RefDynamicArrayOfRValue*> arrays;
    if (!CombineArgs("array_concat", argc, args, &arrays)) return;
    int64_t total = 0;
    for (RefDynamicArrayOfRValue* a : arrays) total += Length(a);
    if (!LengthFits("array_concat", total)) return;
    RefDynamicArrayOfRValue* out = NewArrayResult(result);
    ResizeArray(out, int32_t(total));
    if (out->m_length != total) return;
    ArrayContext context(out);
    // From the last element backwards.
    int64_t at = total;
    for (auto it = arrays.rbegin(); it != arrays.rend(); ++it)
        for (int32_t i = Length(*it) - 1; i >= 0; --i) COPY_RValue(&out->m_items[--at], &(*it)->m_items[i]);
}

void F_ArrayUnion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::vector<RefDynamicArrayOfRValue*> arrays;
    if (!CombineArgs("array_union", argc, args, &arrays)) return;
    IdentitySet seen;
    std::vector<const RValue*> picked;
    for (RefDynamicArrayOfRValue* a : arrays)
        for (int32_t i = 0; i < Length(a); ++i)
            if (seen.insert(a->m_items[i]).second) picked.push_back(&a->m_items[i]);
    RefDynamicArrayOfRValue* out = NewArrayResult(result);
    if (!LengthFits("array_union", int64_t(picked.size()))) return;
    ResizeArray(out, int32_t(picked.size()));
    ArrayContext context(out);
    for (size_t i = 0; i < picked.size(); ++i) COPY_RValue(&out->m_items[i], picked[i]);
}

void F_ArrayIntersection(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::vector<RefDynamicArrayOfRValue*> arrays;
    if (!CombineArgs("array_intersection", argc, args, &arrays)) return;
    IdentityCounts counts;
    for (int32_t i = 0; i < Length(arrays[1]); ++i) counts[arrays[1]->m_items[i]] = 1;
    for (int m = 3; m <= argc; ++m) {
        RefDynamicArrayOfRValue* a = arrays[size_t(m - 1)];
        for (int32_t i = 0; i < Length(a); ++i) {
            auto it = counts.find(a->m_items[i]);
            if (it != counts.end() && it->second == m - 2) it->second = m - 1;
        }
    }
    RefDynamicArrayOfRValue* first = arrays[0];
    RefDynamicArrayOfRValue* out = NewArrayResult(result);
    ResizeArray(out, Length(first));
    int32_t emitted = 0;
    {
        ArrayContext context(out);
        for (int32_t i = 0; i < Length(first); ++i) {
            auto it = counts.find(first->m_items[i]);
            if (it == counts.end() || it->second != argc - 1) continue;
            COPY_RValue(&out->m_items[emitted++], &first->m_items[i]);
            it->second = -1;
        }
    }
    ResizeArray(out, emitted);
}
