// Structs: shared prototypes, constructors, struct literals, `new`, statics,
// the default toString and the JSON encoding.
#include "runtime/core/objects/Structs.h"

#include <json-c/json.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/code/VMExec.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectAlloc.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/Conversions.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"

ZVObjectBase* g_ZVJSStandardBuiltInObjectPrototype = nullptr;
ZVObjectBase* g_pKTLPrototype = nullptr;
ZVObjectBase* JS_Standard_Builtin_Function_Prototype = nullptr;
int32_t g_hashToString = -1;
int32_t g_hashLength = -1;
int32_t g_staticSlotIndex = 99999;
int32_t g_ZVCConstructorCalledFromNew = 0;
CHashMap<int, CInstance*, 3>* g_pHashStaticObjs = nullptr;

namespace {

void EnsureHashes() {
    if (g_hashToString < 0) g_hashToString = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "toString");
    if (g_hashLength < 0) g_hashLength = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "length");
}

// "toString" (flags 6) as a method of class "Function" around the default text.
void AddDefaultToString(ZVObjectBase* proto) {
    EnsureHashes();
    RValue fn;
    SET_UNDEFINED(&fn);
    CScriptRef* m = ZVSetScriptRef(&fn);
    m->m_className = "Function";
    m->m_pPrototype = JS_Standard_Builtin_Function_Prototype;
    JS_SetDefaultHooks(m);
    m->m_pNativeFn = F_KTL_Object_prototype_toString;
    m->m_hasInstanceHook = HasInstance;
    m->Add(g_hashLength, 0.0, 0);
    proto->Add(g_hashToString, m, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
}

inline ZVObjectBase* AsObject(CInstance* p) { return reinterpret_cast<ZVObjectBase*>(p); }

// DeterminePotentialRoot for the two references every new struct gets (the
// context's to it, its own to its prototype), called only when it can do
// something. On the main thread, outside marking, a store into a container
// no older than what it stores makes no root and queues nothing; nor does a
// store with either end missing. Anything else (another thread, which it
// reports; marking) goes the whole way. Every struct literal makes both.
inline void NoteNewReference(ZVObjectBase* container, ZVObjectBase* stored) {
    if (!g_fGarbageCollection) return;
    if (IsMainThread()) {
        if (container == nullptr || stored == nullptr) return;
        if (g_GCstate != kGCStateMarking && container->m_generation <= stored->m_generation) return;
    }
    DeterminePotentialRoot(container, stored);
}

}  // namespace

void JS_SetDefaultHooks(ZVObjectBase* obj) {
    obj->m_getOwnPropertyHook = JS_DefaultGetOwnProperty;
    obj->m_deletePropertyHook = JS_DeleteProperty;
    obj->m_defineOwnPropertyHook = JS_DefineOwnProperty_Internal;
}

ZVObjectBase* Create_StandardBuiltInObjectPrototype() {
    if (g_ZVJSStandardBuiltInObjectPrototype) return g_ZVJSStandardBuiltInObjectPrototype;
    EnsureHashes();
    ZVObjectBase* proto = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_PROTOTYPE);
    proto->m_className = "struct";
    JS_SetDefaultHooks(proto);
    g_ZVJSStandardBuiltInObjectPrototype = proto;
    AddDefaultToString(proto);
    DeterminePotentialRoot(g_pGlobal, proto);
    AddGlobalObject(proto);
    return proto;
}

ZVObjectBase* Create_KTLPrototype() {
    if (g_pKTLPrototype) return g_pKTLPrototype;
    ZVObjectBase* proto = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_PROTOTYPE);
    proto->m_className = "___struct___";
    proto->m_getOwnPropertyHook = JS_DefaultGetOwnProperty;
    g_pKTLPrototype = proto;
    // The game's end empties the cell: the next game makes its own.
    GC_RegisterRuntimeRoot(&g_pKTLPrototype);
    AddDefaultToString(proto);
    AddGlobalObject(proto);
    return proto;
}

ZVObjectBase* JS_NewStandardObject() {
    ZVObjectBase* proto = Create_StandardBuiltInObjectPrototype();
    ZVObjectBase* obj = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    obj->m_pPrototype = proto;
    obj->m_className = "struct";
    obj->m_flags |= ZVOBJ_EXTENSIBLE;
    JS_SetDefaultHooks(obj);
    return obj;
}

