// The variable and struct built-ins and the deep copy behind variable_clone
// and instance copies.
#include "runtime/builtins/values/VariableFunctions.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/world/Instance.h"
#include "runtime/world/ObjectLists.h"

namespace {

// Used when variable_clone gets no depth. The outermost value is copied at this depth and each
// nested level at one less; what lies below depth 0 is shared with the source.
constexpr int kDefaultCloneDepth = 128;
// The clone's object map starts no larger than this, whatever depth is asked
// for; it grows as objects are met.
constexpr int kMaxCloneReserve = 4096;
// Instances that with-iterations skip for existence tests: removed,
// deactivated, provisionally dead.
constexpr uint32_t kSkipFlags = INSTANCE_REMOVED | INSTANCE_DEACTIVATED | INSTANCE_MARKED;

using resultset::SetBool;
using resultset::SetNumber;

void SetStruct(RValue& result, ZVObjectBase* obj) {
    FREE_RValue(&result);
    if (!obj) {
        SET_UNDEFINED(&result);
        return;
    }
    result.pObj = obj;
    result.flags = 0;
    result.kind = KIND_STRUCT;
}

bool IsInstance(const ZVObjectBase* o) { return o && o->m_kind == OBJECT_KIND_INSTANCE; }

// A struct argument used directly, else the first instance an iteration over
// the id gives.
ZVObjectBase* FindTarget(RValue* args, int i, CInstance* self, CInstance* other) {
    // The result may be null, for a struct argument without an object or an id that matches
    // nothing, so callers test it. Instances are not filtered by kSkipFlags here, unlike in
    // ExistsThrough.
    if (KIND_OF(&args[i]) == KIND_STRUCT) return args[i].pObj;
    WithObjIterator it(INT32_RValue(&args[i]), self, other, false);
    return *it;
}

// The variable_global functions refuse these indices, because such a variable belongs to an
// instance and has no value on the global object.
bool IsPerInstanceBuiltin(int id) { return id >= 0 && id < VARIABLE_SLOT_BASE && id < g_nStartGlobalVariables; }

// The built-in index of a name, else its slot when it has one (-1 when none).
int FindSlot(const char* name) {
    // Looking a name up adds nothing to the slot table, so the functions that test, read or remove
    // can be given unknown names freely. They get -1, which each of them treats as absent.
    const int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    return Code_Variable_Find_Slot_From_Local_Name(name);
}

// The built-in index of a name, else its slot, made when new.
int FindOrAllocSlot(const char* name) {
    const int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    return Code_Variable_FindAlloc_Slot_From_Name(nullptr, name);
}

// Reads a variable into result; unset values become undefined.
void ReadVariable(RValue& result, ZVObjectBase* obj, int slot) {
    // The result is undefined before anything can fail, so a missing object, a negative slot and a
    // failed read all end the same way. On success the value moves into the result without a new
    // count, which is why `v` is not freed there.
    FREE_RValue(&result);
    SET_UNDEFINED(&result);
    if (!obj || slot < 0) return;
    RValue v;
    SET_UNDEFINED(&v);
    const bool ok = Variable_GetValue_Direct(obj, slot, ARRAY_INDEX_NONE, &v, false, false);
    if (!ok || KIND_OF(&v) == KIND_UNSET) {
        if (KIND_OF(&v) != KIND_UNSET) FREE_RValue(&v);
        return;
    }
    result = v;
}

// Whether a struct (or one along its static links) has the variable set.
bool StructHas(const ZVObjectBase* obj, int slot) {
    // The first object on the chain that has a cell decides. A cell that is present but unset
    // hides a set variable of the same slot further along.
    for (const ZVObjectBase* o = obj; o; o = o->m_pPrototype) {
        const RValue* cell = o->InternalReadZVVar(slot);
        if (cell) return KIND_OF(cell) != KIND_UNSET;
    }
    return false;
}

// The variable is read through the general getter and its value thrown away, so whatever the read
// produced has to be released before returning.
bool InstanceHas(ZVObjectBase* obj, int slot) {
    RValue v;
    SET_UNDEFINED(&v);
    const bool ok = Variable_GetValue_Direct(obj, slot, ARRAY_INDEX_NONE, &v, false, false);
    const bool set = ok && KIND_OF(&v) != KIND_UNSET;
    if (KIND_OF(&v) != KIND_UNSET) FREE_RValue(&v);
    return set;
}

bool TargetHas(ZVObjectBase* obj, int slot) { return IsInstance(obj) ? InstanceHas(obj, slot) : StructHas(obj, slot); }

// Existence through a target argument: a struct directly, an id through
// every instance the iteration gives that is still live.
bool ExistsThrough(RValue* args, CInstance* self, CInstance* other, int slot) {
    // The iteration stops at the first live instance that has the variable; one is enough, and no
    // match at all gives false. An unknown name arrives as -1 and ends here.
    if (slot < 0) return false;
    if (KIND_OF(&args[0]) == KIND_STRUCT) return args[0].pObj && TargetHas(args[0].pObj, slot);
    WithObjIterator it(INT32_RValue(&args[0]), self, other, false);
    for (ZVObjectBase* o = *it; o; it.Next(), o = *it) {
        if (IsInstance(o) && (static_cast<CInstance*>(o)->m_InstFlags & kSkipFlags)) continue;
        if (TargetHas(o, slot)) return true;
    }
    return false;
}

// The name checks of the setters by name; false after the raise (which
// returns while errors are suppressed, when the setter must stop).
bool CheckName(const char* name, const char* emptyMessage) {
    if (!name || !*name) {
        // The message goes through "%s", so a percent sign in it cannot be taken as a format.
        ZVError("%s", emptyMessage);
        return false;
    }
    if (std::strncmp(name, "@@", 2) == 0) {
        ZVError("illegal to use internal names (names that start with @@)");
        return false;
    }
    return true;
}

// A user variable written straight into the target's own map.
void WriteOwn(ZVObjectBase* obj, int slot, RValue* value) {
    // The target is the current context while the cell is assigned, and the pop must match the
    // push. The cell comes from the target itself, so a variable of the same slot on its static
    // chain is left alone.
    PushContextStack(obj);
    RValue* cell = obj->InternalGetZVVar(slot);
    SET_RValue(cell, value, obj, ARRAY_INDEX_NONE);
    PopContextStack(1);
}

// Slots below VARIABLE_SLOT_BASE are built-in variables and need the general setter, as does
// everything on the global object. The rest is written to the target's own map.
void SetForPreOrPost(ZVObjectBase* obj, int slot, RValue* value) {
    if (slot < VARIABLE_SLOT_BASE || obj == g_pGlobal)
        Variable_SetValue_Direct(obj, slot, ARRAY_INDEX_NONE, value);
    else
        WriteOwn(obj, slot, value);
}

const char* NameOfSlot(int slot) {
    const char* name = Code_Variable_Find_Name(0, slot);
    return name ? name : "<unknown variable>";
}

bool KnownName(int slot) { return std::strcmp(NameOfSlot(slot), "<unknown variable>") != 0; }

void RemoveSlot(ZVObjectBase* obj, int slot) {
    if (!obj || slot < 0 || !obj->m_zvvarsMap) return;
    obj->m_zvvarsMap->Remove(slot);
}

// The result owns the new, empty array; the returned pointer is there for filling it and carries
// no count of its own.
RefDynamicArrayOfRValue* NewArray(RValue& result) {
    FREE_RValue(&result);
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    a->m_owner = g_CurrentArrayOwner;
    result.v64 = 0;
    result.pRefArray = a;
    result.flags = 0;
    result.kind = KIND_ARRAY;
    return a;
}

// ---- the deep copy ------------------------------------------------------------

// One deep copy. Work is kept on an explicit stack, so the depth of the data
// never reaches the native stack, and the object map starts bounded.
class Cloner {
public:
    // Depth 128 reserves room for 129 entries and depth 100000 for 4097.
    explicit Cloner(int depth) { m_copies.reserve(size_t(depth < kMaxCloneReserve ? depth : kMaxCloneReserve) + 1); }

