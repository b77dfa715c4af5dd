// The built-in function table and the call path from compiled code.
#include "runtime/core/code/FunctionTable.h"

#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/code/BuiltinValueCalls.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/core/values/ZVRValue.h"

RFunction* the_functions = nullptr;
int32_t the_numb = 0;
int32_t the_functions_capacity = 0;
RFunction* g_pFunction = nullptr;
uint8_t g_strictMethodOther = 1;
CScript** g_ppScriptArray = nullptr;
int32_t g_nScriptArray = 0;
CompiledScriptFn g_scriptFunctionSlots[kScriptFunctionSlots] = {};
CompiledScriptFn* g_pScriptFunctions = nullptr;
int32_t g_nScriptFunctions = 0;

namespace {

ExtensionFunctionLookups g_extensionLookups;

constexpr int32_t kTableGrowth = 500;
// A value call of an entry for compiled calls passes its pointers in a block
// of this many on the stack; a longer one takes the copying call.
constexpr int kValueCallPointers = 16;
// Arguments a call with values copies in a frame of fixed size: enough for
// the drawing built-ins that take a sprite's whole placement (ten to sixteen
// values), which a frame calls as often as the short ones.
constexpr uint32_t kValueCallCopies = 16;

std::unordered_map<std::string, int32_t>& the_functions_lookup() {
    static auto* lookup = new std::unordered_map<std::string, int32_t>();
    return *lookup;
}

// Restores the caller's current built-in on every way out of a call.
class CurrentFunctionScope {
public:
    explicit CurrentFunctionScope(RFunction* f) : saved_(g_pFunction) { g_pFunction = f; }
    ~CurrentFunctionScope() { g_pFunction = saved_; }
    CurrentFunctionScope(const CurrentFunctionScope&) = delete;
    CurrentFunctionScope& operator=(const CurrentFunctionScope&) = delete;

private:
    RFunction* saved_;
};

}  // namespace

void Function_Add(const char* name, BuiltinFn routine, int argc, bool /*flag*/) {
    if (the_numb >= the_functions_capacity) {
        if (!MemoryManager::Resize(the_functions, static_cast<size_t>(the_functions_capacity + kTableGrowth), __FILE__,
                                   __LINE__))
            return;
        the_functions_capacity += kTableGrowth;
    }
    const int32_t id = the_numb;
    the_functions[id] = RFunction{name, routine, argc};
    ++the_numb;
    const std::string key = name ? name : "";
    auto& lookup = the_functions_lookup();
    const bool duplicate = lookup.find(key) != lookup.end();
    // The newer registration wins whether or not the report below returns.
    lookup[key] = id;
    if (duplicate) ZVError("Function_Add being called twice for the same function name %s", key.c_str());
}

void Function_Replace(const char* name, BuiltinFn routine) {
    if (name == nullptr) return;
    auto& lookup = the_functions_lookup();
    auto it = lookup.find(name);
    if (it == lookup.end() || it->second >= the_numb) return;
    the_functions[it->second].f_routine = routine;
    the_functions[it->second].f_routineByPointer = nullptr;
    the_functions[it->second].f_byPointerOwnsResult = false;
}

void Function_SetByPointer(const char* name, BuiltinByPointerFn routine, ByPointerResult result) {
    if (name == nullptr) return;
    auto& lookup = the_functions_lookup();
    auto it = lookup.find(name);
    if (it == lookup.end() || it->second >= the_numb) return;
    the_functions[it->second].f_routineByPointer = routine;
    the_functions[it->second].f_byPointerOwnsResult =
        routine != nullptr && result == ByPointerResult::kOwnedByTheRoutine;
}

bool Code_Function_Find(const char* name, int* id) {
    *id = -1;
    if (name == nullptr || name[0] == '\0') return false;
    const int32_t script = Script_Find(name);
    if (script >= 0) {
        *id = FUNCTION_ID_SCRIPT_BASE + script;
        return true;
    }
    if (g_extensionLookups.findId) {
        const int extension = g_extensionLookups.findId(name);
        if (extension >= 0) {
            *id = FUNCTION_ID_EXTENSION_BASE + extension;
            return true;
        }
    }
    auto& lookup = the_functions_lookup();
    auto it = lookup.find(name);
    if (it == lookup.end()) return false;
    *id = it->second;
    return true;
}

