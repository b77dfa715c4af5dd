// Pushes and pops of constants and variables, stack shuffles, branches and
// the break instruction with its extended operations.
#include <algorithm>
#include <string>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/code/GlobalVariables.h"
#include "runtime/core/code/ScriptArguments.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/interpreter/VMInternal.h"
#include "runtime/core/objects/ArrayObjects.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/Conversions.h"
#include "runtime/core/values/MadeValues.h"
#include "runtime/core/values/String.h"

namespace {

using madevalue::Undefined;

// A slot starts as this value so that a reader which finds nothing can leave it alone.
// PushVariable, DoPushLocal and DoPushGlobal test for KIND_UNSET afterwards and report the
// variable as not set.
RValue Unset() {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = KIND_UNSET;
    return v;
}

// A decoded variable reference and what it took from the stack.
struct VarRef {
    int32_t id = -1;
    // Stays ARRAY_INDEX_NONE when the reference carries no index, which the accessors receive as a
    // request for the whole variable and not one element.
    int32_t index = ARRAY_INDEX_NONE;
    // Negative codes pick the special scopes handled in ReadVariable and StoreVariable; the
    // remaining ones go to the world hooks as object indexes.
    int32_t code = 0;
    // Set when the read is made ahead of an element write. For a local this turns a value that is
    // not an array into an empty array first.
    bool prepare = false;
    RValue target{};     // scope -9
    RValue container{};  // scope -10
    RValue key{};        // scope -10
};

RValue CheckedPointer(const RValue& v);

// Takes the reference's items off the stack from the top: the index, then the scope code, then one
// 16-byte value for scope -9 or two for -10. With index, scope code and scope -9 that is 4 + 4 +
// 16, so the returned sp lies 24 bytes higher. Every caller depends on that result to find what
// lies beneath.
uint8_t* DecodeRef(uint32_t word, uint8_t* sp, const uint8_t* operand, VarRef& r) {
    // The immediate is the scope unless the code below replaces it with a stack item. It stands
    // when the word has no operand or when the operand has bit 0x20000000 set.
    r.code = VMImmediate(word);
    if (word & 0x40000000u) {
        const uint32_t ref = VMLoad<uint32_t>(operand);
        r.id = int32_t(ref & 0x07FFFFFFu);
        r.prepare = (ref & 0x10000000u) != 0;
        const bool immediateScope = (ref & 0x20000000u) != 0;
        const bool noIndex = (ref & 0x80000000u) != 0;
        // A prepared reference takes an index from the stack even when the no-index bit is set, so
        // both bits must be looked at to keep sp in step.
        if (!noIndex || r.prepare) {
            r.index = VMLoad<int32_t>(sp);
            sp += 4;
        }
        if (!immediateScope) {
            r.code = VMLoad<int32_t>(sp);
            sp += 4;
        }
        // Shifts the code into a separate range, for example 3 becomes 100003. It comes before the
        // scope tests, so a shifted code no longer matches -9 or -10.
        if (ref & 0x40000000u) r.code += 100000;
    }
    if (r.code == -9) {
        r.target = CheckedPointer(VMLoadValue(sp));
        sp += 16;
    } else if (r.code == -10) {
        r.container = VMLoadValue(sp);
        r.key = VMLoadValue(sp + 16);
        sp += 32;
    }
    return sp;
}

const char* VarName(int id) {
    // A missing name is replaced so that the result can go straight to a %s in the messages.
    const char* n = Code_Variable_Find_Name(0, id);
    return n ? n : "<unknown variable>";
}

// Gives the text for a scope code in error messages. Fixed scopes have fixed words; after that the
// world hook decides if there is one, and the class names of self and other serve when there is
// none.
const char* ObjectName(VMExec* e, int code, int id) {
    switch (code) {
        case -5:
            return "global";
        case -7:
        case -8:
            return "local";
        case -13:
        case -15:
            return "argument";
        case -16:
            return "static";
        default:
            break;
    }
    const VMWorldAccess& w = VM_GetWorldAccess();
    if (w.objectName) return w.objectName(VMAsInstance(e->pSelf), VMAsInstance(e->pOther), code, id);
    if (code == -1) return e->pSelf && e->pSelf->m_className ? e->pSelf->m_className : "self";
    if (code == -2) return e->pOther && e->pOther->m_className ? e->pOther->m_className : "other";
    return "<unknown_object>";
}

// Yields -1 both for a null object and for one whose AsInstanceId leaves the id as it was.
int InstanceIdOf(ZVObjectBase* o) {
    int32_t id = -1;
    if (o) o->AsInstanceId(&id);
    return id;
}

// These kinds are turned into an object index when they name a scope -9 target. KIND_REF is among
// them, so a reference pushed by break operation 0xFFF5 can serve as a target.
bool IsNumberKind(uint32_t k) {
    return k == KIND_NUMBER || k == KIND_INT32 || k == KIND_INT64 || k == KIND_BOOL || k == KIND_REF;
}

// In live-wallpaper mode a pointer value must carry the current marker in its
// flags; a stale one stands for the global object. The marker moves on at
// every check.
RValue CheckedPointer(const RValue& v) {
    const VMWorldAccess& w = VM_GetWorldAccess();
    // Other kinds, and all values outside wallpaper mode, pass through unchanged and do not
    // advance the marker.
    if (KIND_OF(&v) != KIND_PTR || !w.wallpaper || !w.wallpaper()) return v;
    RValue out = v;
    // The kind changes along with the object. Break operation 0xFFFD insists on KIND_PTR, so a
    // stale pointer is turned away there and nothing is written through it.
    if (v.flags != g_flagBitPattern) {
        out.kind = KIND_STRUCT;
        out.pObj = g_pGlobal;
    }
    // A pointer therefore passes one check: stamped while the marker is 0x100, it matches, the
    // marker becomes 0x110, and a second check of the same value finds it stale. A stale pointer
    // moves the marker on too.
    g_flagBitPattern += 16;
    return out;
}

// The object a scope -9 target value names; null after a report.
ZVObjectBase* TargetObject(VMExec* e, const VarRef& r, bool* ignored) {
    *ignored = false;
    const uint32_t k = KIND_OF(&r.target);
    // A number is looked up with self and other at hand, since the index may be relative to them.
    if (IsNumberKind(k)) {
        const int n = INT32_RValue(&r.target);
        ZVObjectBase* obj = ZVKTL_GetObject(VMAsInstance(e->pSelf), VMAsInstance(e->pOther), n);
        if (!obj) VMError(e, "Unable to find instance for object index %d", n);
        return obj;
    }
    if (k == KIND_STRING) {
        VMError(e, "Unable to use string \"%s\" as struct", RValueStringText(&r.target));
        return nullptr;
    }
    // The object pointer is handed back as it is, even if null, so callers must test the result.
    if (k == KIND_PTR || k == KIND_STRUCT) return r.target.pObj;
    char text[512];
    std::snprintf(text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.", "<unknown_object>", VarName(r.id),
                  r.id, r.index);
    if (k == KIND_UNDEFINED || k == KIND_UNSET) {
        // With bad references ignored no error is raised. The flag tells ReadVariable to deliver
        // undefined, which keeps this case apart from a null result that leaves the slot unset.
        if (g_fJSIgnoreBadRefs) {
            *ignored = true;
            return nullptr;
        }
        if (k == KIND_UNDEFINED)
            JSThrowTypeError(text);
        else
            JSThrowReferenceError(text);
        return nullptr;
    }
    ZVObjectBase* obj = ZVKTL_GetObject(VMAsInstance(e->pSelf), VMAsInstance(e->pOther), INT32_RValue(&r.target));
    if (!obj) VMError(e, "Unable to get object for index %d\n", INT32_RValue(&r.target));
    return obj;
}

// The name a scope -10 key stands for; false when it has none.
bool KeyName(const RValue& key, std::string* out) {
    // The converted text is a temporary that owns its string, so it is copied into `out` before
    // being freed. When the conversion yields no string, `out` keeps its former content.
    RValue text = Undefined();
    F_JS_ToString(&text, &key);
    const bool ok = KIND_OF(&text) == KIND_STRING;
    if (ok) *out = RValueStringText(&text);
    FREE_RValue(&text);
    return ok;
}

// Scope -13: argument `index` in the arguments object of the call whose
// locals lie `depth` - 1 steps up the scope chain; `owner` becomes what holds it.
RValue* EnclosingArgument(VMExec* e, int depth, int index, ZVObjectBase** owner = nullptr) {
    // Depth 1 means this execution's own locals, and depth 3 follows m_pPrev twice. From that
    // scope the path goes through the arguments record to its hidden elements, which are either an
    // array or an object store. A gap along the way gives null.
    ZVObjectBase* scope = e->pLocals;
    for (int i = 1; i < depth && scope; ++i) scope = scope->m_pPrev;
    if (!scope) return nullptr;
    RValue* record = scope->InternalReadZVVar(kVMArgumentsLocal);
    if (!record || KIND_OF(record) != KIND_STRUCT || !record->pObj) return nullptr;
    RValue* values = record->pObj->InternalReadZVVar(JS_HIDDEN_ELEMENTS_ID);
    if (!values) return nullptr;
    if (KIND_OF(values) == KIND_ARRAY && values->pRefArray) {
        RefDynamicArrayOfRValue* a = values->pRefArray;
        // The owner is set before the bounds test, so it can be filled in even when the result is
        // null.
        if (owner) *owner = a->m_holder;
        // The element may be written through what is returned.
        ArrayRenewStamp(a);
        return index >= 0 && index < a->m_length ? &a->m_items[index] : nullptr;
    }
    if (KIND_OF(values) == KIND_STRUCT && values->pObj) {
        ZVObjectBase* store = values->pObj;
        if (owner) *owner = store;
        // Elements up to the store's count exist: those not passed read as undefined.
        if (index >= 0 && uint32_t(index) < store->m_numVars) return store->InternalGetZVVar(index);
        // Past the count the lookup can come back empty, which callers treat as a missing
        // argument.
        return store->InternalReadZVVar(index);
    }
    return nullptr;
}

// An argument slot holds a value of the frame's own when a script call
// pushed it (tagged on the stack); the first frame of an execution has a
// bitwise copy of its caller's values instead (untagged), which only the
// caller may release.
bool OwnsArgument(const VMExec* e, const RValue* arg) {
    const auto* p = reinterpret_cast<const uint8_t*>(arg);
    // The range is tested first, so the tag is looked up just for addresses whose full 16 bytes
    // lie inside this execution's stack.
    return e->pTags && e->pStack && p >= e->pStack && p + 16 <= e->pStack + e->stackSize &&
           VMTagOf(e, p) == VMTAG_VALUE;
}

// Replaces an argument with a copy of `value`. The caller's value in a slot
// the frame does not own is left to the caller; the copy then becomes the
// frame's, released with its stack.
void OverwriteArgument(VMExec* e, RValue* arg, const RValue* value) {
    // In an owned slot COPY_RValue may release the old value as it overwrites it. In a slot that
    // is not owned that would drop a reference belonging to the caller, hence the separate path
    // below.
    if (OwnsArgument(e, arg)) {
        COPY_RValue(arg, value);
        return;
    }
    // The temporary starts as undefined because COPY_RValue treats its destination as an existing
    // value. It is then moved bitwise into the slot and not freed here, which hands its reference
    // to the slot.
    RValue copy;
    SET_UNDEFINED(&copy);
    COPY_RValue(&copy, value);
    const auto* p = reinterpret_cast<uint8_t*>(arg);
    if (e->pTags && e->pStack && p >= e->pStack && p + 16 <= e->pStack + e->stackSize)
        VMPutValue(e, reinterpret_cast<uint8_t*>(arg), copy);
    else
        *arg = copy;
}

// The result tells whether the read itself failed, not whether a value was found. Several scopes
// return true and leave the slot untouched; PushVariable then sees KIND_UNSET and reports it. The
// slot must therefore come in as Unset().
bool ReadVariable(VMExec* e, VarRef& r, RValue* slot) {
    ZVObjectBase* self = e->pSelf;
    switch (r.code) {
        case -1:
        case -2:
            return Variable_GetValue_Direct(r.code == -1 ? self : e->pOther, r.id, r.index, slot, r.prepare, false);
        case -5:
            return Variable_Global_GetVar(r.id, r.index, slot, r.prepare, false);
        case -6:
            // Three places are tried in order: a declared global, a built-in variable by its id
            // range, and then a variable of self. StoreVariable uses the same order for this
            // scope, so reads and writes meet at the same variable.
            if (Variable_Global_Declared(r.id)) return Variable_Global_GetVar(r.id, r.index, slot, r.prepare, false);
            if (r.id >= g_nStartGlobalVariables && r.id <= 9999) {
                // The id is compared with the table size before the table is indexed, since the id
                // range tested above reaches 9999 whatever the size of the table.
                if (r.id >= builtin_numb || !builtin_variables[r.id].f_getroutine) return false;
                return builtin_variables[r.id].f_getroutine(VMAsInstance(self), r.index, slot);
            }
            return Variable_GetValue_Direct(self, r.id, r.index, slot, r.prepare, false);
        case -7: {
            ZVObjectBase* locals = e->pLocals;
            if (!locals) return true;
            // A read ahead of a write takes the cell the way stores do, through InternalGetZVVar;
            // a plain read uses the lookup that can return null.
            RValue* cell = r.prepare ? locals->InternalGetZVVar(r.id) : locals->InternalReadZVVar(r.id);
            if (!cell) return true;
            // An element write needs an array to write into, so another kind of value is replaced
            // by an empty array. The cell gets its own reference through COPY_RValue, and the
            // temporary's reference is dropped afterwards.
            if (r.prepare && KIND_OF(cell) != KIND_ARRAY) {
                RValue fresh = Undefined();
                fresh.pRefArray = ARRAY_RefAlloc();
                fresh.kind = KIND_ARRAY;
                fresh.pRefArray->m_owner = locals;
                // The locals are the current context while their cell is changed, and the pop
                // below has to match this push.
                PushContextStack(locals);
                COPY_RValue(cell, &fresh);
                PopContextStack(1);
                FREE_RValue(&fresh);
            }
            // Returns true with the slot still unset, so that the caller gives the message about
            // reading before setting.
            if (KIND_OF(cell) == KIND_UNSET) return true;
            return GET_RValue(slot, cell, locals, r.index, r.prepare, false);
        }
        case -8: {
            // Ids from 100000 up are looked for in the locals first. If the cell is missing or
            // unset, or the read from it fails, the lookup goes on to self.
            if (r.id >= 100000 && e->pLocals) {
                RValue* cell = e->pLocals->InternalReadZVVar(r.id);
                if (cell && KIND_OF(cell) != KIND_UNSET &&
                    GET_RValue(slot, cell, e->pLocals, r.index, r.prepare, false))
                    return true;
            }
            return Variable_GetValue_Direct(self, r.id, r.index, slot, r.prepare, false);
        }
        case -9: {
            bool ignored;
            ZVObjectBase* obj = TargetObject(e, r, &ignored);
            if (ignored) {
                *slot = Undefined();
                return true;
            }
            // The slot is left unset here, which PushVariable picks up.
            if (!obj) return true;
            return Variable_GetValue_Direct(obj, r.id, r.index, slot, r.prepare, false);
        }
        case -10: {
            const uint32_t ck = KIND_OF(&r.container);
            char text[512];
            std::snprintf(text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.", "<unknown_object>",
                          VarName(r.id), r.id, r.index);
            if (ck == KIND_ARRAY) {
                const double k = REAL_RValue(&r.key);
                GET_RValue(slot, &r.container, nullptr, DoubleToInt32Trunc(k), false, false);
            } else if ((ck == KIND_STRUCT || ck == KIND_PTR) && r.container.pObj) {
                ZVObjectBase* obj = r.container.pObj;
                // Array objects take the key as a value through JSArrayGet. Other objects need it
                // as text, and when the key has no text form the slot stays unset and becomes
                // undefined below.
                if (obj->m_className && std::strcmp(obj->m_className, "Array") == 0) {
                    JSArrayGet(&r.container, &r.key, slot);
                } else {
                    std::string name;
                    if (KeyName(r.key, &name)) F_JS_Object_Get(obj, slot, name.c_str());
                }
            } else if (ck == KIND_UNSET) {
                JSThrowReferenceError(text);
                return true;
            } else {
                JSThrowTypeError(text);
                return true;
            }
            // A missing member or element reads as undefined in this scope, so it must not reach
            // the caller as an unset slot.
            if (KIND_OF(slot) == KIND_UNSET) *slot = Undefined();
            // Both values came off the stack in DecodeRef and nothing else releases them on this
            // path. They go last because the lookup above still needs them.
            FREE_RValue(&r.container);
            FREE_RValue(&r.key);
            return true;
        }
        case -13: {
            // The id packs two bytes: 0x0203 means index 3 at depth 2, found one step up the scope
            // chain. Depth 0 is the current call and uses the Argument array directly.
            const int index = r.id & 0xFF;
            const int depth = (r.id >> 8) & 0xFF;
            if (depth == 0) {
                if (index < g_ArgumentCount && Argument) COPY_RValue(slot, &Argument[index]);
                return true;
            }
            if (RValue* arg = EnclosingArgument(e, depth, index)) COPY_RValue(slot, arg);
            return true;
        }
        case -14:
            return true;
        case -15: {
            // The first id past the start stands for the argument list, and the index picks the
            // argument. The ids after it name single arguments: start + 2 is argument 0 and start
            // + 4 is argument 2, with the index left over for an element inside that argument.
            if (r.id <= g_nStartGlobalVariables) return true;
            int number;
            int index = ARRAY_INDEX_NONE;
            if (r.id == g_nStartGlobalVariables + 1) {
                number = r.index;
            } else {
                number = r.id - g_nStartGlobalVariables - 2;
                index = r.index;
            }
            // An argument that was not passed reads as undefined and not as an unset variable, so
            // no error follows.
            if (number >= 0 && number < g_ArgumentCount && Argument) {
                *slot = Undefined();
                return GET_RValue(slot, &Argument[number], nullptr, index, false, false);
            }
            *slot = Undefined();
            return true;
        }
        case -16: {
            if (!e->pCCode) return true;
            return Variable_GetValue_Direct(e->pCCode->GetStatic(), r.id, r.index, slot, r.prepare, false);
        }
        case -4:
            g_fInstanceNotFound = 1;
            return true;
        default: {
            const VMWorldAccess& w = VM_GetWorldAccess();
            // Remaining codes are resolved by the world hook. With no hook installed the read
            // counts as failed.
            const bool ok = w.getValue && w.getValue(r.code, r.id, r.index, slot, r.prepare, false);
            if (!ok && !g_fIndexOutOfRange && g_fInstanceNotFound) {
                VMError(e, "Unable to find any instance for object index '%d' name '%s'", r.code,
                        ObjectName(e, r.code, r.id));
                return true;
            }
            return ok;
        }
    }
}

void DebugPrint(const char* prefix, const RValue& v) {
    ValueTextBuffer text;
    text.Append(&v);
    dbg_csol.Output("%s%s\n", prefix, text.Text());
}

// Replaces the reference's items by the 16-byte value they name. A reference with an index and a
// scope code frees 8 bytes and then takes 16, so sp ends 8 lower. The items were copied into `r`
// first, because the result may overwrite their place.
uint8_t* PushVariable(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* e) {
    VarRef r;
    sp = DecodeRef(word, sp, operand, r);
    sp -= 16;
    RValue slot = Unset();
    // Both flags are global and may still be set from an earlier access. They choose the error
    // text below, so they have to start clear.
    g_fInstanceNotFound = 0;
    g_fIndexOutOfRange = 0;
    if (g_fVMDebug)
        dbg_csol.Output("getting variable oind=%d, varind=%d, arrind=%d - global=(%d)(%d) - prepareArray=%d\n", r.code,
                        r.id, r.index, r.code == -5, Variable_Global_Declared(r.id), r.prepare);
    const bool ok = ReadVariable(e, r, &slot);
    // The value goes onto the stack before errors are looked at, so the returned sp points at a
    // filled slot on the error paths as well.
    VMPutValue(e, sp, slot);
    if (KIND_OF(&slot) == KIND_UNSET) {
        VMError(e, "Variable %s.%s(%d, %d) not set before reading it.", ObjectName(e, r.code, r.id), VarName(r.id),
                r.id, r.index);
        return sp;
    }
    if (!ok) {
        if (g_fIndexOutOfRange)
            VMError(e, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                    g_nIndexOutOfRange1, g_nMaxIndexRange1, r.code, VarName(r.id), r.id, r.index);
        else if (g_fInstanceNotFound)
            VMError(e, "Unable to find any instance for object index '%d' name '%s'", r.code,
                    ObjectName(e, r.code, r.id));
        else
            VMError(e, "Push :: Execution Error - Variable Get %d.%s(%d, %d)",
                    r.code == -1 ? InstanceIdOf(e->pSelf) : r.code, VarName(r.id), r.id, r.index);
        return sp;
    }
    if (g_fVMDebug) {
        char prefix[256];
        std::snprintf(prefix, sizeof prefix, "%s(%d)(%08x) == ", VarName(r.id), r.id, unsigned(r.index));
        DebugPrint(prefix, slot);
    }
    return sp;
}

}  // namespace

