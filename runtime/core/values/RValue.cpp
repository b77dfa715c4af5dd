// RValue assignment, release, deep copy, native conversions and hashing.
#include "runtime/core/values/RValue.h"

#include <cmath>
#include <cstdlib>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Checksum.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/NumberParse.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"

// Values move by sharing: an assignment releases what the target held, then takes a counted
// reference to a string or array, or the bare pointer of a struct, and tells the collector about
// the array or struct. COPY_RValue_Slow runs those two steps, with FREE_RValue__Pre first and
// COPY_RValue__AfterRelease second. The release and store steps both consult the copy-on-write
// switch below and stamp ownerless arrays with g_CurrentArrayOwner. The conversions and hashes
// leave the value unchanged and branch on its masked kind, leaning on NumberParse for text and on
// ZVError for kinds they cannot read.
uint8_t g_fCopyOnWriteEnabled = 1;
void* g_CurrentArrayOwner = nullptr;
uint32_t g_flagBitPattern = 0;

void FREE_RValue__Pre(RValue* v) {
    switch (v->kind & KIND_MASK) {
        case KIND_STRING:
            // The count is dropped before the pointer is cleared, and clearing it means a second
            // release of the same value finds nothing to give back.
            if (v->pRefString) v->pRefString->dec();
            v->pRefString = nullptr;
            break;
        case KIND_ARRAY: {
            RefDynamicArrayOfRValue* a = v->pRefArray;
            // This mirrors the increment in COPY_RValue_do__Post. Both sides test the same switch,
            // so changing it while arrays are shared would leave their counts unbalanced.
            if (g_fCopyOnWriteEnabled == 1 && a != nullptr) {
                --a->m_sharingCount;
                if (a->m_owner == nullptr) a->m_owner = g_CurrentArrayOwner;
            }
            // The payload stays so that a following undefined can still hint the collector.
            break;
        }
        default:
            // Structs belong to the collector.
            break;
    }
}

// Expects dst's old content to be released already, because each branch overwrites the payload
// without looking at it. The branch is chosen by src's kind, and dst's kind and flags are the
// caller's job.
void COPY_RValue_do__Post(RValue* dst, const RValue* src) {
    switch (src->kind & KIND_MASK) {
        case KIND_STRING:
            dst->pRefString = src->pRefString;
            if (dst->pRefString) dst->pRefString->inc();
            break;
        case KIND_STRUCT:
            dst->pObj = src->pObj;
            if (dst->pObj) DeterminePotentialRoot(GetContextStackTop(), dst->pObj);
            break;
        case KIND_ARRAY: {
            RefDynamicArrayOfRValue* a = src->pRefArray;
            dst->pRefArray = a;
            if (a != nullptr) {
                if (g_fCopyOnWriteEnabled == 1) {
                    ++a->m_sharingCount;
                    if (a->m_owner == nullptr) a->m_owner = g_CurrentArrayOwner;
                }
                // This stands outside the copy-on-write test: the collector has to hear of the
                // stored array even when sharing is not counted. It is given the array's holder,
                // the collectable object, rather than the array itself.
                DeterminePotentialRoot(GetContextStackTop(), a->m_holder);
            }
            break;
        }
        default:
            dst->v64 = src->v64;
            break;
    }
}

// Takes the old kind as a parameter, since dst->kind is overwritten here, while dst's payload must
// still be the old one for arrays, structs and accessors. Only a store of undefined gives the
// collector a hint; replacing an array with a number or a string does not.
void COPY_RValue__AfterRelease(RValue* dst, uint32_t oldKind, const RValue* src) {
    const uint32_t k = src->kind;
    if (KIND_IN_RELEASE_SET(k)) {
        dst->kind = k;
        dst->flags = src->flags;
        COPY_RValue_do__Post(dst, src);
        return;
    }
    if ((k & KIND_MASK) == KIND_UNDEFINED) {
        // Dropping a reference to a collectable object tells the collector
        // where garbage may now be.
        if ((oldKind & KIND_MASK) == KIND_ARRAY) {
            // The old pointer is still readable because FREE_RValue__Pre leaves array payloads in
            // place. The hint must come before the assignments below, which overwrite that
            // pointer.
            if (dst->pRefArray != nullptr) GCCollectHint(dst->pRefArray->m_holder);
        } else if (KIND_IN_GC_SET(oldKind)) {
            // Arrays were handled above, so of the collectable kinds only struct and accessor
            // arrive here, and both keep their object in the payload.
            GCCollectHint(dst->pObj);
        }
    }
    dst->kind = k;
    dst->flags = src->flags;
    dst->v64 = src->v64;
}

