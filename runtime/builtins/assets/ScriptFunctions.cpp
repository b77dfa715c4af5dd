// Script, time line and object built-ins. The script calls tell a built-in
// from a script by its index (built-ins below 100000, scripts above) and
// leave the caller's argument count and constructor flag as they found them,
// however the call ends.
#include "runtime/builtins/assets/ScriptFunctions.h"

#include <algorithm>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/code/PaddedCalls.h"
#include "runtime/core/code/ScriptArguments.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/world/Object.h"

namespace {

using namespace assetresults;

// Shared by both execute built-ins, when no callable was passed, and by CallScript, when the index
// names no script.
constexpr const char* kNoScript = "Trying to execute non-existing script.";
// Argument copies up to this many bytes live on the stack.
constexpr size_t kStackCopyBytes = 2048;

// Returns null for anything that is not a method, so callers use it both as a test and as a cast.
// The object pointer is tested before m_kind is read, because a value of struct kind may hold no
// object.
CScriptRef* MethodObject(const RValue* v) {
    if (KIND_OF(v) != KIND_STRUCT || !v->pObj || v->pObj->m_kind != OBJECT_KIND_SCRIPTREF) return nullptr;
    return static_cast<CScriptRef*>(v->pObj);
}

// The callable index of the first argument: a method's function index, else
// a script reference or number read without a bounds check.
int32_t CallableIndex(RValue* args) {
    // Methods must be caught first: they are struct values, and only what is left is read as a
    // reference or number.
    if (MethodObject(&args[0])) return MethodGetIndex(&args[0]);
    return ZVGetRef(args, 0, reftag::kScript, 0, nullptr, true, false);
}

// Keeps every lookup in the_functions inside the registered records. If the_numb were 3000, index
// 2999 would be a built-in, while 3000 to 99999 belong to neither range; those go to CallScript,
// which reports them as missing.
bool IsBuiltinIndex(int32_t index) { return index >= 0 && index < FUNCTION_ID_SCRIPT_BASE && index < the_numb; }

// Marks the call as made through `new` and puts the flag back on every way out.
struct ConstructorScope {
    // Member initialisers run before the constructor body, so this reads the old flag before it is
    // set to 1.
    int32_t saved = g_ZVCConstructorCalledFromNew;
    ConstructorScope() { g_ZVCConstructorCalledFromNew = 1; }
    // Restores the saved value rather than 0, so a nested call that ends leaves the outer call's
    // flag at 1.
    ~ConstructorScope() { g_ZVCConstructorCalledFromNew = saved; }
    ConstructorScope(const ConstructorScope&) = delete;
    ConstructorScope& operator=(const ConstructorScope&) = delete;
};

// The called built-in is the current record while it runs, so its errors name it.
struct FunctionScope {
    RFunction* saved = g_pFunction;
    // Takes the address without a check; the index must have passed IsBuiltinIndex.
    explicit FunctionScope(int32_t index) { g_pFunction = &the_functions[index]; }
    ~FunctionScope() { g_pFunction = saved; }
    FunctionScope(const FunctionScope&) = delete;
    FunctionScope& operator=(const FunctionScope&) = delete;
};

// Used on the script path only; a built-in is handed its count as a parameter through CallPadded.
struct ArgumentCountScope {
    int saved = g_ArgumentCount;
    explicit ArgumentCountScope(int count) { g_ArgumentCount = count; }
    ~ArgumentCountScope() { g_ArgumentCount = saved; }
    ArgumentCountScope(const ArgumentCountScope&) = delete;
    ArgumentCountScope& operator=(const ArgumentCountScope&) = delete;
};

// The script chose how many arguments to pass; a built-in handed fewer than
// it takes reads undefined for the rest. Always inline: that test must not
// cost the call by index a frame of its own.
[[gnu::always_inline]] inline void CallBuiltin(int32_t index, RValue& result, CInstance* self, CInstance* other,
                                               int count, RValue* args) {
    FunctionScope current(index);
    const RFunction& f = the_functions[index];
    // timeline_moment_add_script, for instance, is registered with 3 arguments; called by index
    // with only one, it reads undefined for the other two.
    CallPadded(f.f_routine, f.f_argnumb, result, self, other, count, args);
}

// Runs script `index` (100000 and up) and moves its result into `result`.
void CallScript(int32_t index, RValue& result, CInstance* self, CInstance* other, int count, RValue* args) {
    // The first test also catches negative indices and the gap above the last built-in.
    // Script_Exists takes a number counted from zero, so 100005 is looked up as 5, whereas
    // Script_Perform below is given the full index.
    if (index < FUNCTION_ID_SCRIPT_BASE || !Script_Exists(index - FUNCTION_ID_SCRIPT_BASE)) {
        ZVError("%s", kNoScript);
        return;
    }
    ArgumentCountScope arguments(count);
    // The script writes into a local, so `result` keeps its old value until the script has come
    // back. If the script raises instead, Release frees whatever the local holds by then.
    RValue scriptResult;
    SET_UNDEFINED(&scriptResult);
    struct Release {
        RValue* v;
        ~Release() { FREE_RValue(v); }
    } release{&scriptResult};
    Script_Perform(index, self, other, count, &scriptResult, args);
    // The old value must be freed before it is overwritten, or its reference would be lost.
    FREE_RValue(&result);
    result = scriptResult;
    // `result` owns the value now; without this, Release would free it a second time on the way
    // out.
    SET_UNDEFINED(&scriptResult);
}

// Copies of the selected arguments (reference counts raised), released and
// cleared when the call is over, whether it returned or raised.
class ArgumentCopies {
public:
    // The callee works on these copies, so it can assign to its arguments, or change the source
    // array while running, without disturbing the values of this call.
    ArgumentCopies(const RValue* source, int count) : m_count(count) {
        // Leaves m_values on the stack buffer, so the destructor has nothing to release and
        // nothing to free.
        if (m_count <= 0) {
            m_count = 0;
            return;
        }
        const size_t bytes = size_t(m_count) * sizeof(RValue);
        // Were an RValue 16 bytes, 128 arguments would fit the stack buffer and the 129th would
        // send all of them to the heap.
        m_values = bytes <= kStackCopyBytes
                       ? m_stack
                       : static_cast<RValue*>(MemoryManager::_Alloc(bytes, __FILE__, __LINE__, false));
        for (int i = 0; i < m_count; ++i) {
            // The heap block is raw memory, so each slot is made a valid undefined value before
            // COPY_RValue writes to it.
            SET_UNDEFINED(&m_values[i]);
            COPY_RValue(&m_values[i], &source[i]);
        }
    }
    ~ArgumentCopies() {
        for (int i = 0; i < m_count; ++i) FREE_RValue(&m_values[i]);
        // The pointer itself records where the copies live; only a block from _Alloc may go to
        // Free. The values are released first, while their storage still exists.
        if (m_values != m_stack) MemoryManager::Free(m_values);
    }
    ArgumentCopies(const ArgumentCopies&) = delete;
    ArgumentCopies& operator=(const ArgumentCopies&) = delete;