// ---- pushes -------------------------------------------------------------------------------------

VM_HANDLER(DoPush) {
    // The type in the word fixes the room taken: 4 bytes for int, float, bool and short, 8 for
    // double, long and string, 16 for a variable. Handlers that pop must use the same sizes.
    const int type = VMType1(word);
    if (type == VMT_VARIABLE) return PushVariable(word, sp, operand, exec);
    // The flag is read once, so that the push and the pop of the context stay paired even if it
    // changes in between.
    const bool held = g_fGarbageCollection;
    if (held) PushContextStack(nullptr);
    switch (type) {
        // The operand's bits are moved unchanged, so one case serves both 8-byte types; the 4-byte
        // case below works the same way.
        case VMT_DOUBLE:
        case VMT_LONG:
            sp -= 8;
            VMPut<uint64_t>(exec, sp, VMLoad<uint64_t>(operand));
            break;
        case VMT_FLOAT:
        case VMT_INT:
        case VMT_BOOL:
            sp -= 4;
            VMPut<uint32_t>(exec, sp, VMLoad<uint32_t>(operand));
            break;
        case VMT_STRING: {
            const int index = VMLoad<int32_t>(operand);
            const VMWorldAccess& w = VM_GetWorldAccess();
            const char* text = w.constantString ? w.constantString(index) : nullptr;
            if (!text) {
                // This early exit skips the common end of the function and has to take the context
                // off itself. sp has not moved yet, so no string slot is left without a string.
                if (held) PopContextStack(1);
                VMError(exec, "Push :: Execution Error - no string %d in the string table", index);
                return sp;
            }
            sp -= 8;
            VMPutString(exec, sp, VMNewString(text));
            break;
        }
        case VMT_PATCHSTRING: {
            const int index = VMLoad<int32_t>(operand);
            sp -= 8;
            // An index outside the table pushes a null string and reports nothing, unlike
            // VMT_STRING. Code that takes strings from the stack has to allow for null, as DoDup
            // does.
            const char* text = index >= 0 && index < g_nDebugPatchStrings && g_ppDebugPatchStrings
                                   ? g_ppDebugPatchStrings[index]
                                   : nullptr;
            VMPutString(exec, sp, text ? VMNewString(text) : nullptr);
            break;
        }
        // A short has no operand: its value sits in the word itself and is widened to a 4-byte int
        // on the stack.
        case VMT_SHORT:
            sp -= 4;
            VMPut<int32_t>(exec, sp, VMImmediate(word));
            break;
        default:
            break;
    }
    if (held) PopContextStack(1);
    return sp;
}

