// Geometry in 32-bit floats (angles in degrees, y pointing down so 90 is up),
// the comparison tolerance, the type and constructor names of values, and
// weak references.
#include "runtime/builtins/values/VectorFunctions.h"

#include <cmath>
#include <cstring>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"

namespace {

// The geometry built-ins read their operands from `args`, compute in one expression and store a
// number; the direction and length ones only wrap the ZVKTL_ functions, so both entry paths share
// one formula. The type and weak reference built-ins first narrow a value with StructObject and
// then look at m_kind, because structs, instances, accessors, script references and weak
// references share KIND_STRUCT. A path that returns without a setter leaves `result` as the caller
// passed it, which is different from storing false. The tolerance lives in g_KTLMathEpsilon and
// outlasts the call that sets it.
constexpr float kPiF = 3.1415927f;
constexpr const char* kScriptPrefix = "ktl_Script_";

using resultset::SetBool;
using resultset::SetNumber;

// Frees first because the new string overwrites the cell, and whatever it held would otherwise not
// be released.
void SetText(RValue& result, const char* text) {
    FREE_RValue(&result);
    ZVCreateString(&result, text);
}

// Values just past a whole number (in magnitude) snap to it.
float Snap(float v) {
    // modf truncates toward zero, so only the excess beyond the whole part is tested: 2.00005
    // becomes 2 and -3.00005 becomes -3, while 1.99995 has fraction 0.99995 and stays as it is.
    float whole = 0;
    const float fraction = std::modf(v, &whole);
    return std::fabs(fraction) < 0.0001f ? whole : v;
}

// Returns a pointer into `name`, not a copy, so the result lives only as long as the string passed
// in.
const char* WithoutScriptPrefix(const char* name) {
    const size_t n = std::strlen(kScriptPrefix);
    return std::strncmp(name, kScriptPrefix, n) == 0 ? name + n : name;
}

bool HasPrefix(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

// Null means "not an object"; callers must test for it before reading m_kind.
ZVObjectBase* StructObject(const RValue& v) { return KIND_OF(&v) == KIND_STRUCT ? v.pObj : nullptr; }

// Must hold before a value's pObj is cast to CWeakRef, since KIND_STRUCT alone doesn't tell which
// object type is behind the pointer.
bool IsWeakRef(const RValue& v) {
    const ZVObjectBase* obj = StructObject(v);
    return obj && obj->m_kind == OBJECT_KIND_WEAKREF;
}

// The name of what a constructor value names, or null.
const char* ConstructorName(const RValue& v) {
    if (ZVObjectBase* obj = StructObject(v)) {
        if (obj->m_kind != OBJECT_KIND_SCRIPTREF) return nullptr;
        auto* m = static_cast<CScriptRef*>(obj);
        // A reference without a script may still carry a compiled function pointer, which is
        // looked up to find the script it belongs to.
        CScript* script = m->m_pScript;
        if (!script && m->m_pCompiledFn) script = Script_FindCallZVC(reinterpret_cast<const void*>(m->m_pCompiledFn));
        return script ? script->m_pName : nullptr;
    }
    const uint32_t kind = KIND_OF(&v);
    // Only kinds that can carry a numeric id go on; a string or an array, for example, names no
    // constructor.
    if (kind != KIND_NUMBER && kind != KIND_INT32 && kind != KIND_INT64 && kind != KIND_BOOL && kind != KIND_REF)
        return nullptr;
    // The low 24 bits are the id. Ids below the_numb index the built-in function table, and this
    // test comes first, so such an id is a function even when the bit above the mask is set.
    const uint32_t id = static_cast<uint32_t>(INT64_RValue(&v)) & 0xFFFFFFu;
    if (id < static_cast<uint32_t>(the_numb)) return the_functions[id].f_name;
    if (static_cast<uint32_t>(INT64_RValue(&v)) & 0x1000000u) return nullptr;
    // Past the function table, ids under 100000 are looked up by compile index and the rest are
    // script indices offset by 100000: 100005 asks for Script_Data(5).
    CScript* script = id < 100000 ? Script_FindCompileIndex(static_cast<int>(id)) : Script_Data(int(id) - 100000);
    return script ? script->m_pName : nullptr;
}

// Both sides lose the prefix, so "ktl_Script_Foo" and "Foo" match in either order. A null name
// matches nothing, not even another null.
bool SameName(const char* a, const char* b) {
    return a && b && std::strcmp(WithoutScriptPrefix(a), WithoutScriptPrefix(b)) == 0;
}

}  // namespace

float ZVKTL_point_direction(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    if (dx != 0 || std::isnan(dx)) {
        // atan2 works with y growing downward, so the angle is negated and positive ones are
        // wrapped: dx 1, dy 1 gives 45 and returns 315, while dx 1, dy -1 gives -45 and returns
        // 45.
        const float a = std::atan2(dy, dx) * 180.0f / kPiF;
        return a > 0 ? 360.0f - a : -a;
    }
    // A vertical line gets an exact answer without the rounding of atan2 and the degree
    // conversion. Two equal points give 0.
    if (dy > 0) return 270.0f;
    if (dy < 0) return 90.0f;
    return 0.0f;
}

// Snap removes the residue of an inexact pi: length 10 at 90 degrees computes a tiny nonzero
// cosine product, which becomes zero.
float ZVKTL_lengthdir_x(float length, float direction) { return Snap(length * std::cos(direction * kPiF / 180.0f)); }

// Negating pi flips the sine for the downward y axis, so length 10 at 90 degrees gives -10, which
// is up.
float ZVKTL_lengthdir_y(float length, float direction) { return Snap(length * std::sin(direction * (-kPiF) / 180.0f)); }

void F_PointDistance(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float dx = ZVGetFloat(args, 2) - ZVGetFloat(args, 0);
    const float dy = ZVGetFloat(args, 3) - ZVGetFloat(args, 1);
    SetNumber(result, std::sqrt(dx * dx + dy * dy));
}

void F_PointDistance_3D(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float dx = ZVGetFloat(args, 3) - ZVGetFloat(args, 0);
    const float dy = ZVGetFloat(args, 4) - ZVGetFloat(args, 1);
    const float dz = ZVGetFloat(args, 5) - ZVGetFloat(args, 2);
    SetNumber(result, std::sqrt(dx * dx + dy * dy + dz * dz));
}

// Reads its operands with ZVGetReal, unlike the normalised forms, which work in floats.
void F_DotProduct(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ZVGetReal(args, 0) * ZVGetReal(args, 2) + ZVGetReal(args, 1) * ZVGetReal(args, 3));
}

