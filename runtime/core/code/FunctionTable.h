// The built-in function table: registration by name, lookup of function ids
// (built-ins, scripts, extensions) and the calls compiled code makes through it.
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/ScriptCallForms.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

// A pointer to a built-in routine (the signature is in BuiltinSignature.h).
using BuiltinFn = BuiltinFunction*;

// A built-in's entry for compiled calls: the same work as its routine, reading
// the caller's values through its pointers (none of them is the result).
using BuiltinByPointerFn = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, ZVRValue* const* args);

struct RFunction {
    const char* f_name;  // the registration's text, not copied
    BuiltinFn f_routine;
    int32_t f_argnumb;  // -1: any number
    // Null, or the routine's entry for compiled calls; dropped whenever the
    // routine is replaced, so the two never disagree.
    BuiltinByPointerFn f_routineByPointer = nullptr;
    // The entry reads every argument before it gives back or writes the
    // result, and gives back the result's old value itself: the result may
    // then be one of the arguments, and the call neither looks for it among
    // them nor empties it first. Dropped with the entry.
    bool f_byPointerOwnsResult = false;
};

// Id ranges.
constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;

extern RFunction* the_functions;
extern int32_t the_numb;
extern int32_t the_functions_capacity;
// The record of the built-in being called through ZVKTL_CallLegacyFunction.
extern RFunction* g_pFunction;
extern uint8_t g_strictMethodOther;
class CScript;
// Script slot to script, built on the first script call by id.
extern CScript** g_ppScriptArray;
extern int32_t g_nScriptArray;
// Drops the script array (the script table is being freed).
void ZVKTL_ForgetScriptArray();
// Script slot to its compiled body (null: no script there, or no code), made
// with the script array and dropped whenever a script's binding may have
// changed (the table reset or refilled, a script compiled or cleared), so
// that a call finds its body with one load. The table has a fixed size and
// a fixed address: a call tests its slot against a constant and loads the
// body from a known place, reading no count or table pointer first. Slots
// past the fixed size, and every slot while the table is not made, hold
// null and take the general call.
inline constexpr int32_t kScriptFunctionSlots = 4096;
extern CompiledScriptFn g_scriptFunctionSlots[kScriptFunctionSlots];
// The table while it is made (g_scriptFunctionSlots), else null, and the
// number of its slots filled from the script array.
extern CompiledScriptFn* g_pScriptFunctions;
extern int32_t g_nScriptFunctions;
// Drops the slot-to-body table; the next script call makes it again.
void ZVKTL_ForgetScriptFunctions();

void Function_Add(const char* name, BuiltinFn routine, int argc, bool flag);
void Function_Replace(const char* name, BuiltinFn routine);
// Gives the registered built-in `name` an entry that compiled calls reach
// without copying their arguments; nothing for an unknown name. Such an
// entry is handed an empty result that is none of its arguments, unless it
// is registered as owning its result (RFunction::f_byPointerOwnsResult).
enum class ByPointerResult : uint8_t { kEmptiedForTheCall, kOwnedByTheRoutine };
void Function_SetByPointer(const char* name, BuiltinByPointerFn routine,
                           ByPointerResult result = ByPointerResult::kEmptiedForTheCall);
// Scripts shadow extension functions, which shadow built-ins.
bool Code_Function_Find(const char* name, int* id);
int Function_GetArguments(int id);
void Code_Function_GET_the_function(int id, const char** name, void** routine, int* argc);
void FINALIZE_Code_Function();

ZVRValue& ZVKTL_CallLegacyFunction(CInstance* self, CInstance* other, ZVRValue& result, int argc, int id,
                                   ZVRValue** args);
// The arguments of a built-in called from compiled code, as the array of
// values the routine reads (`copies`, argc entries), and the result made
// undefined for the call. They are 16-byte copies, no reference counts
// moving, except when the result is also one of the arguments (s = f(s)):
// giving back the result's old value would then leave its copy pointing at
// a freed string, so the copies take references of their own, given back
// when this ends.
class BuiltinArgumentCopies {
public:
    BuiltinArgumentCopies(RValue* copies, ZVRValue& result, int argc, ZVRValue* const* args);
    ~BuiltinArgumentCopies();
    BuiltinArgumentCopies(const BuiltinArgumentCopies&) = delete;
    BuiltinArgumentCopies& operator=(const BuiltinArgumentCopies&) = delete;

private:
    RValue* m_copies;
    int m_count;  // counted copies to give back
};
// The general script call: makes the slot tables on the first call, takes an
// id below 100000 as the slot itself, leaves the result untouched for a slot
// out of range and gives the number 0 for a script without code.
ZVRValue& ZVKTL_CallScriptFunctionSlow(CInstance* self, CInstance* other, ZVRValue& result, int argc, int id,
                                       ZVRValue** args);
// A script id's body from the slot table, else the general call.
inline ZVRValue& ZVKTL_CallScriptFunction(CInstance* self, CInstance* other, ZVRValue& result, int argc, int id,
                                          ZVRValue** args) {
    const uint32_t slot = static_cast<uint32_t>(id) - static_cast<uint32_t>(FUNCTION_ID_SCRIPT_BASE);
    if (slot < static_cast<uint32_t>(kScriptFunctionSlots)) {
        const CompiledScriptFn body = g_scriptFunctionSlots[slot];
        if (body != nullptr) return ZVKTL_CallScriptBody(body, self, other, result, argc, args);
    }
    return ZVKTL_CallScriptFunctionSlow(self, other, result, argc, id, args);
}
// The `string` formatting routine called directly, like a built-in but
// without becoming the current built-in.
ZVRValue& ZVKTL_string(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
// Calls a method value, or a built-in or script index held in a value, with
// the method's bound self when it has one.
ZVRValue& ZVKTL_CallMethod(CInstance* self, CInstance* other, ZVRValue& result, int argc, const ZVRValue& callee,
                           ZVRValue** args);
// What the function table asks of the extension packages (installed by the
// extension loader; none: no extension function exists): the id of a
// function name (-1 when none) and an id's argument count (-100 when none).
struct ExtensionFunctionLookups {
    int (*findId)(const char* name) = nullptr;
    int (*getArguments)(int id) = nullptr;
    // The function's name (null when none).
    const char* (*getName)(int id) = nullptr;
};
// The name of extension function `id` (its index, without the 500000), kept
// for the rest of the run; null when it has none.
const char* Function_ExtensionName(int id);
void Function_SetExtensionLookups(const ExtensionFunctionLookups& lookups);
// Calls extension function `id` (500000 + its index) from compiled code.
ZVRValue& ZVKTL_CallExtensionFunction(CInstance* self, CInstance* other, ZVRValue& result, int argc, int id,
                                      ZVRValue** args);
// Whether a value names something callable: a method object, or a number
// that is a built-in or script id.
bool RValue_IsCallable(const RValue* v);