int Function_GetArguments(int id) {
    if (id >= FUNCTION_ID_EXTENSION_BASE)
        return g_extensionLookups.getArguments ? g_extensionLookups.getArguments(id - FUNCTION_ID_EXTENSION_BASE)
                                               : -100;
    if (id >= FUNCTION_ID_SCRIPT_BASE) return -1;
    if (id < 0 || id >= the_numb) return -100;
    return the_functions[id].f_argnumb;
}

void Code_Function_GET_the_function(int id, const char** name, void** routine, int* argc) {
    if (id < 0 || id >= the_numb) return;
    *name = the_functions[id].f_name;
    *routine = reinterpret_cast<void*>(the_functions[id].f_routine);
    *argc = the_functions[id].f_argnumb;
}

void ZVKTL_ForgetScriptFunctions() {
    std::memset(g_scriptFunctionSlots, 0, sizeof(CompiledScriptFn) * static_cast<size_t>(g_nScriptFunctions));
    g_nScriptFunctions = 0;
    g_pScriptFunctions = nullptr;
}

void ZVKTL_ForgetScriptArray() {
    ZVKTL_ForgetScriptFunctions();
    MemoryManager::Free(g_ppScriptArray);
    g_ppScriptArray = nullptr;
    g_nScriptArray = 0;
}

void FINALIZE_Code_Function() {
    MemoryManager::Free(the_functions);
    the_functions = nullptr;
    the_numb = 0;
    the_functions_capacity = 0;
    // A table registered again must not find the old names.
    the_functions_lookup().clear();
}

namespace {

// Whether `result` is among the arguments: its release before the call would
// change what the built-in reads through that pointer. Asked on every
// compiled call of a built-in with an entry for such calls: up to eight
// arguments (a literal of four members) are compared one after another,
// without a loop's count and branch for each.
bool ResultAmongArguments(const ZVRValue& result, int argc, ZVRValue* const* args) {
    const ZVRValue* r = &result;
    switch (argc) {
        case 8:
            if (args[7] == r) return true;
            [[fallthrough]];
        case 7:
            if (args[6] == r) return true;
            [[fallthrough]];
        case 6:
            if (args[5] == r) return true;
            [[fallthrough]];
        case 5:
            if (args[4] == r) return true;
            [[fallthrough]];
        case 4:
            if (args[3] == r) return true;
            [[fallthrough]];
        case 3:
            if (args[2] == r) return true;
            [[fallthrough]];
        case 2:
            if (args[1] == r) return true;
            [[fallthrough]];
        case 1:
            return args[0] == r;
        default:
            break;
    }
    for (int i = 0; i < argc; ++i)
        if (args[i] == r) return true;
    return false;
}

}  // namespace

BuiltinArgumentCopies::BuiltinArgumentCopies(RValue* copies, ZVRValue& result, int argc, ZVRValue* const* args)
    : m_copies(copies), m_count(0) {
    // Only a result that holds something to give back can leave a copy dangling.
    if (KIND_IN_RELEASE_SET(result.kind) && ResultAmongArguments(result, argc, args)) {
        // Counted copies, which keep their values when the result's old value goes.
        for (int i = 0; i < argc; ++i) {
            SET_UNDEFINED(&copies[i]);
            COPY_RValue(&copies[i], static_cast<RValue*>(args[i]));
        }
        m_count = argc;
    } else {
        for (int i = 0; i < argc; ++i) std::memcpy(&copies[i], static_cast<RValue*>(args[i]), sizeof(RValue));
    }
    if (KIND_IN_RELEASE_SET(result.kind)) FREE_RValue__Pre(&result);
    SET_UNDEFINED(&result);
}