    // The copy of `source` at `depth`, with everything below it.
    void Clone(const RValue* source, int depth, RValue* out) {
        // `out` is overwritten without being freed, so it must not hold a value that needs
        // releasing. The object map is kept from one call to the next, which lets CopyMembers
        // clone member by member and still give two members that share an array one common copy.
        SET_UNDEFINED(out);
        Job root{out, nullptr, 0, source, depth};
        m_jobs.push_back(root);
        Run();
    }

    // The copies of the members of `source` entered into `target`.
    void CopyMembers(ZVObjectBase* target, ZVObjectBase* source, int depth, CloneValueAllocator allocate) {
        // Entered first, so a member that refers back to the source refers to the target in the
        // copy.
        m_copies[source] = target;
        StructVarsMap* map = source->m_zvvarsMap;
        if (!map) return;
        // The members are listed before any is entered, so the map is not walked while variables
        // are being written.
        std::vector<std::pair<int, RValue*>> members;
        for (int32_t i = 0; i < map->m_curSize; ++i) {
            const StructVarsMap::Element& e = map->m_elements[i];
            if (e.hash != 0 && e.v) members.emplace_back(e.k, e.v);
        }
        for (const auto& [slot, cell] : members) {
            RValue* value = allocate ? allocate() : AllocRValueCell(KIND_UNDEFINED);
            SET_UNDEFINED(value);
            Clone(cell, depth, value);
            // Built-in variables of an instance go through the setter and not into the map, so the
            // cell that carried the value is released. In the other branch the map takes over the
            // cell itself.
            if (IsInstance(target) && slot >= 1 && slot < g_nStartGlobalVariables) {
                Variable_SetValue_Direct(target, slot, ARRAY_INDEX_NONE, value);
                FreeRValueCell(value);
            } else {
                if (!target->m_zvvarsMap) target->AllocVars();
                // An earlier cell of the same slot goes first, so that the new one takes its
                // place. Variables of the target that the source lacks are left as they are.
                RemoveSlot(target, slot);
                target->m_zvvarsMap->Insert(slot, value);
                if (KIND_OF(value) == KIND_STRUCT && value->pObj) DeterminePotentialRoot(target, value->pObj);
                if (KIND_OF(value) == KIND_ARRAY && value->pRefArray)
                    DeterminePotentialRoot(target, reinterpret_cast<ZVObjectBase*>(value->pRefArray->m_holder));
            }
        }
    }

