// The property model: hooks resolved along the prototype chain, [[Get]],
// [[CanPut]], [[Put]], [[DefineOwnProperty]], [[Delete]], descriptors,
// accessor calls, [[HasInstance]] and the calling of method objects.
#include "runtime/core/objects/PropertyModel.h"

#include <cstring>
#include <vector>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/PaddedCalls.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ArrayObjects.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Conversions.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"

// Finds, writes, defines and deletes named properties on objects, and runs the method objects
// behind accessors and calls. The get and define hooks may come from anywhere up the prototype
// chain, but they run on the object being asked. Reads fill a caller-prepared unset RValue, and a
// kind still unset afterwards means absent. A put first asks JS_CanPut, then overwrites an own
// data property, runs a setter or defines a new property. After a getter or a method call,
// g_fDoExceptionUnwind decides whether JS_UNWINDING is returned. Bytecode and extension methods
// run through two pointers that must be installed first.
bool g_fDoExceptionUnwind = false;

namespace {

// Prepares a cell to receive a property. It releases nothing, so the cell must not own a value.
inline void SetUnset(RValue* v) {
    v->v64 = 0;
    v->flags = 0;
    v->kind = KIND_UNSET;
}

// The nearest hook wins, starting with the object's own. Null means that nothing on the chain has
// one, and callers then treat the property as absent.
GetOwnPropertyHook ResolveGetHook(ZVObjectBase* obj) {
    for (ZVObjectBase* p = obj; p; p = p->m_pPrototype)
        if (p->m_getOwnPropertyHook) return p->m_getOwnPropertyHook;
    return nullptr;
}

// Unlike the get hook this never yields null, since JS_DefineOwnProperty_Internal is the fallback.
// That is why callers call the result straight away.
DefineOwnPropertyHook ResolveDefineHook(ZVObjectBase* obj) {
    for (ZVObjectBase* p = obj; p; p = p->m_pPrototype)
        if (p->m_defineOwnPropertyHook) return p->m_defineOwnPropertyHook;
    return JS_DefineOwnProperty_Internal;
}

bool IsAbsent(const RValue* p) { return KIND_OF(p) == KIND_UNSET; }

// Compares the text of the class name, not its address. An object with no class name matches
// nothing.
bool HasClass(const ZVObjectBase* obj, const char* name) {
    return obj->m_className && std::strcmp(obj->m_className, name) == 0;
}

// Same kind and equal values in the sense of an unchanged redefinition.
bool SameValueAndKind(const RValue* p, const RValue* q) {
    const uint32_t k = KIND_OF(p);
    if (k != KIND_OF(q)) return false;
    switch (k) {
        case KIND_NUMBER:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_REF:
            return p->val == q->val;
        case KIND_UNDEFINED:
        case KIND_NULL:
            return true;
        case KIND_STRING:
            return std::strcmp(RValueStringText(p), RValueStringText(q)) == 0;
        // Objects are equal by identity: two distinct objects with the same contents count as a
        // change.
        case KIND_STRUCT:
            return p->pObj == q->pObj;
        // Kinds not listed, KIND_BOOL among them, count as different, so redefining such a
        // property goes through the full attribute checks instead of returning early.
        default:
            return false;
    }
}

ZVObjectBase* AccessorObject(const RValue* d) { return d->pObj; }

// Stores a copy of value into obj's cell for id with the given flags word.
void StoreCell(ZVObjectBase* obj, int id, const RValue* value, uint32_t flags) {
    RValue* cell = obj->InternalGetZVVar(id);
    // The source is read in full before the cell is written, so value may even point at that cell.
    const RValue copy = *value;
    COPY_RValue(cell, &copy);
    // Set after the copy, so the given flags are what stays whatever the copy put there.
    cell->flags = flags;
}

}  // namespace

// Accepts names made of decimal digits alone: "12" gives 0*10+1 = 1, then 1*10+2 = 12, and "007"
// gives 7, while "-1" and "1.5" are refused. The empty string has no digit to fail on, so it
// passes with index 0, and a caller that cares must test for it. The index is written only on
// success and may be null when just the test is wanted.
bool JS_IsIndexName(const char* name, int64_t* index) {
    if (!name) return false;
    int64_t n = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        // Digits stop being added once n reaches 2^40, so a very long name can't overflow the
        // 64-bit value. It still counts as an index, though a huge one that no longer matches its
        // text.
        if (n < (int64_t(1) << 40)) n = n * 10 + (*p - '0');
    }
    if (index) *index = n;
    return true;
}