namespace {

// ZVSetInstance and the standard constructor, in line in the struct literal
// (the object's making too: ZVObjectBase::Alloc of a plain struct).
__attribute__((always_inline)) inline void SetNewInstance(RValue* v) {
    ZVObjectBase* obj = object_alloc::AllocObject(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    // The old value is released rather than leaked (a string would keep its
    // count). The flags are left as they are: in an object's member they are
    // the member's attributes, which a new value in it does not change.
    if (KIND_IN_RELEASE_SET(v->kind)) FREE_RValue__Pre(v);
    v->pObj = obj;
    v->kind = KIND_STRUCT;
    NoteNewReference(GetContextStackTop(), obj);
}

// The standard constructor's object, made as ZVSetInstance makes it, before
// any value holds it.
__attribute__((always_inline)) inline ZVObjectBase* NewStandardObject() {
    // JS_SetDefaultHooks' hooks; the object is made extensible.
    const object_alloc::ObjectDress dress{Create_StandardBuiltInObjectPrototype(), "struct", JS_DefaultGetOwnProperty,
                                          JS_DeleteProperty, JS_DefineOwnProperty_Internal};
    ZVObjectBase* obj = object_alloc::AllocObject(0, KIND_UNSET, OBJECT_KIND_STRUCT, dress);
    NoteNewReference(GetContextStackTop(), obj);
    NoteNewReference(obj, obj->m_pPrototype);
    return obj;
}

// `result` holds the new struct `obj`: its old value is given back and its
// flags are left as they are, as ZVSetInstance leaves them.
inline void HoldNewStruct(RValue& result, ZVObjectBase* obj) {
    if (KIND_IN_RELEASE_SET(result.kind)) FREE_RValue__Pre(&result);
    result.pObj = obj;
    result.kind = KIND_STRUCT;
}

// HoldNewStruct for a result whose old value has something to give back.
__attribute__((noinline)) void HoldNewStructReleasing(RValue& result, ZVObjectBase* obj) {
    FREE_RValue__Pre(&result);
    result.pObj = obj;
    result.kind = KIND_STRUCT;
}

__attribute__((always_inline)) inline void ConstructStandardObject(RValue& result) {
    HoldNewStruct(result, NewStandardObject());
}

}  // namespace

void ZVSetInstance(RValue* v) { SetNewInstance(v); }

CScriptRef* ZVSetScriptRef(RValue* v) {
    auto* m = new CScriptRef();
    // As ZVSetInstance: the old value released, the flags kept.
    if (KIND_IN_RELEASE_SET(v->kind)) FREE_RValue__Pre(v);
    v->pObj = m;
    v->kind = KIND_STRUCT;
    DeterminePotentialRoot(GetContextStackTop(), m);
    return m;
}

CScriptRef* ZVSetScriptRef(RValue* v, ZVRValue& (*function)(CInstance*, CInstance*, ZVRValue&, int, ZVRValue**),
                           CInstance* self) {
    CScriptRef* m = ZVSetScriptRef(v);
    if (self) {
        m->m_boundSelf.pObj = AsObject(self);
        m->m_boundSelf.flags = 0;
        m->m_boundSelf.kind = KIND_STRUCT;
        DeterminePotentialRoot(m, AsObject(self));
    }
    m->m_pCompiledFn = function;
    CScript* script = function ? Script_FindCallZVC(reinterpret_cast<const void*>(function)) : nullptr;
    if (!script) return m;
    if (static_cast<uint32_t>(script->m_codeIndex) & 0x80000000u) m->m_flags |= ZVOBJ_CONSTRUCTOR;
    if (!script->m_pStatic) {
        script->m_pStatic = Code_CreateStatic();
        script->m_pStatic->m_className = script->m_pName;
    }
    m->m_pStatic = script->m_pStatic;
    DeterminePotentialRoot(m, m->m_pStatic);
    return m;
}

// ---- constructors -------------------------------------------------------------------

void JS_StandardBuiltInObjectConstructor(RValue& result, CInstance*, CInstance*, int, RValue*) {
    ConstructStandardObject(result);
}

void JS_GenericObjectConstructor(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (KIND_OF(&result) != KIND_STRUCT || !result.pObj) return;
    ZVObjectBase* obj = result.pObj;
    obj->m_className = "Object";
    obj->m_flags |= ZVOBJ_EXTENSIBLE;
    JS_SetDefaultHooks(obj);
    obj->m_pPrototype = Create_KTLPrototype();
    DeterminePotentialRoot(obj, obj->m_pPrototype);
}

void JS_StandardScriptRefConstructor(RValue& result, CInstance*, CInstance*, int, RValue*) {
    CScriptRef* m = ZVSetScriptRef(&result);
    m->m_className = "Function";
    m->m_flags |= ZVOBJ_EXTENSIBLE;
    JS_SetDefaultHooks(m);
    m->m_pPrototype = nullptr;
}

void F_JSObjectConstructor(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    JS_StandardBuiltInObjectConstructor(result, self, other, 0, nullptr);
    ZVObjectBase* n = result.pObj;
    ZVObjectBase* f = AsObject(self);
    if (!f || f->m_kind != OBJECT_KIND_SCRIPTREF) return;
    auto* m = static_cast<CScriptRef*>(f);
    const RValue* proto = m->InternalReadZVVar(JS_HIDDEN_PROTOTYPE_ID);
    n->m_pPrototype = proto && KIND_OF(proto) == KIND_STRUCT ? proto->pObj : nullptr;
    if (n->m_pPrototype) DeterminePotentialRoot(n, n->m_pPrototype);
    if (!m->m_pScript) return;
    RValue callResult;
    SET_UNDEFINED(&callResult);
    if (KIND_OF(&m->m_boundSelf) == KIND_STRUCT && m->m_boundSelf.pObj)
        Call_ScriptRef_Direct(m->m_boundSelf.pObj, n, &callResult, m, 0, nullptr);
    else
        Call_ScriptRef_Direct(n, AsObject(other), &callResult, m, 0, nullptr);
    FREE_RValue(&callResult);
}

namespace {

// Member names of struct literals resolved to slots once per call site. The
// compiled code's names are constant records of its literals, one per call
// site and alive for the whole run, so a record (with the literal it points
// at) stands for its call site; other names are looked up every time.
struct LiteralNameSlot {
    const RefString* record;
    const char* text;
    uint32_t epoch;
    int32_t slot;
};
LiteralNameSlot s_literalNameSlots[512];

int LiteralMemberSlot(ZVObjectBase* obj, const RValue& name) {
    const RefString* r = name.pRefString;
    if (r == nullptr || !r->isConstant() || r->m_thing == nullptr || !IsMainThread())
        return Code_Variable_FindAlloc_Slot_From_Name(obj, RValueStringText(&name));
    LiteralNameSlot& e = s_literalNameSlots[(reinterpret_cast<uintptr_t>(r) >> 4) & 511];
    if (e.record == r && e.text == r->m_thing && e.epoch == g_variableNamesEpoch) return e.slot;
    const int slot = Code_Variable_FindAlloc_Slot_From_Name(obj, r->m_thing);
    // A slot is kept only while no look-up since could have changed it.
    e = LiteralNameSlot{r, r->m_thing, g_variableNamesEpoch, slot};
    return slot;
}

// A literal's call site as a whole: the slots of all its member names and,
// when they are distinct and fit a new map's first table, the entry each one
// lands in there. A call site is known by its name records (constant, one
// per site), compared by address on every use. The plan holds a count on
// each of its records, so none of them can be freed and another record
// made at its address while the plan stands; a constant record's text never
// changes while it lives, so the same record means the same names.
// A plan takes a power of two in the table, so that its place is a shift.
struct alignas(128) LiteralPlan {
    static constexpr int kMaxMembers = 8;
    RefString* records[kMaxMembers];
    int32_t slots[kMaxMembers];
    uint8_t entries[kMaxMembers];
    int32_t argc;
    uint32_t epoch;
    // The entries hold (the names are distinct and fit the first table).
    bool placed;
};
LiteralPlan s_literalPlans[128];
// A plan's slots are copied inline whole (ObjectVars::AddInlineRun).
static_assert(LiteralPlan::kMaxMembers >= ObjectVars::kInline);

// A literal's arguments as the built-in table hands them over (an array of
// values) and as compiled calls hold them (the caller's own values, reached
// through pointers, so that the call copies none of them).
struct ArgArray {
    const RValue* values;
    const RValue& operator[](int i) const { return values[i]; }
};
struct ArgPointers {
    ZVRValue* const* values;
    const RValue& operator[](int i) const { return *values[i]; }
};

// Every name is compared, its record and its kind, and the differences are
// gathered before the one test: a literal's names nearly always match, so a
// branch per name would only cost its test. The count is a constant of each
// case, so the names are compared one after another, without a loop.
template <int count, typename Args>
__attribute__((always_inline)) inline bool NamesMatch(const LiteralPlan& p, const Args& args) {
    uintptr_t differ = 0;
    for (int k = 0; k < count; ++k) {
        const RValue& name = args[2 * k];
        differ |= (reinterpret_cast<uintptr_t>(name.pRefString) ^ reinterpret_cast<uintptr_t>(p.records[k])) |
                  (KIND_OF(&name) ^ KIND_STRING);
    }
    return differ == 0;
}

template <typename Args>
__attribute__((always_inline)) inline bool PlanMatches(const LiteralPlan& p, int argc, const Args& args) {
    if (p.argc != argc || p.epoch != g_variableNamesEpoch) return false;
    static_assert(LiteralPlan::kMaxMembers == 8, "a case for each count of members a plan holds");
    switch (argc / 2) {
        case 1:
            return NamesMatch<1>(p, args);
        case 2:
            return NamesMatch<2>(p, args);
        case 3:
            return NamesMatch<3>(p, args);
        case 4:
            return NamesMatch<4>(p, args);
        case 5:
            return NamesMatch<5>(p, args);
        case 6:
            return NamesMatch<6>(p, args);
        case 7:
            return NamesMatch<7>(p, args);
        case 8:
            return NamesMatch<8>(p, args);
        default:
            return false;
    }
}

// Puts `plan` in the table's place `p`: its records gain the plan's count
// before the plan it replaces lets go of its own (a record in both stays).
void InstallPlan(LiteralPlan& p, const LiteralPlan& plan) {
    for (int k = 0; k < plan.argc / 2; ++k) plan.records[k]->inc();
    for (int k = 0; k < p.argc / 2; ++k) p.records[k]->dec();
    p = plan;
}

// The table's place for the plan of the literal whose arguments are `args`,
// found from the first argument's payload whatever its kind: a plan only
// matches names that are all its strings.
template <typename Args>
LiteralPlan& PlanPlace(const Args& args) {
    const RefString* first = args[0].pRefString;
    return s_literalPlans[(reinterpret_cast<uintptr_t>(first) >> 4) & 127];
}

// The plan of the literal whose arguments are `args`, made on first use; null
// for a literal that has none (a name that is not a constant string, a name
// without a slot, too many members, or off the main thread).
template <typename Args>
const LiteralPlan* FindLiteralPlan(ZVObjectBase* obj, int argc, const Args& args) {
    if (argc < 2 || !IsMainThread()) return nullptr;
    LiteralPlan& p = PlanPlace(args);
    if (PlanMatches(p, argc, args)) return &p;
    const int count = argc / 2;
    if (count > LiteralPlan::kMaxMembers || KIND_OF(&args[0]) != KIND_STRING) return nullptr;
    LiteralPlan plan{};
    for (int k = 0; k < count; ++k) {
        const RValue& name = args[2 * k];
        RefString* r = name.pRefString;
        if (KIND_OF(&name) != KIND_STRING || r == nullptr || !r->isConstant() || r->m_thing == nullptr) return nullptr;
        plan.records[k] = r;
    }
    for (int k = 0; k < count; ++k) {
        plan.slots[k] = Code_Variable_FindAlloc_Slot_From_Name(obj, plan.records[k]->m_thing);
        if (plan.slots[k] < 0) return nullptr;
    }
    plan.placed = StructVarsMap::FirstTableLayout(plan.slots, count, plan.entries);
    plan.argc = argc;
    // A plan is kept only while no look-up since could have changed a slot.
    plan.epoch = g_variableNamesEpoch;
    InstallPlan(p, plan);
    return &p;
}

constexpr uint32_t kLiteralMemberFlags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;

// A member's value stored into a cell just made for it: COPY_RValue followed
// by the member flags. The cell holds nothing (payload 0, the object's
// initial kind), so there is nothing to release and no dropped reference to
// hint the collector about; only a shared string, array or struct needs more
// than the copy (its count, or the collector's record of the store).
inline void FillFreshCell(RValue* cell, const RValue& value) {
    const uint32_t kind = value.kind;
    if ((kind & KIND_MASK) == KIND_STRING) {
        RefString* text = value.pRefString;
        cell->pRefString = text;
        cell->kind = kind;
        if (text) text->inc();
    } else if (KIND_IN_RELEASE_SET(kind)) {
        cell->kind = kind;
        COPY_RValue_do__Post(cell, &value);
    } else {
        cell->v64 = value.v64;
        cell->kind = kind;
    }
    cell->flags = kLiteralMemberFlags;
}

// A member's value stored into an inline cell just made for it (as
// FillFreshCell). The value is read before the cell's stores, and the whole
// cell is written on every path before anything else can read it (the
// value may lie anywhere, and a read of it after the stores would make the
// compiler keep an empty value written first).
inline void FillNewCell(RValue* cell, const RValue& value) {
    const uint32_t kind = value.kind;
    const int64_t payload = value.v64;
    cell->v64 = payload;
    cell->kind = kind;
    cell->flags = kLiteralMemberFlags;
    if ((kind & KIND_MASK) == KIND_STRING) {
        if (RefString* text = reinterpret_cast<RefString*>(payload)) text->inc();
    } else if (KIND_IN_RELEASE_SET(kind)) {
        // The count or the collector's record of the store; it writes the
        // payload again, as the value's own.
        COPY_RValue_do__Post(cell, &value);
    }
}

}  // namespace

namespace {

// A literal's `count` values written into the parked struct's cells, each
// string gaining its count (FillNewCell's stores, without its calls), once
// its names are known to be the plan's; false, with nothing written, when
// they are not. `others` gathers the kinds of the values other than strings,
// as KIND_IN_RELEASE_SET reads a kind: one of them in that set needs the
// general path.
template <int count, typename Args>
__attribute__((always_inline)) inline bool MatchAndFill(const LiteralPlan& plan, const Args& args, ObjectVars& vars,
                                                        bool countsAlone, uint32_t& others) {
    if (!NamesMatch<count>(plan, args)) return false;
    // The ids are written ahead too, so that the plan is not kept past the
    // fill.
    vars.WriteIdsAhead(plan.slots);
    RValue* const cells = vars.RoomCellsAhead();
    uint32_t kinds = 0;
#pragma GCC unroll 8
    for (int k = 0; k < count; ++k) {
        const RValue& value = args[2 * k + 1];
        const uint32_t kind = value.kind;
        const int64_t payload = value.v64;
        RValue* cell = cells + k;
        cell->v64 = payload;
        cell->kind = kind;
        cell->flags = kLiteralMemberFlags;
        if ((kind & KIND_MASK) == KIND_STRING) {
            if (RefString* text = reinterpret_cast<RefString*>(payload)) {
                if (countsAlone)
                    text->incAlone();
                else
                    text->inc();
            }
        } else {
            kinds |= 1u << (kind & 31);
        }
    }
    others = kinds;
    return true;
}

// The literal's object goes into `result` once every member is filled, its
// old value given back only then: the result may be one of the members'
// values (o = {a: o}), which the member must get as it was.
inline void HandOverLiteral(RValue& result, ZVObjectBase* obj) {
    PopContextStack(1);
    HoldNewStruct(result, obj);
}

// The whole literal, made without a call, in the case nearly every literal
// of a running script is in: no collector step due, a struct parked for
// reuse with no map, the slot table's quick take, a plan that puts every
// member inline, values taken without a call (anything but an array or a
// struct: a string only gains a count, as FillNewCell gives it), and two new references the
// collector need not hear of (the context's to the struct, the struct's to
// its prototype). The struct made and filled is returned, its result not
// yet set. When any of these does not hold, null: before the fill with
// nothing changed; at the fill (`refusedAtFill`) with the counts its strings
// gained, which the caller gives back (DropLiteralCountsAndMakeIt) before the
// general path makes the literal.
// - The general path holds the struct on the context stack while it is
//   filled; here nothing between the making and the return can take a
//   collector step or read the stack, so the push and its pop are left out.
// - The members (their ids and cells) are written into the parked struct's
//   room before it is taken, each value's kind tested as it is copied: an id
//   or a cell past the inline count is read by nothing, so a literal refused
//   there only gives back the counts its strings gained
//   (DropLiteralCountsAndMakeIt).
template <typename Args>
__attribute__((always_inline)) inline ZVObjectBase* QuickLiteral(int argc, const Args& args, bool& refusedAtFill) {
    refusedAtFill = false;
    ZVObjectBase* const parked = ZVObjectBase::ms_pFreeList[OBJECT_KIND_STRUCT];
    if (g_GCPressureCountdown <= 0 || g_ZVJSStandardBuiltInObjectPrototype == nullptr || parked == nullptr ||
        argc < 2 || !IsMainThread())
        return nullptr;
    ObjectVars& vars = parked->m_zvvarsMap;
    if (!vars.IsInline() || vars.InlineCount() != 0) return nullptr;
    const LiteralPlan& plan = PlanPlace(args);
    // PlanMatches's tests but for the names, which the fill's cases compare.
    if (plan.argc != argc || plan.epoch != g_variableNamesEpoch || !plan.placed) return nullptr;
    if (g_fGarbageCollection) {
        // NoteNewReference's tests for the two references, ahead of them.
        const ZVObjectBase* context = GetContextStackTop();
        const int32_t generation = g_NewObjGCgen;
        if (g_GCstate == kGCStateMarking || g_ZVJSStandardBuiltInObjectPrototype->m_generation < generation ||
            (context != nullptr && context->m_generation > generation))
            return nullptr;
    }
    // A case for each count a placed plan can have: its names compared and
    // its values written with no loop, so that nothing but the values is
    // kept over the fill. A plan is placed only when its names fit the
    // first table, which holds five before it grows; more go the general way.
    static_assert(ObjectVars::kInline >= 5, "every member of a placed plan goes inline");
    // Without a collector thread this (the main) thread is the only one
    // that changes a string's count: the count a member's string gains is
    // a plain step, not a locked one, which would wait for every store of
    // the fill before it.
    const bool countsAlone = GC_MainThreadCountsStringsAlone();
    uint32_t others;
    switch (argc / 2) {
        case 1:
            if (!MatchAndFill<1>(plan, args, vars, countsAlone, others)) return nullptr;
            break;
        case 2:
            if (!MatchAndFill<2>(plan, args, vars, countsAlone, others)) return nullptr;
            break;
        case 3:
            if (!MatchAndFill<3>(plan, args, vars, countsAlone, others)) return nullptr;
            break;
        case 4:
            if (!MatchAndFill<4>(plan, args, vars, countsAlone, others)) return nullptr;
            break;
        case 5:
            if (!MatchAndFill<5>(plan, args, vars, countsAlone, others)) return nullptr;
            break;
        default:
            return nullptr;
    }
    // The slot is taken last, so that what it reads need not be kept over
    // the fill: a table without the quick take is refused like a value.
    const bool plain = (others & MASK_KIND_RVALUE) == 0;
    const int32_t slot = plain ? g_slotObjects.takeQuickOnMainThread(parked) : -1;
    if (slot < 0) {
        refusedAtFill = true;
        return nullptr;
    }
    // The prototype is read again rather than kept over the fill: nothing
    // there can change it.
    const object_alloc::ObjectDress dress{g_ZVJSStandardBuiltInObjectPrototype, "struct", JS_DefaultGetOwnProperty,
                                          JS_DeleteProperty, JS_DefineOwnProperty_Internal};
    object_alloc::AllocParkedOnMainThread(parked, slot, KIND_UNSET, OBJECT_KIND_STRUCT, dress);
    // The variables' stamp (AllocParkedOnMainThread leaves it to this).
    vars.CountInlineRunAhead(uint32_t(argc / 2));
    return parked;
}

// The constructor's `self` and `other` are not taken: a literal reads
// neither, and the quick path's calls of this need not keep them. `args` is
// one pointer, taken by value, so that those calls are jumps.
template <typename Args>
__attribute__((noinline)) void NewObjectLiteral(RValue& result, int argc, const Args args) {
    // A script's struct literal: where a collector step is taken inside a call.
    GC_PressurePoint();
    // JS_StandardBuiltInObjectConstructor(result, self, other, 0, nullptr),
    // the object held by the context stack alone while it is filled.
    ZVObjectBase* obj = NewStandardObject();
    PushContextStack(obj);
    if (const LiteralPlan* plan = FindLiteralPlan(obj, argc, args)) {
        const int count = argc / 2;
        ObjectVars& vars = obj->m_zvvarsMap;
        // Each branch below stamps the variables as changed itself.
        StructVarsMap* map = const_cast<StructVarsMap*>(vars.PeekMap());
        if (plan->placed && count <= ObjectVars::kInline && vars.IsInline() && vars.InlineCount() == 0) {
            // Known distinct names into an object with no variables: each
            // goes inline, in the order given.
            RValue* cells = vars.AddInlineRun(plan->slots, uint32_t(count));
            for (int k = 0; k < count; ++k) FillNewCell(cells + k, args[2 * k + 1]);
        } else if (plan->placed && map && map->IsFreshFirstTable()) {
            // Known distinct names into an empty table: each goes straight
            // to its entry, where the members' probes would have put it.
            vars.NoteChange();
            for (int k = 0; k < count; ++k) {
                RValue* cell = map->AddAtPlannedEntry(plan->entries[k], plan->slots[k], uint32_t(obj->m_initKind));
                FillFreshCell(cell, args[2 * k + 1]);
            }
        } else {
            for (int k = 0; k < count; ++k) {
                RValue* cell = obj->InternalGetZVVar(plan->slots[k]);
                COPY_RValue(cell, &args[2 * k + 1]);
                cell->flags = kLiteralMemberFlags;
            }
        }
        HandOverLiteral(result, obj);
        return;
    }
    // Pairs of (name, value); a trailing name without a value, or a name that
    // is not a string, is skipped.
    for (int k = 0; k + 1 < argc; k += 2) {
        if (KIND_OF(&args[k]) != KIND_STRING) continue;
        const int id = LiteralMemberSlot(obj, args[k]);
        if (id < 0) continue;
        RValue* cell = obj->InternalGetZVVar(id);
        COPY_RValue(cell, &args[k + 1]);
        cell->flags = kLiteralMemberFlags;
    }
    HandOverLiteral(result, obj);
}

}  // namespace

void F_JSNewObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    (void)self;
    (void)other;
    NewObjectLiteral(result, argc, ArgArray{args});
}

