// The object model's internal built-ins and their registration, and the
// wrapping of native routines as method objects and accessor pairs.
#include "runtime/core/objects/ObjectBuiltins.h"

#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ArrayObjects.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"

namespace {

// Makes `result` a struct value. The old content is released before the pointer and kind are
// overwritten, because afterwards nothing would tell what there was to give back. `obj` may be
// null: the value is then still of struct kind, which is how F_JSNullObject makes its result.
void SetStruct(RValue& result, ZVObjectBase* obj) {
    FREE_RValue(&result);
    result.pObj = obj;
    result.kind = KIND_STRUCT;
}

using resultset::SetBool;

}  // namespace

// The cast adjusts no address, so whatever `self` points to must have its ZVObjectBase part at the
// very start. F_JSOther relies on the same layout.
void F_JSThis(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    SetStruct(result, reinterpret_cast<ZVObjectBase*>(self));
}

void F_JSGlobal(RValue& result, CInstance*, CInstance*, int, RValue*) { SetStruct(result, g_pGlobal); }

void F_JSOther(RValue& result, CInstance*, CInstance* other, int, RValue*) {
    SetStruct(result, reinterpret_cast<ZVObjectBase*>(other));
}

void F_JSGlobalScope(RValue& result, CInstance*, CInstance*, int, RValue*) { SetStruct(result, g_pScopeHead); }

// Gives a value of kind KIND_NULL, unlike F_JSNullObject, whose result is a struct value with a
// null pointer. F_JSInstanceOf tells them apart: as its first argument this one raises an error,
// the other quietly yields false.
void F_JSNull(RValue& result, CInstance*, CInstance*, int, RValue*) {
    FREE_RValue(&result);
    result.kind = KIND_NULL;
}

void F_JSNullObject(RValue& result, CInstance*, CInstance*, int, RValue*) { SetStruct(result, nullptr); }

void F_JSGetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Without an argument the lookup runs with id -4.
    const int id = argc > 0 ? INT32_RValue(&args[0]) : -4;
    SetStruct(result, ZVKTL_GetObject(self, other, id));
}

void F_JSPrint(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const char* text = argc > 0 ? ZVGetString(args, 0) : "";
    // Text goes through "%s", so a percent sign in a script's string is printed as it stands. The
    // null test covers a null from ZVGetString; a call without arguments prints an empty string.
    dbg_csol.Output("%s", text ? text : "");
}

void F_JSError(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const char* text = argc > 0 ? ZVGetString(args, 0) : "";
    ZVErrorC(text ? text : "");
}

// Names the kind of the first argument; a call without arguments gives "undefined". All the
// numeric kinds answer "number", KIND_REF among them, and KIND_NULL answers "object". A struct
// value is "function" only when JS_IsCallable_Object accepts its object.
void F_JSTypeof(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = "undefined";
    if (argc > 0) {
        switch (KIND_OF(&args[0])) {
            case KIND_NUMBER:
            case KIND_INT32:
            case KIND_INT64:
            case KIND_REF:
                name = "number";
                break;
            case KIND_STRING:
                name = "string";
                break;
            case KIND_UNDEFINED:
            case KIND_UNSET:
                name = "undefined";
                break;
            case KIND_STRUCT:
                name = JS_IsCallable_Object(args[0].pObj) ? "function" : "object";
                break;
            case KIND_NULL:
                name = "object";
                break;
            case KIND_BOOL:
                name = "boolean";
                break;
            default:
                name = "[[unknown]]";
        }
    }
    // Released only after the switch has read the argument's kind; `name` points to a literal, so
    // the release cannot affect it.
    FREE_RValue(&result);
    ZVCreateString(&result, name);
}

// The general entry: it releases the cell in the argument array it was given, and the result is
// left released, holding no value.
void F_JSDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 0) FREE_RValue(&args[0]);
    FREE_RValue(&result);
}

namespace {

// Compiled code's call: the argument is the caller's own value, which is
// released and left undefined. Its 16-byte copy (the general entry's
// argument) holds no reference to give back, so compiled calls must not
// take that entry.
void F_JSDeleteByPointer(RValue& result, CInstance*, CInstance*, int argc, ZVRValue* const* args) {
    if (argc > 0 && args[0] != nullptr) FREE_RValue(args[0]);
    FREE_RValue(&result);
}

}  // namespace