VM_HANDLER(DoPushImmediate) {
    (void)operand;
    // Gives the same result as the VMT_SHORT case of DoPush, without the choice by type and
    // without a context push.
    sp -= 4;
    VMPut<int32_t>(exec, sp, VMImmediate(word));
    return sp;
}

VM_HANDLER(DoPushLocal) {
    (void)word;
    // Just the id is taken from the reference; scope and index bits are masked off, so this form
    // reads whole locals and removes nothing from the stack.
    const int id = int(VMLoad<uint32_t>(operand) & 0x07FFFFFFu);
    sp -= 16;
    RValue slot = Unset();
    // Without locals, or without a cell for the id, the slot stays unset and the report below
    // follows. COPY_RValue gives the stack its own copy of the value.
    if (exec->pLocals)
        if (RValue* cell = exec->pLocals->InternalReadZVVar(id)) COPY_RValue(&slot, cell);
    VMPutValue(exec, sp, slot);
    if (KIND_OF(&slot) == KIND_UNSET)
        VMError(exec, "local variable %s(%d) not set before reading it.", VarName(id), id);
    return sp;
}

VM_HANDLER(DoPushGlobal) {
    (void)word;
    const int id = int(VMLoad<uint32_t>(operand) & 0x07FFFFFFu);
    sp -= 16;
    RValue slot = Unset();
    // Works like DoPushLocal but on the global object. The unset slot is still stored before the
    // report, so sp points at a filled slot.
    if (g_pGlobal)
        if (RValue* cell = g_pGlobal->InternalReadZVVar(id)) COPY_RValue(&slot, cell);
    VMPutValue(exec, sp, slot);
    if (KIND_OF(&slot) == KIND_UNSET)
        VMError(exec, "global variable name '%s' index (%d) not set before reading it.", VarName(id), id);
    return sp;
}