// ---- reading --------------------------------------------------------------------

void JS_DefaultGetOwnProperty(ZVObjectBase* obj, RValue* out, const char* name) {
    const int id = Code_Variable_FindAlloc_Slot_From_Name(obj, name);
    if (id < 0) return;
    const RValue* cell = obj->InternalReadZVVar(id);
    // This is a view of the cell, flags included, with no reference taken. An absent or unset
    // property leaves out as it was, which is why callers unset it first.
    if (cell && KIND_OF(cell) != KIND_UNSET) *out = *cell;
}

// The hook may be inherited, but it gets obj itself, so the answer is about obj's own property.
// With no hook out stays untouched.
void JS_GetOwnProperty(ZVObjectBase* obj, RValue* out, const char* name) {
    GetOwnPropertyHook hook = ResolveGetHook(obj);
    if (hook) hook(obj, out, name);
}

// Asks each object from obj upwards and stops at the first that has the property, so a nearer one
// shadows those above. Out must come in unset, because that is how a miss is told from a hit. An
// accessor comes back as its pair object, without its getter being run.
void JS_GetProperty(ZVObjectBase* obj, RValue* out, const char* name) {
    for (ZVObjectBase* p = obj; p; p = p->m_pPrototype) {
        GetOwnPropertyHook hook = ResolveGetHook(p);
        if (!hook) continue;
        hook(p, out, name);
        if (!IsAbsent(out)) return;
    }
}

// Counts inherited properties, and accessors without running them. The view owns nothing, so there
// is nothing to release.
bool JS_HasProperty(ZVObjectBase* obj, const char* name) {
    RValue out;
    SetUnset(&out);
    JS_GetProperty(obj, &out, name);
    return !IsAbsent(&out);
}

// Unlike JS_GetProperty, this gives the finished value: an accessor's getter is run and a plain
// value is copied for the caller to own. An absent property, or a null obj, gives KIND_UNSET with
// JS_OK, while an accessor without a getter gives undefined.
int F_JS_Object_Get(ZVObjectBase* obj, RValue* out, const char* name) {
    RValue view;
    SetUnset(&view);
    if (obj) JS_GetProperty(obj, &view, name);
    if (IsAbsent(&view)) {
        SetUnset(out);
        return JS_OK;
    }
    if (JS_IsAccessorDescriptor(&view)) {
        const RValue* getter = AccessorObject(&view)->InternalReadZVVar(JS_ACCESSOR_GETTER_ID);
        SET_UNDEFINED(out);
        if (!getter || KIND_OF(getter) == KIND_UNSET || KIND_OF(getter) == KIND_UNDEFINED) return JS_OK;
        // The getter runs with obj as self even when the accessor was found on a prototype, so it
        // sees the object that was read.
        Call_Accessor_Get(obj, out, &view);
        return g_fDoExceptionUnwind ? JS_UNWINDING : JS_OK;
    }
    // Drops the old kind without releasing it, so the copy doesn't start from a stale value. The
    // caller must hand in a cell that owns nothing.
    out->kind = KIND_UNDEFINED;
    COPY_RValue(out, &view);
    return JS_OK;
}

// ---- writing --------------------------------------------------------------------

bool JS_CanPut(ZVObjectBase* obj, const char* name) {
    RValue p;
    SetUnset(&p);
    JS_GetOwnProperty(obj, &p, name);
    if (!IsAbsent(&p) && KIND_OF(&p) != KIND_UNDEFINED) {
        if (JS_IsAccessorDescriptor(&p)) {
            const RValue* setter = AccessorObject(&p)->InternalReadZVVar(JS_ACCESSOR_SETTER_ID);
            // An own accessor can be put to only when its setter cell is filled; its writable flag
            // is not consulted.
            return setter && KIND_OF(setter) != KIND_UNSET && KIND_OF(setter) != KIND_UNDEFINED;
        }
        return (p.flags & RVALUE_FLAG_WRITABLE) != 0;
    }
    if (!obj->m_pPrototype) return obj->IsExtensible();
    // No own value settled the matter, so the nearest holder of the name decides. An inherited
    // read-only data property blocks the put even though obj has no such property, while an
    // inherited accessor leaves it to whether obj is extensible.
    for (ZVObjectBase* o = obj; o; o = o->m_pPrototype) {
        RValue q;
        SetUnset(&q);
        JS_GetOwnProperty(o, &q, name);
        if (IsAbsent(&q)) continue;
        if (KIND_OF(&q) == KIND_UNDEFINED || JS_IsAccessorDescriptor(&q)) return obj->IsExtensible();
        return (q.flags & RVALUE_FLAG_WRITABLE) != 0;
    }
    return obj->IsExtensible();
}

