#include "app/core/Calls.h"

#include <cstdlib>
#include <vector>

#include "app/core/HeldFields.h"
#include "app/core/InstanceFields.h"
#include "runtime/builtins/variables/BuiltinGlobalVariables.h"
#include "runtime/builtins/world/InstanceFunctions.h"
#include "runtime/core/code/BuiltinValueCalls.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableOwnAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/world/Instance.h"
#include "runtime/world/ObjectLists.h"
#include "runtime/world/WithIterator.h"

#define TOVARIN_DEFINE_BUILTIN(name) CompiledFuncRef g_Func_##name = {#name, -1};
TOVARIN_BUILTINS(TOVARIN_DEFINE_BUILTIN)
#undef TOVARIN_DEFINE_BUILTIN

CompiledFuncRef** Tovarin_BuiltinRefs() {
#define TOVARIN_BUILTIN_POINTER(name) &g_Func_##name,
    static CompiledFuncRef* refs[] = {TOVARIN_BUILTINS(TOVARIN_BUILTIN_POINTER) nullptr};
#undef TOVARIN_BUILTIN_POINTER
    return refs;
}

namespace tovarin::rt {

ZVRValue Call(CompiledFuncRef& function, std::initializer_list<ZVRValue> args, CInstance* self) {
    // The list's values are already the call's own (each element is made
    // for the call), so the built-in reads them as they are: a copy of each
    // would only retain and release its string or array once more, in the
    // many thousands of such calls a frame makes.
    ZVRValue result;
    ZVKTL_CallBuiltinWithValues(self, self, result, int(args.size()), function.id, args.begin());
    return result;
}

ZVRValue Text(std::string_view text) {
    ZVRValue v;
    const std::string copy(text);
    ZVCreateString(&v, copy.c_str());
    return v;
}

std::string TextOf(const ZVRValue& value) {
    if (KIND_OF(&value) != KIND_STRING) return {};
    const char* text = RValueStringText(&value);
    return text ? text : "";
}

bool TextIsEmpty(const ZVRValue& value) {
    if (KIND_OF(&value) != KIND_STRING) return true;
    const char* text = RValueStringText(&value);
    return !text || !*text;
}

bool NumberOf(const ZVRValue& value, double* out) {
    switch (KIND_OF(&value)) {
        case KIND_NUMBER:
        case KIND_BOOL:
            *out = value.val;
            return true;
        case KIND_INT32:
            *out = double(value.v32);
            return true;
        case KIND_INT64:
            *out = double(value.v64);
            return true;
        case KIND_REF:  // an asset or instance reference: its index
            *out = REAL_RValue(&value);
            return true;
        default:
            return false;
    }
}

double Number(const ZVRValue& value, double fallback) {
    double out = fallback;
    return NumberOf(value, &out) ? out : fallback;
}

bool Truthy(const ZVRValue& value) { return Number(value, 0) > kTruthyAbove; }

// Globals are read and written by their kept slot straight on the global
// object: the built-in by name would make a text value and search the
// registries on each of the many reads a drawing pass makes. Built-in
// variables (and a world without its global object) still go through the
// built-in, which knows which of them belong to the global scope.
ZVRValue Global(const char* name) {
    bool builtin = false;
    const int slot = g_pGlobal ? VariableSlotOf(name, false, &builtin) : -1;
    if (!g_pGlobal || builtin) return Call(g_Func_variable_global_get, {Text(name)});
    return SlotValue(g_pGlobal, slot);
}

namespace {

[[gnu::noinline]] ZVRValue GlobalGeneral(const FieldName& name) {
    bool builtin = false;
    if (g_pGlobal) name.Slot(false, &builtin);
    if (!g_pGlobal || builtin) return Call(g_Func_variable_global_get, {Text(name.Text())});
    return VariableByName(g_pGlobal, name);
}

}  // namespace

ZVRValue Global(const FieldName& name) {
    // The global object's variable as the read by slot gives it, its cell
    // found first where the held name found it last. A name whose slot is
    // held and not a built-in's is known to be such a variable without
    // asking again.
    if (g_pGlobal && name.HeldVariableSlot() >= 0) return VariableByName(g_pGlobal, name);
    return GlobalGeneral(name);
}

void SetGlobal(const char* name, const ZVRValue& value) {
    bool builtin = false;
    const int slot = g_pGlobal ? VariableSlotOf(name, true, &builtin) : -1;
    if (!g_pGlobal || builtin || slot < 0) {
        Call(g_Func_variable_global_set, {Text(name), value});
        return;
    }
    SetSlotValue(g_pGlobal, slot, value);
}

bool GlobalExists(const char* name) { return Truthy(Call(g_Func_variable_global_exists, {Text(name)})); }

ZVRValue Array(std::initializer_list<ZVRValue> items) {
    ZVRValue array;
    const int n = int(items.size());
    if (n == 0) return Call(g_Func_array_create, {ZVRValue{0.0}});
    // The last element first: the array takes its whole length in one
    // store, and the others are written in place (growing element by
    // element reallocated its store some seven times for a row of twelve).
    SetElement(array, n - 1, *(items.end() - 1));
    int i = 0;
    for (const ZVRValue& item : items)
        if (i < n - 1) SetElement(array, i++, item);
    return array;
}

const ZVRValue& ElementInPlace(const ZVRValue& array, int index) {
    static const ZVRValue undefined;
    const RValue* item = ARRAY_RVAL_RValue(&array, index);
    return item ? static_cast<const ZVRValue&>(*item) : undefined;
}

ZVRValue Element(const ZVRValue& array, int index) {
    const RValue* item = ARRAY_RVAL_RValue(&array, index);
    if (!item) return ZVRValue{};
    ZVRValue copy;
    copy.__localCopy_nodest(*item);
    return copy;
}

int Length(const ZVRValue& value) {
    if (KIND_OF(&value) != KIND_ARRAY || !value.pRefArray) return 0;
    return value.pRefArray->m_length;
}

void SetElement(ZVRValue& array, int index, const ZVRValue& value) {
    RValue* slot = ARRAY_LVAL_RValue(&array, index);
    if (!slot) return;
    // The store runs with the array's holder on the context stack, as a
    // compiled element store does, so that the collector's write barrier
    // knows which array took the value. A collection of the younger
    // generations does not look inside an older array: unless the barrier
    // records the older array, a young value held only there is freed while
    // the array still refers to it.
    PushContextStack(KIND_OF(&array) == KIND_ARRAY && array.pRefArray ? array.pRefArray->m_holder : nullptr);
    static_cast<ZVRValue&>(*slot) = value;
    PopContextStack(1);
}

namespace {

// The built-in variable `id` as seen from `self`, or from the global scope
// when there is none. An instance's built-in (`x`, `id`) has a getter that
// reads an instance's fields, so it is called only on an instance; from the
// global scope or a struct the id is read as the general read by slot reads
// it there: the struct's own variable of that name, and from the global
// scope nothing, undefined, as the by-name read of a global gives it.
// Inlined into both callers: every widget reads several built-ins a frame.
[[gnu::always_inline]] inline ZVRValue BuiltinVariableById(int id, CInstance* self) {
    ZVRValue result;
    ZVObjectBase* target = self ? reinterpret_cast<ZVObjectBase*>(self) : g_pGlobal;
    if (Variable_IsInstanceBuiltinSlot(id) && (!target || target->m_kind != OBJECT_KIND_INSTANCE)) {
        ReadSlotInto(target, id, &result);
        return result;
    }
    Variable_GetBuiltIn_Direct(target, id, ARRAY_INDEX_NONE, &result);
    return result;
}

}  // namespace

ZVRValue BuiltinVariable(const char* name, CInstance* self) {
    // A built-in's id from the names' kept slots (the same id the registry
    // gives, checked against its epoch); any other name as the registry finds it.
    bool builtin = false;
    int id = VariableSlotOf(name, false, &builtin);
    if (!builtin) id = Code_Variable_Find(name);
    return BuiltinVariableById(id, self);
}

ZVRValue BuiltinVariable(const FieldName& name, CInstance* self) {
    bool builtin = false;
    int id = name.Slot(false, &builtin);
    if (!builtin) id = Code_Variable_Find(name.Text());
    return BuiltinVariableById(id, self);
}

namespace {
const FieldName kRoomVariable("room");
}  // namespace

// The pointer straight from the routine both built-ins read it with: the
// read by id would find the same routine through the variable table on
// each of a frame's many reads.
MousePoint MouseSeenBy(CInstance* self) {
    MousePoint p;
    MousePointSeenBy(self, &p.x, &p.y);
    return p;
}
double MouseXSeenBy(CInstance* self) { return MouseSeenBy(self).x; }
double MouseYSeenBy(CInstance* self) { return MouseSeenBy(self).y; }
double RoomSeenBy(CInstance* self) { return Number(BuiltinVariable(kRoomVariable, self), -1); }

void ForEachWith(const ZVRValue& target, const std::function<void(CInstance*)>& body) {
    // The visited instances are collected first, so the body may destroy them.
    std::vector<CInstance*> visited;
    SWithIterator it;
    ZVObjectBase* self = nullptr;
    ZVObjectBase* other = nullptr;
    if (ZVKTL_NewWithIterator(&it, &self, &other, target) > 0) {
        do {
            if (self && self->m_kind == OBJECT_KIND_INSTANCE) visited.push_back(static_cast<CInstance*>(self));
        } while (ZVKTL_WithIteratorNext(&it, &self, &other));
    }
    ZVKTL_DeleteWithIterator(&it, &self, &other);
    for (CInstance* instance : visited)
        if (instance->IsLive()) body(instance);
}

namespace {

// Ids above it name instances; those up to it, objects.
constexpr int32_t kLastObjectIndex = 99999;

// What variable_instance_get/_set act on: a struct itself, else the first
// instance the id names (as the built-ins do with no self or other).
ZVObjectBase* TargetOf(const ZVRValue& instance) {
    if (KIND_OF(&instance) == KIND_STRUCT) return instance.pObj;
    // A reference's index is its id, as the general conversion reads it.
    const int32_t id = KIND_OF(&instance) == KIND_REF ? instance.v32 : INT32_RValue(&instance);
    // An instance id names that instance alone: the iterator would yield
    // what the id table holds for it.
    if (id > kLastObjectIndex) return CInstance::Find(id);
    WithObjIterator it(id, nullptr, nullptr, false);
    return *it;
}

}  // namespace

// Both go by the name's kept slot straight to the target, as the built-ins
// do after making a text value and searching the registries on each call.
// A name the built-in would refuse (empty or internal) still goes to it for
// its error.
void SetInstanceVariable(const ZVRValue& instance, const char* name, const ZVRValue& value) {
    if (!name || !*name || (name[0] == '@' && name[1] == '@')) {
        Call(g_Func_variable_instance_set, {instance, Text(name ? name : ""), value});
        return;
    }
    ZVObjectBase* target = TargetOf(instance);
    if (target) SetSlotValue(target, VariableSlotOf(name, true), value);
}

CInstance* InstanceOf(const ZVRValue& instance) {
    double id = -1;
    if (!NumberOf(instance, &id) || id < 0) return nullptr;
    return CInstance::Find(int(id));
}

int InstanceCount(int object) { return ZVKTL_instance_number(nullptr, nullptr, object); }

ZVRValue FindInstance(int object, int n) {
    ZVRValue found;
    ZVKTL_instance_find(found, nullptr, nullptr, object, n);
    return found;
}

CInstance* FirstInstance(int object) {
    // The id as instance_find gives it, without the value that would name it.
    const int32_t id = ZVKTL_instance_find_id(nullptr, nullptr, object, 0);
    return id < 0 ? nullptr : CInstance::Find(id);
}

void SetAlarm(CInstance* instance, int alarm, double steps) {
    if (instance) instance->SetTimer(alarm, int(steps));
}

int Alarm(CInstance* instance, int alarm) { return instance ? instance->GetTimer(alarm) : -1; }

ZVRValue InstanceVariable(const ZVRValue& instance, const char* name) {
    return VariableByName(TargetOf(instance), name);
}

ZVRValue InstanceVariable(const ZVRValue& instance, const FieldName& name) {
    return VariableByName(TargetOf(instance), name);
}

void SetInstanceVariable(const ZVRValue& instance, const FieldName& name, const ZVRValue& value) {
    ZVObjectBase* target = TargetOf(instance);
    if (target) SetSlotValue(target, name.Slot(true), value);
}

double NumberIn(const ZVRValue& value) {
    double n = 0;
    if (KIND_OF(&value) != KIND_STRING) return NumberOf(value, &n) ? n : 0;
    const std::string text = TextOf(value);
    char* end = nullptr;
    n = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() ? n : 0;
}

std::string ReplaceAll(const std::string& text, std::string_view from, std::string_view to) {
    if (from.empty() || from == to) return text;
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    for (size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size())
        out.append(text, at, hit - at).append(to);
    out.append(text, at, std::string::npos);
    return out;
}

}  // namespace tovarin::rt

#include "app/core/Scripts.h"

namespace tovarin::rt {

ZVRValue RunScript(ScriptFn script, CInstance* self, std::initializer_list<ZVRValue> args) {
    std::vector<ZVRValue> copies(args);
    std::vector<ZVRValue*> pointers;
    pointers.reserve(copies.size());
    for (ZVRValue& a : copies) pointers.push_back(&a);
    ZVRValue result;
    script(self, self, result, int(pointers.size()), pointers.empty() ? nullptr : pointers.data());
    return result;
}

}  // namespace tovarin::rt