    // Methods made during the copy that were bound to a struct that was
    // copied are bound to its copy. Only the new methods change, so nothing
    // shared with the source is rebound.
    void FixUpMethods() {
        // Has to run after the copying, because a method can be met before the struct it is bound
        // to. A method bound to something outside the copied data keeps its original binding.
        for (CScriptRef* m : m_newMethods) {
            if (KIND_OF(&m->m_boundSelf) != KIND_STRUCT || !m->m_boundSelf.pObj) continue;
            auto found = m_copies.find(m->m_boundSelf.pObj);
            if (found == m_copies.end()) continue;
            auto* copy = static_cast<ZVObjectBase*>(found->second);
            m->m_boundSelf.pObj = copy;
            DeterminePotentialRoot(m, copy);
        }
    }

private:
    // One value still to be copied. `source` and `out` must stay valid until the job is taken from
    // the stack, so arrays get their full size before jobs for their elements are pushed.
    // `container` is null for the outermost value, and a depth below 0 means share.
    struct Job {
        RValue* out;  // the destination (an array element or a member cell)
        ZVObjectBase* container;
        int unused;
        const RValue* source;
        int depth;
    };

    // Writes the destination without freeing what was there, so it must hold nothing that needs
    // releasing; ownership of `made` passes to it. The new link from the container is then
    // reported to the collector.
    void Store(const Job& job, const RValue& made) {
        *job.out = made;
        if (!job.container) return;
        if (KIND_OF(&made) == KIND_STRUCT && made.pObj) DeterminePotentialRoot(job.container, made.pObj);
        if (KIND_OF(&made) == KIND_ARRAY && made.pRefArray)
            DeterminePotentialRoot(job.container, reinterpret_cast<ZVObjectBase*>(made.pRefArray->m_holder));
    }

    // Numbers, strings and other plain values also come through here: a counted copy is all they
    // need.
    void Share(const Job& job) {
        RValue v;
        SET_UNDEFINED(&v);
        COPY_RValue(&v, job.source);
        Store(job, v);
    }

