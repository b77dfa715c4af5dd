// ZVObjectBase: the base of every object a script can hold as a struct value
// (structs, methods, instances, array holders, engine objects).
#pragma once

#include <cstdint>
#include <new>

#include "runtime/core/objects/ObjectVars.h"
#include "runtime/core/values/String.h"

struct RValue;
class StructVarsMap;
class CWeakRef;
class ZVObjectBase;
struct GCContext;

// Object kinds; a kind also selects the object's free list.
enum ZVObjectKind : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,
    OBJECT_KIND_SCRIPTREF = 3,
    OBJECT_KIND_PROPERTY = 4,
    OBJECT_KIND_ARRAY = 5,
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    OBJECT_KIND_SEQUENCE = 8,
    OBJECT_KIND_SEQUENCEINSTANCE = 9,
    OBJECT_KIND_SEQUENCETRACK = 10,
    OBJECT_KIND_ANIMCURVE = 11,
    OBJECT_KIND_ANIMCURVECHANNEL = 12,
    OBJECT_KIND_ANIMCURVEPOINT = 13,
    OBJECT_KIND_KEYFRAMESTORE = 14,
    OBJECT_KIND_KEYFRAME = 15,
    OBJECT_KIND_TRACKKEY = 16,
    OBJECT_KIND_TRACKEVALNODE = 18,
    OBJECT_KIND_NINESLICE = 20,
    OBJECT_KIND_FILTERHOST = 21,
    OBJECT_KIND_EFFECTINSTANCE = 22,
    OBJECT_KIND_SKELETONSKIN = 23,
    OBJECT_KIND_AUDIOBUS = 26,
    OBJECT_KIND_AUDIOEFFECT = 27,
    OBJECT_KIND_ZIPFILE = 28,
    OBJECT_KIND_PROTOTYPE = 29,
    OBJECT_KIND_MAX = 30,
};

// m_flags bits.
enum : uint32_t {
    ZVOBJ_EXTENSIBLE = 0x1,
    ZVOBJ_GC_BIT = 0x2,
    ZVOBJ_CONSTRUCTOR = 0x4,
    ZVOBJ_CLASSNAME_FIXED = 0x8,
    ZVOBJ_ROOT_BITS = 0x70,
    // A function's static struct (its prototype for the structs it makes).
    ZVOBJ_STATIC = 0x200,
    // A locals record: m_pPrev is its enclosing scope, which it keeps alive.
    ZVOBJ_SCOPE = 0x400,
};

using GetOwnPropertyHook = void (*)(ZVObjectBase* obj, RValue* out, const char* name);
using DeletePropertyHook = void (*)(ZVObjectBase* obj, RValue* out, const char* name, bool fThrow);
using DefineOwnPropertyHook = int (*)(ZVObjectBase* obj, const char* name, RValue* descriptor, bool fThrow);

class ZVObjectBase {
public:
    // Used by derived classes; takes no collector slot.
    ZVObjectBase(uint32_t numVars, int32_t initKind);
    virtual ~ZVObjectBase();
    // Every object goes back whole whatever block it was made in (a plain
    // object's block also holds its inline room).
    static void operator delete(void* p) { ::operator delete(p); }
    // The block of a plain object made by Alloc: the object and its room.
    static constexpr size_t kBlockWithRoom = 256;
    ZVObjectBase(const ZVObjectBase&) = delete;
    ZVObjectBase& operator=(const ZVObjectBase&) = delete;