    // Null for an empty list, the same form F_ScriptExecute uses when nothing follows the
    // callable.
    RValue* values() { return m_count > 0 ? m_values : nullptr; }
    int count() const { return m_count; }

private:
    RValue m_stack[kStackCopyBytes / sizeof(RValue)];
    RValue* m_values = m_stack;
    int m_count = 0;
};

// ---- time lines and objects --------------------------------------------------

int32_t StrictTimeLine(RValue* args, int i) {
    // The limit is the current number of time lines, asked for on each call, so those added at run
    // time are counted.
    return ZVGetRef(args, i, reftag::kTimeline, TimeLine_Number(), nullptr, false, false);
}

// May be null; callers test the result before using it.
CTimeLine* TimeLineArg(RValue* args, int i) { return TimeLine_Data(StrictTimeLine(args, i)); }

// The object counterpart of StrictTimeLine, with g_ObjectNumber as the limit.
int32_t StrictObject(RValue* args, int i) {
    return ZVGetRef(args, i, reftag::kObject, g_ObjectNumber, nullptr, false, false);
}

// Null when the index has no object. The getters then answer with a default and the setters do
// nothing.
CObjectKT* ObjectArg(RValue* args, int i) { return Object_Data(StrictObject(args, i)); }

// A missing object reads as 0, the same answer as a cleared bit; object_exists tells the two
// apart.
void GetFlag(RValue& result, RValue* args, uint32_t bit) {
    const CObjectKT* obj = ObjectArg(args, 0);
    SetNumber(result, obj && (obj->m_Flags & bit) ? 1 : 0);
}

// Changes the object record itself and leaves its other flags alone: with flags 5 and bit 4, false
// gives 1 and true gives 5 again. The second argument is not read when the object is missing.
void SetFlag(RValue* args, uint32_t bit) {
    CObjectKT* obj = ObjectArg(args, 0);
    if (!obj) return;
    if (ZVGetBool(args, 1))
        obj->m_Flags |= bit;
    else
        obj->m_Flags &= ~bit;
}

}  // namespace