    void Run() {
        while (!m_jobs.empty()) {
            // Copied out of the vector, since Step pushes further jobs and a reference into the
            // vector could be left dangling.
            const Job job = m_jobs.back();
            m_jobs.pop_back();
            Step(job);
        }
    }

    void Step(const Job& job) {
        const RValue* v = job.source;
        const uint32_t kind = KIND_OF(v);
        void* identity = kind == KIND_ARRAY    ? static_cast<void*>(v->pRefArray)
                         : kind == KIND_STRUCT ? static_cast<void*>(v->pObj)
                                               : nullptr;
        // Looked up before the depth is tested, so a container that has already been copied leads
        // to its copy even where new ones would be shared. This also ends cycles. Null arrays and
        // structs have no identity and go on to the clone functions, which handle them.
        if (identity) {
            auto found = m_copies.find(identity);
            if (found != m_copies.end()) {
                RValue made;
                made.v64 = 0;
                made.flags = 0;
                if (kind == KIND_ARRAY) {
                    made.pRefArray = static_cast<RefDynamicArrayOfRValue*>(found->second);
                    made.kind = KIND_ARRAY;
                    // The map of copies holds no count, so each further use of an array copy must
                    // add one. Struct references are plain pointers here and need none.
                    COPY_RValue_Share(&made);
                } else {
                    made.pObj = static_cast<ZVObjectBase*>(found->second);
                    made.kind = KIND_STRUCT;
                }
                Store(job, made);
                return;
            }
        }
        // With depth 0, the array [[1]] gets a new outer array, while its inner array arrives here
        // with depth -1 and stays common to both.
        if (job.depth < 0) {
            Share(job);
            return;
        }
        if (kind == KIND_UNSET) ZVError("variable_clone :: argument is unset");
        if (kind == KIND_ARRAY) {
            CloneArray(job);
            return;
        }
        if (kind == KIND_STRUCT) {
            CloneStruct(job);
            return;
        }
        Share(job);
    }

    // Array values are counted: a second value holding the copy takes a share.
    static void COPY_RValue_Share(RValue* v) {
        // `held` is a plain duplicate of the bits and is not freed, because the original count
        // still belongs to the first holder. Clearing `v` first keeps COPY_RValue from meeting an
        // old value there.
        RValue held = *v;
        SET_UNDEFINED(v);
        COPY_RValue(v, &held);
    }

    void CloneArray(const Job& job) {
        const RefDynamicArrayOfRValue* src = job.source->pRefArray;
        if (!src) {
            Share(job);
            return;
        }
        RValue made;
        SET_UNDEFINED(&made);
        RefDynamicArrayOfRValue* a = NewArray(made);
        // ARRAY_Grow takes the highest index, not the length, so an empty source is left out.
        if (src->m_length > 0) ARRAY_Grow(a, src->m_length - 1);
        // The elements are filled by later jobs, so until then each must hold a valid value.
        for (int32_t i = 0; i < a->m_length; ++i) SET_UNDEFINED(&a->m_items[i]);
        // Registered before the elements are queued, so an array that contains itself finds its
        // own copy.
        m_copies[const_cast<RefDynamicArrayOfRValue*>(src)] = a;
        Store(job, made);
        ZVObjectBase* holder = reinterpret_cast<ZVObjectBase*>(a->m_holder);
        // Pushed first to last, so the last element is copied first.
        for (int32_t i = 0; i < src->m_length; ++i)
            m_jobs.push_back(Job{&a->m_items[i], holder, 0, &src->m_items[i], job.depth - 1});
    }

