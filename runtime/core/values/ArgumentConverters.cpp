// Argument converters.
#include "runtime/core/values/ArgumentConverters.h"

#include <cstring>

#include "runtime/core/code/EventContext.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/Conversions.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/StringNursery.h"

namespace {

void TypeError(const RValue* a, int i, const char* expecting) {
    ZVError("%s argument %d incorrect type (%s) expecting a %s", GetFunctionName(), i + 1, KindName(a), expecting);
}

bool InstanceId(const RValue* a, int32_t* id) {
    return (a->kind & KIND_MASK) == KIND_STRUCT && a->pObj != nullptr && a->pObj->AsInstanceId(id);
}

bool DigitLed(const RValue* a) {
    const char c = RValueStringText(a)[0];
    return c >= '0' && c <= '9';
}

// Digit-led text goes through the language's number conversion.
RValue TextAsNumber(const RValue* a, bool keepHex) {
    RValue n;
    n.v64 = 0;
    n.flags = 0;
    n.kind = KIND_NUMBER;
    F_JS_ToNumber(&n, a, keepHex);
    return n;
}

// Truncated toward zero to 64 bits, low 32 bits kept.
int32_t Low32OfNumber(double d) { return static_cast<int32_t>(static_cast<uint32_t>(DoubleToInt64Trunc(d))); }

// How one numeric converter reads the kinds that differ between them: what a
// real becomes, whether text led by a minus sign counts as a number, whether
// hexadecimal text keeps its value, whether an instance stands for its id, what
// a 64-bit integer becomes, and the kind the error names.
struct RealRule {
    using Type = double;
    static constexpr bool kSignedText = false, kKeepHex = false, kInstanceId = false;
    static constexpr const char* kExpecting = "Number (ZVGR)";
    static double FromReal(double d) { return d; }
    static double FromInt64(int64_t q) { return static_cast<double>(q); }
};

struct FloatRule {
    using Type = float;
    static constexpr bool kSignedText = true, kKeepHex = false, kInstanceId = true;
    static constexpr const char* kExpecting = "Number (ZVGF)";
    static float FromReal(double d) { return static_cast<float>(d); }
    static float FromInt64(int64_t q) { return static_cast<float>(q); }
};

struct Int32Rule {
    using Type = int32_t;
    static constexpr bool kSignedText = false, kKeepHex = false, kInstanceId = true;
    static constexpr const char* kExpecting = "Number (ZVGI32)";
    static int32_t FromReal(double d) { return Low32OfNumber(d); }
    static int32_t FromInt64(int64_t q) { return static_cast<int32_t>(q); }
};

struct Uint32Rule {
    using Type = uint32_t;
    static constexpr bool kSignedText = false, kKeepHex = false, kInstanceId = true;
    static constexpr const char* kExpecting = "Number (ZVGU32)";
    static uint32_t FromReal(double d) {
        if (d < 0) return static_cast<uint32_t>(DoubleToInt32Trunc(d));
        return static_cast<uint32_t>(DoubleToInt64Trunc(d));
    }
    static uint32_t FromInt64(int64_t q) { return static_cast<uint32_t>(q); }
};

struct Int64Rule {
    using Type = int64_t;
    static constexpr bool kSignedText = false, kKeepHex = true, kInstanceId = true;
    static constexpr const char* kExpecting = "Number";
    static int64_t FromReal(double d) { return DoubleToInt64Trunc(d); }
    static int64_t FromInt64(int64_t q) { return q; }
};

// One numeric converter: every built-in reads its numbers through this, so it
// is a template (one inlined copy per rule), not a table of calls.
template <class Rule>
typename Rule::Type Number(const RValue* a, int i) {
    using T = typename Rule::Type;
    switch (a->kind & KIND_MASK) {
        case KIND_NUMBER:
        case KIND_BOOL:
            return Rule::FromReal(a->val);
        case KIND_STRING: {
            const char* t = RValueStringText(a);
            if (DigitLed(a) || (Rule::kSignedText && t[0] == '-' && t[1] >= '0' && t[1] <= '9')) {
                const RValue n = TextAsNumber(a, Rule::kKeepHex);
                return Number<Rule>(&n, i);
            }
            break;
        }
        case KIND_STRUCT: {
            int32_t id = 0;
            if (Rule::kInstanceId && InstanceId(a, &id)) return static_cast<T>(id);
            break;
        }
        case KIND_INT32:
        case KIND_REF:
            return static_cast<T>(a->v32);
        case KIND_INT64:
            return Rule::FromInt64(a->v64);
        default:
            break;
    }
    TypeError(a, i, Rule::kExpecting);
    return T(0);
}

}  // namespace