BuiltinArgumentCopies::~BuiltinArgumentCopies() {
    for (int i = 0; i < m_count; ++i) FREE_RValue(&m_copies[i]);
}

namespace {

// Any other built-in (or an id outside the table) sees shallow copies on the
// stack; again no reference counts move. Out of line: its block of copies
// would otherwise give the common call a frame of variable size.
// The call over the copies, the result already made undefined.
inline ZVRValue& CallOverCopies(CInstance* self, CInstance* other, ZVRValue& result, int argc, int id, RValue* copies) {
    // An id outside the table would call through whatever lies beyond it.
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(the_numb)) {
        ZVError("unknown built-in function id %d", id);
        return result;
    }
    RFunction* f = &the_functions[id];
    CurrentFunctionScope scope(f);
    const ProfileScope timed(kProfileFunction, id);
    f->f_routine(result, self, other, argc, copies);
    return result;
}

// The rare call whose result is also an argument: counted copies
// (BuiltinArgumentCopies), given back when the call ends.
__attribute__((noinline)) ZVRValue& CallWithCountedCopies(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                          int id, ZVRValue** args) {
    RValue* copies = static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * static_cast<size_t>(argc)));
    const BuiltinArgumentCopies held(copies, result, argc, args);
    return CallOverCopies(self, other, result, argc, id, copies);
}

__attribute__((noinline)) ZVRValue& CallWithCopies(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                   int id, ZVRValue** args) {
    // Only a result that holds something to give back can leave a copy dangling.
    if (KIND_IN_RELEASE_SET(result.kind) && ResultAmongArguments(result, argc, args))
        return CallWithCountedCopies(self, other, result, argc, id, args);
    RValue* copies =
        argc > 0 ? static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * static_cast<size_t>(argc))) : nullptr;
    for (int i = 0; i < argc; ++i) std::memcpy(&copies[i], static_cast<RValue*>(args[i]), sizeof(RValue));
    if (KIND_IN_RELEASE_SET(result.kind)) FREE_RValue__Pre(&result);
    SET_UNDEFINED(&result);
    return CallOverCopies(self, other, result, argc, id, copies);
}

// The entry for compiled calls of `f`, whose arguments do not include the
// result, with the result's old value released and the call timed when
// profiling is on.
__attribute__((noinline)) ZVRValue& CallByPointerInFull(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                        int id, ZVRValue** args, RFunction* f) {
    if (KIND_IN_RELEASE_SET(result.kind)) FREE_RValue__Pre(&result);
    SET_UNDEFINED(&result);
    CurrentFunctionScope scope(f);
    const ProfileScope timed(kProfileFunction, id);
    f->f_routineByPointer(result, self, other, argc, args);
    return result;
}

// The same for an entry that owns its result: nothing is done to the result.
__attribute__((noinline)) ZVRValue& CallOwningResultTimed(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                          int id, ZVRValue** args, RFunction* f) {
    CurrentFunctionScope scope(f);
    const ProfileScope timed(kProfileFunction, id);
    f->f_routineByPointer(result, self, other, argc, args);
    return result;
}

// A compiled call of built-in `id` (in range) whose entry reads its
// arguments in place and does not own its result.
__attribute__((noinline)) ZVRValue& CallByPointer(CInstance* self, CInstance* other, ZVRValue& result, int argc, int id,
                                                  ZVRValue** args) {
    RFunction* f = &the_functions[id];
    if (ResultAmongArguments(result, argc, args)) return CallWithCopies(self, other, result, argc, id, args);
    // The common call (a result whose drop gives nothing back, a struct's
    // included, and no profiling) keeps only what it needs after the call.
    if (ZVDropGivesBack(result.kind) || g_bProfile) return CallByPointerInFull(self, other, result, argc, id, args, f);
    SET_UNDEFINED(&result);
    CurrentFunctionScope scope(f);
    f->f_routineByPointer(result, self, other, argc, args);
    return result;
}

}  // namespace

