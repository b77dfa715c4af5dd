// The type tests and the method built-ins.
#include "runtime/builtins/values/MethodFunctions.h"

#include <cmath>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/NumberParse.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/world/ObjectLists.h"

namespace {

// A designator that finds no instance but still asks for an unbound method.
constexpr int kNoInstanceUnbound = -16;

using resultset::SetBool;

// Packs the tag into the upper 32 bits and the id into the lower 32. The id goes through uint32_t
// so that a negative one is not sign-extended over the tag: tag 1 with id -1 gives
// 0x00000001FFFFFFFF.
void SetRef(RValue& result, uint64_t tag, int32_t id) {
    FREE_RValue(&result);
    result.v64 = static_cast<int64_t>((tag << 32) | static_cast<uint32_t>(id));
    result.flags = 0;
    result.kind = KIND_REF;
}

// The whole kind word of the only argument equals `kind`.
void KindWordIs(RValue& result, int argc, const RValue* args, uint32_t kind) {
    // The argc test comes first, so a call without arguments answers false and does not read args.
    SetBool(result, argc >= 1 && args[0].kind == kind);
}

// The m_kind test is what makes the downcast to CScriptRef in F_MethodGetObject valid, so both
// getters call this before touching the object.
bool IsMethodValue(const RValue* v) {
    return KIND_OF(v) == KIND_STRUCT && v->pObj != nullptr && v->pObj->m_kind == OBJECT_KIND_SCRIPTREF;
}

}  // namespace

// Resolves the first argument to an object or null, then leaves building the method to
// Method_Make. With fewer than two arguments result stays as the caller set it.
void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 2 || !args) return;
    // 1. The target.
    ZVObjectBase* target = nullptr;
    const RValue* t = &args[0];
    if (KIND_OF(t) == KIND_STRUCT) {
        target = t->pObj;
    } else if (KIND_OF(t) != KIND_UNDEFINED) {
        // A value that is neither a struct nor undefined is read as an id, and the first object
        // the iterator yields becomes the target, even if the id matches several.
        const int32_t id = INT32_RValue(t);
        WithObjIterator it(id, self, other, false);
        target = *it;
        // With kNoInstanceUnbound a null target is accepted and reaches Method_Make, just as for
        // undefined; another id without an instance is an error.
        if (!target && id != kNoInstanceUnbound) {
            ZVError("Unable to find instance for id %d", id);
            return;
        }
    }
    Method_Make(result, target, &args[1]);
}

void F_MethodGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || !IsMethodValue(&args[0])) return;
    SetRef(result, reftag::kScript, MethodGetIndex(&args[0]));
}

// Returns what the method is bound to. An argument that is not a method, or a method bound to
// nothing, leaves result untouched.
void F_MethodGetObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || !IsMethodValue(&args[0])) return;
    const auto* m = static_cast<const CScriptRef*>(args[0].pObj);
    const RValue& bound = m->m_boundSelf;
    if (KIND_OF(&bound) != KIND_STRUCT || bound.pObj == nullptr) return;
    int32_t id = 0;
    // A bound instance is handed out as a reference by id, while another bound object is returned
    // as the object itself.
    if (bound.pObj->AsInstanceId(&id)) {
        SetRef(result, reftag::kInstance, id);
        return;
    }
    FREE_RValue(&result);
    COPY_RValue(&result, &bound);
}

// Selects a range of the array in the second argument and passes those elements as the call's
// arguments. The optional third and fourth arguments are offset and count; a negative count walks
// backwards.
void F_MethodCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) {
        ZVError("method_call : wrong number of arguments");
        return;
    }
    // Counted copies of the selected elements: the call may change the array.
    struct Copies {
        std::vector<RValue> v;
        ~Copies() {
            for (RValue& c : v) FREE_RValue(&c);
        }
    } held;
    if (argc > 1) {
        if (KIND_OF(&args[1]) != KIND_ARRAY) {
            ZVError("method_call : argument 1 must be an array");
            return;
        }
        const RefDynamicArrayOfRValue* a = args[1].pRefArray;
        const int64_t length = a ? a->m_length : 0;
        int64_t offset = argc > 2 ? ZVGetInt32(args, 2) : 0;
        // A negative offset counts from the end, and the result is clamped to 0..length: with 4
        // elements, -1 becomes 3, -9 becomes 0 and 9 becomes 4.
        if (offset < 0) offset += length;
        if (offset < 0) offset = 0;
        if (offset > length) offset = length;
        const int64_t count = argc > 3 ? ZVGetInt32(args, 3) : length;
        std::vector<int64_t> picks;
        if (count >= 0) {
            const int64_t n = count < length - offset ? count : length - offset;
            for (int64_t k = 0; k < n; ++k) picks.push_back(offset + k);
        } else if (length > 0) {
            // The backward walk must begin on a real element, so an offset equal to length moves
            // to the last one. With length 4, offset 2 and count -5, s is 2 and n is 3, which
            // picks 2, 1, 0.
            const int64_t s = offset < length - 1 ? offset : length - 1;
            const int64_t n = -count < s + 1 ? -count : s + 1;
            for (int64_t k = 0; k < n; ++k) picks.push_back(s - k);
        }
        // Reserving here keeps push_back from reallocating, so no copy can be lost between
        // COPY_RValue and its entry into held, whose destructor frees it.
        held.v.reserve(picks.size());
        for (int64_t at : picks) {
            RValue c;
            SET_UNDEFINED(&c);
            COPY_RValue(&c, &a->m_items[at]);
            held.v.push_back(c);
        }
    }
    // The call takes an array of pointers, which point into held.v; that vector must not grow from
    // here until the call returns.
    std::vector<ZVRValue*> pointers;
    pointers.reserve(held.v.size());
    for (RValue& c : held.v) pointers.push_back(static_cast<ZVRValue*>(&c));
    ZVKTL_CallMethod(self, other, *static_cast<ZVRValue*>(&result), int(pointers.size()),
                     *static_cast<ZVRValue*>(&args[0]), pointers.empty() ? nullptr : pointers.data());
}