// The first argument is the right-hand side (the function) and the second the left-hand value, the
// reverse of how the expression is written.
void F_JSInstanceOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set before any check, so that each early return below leaves false in the result.
    SetBool(result, false);
    // Stands in for an argument that was not passed. With no arguments both sides are unset, and
    // the left-hand side is the one reported because it is tested first.
    RValue unset;
    unset.v64 = 0;
    unset.flags = 0;
    unset.kind = KIND_UNSET;
    RValue* f = argc > 0 ? &args[0] : &unset;
    RValue* v = argc > 1 ? &args[1] : &unset;
    if (KIND_OF(v) == KIND_UNSET) {
        JSThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (KIND_OF(f) == KIND_UNSET) {
        JSThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    if (KIND_OF(f) != KIND_STRUCT) {
        ZVError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (!f->pObj) return;
    // This check must come before the cast below: only the kind shows that the object really is a
    // CScriptRef with a hook to read.
    if (f->pObj->m_kind != OBJECT_KIND_SCRIPTREF) {
        ZVError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* fn = static_cast<CScriptRef*>(f->pObj);
    if (!fn->m_hasInstanceHook) {
        ZVError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    // The hook answers with a number: 1 means an instance, 2 that the left-hand value is not an
    // object, and anything else counts as false.
    const int r = fn->m_hasInstanceHook(fn, v);
    if (r == 2) {
        ZVError("Left-hand side of instanceof is not an object");
        return;
    }
    SetBool(result, r == 1);
}

// ---- wrapping native routines ----------------------------------------------------------

CScriptRef* JS_SetupFunction(void (*routine)(RValue&, CInstance*, CInstance*, int, RValue*), int argc,
                             bool constructor) {
    RValue v;
    SET_UNDEFINED(&v);
    CScriptRef* m = ZVSetScriptRef(&v);
    m->m_className = "Function";
    m->m_pPrototype = JS_Standard_Builtin_Function_Prototype;
    // Each object pointer stored by hand in this function and in JS_SetupProperty is followed by
    // this call with the holder and then the object held. Keep the two together when adding
    // another such link.
    if (m->m_pPrototype) DeterminePotentialRoot(m, m->m_pPrototype);
    // Has to precede the Add at the end: on an object that is not extensible, Add stores nothing
    // and returns null, and the length would be missing.
    m->m_flags |= ZVOBJ_EXTENSIBLE;
    JS_SetDefaultHooks(m);
    m->m_pNativeFn = routine;
    m->m_nativeArgc = argc;
    m->m_hasInstanceHook = HasInstance;
    if (constructor) m->m_constructHook = JS_StandardBuiltInObjectConstructor;
    // A negative id means the name of the length variable has no slot yet; Add below needs a real
    // one.
    if (g_hashLength < 0) Create_StandardBuiltInObjectPrototype();
    // The length is stored as a double, so a routine of 2 arguments gets 2.0, while m_nativeArgc
    // keeps the integer.
    m->Add(g_hashLength, double(argc), 0);
    return m;
}

ZVObjectBase* JS_SetupProperty(void (*getter)(RValue&, CInstance*, CInstance*, int, RValue*),
                               void (*setter)(RValue&, CInstance*, CInstance*, int, RValue*)) {
    ZVObjectBase* pair = ZVObjectBase::Alloc(2, KIND_UNSET, OBJECT_KIND_ACCESSOR);
    // Variable id 0 holds the getter and id 1 the setter, and code reading the pair depends on
    // that order. Both cells are always filled: a null routine still gets a method object, with a
    // null m_pNativeFn.
    for (int i = 0; i < 2; ++i) {
        CScriptRef* m = JS_SetupFunction(i == 0 ? getter : setter, 0, false);
        RValue* cell = pair->InternalGetZVVar(i);
        // The fields are written without a release first, since the cell has just been created in
        // a new object and holds nothing.
        cell->pObj = m;
        cell->flags = 0;
        cell->kind = KIND_ACCESSOR;
        DeterminePotentialRoot(pair, m);
    }
    return pair;
}

// ---- registration ------------------------------------------------------------------------

void InitJavaScriptFunctions() {
    struct Entry {
        const char* name;
        BuiltinFn routine;
        int argc;
    };
    // Each row gives the script-visible name, the routine and its argument count. Several names
    // may share a routine, as the four for F_JSError do.
    static const Entry kEntries[] = {
        {"@@NewKTLObject@@", F_JSNewKTLObject, 0},
        {"@@NewKTLArray@@", F_NewKTLArray, 0},
        {"@@This@@", F_JSThis, 0},
        {"@@Global@@", F_JSGlobal, 0},
        {"@@try_hook@@", F_JSTryHook, 2},
        {"@@try_unhook@@", F_JSTryUnHook, 0},
        {"@@throw@@", F_JSThrow, 1},
        {"@@finish_catch@@", F_JSFinishCatch, 0},
        {"@@finish_finally@@", F_JSFinishFinally, 0},
        {"$PRINT", F_JSPrint, 1},
        {"$FAIL", F_JSError, 1},
        {"$ERROR", F_JSError, 1},
        {"ERROR", F_JSError, 1},
        {"testFailed", F_JSError, 1},
        {"@@typeof@@", F_JSTypeof, 1},
        {"@@new@@", F_JSNew, 1},
        {"@@delete@@", F_JSDelete, 1},
        {"exception_unhandled_handler", F_ExceptionUnhandledHandler, 1},
        {"@@instanceof@@", F_JSInstanceOf, 2},
        {"@@Null@@", F_JSNull, 0},
        {"@@NullObject@@", F_JSNullObject, 0},
        {"@@Other@@", F_JSOther, 0},
        {"@@GetInstance@@", F_JSGetInstance, 1},
        {"@@GlobalScope@@", F_JSGlobalScope, 0},
        {"@@NewObject@@", F_JSNewObject, 0},
        {"@@NewProperty@@", F_JSNewProperty, 0},
        {"@@CopyStatic@@", F_CopyStatic, 1},
        {"@@SetStatic@@", F_SetStatic, 1},
    };
    // Runs before the by-pointer entries are set, as those refer to names registered here and must
    // match the table's spelling exactly.
    for (const Entry& e : kEntries) Function_Add(e.name, e.routine, e.argc, true);
    // Struct literals are the commonest built-in call of compiled code.
    Function_SetByPointer("@@NewObject@@", F_JSNewObjectByPointer, ByPointerResult::kOwnedByTheRoutine);
    Function_SetByPointer("@@delete@@", F_JSDeleteByPointer);
}