void F_DotProduct_3D(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ZVGetReal(args, 0) * ZVGetReal(args, 3) + ZVGetReal(args, 1) * ZVGetReal(args, 4) +
                          ZVGetReal(args, 2) * ZVGetReal(args, 5));
}

void F_DotProduct_Normalised(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float x1 = ZVGetFloat(args, 0), y1 = ZVGetFloat(args, 1);
    const float x2 = ZVGetFloat(args, 2), y2 = ZVGetFloat(args, 3);
    // Dividing by the product of both lengths leaves the cosine of the angle between the vectors:
    // (3,4) with itself is 25 / (5 * 5) = 1.
    const float lengths = std::sqrt(x2 * x2 + y2 * y2) * std::sqrt(x1 * x1 + y1 * y1);
    SetNumber(result, (x1 * x2 + y1 * y2) / lengths);
}

void F_DotProduct_3D_Normalised(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float x1 = ZVGetFloat(args, 0), y1 = ZVGetFloat(args, 1), z1 = ZVGetFloat(args, 2);
    const float x2 = ZVGetFloat(args, 3), y2 = ZVGetFloat(args, 4), z2 = ZVGetFloat(args, 5);
    const float lengths = std::sqrt(x2 * x2 + y2 * y2 + z2 * z2) * std::sqrt(x1 * x1 + y1 * y1 + z1 * z1);
    SetNumber(result, (x1 * x2 + y1 * y2 + z1 * z2) / lengths);
}