// Assignment, as opposed to definition: existing attributes are kept and setters are honoured. A
// refused put raises an error when fThrow is set and is otherwise silently dropped.
void JS_Object_Put(ZVObjectBase* obj, RValue* value, const char* name, bool fThrow) {
    if (!JS_CanPut(obj, name)) {
        if (fThrow) ZVError("NoMessage");
        return;
    }
    RValue own;
    SetUnset(&own);
    JS_GetOwnProperty(obj, &own, name);
    if (!IsAbsent(&own) && !JS_IsAccessorDescriptor(&own)) {
        RValue tmp = *value;
        // The new value takes over the old property's attributes, so assigning to a non-enumerable
        // property doesn't make it enumerable.
        tmp.flags = own.flags;
        int64_t index = 0;
        if (HasClass(obj, "Array")) {
            // Array elements go through JSArrayPut with the index as a number key, so "3" becomes
            // 3.0. Other names on an array, such as "foo", are ordinary properties and go to the
            // define hook.
            if (JS_IsIndexName(name, &index)) {
                RValue objValue, key;
                objValue.pObj = obj;
                objValue.flags = 0;
                objValue.kind = KIND_STRUCT;
                key.val = double(index);
                key.flags = 0;
                key.kind = KIND_NUMBER;
                JSArrayPut(&objValue, &key, value);
            } else {
                ResolveDefineHook(obj)(obj, name, &tmp, false);
            }
            return;
        }
        if (HasClass(obj, "Arguments")) {
            JS_Argument_Put(obj, value, name);
            return;
        }
        ResolveDefineHook(obj)(obj, name, &tmp, fThrow);
        return;
    }
    // Reached when obj has no own property of this name or has an accessor. The walk starts at
    // obj, so an own accessor is found before an inherited one.
    for (ZVObjectBase* o = obj; o; o = o->m_pPrototype) {
        RValue q;
        SetUnset(&q);
        JS_GetOwnProperty(o, &q, name);
        if (IsAbsent(&q)) continue;
        if (JS_IsAccessorDescriptor(&q)) {
            // Self is obj, not the prototype that holds the accessor, so an inherited setter acts
            // on the object assigned to.
            Call_Accessor_Set(obj, value, &q);
            return;
        }
        // The nearest holder is a data property, which hides accessors further up. The value then
        // becomes a new own property of obj.
        break;
    }
    RValue tmp = *value;
    // A property created by assignment starts with all three attributes on.
    tmp.flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
    ResolveDefineHook(obj)(obj, name, &tmp, fThrow);
}

int JS_DefineOwnProperty(ZVObjectBase* obj, const char* name, RValue* descriptor, bool fThrow) {
    return ResolveDefineHook(obj)(obj, name, descriptor, fThrow);
}

int JS_DefineOwnPropertyRV(ZVObjectBase* obj, RValue* name, RValue* descriptor, bool fThrow) {
    return JS_DefineOwnProperty(obj, RValueStringText(name), descriptor, fThrow);
}