// ---- scripts -----------------------------------------------------------------

void F_ScriptExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZVGetRef(args, 0, reftag::kScript, 0, nullptr, true, true);
    SetNumber(result, Script_Exists(index) ? 1 : 0);
}

void F_ScriptGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CScriptRef* method = MethodObject(&args[0])) {
        // The name is looked up on first request from the compiled function and stored in the
        // method, so later calls skip the search. A method with neither a name nor a compiled
        // function leaves `result` untouched.
        if (!method->m_pName && method->m_pCompiledFn) {
            const CScript* owner = Script_FindCallZVC(reinterpret_cast<const void*>(method->m_pCompiledFn));
            if (owner) method->m_pName = owner->m_pName;
        }
        if (method->m_pName) SetText(result, method->m_pName);
        return;
    }
    // The number's range picks the source: below zero is "<undefined>", 100000 and up is a script,
    // below the_numb is a built-in record, and the gap between the last two is "<unknown>".
    const int32_t index = ZVGetRef(args, 0, reftag::kScript, 0, nullptr, true, false);
    if (index < 0)
        SetText(result, "<undefined>");
    else if (index >= FUNCTION_ID_SCRIPT_BASE)
        SetText(result, Script_Id_Name(index));
    else if (index < the_numb)
        SetText(result, the_functions[index].f_name);
    else
        SetText(result, "<unknown>");
}

void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Without an index there is nothing to call (and no first argument to read).
    if (argc < 1) {
        ZVError("%s", kNoScript);
        return;
    }
    // Resolved before the constructor flag is raised, so an error while reading the callable
    // happens with the flag unchanged.
    const int32_t index = CallableIndex(args);
    ConstructorScope constructor;
    // The callable itself is not passed on: for script_execute(f, 10, 20) argc is 3, count is 2
    // and `rest` points at the 10. These arguments are passed in place, not copied.
    const int count = argc - 1;
    RValue* rest = count > 0 ? args + 1 : nullptr;
    // An index that fits neither range also takes the script path, which raises the error.
    if (IsBuiltinIndex(index))
        CallBuiltin(index, result, self, other, count, rest);
    else
        CallScript(index, result, self, other, count, rest);
}

// Takes the callable, then optionally an array of arguments, an offset into it and a count. With
// the callable alone the call is made with no arguments.
void F_ScriptExecuteExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) {
        ZVError("%s", kNoScript);
        return;
    }
    const RValue* items = nullptr;
    int count = 0;
    bool isArray = false;
    if (argc >= 2) {
        if (KIND_OF(&args[1]) == KIND_ARRAY) {
            isArray = true;
            // An array without storage leaves `items` null and the count at 0, which is a valid
            // empty argument list.
            const RefDynamicArrayOfRValue* array = args[1].pRefArray;
            if (array && array->m_items) {
                items = array->m_items;
                count = array->m_length;
            }
        }
        if (argc >= 3) {
            const int32_t offset = ZVGetInt32(args, 2);
            // An offset equal to the length is accepted and selects nothing. The range is checked
            // before the array test below, so a non-array with offset 1 reports the range 0..0,
            // and with offset 0 reports the wrong type.
            if (offset < 0 || offset > count) {
                ZVError("array base offset %d is out of range 0..%d", offset, count);
                return;
            }
            if (items) items += offset;
            // From here `count` is what remains after the offset, and the fourth argument can only
            // lower it. For 5 items and offset 2, 3 remain: a requested 10 gives 3, a requested 2
            // gives 2, and -1 gives 0.
            count -= offset;
            // A negative count means no arguments.
            if (argc >= 4) count = std::max(0, std::min(count, int(ZVGetInt32(args, 3))));
        }
        if (!isArray) {
            ZVError("script_execute_ext : argument 2 is not an array");
            return;
        }
    }
    const int32_t index = CallableIndex(args);
    ConstructorScope constructor;
    // Declared after the constructor scope, so the copies are released first on the way out. The
    // callable in args[0] is not among them.
    ArgumentCopies copies(items, items ? count : 0);
    if (IsBuiltinIndex(index))
        CallBuiltin(index, result, self, other, copies.count(), copies.values());
    else
        CallScript(index, result, self, other, copies.count(), copies.values());
}