void COPY_RValue_Slow(RValue* dst, const RValue* src) {
    // Releasing dst first would free what a copy onto itself is about to share.
    if (dst == src) return;
    const uint32_t oldKind = dst->kind;
    // The release leaves dst->kind alone but may clear the payload, as it does for strings. Kinds
    // outside the release set, such as accessors, go straight to the next step with their payload
    // intact.
    if (KIND_IN_RELEASE_SET(oldKind)) FREE_RValue__Pre(dst);
    COPY_RValue__AfterRelease(dst, oldKind, src);
}

void DEEP_COPY_RValue(RValue* dst, const RValue* src) {
    dst->kind = src->kind;
    dst->flags = src->flags;
    switch (src->kind & KIND_MASK) {
        case KIND_STRING:
            dst->pRefString = src->pRefString;
            // Strings are shared by count even in a deep copy; only an array gets a new container.
            if (dst->pRefString) dst->pRefString->inc();
            break;
        case KIND_ARRAY:
            dst->pRefArray = CopyRefArrayAndUnref(src->pRefArray, g_CurrentArrayOwner, 0, ARRAY_COPY_ALL);
            break;
        case KIND_INT32:
            // Only four bytes are written, so the other half of dst's payload keeps whatever it
            // held before. Readers of an int32 must therefore use v32, not v64.
            dst->v32 = src->v32;
            break;
        default:
            dst->v64 = src->v64;
            break;
    }
}

// ---- native conversions ----

int32_t DoubleToInt32Trunc(double d) {
    // NaN and values outside the range give the integer indefinite value.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    // The open bounds admit every double whose truncation fits: -2147483648.5 becomes -2147483648
    // and 2147483647.9 becomes 2147483647.
    return static_cast<int32_t>(d);
}