// A literal QuickLiteral refused once its members were written: the counts
// its strings gained there are given back, then the general path makes it.
template <typename Args>
__attribute__((noinline)) void DropLiteralCountsAndMakeIt(RValue& result, int argc, const Args args) {
    for (int k = 0; k + 1 < argc; k += 2) {
        const RValue& value = args[k + 1];
        if (KIND_OF(&value) == KIND_STRING && value.pRefString) value.pRefString->dec();
    }
    NewObjectLiteral(result, argc, args);
}

// Compiled code's literal: the quick path makes no call, and the general
// one is reached by a tail call. It starts on a cache line, so that its
// speed does not depend on what the linker put before it.
[[gnu::aligned(64)]] void F_JSNewObjectByPointer(RValue& result, CInstance* self, CInstance* other, int argc,
                                                 ZVRValue* const* args) {
    (void)self;
    (void)other;
    bool refusedAtFill;
    ZVObjectBase* obj = QuickLiteral(argc, ArgPointers{args}, refusedAtFill);
    if (obj == nullptr) {
        if (refusedAtFill) return DropLiteralCountsAndMakeIt(result, argc, ArgPointers{args});
        return NewObjectLiteral(result, argc, ArgPointers{args});
    }
    if (KIND_IN_RELEASE_SET(result.kind)) return HoldNewStructReleasing(result, obj);
    result.pObj = obj;
    result.kind = KIND_STRUCT;
}