VM_HANDLER(DoPushBuiltin) {
    (void)word;
    const int id = int(VMLoad<uint32_t>(operand) & 0x07FFFFFFu);
    // The mask keeps the id from being negative, so an upper bound is enough. The test comes
    // before sp moves, and a refused id leaves the stack as it was.
    if (id >= builtin_numb) {
        VMError(exec, "DoPushBuiltin :: variable index is out of range %d max is %d", id, builtin_numb);
        return sp;
    }
    sp -= 16;
    RValue slot;
    slot.v64 = 0;
    slot.flags = 0;
    // The number 0 is the result when self is not an instance or the variable has no getter; no
    // error is raised in that case.
    slot.kind = KIND_NUMBER;
    if (exec->pSelf && exec->pSelf->m_kind == OBJECT_KIND_INSTANCE && builtin_variables[id].f_getroutine)
        builtin_variables[id].f_getroutine(VMAsInstance(exec->pSelf), ARRAY_INDEX_NONE, &slot);
    VMPutValue(exec, sp, slot);
    return sp;
}

// ---- pops -------------------------------------------------------------------------------------------

namespace {

// The stack value of a type as a variable; false for types that make none.
bool AsVariable(int type, const uint8_t* p, RValue* out) {
    *out = Undefined();
    // Float and short are among the types that end in the default case, which DoPop reports as an
    // error.
    switch (type) {
        case VMT_DOUBLE:
            out->val = VMLoad<double>(p);
            out->kind = KIND_NUMBER;
            return true;
        case VMT_INT:
            // Ints become numbers held as doubles, which represent every 32-bit int exactly. A
            // long keeps its own 64-bit kind below, since a double cannot hold all of its values.
            out->val = VMLoad<int32_t>(p);
            out->kind = KIND_NUMBER;
            return true;
        case VMT_LONG:
            out->v64 = VMLoad<int64_t>(p);
            out->kind = KIND_INT64;
            return true;
        case VMT_BOOL:
            // Whatever nonzero int lies on the stack becomes exactly 1.0.
            out->val = VMLoad<int32_t>(p) ? 1.0 : 0.0;
            out->kind = KIND_BOOL;
            return true;
        case VMT_STRING:
            // The string pointer is taken over without adding a reference. The stack's reference
            // passes to `out`, and DoPop gives it up when it frees the value.
            out->pRefString = VMLoad<RefString*>(p);
            out->kind = KIND_STRING;
            return true;
        case VMT_VARIABLE:
            *out = VMLoadValue(p);
            return true;
        default:
            return false;
    }
}

// Returns false when the store failed and DoPop should say so, and true when it worked or was
// already reported or deliberately dropped here. The value stays the caller's to free. A delete of
// a local is the one case that moves `sp`, to push its result.
bool StoreVariable(VMExec* e, VarRef& r, RValue* value, bool isDelete, uint8_t** sp) {
    ZVObjectBase* self = e->pSelf;
    switch (r.code) {
        case -1:
        case -2:
            return Variable_SetValue_Direct(r.code == -1 ? self : e->pOther, r.id, r.index, value);
        case -5:
            Variable_Global_SetVar(r.id, r.index, value);
            return true;
        case -6:
            if (Variable_Global_Declared(r.id)) {
                Variable_Global_SetVar(r.id, r.index, value);
                return true;
            }
            if (r.id >= g_nStartGlobalVariables && r.id <= 9999) {
                // A built-in variable takes a write when it is marked settable and has a setter;
                // otherwise the error is raised here and true keeps DoPop from adding its own.
                if (r.id < builtin_numb && builtin_variables[r.id].f_canset && builtin_variables[r.id].f_setroutine)
                    return builtin_variables[r.id].f_setroutine(VMAsInstance(self), r.index, value);
                VMError(e, "unable to set built in variable %s\n", VarName(r.id));
                return true;
            }
            return Variable_SetValue_Direct(self, r.id, r.index, value);
        case -7: {
            ZVObjectBase* locals = e->pLocals;
            // The cell is not removed. The answer is pushed as a bool: 1.0 if locals exist and the
            // cell is absent or undefined, 0.0 if it holds another value or there are no locals.
            if (isDelete) {
                const RValue* cell = locals ? locals->InternalReadZVVar(r.id) : nullptr;
                RValue b = Undefined();
                b.kind = KIND_BOOL;
                b.val = locals && (!cell || KIND_OF(cell) == KIND_UNDEFINED) ? 1.0 : 0.0;
                *sp -= 16;
                VMPutValue(e, *sp, b);
                return true;
            }
            if (!locals) return true;
            RValue* cell = locals->InternalGetZVVar(r.id);
            PushContextStack(locals);
            // The index decides between replacing the whole cell and one element of it, and the
            // locals are the context during the store because the cell belongs to them.
            SET_RValue(cell, value, locals, r.index);
            PopContextStack(1);
            return true;
        }
        case -8:
            if (Variable_Global_Declared(r.id)) {
                Variable_Global_SetVar(r.id, r.index, value);
                return true;
            }
            return Variable_SetValue_Direct(self, r.id, r.index, value);
        case -9: {
            const uint32_t k = KIND_OF(&r.target);
            if (isDelete && k == KIND_UNSET) {
                JSThrowReferenceError("Cannot find variable to delete");
                return true;
            }
            // A numeric target goes to the world hook as a number, without first being resolved to
            // an object as TargetObject does for reads.
            if (IsNumberKind(k)) {
                const VMWorldAccess& w = VM_GetWorldAccess();
                return w.setValue && w.setValue(INT32_RValue(&r.target), r.id, r.index, value);
            }
            if ((k == KIND_PTR || k == KIND_STRUCT) && r.target.pObj)
                return Variable_SetValue_Direct(r.target.pObj, r.id, r.index, value);
            // When bad references are ignored the write is dropped silently, and true is returned
            // so that DoPop does not report a failed store.
            if (!g_fJSIgnoreBadRefs) {
                char text[512];
                std::snprintf(text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.", "<unknown_object>",
                              VarName(r.id), r.id, r.index);
                JSThrowTypeError(text);
            }
            return true;
        }
        case -10: {
            const uint32_t ck = KIND_OF(&r.container);
            if (isDelete && ck == KIND_UNSET) {
                JSThrowReferenceError("Cannot find variable to delete");
                return true;
            }
            bool ok = true;
            if ((ck == KIND_STRUCT || ck == KIND_PTR) && r.container.pObj) {
                ZVObjectBase* obj = r.container.pObj;
                std::string name;
                // Object members are reached by name, so a key without a text form ends the store
                // before the object is touched.
                if (!KeyName(r.key, &name)) {
                    VMError(e, "could not convert array-style access key to a string");
                    return true;
                }
                // The outcome of the deletion goes into a temporary and is freed; in this scope
                // nothing is pushed for it.
                if (isDelete) {
                    RValue out = Undefined();
                    JS_DeleteProperty(obj, &out, name.c_str(), false);
                    FREE_RValue(&out);
                } else {
                    // An existing accessor member must have its setter called. The member is
                    // looked up first to tell that case from a plain property, which JS_Object_Put
                    // writes.
                    RValue* member = obj->FindValue(name.c_str());
                    if (member && KIND_OF(member) == KIND_STRUCT && member->pObj &&
                        member->pObj->m_kind == OBJECT_KIND_ACCESSOR)
                        Call_Accessor_Set(obj, value, member);
                    else
                        JS_Object_Put(obj, value, name.c_str(), false);
                }
            } else if (ck == KIND_ARRAY) {
                SET_RValue(&r.container, value, nullptr, DoubleToInt32Trunc(REAL_RValue(&r.key)));
            } else if (!g_fJSIgnoreBadRefs) {
                std::string key;
                KeyName(r.key, &key);
                char text[512];
                std::snprintf(text, sizeof text, "Variable %s[%s](%d, %d) cannot be resolved.", "<unknown_object>",
                              key.c_str(), r.id, r.index);
                JSThrowTypeError(text);
                return true;
            }
            FREE_RValue(&r.container);
            FREE_RValue(&r.key);
            return ok;
        }
        case -13: {
            const int index = r.id & 0xFF;
            const int depth = (r.id >> 8) & 0xFF;
            if (depth == 0) {
                // A write does not lengthen the argument list: an index at or past g_ArgumentCount
                // fails, and DoPop raises the error.
                if (index >= g_ArgumentCount || !Argument) return false;
                OverwriteArgument(e, &Argument[index], value);
                return true;
            }
            ZVObjectBase* owner = nullptr;
            RValue* arg = EnclosingArgument(e, depth, index, &owner);
            if (!arg) {
                VMError(e, "Unable to find any instance for argument scope '%d / %d'", depth, index);
                return true;
            }
            // The copied value now belongs to the object that holds the arguments, so that holder,
            // not the current frame, is the context for the write.
            PushContextStack(owner);
            COPY_RValue(arg, value);
            PopContextStack(1);
            return true;
        }
        case -15: {
            // The id is split into argument number and element index just as in ReadVariable; the
            // two must stay in step, or a write would land on a different argument than a read.
            if (r.id <= g_nStartGlobalVariables) return false;
            int number;
            int index = ARRAY_INDEX_NONE;
            if (r.id == g_nStartGlobalVariables + 1) {
                number = r.index;
            } else {
                number = r.id - g_nStartGlobalVariables - 2;
                index = r.index;
            }
            if (number < 0 || number >= g_ArgumentCount || !Argument) return false;
            RValue* arg = &Argument[number];
            // Replacing a whole argument has to respect who owns the slot, which OverwriteArgument
            // settles. An element store works inside the value that is already there.
            if (index == ARRAY_INDEX_NONE) {
                OverwriteArgument(e, arg, value);
                return true;
            }
            // An element store may replace a string argument by an array: the
            // string shares its reference with the caller's value.
            if (KIND_OF(arg) == KIND_STRING && arg->pRefString) arg->pRefString->inc();
            SET_RValue(arg, value, nullptr, index);
            return true;
        }
        case -16: {
            if (!e->pCCode) return false;
            ZVObjectBase* st = e->pCCode->GetStatic();
            // An existing static cell is set in place with the static object as context; an id
            // without a cell goes through the general setter.
            if (RValue* cell = st->InternalReadZVVar(r.id)) {
                PushContextStack(st);
                SET_RValue(cell, value, st, r.index);
                PopContextStack(1);
                return true;
            }
            return Variable_SetValue_Direct(st, r.id, r.index, value);
        }
        default:
            // Codes from 0 up are object indexes for the world hook. A negative code that no case
            // above handles is reported here.
            if (r.code >= 0) {
                const VMWorldAccess& w = VM_GetWorldAccess();
                return w.setValue && w.setValue(r.code, r.id, r.index, value);
            }
            VMError(e, "Pop :: Execution Error - Variable references invalid object (%d).%s", r.code, VarName(r.id));
            return true;
    }
}

// Moves the top element of the word's second type up past `n` bytes of
// elements, then drops the word's count of bytes.
uint8_t* Shuffle(VMExec* e, uint32_t word, uint8_t* sp) {
    // Example with a variable as second type and both count bytes 2: the stack is V (16 bytes),
    // then A (8 bytes). The rotation makes it A, V, and dropping 8 bytes leaves V on top. Items
    // were moved, not copied, so V keeps its single reference.
    const int s = ParamSizeOnStack(VMType2(word));
    // The count byte is signed and counts 4-byte units. When it is zero or negative no rotation
    // takes place, and just the drop below is applied.
    const int n = 4 * int(int8_t(word & 0xFF));
    if (s > 0 && n > 0) VMRotateStack(e, sp, sp + s, sp + s + n);
    return sp + 4 * int(int8_t((word >> 8) & 0xFF));
}

}  // namespace