// The default define step, reached when no define hook is found on the chain. It returns 1 when
// the definition is accepted; a refusal gives 2 with fThrow and 0 without. The current property p
// is compared with the wanted q, whose flags word carries its attributes.
int JS_DefineOwnProperty_Internal(ZVObjectBase* obj, const char* name, RValue* q, bool fThrow) {
    struct ContextScope {
        // Obj stays on the context stack for the whole definition. The destructor pops it on each
        // of the many returns, which keeps pushes and pops paired.
        explicit ContextScope(ZVObjectBase* o) { PushContextStack(o); }
        ~ContextScope() { PopContextStack(1); }
    } scope(obj);
    const int refused = fThrow ? 2 : 0;
    RValue p;
    SetUnset(&p);
    GetOwnPropertyHook hook = ResolveGetHook(obj);
    if (hook) hook(obj, &p, name);

    if (IsAbsent(&p) || KIND_OF(&p) == KIND_UNDEFINED) {
        // A new property needs an extensible object. An existing one whose value is undefined
        // takes this path too.
        if (!obj->IsExtensible()) return refused;
        const int id = Code_Variable_FindAlloc_Slot_From_Name(obj, name);
        if (id < 0) return 1;
        StoreCell(obj, id, q, q->flags);
        // The accessor pair is an object that obj now refers to, so the link is reported to the
        // collector once it is stored.
        if (JS_IsAccessorDescriptor(q)) DeterminePotentialRoot(obj, q->pObj);
        return 1;
    }
    if (JS_IsGenericDescriptor(q)) return 1;
    // Redefining with the same value and flags succeeds before any attribute check, so it works
    // even on a property that is locked.
    if (SameValueAndKind(&p, q) && p.flags == q->flags) return 1;
    const bool pConfigurable = (p.flags & RVALUE_FLAG_CONFIGURABLE) != 0;
    if (!pConfigurable) {
        // Once configurable is off it can't be turned back on, and a hidden property can't be made
        // enumerable.
        if (q->flags & RVALUE_FLAG_CONFIGURABLE) return refused;
        if (!(p.flags & RVALUE_FLAG_ENUMERABLE) && (q->flags & RVALUE_FLAG_ENUMERABLE)) return refused;
    }
    uint32_t f = q->flags;
    const bool pAccessor = JS_IsAccessorDescriptor(&p);
    const bool qAccessor = JS_IsAccessorDescriptor(q);
    if (pAccessor && qAccessor) {
        ZVError("these are both accessors i guess??");
        return refused;
    }
    if (pAccessor != qAccessor) {
        // Switching between data and accessor is allowed only while the property is configurable.
        if (!pConfigurable) return refused;
        // The switch doesn't reveal a hidden property: with the old enumerable flag off, the new
        // one is cleared too, even if q asks for it.
        if (!(p.flags & RVALUE_FLAG_ENUMERABLE)) f &= ~uint32_t(RVALUE_FLAG_ENUMERABLE);
        if (!(p.flags & RVALUE_FLAG_CONFIGURABLE)) f &= ~uint32_t(RVALUE_FLAG_CONFIGURABLE);
    } else if (!pConfigurable && !(p.flags & RVALUE_FLAG_WRITABLE)) {
        // Neither configurable nor writable: only a redefinition that stays read-only and keeps
        // the value gets through. For a stored 5, defining 5 passes and defining 6 is refused.
        if ((q->flags & RVALUE_FLAG_WRITABLE) || !JS_SameValue(&p, q)) return refused;
    }
    const int id = Code_Variable_FindAlloc_Slot_From_Name(obj, name);
    if (id < 0) return 1;
    StoreCell(obj, id, q, f);
    if (qAccessor) DeterminePotentialRoot(obj, q->pObj);
    return 1;
}

// The answer is a boolean in out, true unless the deletion is refused. A name that doesn't exist
// therefore counts as deleted.
void JS_DeleteProperty(ZVObjectBase* obj, RValue* out, const char* name, bool fThrow) {
    out->flags = 0;
    out->kind = KIND_BOOL;
    out->val = 1.0;
    int64_t index = 0;
    // The name[0] test matters because JS_IsIndexName takes the empty string for index 0; without
    // it, deleting "" from an array would free its first element.
    if ((HasClass(obj, "Array") || HasClass(obj, "Arguments")) && name && name[0] && JS_IsIndexName(name, &index)) {
        const RValue* store = obj->InternalReadZVVar(JS_HIDDEN_ELEMENTS_ID);
        ZVObjectBase* elements = store && KIND_OF(store) == KIND_STRUCT ? store->pObj : nullptr;
        // Elements live in a separate store object, so the index is checked against that store's
        // m_numVars. With 3 variables, index 2 is freed and index 3 answers false.
        if (!elements || index < 0 || index >= int64_t(elements->m_numVars)) {
            out->val = 0.0;
            return;
        }
        FREE_RValue(elements->InternalGetZVVar(int(index)));
        return;
    }
    const int id = Code_Variable_Find_Slot_From_Name(obj, name);
    if (id < 0) return;
    RValue* cell = obj->InternalReadZVVar(id);
    if (!cell || KIND_OF(cell) == KIND_UNSET) return;
    if (!(cell->flags & RVALUE_FLAG_CONFIGURABLE)) {
        if (fThrow) ZVError("Trying to delete a non-configurable variable in a strict mode script.");
        out->val = 0.0;
        return;
    }
    FREE_RValue(cell);
    // The cell keeps its place and is only marked unset, which the readers here take as absent.
    cell->kind = KIND_UNSET;
}