// ---- time lines --------------------------------------------------------------

void F_TimeLineExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZVGetRef(args, 0, reftag::kTimeline, TimeLine_Number(), nullptr, true, true);
    SetNumber(result, TimeLine_Exists(index) ? 1 : 0);
}

void F_TimeLineGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZVGetRef(args, 0, reftag::kTimeline, TimeLine_Number(), nullptr, true, false);
    // TimeLine_Exists guards the name lookup, so a deleted or unknown index gets the placeholder
    // text.
    SetText(result, TimeLine_Exists(index) ? TimeLine_Name(index) : "<undefined>");
}

void F_TimeLineAdd(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The new time line comes back as a typed reference, not a bare number.
    SetRef(result, reftag::kTimeline, TimeLine_Add());
}

void F_TimeLineDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Success is the only path that writes a result; a missing time line raises an error instead.
    if (!TimeLine_Delete(StrictTimeLine(args, 0))) {
        ZVError("Trying to delete non-existing timeline.");
        return;
    }
    SetNumber(result, 1);
}

void F_TimeLineMomentClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The step is converted only when the time line was found.
    if (CTimeLine* tl = TimeLineArg(args, 0)) tl->DeleteMoment(ZVGetInt32(args, 1));
}

void F_TimeLineClearAll(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CTimeLine* tl = TimeLineArg(args, 0)) tl->Clear();
}

void F_TimeLineMomentAddScript(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CTimeLine* tl = TimeLineArg(args, 0);
    if (!tl) return;
    const int32_t step = ZVGetInt32(args, 1);
    // A method is reduced to its function index, because a moment takes an integer here.
    const int32_t script = MethodObject(&args[2]) ? MethodGetIndex(&args[2]) : ZVGetInt32(args, 2);
    // A negative Find means no moment at this step yet. Otherwise the existing moment is given the
    // script, so repeated calls do not add a second moment for the same step.
    if (tl->Find(step) < 0)
        tl->AddMomentScript(step, script);
    else
        tl->MakeMomentScript(step, script);
}

void F_TimeLineSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CTimeLine* tl = TimeLineArg(args, 0);
    // -1 marks a missing time line, which keeps it distinct from an empty one with size 0.
    SetNumber(result, tl ? tl->GetCount() : -1);
}

// Reads the step of the last moment, which is the highest only while moments are kept in rising
// order of step. Steps 10, 30 and 60 give GetStep(2), so 60. An empty time line gives 0, a missing
// one -1.
void F_TimeLineMaxMoment(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CTimeLine* tl = TimeLineArg(args, 0);
    if (!tl)
        SetNumber(result, -1);
    else
        SetNumber(result, tl->GetCount() > 0 ? tl->GetStep(tl->GetCount() - 1) : 0);
}

// ---- objects -----------------------------------------------------------------

void F_ObjectExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZVGetRef(args, 0, reftag::kObject, g_ObjectNumber, nullptr, true, true);
    SetBool(result, Object_Data(index) != nullptr);
}

void F_ObjectGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZVGetRef(args, 0, reftag::kObject, g_ObjectNumber, nullptr, true, false);
    const char* name = Object_Name(index);
    SetText(result, name ? name : "<undefined>");
}

void F_ObjectGetSprite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CObjectKT* obj = ObjectArg(args, 0);
    // A missing object still yields a sprite reference, holding -1.
    SetRef(result, reftag::kSprite, obj ? obj->m_SpriteIndex : -1);
}

void F_ObjectGetMask(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CObjectKT* obj = ObjectArg(args, 0);
    SetRef(result, reftag::kSprite, obj ? obj->m_MaskIndex : -1);
}

void F_ObjectGetParent(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CObjectKT* obj = ObjectArg(args, 0);
    SetRef(result, reftag::kObject, obj ? obj->m_ParentIndex : -1);
}

void F_ObjectGetSolid(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    GetFlag(result, args, OBJECT_SOLID);
}

void F_ObjectGetVisible(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    GetFlag(result, args, OBJECT_VISIBLE);
}

void F_ObjectGetPersistent(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    GetFlag(result, args, OBJECT_PERSISTENT);
}

void F_ObjectGetPhysics(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CObjectKT* obj = ObjectArg(args, 0);
    // Physics has a field of its own rather than a bit in m_Flags, so GetFlag does not serve here.
    SetNumber(result, obj && obj->m_UsesPhysics ? 1 : 0);
}