void F_PointDirection(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ZVKTL_point_direction(ZVGetFloat(args, 0), ZVGetFloat(args, 1), ZVGetFloat(args, 2),
                                            ZVGetFloat(args, 3)));
}

void F_LengthDirX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ZVKTL_lengthdir_x(ZVGetFloat(args, 0), ZVGetFloat(args, 1)));
}

void F_LengthDirY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ZVKTL_lengthdir_y(ZVGetFloat(args, 0), ZVGetFloat(args, 1)));
}

void F_MathAngleDifference(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float a = ZVGetFloat(args, 0);
    const float b = ZVGetFloat(args, 1);
    // The inner fmod lies between -360 and 360, and adding 540 (360 + 180) makes it positive
    // before the second fmod, so the result falls in [-180, 180). For 10 and 350: -340, then 200,
    // then 20. Angles exactly opposite give -180, not 180.
    SetNumber(result, std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f);
}

void F_MathSetEpsilon(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const double e = ZVGetReal(args, 0);
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    // A rejected value leaves the old tolerance in force.
    if (!(e >= 0.0 && e < 1.0)) return;
    // Zero is replaced by a tiny positive tolerance, so math_get_epsilon's built-in then reports
    // 1e-11 rather than 0.
    g_KTLMathEpsilon = e == 0.0 ? 1e-11 : e;
    // The hook is optional and receives the variable's address, so it has to run after the new
    // value is stored.
    if (g_pSetLLVMVar) g_pSetLLVMVar(1, &g_KTLMathEpsilon);
}

void F_MathGetEpsilon(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, g_KTLMathEpsilon); }

void F_Typeof(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (KIND_OF(&args[0]) == KIND_UNSET) ZVError("typeof : argument is unset");
    SetText(result, KindName(&args[0]));
}

void F_Instanceof(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) return ZVError("too many arguments to instanceof");
    ZVObjectBase* obj = StructObject(args[0]);
    if (!obj) return;
    switch (obj->m_kind) {
        case OBJECT_KIND_STRUCT: {
            // With a prototype present its class name decides, even if that is null; the struct's
            // own m_className is used only when there is no prototype.
            const char* name = obj->m_pPrototype ? obj->m_pPrototype->m_className : obj->m_className;
            if (!name) {
                SetText(result, obj == g_pGlobal ? "global" : "<unknown>");
                return;
            }
            // Tested on the full name before the script prefix is cut, so names starting with this
            // marker are reported as plain "struct".
            if (HasPrefix(name, "___struct___")) {
                SetText(result, "struct");
                return;
            }
            SetText(result, WithoutScriptPrefix(name));
            return;
        }
        case OBJECT_KIND_INSTANCE:
            SetText(result, "instance");
            return;
        case OBJECT_KIND_ACCESSOR:
            SetText(result, "accessor");
            return;
        case OBJECT_KIND_SCRIPTREF:
            SetText(result, "function");
            return;
        case OBJECT_KIND_WEAKREF:
            SetText(result, "weakref");
            return;
        default:
            return;
    }
}