namespace {

// The constructor value of `new`: args[0] itself, or the method of a script index.
bool FindConstructor(RValue* arg, RValue* k) {
    if (KIND_OF(arg) == KIND_STRUCT) {
        *k = *arg;
        return true;
    }
    if (KIND_OF(arg) == KIND_UNSET) {
        JSThrowReferenceError("Trying to find a constructor which does not exist");
        return false;
    }
    const int index = INT32_RValue(arg);
    CScript* script = index >= 100000 ? Script_Data(index - 100000) : nullptr;
    if (!script || !script->m_pName || !g_pGlobal) {
        SET_UNDEFINED(k);
        return true;
    }
    const char* name = script->m_pName;
    if (std::strlen(name) > 11) name += 11;  // the "ktl_Script_" prefix
    // A global of that name is the constructor, whatever it holds: one that
    // is not a method is refused by the caller, never written over.
    RValue* cell = g_pGlobal->FindValue(name);
    if (cell && KIND_OF(cell) != KIND_UNSET) {
        *k = *cell;
        return true;
    }
    RValue method;
    SET_UNDEFINED(&method);
    RValue margs[2];
    SET_UNDEFINED(&margs[0]);
    margs[1].val = double(index);
    margs[1].flags = 0;
    margs[1].kind = KIND_NUMBER;
    Method_Make(method, nullptr, &margs[1]);
    RValue* stored = g_pGlobal->Add(name, method, 0);
    *k = stored ? *stored : method;
    FREE_RValue(&method);
    return true;
}

}  // namespace