    // A new object of `kind`, recycled from that kind's free list when one is
    // parked there; it has a slot and a generation, no variables and no hooks.
    static ZVObjectBase* Alloc(uint32_t numVars, int32_t initKind, int32_t kind, bool unused = false);
    // The collector's release on the main thread and on its own thread.
    static void Free(ZVObjectBase* obj, bool flag);
    static void ThreadFree(ZVObjectBase* obj, bool flag, GCContext* context);
    // A plain struct whose variables are all inline and that no weak
    // reference points at: its release touches nothing but its inline
    // values, and nothing is left to tear down once they are released.
    static bool IsPlainInline(const ZVObjectBase* obj) {
        return obj->m_kind == OBJECT_KIND_STRUCT && obj->m_zvvarsMap.IsInline() && obj->m_pWeakRefs == nullptr &&
               obj->m_numWeakRefs == 0;
    }
    // ThreadFree of an object for which IsPlainInline holds, on the main
    // thread, in one step: its inline values released (arrays listed on
    // `context` as ThreadFree lists them) and the object parked on the
    // freed list, with the same result as ThreadFree. In line, for the
    // sweep that tears its dead down one after another (below).
    static void ThreadFreePlainInline(ZVObjectBase* obj, GCContext* context);
    static void PreFree(ZVObjectBase* obj) { obj->PreFree(); }
    static RValue* GetDispose(ZVObjectBase* obj) { return obj->GetDispose(); }
    // Releases every variable; with `flag` a small map stays for the next use.
    static void FreeVars(ZVObjectBase* obj, bool flag, GCContext* context);
    // Only plain structs, accessor pairs and native properties are recycled
    // whole; an object of such a kind is always a plain ZVObjectBase, whose
    // release touches nothing but its own variables.
    static bool IsRecycledKind(int32_t kind) {
        return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR || kind == OBJECT_KIND_PROPERTY;
    }
    // Shut-down: deletes every parked object.
    static void FreeAll();
    // Destroys released objects waiting in the free lists until `budget`
    // microseconds are spent (the clock is read after every eighth object of a
    // list); returns the time left, never below 0.
    static int64_t FreeDeferred(int64_t budget);

    // The own cell of variable `id`, or null; creates nothing.
    RValue* InternalReadZVVar(int id) const;
    // The own cell of variable `id`, created (kind m_initKind) when absent.
    RValue* InternalGetZVVar(int id);
    // The cell to read `id` through: own, else a prototype's own, else a new
    // own cell; a native property runs its getter into a temporary.
    virtual RValue* InternalGetZVVarRef(int id);
    // The own cell, created when absent (assignment).
    virtual RValue* InternalGetZVVarRefL(int id);

    virtual void Free(bool flag);
    virtual void ThreadFree(bool flag, GCContext* context);
    // Free and ThreadFree for an object of the heap alone, with nothing of
    // its own for the collector to hand back: its variables are released
    // (through the collector's context when on its thread) and it is deleted.
    void FreeAndDelete();
    void ThreadFreeAndDelete(GCContext* context);
    // Clears every weak reference that points here.
    virtual void PreFree();
    // The "@@Dispose@@" method value, or null; null also once the game has
    // stopped running (see SetGameRunningQuery).
    virtual RValue* GetDispose();
    // Whether the game is running, asked by GetDispose: dispose methods are
    // script code, which must not run in the collections of the game's end
    // and shut-down. Installed by the game loop's layer; without one (the
    // core on its own) the game counts as running.
    using GameRunningQuery = bool (*)();
    static void SetGameRunningQuery(GameRunningQuery query);
    // This object as an instance id, for conversions of an instance value to
    // a number: false (and `id` untouched) for every object but an instance.
    virtual bool AsInstanceId(int32_t* id) const;
    // Marks the object for the running collection and queues everything it
    // refers to; false when skipped (too old, or already marked). The base
    // body lives with the collector (GCMark.cpp).
    virtual bool Mark4GC(uint32_t* map, int32_t numBits);
    // The older collectors' marking: the object alone (false when already
    // marked), and every object it refers to alone, not the object itself.
    virtual bool MarkThisOnly4GC(uint32_t* map, int32_t numBits);
    virtual void MarkOnlyChildren4GC(uint32_t* map, int32_t numBits);

    // Releases every variable and the map.
    void FreeVars();
    void AllocVars();
    // Copies every variable of `source`; the map must be absent unless `flag`.
    // With a copier installed (SetVariableCopier) the variables are copied
    // through it; without one the values are shared.
    void AssignVars(ZVObjectBase* source, bool flag);
    using VariableCopier = void (*)(ZVObjectBase* target, ZVObjectBase* source);
    static void SetVariableCopier(VariableCopier copier);