const char* GetFunctionName() {
    return (g_pFunction && g_pFunction->f_name) ? g_pFunction->f_name : "Unknown Function";
}

double ZVGetRealGeneral(RValue* args, int i) { return Number<RealRule>(&args[i], i); }
float ZVGetFloatGeneral(RValue* args, int i) { return Number<FloatRule>(&args[i], i); }
int32_t ZVGetInt32General(RValue* args, int i) { return Number<Int32Rule>(&args[i], i); }
uint32_t ZVGetUint32(RValue* args, int i) { return Number<Uint32Rule>(&args[i], i); }
int64_t ZVGetInt64(RValue* args, int i) { return Number<Int64Rule>(&args[i], i); }

int64_t ZVGetPtrOrInt(RValue* args, int i) {
    const RValue* a = &args[i];
    switch (a->kind & KIND_MASK) {
        case KIND_NUMBER:
            return DoubleToInt64Trunc(a->val);
        case KIND_INT32:
        case KIND_REF:
            return a->v32;
        case KIND_INT64:
        case KIND_PTR:
            return a->v64;
        default:
            TypeError(a, i, "Number or Pointer");
            return -1;
    }
}

void* ZVGetPtr(RValue* args, int i) {
    const RValue* a = &args[i];
    if ((a->kind & KIND_MASK) == KIND_PTR) return a->ptr;
    TypeError(a, i, "Pointer");
    return nullptr;
}

bool ZVGetBoolGeneral(RValue* args, int i) {
    const RValue* a = &args[i];
    switch (a->kind & KIND_MASK) {
        case KIND_NUMBER:
            return a->val > 0.5;
        case KIND_BOOL:
            return a->val != 0.0;
        case KIND_STRUCT:
            return a->pObj != nullptr;
        case KIND_INT32:
        case KIND_REF:
            return a->v32 > 0;
        case KIND_INT64:
            return a->v64 > 0;
        case KIND_PTR:
            return a->ptr != nullptr;
        case KIND_UNDEFINED:
            return false;
        default:
            TypeError(a, i, "Boolean (ZVGB)");
            return false;
    }
}

const char* ZVGetStringGeneral(RValue* args, int i) {
    const RValue* a = &args[i];
    switch (a->kind & KIND_MASK) {
        case KIND_STRING:
            return RValueStringText(a);
        case KIND_NUMBER:
        case KIND_ARRAY:
        case KIND_PTR:
        case KIND_UNDEFINED:
        case KIND_STRUCT:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_BOOL:
        case KIND_REF: {
            ValueTextBuffer built(16);
            built.Append(a);
            char* text = static_cast<char*>(NurseryAlloc(built.Length() + 1));
            // No room in the arena (the failure is already reported).
            if (text == nullptr) return "";
            std::memcpy(text, built.Text(), built.Length() + 1);
            return text;
        }
        default:
            TypeError(a, i, "String (ZVGS)");
            return "";
    }
}

RefDynamicArrayOfRValue* ZVGetArray(RValue* args, int i, bool writable) {
    const RValue* a = &args[i];
    if ((a->kind & KIND_MASK) != KIND_ARRAY) {
        ZVError("%s :: argument %d is not an array", GetFunctionName(), i);
        return nullptr;
    }
    RefDynamicArrayOfRValue* arr = a->pRefArray;
    if (writable && arr != nullptr && (arr->m_flags & ARRAY_FLAG_IMMUTABLE)) {
        ZVError("%s :: argument %d cannot be an immutable array", GetFunctionName(), i);
        return nullptr;
    }
    return arr;
}