void F_JSNewKTLObject(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    JS_StandardBuiltInObjectConstructor(result, self, nullptr, 0, nullptr);
    if (argc == 0) return;
    ZVObjectBase* n = result.pObj;
    RValue k;
    SET_UNDEFINED(&k);
    if (!FindConstructor(&args[0], &k)) return;
    if (KIND_OF(&k) != KIND_STRUCT || !k.pObj || k.pObj->m_kind != OBJECT_KIND_SCRIPTREF) {
        ZVError("Trying to construct something that isn't a function");
        return;
    }
    auto* m = static_cast<CScriptRef*>(k.pObj);
    if (!(m->m_flags & ZVOBJ_CONSTRUCTOR)) {
        ZVError("target function for 'new' must be a constructor");
        return;
    }
    n->m_pPrototype = m->m_pStatic;
    if (m->m_pStatic) DeterminePotentialRoot(n, m->m_pStatic);
    PushContextStack(n);
    struct Restore {
        int32_t saved = g_ZVCConstructorCalledFromNew;
        ~Restore() {
            PopContextStack(1);
            g_ZVCConstructorCalledFromNew = saved;
        }
    } restore;
    ZVObjectBase* other;
    if (KIND_OF(&m->m_boundSelf) == KIND_STRUCT && m->m_boundSelf.pObj) {
        other = m->m_boundSelf.pObj;
    } else {
        DeterminePotentialRoot(m, n);
        other = AsObject(self);
    }
    if (m->m_pScript && m->m_pScript->m_pName) {
        n->m_className = m->m_pScript->m_pName;
        if (n->m_pPrototype) n->m_pPrototype->m_className = m->m_pScript->m_pName;
    }
    g_ZVCConstructorCalledFromNew = 1;
    ZVRValue scratch;
    const int count = argc - 1;
    if (m->m_pCompiledFn) {
        std::vector<ZVRValue*> pointers(size_t(count > 0 ? count : 0));
        for (int i = 0; i < count; ++i) pointers[size_t(i)] = static_cast<ZVRValue*>(&args[i + 1]);
        m->m_pCompiledFn(reinterpret_cast<CInstance*>(n), reinterpret_cast<CInstance*>(other), scratch, count,
                         pointers.data());
    } else {
        std::vector<ZVRValue> copies(size_t(count > 0 ? count : 0));
        for (int i = 0; i < count; ++i) copies[size_t(i)] = args[i + 1];
        Call_ScriptRef_Direct(n, other, &scratch, m, count, count > 0 ? copies.data() : nullptr);
    }
}

