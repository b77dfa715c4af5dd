// CScriptRef: a method value's object: a bytecode script, a native built-in or
// a compiled function, an optional bound self, its static struct and its name.
#pragma once

#include <cstdint>

#include "runtime/core/ObjectBase.h"
#include "runtime/core/RValue.h"

class CScript;
class CInstance;
struct ZVRValue;

class CScriptRef : public ZVObjectBase {
public:
    using NativeFn = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
    using CompiledFn = ZVRValue& (*)(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);

    CScriptRef();
    ~CScriptRef() override = default;

    CScript* m_pScript = nullptr;
    NativeFn m_pNativeFn = nullptr;
    CompiledFn m_pCompiledFn = nullptr;
    RValue m_scope;
    RValue m_boundSelf;
    ZVObjectBase* m_pStatic = nullptr;
    void* m_hasInstanceHook = nullptr;
    NativeFn m_constructHook = nullptr;
    const char* m_pName = nullptr;
    int32_t m_extensionIndex = -1;
};

// The toString member of methods: "function", or "function <name>".
void F_KTL_Method_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