int64_t DoubleToInt64Trunc(double d) {
    // NaN fails both comparisons and so takes the early return. The lower bound can be inclusive
    // because no double lies between it and the next integer below; neighbours there are 2048
    // apart.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

namespace {

const char* StringText(const RValue* v) { return RValueStringText(v); }

// A struct value whose object is an instance converts to the instance's id.
bool InstanceId(const RValue* v, int32_t* id) { return v->pObj != nullptr && v->pObj->AsInstanceId(id); }

}  // namespace

double REAL_RValue_Ex(const RValue* v) {
    switch (v->kind & KIND_MASK) {
        case KIND_NUMBER:
        case KIND_BOOL:
            return v->val;
        case KIND_STRING: {
            const RefString* r = v->pRefString;
            if (r == nullptr || r->m_thing == nullptr) return 0.0;
            double d = 0.0;
            // The parser stores what it read even when it rejects the text. With strict conversion
            // on, "12abc" is reported but leaves 12 in d, which is the result if ZVError returns;
            // with it off, the same text is accepted as 12.
            if (!tryParseDouble(r->m_thing, d))
                ZVError("unable to convert string \"%s\" to number", ConversionEcho(r->m_thing).c_str());
            return d;
        }
        case KIND_INT32:
        case KIND_REF:
            return static_cast<double>(v->v32);
        case KIND_INT64:
            // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
            return static_cast<double>(v->v64);
        case KIND_STRUCT: {
            int32_t id = 0;
            if (InstanceId(v, &id)) return id;
            ZVError("REAL argument incorrect type %s", KindName(v));
            return 0.0;
        }
        case KIND_UNSET:
            ZVError("REAL argument is unset");
            return 0.0;
        default:
            ZVError("REAL argument incorrect type %s", KindName(v));
            return 0.0;
    }
}

namespace {

// How INT32_RValue_Ex and INT64_RValue differ: the width, how a real and a
// 64-bit payload narrow, how text parses, and the names their errors give.
struct Int32Reading {
    using Type = int32_t;
    using Parsed = int;
    static constexpr const char* kName = "I32";
    static constexpr const char* kArrayName = "I32";
    static constexpr const char* kTextName = "integer";
    static bool Parse(const char* text, Parsed& value) { return tryParseInt32(text, value); }
    static int32_t FromReal(double d) { return DoubleToInt32Trunc(d); }
    // Takes the low half of a wide payload instead of clamping it: an int64 of 4294967301 reads as
    // 5 on a little-endian machine.
    static int32_t FromWide(const RValue* v) { return v->v32; }
};

struct Int64Reading {
    using Type = int64_t;
    using Parsed = long long;
    static constexpr const char* kName = "I64";
    static constexpr const char* kArrayName = "INT64";
    static constexpr const char* kTextName = "int64";
    static bool Parse(const char* text, Parsed& value) { return tryParseInt64(text, value); }
    // NaN and the infinities are singled out before truncation, which would turn all three into
    // INT64_MIN. Finite values out of range still get that result, so 1e19 reads as INT64_MIN
    // while positive infinity reads as INT64_MAX.
    static int64_t FromReal(double d) {
        if (std::isnan(d)) return 0;
        if (std::isinf(d)) return d > 0 ? INT64_MAX : INT64_MIN;
        return DoubleToInt64Trunc(d);
    }
    static int64_t FromWide(const RValue* v) { return v->v64; }
};

// A value as a whole number of the rule's width; a kind that has none is
// reported and reads 0.
template <class Rule>
typename Rule::Type WholeOf(const RValue* v) {
    const uint32_t k = v->kind & KIND_MASK;
    switch (k) {
        case KIND_NUMBER:
        case KIND_BOOL:
            return Rule::FromReal(v->val);
        case KIND_STRING: {
            typename Rule::Parsed value = 0;
            const char* text = StringText(v);
            // A null text is rejected as well, leaving value at 0 and echoing as an empty string.
            if (!Rule::Parse(text, value))
                ZVError("unable to convert string \"%s\" to %s", ConversionEcho(text).c_str(), Rule::kTextName);
            return static_cast<typename Rule::Type>(value);
        }
        case KIND_ARRAY:
            ZVError("%s argument is array", Rule::kArrayName);
            return 0;
        case KIND_PTR:
        case KIND_INT64:
            return Rule::FromWide(v);
        case KIND_INT32:
        case KIND_REF:
            return v->v32;
        case KIND_UNDEFINED:
            ZVError("%s argument is undefined", Rule::kName);
            return 0;
        case KIND_STRUCT: {
            int32_t id = 0;
            if (InstanceId(v, &id)) return id;
            break;
        }
        // KIND_UNSET has all 24 kind bits set, so it passes through the mask unchanged and can be
        // matched as an ordinary case.
        case KIND_UNSET:
            ZVError("%s argument is unset", Rule::kName);
            return 0;
        default:
            break;
    }
    // Reached by kinds without a whole-number reading and by structs that are not instances. The
    // message carries the kind's number, so such a struct is reported as type 6.
    ZVError("%s argument incorrect type %d", Rule::kName, k);
    return 0;
}

}  // namespace

int32_t INT32_RValue_Ex(const RValue* v) { return WholeOf<Int32Reading>(v); }

int64_t INT64_RValue(const RValue* v) { return WholeOf<Int64Reading>(v); }

int64_t PTR_RValue(const RValue* v) {
    const uint32_t k = v->kind & KIND_MASK;
    switch (k) {
        case KIND_NUMBER:
        case KIND_BOOL:
            return DoubleToInt64Trunc(v->val);
        case KIND_STRING: {
            const RefString* r = v->pRefString;
            if (r == nullptr || r->m_thing == nullptr) return 0;
            // Text is read as hexadecimal with or without a 0x prefix, and reading stops quietly
            // at the first other character: "1Fz" gives 31.
            return std::strtoll(r->m_thing, nullptr, 16);
        }
        case KIND_ARRAY:
        case KIND_PTR:
        case KIND_INT64:
            return v->v64;
        case KIND_INT32:
        case KIND_REF:
            return v->v32;
        case KIND_STRUCT:
            return reinterpret_cast<int64_t>(v->pObj);
        case KIND_UNDEFINED:
            ZVError("PTR argument is undefined");
            return 0;
        case KIND_UNSET:
            ZVError("PTR argument is unset");
            return 0;
        default:
            ZVError("PTR argument incorrect type %d", k);
            return 0;
    }
}

bool BOOL_RValue(const RValue* v) {
    const uint32_t k = v->kind & KIND_MASK;
    switch (k) {
        case KIND_NUMBER:
        case KIND_BOOL:
            // The threshold matches the one in tryParseBool, so 0.5 is false and 0.6 is true
            // whether it comes as a number or as text.
            return v->val > 0.5;
        case KIND_STRING: {
            bool value = false;
            const char* text = StringText(v);
            if (!tryParseBool(text, value))
                ZVError("unable to convert string \"%s\" to bool", ConversionEcho(text).c_str());
            return value;
        }
        case KIND_ARRAY:
            ZVError("bool argument is array");
            return false;
        case KIND_PTR:
            return v->ptr != nullptr;
        case KIND_UNDEFINED:
            // Undefined is plainly false here and raises no error, unlike in the numeric
            // conversions.
            return false;
        case KIND_STRUCT:
            return v->pObj != nullptr;
        case KIND_INT32:
        case KIND_REF:
            // Only positive integers are true, so -1 reads as false, in line with the threshold
            // for reals.
            return v->v32 > 0;
        case KIND_INT64:
            return v->v64 > 0;
        case KIND_UNSET:
            ZVError("bool argument is unset");
            return false;
        default:
            ZVError("bool argument incorrect type %d", k);
            return false;
    }
}

uint32_t HASH_RValue(const RValue* v) {
    switch (v->kind & KIND_MASK) {
        case KIND_NUMBER:
            // Truncation makes 3.0, 3.2 and an int32 3 all hash to 3, so equal hashes do not prove
            // equal values.
            return static_cast<uint32_t>(DoubleToInt32Trunc(v->val));
        case KIND_STRING:
            return v->pRefString ? CalcCRC_string(v->pRefString->m_thing) : 0;
        case KIND_ARRAY:
            // Arrays hash by the address of their item storage, not by their contents, so two
            // arrays with equal elements in separate storage normally differ.
            return v->pRefArray ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v->pRefArray->m_items)) : 0;
        case KIND_UNDEFINED:
            return 1;
        case KIND_UNSET:
            ZVError("HASH argument is unset");
            return static_cast<uint32_t>(v->v64);
        default:
            return static_cast<uint32_t>(v->v64);
    }
}

