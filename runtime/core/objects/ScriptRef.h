// CScriptRef: a method value's object: a bytecode script, a native built-in or
// a compiled function, an optional bound self, its static struct and its name.
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/RValue.h"

class CScript;
class CInstance;
struct ZVRValue;

class CScriptRef : public ZVObjectBase {
public:
    using NativeFn = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
    using CompiledFn = ZVRValue& (*)(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
    // [[HasInstance]]: 0 false, 1 true, 2 the function's prototype is not an object.
    using HasInstanceFn = int (*)(CScriptRef* function, RValue* value);

    // A method object with the method prototype, a slot and a generation.
    CScriptRef();
    ~CScriptRef() override;

    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;

    // Takes what a call of `from` runs and how it runs it (its script, native
    // routine with the count it reads, compiled body, hooks, name, extension);
    // the values it holds (scope, bound self, static) are the copier's.
    void CopyCallable(const CScriptRef& from) {
        m_pScript = from.m_pScript;
        m_pNativeFn = from.m_pNativeFn;
        m_nativeArgc = from.m_nativeArgc;
        m_pCompiledFn = from.m_pCompiledFn;
        m_hasInstanceHook = from.m_hasInstanceHook;
        m_constructHook = from.m_constructHook;
        m_pName = from.m_pName;
        m_extensionIndex = from.m_extensionIndex;
    }

    CScript* m_pScript = nullptr;
    NativeFn m_pNativeFn = nullptr;
    // The arguments m_pNativeFn reads whatever count it is told (its
    // registered count; -1: only those passed). A call with fewer pads the
    // rest with undefined (CallPadded).
    int32_t m_nativeArgc = -1;
    CompiledFn m_pCompiledFn = nullptr;
    RValue m_scope;
    RValue m_boundSelf;
    ZVObjectBase* m_pStatic = nullptr;
    HasInstanceFn m_hasInstanceHook = nullptr;
    NativeFn m_constructHook = nullptr;
    const char* m_pName = nullptr;
    int32_t m_extensionIndex = -1;
};

// The toString member of methods: "function", or "function <name>".
BuiltinFunction F_KTL_Method_toString;