    void CloneStruct(const Job& job) {
        ZVObjectBase* src = job.source->pObj;
        if (!src) {
            ZVError("variable_clone(): Trying to clone variable of object type but object pointer is null");
            Share(job);
            return;
        }
        ZVObjectBase* copy = nullptr;
        RValue made;
        SET_UNDEFINED(&made);
        if (src->m_kind == OBJECT_KIND_STRUCT) {
            if (src->m_flags & ZVOBJ_STATIC) {
                // With errors suppressed the raise returns: the static struct is shared, not copied.
                ZVError("variable_clone(): Unable to clone a static structure");
                Share(job);
                return;
            }
            // A plain struct starts empty; its members are queued at the end, together with those
            // of methods.
            copy = JS_NewStandardObject();
            made.pObj = copy;
            made.kind = KIND_STRUCT;
        } else if (src->m_kind == OBJECT_KIND_SCRIPTREF) {
            const auto* m = static_cast<const CScriptRef*>(src);
            CScriptRef* n = ZVSetScriptRef(&made);
            n->CopyCallable(*m);
            COPY_RValue(&n->m_scope, &m->m_scope);
            // Still the source's binding at this point. FixUpMethods changes it if the bound
            // struct turns out to have been copied too.
            COPY_RValue(&n->m_boundSelf, &m->m_boundSelf);
            if (KIND_OF(&n->m_boundSelf) == KIND_STRUCT && n->m_boundSelf.pObj)
                DeterminePotentialRoot(n, n->m_boundSelf.pObj);
            n->m_pStatic = m->m_pStatic;
            if (n->m_pStatic) DeterminePotentialRoot(n, n->m_pStatic);
            n->m_getOwnPropertyHook = m->m_getOwnPropertyHook;
            n->m_deletePropertyHook = m->m_deletePropertyHook;
            n->m_defineOwnPropertyHook = m->m_defineOwnPropertyHook;
            // Just these three flags are carried over, added to those the new method already has.
            n->m_flags |= m->m_flags & (ZVOBJ_EXTENSIBLE | ZVOBJ_CONSTRUCTOR | ZVOBJ_CLASSNAME_FIXED);
            m_newMethods.push_back(n);
            copy = n;
        } else {
            dbg_csol.Output(
                "variable_clone(): Trying to clone unsupported object type - object will only be shallow copied\n");
            Share(job);
            return;
        }
        copy->m_className = src->m_className;
        // The static chain is shared, not cloned, so the copy sees the same static variables as
        // the source.
        copy->m_pPrototype = src->m_pPrototype;
        if (copy->m_pPrototype) DeterminePotentialRoot(copy, copy->m_pPrototype);
        // Registered before the members are queued: for a struct `a` with `a.me = a`, the member
        // job finds this entry and the copy's `me` is the copy.
        m_copies[src] = copy;
        Store(job, made);
        StructVarsMap* map = src->m_zvvarsMap;
        if (!map) return;
        for (int32_t i = 0; i < map->m_curSize; ++i) {
            const StructVarsMap::Element& e = map->m_elements[i];
            if (e.hash == 0 || !e.v || KIND_OF(e.v) == KIND_UNSET) continue;
            RValue* cell = copy->InternalGetZVVar(e.k);
            FREE_RValue(cell);
            // The member exists but is undefined until its job runs, so the struct is in a valid
            // state throughout.
            SET_UNDEFINED(cell);
            m_jobs.push_back(Job{cell, copy, 0, e.v, job.depth - 1});
        }
    }

    // From source array or struct to its copy. The pointers are untyped because both sorts are
    // kept together; an array's entry leads to an array and a struct's to an object, so the kind
    // of the source value tells which cast is right.
    std::unordered_map<void*, void*> m_copies;
    std::vector<Job> m_jobs;
    std::vector<CScriptRef*> m_newMethods;
    // A member's copy is built in a cell of its own before it joins its
    // struct, where no collector step inside the call would see it.
    GCPressureHold m_noStepInside;
};

}  // namespace

// ---- globals ----------------------------------------------------------------------

void F_VariableGlobalExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    if (argc < 1) return;
    const char* name = ZVGetString(args, 0);
    const int builtin = Variable_BuiltIn_Find(name);
    RValue v;
    SET_UNDEFINED(&v);
    bool ok = false;
    if (builtin >= 0) {
        // A per-instance built-in counts as not existing, without being read.
        ok = !IsPerInstanceBuiltin(builtin) && Variable_GetBuiltIn_Direct(g_pGlobal, builtin, ARRAY_INDEX_NONE, &v);
    } else {
        const int slot = Code_Variable_Find_Slot_From_Local_Name(name);
        ok = slot >= 0 && g_pGlobal && Variable_GetValue_Direct(g_pGlobal, slot, ARRAY_INDEX_NONE, &v, false, false);
    }
    const bool set = ok && KIND_OF(&v) != KIND_UNSET;
    if (KIND_OF(&v) != KIND_UNSET) FREE_RValue(&v);
    SetBool(result, set);
}

