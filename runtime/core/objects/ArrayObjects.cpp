// Array literals, arguments objects with their element store, and the
// indexed access of array objects.
#include "runtime/core/objects/ArrayObjects.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"

namespace {

// Holds the setting in which an array literal is filled: no current array owner, and `self` on top
// of the context stack. The destructor undoes both in reverse order, so the owner of an enclosing
// literal or array write is back in place on every way out of the function.
class ArrayLiteralScope {
public:
    explicit ArrayLiteralScope(ZVObjectBase* self) : m_saved(g_CurrentArrayOwner) {
        g_CurrentArrayOwner = nullptr;
        PushContextStack(self);
    }
    ~ArrayLiteralScope() {
        PopContextStack(1);
        g_CurrentArrayOwner = m_saved;
    }

private:
    void* m_saved;
};

// The old value has to go before pRefArray is written, since that write replaces the pointer
// through which it is released.
void MakeArray(RValue* result) {
    if (KIND_IN_RELEASE_SET(result->kind)) FREE_RValue__Pre(result);
    result->pRefArray = ARRAY_RefAlloc();
    result->flags = 0;
    result->kind = KIND_ARRAY;
}

bool IsClass(const ZVObjectBase* obj, const char* name) {
    // An object without a class name belongs to no class. The names are compared as text, so the
    // pointer need not be the same literal.
    return obj && obj->m_className && std::strcmp(obj->m_className, name) == 0;
}

// The element store of an arguments or array object, or null.
ZVObjectBase* ElementStore(ZVObjectBase* obj) {
    const RValue* cell = obj ? obj->InternalReadZVVar(JS_HIDDEN_ELEMENTS_ID) : nullptr;
    return cell && KIND_OF(cell) == KIND_STRUCT ? cell->pObj : nullptr;
}

// Leaves `index` untouched when it returns false. Element cells are addressed by int, so
// "2147483647" is still an index, while "2147483648" is treated as an ordinary property name.
bool IndexOf(const char* name, int32_t* index) {
    int64_t n = 0;
    if (!JS_IsIndexName(name, &n) || n > INT32_MAX) return false;
    *index = int32_t(n);
    return true;
}

}  // namespace

// The variable arguments are read as RValue pointers, so the caller must pass exactly `count` of
// them, as pointers and not as values. A count of 0 gives an empty array.
ZVRValue& ZVKTL_CreateConstantArray(ZVRValue& result, CInstance* self, int count, ...) {
    ArrayLiteralScope scope(reinterpret_cast<ZVObjectBase*>(self));
    MakeArray(&result);
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) {
        RValue* v = va_arg(args, RValue*);
        SET_RValue_Array(&result, v, reinterpret_cast<ZVObjectBase*>(self), i);
    }
    va_end(args);
    return result;
}

void F_NewKTLArray(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ArrayLiteralScope scope(reinterpret_cast<ZVObjectBase*>(self));
    MakeArray(&result);
    ++result.pRefArray->m_sharingCount;
    // Last to first, so that the array grows once to its final length.
    for (int i = argc - 1; i >= 0; --i) SET_RValue_Array(&result, &args[i], reinterpret_cast<ZVObjectBase*>(self), i);
}

// ---- arguments objects ----------------------------------------------------------------