VM_HANDLER(DoPop) {
    const int t1 = VMType1(word);
    const int t2 = VMType2(word);
    if (t1 == VMT_SHORT) return Shuffle(exec, word, sp);
    if (t1 != VMT_INT && t1 != VMT_VARIABLE) {
        VMError(exec, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    // A delete has no value on the stack, so after the reference nothing more is taken off.
    const bool isDelete = t1 == VMT_VARIABLE && t2 == VMT_DELETE;
    RValue value = Undefined();
    uint8_t* p = sp;
    if (t1 == VMT_INT) {
        // The value lies on top, the reference's items below it.
        if (!AsVariable(t2, p, &value)) {
            VMError(exec, "Pop :: Execution Engine");
            return sp;
        }
        p += ParamSizeOnStack(t2);
    }
    // The first type sets the stack order. For VMT_INT the value has been taken already and the
    // reference is next; for VMT_VARIABLE the reference comes first and the value is loaded after
    // it.
    VarRef r;
    p = DecodeRef(word, p, operand, r);
    if (r.prepare) value.flags &= ~2u;
    if (t1 == VMT_VARIABLE && !isDelete) {
        if (!AsVariable(t2, p, &value)) {
            VMError(exec, "Pop :: Execution Engine");
            return sp;
        }
        p += ParamSizeOnStack(t2);
        // Repeated here because AsVariable has just filled `value` anew, so the clearing done
        // after DecodeRef does not cover it.
        if (r.prepare) value.flags &= ~2u;
    }
    // Points past everything consumed. StoreVariable may lower it again to push the outcome of a
    // delete.
    uint8_t* resultSp = p;
    // Cleared so that a range error from an earlier access does not choose the wrong message if
    // this store fails.
    g_fIndexOutOfRange = 0;
    const bool ok = StoreVariable(exec, r, &value, isDelete, &resultSp);
    if (!ok) {
        if (g_fIndexOutOfRange)
            VMError(exec, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                    g_nIndexOutOfRange1, g_nMaxIndexRange1, r.code, VarName(r.id), r.id, r.index);
        else if (g_nManagedObjectGuard > 0)
            VMError(exec, "Pop :: Execution Error - Variable set failed %s. %s", VarName(r.id),
                    g_managedObjectGuardError ? g_managedObjectGuardError : "");
        else
            VMError(exec, "Pop :: Execution Error - Variable set failed %s - read only variable?", VarName(r.id));
    }
    if (g_fVMDebug && exec->pName) {
        char prefix[256];
        std::snprintf(prefix, sizeof prefix, "%s == ", VarName(r.id));
        DebugPrint(prefix, value);
    }
    // The store made its own copy where it needed one, so the reference taken from the stack ends
    // here. It must come after the debug output, which still reads the value.
    FREE_RValue(&value);
    return resultSp;
}

VM_HANDLER(DoPopLocalVariable) {
    (void)word;
    const uint32_t ref = VMLoad<uint32_t>(operand);
    const int id = int(ref & 0x07FFFFFFu);
    int index = ARRAY_INDEX_NONE;
    // A clear top bit means an index lies on top of the stack, above the scope word and the value.
    if (!(ref & 0x80000000u)) {
        index = VMLoad<int32_t>(sp);
        sp += 4;
    }
    // The scope word is skipped unread because the target is the locals in any case. With an
    // index, a scope word and the value, 4 + 4 + 16 = 24 bytes come off.
    if (!(ref & 0x20000000u)) sp += 4;
    RValue value = VMLoadValue(sp);
    sp += 16;
    // Without locals nothing is stored, but the value is still taken off and freed below.
    if (ZVObjectBase* locals = exec->pLocals) {
        RValue* cell = locals->InternalGetZVVar(id);
        PushContextStack(locals);
        SET_RValue(cell, &value, locals, index);
        PopContextStack(1);
    }
    FREE_RValue(&value);
    return sp;
}

VM_HANDLER(DoPopNull) {
    // Words with a top byte of 0xFF belong to the break instruction and are passed on before their
    // type bits are read as those of a pop.
    if (word >= 0xFF000000u) return DoBreak(word, sp, operand, exec);
    switch (VMType1(word)) {
        case VMT_DOUBLE:
        case VMT_LONG:
            return sp + 8;
        case VMT_FLOAT:
        case VMT_INT:
        case VMT_BOOL:
            return sp + 4;
        case VMT_VARIABLE: {
            RValue v = VMLoadValue(sp);
            // sp is returned unmoved after this error, so the slot still counts as part of the
            // stack.
            if (KIND_OF(&v) == KIND_UNSET) {
                JSThrowReferenceError("DoPopNull : Could not find variable");
                return sp;
            }
            FREE_RValue(&v);
            return sp + 16;
        }
        case VMT_STRING:
            // A string slot holds a counted reference, so moving sp alone would leak it; the plain
            // 4-byte and 8-byte types need no release.
            VMReleaseString(VMLoad<RefString*>(sp));
            return sp + 8;
        default:
            return sp;
    }
}

// ---- duplicates -----------------------------------------------------------------------------------

VM_HANDLER(DoDup) {
    (void)operand;
    const int type = VMType1(word);
    const uint32_t imm = word & 0xFFFF;
    // Bit 0x8000 separates two modes: clear duplicates the top elements, set swaps two groups of
    // elements without changing sp.
    if (!(imm & 0x8000)) {
        if (type > 6) return sp;
        const int size = ParamSizeOnStack(type);
        // The immediate holds the count less one. With an int type and immediate 1, two elements
        // of 4 bytes are doubled: a, b becomes a, b, a, b, and sp drops by 8.
        const int count = int(imm & 0x7FFF) + 1;
        // The copies need their room before anything is written.
        sp = CheckForStackResize(sp, exec, 16384, count * size);
        uint8_t* dst = sp - count * size;
        VMMoveStack(exec, dst, sp, count * size);
        for (int i = 0; i < count; ++i) {
            uint8_t* p = dst + i * size;
            // The move copied raw bits, so both halves now name the same strings and objects. The
            // lower half is given values of its own, since otherwise popping both halves would
            // release one reference twice.
            if (type == VMT_VARIABLE) {
                RValue original = VMLoadValue(p);
                RValue copy = Undefined();
                COPY_RValue(&copy, &original);
                VMPutValue(exec, p, copy);
            } else if (type == VMT_STRING) {
                RefString* s = VMLoad<RefString*>(p);
                VMPutString(exec, p, s ? VMNewString(s->get()) : nullptr);
            }
        }
        return dst;
    }
    if (((word >> 16) & 0xFF) > 15) return sp;
    // Low 11 bits give n and the next 4 give m: for 0x8802, n is 2 and m is 1. For ints a, b, c
    // with a on top, the top n elements then go below the next m, leaving c, a, b.
    const int n = int(imm & 0x7FF);
    const int m = int((imm >> 11) & 0xF);
    switch (type) {
        case VMT_INT:
            VMRotateStack(exec, sp, sp + n * 4, sp + (n + m) * 4);
            return sp;
        case VMT_VARIABLE:
            VMRotateStack(exec, sp, sp + n * 16, sp + (n + m) * 16);
            return sp;
        case VMT_SHORT:
            // Here the split lies after m elements, the reverse of the variable case. With n = 2
            // and m = 1 the values a, b, c become b, c, a.
            VMRotateStack(exec, sp, sp + m * 16, sp + (n + m) * 16);
            return sp;
        case VMT_DOUBLE:
        case VMT_FLOAT:
        case VMT_LONG:
        case VMT_BOOL:
        case VMT_STRING:
            VMError(exec, "Argument type %d currently unhandled by DoDup swap mode", type);
            return sp;
        default:
            return sp;
    }
}

// ---- branches -------------------------------------------------------------------------------------------

VM_HANDLER(DoBranch) {
    (void)operand;
    // The distance counts 4-byte words from the branch instruction itself and not from the one
    // after it: a branch at offset 40 with distance 3 goes to 52.
    VMJumpTo(exec, exec->prevoffs + 4 * VMJumpWords(word));
    return sp;
}

VM_HANDLER(DoBranchTrue) {
    (void)operand;
    const int32_t b = VMLoad<int32_t>(sp);
    // The condition leaves the stack whether or not the jump is taken, so both paths go on with
    // the same depth. When it is zero, execution continues at the offset already set.
    if (b != 0) VMJumpTo(exec, exec->prevoffs + 4 * VMJumpWords(word));
    return sp + 4;
}

VM_HANDLER(DoBranchFalse) {
    (void)operand;
    const int32_t b = VMLoad<int32_t>(sp);
    // Mirror of DoBranchTrue: zero jumps, and the 4-byte condition is dropped either way.
    if (b == 0) VMJumpTo(exec, exec->prevoffs + 4 * VMJumpWords(word));
    return sp + 4;
}

// ---- the break instruction ---------------------------------------------------------------------------------

namespace {

// Runs the instruction that the breakpoint word covers. The covered words are put back, the
// debugger gets its turn, the real instruction is carried out once from here, and the breakpoints
// are written again. Writing them earlier would make the fetch below read the break word.
uint8_t* BreakpointStop(uint32_t word, uint8_t* sp, VMExec* e) {
    const VMDebuggerHooks& hooks = VMDebugger();
    uint8_t* const at = e->pCode + e->prevoffs;
    bool stop = true;
    // A single-step word stops without a condition being looked up. At a breakpoint the condition
    // decides by a result above 0.5; with no evaluator installed the 1.0 makes it stop, and active
    // single stepping stops regardless.
    if (word != VM_SINGLESTEP_WORD) {
        if (VMBreakpoint* b = VM::GetBreakpoint(at); b && b->condition) {
            const double r =
                hooks.executeBreakCondition ? hooks.executeBreakCondition(b->condition, b->conditionSize) : 1.0;
            stop = r > 0.5 || g_DoSingleStep;
        }
    }
    if (stop && hooks.pauseProfiler) hooks.pauseProfiler();
    // Back to the real instruction.
    e->offs = e->prevoffs;
    VM::ClearBreakpointsFromMemory();
    if (stop && hooks.connected && hooks.connected() && hooks.messageLoop) hooks.messageLoop();
    // Fetched after the message loop and through the current offset, so the instruction carried
    // out is the one at e->offs at that moment.
    const uint32_t real = VMLoad<uint32_t>(e->pCode + e->offs);
    // Offsets and instruction number are brought to where they would be for a normal fetch. Branch
    // handlers compute their target from prevoffs, and the next fetch starts at offs.
    e->prevoffs = e->offs;
    e->offs += VMInstructionLength(real);
    if (e->pIndices) e->instructionNumber = e->pIndices[e->prevoffs >> 2] + 1;
    VMHandler h = g_instructions[(real >> 24) & 31];
    // A breakpoint word still in memory (restored above) cannot come back here.
    sp = real >= 0xFF000000u ? sp : h(real, sp, e->pCode + e->prevoffs + 4, e);
    // The handler may have run another execution in the meantime, so the current one is set again.
    g_pCurrentExec = e;
    if (!g_DebuggerRestartingGame) VM::WriteBreakpointsToMemory();
    return sp;
}

RValue* ElementOf(RValue& container) {
    // A pointer value leads to the cell it addresses; another value is its own cell. In that
    // second case the result points into the argument, so it is valid just as long as the caller's
    // variable lives.
    if (KIND_OF(&container) == KIND_PTR && container.ptr) return static_cast<RValue*>(container.ptr);
    return &container;
}

}  // namespace

VM_HANDLER(DoBreak) {
    const uint16_t op = uint16_t(word & 0xFFFF);
    switch (op) {
        case 0:
            return BreakpointStop(word, sp, exec);
        case 0xFFFF: {
            // The index is merely inspected and stays on the stack for the operation that uses it.
            // Accepted values run from 0 to 31999.
            const int32_t i = VMLoad<int32_t>(sp);
            if (i < 0)
                VMError(exec, "Array index must be positive");
            else if (i >= 32000)
                VMError(exec, "Array index must be < %d", 32000);
            return sp;
        }
        case 0xFFFE: {
            // The 4-byte index lies on top of the 16-byte container. The element read takes the
            // container's place, so sp rises by 4 in all.
            const int32_t index = VMLoad<int32_t>(sp);
            RValue container = CheckedPointer(VMLoadValue(sp + 4));
            sp += 4;
            RValue slot = Undefined();
            g_fIndexOutOfRange = 0;
            const bool ok = GET_RValue(&slot, ElementOf(container), nullptr, index, false, false);
            // The element has been read into `slot` by now, so the container can go before its
            // stack place is overwritten.
            FREE_RValue(&container);
            VMPutValue(exec, sp, slot);
            if (!ok && g_fIndexOutOfRange)
                VMError(exec, "Variable Index [%d] out of range [%d]", g_nIndexOutOfRange1, g_nMaxIndexRange1);
            return sp;
        }
        case 0xFFFD: {
            // Three items are consumed: the index at 0, the container at 4 and the value at 20,
            // which makes 36 bytes. The value is released through its slot address, which is why
            // that address is kept when sp moves past it.
            const int32_t index = VMLoad<int32_t>(sp);
            RValue container = CheckedPointer(VMLoadValue(sp + 4));
            RValue value = VMLoadValue(sp + 20);
            uint8_t* const valueSlot = sp + 20;
            sp += 36;
            if (KIND_OF(&container) != KIND_PTR || !container.ptr) {
                VMReleaseSlot(exec, valueSlot);
                VMError(exec, "Array setup incorrect");
                return sp;
            }
            g_fIndexOutOfRange = 0;
            // Operation 0xFFFC left the holder of the addressed array here. It is the context for
            // this store and is cleared afterwards, so that it does not carry over to a later,
            // unrelated store.
            ZVObjectBase* holder = g_pArraySetContainer;
            PushContextStack(holder);
            SET_RValue(static_cast<RValue*>(container.ptr), &value, nullptr, index);
            PopContextStack(1);
            g_pArraySetContainer = nullptr;
            // Released in place: the store may still be reported.
            VMReleaseSlot(exec, valueSlot);
            if (g_fIndexOutOfRange)
                VMError(exec, "Variable Index [%d] out of range [%d]", g_nIndexOutOfRange1, g_nMaxIndexRange1);
            return sp;
        }
        case 0xFFFC: {
            // One step of a nested store such as a[i][j] = v: the index and container are replaced
            // by a pointer to a[i], which 0xFFFD then uses with j. A deeper nesting repeats this
            // step, since ElementOf accepts the pointer it made before.
            const int32_t index = VMLoad<int32_t>(sp);
            sp += 4;
            RValue value = CheckedPointer(VMLoadValue(sp));
            RValue* cell = ElementOf(value);
            if (KIND_OF(cell) != KIND_ARRAY) {
                VMError(exec, "variable is not an array");
                return sp;
            }
            RefDynamicArrayOfRValue* a = cell->pRefArray;
            if (!a || index < 0) {
                VMError(exec, "Variable Index [%d] out of range [%d]", index, a ? a->m_length : 0);
                return sp;
            }
            // An array without an owner takes the one last set by operation 0xFFFB; an existing
            // owner is kept.
            if (!a->m_owner) a->m_owner = g_CurrentArrayOwner;
            // The element is handed out for a write.
            ArrayRenewStamp(a);
            if (index >= a->m_length) ARRAY_Grow(a, index);
            // Growth is checked and not assumed: if the array is still too short, the error comes
            // before an element address is taken.
            if (index >= a->m_length) {
                VMError(exec, "Variable Index [%d] out of range [%d]", index, a->m_length);
                return sp;
            }
            // Taken after the growth, which may move the items. The element must be an array for
            // the next index to work on, so another kind of value is replaced by an empty array
            // with the same owner.
            RValue* element = &a->m_items[index];
            if (KIND_OF(element) != KIND_ARRAY) {
                RValue fresh = Undefined();
                fresh.pRefArray = ARRAY_RefAlloc();
                fresh.kind = KIND_ARRAY;
                fresh.pRefArray->m_owner = a->m_owner;
                COPY_RValue(element, &fresh);
                FREE_RValue(&fresh);
            }
            FREE_RValue(&value);
            // The pointer borrows the element and holds no reference to its array, so the array
            // must stay alive and its items in place until the pointer has been used.
            RValue pointer = Undefined();
            pointer.ptr = element;
            pointer.kind = KIND_PTR;
            // Stamped with the current marker so that the next CheckedPointer accepts it in
            // wallpaper mode.
            pointer.flags = g_flagBitPattern;
            VMPutValue(exec, sp, pointer);
            g_pArraySetContainer = reinterpret_cast<ZVObjectBase*>(a->m_holder);
            return sp;
        }
        case 0xFFFB:
            // The int on the stack is kept as a pointer-sized identity for new arrays and is not
            // followed as an address here.
            g_CurrentArrayOwner = reinterpret_cast<void*>(intptr_t(VMLoad<int32_t>(sp)));
            return sp + 4;
        case 0xFFFA: {
            int32_t has = 0;
            // Looks at the static object directly and not through GetStatic, so asking whether the
            // statics are set up does not itself make the object.
            if (exec->pCCode && exec->pCCode->m_pStatic) {
                const RValue* cell = exec->pCCode->m_pStatic->InternalReadZVVar(g_staticSlotIndex);
                has = cell && KIND_OF(cell) != KIND_UNSET ? 1 : 0;
            }
            sp -= 4;
            VMPut<int32_t>(exec, sp, has);
            return sp;
        }
        case 0xFFF9: {
            if (!exec->pCCode) return sp;
            // Only a static made here takes the block's name; one its script
            // lends keeps its own.
            const CScript* script = Script_FindCompileIndex(exec->pCCode->m_index);
            // Has to be worked out before GetStatic is called, because afterwards a static made
            // here can no longer be told from an earlier one.
            const bool fresh = exec->pCCode->m_pStatic == nullptr && (!script || !script->m_pStatic);
            ZVObjectBase* st = exec->pCCode->GetStatic();
            if (fresh && exec->pCCode->m_pName) ZVKTL_SetObjectConstructorName(st, exec->pCCode->m_pName);
            RValue one = Undefined();
            one.kind = KIND_NUMBER;
            one.val = 1.0;
            // Marks the statics as set up. Operation 0xFFFA tests that this slot is not unset, so
            // the 1.0 itself carries no further meaning.
            COPY_RValue(st->InternalGetZVVar(g_staticSlotIndex), &one);
            return sp;
        }
        case 0xFFF8:
            // Keeps the holder across code that may do array stores of its own, since 0xFFFD
            // clears it. There is a single place for it, so a second save before the restore
            // replaces the first.
            g_pSavedArraySetContainer = g_pArraySetContainer;
            return sp;
        case 0xFFF7:
            g_pArraySetContainer = g_pSavedArraySetContainer;
            g_pSavedArraySetContainer = nullptr;
            return sp;
        case 0xFFF6: {
            // The tested value stays on the stack and the answer goes on top as a 4-byte int,
            // ready for a branch. Undefined and a null pointer value give 1; an unset value gives
            // 0.
            const RValue v = VMLoadValue(sp);
            const int32_t nullish =
                KIND_OF(&v) == KIND_UNDEFINED || (KIND_OF(&v) == KIND_PTR && v.ptr == nullptr) ? 1 : 0;
            sp -= 4;
            VMPut<int32_t>(exec, sp, nullish);
            return sp;
        }
        case 0xFFF5: {
            // The operand packs a type in the top byte and an index in the low 24 bits. For
            // 0x02000005 the tag is 0x01000002 and the stored 64-bit value 0x0100000200000005.
            // Types 14 and 15 get tags of their own, and a word without an operand yields type 0
            // and index 0.
            const uint32_t w = (word & 0x40000000u) ? VMLoad<uint32_t>(operand) : 0;
            const uint32_t type = w >> 24;
            const uint32_t index = w & 0x00FFFFFFu;
            uint32_t tag = 0x01000000u + type;
            if (type == 14) tag = 0x04000001u;
            if (type == 15) tag = 0x04000004u;
            RValue ref = Undefined();
            ref.v64 = int64_t((uint64_t(tag) << 32) | index);
            ref.kind = KIND_REF;
            sp -= 16;
            VMPutValue(exec, sp, ref);
            return sp;
        }
        default:
            // An unknown operation leaves the stack untouched, as its operands and their sizes are
            // not known here.
            VMError(exec, "Unhandled break instruction %08x", word);
            return sp;
    }
}