void F_JSNew(RValue& result, CInstance*, CInstance* other, int argc, RValue* args) {
    if (argc > 0 && KIND_OF(&args[0]) == KIND_STRUCT && args[0].pObj && args[0].pObj->m_kind == OBJECT_KIND_SCRIPTREF &&
        static_cast<CScriptRef*>(args[0].pObj)->m_constructHook) {
        auto* m = static_cast<CScriptRef*>(args[0].pObj);
        PushContextStack(m);
        m->m_constructHook(result, reinterpret_cast<CInstance*>(m), other, argc - 1, args + 1);
        PopContextStack(1);
        return;
    }
    if (argc == 0 || KIND_OF(&args[0]) == KIND_UNSET) {
        JSThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    if (KIND_OF(&args[0]) == KIND_STRUCT) {
        if (!args[0].pObj || args[0].pObj->m_kind != OBJECT_KIND_SCRIPTREF)
            ZVError("Trying to construct something that isn't a function");
        else
            ZVError("Trying to construct something that does not have a constructor");
        return;
    }
    ZVError("Trying to construct something which isn't an object");
}

void F_JSNewProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZVObjectBase* pair = ZVObjectBase::Alloc(2, KIND_UNSET, OBJECT_KIND_ACCESSOR);
    FREE_RValue(&result);
    result.pObj = pair;
    result.kind = KIND_STRUCT;
    // The second argument is the getter, the first the setter.
    for (int i = 0; i < 2; ++i) {
        const int argIndex = i == 0 ? 1 : 0;
        if (argIndex >= argc) continue;
        // The compiler passes methods here, but the built-in can be reached
        // by index with any values: a payload that is not a method would be
        // called as one when the property is read, so it makes no accessor.
        const RValue& fn = args[argIndex];
        if (KIND_OF(&fn) != KIND_STRUCT || !fn.pObj || fn.pObj->m_kind != OBJECT_KIND_SCRIPTREF) continue;
        RValue* cell = pair->InternalGetZVVar(i);
        cell->pObj = args[argIndex].pObj;
        cell->flags = 0;
        cell->kind = KIND_ACCESSOR;
        if (KIND_OF(&args[argIndex]) == KIND_STRUCT) DeterminePotentialRoot(pair, args[argIndex].pObj);
    }
    DeterminePotentialRoot(GetContextStackTop(), pair);
}

// ---- statics ----------------------------------------------------------------------------

namespace {

// The running code entry's static struct, made when absent (shared with its
// script, see CCode::GetStatic); one made here is named after the entry.
ZVObjectBase* RunningStatic() {
    VMExec* exec = g_pCurrentExec;
    CCode* code = exec ? exec->pCCode : nullptr;
    if (!code) return nullptr;
    if (!code->m_pStatic) {
        const CScript* script = Script_FindCompileIndex(code->m_index);
        const bool made = !script || !script->m_pStatic;
        ZVObjectBase* s = code->GetStatic();
        if (made && code->m_pName) s->m_className = code->m_pName;
    }
    return code->m_pStatic;
}

}  // namespace

void F_SetStatic(RValue&, CInstance* self, CInstance*, int, RValue*) {
    ZVObjectBase* s = RunningStatic();
    if (!s || !self) return;
    AsObject(self)->m_pPrototype = s;
    DeterminePotentialRoot(AsObject(self), s);
}