void CreateArgumentsObject(RValue* out, CScriptRef* callee, int argc, RValue* args, bool strict) {
    // The ordinary object constructor makes the object in `out`; what follows turns it into an
    // arguments object. It stays on the context stack until it is complete, and the store has its
    // own entry while its cells are filled.
    JS_StandardBuiltInObjectConstructor(*out, nullptr, nullptr, 0, nullptr);
    ZVObjectBase* obj = out->pObj;
    PushContextStack(obj);
    obj->m_flags |= ZVOBJ_EXTENSIBLE;
    obj->m_getOwnPropertyHook = JS_Argument_Get;
    obj->m_className = "Arguments";
    // The visible length is the number of arguments passed, whatever the size of the store below.
    // It is not enumerable.
    obj->Add(g_hashLength, double(argc), RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
    int length = 0;
    if (callee) {
        RValue len;
        // Starts as KIND_UNSET so that a callee without a length can be told from one that has it;
        // in that case the store is sized by argc alone.
        len.v64 = 0;
        len.flags = 0;
        len.kind = KIND_UNSET;
        F_JS_Object_Get(callee, &len, "length");
        if (KIND_OF(&len) != KIND_UNSET && KIND_OF(&len) != KIND_UNDEFINED) length = INT32_RValue(&len);
        FREE_RValue(&len);
    }
    // Room for the declared parameters as well as the passed arguments. A function of length 3
    // called with one argument has length 1 but a store of 3, so JS_Argument_Get handles "1" and
    // "2" as elements, and "3" goes to the default lookup.
    const uint32_t count = uint32_t(length > argc ? length : argc);
    ZVObjectBase* store = ZVObjectBase::Alloc(count, KIND_UNDEFINED, OBJECT_KIND_STRUCT);
    obj->Add(JS_HIDDEN_ELEMENTS_ID, store, 0);
    PushContextStack(store);
    for (int i = argc - 1; i >= 0; --i) {
        RValue* cell = store->InternalGetZVVar(i);
        COPY_RValue(cell, &args[i]);
        // Set after the copy, so that the element's attributes do not depend on those the argument
        // came with.
        cell->flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
    }
    PopContextStack(1);
    if (!strict && callee) {
        RValue f;
        // `f` borrows the callee without taking a share, which is why it is not freed after the
        // definition.
        f.pObj = callee;
        f.flags = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
        f.kind = KIND_STRUCT;
        JS_DefineOwnProperty(obj, "callee", &f, false);
    }
    PopContextStack(1);
}

// `out` must not own a value on entry: its kind is overwritten without a release. An element is
// copied into it, unlike in JS_Array_GetOwnProperty, which hands out a view.
void JS_Argument_Get(ZVObjectBase* obj, RValue* out, const char* name) {
    PushContextStack(nullptr);
    int32_t index = 0;
    ZVObjectBase* store = ElementStore(obj);
    if (IndexOf(name, &index) && store && uint32_t(index) < store->m_numVars) {
        out->kind = KIND_UNDEFINED;
        COPY_RValue(out, store->InternalGetZVVar(index));
    } else {
        out->kind = KIND_UNSET;
        JS_DefaultGetOwnProperty(obj, out, name);
    }
    PopContextStack(1);
}

void JS_Argument_Put(ZVObjectBase* obj, RValue* value, const char* name) {
    PushContextStack(obj);
    int32_t index = 0;
    ZVObjectBase* store = ElementStore(obj);
    if (IndexOf(name, &index) && store) {
        PushContextStack(store);
        RValue* cell = store->InternalGetZVVar(index);
        COPY_RValue(cell, value);
        cell->flags = value->flags;
        PopContextStack(1);
    } else {
        // The definition gets a local descriptor, so changes to its fields do not reach the
        // caller's value.
        RValue tmp = *value;
        JS_DefineOwnProperty(obj, name, &tmp, false);
    }
    PopContextStack(1);
}

// ---- array objects ---------------------------------------------------------------------

bool JSArrayGet(RValue* objectValue, RValue* key, RValue* out) {
    if (KIND_OF(objectValue) != KIND_STRUCT || !objectValue->pObj) return false;
    ZVObjectBase* obj = objectValue->pObj;
    if (IsClass(obj, "Array")) {
        ZVObjectBase* store = ElementStore(obj);
        if (KIND_OF(key) == KIND_UNDEFINED || !store) {
            SET_UNDEFINED(out);
            return true;
        }
        const int32_t index = INT32_RValue(key);
        // The range is checked before InternalGetZVVar, which supplies a cell even where none
        // exists yet; a read past the end must not add one. With 3 elements, index 3 gives
        // undefined.
        if (index < 0 || uint32_t(index) >= store->m_numVars) {
            SET_UNDEFINED(out);
            return true;
        }
        out->kind = KIND_UNDEFINED;
        COPY_RValue(out, store->InternalGetZVVar(index));
        return true;
    }
    if (KIND_OF(key) != KIND_STRING) {
        ZVError("struct members can only be read with a string name");
        return false;
    }
    // FindValue looks at the object's own variables and does not walk the prototype chain.
    RValue* cell = obj->FindValue(RValueStringText(key));
    if (!cell || KIND_OF(cell) == KIND_UNSET) return false;
    out->kind = KIND_UNDEFINED;
    COPY_RValue(out, cell);
    return true;
}

// The result tells whether an array element was stored, not whether anything was written: a write
// by name also ends in false.
bool JSArrayPut(RValue* objectValue, RValue* key, RValue* value) {
    if (KIND_OF(objectValue) != KIND_STRUCT || !objectValue->pObj) return false;
    ZVObjectBase* obj = objectValue->pObj;
    const bool isArray = IsClass(obj, "Array");
    ZVObjectBase* store = isArray ? ElementStore(obj) : nullptr;
    // Accepts whole numbers that fit an int32: 2.0 is element 2, while 2.5, -1 and NaN fail the
    // test and end in the error for keys that are not strings.
    if (isArray && KIND_OF(key) == KIND_NUMBER && key->val >= 0 && key->val <= double(INT32_MAX) &&
        std::floor(key->val) == key->val) {
        if (!store) return false;
        // The element is stored and the element count follows it, so that
        // length and elements stay consistent.
        const int32_t index = int32_t(key->val);
        PushContextStack(store);
        RValue* cell = store->InternalGetZVVar(index);
        COPY_RValue(cell, value);
        cell->flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
        PopContextStack(1);
        // Storing at index 5 in an array of 3 makes the count 6; storing below the count leaves it
        // as it is. m_maxVars is kept at least as large, because F_JS_Array_setLength uses it to
        // find cells to release.
        if (uint32_t(index) >= store->m_numVars) store->m_numVars = uint32_t(index) + 1;
        if (store->m_numVars > store->m_maxVars) store->m_maxVars = store->m_numVars;
        return true;
    }
    if (KIND_OF(key) != KIND_STRING) {
        ZVError("struct members can only be written with a string name");
        return false;
    }
    ZVObjectBase* target = isArray && store ? store : obj;
    target->Add(RValueStringText(key), *value, 0);
    return false;
}

bool SetArrayEntry(ZVObjectBase* obj, int, RValue*) {
    PushContextStack(obj);
    PopContextStack(1);
    return true;
}

void JS_Array_GetOwnProperty(ZVObjectBase* obj, RValue* out, const char* name) {
    int32_t index = 0;
    if (IndexOf(name, &index)) {
        // The get-own protocol hands out a view: the element itself. An
        // index past the elements reads as the element read gives it,
        // undefined, so a prototype's member of that name stays hidden.
        ZVObjectBase* store = ElementStore(obj);
        if (store && uint32_t(index) < store->m_numVars)
            *out = *store->InternalGetZVVar(index);
        else
            SET_UNDEFINED(out);
        return;
    }
    JS_DefaultGetOwnProperty(obj, out, name);
}

// An index name goes to JSArrayPut as a number key, "7" as 7.0, which a double holds exactly for
// every int32. On that path the element gets JSArrayPut's fixed attributes, not the descriptor's
// flags, and fThrow plays no part.
int JS_Array_DefineOwnProperty(ZVObjectBase* obj, const char* name, RValue* descriptor, bool fThrow) {
    int32_t index = 0;
    if (IndexOf(name, &index)) {
        RValue objectValue, key;
        objectValue.pObj = obj;
        objectValue.flags = 0;
        objectValue.kind = KIND_STRUCT;
        key.val = double(index);
        key.flags = 0;
        key.kind = KIND_NUMBER;
        JSArrayPut(&objectValue, &key, descriptor);
        return 1;
    }
    JS_DefineOwnProperty_Internal(obj, name, descriptor, fThrow);
    return 1;
}

void JS_Array_Put(ZVObjectBase* obj, RValue* value, const char* name) {
    int32_t index = 0;
    if (IndexOf(name, &index)) {
        JS_Array_DefineOwnProperty(obj, name, value, false);
        return;
    }
    RValue tmp = *value;
    JS_DefineOwnProperty(obj, name, &tmp, false);
}

void F_JS_Array_isArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FREE_RValue(&result);
    result.kind = KIND_BOOL;
    // argc is tested first, so `args` is not read for a call without arguments. Booleans are kept
    // as 1.0 or 0.0 in `val`.
    result.val = argc > 0 && KIND_OF(&args[0]) == KIND_STRUCT && IsClass(args[0].pObj, "Array") ? 1.0 : 0.0;
}