uint64_t HASH_RValue64(const RValue* v) {
    switch (v->kind & KIND_MASK) {
        case KIND_STRING:
            return v->pRefString ? CalcCRC_string(v->pRefString->m_thing) : 0;
        case KIND_UNDEFINED:
            return 1;
        case KIND_INT32:
            // Sign-extending v32 ignores the payload's other half, which DEEP_COPY_RValue may
            // leave stale; -1 gives all 64 bits set.
            return static_cast<uint64_t>(static_cast<int64_t>(v->v32));
        case KIND_UNSET:
            ZVError("HASH argument is unset");
            return static_cast<uint64_t>(v->v64);
        default:
            return static_cast<uint64_t>(v->v64);
    }
}

const char* KindName(uint32_t kind) {
    // Indexed directly by kind, so the order must follow the RValueKind numbers 0 to 15.
    static const char* const kNames[] = {"number", "string", "array",    "ptr",   "vec3",  "undefined",
                                         "struct", "int32",  "vec4",     "vec44", "int64", "accessor",
                                         "null",   "bool",   "iterator", "ref"};
    const uint32_t k = kind & KIND_MASK;
    return k < 16 ? kNames[k] : "unknown";
}

const char* KindName(const RValue* v) {
    // The kind is tested first because the payload is a union, and pObj means something only for a
    // struct.
    if ((v->kind & KIND_MASK) == KIND_STRUCT && v->pObj != nullptr && v->pObj->m_kind == OBJECT_KIND_SCRIPTREF)
        return "method";
    return KindName(v->kind);
}

// The by-value parameter is a bitwise copy that takes no reference, so the caller's value must
// keep any string or object alive during the call.
double REAL_RValue_Bits(RValue v) { return REAL_RValue_Ex(&v); }

int32_t INT32_RValue_Bits(RValue v) { return INT32_RValue_Ex(&v); }