void F_CopyStatic(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ZVObjectBase* s = RunningStatic();
    if (!s || argc < 1) return;
    int index = INT32_RValue(&args[0]);
    if (index >= 100000) index -= 100000;
    CScript* script = Script_Data(index);
    CCode* code = script ? script->GetCode() : nullptr;
    if (code && code->m_pStatic) {
        s->m_pPrototype = code->m_pStatic;
        DeterminePotentialRoot(s, code->m_pStatic);
    }
}

void ZVKTL_CopyStatic(ZVObjectBase* self, ZVObjectBase* staticStruct, ZVObjectBase* parentStatic) {
    if (staticStruct) {
        staticStruct->m_pPrototype = parentStatic;
        DeterminePotentialRoot(staticStruct, parentStatic);
    }
    if (self) {
        self->m_pPrototype = staticStruct;
        DeterminePotentialRoot(self, staticStruct);
    }
}

ZVObjectBase* ZVKTL_GetStaticObject(ZVObjectBase* self) { return self ? self->m_pPrototype : nullptr; }

void ZVKTL_SetStaticObject(ZVObjectBase* self, ZVObjectBase* staticStruct) {
    const int32_t before = g_ZVCConstructorCalledFromNew--;
    if (before <= 0) {
        // A direct call leaves the count at 0, not below it: once a script
        // catches this error, its next inheritance call must still count as
        // one (the test of a direct call pins this).
        g_ZVCConstructorCalledFromNew = 0;
        // When the report returns (errors held back), the struct still gets
        // its static, so that its static variables and methods are there.
        ZVError("calling a constructor directly - constructors should only be called using new\n");
    }
    if (self) {
        self->m_pPrototype = staticStruct;
        DeterminePotentialRoot(self, staticStruct);
    }
}

void ZVKTL_PrepareInheritanceCall() { ++g_ZVCConstructorCalledFromNew; }

ZVObjectBase* ZVKTL_GetStaticObject(int functionIndex) {
    if (functionIndex < 100000) return nullptr;
    if (!g_pHashStaticObjs) g_pHashStaticObjs = new CHashMap<int, CInstance*, 3>();
    const int key = functionIndex - 100000;
    CInstance* found = nullptr;
    if (g_pHashStaticObjs->Find(key, found)) return AsObject(found);
    ZVObjectBase* s = nullptr;
    if (CScript* script = Script_Data(key)) {
        if (!script->m_pStatic) script->m_pStatic = Code_CreateStatic();
        s = script->m_pStatic;
    } else if (CCode* code = Code_GetEntry(key)) {
        s = code->GetStatic();
    }
    if (!s) return nullptr;
    g_pHashStaticObjs->Insert(key, reinterpret_cast<CInstance*>(s));
    return s;
}

void ZVKTL_SetObjectConstructorName(ZVObjectBase* self, const char* name) {
    if (!self || (self->m_flags & ZVOBJ_CLASSNAME_FIXED)) return;
    self->m_className = name;
    self->m_flags |= ZVOBJ_CLASSNAME_FIXED;
}

int32_t ZVKTL_GetID(ZVObjectBase* obj) {
    int32_t id = -1;
    if (obj && obj->AsInstanceId(&id)) return id;
    ZVError("unable to get ID of a non-instance");
    return -1;
}

namespace {
// Finds the object an instance designator names; installed by the world.
ObjectFinder g_objectFinder = nullptr;
// The full JSON encoder of member values, once installed.
ValueEncoder g_valueEncoder = nullptr;
}  // namespace

void Structs_SetValueEncoder(ValueEncoder encoder) { g_valueEncoder = encoder; }

void ZVKTL_SetObjectFinder(ObjectFinder finder) { g_objectFinder = finder; }

ZVObjectBase* ZVKTL_GetObject(CInstance* self, CInstance* other, int id) {
    return g_objectFinder ? g_objectFinder(self, other, id) : nullptr;
}

// ---- toString ---------------------------------------------------------------------------

namespace {

// Struct text: members' values at one more quoting depth, punctuation as it stands.
using TextBuffer = ValueTextBuffer;

void AppendStructText(TextBuffer& out, ZVObjectBase* obj);

void AppendMemberValue(TextBuffer& out, ZVObjectBase* owner, RValue* cell) {
    if (KIND_OF(cell) == KIND_UNDEFINED) {
        out.AppendText("undefined");
        return;
    }
    if (KIND_OF(cell) == KIND_STRUCT && cell->pObj && STRING_HasBeenVisited(cell->pObj)) {
        out.AppendText("\"Warning: recursive struct found\"");
        return;
    }
    RValue v;
    SET_UNDEFINED(&v);
    GET_RValue(&v, cell, owner, ARRAY_INDEX_NONE, false, false);
    if (KIND_OF(&v) == KIND_STRUCT && v.pObj && v.pObj->m_kind != OBJECT_KIND_SCRIPTREF) {
        if (STRING_HasBeenVisited(v.pObj))
            out.AppendText("\"Warning: recursive struct found\"");
        else
            AppendStructText(out, v.pObj);
    } else {
        ++g_incQuotesSTRING_RValue;
        out.Append(&v);
        --g_incQuotesSTRING_RValue;
    }
    FREE_RValue(&v);
}

// A struct inside a struct prints through its own toString when it has a
// callable one, else as the default text.
void AppendStructText(TextBuffer& out, ZVObjectBase* obj) {
    RValue fn;
    fn.v64 = 0;
    fn.flags = 0;
    fn.kind = KIND_UNSET;
    F_JS_Object_Get(obj, &fn, "toString");
    RValue text;
    SET_UNDEFINED(&text);
    if (KIND_OF(&fn) == KIND_STRUCT && JS_IsCallable_Object(fn.pObj)) {
        // Visited while its own toString runs, so a toString that prints the
        // struct gets the recursion warning instead of calling itself forever.
        struct Visiting {
            ZVObjectBase* obj;
            explicit Visiting(ZVObjectBase* o) : obj(o) { STRING_AddVisited(obj); }
            ~Visiting() { STRING_RemoveVisited(obj); }
            Visiting(const Visiting&) = delete;
            Visiting& operator=(const Visiting&) = delete;
        } visiting(obj);
        Call_ScriptRef_Direct(obj, obj, &text, static_cast<CScriptRef*>(fn.pObj), 0, nullptr);
    } else
        F_KTL_Object_prototype_toString(text, reinterpret_cast<CInstance*>(obj), nullptr, 0, nullptr);
    if (KIND_IN_RELEASE_SET(fn.kind)) FREE_RValue(&fn);
    if (KIND_OF(&text) == KIND_STRING) out.AppendText(RValueStringText(&text));
    FREE_RValue(&text);
}

bool ListedName(int id, const char** name) {
    if (id < 0 || id == g_staticSlotIndex) return false;
    const char* n = Code_Variable_Find_Name(0, id);
    if (!n || std::strncmp(n, "@@", 2) == 0) return false;
    *name = n;
    return true;
}

}  // namespace

