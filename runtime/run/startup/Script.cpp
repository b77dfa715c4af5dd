// Loading and preparing the script table.
#include "runtime/run/startup/Script.h"

#include "runtime/run/startup/DebuggerLinkHost.h"

#include "runtime/core/code/Code.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/GameData.h"

namespace {

uint32_t ReadWord(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

bool Script_Load(const uint8_t* chunk, uint32_t size, const uint8_t* base) {
    if (size < 4) return true;
    uint32_t n = ReadWord(chunk);
    // The slot table must lie inside the chunk.
    if (n > (size - 4) / 4) n = (size - 4) / 4;
    Script_Table_Reset(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t offset = ReadWord(chunk + 4 + 4 * i);
        if (offset == 0) {
            Script_Table_Set(i, nullptr);
            continue;
        }
        CScript* script = new CScript();
        script->LoadFromChunk(base + offset, base);
        Script_Table_Set(i, script);
    }
    return true;
}

namespace {

// The prototype of the function values made from here on (those made before
// have none): "[[Method]]" with a "toString".
void CreateFunctionPrototype() {
    if (JS_Standard_Builtin_Function_Prototype) return;
    ZVObjectBase* proto = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_PROTOTYPE);
    proto->m_className = "[[Method]]";
    proto->m_flags |= ZVOBJ_EXTENSIBLE;
    JS_SetDefaultHooks(proto);
    CScriptRef* toString = JS_SetupFunction(F_KTL_Method_toString, 0, false);
    proto->Add("toString", toString, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
    JS_Standard_Builtin_Function_Prototype = proto;
    AddGlobalObject(proto);
}

}  // namespace

bool Script_Prepare() {
    CreateFunctionPrototype();
    for (int32_t i = 0; i < Script_Main_number; ++i) {
        CScript* s = Script_Main_items[i];
        if (!s || s->Compile()) continue;
        ZVError("COMPILATION ERROR in Script: %s\n%s", s->m_pName ? s->m_pName : "", Script_LastCompileError());
        return false;
    }
    // A debugger that was asked for places its breakpoints before any code runs.
    DebuggerLink_WaitForDebugger();
    for (int k = 0; k < g_numGlobalScripts && g_pGlobalScripts; ++k) {
        if (New_Room == kRoomChangeEndGame) break;
        CCode* code = new CCode(g_pGlobalScripts[k], false);
        Script_GlobalCodes().push_back(code);
        RValue result{};
        result.kind = KIND_UNDEFINED;
        // Global scripts run with the global object as self and other.
        Code_Execute(reinterpret_cast<CInstance*>(g_pGlobal), reinterpret_cast<CInstance*>(g_pGlobal), code, &result,
                     0);
        FREE_RValue(&result);
    }
    return true;
}

void FINALIZE_Script_Main() { Script_Free(); }