// ---- descriptors ------------------------------------------------------------------

bool JS_IsAccessorDescriptor(const RValue* d) {
    // An accessor is stored as a struct value whose object has the accessor kind. Any other
    // object, or a null one, is plain data.
    return KIND_OF(d) == KIND_STRUCT && d->pObj && d->pObj->m_kind == OBJECT_KIND_ACCESSOR;
}
bool JS_IsDataDescriptor(const RValue* d) { return KIND_OF(d) != KIND_UNSET && !JS_IsAccessorDescriptor(d); }
bool JS_IsGenericDescriptor(const RValue* d) { return KIND_OF(d) == KIND_UNSET; }

// Turns a script object such as {value: 5, writable: true} into the internal form: the value
// itself, with its attributes in the flags word. With get or set, the value is a two-cell accessor
// pair instead. Fields are looked up through the prototype chain, so inherited ones count.
int F_JS_ToPropertyDescriptor(RValue* out, RValue* objectValue) {
    if (KIND_OF(objectValue) != KIND_STRUCT || !objectValue->pObj) return JS_TYPE_ERROR;
    ZVObjectBase* obj = objectValue->pObj;
    SET_UNDEFINED(out);
    bool isData = false;
    RValue field;
    SetUnset(&field);
    JS_GetProperty(obj, &field, "value");
    if (!IsAbsent(&field)) {
        COPY_RValue(out, &field);
        // The copied flags describe the "value" field of the descriptor object, not the property
        // being described, so they are cleared before the attributes are gathered.
        out->flags = 0;
        isData = true;
    }
    static const char* const kBits[3] = {"enumerable", "configurable", "writable"};
    for (int i = 0; i < 3; ++i) {
        SetUnset(&field);
        JS_GetProperty(obj, &field, kBits[i]);
        if (IsAbsent(&field)) continue;
        // The position in kBits picks the bit: enumerable sets 1, configurable 2 and writable 4.
        // The order of the names must therefore agree with the RVALUE_FLAG_ constants.
        if (JS_ToBoolean(&field)) out->flags |= 1u << i;
        // Merely naming writable makes this a data descriptor, even when it is false.
        if (i == 2) isData = true;
    }
    ZVObjectBase* pair = nullptr;
    static const char* const kAccessors[2] = {"get", "set"};
    for (int i = 0; i < 2; ++i) {
        SetUnset(&field);
        JS_GetProperty(obj, &field, kAccessors[i]);
        if (IsAbsent(&field)) continue;
        // An accessor function must be callable or undefined, and get or set can't be mixed with
        // value or writable. Such a mix is seen here because the data fields were read first.
        if ((!JS_IsCallable(&field) && KIND_OF(&field) != KIND_UNDEFINED) || isData) return JS_TYPE_ERROR;
        // One pair serves both functions, made at the first one found: cell 0 holds the getter and
        // cell 1 the setter. A cell left unset means that function was not given.
        if (!pair) {
            pair = ZVObjectBase::Alloc(2, KIND_UNSET, OBJECT_KIND_ACCESSOR);
            // The attributes gathered so far sit in out, so they are saved across its release and
            // put back on the pair.
            const uint32_t flags = out->flags;
            FREE_RValue(out);
            out->pObj = pair;
            out->kind = KIND_STRUCT;
            out->flags = flags;
        }
        RValue* cell = pair->InternalGetZVVar(i);
        cell->pObj = field.pObj;
        cell->flags = 0;
        cell->kind = KIND_ACCESSOR;
        DeterminePotentialRoot(pair, field.pObj);
    }
    return JS_OK;
}

