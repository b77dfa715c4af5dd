// Script global variables, their saved form and printing a value.
#include "runtime/core/code/GlobalVariables.h"

#include <cmath>
#include <vector>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"

namespace {

constexpr int kFirstGlobalSlot = 100000;
constexpr uint32_t kNewGlobalFlags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
std::vector<uint8_t> s_declared;

bool HasStorage() { return g_pGlobal && (g_pGlobal->m_zvvarsMap || g_pGlobal->m_numVars > 0); }

// An unset global named like a built-in function becomes that function.
bool BuiltinMethodFor(int slot, RValue* cell) {
    const char* name = Code_Variable_Find_Name(0, slot);
    int id = -1;
    if (!name || !Code_Function_Find(name, &id) || id < 0) return false;
    const char* fnName = nullptr;
    void* routine = nullptr;
    int argc = 0;
    Code_Function_GET_the_function(id, &fnName, &routine, &argc);
    if (!routine) return false;
    CScriptRef* method = ZVSetScriptRef(cell);
    method->m_pNativeFn = reinterpret_cast<CScriptRef::NativeFn>(routine);
    method->m_nativeArgc = argc;
    method->m_pName = fnName;
    return true;
}

// The property attributes a global's cell has once a value is written into
// it: a new global's when the cell was unset, else the ones it has. Storing a
// value copies the value's own flags over the cell's, so the caller puts
// these back afterwards.
uint32_t AttributesAfterWrite(const RValue* cell) {
    return KIND_OF(cell) == KIND_UNSET ? kNewGlobalFlags : cell->flags;
}

void StoreGlobal(int slot, RValue* value) {
    PushContextStack(g_pGlobal);
    if (HasStorage()) {
        RValue* cell = g_pGlobal->InternalGetZVVar(slot);
        const uint32_t attributes = AttributesAfterWrite(cell);
        SET_RValue(cell, value, g_pGlobal, ARRAY_INDEX_NONE);
        cell->flags = attributes;
    }
    PopContextStack(1);
}

// The global object keeps the collector's container of global objects in a
// member of its own. A saved state carries that member like any other, but
// its value belongs to the running runtime, not to the game: replaced by the
// copy read from a save, the container is reachable from nothing and the
// next collection frees it while the runtime still adds objects to it.
bool HoldsObjectContainer(int slot) {
    const RValue* cell = g_pGlobal ? g_pGlobal->InternalReadZVVar(slot) : nullptr;
    return cell && g_pGCObjectContainer && KIND_OF(cell) == KIND_STRUCT && cell->pObj == g_pGCObjectContainer;
}

}  // namespace

int Variable_Global_CompiledCount() { return g_pLLVMVars ? g_pLLVMVars->nGlobalVariables : 0; }

const std::vector<uint8_t>& Variable_Global_DeclaredTable() { return s_declared; }

bool Variable_Global_BuiltinMethod(int slot, RValue* cell) { return BuiltinMethodFor(slot, cell); }

void Variable_Global_Init() { s_declared.assign(10000, 0); }

void Variable_Global_Declare(int slot) {
    if (slot < kFirstGlobalSlot) return;
    const size_t index = size_t(slot - kFirstGlobalSlot);
    while (s_declared.size() <= index) s_declared.resize(s_declared.size() + 1000, 0);
    s_declared[index] = 1;
}

int Variable_Global_Declared(int slot) {
    if (slot < kFirstGlobalSlot) return 0;
    const size_t index = size_t(slot - kFirstGlobalSlot);
    return index < s_declared.size() ? s_declared[index] : 0;
}

int Variable_Global_DeclaredCount() { return int(s_declared.size()); }

