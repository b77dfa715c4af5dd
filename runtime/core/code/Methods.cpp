// Method values: made from function indices and script methods, the shared
// method prototype, the per-index cache of unbound methods and the index of a
// method.
#include "runtime/core/code/Methods.h"

#include "runtime/core/code/Code.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/CHashMap.h"
#include "runtime/core/support/Error.h"

namespace {

ZVObjectBase* g_pMethodPrototype = nullptr;
bool g_methodPrototypeRegistered = false;

// Unbound methods made from a function index, kept for the rest of the run so
// that `method(undefined, f)` gives the same object every time.
CHashMap<int, CScriptRef*, 3>* g_MethodCache = nullptr;

// Bit 24 of a function index: no function of this index makes a method.
constexpr int32_t kAssetTagBit = 0x1000000;

CCode* ScriptCode(CScript* script) { return script ? script->GetCode() : nullptr; }

CScriptRef::CompiledFn ScriptCompiledFn(CScript* script) {
    if (!script || !script->m_pCompiledEntry) return nullptr;
    return reinterpret_cast<CScriptRef::CompiledFn>(script->m_pCompiledEntry->function);
}

void Bind(CScriptRef* m, ZVObjectBase* target) {
    if (!target) return;
    m->m_boundSelf.pObj = target;
    m->m_boundSelf.flags = 0;
    m->m_boundSelf.kind = KIND_STRUCT;
    DeterminePotentialRoot(m, target);
}

void SetResult(RValue& result, CScriptRef* m) {
    FREE_RValue(&result);
    result.pObj = m;
    result.flags = 0;
    result.kind = KIND_STRUCT;
}

// A cached method still names what its index names now: a reloaded script
// table or a re-registered function table leaves stale entries behind.
bool CacheEntryCurrent(int32_t index, const CScriptRef* m) {
    if (index != -1 && (index & 0xFFFFFF) < the_numb)
        return m->m_pNativeFn == the_functions[index & 0xFFFFFF].f_routine;
    if (index >= FUNCTION_ID_EXTENSION_BASE)
        return m->m_extensionIndex == index - FUNCTION_ID_EXTENSION_BASE && Function_GetArguments(index) != -100;
    CScript* script = Script_Data(index < FUNCTION_ID_SCRIPT_BASE ? index : index - FUNCTION_ID_SCRIPT_BASE);
    if (!script) return false;
    if (ScriptCode(script)) return m->m_pScript == script;
    CScriptRef::CompiledFn fn = ScriptCompiledFn(script);
    return fn ? m->m_pCompiledFn == fn : m->m_pScript == script;
}

CScriptRef* CachedMethod(int32_t index) {
    // The prototype is forgotten only when every object was freed at once;
    // the cached methods went with it.
    if (g_MethodCache && !g_pMethodPrototype) Method_ClearCache();
    if (!g_MethodCache) return nullptr;
    CScriptRef* m = nullptr;
    if (!g_MethodCache->Find(index, m) || !m || !CacheEntryCurrent(index, m)) return nullptr;
    return m;
}

// Without the global container nothing would keep a cached method alive, so
// such methods are not cached.
void Remember(int32_t index, CScriptRef* m) {
    if (!g_pGCObjectContainer) return;
    if (!g_MethodCache) g_MethodCache = new CHashMap<int, CScriptRef*, 3>();
    g_MethodCache->Insert(index, m);
    AddGlobalObject(m);
}

// The method of a native routine handed out: bound to the target when there
// is one, else cached under the function's index; the result holds it.
void Deliver(RValue& result, CScriptRef* m, ZVObjectBase* target, int32_t index) {
    if (target)
        Bind(m, target);
    else
        Remember(index, m);
    SetResult(result, m);
}

// A native function object for built-in or extension routine `fn`.
CScriptRef* NativeMethod(BuiltinFn fn, int argc, const char* name) {
    CScriptRef* m = JS_SetupFunction(fn, argc, false);
    m->m_pName = name;
    return m;
}

// A new method object for a script: its static struct, the method prototype,
// the script's name and constructor flag, and its code.
CScriptRef* ScriptMethod(CScript* script, ZVObjectBase* target) {
    RValue holder;
    SET_UNDEFINED(&holder);
    CScriptRef* m = ZVSetScriptRef(&holder);
    m->m_className = "method";
    CCode* code = ScriptCode(script);
    if (!script->m_pStatic) {
        if (code && code->m_pStatic) {
            script->m_pStatic = code->m_pStatic;
        } else {
            script->m_pStatic = Code_CreateStatic();
            script->m_pStatic->m_className = script->m_pName;
        }
    }
    if (code && !code->m_pStatic) code->m_pStatic = script->m_pStatic;
    m->m_pStatic = script->m_pStatic;
    DeterminePotentialRoot(m, m->m_pStatic);
    m->m_pPrototype = GetMethodPrototype();
    m->m_pName = script->m_pName;
    if (static_cast<uint32_t>(script->m_codeIndex) & 0x80000000u) m->m_flags |= ZVOBJ_CONSTRUCTOR;
    Bind(m, target);
    CScriptRef::CompiledFn fn = code ? nullptr : ScriptCompiledFn(script);
    if (fn)
        m->m_pCompiledFn = fn;
    else
        m->m_pScript = script;  // bytecode, or a script not bound to its code yet
    return m;
}

// The script a method runs, if any.
CScript* MethodScript(const CScriptRef* m) {
    if (m->m_pScript) return m->m_pScript;
    if (m->m_pCompiledFn) return Script_FindCallZVC(reinterpret_cast<const void*>(m->m_pCompiledFn));
    return nullptr;
}

}  // namespace