void F_IsInstanceof(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // False is stored up front, so an unresolvable constructor or a non-object value needs only a
    // return.
    SetBool(result, false);
    const char* name = ConstructorName(args[1]);
    ZVObjectBase* obj = StructObject(args[0]);
    if (!name || !obj) return;
    switch (obj->m_kind) {
        // The walk starts at the prototype, so the struct's own m_className is not compared.
        case OBJECT_KIND_STRUCT:
            // Up the prototype chain; a prototype without a class name ends it.
            for (ZVObjectBase* p = obj->m_pPrototype; p && p->m_className; p = p->m_pPrototype)
                if (SameName(p->m_className, name)) {
                    SetBool(result, true);
                    return;
                }
            return;
        case OBJECT_KIND_INSTANCE: {
            const CObjectKT* object = static_cast<CInstance*>(obj)->m_pObject;
            SetBool(result, object && SameName(object->m_pName, name));
            return;
        }
        // For the remaining kinds the constructor's name must equal the literal exactly; the
        // script prefix is not cut here.
        case OBJECT_KIND_ACCESSOR:
            SetBool(result, std::strcmp(name, "accessor") == 0);
            return;
        case OBJECT_KIND_SCRIPTREF:
            SetBool(result, std::strcmp(name, "function") == 0);
            return;
        case OBJECT_KIND_WEAKREF:
            SetBool(result, std::strcmp(name, "weakref") == 0);
            return;
        default:
            return;
    }
}

void F_WeakRefCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc != 1) return ZVError("incorrect number of arguments to weak_ref_create");
    ZVObjectBase* target = StructObject(args[0]);
    // A value that isn't an object is read as an integer id and resolved in the context of `self`
    // and `other`; only the first instance the iterator yields is referenced.
    if (!target) {
        WithObjIterator it(ZVGetInt32(args, 0), self, other, false);
        target = *it;
    }
    if (!target) return ZVError("invalid argument passed to weak_ref_create");
    CWeakRef* ref = CreateWeakRef(target);
    FREE_RValue(&result);
    // The cell is filled by hand after being freed; pointer, flags and kind must all be set for it
    // to read as an object.
    result.pObj = ref;
    result.flags = 0;
    result.kind = KIND_STRUCT;
    // A new object reaching whatever holds the result: the collector's barrier.
    DeterminePotentialRoot(GetContextStackTop(), ref);
}

void F_WeakRefAlive(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) return ZVError("incorrect number of arguments to weak_ref_alive");
    // Something that isn't a weak reference gets no answer at all, so `result` stays untouched
    // instead of becoming false.
    if (!IsWeakRef(args[0])) return;
    SetBool(result, static_cast<CWeakRef*>(args[0].pObj)->LiveReference() != nullptr);
}

void F_WeakRefAnyAlive(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || argc > 3) return ZVError("incorrect number of arguments to weak_ref_any_alive");
    if (KIND_OF(&args[0]) != KIND_ARRAY) return ZVError("first argument to weak_ref_any_alive is not an array");
    const RefDynamicArrayOfRValue* a = args[0].pRefArray;
    if (!a) return ZVError("array passed to weak_ref_any_alive is invalid");
    // The range is computed in 64 bits, so adding a large offset and length taken from 32-bit
    // arguments can't overflow.
    const int64_t n = a->m_length;
    const int64_t o = argc > 1 ? ZVGetInt32(args, 1) : 0;
    int64_t k = argc > 2 ? ZVGetInt32(args, 2) : n;
    const int64_t s = o > 0 ? o : 0;
    // An empty array or an offset at or past the end returns here with `result` untouched.
    if (s >= n) return;
    // A negative offset shortens the range, which still starts at 0.
    k += o < 0 ? o : 0;
    // Clips the count to the array's end, after the negative offset has been applied. With 5
    // elements, offset 2 and length 10 give 3 elements, 2 to 4; offset -2 and length 4 give 2
    // elements, 0 and 1.
    if (s + k >= n) k = n - s;
    if (k <= 0) return;
    bool undefinedSeen = false;
    bool alive = false;
    // The loop doesn't stop at the first live reference, because a later element that isn't a weak
    // reference still withdraws the answer.
    for (int64_t i = s; i < s + k; ++i) {
        const RValue& e = a->m_items[i];
        if (!IsWeakRef(e))
            undefinedSeen = true;
        else if (static_cast<CWeakRef*>(e.pObj)->LiveReference())
            alive = true;
    }
    // One such element in the range outweighs any live reference, and `result` is left as it came
    // in. Elements outside the range don't matter.
    if (undefinedSeen) return;
    SetBool(result, alive);
}