    bool HasValue(const char* name);
    RValue* FindValue(const char* name);
    RValue* FindOrAllocValue(const char* name);
    // Makes the variable `name` a native property (getter and setter are
    // compiled-function routines, see PropertyFn).
    void SetProperty(const char* name, bool unbound, void* getter, void* setter, int32_t flags);

    bool IsExtensible() const { return (m_flags & ZVOBJ_EXTENSIBLE) != 0; }

    // The Add family: null (nothing stored) when the object is not extensible.
    RValue* Add(const char* name, ZVObjectBase* value, int32_t flags);
    RValue* Add(int id, ZVObjectBase* value, int32_t flags);
    RValue* Add(const char* name, bool value, int32_t flags);
    RValue* Add(int id, bool value, int32_t flags);
    RValue* Add(const char* name, int32_t value, int32_t flags);
    RValue* Add(int id, int32_t value, int32_t flags);
    RValue* Add(const char* name, double value, int32_t flags);
    RValue* Add(int id, double value, int32_t flags);
    RValue* Add(const char* name, int64_t value, int32_t flags);
    RValue* Add(int id, int64_t value, int32_t flags);
    RValue* Add(const char* name, const char* text, int32_t flags);
    RValue* Add(int id, const char* text, int32_t flags);
    RValue* Add(const char* name, void* pointer, int32_t flags);
    RValue* Add(int id, void* pointer, int32_t flags);
    RValue* Add(const char* name, const RValue& value, int32_t flags);
    RValue* Add(int id, const RValue& value, int32_t flags);
    RValue* AddNull(const char* name, int32_t flags);
    RValue* AddNull(int id, int32_t flags);
    RValue* AddRef(const char* name, int64_t value, int32_t flags);
    RValue* AddRef(int id, int64_t value, int32_t flags);

    // Weak references pointing at this object.
    void AddWeakReference(CWeakRef* ref);
    void DetachWeakReference(CWeakRef* ref);

    // The collection counter; stamps objects at creation.
    static uint32_t ms_currentCounter;
    // Main-thread free lists per kind (doubly linked through m_pNext/m_pPrev).
    static ZVObjectBase* ms_pFreeList[OBJECT_KIND_MAX];

    // Links of whichever list holds the object: a free list (both), the
    // collector thread's freed list (m_pNext), or the scope chain (m_pPrev).
    ZVObjectBase* m_pNext = nullptr;
    ZVObjectBase* m_pPrev = nullptr;
    // Where lookups of names the object lacks go next (null: nowhere).
    ZVObjectBase* m_pPrototype = nullptr;
    // The class name scripts see (instanceof, toString, error messages).
    const char* m_className = nullptr;
    // Property hooks of exotic objects (arrays, methods, accessors); null:
    // the ordinary behaviour.
    GetOwnPropertyHook m_getOwnPropertyHook = nullptr;
    DeletePropertyHook m_deletePropertyHook = nullptr;
    DefineOwnPropertyHook m_defineOwnPropertyHook = nullptr;
    // The weak references that point here, cleared when the object is freed.
    CWeakRef** m_pWeakRefs = nullptr;
    uint32_t m_numWeakRefs = 0;
    // Variable slots asked for at creation, and the most ever asked for the
    // record while it sits on a free list.
    uint32_t m_numVars = 0;
    // ZVOBJ_* bits of the object model and GC_FLAG_* bits of the collector.
    uint32_t m_flags = 0;
    uint32_t m_maxVars = 0;
    // The collection that last marked the object (marked when it is at
    // least ms_currentCounter).
    uint32_t m_markCounter = 0;
    // The collector's generation, 0 (youngest) upward.
    int32_t m_generation = 0;
    // The collection counter when the object was made: objects made during
    // a collection count as marked by it.
    uint32_t m_createCounter = 0;
    // The object's index in the slot table (-1: none; not collectable).
    int32_t m_slot = -1;
    // OBJECT_KIND_*: what the object is (struct, method, instance, array holder...).
    int32_t m_kind = OBJECT_KIND_STRUCT;
    // The kind new variable cells start with (KIND_UNSET or KIND_UNDEFINED).
    int32_t m_initKind = 0;
    // The object's own variables by id: inline while few, else in a map
    // (converts to the map, made on demand; null while there is none).
    // The last field: a plain object's inline room follows it.
    ObjectVars m_zvvarsMap;

private:
    // Puts a released object of a recycled kind at the head of the
    // collector's freed list of `kind`.
    static void ParkFreed(ZVObjectBase* obj, int32_t kind);
    // ThreadFreePlainInline's release of the inline cells from `first` on,
    // those that need more than a count taken off a shared string.
    static void ReleaseInlineCellsInRunFrom(ObjectVars& vars, GCContext* context, int32_t first);
    // The cell an Add stores into (null when the object takes no new
    // variables); CellForAdd has released its old content first.
    RValue* FindCellForAdd(const char* name);
    RValue* FindCellForAdd(int id);
    RValue* CellForAdd(const char* name);
    RValue* CellForAdd(int id);
};