void F_KTL_Object_prototype_toString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZVObjectBase* obj = AsObject(self);
    TextBuffer out;
    out.AppendText("{ ");
    if (obj) {
        STRING_AddVisited(obj);
        bool first = true;
        auto entry = [&](const char* name, ZVObjectBase* owner, RValue* cell) {
            if (!first) out.AppendText(", ");
            first = false;
            out.AppendText(name);
            out.AppendText(" : ");
            AppendMemberValue(out, owner, cell);
        };
        if (StructVarsMap* map = obj->m_zvvarsMap) {
            for (int32_t i = 0; i < map->m_curSize; ++i) {
                const StructVarsMap::Element& e = map->m_elements[i];
                const char* name = nullptr;
                if (e.hash == 0 || KIND_OF(e.v) == KIND_UNSET || !ListedName(e.k, &name)) continue;
                entry(name, obj, e.v);
            }
        }
        for (ZVObjectBase* p = obj->m_pPrototype; p; p = p->m_pPrototype) {
            StructVarsMap* map = p->m_zvvarsMap;
            if (!map) continue;
            for (int32_t i = 0; i < map->m_curSize; ++i) {
                const StructVarsMap::Element& e = map->m_elements[i];
                const char* name = nullptr;
                if (e.hash == 0 || KIND_OF(e.v) != KIND_STRUCT || !e.v->pObj ||
                    e.v->pObj->m_kind != OBJECT_KIND_PROPERTY || !ListedName(e.k, &name))
                    continue;
                entry(name, obj, e.v);
            }
        }
        STRING_RemoveVisited(obj);
    }
    out.AppendText(" }");
    FREE_RValue(&result);
    ZVCreateString(&result, out.Text());
}

// ---- JSON -----------------------------------------------------------------------------

bool StructJsonMembers::Next(const char** name, RValue* value) {
    for (; m_holder; m_holder = m_holder->m_pPrototype, m_slot = 0) {
        StructVarsMap* map = m_holder->m_zvvarsMap;
        if (!map) continue;
        while (m_slot < map->m_curSize) {
            const StructVarsMap::Element& e = map->m_elements[m_slot++];
            if (e.hash == 0 || e.k < 0 || e.k == g_staticSlotIndex || KIND_OF(e.v) == KIND_UNSET) continue;
            if (KIND_OF(e.v) == KIND_STRUCT && e.v->pObj && e.v->pObj->m_kind == OBJECT_KIND_SCRIPTREF) continue;
            const char* found = Code_Variable_Find_Name(0, e.k);
            if (!found || json_object_object_get_ex(m_json, found, nullptr)) continue;
            SET_UNDEFINED(value);
            GET_RValue(value, e.v, m_obj, ARRAY_INDEX_NONE, false, false);
            *name = found;
            return true;
        }
    }
    return false;
}

namespace {

json_object* EncodeCoreValue(RValue* v, int depth);

json_object* EncodeObjectDepth(ZVObjectBase* obj, int depth) {
    json_object* json = json_object_new_object();
    if (!obj || depth > 64) return json;
    StructJsonMembers members(json, obj);
    const char* name = nullptr;
    RValue v;
    while (members.Next(&name, &v)) {
        json_object_object_add(json, name, g_valueEncoder ? g_valueEncoder(&v) : EncodeCoreValue(&v, depth + 1));
        FREE_RValue(&v);
    }
    return json;
}

json_object* EncodeCoreValue(RValue* v, int depth) {
    switch (KIND_OF(v)) {
        case KIND_NUMBER:
            return json_object_new_double(v->val);
        case KIND_INT32:
            return json_object_new_int(v->v32);
        case KIND_INT64:
            return json_object_new_int64(v->v64);
        case KIND_BOOL:
            return json_object_new_boolean(v->val != 0.0);
        case KIND_STRING:
            return json_object_new_string(RValueStringText(v));
        case KIND_ARRAY: {
            json_object* a = json_object_new_array();
            const RefDynamicArrayOfRValue* r = v->pRefArray;
            for (int32_t i = 0; r && i < r->m_length && depth <= 64; ++i)
                json_object_array_add(a, EncodeCoreValue(&r->m_items[i], depth + 1));
            return a;
        }
        case KIND_STRUCT:
            if (v->pObj && STRING_HasBeenVisited(v->pObj)) return nullptr;
            if (v->pObj) {
                STRING_AddVisited(v->pObj);
                json_object* o = EncodeObjectDepth(v->pObj, depth);
                STRING_RemoveVisited(v->pObj);
                return o;
            }
            return nullptr;
        default:
            return nullptr;  // JSON null
    }
}

}  // namespace

json_object* EncodeObject(ZVObjectBase* obj) { return EncodeObjectDepth(obj, 0); }

void ZVStructToText(ZVObjectBase* obj, RValue* out) {
    TextBuffer text;
    if (obj && STRING_HasBeenVisited(obj))
        text.AppendText("\"Warning: recursive struct found\"");
    else if (obj)
        AppendStructText(text, obj);
    FREE_RValue(out);
    ZVCreateString(out, text.Text());
}

void Structs_Reset() {
    Method_Reset();
    SharedPrototypes_Forget();
    g_ZVJSStandardBuiltInObjectPrototype = nullptr;
    g_pKTLPrototype = nullptr;
    g_hashToString = -1;
    g_hashLength = -1;
    g_ZVCConstructorCalledFromNew = 0;
    delete g_pHashStaticObjs;
    g_pHashStaticObjs = nullptr;
}
