// The making of a new collectable object (ZVObjectBase::Alloc), in line for
// the few makers that call it on every script statement (the struct
// literal): no call, and with constant arguments the kind's checks and the
// variable count's comparison fold away.
//
// Invariants: AllocObject is Alloc itself (Alloc calls it), so an object
// made either way is the same object: taken from the head of its kind's
// free list when one is parked there, else a new block with room for inline
// members; it has a slot, the generation new objects take, the current
// collection counter, no variables, the prototype, class name and hooks it
// is dressed with (none unless asked), and its variables stamped as changed
// (ObjectVars.h).
#pragma once

#include <cstdint>

#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBase.h"

namespace object_alloc {

// A plain object in a new block with room for inline members (the free list
// of its kind is empty): out of line, as it is rare once a program runs.
ZVObjectBase* NewObjectWithRoom(uint32_t numVars, int32_t initKind, int32_t kind);

// What a maker sets on a new object before anything else reads it: its
// prototype, class name and property hooks (AllocObject's are all null).
struct ObjectDress {
    ZVObjectBase* prototype = nullptr;
    const char* className = nullptr;
    GetOwnPropertyHook getOwnProperty = nullptr;
    DeletePropertyHook deleteProperty = nullptr;
    DefineOwnPropertyHook defineOwnProperty = nullptr;
};

// The head of `kind`'s free list leaves it, emptied as a new object is
// (`obj` is that head). Its variables are stamped as changed unless the
// caller stamps them itself before anything can read them (`stamp` false).
// The next parked object is not asked for ahead: a struct literal takes
// what the last collector step parked, still in the cache, and asking for
// it and the one after it made the literal slower.
__attribute__((always_inline)) inline void UnparkHead(ZVObjectBase* obj, uint32_t numVars, int32_t initKind,
                                                      int32_t kind, bool stamp = true) {
    ZVObjectBase* next = obj->m_pNext;
    ZVObjectBase::ms_pFreeList[kind] = next;
    if (next) next->m_pPrev = nullptr;
    if (obj->m_maxVars < numVars) obj->m_maxVars = numVars;
    // A reader that kept what a parked object held must see a new one.
    if (stamp) obj->m_zvvarsMap.NoteChange();
    obj->m_numVars = numVars;
    obj->m_initKind = initKind;
    obj->m_kind = kind;
    obj->m_pNext = nullptr;
    obj->m_pPrev = nullptr;
}

// What every new object gets once it has its block and `slot`: its dress
// (a recycled object keeps no prototype, name or hooks of its previous
// use), its slot, the generation new objects take and that generation's
// range, the collection counter and its flags.
__attribute__((always_inline)) inline void RegisterNew(ZVObjectBase* obj, int32_t slot, const ObjectDress& dress) {
    obj->m_pPrototype = dress.prototype;
    obj->m_className = dress.className;
    obj->m_getOwnPropertyHook = dress.getOwnProperty;
    obj->m_deletePropertyHook = dress.deleteProperty;
    obj->m_defineOwnPropertyHook = dress.defineOwnProperty;
    const int32_t generation = g_NewObjGCgen;
    obj->m_slot = slot;
    obj->m_generation = generation;
    obj->m_createCounter = ZVObjectBase::ms_currentCounter;
    obj->m_flags = ZVOBJ_EXTENSIBLE;
    // ZVObjectSlot_AddToGeneration in line: the generation's range takes the slot.
    if (g_fGarbageCollection && slot >= 0 && generation >= 0 && generation < GC_NUM_GENERATIONS)
        g_GCGens[generation].UpdateRange(slot);
}

// ZVObjectBase::Alloc for a `kind` known to be in range, its object dressed
// as `dress` says (each field written once, not emptied first and then set).
__attribute__((always_inline)) inline ZVObjectBase* AllocObject(uint32_t numVars, int32_t initKind, int32_t kind,
                                                                const ObjectDress& dress = ObjectDress{}) {
    GC_NoteObjectMade();
    ZVObjectBase* obj = ZVObjectBase::ms_pFreeList[kind];
    if (obj)
        UnparkHead(obj, numVars, initKind, kind);
    else
        obj = NewObjectWithRoom(numVars, initKind, kind);
    RegisterNew(obj, g_slotObjects.allocSlot(obj), dress);
    return obj;
}

// AllocObject on the main thread, for an object without variables, of
// `parked`, the head of `kind`'s free list, which the slot table's quick
// take (ZVSlot::takeQuickOnMainThread) has just given `slot`: the same
// object, made with no call, but for the stamp of its variables, which the
// caller's first change to them makes (ObjectVars::AddInlineRun).
__attribute__((always_inline)) inline void AllocParkedOnMainThread(ZVObjectBase* parked, int32_t slot, int32_t initKind,
                                                                   int32_t kind, const ObjectDress& dress) {
    GC_NoteObjectMade();
    UnparkHead(parked, 0, initKind, kind, false);
    RegisterNew(parked, slot, dress);
}

}  // namespace object_alloc