// The reverse of F_JS_ToPropertyDescriptor: builds a script object with either get and set or
// value and writable, plus enumerable and configurable. An unset or undefined q gives undefined.
void F_JS_FromPropertyDescriptor(RValue* out, const RValue* q) {
    if (KIND_OF(q) == KIND_UNSET || KIND_OF(q) == KIND_UNDEFINED) {
        SET_UNDEFINED(out);
        return;
    }
    ZVObjectBase* obj = JS_NewStandardObject();
    out->pObj = obj;
    out->flags = 0;
    out->kind = KIND_STRUCT;
    DefineOwnPropertyHook define = ResolveDefineHook(obj);
    // All three attribute bits, for the fields of the new object. They are unrelated to the
    // attributes being described, which are read from q's own flags.
    constexpr uint32_t kAll = 7;
    auto defineBool = [&](const char* name, bool b) {
        RValue v;
        v.val = b ? 1.0 : 0.0;
        v.flags = kAll;
        v.kind = KIND_BOOL;
        define(obj, name, &v, false);
    };
    if (JS_IsAccessorDescriptor(q)) {
        for (int i = 0; i < 2; ++i) {
            const RValue* fn = q->pObj->InternalReadZVVar(i);
            RValue v;
            v.pObj = fn && KIND_OF(fn) != KIND_UNSET ? fn->pObj : nullptr;
            v.flags = kAll;
            v.kind = KIND_STRUCT;
            define(obj, i == 0 ? "get" : "set", &v, false);
        }
    } else {
        RValue v = *q;
        // Changes only the local copy, so the writable, enumerable and configurable fields still
        // report what q says.
        v.flags |= kAll;
        define(obj, "value", &v, false);
        defineBool("writable", (q->flags & RVALUE_FLAG_WRITABLE) != 0);
    }
    defineBool("enumerable", (q->flags & RVALUE_FLAG_ENUMERABLE) != 0);
    defineBool("configurable", (q->flags & RVALUE_FLAG_CONFIGURABLE) != 0);
}

// ---- callability and accessors ------------------------------------------------------

bool JS_IsCallable_Object(const ZVObjectBase* obj) { return obj && obj->m_kind == OBJECT_KIND_SCRIPTREF; }

// Objects are callable when they are method objects. A kind that is neither primitive, unset nor
// struct raises an error.
bool JS_IsCallable(const RValue* v) {
    // No primitive is callable, nor is a value never set.
    if (F_JS_IsPrimitive(v) || KIND_OF(v) == KIND_UNSET) return false;
    if (KIND_OF(v) == KIND_STRUCT) return JS_IsCallable_Object(v->pObj);
    ZVError("unhandled type for JS_IsCallable %d", int(KIND_OF(v)));
    return false;
}