ZVRValue& ZVKTL_CallLegacyFunction(CInstance* self, CInstance* other, ZVRValue& result, int argc, int id,
                                   ZVRValue** args) {
    // A built-in with an entry for compiled calls reads the caller's values
    // in place; the caller keeps them, so no reference counts move. Every
    // other way leaves by a tail call, so that the entry that owns its
    // result (the struct literal, once per literal) saves no more registers
    // than its own call needs.
    if (static_cast<uint32_t>(id) < static_cast<uint32_t>(the_numb)) {
        RFunction* f = &the_functions[id];
        if (f->f_byPointerOwnsResult) {
            if (g_bProfile) return CallOwningResultTimed(self, other, result, argc, id, args, f);
            CurrentFunctionScope scope(f);
            f->f_routineByPointer(result, self, other, argc, args);
            return result;
        }
        if (f->f_routineByPointer != nullptr) return CallByPointer(self, other, result, argc, id, args);
    }
    return CallWithCopies(self, other, result, argc, id, args);
}

namespace {

// The call of a routine over copies of the caller's values, or of an entry
// that reads them in place, with the result already released; also the
// profiled call and an id that is no built-in.
__attribute__((noinline)) ZVRValue& CallWithValuesInFull(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                         int id, const ZVRValue* values) {
    if (static_cast<uint32_t>(id) < static_cast<uint32_t>(the_numb) && argc <= kValueCallPointers) {
        RFunction* f = &the_functions[id];
        if (f->f_routineByPointer != nullptr) {
            // The entry reads through the pointers and writes only the result.
            ZVRValue* pointers[kValueCallPointers];
            for (int i = 0; i < argc; ++i) pointers[i] = const_cast<ZVRValue*>(values + i);
            CurrentFunctionScope scope(f);
            const ProfileScope timed(kProfileFunction, id);
            f->f_routineByPointer(result, self, other, argc, pointers);
            return result;
        }
    }
    // A routine may overwrite its arguments: it gets copies, the caller's values stay.
    RValue* copies =
        argc > 0 ? static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * static_cast<size_t>(argc))) : nullptr;
    if (argc > 0) std::memcpy(copies, static_cast<const RValue*>(values), sizeof(RValue) * static_cast<size_t>(argc));
    return CallOverCopies(self, other, result, argc, id, copies);
}

}  // namespace

ZVRValue& ZVKTL_CallBuiltinWithValues(CInstance* self, CInstance* other, ZVRValue& result, int argc, int id,
                                      const ZVRValue* values) {
    if (KIND_IN_RELEASE_SET(result.kind)) FREE_RValue__Pre(&result);
    SET_UNDEFINED(&result);
    // The hand-written events' usual call: a routine over copies of a few
    // values, the profiler off (so nothing would time it). The copies sit in
    // a frame of fixed size, taken field by field, and the call keeps only the
    // current function around it.
    if (static_cast<uint32_t>(id) < static_cast<uint32_t>(the_numb) &&
        static_cast<uint32_t>(argc) <= kValueCallCopies && !g_bProfile) {
        RFunction* f = &the_functions[id];
        if (f->f_routineByPointer == nullptr) {
            RValue copies[kValueCallCopies];
            for (int i = 0; i < argc; ++i) {
                copies[i].v64 = values[i].v64;
                copies[i].flags = values[i].flags;
                copies[i].kind = values[i].kind;
            }
            CurrentFunctionScope scope(f);
            f->f_routine(result, self, other, argc, copies);
            return result;
        }
    }
    return CallWithValuesInFull(self, other, result, argc, id, values);
}