void F_ObjectIsAncestor(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Set first, so every early return below answers 0.
    SetNumber(result, 0);
    const CObjectKT* obj = ObjectArg(args, 0);
    if (!obj) return;
    const int32_t parent = StrictObject(args, 1);
    // A chain longer than the number of objects runs in a circle.
    int32_t index = obj->m_ParentIndex;
    // Starts at the object's parent, so an object is not its own ancestor unless its chain loops.
    // With parents 0→1→2, asking whether 2 is an ancestor of 0 compares 1, steps up, compares 2
    // and answers 1.
    for (int steps = 0; steps <= g_ObjectNumber; ++steps) {
        if (index == parent) {
            SetNumber(result, 1);
            return;
        }
        const CObjectKT* next = Object_Data(index);
        // An index without an object is the top of the chain.
        if (!next) return;
        index = next->m_ParentIndex;
    }
}

void F_ObjectSetSprite(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Writes the object's own field only; no instance is touched here.
    if (CObjectKT* obj = ObjectArg(args, 0)) obj->m_SpriteIndex = ZVGetInt32(args, 1);
}

void F_ObjectSetMask(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CObjectKT* obj = ObjectArg(args, 0)) obj->m_MaskIndex = ZVGetInt32(args, 1);
}

void F_ObjectSetSolid(RValue&, CInstance*, CInstance*, int, RValue* args) { SetFlag(args, OBJECT_SOLID); }

void F_ObjectSetVisible(RValue&, CInstance*, CInstance*, int, RValue* args) { SetFlag(args, OBJECT_VISIBLE); }

void F_ObjectSetPersistent(RValue&, CInstance*, CInstance*, int, RValue* args) { SetFlag(args, OBJECT_PERSISTENT); }

// ---- registration ------------------------------------------------------------

void InitScriptFunctions() {
    Function_Add("script_exists", F_ScriptExists, 1, false);
    Function_Add("script_get_name", F_ScriptGetName, 1, false);
    // -1 stands for a variable number of arguments, which is why both execute handlers check argc
    // themselves.
    Function_Add("script_execute", F_ScriptExecute, -1, false);
    Function_Add("script_execute_ext", F_ScriptExecuteExt, -1, false);
}

// Registered after the path built-ins, not directly after the scripts, so these three functions
// cannot be merged without renumbering.
void InitTimeLineFunctions() {
    Function_Add("timeline_exists", F_TimeLineExists, 1, false);
    Function_Add("timeline_get_name", F_TimeLineGetName, 1, false);
    Function_Add("timeline_add", F_TimeLineAdd, 0, false);
    Function_Add("timeline_delete", F_TimeLineDelete, 1, false);
    Function_Add("timeline_moment_clear", F_TimeLineMomentClear, 2, false);
    Function_Add("timeline_clear", F_TimeLineClearAll, 1, false);
    Function_Add("timeline_moment_add_script", F_TimeLineMomentAddScript, 3, false);
    Function_Add("timeline_size", F_TimeLineSize, 1, false);
    Function_Add("timeline_max_moment", F_TimeLineMaxMoment, 1, false);
}

// The order here fixes ids as well; a new object built-in shifts the room built-ins and those
// after them.
void InitObjectFunctions() {
    Function_Add("object_exists", F_ObjectExists, 1, false);
    Function_Add("object_get_name", F_ObjectGetName, 1, false);
    Function_Add("object_get_sprite", F_ObjectGetSprite, 1, false);
    Function_Add("object_get_solid", F_ObjectGetSolid, 1, false);
    Function_Add("object_get_visible", F_ObjectGetVisible, 1, false);
    Function_Add("object_get_persistent", F_ObjectGetPersistent, 1, false);
    Function_Add("object_get_mask", F_ObjectGetMask, 1, false);
    Function_Add("object_get_parent", F_ObjectGetParent, 1, false);
    Function_Add("object_get_physics", F_ObjectGetPhysics, 1, false);
    Function_Add("object_is_ancestor", F_ObjectIsAncestor, 2, false);
    Function_Add("object_set_sprite", F_ObjectSetSprite, 2, false);
    Function_Add("object_set_solid", F_ObjectSetSolid, 2, false);
    Function_Add("object_set_visible", F_ObjectSetVisible, 2, false);
    Function_Add("object_set_persistent", F_ObjectSetPersistent, 2, false);
    Function_Add("object_set_mask", F_ObjectSetMask, 2, false);
}