void F_VariableGlobalGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const char* name = ZVGetString(args, 0);
    const int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) {
        // The result is left as the caller set it, whereas an unknown name further down gives
        // undefined.
        if (IsPerInstanceBuiltin(builtin)) return;
        RValue v;
        SET_UNDEFINED(&v);
        if (Variable_GetBuiltIn_Direct(g_pGlobal, builtin, ARRAY_INDEX_NONE, &v) && KIND_OF(&v) != KIND_UNSET) {
            FREE_RValue(&result);
            result = v;
        }
        return;
    }
    ReadVariable(result, g_pGlobal, Code_Variable_Find_Slot_From_Local_Name(name));
}

void F_VariableGlobalSet(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2 || !g_pGlobal) return;
    const char* name = ZVGetString(args, 0);
    const int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) {
        if (!IsPerInstanceBuiltin(builtin)) Variable_SetBuiltIn_Direct(g_pGlobal, builtin, ARRAY_INDEX_NONE, &args[1]);
        return;
    }
    // A new name gets its slot here, so assigning is what creates a global.
    const int slot = Code_Variable_FindAlloc_Slot_From_Name(g_pGlobal, name);
    if (slot >= 0) Variable_SetValue_Direct(g_pGlobal, slot, ARRAY_INDEX_NONE, &args[1]);
}

// ---- instances and structs ------------------------------------------------------

void F_VariableInstanceExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 2) {
        SetBool(result, false);
        return;
    }
    SetBool(result, ExistsThrough(args, self, other, FindSlot(ZVGetString(args, 1))));
}

// Here and in the other functions that end in FromHash, the number is the variable's index as
// variable_get_hash returns it, which saves the lookup by name.
void F_StructExistsFromHash(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 2) {
        SetBool(result, false);
        return;
    }
    SetBool(result, ExistsThrough(args, self, other, ZVGetInt32(args, 1)));
}

void F_VariableInstanceGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 2) return;
    ZVObjectBase* obj = FindTarget(args, 0, self, other);
    // The name is converted and looked up when there is a target; otherwise -1 makes the result
    // undefined.
    ReadVariable(result, obj, obj ? FindSlot(ZVGetString(args, 1)) : -1);
}

void F_StructGetFromHash(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 2) return;
    ReadVariable(result, FindTarget(args, 0, self, other), ZVGetInt32(args, 1));
}

namespace {

// The setters' target (the first argument) and the slot of the variable the
// second names, made when new; null when there are too few arguments, the
// name is empty (which raises the message) or there is no target.
ZVObjectBase* SetTarget(CInstance* self, CInstance* other, int argc, RValue* args, const char* emptyMessage,
                        int* slot) {
    if (argc < 3) return nullptr;
    const char* name = ZVGetString(args, 1);
    if (!CheckName(name, emptyMessage)) return nullptr;
    // The target is found before the slot is made, so a name given with a missing target does not
    // take up a slot.
    ZVObjectBase* obj = FindTarget(args, 0, self, other);
    if (!obj) return nullptr;
    *slot = FindOrAllocSlot(name);
    return *slot >= 0 ? obj : nullptr;
}

}  // namespace

void F_VariableInstanceSet(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    int slot = -1;
    if (ZVObjectBase* obj =
            SetTarget(self, other, argc, args, "variable_struct_set: illegal to use empty names", &slot))
        Variable_SetValue_Direct(obj, slot, ARRAY_INDEX_NONE, &args[2]);
}

void F_StructSetFromHash(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 3) return;
    ZVObjectBase* obj = FindTarget(args, 0, self, other);
    const int slot = ZVGetInt32(args, 1);
    if (obj && slot >= 0) Variable_SetValue_Direct(obj, slot, ARRAY_INDEX_NONE, &args[2]);
}