bool Variable_Global_GetVar(int slot, int arrayIndex, RValue* result, bool prepareArray, bool forAssignment) {
    if (!HasStorage()) return false;
    RValue* cell = g_pGlobal->InternalGetZVVar(slot);
    if (prepareArray && KIND_OF(cell) != KIND_ARRAY) {
        const uint32_t attributes = AttributesAfterWrite(cell);
        FREE_RValue(cell);
        RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
        cell->flags = attributes;
        cell->kind = KIND_ARRAY;
        cell->pRefArray = a;
        DeterminePotentialRoot(g_pGlobal, a->m_holder);
    }
    g_pGetRValueContainer = g_pGlobal;
    const bool ok = GET_RValue(result, cell, g_pGlobal, arrayIndex, prepareArray, forAssignment);
    g_pGetRValueContainer = nullptr;
    if (KIND_OF(result) == KIND_UNSET && BuiltinMethodFor(slot, result)) return true;
    return ok;
}

void Variable_Global_SetVar(int slot, int arrayIndex, RValue* value) {
    PushContextStack(g_pGlobal);
    if (HasStorage()) {
        RValue* cell = g_pGlobal->InternalGetZVVar(slot);
        const uint32_t attributes = AttributesAfterWrite(cell);
        SET_RValue(cell, value, g_pGlobal, arrayIndex);
        cell->flags = attributes;
    }
    PopContextStack(1);
}

GlobalVariablesSaved::~GlobalVariablesSaved() {
    for (auto& m : members) FREE_RValue(&m.second);
}

void Variable_Global_Apply(GlobalVariablesSaved& saved) {
    if (saved.declared.empty())
        s_declared.clear();
    else
        s_declared.swap(saved.declared);
    for (auto& m : saved.members)
        if (!HoldsObjectContainer(m.first)) StoreGlobal(m.first, &m.second);
}

void OutputValue(tagIConsole* console, RValue* value) {
    if (!console || !value) return;
    switch (value->kind & KIND_MASK) {
        case KIND_NUMBER: {
            const double d = value->val;
            // Integral values print whole, however large (no 32-bit wrap).
            if (std::isfinite(d) && d == std::nearbyint(d) && std::fabs(d) < 9.2e18)
                console->Output("%lld", static_cast<long long>(d));
            else
                console->Output("%f", d);
            break;
        }
        case KIND_STRING:
            console->Output("\"%s\"", RValueStringText(value));
            break;
        case KIND_ARRAY: {
            RefDynamicArrayOfRValue* a = value->pRefArray;
            // An array that holds itself, directly or further down, is printed once.
            if (a && STRING_HasBeenVisited(a)) {
                console->Output("\"Warning: recursive array found\"");
                break;
            }
            if (a) STRING_AddVisited(a);
            console->Output("{ ");
            const int n = a ? a->m_length : 0;
            for (int i = 0; i < n && i < 30; ++i) {
                if (i > 0) console->Output(" ,");
                OutputValue(console, &a->m_items[i]);
            }
            if (n > 30) console->Output(" ... ");
            console->Output(" }");
            if (a) STRING_RemoveVisited(a);
            break;
        }
        case KIND_PTR:
            console->Output("%p", value->ptr);
            break;
        case KIND_UNDEFINED:
            console->Output("undefined");
            break;
        case KIND_STRUCT: {
            const ZVObjectBase* obj = value->pObj;
            const char* cls = (obj && obj->m_pPrototype && obj->m_pPrototype->m_className)
                                  ? obj->m_pPrototype->m_className
                                  : "unknown class";
            console->Output("[[Object %p %s]]", static_cast<const void*>(obj), cls);
            break;
        }
        case KIND_INT32:
        case KIND_REF:
            console->Output("%d", value->v32);
            break;
        case KIND_INT64:
            console->Output("%lld", static_cast<long long>(value->v64));
            break;
        case KIND_BOOL:
            console->Output("%s", value->val != 0.0 ? "true" : "false");
            break;
        case KIND_ITERATOR:
            console->Output("iterator");
            break;
        case KIND_UNSET:
            console->Output("unset");
            break;
        default:
            console->Output("UNKNOWN TYPE!!!");
            break;
    }
}

void FINALIZE_Variable_Main() {
    Variable_BuiltIn_Clear();
    s_declared.clear();
    s_declared.shrink_to_fit();
}