namespace {

// Runs a getter (no arguments) or a setter (one argument) in the first form the method has:
// bytecode, native, compiled, then a C++ routine kept in a hidden variable. A method with none of
// these does nothing and leaves out as the caller set it.
void RunAccessor(ZVObjectBase* self, RValue* out, CScriptRef* method, int argc, RValue* args) {
    if (method->m_pScript) {
        if (g_pRunBytecodeMethod) g_pRunBytecodeMethod(self, self, out, method, argc, args, argc);
        return;
    }
    if (method->m_pNativeFn) {
        PushContextStack(self);
        // A script can make any method an accessor, a built-in's too.
        CallPadded(method->m_pNativeFn, method->m_nativeArgc, *out, reinterpret_cast<CInstance*>(self),
                   reinterpret_cast<CInstance*>(self), argc, args);
        PopContextStack(1);
        return;
    }
    // The application's script functions are compiled, not bytecode: a
    // getter or setter made of one runs here as the interpreter would run it.
    if (method->m_pCompiledFn) {
        PushContextStack(self);
        // One pointer is enough for the argument list, because the accessor calls pass at most one
        // argument.
        ZVRValue* argp = argc > 0 ? static_cast<ZVRValue*>(static_cast<RValue*>(args)) : nullptr;
        method->m_pCompiledFn(reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(self),
                              *static_cast<ZVRValue*>(out), argc, argc > 0 ? &argp : nullptr);
        PopContextStack(1);
        return;
    }
    const int id = Code_Variable_Find_Slot_From_Name(method, "[[Call_Cpp_Builtin]]");
    const RValue* cell = id >= 0 ? method->InternalReadZVVar(id) : nullptr;
    if (cell && KIND_OF(cell) == KIND_PTR && cell->ptr) {
        using CppBuiltin = void (*)(ZVObjectBase*, int, RValue*);
        PushContextStack(self);
        // This form has a single value slot: a setter finds its argument there, and a getter
        // writes its result there.
        reinterpret_cast<CppBuiltin>(cell->ptr)(self, 0, argc > 0 ? args : out);
        PopContextStack(1);
    }
}

// Fetches the getter or setter from the pair. When that cell is empty it returns null and makes
// missing undefined, which for a getter is the result of the read.
CScriptRef* AccessorMethod(RValue* accessor, int id, RValue* missing) {
    const RValue* fn = accessor->pObj->InternalReadZVVar(id);
    if (!fn || KIND_OF(fn) == KIND_UNSET || !fn->pObj) {
        SET_UNDEFINED(missing);
        return nullptr;
    }
    if (fn->pObj->m_kind != OBJECT_KIND_SCRIPTREF) {
        ZVAssertFailed("obj->m_kind == OBJECT_KIND_SCRIPTREF", __FILE__, __LINE__);
        return nullptr;
    }
    return static_cast<CScriptRef*>(fn->pObj);
}

}  // namespace

void Call_Accessor_Get(ZVObjectBase* self, RValue* out, RValue* accessor) {
    if (!JS_IsAccessorDescriptor(accessor)) return;
    CScriptRef* getter = AccessorMethod(accessor, JS_ACCESSOR_GETTER_ID, out);
    if (getter) RunAccessor(self, out, getter, 0, nullptr);
}

void Call_Accessor_Set(ZVObjectBase* self, RValue* value, RValue* accessor) {
    if (!JS_IsAccessorDescriptor(accessor)) return;
    RValue missing;
    CScriptRef* setter = AccessorMethod(accessor, JS_ACCESSOR_SETTER_ID, &missing);
    if (!setter) {
        // Marks the RValue passed in, not the pair object. JS_Object_Put passes a local view, so
        // the stored property doesn't change.
        accessor->kind = KIND_UNDEFINED;
        return;
    }
    RValue result;
    SET_UNDEFINED(&result);
    RunAccessor(self, &result, setter, 1, value);
    // A setter's return value is not used, but it may own a reference and so has to be released.
    FREE_RValue(&result);
}

// Returns 1 when the function's prototype object is on the value's chain, 0 when it isn't or the
// value is no object, and 2 when the function has no prototype object to compare with.
int HasInstance(CScriptRef* function, RValue* value) {
    if (KIND_OF(value) != KIND_STRUCT || !value->pObj) return 0;
    const RValue* proto = function->InternalReadZVVar(JS_HIDDEN_PROTOTYPE_ID);
    if (!proto || KIND_OF(proto) != KIND_STRUCT || !proto->pObj) return 2;
    // Starts at the value's prototype, so an object is not an instance merely by being the
    // prototype object itself.
    for (ZVObjectBase* p = value->pObj->m_pPrototype; p; p = p->m_pPrototype) {
        DeterminePotentialRoot(GetContextStackTop(), p);
        if (p == proto->pObj) return 1;
    }
    return 0;
}

// ---- calling method objects -----------------------------------------------------------