// Gives the value just written, while the Post form below gives the one that was replaced. If a
// variable holds 3 and is set to 4, Pre returns 4 and Post returns 3.
void F_VariableStructSetPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int slot = -1;
    ZVObjectBase* obj = SetTarget(self, other, argc, args, "illegal to use empty names", &slot);
    if (!obj) return;
    SetForPreOrPost(obj, slot, &args[2]);
    FREE_RValue(&result);
    SET_UNDEFINED(&result);
    COPY_RValue(&result, &args[2]);
}

void F_VariableStructSetPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int slot = -1;
    ZVObjectBase* obj = SetTarget(self, other, argc, args, "variable_struct_set: illegal to use empty names", &slot);
    if (!obj) return;
    // Must come before the write, which replaces the value being returned.
    ReadVariable(result, obj, slot);
    SetForPreOrPost(obj, slot, &args[2]);
}

void F_VariableInstanceGetNames(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Made before any check, so every path returns an array, empty when there is no target or
    // nothing to list.
    RefDynamicArrayOfRValue* a = NewArray(result);
    if (argc < 1) return;
    ZVObjectBase* obj = FindTarget(args, 0, self, other);
    if (!obj || !obj->m_zvvarsMap) return;
    // Names are gathered first: making the array's strings runs no script,
    // but the map must not be read while the array grows.
    std::vector<const char*> names;
    const StructVarsMap* map = obj->m_zvvarsMap;
    for (int32_t i = 0; i < map->m_curSize; ++i) {
        const StructVarsMap::Element& e = map->m_elements[i];
        if (e.hash == 0 || !e.v || KIND_OF(e.v) == KIND_UNSET || e.k == g_staticSlotIndex || !KnownName(e.k)) continue;
        names.push_back(NameOfSlot(e.k));
    }
    if (names.empty()) return;
    ARRAY_Grow(a, int32_t(names.size()) - 1);
    for (size_t i = 0; i < names.size(); ++i) {
        SET_UNDEFINED(&a->m_items[i]);
        ZVCreateString(&a->m_items[i], names[i]);
    }
}

void F_VariableInstanceNamesCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // -1 stands for no target, which keeps it apart from a target without variables, whose count
    // is 0.
    SetNumber(result, -1);
    if (argc < 1) return;
    ZVObjectBase* obj = FindTarget(args, 0, self, other);
    if (!obj) return;
    int count = 0;
    if (const StructVarsMap* map = obj->m_zvvarsMap) {
        for (int32_t i = 0; i < map->m_curSize; ++i) {
            const StructVarsMap::Element& e = map->m_elements[i];
            if (e.hash != 0 && e.v && KIND_OF(e.v) != KIND_UNSET && KnownName(e.k)) ++count;
        }
    }
    SetNumber(result, count);
}

void F_VariableStructRemove(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 2) return;
    ZVObjectBase* obj = FindTarget(args, 0, self, other);
    // An unknown name gives -1, which RemoveSlot ignores.
    if (obj) RemoveSlot(obj, FindSlot(ZVGetString(args, 1)));
}

void F_StructRemoveFromHash(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 2) return;
    ZVObjectBase* obj = FindTarget(args, 0, self, other);
    if (obj) RemoveSlot(obj, ZVGetInt32(args, 1));
}