void F_JS_Array_getLength(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZVObjectBase* obj = reinterpret_cast<ZVObjectBase*>(self);
    ZVObjectBase* store = IsClass(obj, "Array") ? ElementStore(obj) : nullptr;
    FREE_RValue(&result);
    result.kind = KIND_NUMBER;
    // The length is the store's element count, not a property of its own; an object that is not an
    // array, or has no store, gives 0.
    result.val = store ? double(store->m_numVars) : 0.0;
}

void F_JS_Array_setLength(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    ZVObjectBase* obj = reinterpret_cast<ZVObjectBase*>(self);
    ZVObjectBase* store = IsClass(obj, "Array") ? ElementStore(obj) : nullptr;
    if (!store || argc < 1) return;
    const double requested = REAL_RValue(&args[0]);
    // Clamped before the cast, as converting NaN or an out-of-range double to uint32_t is
    // undefined: -4 and NaN become 0, 2.7 becomes 2, and anything from 4294967295 up becomes that
    // value.
    const uint32_t n = requested <= 0 || std::isnan(requested) ? 0u
                       : requested >= 4294967295.0             ? 4294967295u
                                                               : uint32_t(requested);
    // The larger of the two counts, so that a shrink also reaches cells lying beyond m_numVars.
    const uint32_t old = store->m_numVars > store->m_maxVars ? store->m_numVars : store->m_maxVars;
    if (n < old) {
        for (uint32_t i = n; i < old; ++i) {
            // Reads without creating, so gaps stay gaps. Going from 5 to 2 releases elements 2, 3
            // and 4 and marks them unset.
            RValue* cell = store->InternalReadZVVar(int(i));
            if (!cell) continue;
            FREE_RValue(cell);
            cell->kind = KIND_UNSET;
        }
    } else {
        // Growing makes the new elements undefined; a huge length creates no
        // cells beyond what it reads back as undefined anyway.
        const uint32_t limit = n - old > 65536u ? old : n;
        for (uint32_t i = old; i < limit; ++i) SET_UNDEFINED(store->InternalGetZVVar(int(i)));
    }
    store->m_numVars = n;
    store->m_maxVars = n;
}