int Call_ScriptRef_Direct(ZVObjectBase* self, ZVObjectBase* other, RValue* result, CScriptRef* m, int argc,
                          RValue* args) {
    // Runs the method with exactly the self and other given; bound selves are dealt with by the
    // callers. The forms are tried in order, and only the first one present runs.
    if (m->m_pScript) {
        // Kept before padding, so the runner learns both how many arguments there are and how many
        // were really passed. A call with 1 argument to a method of length 3 gives argc 3 and
        // passed 1.
        const int passed = argc;
        // The callee always sees at least `length` arguments: the missing
        // ones are undefined.
        const RValue* length = g_hashLength >= 0 ? m->InternalReadZVVar(g_hashLength) : nullptr;
        // Padding only ever adds arguments. A length that isn't a number, is no greater than argc
        // or is 65536 or more leaves the call as it is.
        const int wanted = length && KIND_OF(length) == KIND_NUMBER && length->val > argc && length->val < 65536
                               ? int(length->val)
                               : argc;
        // Declared outside the branch below because args may point into it until the runner
        // returns.
        std::vector<RValue> padded;
        if (wanted > argc) {
            padded.resize(size_t(wanted));
            for (int i = 0; i < wanted; ++i) {
                if (i < argc)
                    padded[size_t(i)] = args[i];  // a view: the caller keeps the references
                else
                    SET_UNDEFINED(&padded[size_t(i)]);
            }
            args = padded.data();
            argc = wanted;
        }
        if (g_pRunBytecodeMethod) g_pRunBytecodeMethod(self, other, result, m, argc, args, passed);
    } else if (m->m_pNativeFn) {
        PushContextStack(self);
        CallPadded(m->m_pNativeFn, m->m_nativeArgc, *result, reinterpret_cast<CInstance*>(self),
                   reinterpret_cast<CInstance*>(other), argc, args);
        PopContextStack(1);
    } else if (m->m_pCompiledFn) {
        PushContextStack(self);
        std::vector<ZVRValue*> pointers(size_t(argc > 0 ? argc : 0));
        // Compiled functions take an array of pointers, so each points at the caller's argument
        // and nothing is copied.
        for (int i = 0; i < argc; ++i) pointers[size_t(i)] = static_cast<ZVRValue*>(&args[i]);
        m->m_pCompiledFn(reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other),
                         *static_cast<ZVRValue*>(result), argc, pointers.data());
        PopContextStack(1);
    } else if (m->m_extensionIndex >= 0) {
        if (g_pExtensionFunctionCaller)
            g_pExtensionFunctionCaller(reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other),
                                       m->m_extensionIndex, argc, args, result);
    }
    return g_fDoExceptionUnwind ? JS_UNWINDING : JS_OK;
}

// A bound method runs on its bound object, and the self it was called with becomes other. The
// other passed in is then dropped.
int Call_ScriptRef(ZVObjectBase* self, ZVObjectBase* other, RValue* result, CScriptRef* m, int argc, RValue* args) {
    if (KIND_OF(&m->m_boundSelf) == KIND_STRUCT && m->m_boundSelf.pObj) {
        other = self;
        self = m->m_boundSelf.pObj;
    }
    return Call_ScriptRef_Direct(self, other, result, m, argc, args);
}

// Returns 1, with result untouched, when the callee isn't a method object.
int CALL_RValue(ZVObjectBase* self, ZVObjectBase* other, RValue* result, RValue* callee, int argc, RValue* args) {
    if (KIND_OF(callee) != KIND_STRUCT || !JS_IsCallable_Object(callee->pObj)) return 1;
    return Call_ScriptRef(self, other, result, static_cast<CScriptRef*>(callee->pObj), argc, args);
}

// Takes no separate other: the caller's self fills that place whether or not the method is bound.
int Call_RValue(ZVObjectBase* self, RValue* result, RValue* callee, int argc, RValue* args) {
    if (KIND_OF(callee) != KIND_STRUCT || !JS_IsCallable_Object(callee->pObj)) return 1;
    auto* m = static_cast<CScriptRef*>(callee->pObj);
    ZVObjectBase* other = self;
    if (KIND_OF(&m->m_boundSelf) == KIND_STRUCT && m->m_boundSelf.pObj) self = m->m_boundSelf.pObj;
    return Call_ScriptRef_Direct(self, other, result, m, argc, args);
}

// While this is null, calls to bytecode methods and accessors do nothing and leave the result as
// it was.
BytecodeMethodRunner g_pRunBytecodeMethod = nullptr;
ExtensionFunctionCaller g_pExtensionFunctionCaller = nullptr;

void JS_SetBytecodeMethodRunner(BytecodeMethodRunner runner) { g_pRunBytecodeMethod = runner; }

void Extension_SetFunctionCaller(ExtensionFunctionCaller caller) { g_pExtensionFunctionCaller = caller; }