// Lists the collector thread fills with freed kinds 0, 2 and 4 (singly linked
// through m_pNext); the main thread moves them onto ms_pFreeList.
extern ZVObjectBase* g_pObjectGCFreeList[OBJECT_KIND_MAX];
extern ZVObjectBase* g_pObjectGCFreeListTail[OBJECT_KIND_MAX];
inline void ZVObjectBase::ParkFreed(ZVObjectBase* obj, int32_t kind) {
    ZVObjectBase* head = g_pObjectGCFreeList[kind];
    obj->m_pNext = head;
    obj->m_pPrev = nullptr;
    // The back link is set now, while the previous head is still in the
    // cache, rather than by a walk over every freed object afterwards.
    if (head)
        head->m_pPrev = obj;
    else
        g_pObjectGCFreeListTail[kind] = obj;
    g_pObjectGCFreeList[kind] = obj;
}

// Runs on the main thread in a sweep's teardown run, which is made only while
// no collector thread runs (SweepTeardown::Available): the collector is the
// only other thread that drops strings, so the shared strings its values
// hold are counted down in place by a plain step, which is all their drop
// would do. (The value lock the run holds does not make this safe: a drop
// no longer takes it.) The last count, an array and anything else go as
// ThreadFree's release takes them.
// A cell whose value holds nothing to give back (a number, undefined, a
// boolean) and a string counted down are left as they are rather than
// cleared: the cells are forgotten with the object's variables, nothing
// reads a cell past the inline count, and the next member added there is
// written whole. The object itself needs nothing more: its own release is
// only its variables' (FreeVars' inline branch, the object kept), and it
// joins the freed list of its kind.
inline void ZVObjectBase::ThreadFreePlainInline(ZVObjectBase* obj, GCContext* context) {
    ObjectVars& vars = obj->m_zvvarsMap;
    RValue* const cells = vars.InlineCellsToForget();
    RValue* const end = cells + vars.InlineCountWithNoMap();
    RValue* cell = cells;
    for (; cell != end; ++cell) {
        if (!KIND_IN_RELEASE_SET(cell->kind)) continue;
        if (KIND_OF(cell) != KIND_STRING) break;
        RefString* text = cell->pRefString;
        if (text == nullptr || text->m_refCount <= 1) break;
        --text->m_refCount;
    }
    if (cell != end) ReleaseInlineCellsInRunFrom(vars, context, int32_t(cell - cells));
    vars.ForgetInline();
    obj->m_pPrototype = nullptr;
    ParkFreed(obj, OBJECT_KIND_STRUCT);
}

// The variable id of "@@Dispose@@", -1 until the collector looks it up.
extern int32_t g_disposeSlotID;