void F_StructForeach(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1 || KIND_OF(&args[0]) != KIND_STRUCT || !args[0].pObj)
        return ZVError("struct_foreach :: argument 0 should be of type struct");
    if (argc < 2 || !RValue_IsCallable(&args[1])) return;
    RValue* method = ZVGetMethod(args, 1, self, other);
    if (!method) return;
    ZVObjectBase* obj = args[0].pObj;
    if (!obj->m_zvvarsMap) return;
    // The callback may add or remove variables: the walk goes over the slots
    // present at the start, each looked up again before its call, and hands
    // the callback counted copies.
    std::vector<int> slots;
    for (int32_t i = 0; i < obj->m_zvvarsMap->m_curSize; ++i) {
        const StructVarsMap::Element& e = obj->m_zvvarsMap->m_elements[i];
        if (e.hash != 0 && e.v) slots.push_back(e.k);
    }
    RValue callee;
    SET_UNDEFINED(&callee);
    // A counted copy of the method is held over the whole walk, so it remains valid even if a
    // callback drops the last other reference to it.
    COPY_RValue(&callee, method);
    // Releases its value at the end of the scope, also when a call leaves by an exception.
    struct Held {
        RValue* v;
        ~Held() { FREE_RValue(v); }
    } holdCallee{&callee};
    for (int slot : slots) {
        // The map is tested again as well as the cell, since an earlier callback may have changed
        // either. Removed variables are skipped, and those added during the walk are not visited.
        const RValue* cell = obj->m_zvvarsMap ? obj->m_zvvarsMap->Find(slot) : nullptr;
        if (!cell) continue;
        RValue pair[2];
        SET_UNDEFINED(&pair[0]);
        SET_UNDEFINED(&pair[1]);
        ZVCreateString(&pair[0], NameOfSlot(slot));
        COPY_RValue(&pair[1], cell);
        Held n{&pair[0]}, v{&pair[1]};
        RValue ret;
        SET_UNDEFINED(&ret);
        Held r{&ret};
        ZVRValue* pointers[2] = {static_cast<ZVRValue*>(&pair[0]), static_cast<ZVRValue*>(&pair[1])};
        ZVKTL_CallMethod(self, other, *static_cast<ZVRValue*>(&ret), 2, *static_cast<ZVRValue*>(&callee), pointers);
    }
}

// A name that is new gets a slot at once, so the number can be used with the FromHash setter
// before the variable exists anywhere.
void F_VariableGetHash(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc < 1) return;
    const char* name = ZVGetString(args, 0);
    if (std::strcmp(name, "@@Dispose@@") == 0) return;
    SetNumber(result, FindOrAllocSlot(name));
}

void F_StaticGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    if (KIND_OF(&args[0]) == KIND_STRUCT) {
        ZVObjectBase* obj = args[0].pObj;
        if (!obj) return;
        if (!IsInstance(obj)) {
            // A method keeps its static struct in a field of its own; for other structs it is the
            // next link of the static chain.
            if (obj->m_kind == OBJECT_KIND_SCRIPTREF && obj->m_className &&
                std::strcmp(obj->m_className, "method") == 0)
                SetStruct(result, static_cast<CScriptRef*>(obj)->m_pStatic);
            else
                SetStruct(result, obj->m_pPrototype);
            return;
        }
    }
    SetStruct(result, ZVKTL_GetStaticObject(INT32_RValue(&args[0])));
}

void F_StaticSet(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    ZVObjectBase* a = KIND_OF(&args[0]) == KIND_STRUCT ? args[0].pObj : nullptr;
    if (!a) return;
    ZVObjectBase* b = argc >= 2 && KIND_OF(&args[1]) == KIND_STRUCT ? args[1].pObj : nullptr;
    // Walks from the new static struct along its chain. If `a` is on it, or is `b` itself, the
    // link would close a ring, and walks such as the one in StructHas would not end. A second
    // argument that is not a struct leaves `b` null and clears the link.
    for (const ZVObjectBase* p = b; p; p = p->m_pPrototype)
        if (p == a) return ZVError("static_set :: infinite loop detected, unable to set");
    a->m_pPrototype = b;
    if (b) DeterminePotentialRoot(a, b);
}

void F_VariableClone(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    int depth = kDefaultCloneDepth;
    if (argc >= 2) {
        const int asked = ZVGetInt32(args, 1);
        // Zero and negative depths both copy the outermost container and share everything nested
        // in it.
        depth = asked > 0 ? asked : 0;
    }
    Cloner cloner(depth);
    RValue made;
    cloner.Clone(&args[0], depth, &made);
    // Methods are bound to their copies before the value is handed out. The old result is released
    // after that, and `made` then moves into it without a new count.
    cloner.FixUpMethods();
    FREE_RValue(&result);
    result = made;
}

void InstanceCopyAllVariables(ZVObjectBase* target, ZVObjectBase* source, int depth, CloneValueAllocator allocate) {
    if (!target || !source) return;
    // One cloner serves all the members, so references between them lead to the same copies in the
    // target.
    Cloner cloner(depth);
    cloner.CopyMembers(target, source, depth, allocate);
    cloner.FixUpMethods();
}