void F_IsBool(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KindWordIs(result, argc, args, KIND_BOOL);
}
void F_IsReal(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KindWordIs(result, argc, args, KIND_NUMBER);
}
void F_IsString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KindWordIs(result, argc, args, KIND_STRING);
}
void F_IsArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KindWordIs(result, argc, args, KIND_ARRAY);
}
void F_IsUndefined(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KindWordIs(result, argc, args, KIND_UNDEFINED);
}
void F_IsInt32(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KindWordIs(result, argc, args, KIND_INT32);
}
void F_IsInt64(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KindWordIs(result, argc, args, KIND_INT64);
}
void F_IsPtr(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KindWordIs(result, argc, args, KIND_PTR);
}

// A missing argument is treated as undefined, which gives false. Booleans and references count as
// numeric here.
void F_IsNumeric(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const uint32_t k = argc >= 1 ? KIND_OF(&args[0]) : KIND_UNDEFINED;
    SetBool(result, k == KIND_NUMBER || k == KIND_INT32 || k == KIND_INT64 || k == KIND_BOOL || k == KIND_REF);
}

// Only instances are excluded by object kind, so a method value, itself an object of another kind,
// also passes.
void F_IsStruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, argc >= 1 && args[0].kind == KIND_STRUCT && args[0].pObj != nullptr &&
                        args[0].pObj->m_kind != OBJECT_KIND_INSTANCE);
}

void F_IsCallable(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, argc >= 1 && RValue_IsCallable(&args[0]));
}

void F_IsHandle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, argc >= 1 && KIND_OF(&args[0]) == KIND_REF);
}

void F_IsMethod(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result,
            argc >= 1 && args[0].kind == KIND_STRUCT && args[0].pObj != nullptr && JS_IsCallable_Object(args[0].pObj));
}

// Numbers and booleans both keep their value in val and skip the conversion; other kinds run
// REAL_RValue with error reporting switched off.
double ZVGetRealNoErr(RValue* args, int i) {
    const RValue* v = &args[i];
    if (KIND_OF(v) == KIND_NUMBER || KIND_OF(v) == KIND_BOOL) return v->val;
    // Both globals are saved and put back on each way out, so an error already pending before the
    // call is neither lost nor mistaken for one raised here.
    const uint8_t savedSuppress = g_fSuppressErrors;
    const uint8_t savedOccurred = Code_Error_Occured;
    g_fSuppressErrors = 1;
    Code_Error_Occured = 0;
    double d = 0;
    try {
        d = REAL_RValue(v);
    } catch (...) {
        g_fSuppressErrors = savedSuppress;
        Code_Error_Occured = savedOccurred;
        return 0;
    }
    const bool failed = Code_Error_Occured != 0;
    g_fSuppressErrors = savedSuppress;
    Code_Error_Occured = savedOccurred;
    return failed ? 0 : d;
}

bool IsNan(const RValue* v) {
    switch (v->kind) {
        case KIND_UNDEFINED:
        case KIND_STRUCT:
        case KIND_ARRAY:
            return true;
        default:
            break;
    }
    // Empty text counts as not a number, as does text that parses to a NaN value.
    if (KIND_OF(v) == KIND_STRING) {
        const char* text = RValueStringText(v);
        double d = 0;
        return text[0] == '\0' || !tryParseDouble(text, d) || std::isnan(d);
    }
    // The plain struct copy only provides a non-const argument; it takes no reference and so must
    // not be freed. A failed conversion yields 0, which makes the answer false.
    RValue copy = *v;
    return std::isnan(ZVGetRealNoErr(&copy, 0));
}

void F_IsNaN(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, argc >= 1 && IsNan(&args[0]));
}

// Strings are parsed directly instead of going through ZVGetRealNoErr; text that does not parse
// counts as 0 and so is not infinite.
void F_IsInf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    bool inf = false;
    if (argc >= 1) {
        double d = 0;
        if (KIND_OF(&args[0]) == KIND_STRING) {
            // An overflowing numeric text reads as an infinity.
            if (!tryParseDouble(RValueStringText(&args[0]), d)) d = 0;
        } else {
            d = ZVGetRealNoErr(args, 0);
        }
        inf = std::isinf(d);
    }
    SetBool(result, inf);
}

ZVRValue& ZVKTL_method(CInstance*, ZVRValue& result, const ZVRValue&) { return result; }