ZVObjectBase* GetMethodPrototype() {
    if (!g_pMethodPrototype) {
        ZVObjectBase* proto = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_PROTOTYPE);
        proto->m_className = "[[Method]]";
        proto->m_pPrototype = nullptr;
        proto->m_flags |= ZVOBJ_EXTENSIBLE;
        proto->m_getOwnPropertyHook = JS_DefaultGetOwnProperty;
        // Set before the toString method is made: its constructor asks for the prototype.
        g_pMethodPrototype = proto;
        static bool rootRegistered = false;
        if (!rootRegistered) {
            GC_RegisterRuntimeRoot(&g_pMethodPrototype);
            rootRegistered = true;
        }
        g_methodPrototypeRegistered = false;
        CScriptRef* toString = JS_SetupFunction(F_KTL_Method_toString, 0, false);
        proto->Add("toString", toString, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
    }
    // Made before the game data was loaded: it joins the global objects once they exist.
    if (!g_methodPrototypeRegistered && g_pGCObjectContainer) {
        AddGlobalObject(g_pMethodPrototype);
        g_methodPrototypeRegistered = true;
    }
    return g_pMethodPrototype;
}

void Method_ClearCache() {
    delete g_MethodCache;
    g_MethodCache = nullptr;
}

void Method_Reset() {
    Method_ClearCache();
    g_pMethodPrototype = nullptr;
    g_methodPrototypeRegistered = false;
}

void Method_Make(RValue& result, ZVObjectBase* target, const RValue* f) {
    // 2. A method value: its script is rebound; a built-in's method stays as it is.
    if (KIND_OF(f) == KIND_STRUCT) {
        if (!f->pObj || f->pObj->m_kind != OBJECT_KIND_SCRIPTREF) return;
        auto* m = static_cast<CScriptRef*>(f->pObj);
        CScript* script = MethodScript(m);
        if (!script) {
            COPY_RValue(&result, f);
            return;
        }
        SetResult(result, ScriptMethod(script, target));
        return;
    }
    // 3. A function index; unbound requests reuse the cached method.
    const int32_t c = INT32_RValue(f);
    if (!target) {
        if (CScriptRef* cached = CachedMethod(c)) {
            SetResult(result, cached);
            return;
        }
    }
    // 4. A built-in.
    if (c != -1 && (c & 0xFFFFFF) < the_numb) {
        const RFunction& record = the_functions[c & 0xFFFFFF];
        CScriptRef* m = NativeMethod(record.f_routine, record.f_argnumb, record.f_name);
        Deliver(result, m, target, c);
        return;
    }
    if (c & kAssetTagBit) return;
    // An extension function: a method that calls it by its index.
    if (c >= FUNCTION_ID_EXTENSION_BASE && Function_GetArguments(c) != -100) {
        RValue holder;
        SET_UNDEFINED(&holder);
        CScriptRef* m = ZVSetScriptRef(&holder);
        m->m_className = "method";
        m->m_extensionIndex = c - FUNCTION_ID_EXTENSION_BASE;
        m->m_pName = Function_ExtensionName(m->m_extensionIndex);
        Deliver(result, m, target, c);
        return;
    }
    CScript* script = Script_Data(c < FUNCTION_ID_SCRIPT_BASE ? c : c - FUNCTION_ID_SCRIPT_BASE);
    if (!script) {
        // No such script or extension function: a method value without an
        // object, which fails when called.
        FREE_RValue(&result);
        result.pObj = nullptr;
        result.flags = 0;
        result.kind = KIND_STRUCT;
        return;
    }
    // 5, 6. A script.
    CScriptRef* m = ScriptMethod(script, target);
    if (!target) Remember(c, m);
    SetResult(result, m);
}

int32_t MethodGetIndex(const RValue* method) {
    if (KIND_OF(method) != KIND_STRUCT || !method->pObj || method->pObj->m_kind != OBJECT_KIND_SCRIPTREF) return -1;
    const auto* m = static_cast<const CScriptRef*>(method->pObj);
    if (m->m_pScript || m->m_pCompiledFn) {
        for (int32_t i = Script_Main_number - 1; i >= 0; --i) {
            CScript* s = Script_Data(i);
            if (!s) continue;
            const bool match =
                ScriptCode(s) ? s == m->m_pScript
                              : (s == m->m_pScript || (m->m_pCompiledFn && ScriptCompiledFn(s) == m->m_pCompiledFn));
            if (match) return FUNCTION_ID_SCRIPT_BASE + i;
        }
        return -1;
    }
    if (m->m_pNativeFn) {
        for (int32_t i = the_numb - 1; i >= 0; --i)
            if (the_functions[i].f_routine == m->m_pNativeFn) return i;
    }
    return -1;
}

bool Method_MakeUnbound(int32_t index, RValue* out) {
    RValue args[2];
    SET_UNDEFINED(&args[0]);
    args[1].val = double(index);
    args[1].flags = 0;
    args[1].kind = KIND_NUMBER;
    Method_Make(*out, nullptr, &args[1]);
    return KIND_OF(out) == KIND_STRUCT && out->pObj != nullptr;
}