ZVObjectBase* ZVGetStruct(RValue* args, int i) {
    const RValue* a = &args[i];
    if (a->kind == KIND_STRUCT && a->pObj != nullptr) {
        if (a->pObj->m_kind == OBJECT_KIND_INSTANCE) {
            ZVError("%s argument %d cannot be an instance", GetFunctionName(), i + 1);
            return nullptr;
        }
        return a->pObj;
    }
    ZVError("%s argument %d incorrect type (%s) needs to be a struct", GetFunctionName(), i + 1, KindName(a));
    return nullptr;
}

void ZVEnsureSelfInstance(CInstance* self) {
    // Compiled code types self as an instance; it may be the global object.
    const ZVObjectBase* obj = reinterpret_cast<const ZVObjectBase*>(self);
    if (obj == nullptr || obj->m_kind != OBJECT_KIND_INSTANCE)
        ZVError("%s() must be called in an instance context", GetFunctionName());
}

namespace {

int32_t ReadTypedId(const RValue* a, int i, uint32_t tag, bool quiet) {
    const uint32_t k = a->kind & KIND_MASK;
    if (k == KIND_UNDEFINED || k == KIND_STRUCT) {
        if (!quiet) TypeError(a, i, RefName(tag));
        return -1;
    }
    if (k == KIND_REF) {
        const uint32_t have = static_cast<uint32_t>(static_cast<uint64_t>(a->v64) >> 32);
        if (have == tag) return a->v32;
        if (!quiet)
            ZVError("%s argument %d incorrect type (%s) expecting a %s", GetFunctionName(), i + 1, RefName(have),
                    RefName(tag));
        return -1;
    }
    return Number<Int32Rule>(a, i);
}

}  // namespace

int32_t ZVGetRefGeneral(RValue* args, int i, uint32_t tag, int32_t count, void** table, bool skipCheck, bool quiet) {
    const int32_t id = ReadTypedId(&args[i], i, tag, quiet);
    if (!skipCheck && (id < 0 || id >= count || (table != nullptr && table[id] == nullptr))) {
        ZVError("%s argument %d invalid reference to (%s) - requested %d max is %d", GetFunctionName(), i + 1,
                RefName(tag), id, count);
        // The raise returns while errors are suppressed: the refused id is not
        // handed on, so no caller indexes its table with it.
        return -1;
    }
    return id;
}

int32_t ZVGetRefGeneral(RValue* args, int i, uint32_t tag, bool (*exists)(int32_t id), bool skipCheck, bool quiet) {
    const int32_t id = ReadTypedId(&args[i], i, tag, quiet);
    if (!skipCheck && exists != nullptr && !exists(id)) {
        ZVError("%s argument %d invalid reference to (%s) - requested %d", GetFunctionName(), i + 1, RefName(tag), id);
        return -1;
    }
    return id;
}

bool Code_Main_GET_Argument_Relative() { return Argument_Relative != 0; }

void Code_Main_SET_Argument_Relative(int value) { Argument_Relative = value == 1 ? 1 : 0; }

RValue* ZVGetMethod(RValue* args, int i, CInstance*, CInstance*) {
    RValue* a = &args[i];
    if (!RValue_IsCallable(a)) {
        ZVError("%s :: argument %d is neither a method or a function", GetFunctionName(), i);
        return nullptr;
    }
    // Callable and no method struct: a built-in, script or extension index.
    if (KIND_OF(a) == KIND_STRUCT) return a;
    // The method value lives in the string arena until the end of the frame.
    // Texts before it leave the arena unaligned; the value needs 8-byte alignment.
    const auto raw = reinterpret_cast<uintptr_t>(NurseryAlloc(sizeof(RValue) + alignof(RValue) - 1));
    // No room in the arena (the failure is already reported).
    if (raw == 0) return nullptr;
    auto* method = reinterpret_cast<RValue*>((raw + alignof(RValue) - 1) & ~uintptr_t(alignof(RValue) - 1));
    SET_UNDEFINED(method);
    RValue margs[2];
    SET_UNDEFINED(&margs[0]);
    margs[1].val = double(INT32_RValue(a));
    margs[1].flags = 0;
    margs[1].kind = KIND_NUMBER;
    Method_Make(*method, nullptr, &margs[1]);
    return method;
}