ZVRValue& ZVKTL_CallScriptFunctionSlow(CInstance* self, CInstance* other, ZVRValue& result, int argc, int id,
                                       ZVRValue** args) {
    if (g_ppScriptArray == nullptr) {
        const int32_t count = Script_Number();
        g_nScriptArray = count;
        g_ppScriptArray = static_cast<CScript**>(MemoryManager::Alloc(
            sizeof(CScript*) * static_cast<size_t>(count > 0 ? count : 1), __FILE__, __LINE__, true));
        // Script ids are 100000 + the script's slot everywhere (name lookup,
        // Script_Perform), so the array is indexed by slot.
        for (int32_t i = 0; i < count; ++i) g_ppScriptArray[i] = Script_Data(i);
    }
    if (g_pScriptFunctions == nullptr && g_nScriptArray > 0) {
        // Scripts past the fixed table are found through the script array below.
        const int32_t filled = g_nScriptArray < kScriptFunctionSlots ? g_nScriptArray : kScriptFunctionSlots;
        for (int32_t i = 0; i < filled; ++i) {
            const CScript* s = g_ppScriptArray[i];
            g_scriptFunctionSlots[i] =
                s != nullptr && s->m_pCompiledEntry != nullptr ? s->m_pCompiledEntry->function : nullptr;
        }
        g_pScriptFunctions = g_scriptFunctionSlots;
        g_nScriptFunctions = filled;
    }
    const int32_t index = id >= FUNCTION_ID_SCRIPT_BASE ? id - FUNCTION_ID_SCRIPT_BASE : id;
    if (index < 0 || index >= g_nScriptArray) return result;
    FREE_RValue(&result);
    result.val = 0.0;
    result.kind = KIND_NUMBER;
    CScript* s = g_ppScriptArray[index];
    if (s != nullptr && s->m_pCompiledEntry != nullptr && s->m_pCompiledEntry->function != nullptr)
        s->m_pCompiledEntry->function(self, other, result, argc, args);
    return result;
}

bool RValue_IsCallable(const RValue* v) {
    const uint32_t k = v->kind & KIND_MASK;
    if (k == KIND_STRUCT) return v->pObj != nullptr && v->pObj->m_kind == OBJECT_KIND_SCRIPTREF;
    const bool index = k == KIND_NUMBER || k == KIND_INT32 || k == KIND_INT64 || k == KIND_BOOL ||
                       (k == KIND_REF && static_cast<uint32_t>(static_cast<uint64_t>(v->v64) >> 32) == 0x01000005u);
    if (!index) return false;
    const int32_t i = INT32_RValue(v);
    if (i < 0) return false;
    if (i < the_numb) return true;
    if (i >= FUNCTION_ID_SCRIPT_BASE && i < FUNCTION_ID_EXTENSION_BASE)
        return Script_Data(i - FUNCTION_ID_SCRIPT_BASE) != nullptr;
    if (i >= FUNCTION_ID_EXTENSION_BASE && g_extensionLookups.getArguments)
        return g_extensionLookups.getArguments(i - FUNCTION_ID_EXTENSION_BASE) != -100;
    return false;
}

void Function_SetExtensionLookups(const ExtensionFunctionLookups& lookups) { g_extensionLookups = lookups; }

const char* Function_ExtensionName(int id) {
    const char* name = g_extensionLookups.getName ? g_extensionLookups.getName(id) : nullptr;
    if (!name) return nullptr;
    // A method made from the function outlives the package tables that hold
    // the name (they go at the game's end): the text is kept here.
    static std::set<std::string> kept;
    return kept.insert(name).first->c_str();
}

ZVRValue& ZVKTL_CallExtensionFunction(CInstance* self, CInstance* other, ZVRValue& result, int argc, int id,
                                      ZVRValue** args) {
    if (!g_pExtensionFunctionCaller) return result;
    // The callee takes its arguments as one array; the values are shared, not
    // copied: the one callee, the native library call, only reads them, so
    // no reference needs taking or giving back around it.
    RValue local[16];
    std::vector<RValue> more;
    RValue* array = local;
    if (argc > 16) {
        more.resize(static_cast<size_t>(argc));
        array = more.data();
    }
    for (int i = 0; i < argc; ++i) array[i] = *args[i];
    g_pExtensionFunctionCaller(self, other, id - FUNCTION_ID_EXTENSION_BASE, argc < 0 ? 0 : argc, array, &result);
    return result;
}
