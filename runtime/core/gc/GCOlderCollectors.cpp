// The two older, non-generational collectors (nothing in the runtime starts
// them) and the marking they are built on: an object marked without its
// children, and the children of an object marked without going further.
#include <cstring>
#include <vector>

#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"

const int32_t g_GCRangeNum = 256;
int32_t g_GCRangeStart = 0;
int32_t g_GCWatermark = 0;
int32_t g_GCsweepStart = 0;

namespace {

GCDataStructurePass g_dataStructurePass = nullptr;

// Set on the objects one sweep of these collectors is about to free.
constexpr uint32_t kDying = 0x80;

bool MapBit(int32_t slot) { return (g_pGCMap[slot >> 5] >> (slot & 31)) & 1u; }

void SetMapBit(uint32_t* map, int32_t numBits, int32_t slot) {
    if (map && slot >= 0 && slot < numBits) map[slot >> 5] |= 1u << (slot & 31);
}

ZVObjectBase* Occupant(int32_t slot) { return g_slotObjects.IsUsed(slot) ? g_slotObjects.m_pObjects[slot] : nullptr; }

// A new mark epoch with a cleared bit map over the whole slot table, every
// generation in reach.
struct Epoch {
    int32_t maxGen = g_MaxGen;
    int32_t collecting = g_GCcollectinggen;
    // False when the map could not grow to the slot table: it is left as it
    // was and nothing may be marked or swept with it.
    bool covers = true;
    Epoch() {
        ++ZVObjectBase::ms_currentCounter;
        const int32_t words = (g_slotObjects.m_capacity + 31) / 32;
        if (words != g_GCMapSize) {
            if (MemoryManager::Resize(g_pGCMap, size_t(words > 0 ? words : 1), __FILE__, __LINE__))
                g_GCMapSize = words;
            else
                covers = false;
        }
        if (g_pGCMap) std::memset(g_pGCMap, 0, sizeof(uint32_t) * size_t(g_GCMapSize));
        g_numGCRefs = 0;
        g_consideringGCRef = 0;
        g_MaxGen = 5;
        g_GCcollectinggen = 4;
    }
    ~Epoch() {
        g_MaxGen = maxGen;
        g_GCcollectinggen = collecting;
        g_numGCRefs = 0;
        g_consideringGCRef = 0;
    }
};

// The global object and the dynamic roots of the engine's subsystems, with
// whatever else the oldest generation roots (as a full generational
// collection would keep it).
std::vector<ZVObjectBase*> Roots() {
    std::vector<ZVObjectBase*> roots;
    if (g_pGlobal) roots.push_back(g_pGlobal);
    CGCGeneration& gen = g_GCGens[GC_NUM_GENERATIONS - 1];
    gen.m_pRoots->ForEach([&](ZVObjectBase* o) { roots.push_back(o); });
    gen.ResetDynamicRoots();
    GC_CollectDynamicRoots(gen);
    for (int32_t i = 0; i < gen.m_numDynamicRoots; ++i)
        if (gen.m_pDynamicRoots[i]) roots.push_back(gen.m_pDynamicRoots[i]);
    gen.ResetDynamicRoots();
    return roots;
}

// Marks everything reachable from the gray list.
void Drain() {
    while (g_consideringGCRef < g_numGCRefs) {
        GCRef& ref = GCRefAt(g_consideringGCRef);
        if (ref.isValue) {
            RVALUE_GC(static_cast<RValue*>(ref.p), g_pGCMap, g_slotObjects.m_capacity);
        } else if (auto* obj = static_cast<ZVObjectBase*>(ref.p)) {
            g_IgnoreGen = true;
            obj->Mark4GC(g_pGCMap, g_slotObjects.m_capacity);
            g_IgnoreGen = false;
            obj->m_flags &= ~uint32_t(GC_FLAG_QUEUED);
            GCRefAt(g_consideringGCRef).p = nullptr;
        }
        ++g_consideringGCRef;
    }
}

void CheckSlot(const ZVObjectBase* obj, int32_t slot) {
    if (obj->m_slot != slot) ZVAssertFailed("((n * 32) + currbit) == pEntry->m_slot", __FILE__, __LINE__);
}

void ForgetIfDying(RValue* v) {
    if (KIND_OF(v) == KIND_ARRAY && v->pRefArray && v->pRefArray->m_holder &&
        (v->pRefArray->m_holder->m_flags & kDying))
        SET_UNDEFINED(v);
}

void ForgetDyingArrays(ZVObjectBase* obj) {
    obj->m_zvvarsMap.ForEachCell([](int32_t, RValue* cell) { ForgetIfDying(cell); });
    if (obj->m_kind == OBJECT_KIND_ARRAY)
        if (RefDynamicArrayOfRValue* a = static_cast<GCArrayThing*>(obj)->m_pArray)
            for (int32_t e = 0; e < a->m_length; ++e) ForgetIfDying(&a->m_items[e]);
}

// Frees the dying objects. An array value whose holder dies now is dropped
// without a release (its record goes with the holder), in the dying objects
// and in the other unreachable ones, which are freed later.
void FreeTogether(const std::vector<ZVObjectBase*>& dying, const std::vector<ZVObjectBase*>& otherDead) {
    for (ZVObjectBase* obj : dying) obj->m_flags |= kDying;
    for (ZVObjectBase* obj : dying) ForgetDyingArrays(obj);
    for (ZVObjectBase* obj : otherDead) ForgetDyingArrays(obj);
    for (auto it = dying.rbegin(); it != dying.rend(); ++it) {
        ZVObjectBase* obj = *it;
        if (obj->m_flags & GC_FLAG_ROOT) {
            const int32_t gen = obj->m_generation;
            if (obj->m_flags & GC_FLAG_CONTAINER_ROOT) {
                for (int32_t k = 0; k <= gen && k < GC_NUM_GENERATIONS; ++k) g_GCGens[k].RemoveRoot(obj);
            } else if (gen >= 0 && gen < GC_NUM_GENERATIONS) {
                g_GCGens[gen].RemoveRoot(obj);
            }
        }
        ZVObjectBase::Free(obj, true);
    }
}

// Neither runs in the middle of a generational collection (its marks and
// gray list are in use) nor while a batch is still being freed.
bool MayRun() {
    if (!g_fGarbageCollection || g_GCstate != 0) return false;
    if (g_UseMultithreadedGC) GC_ReclaimAll();
    return true;
}

}  // namespace

bool ZVObjectBase::MarkThisOnly4GC(uint32_t* map, int32_t numBits) {
    if (m_markCounter >= ms_currentCounter) return false;
    m_markCounter = ms_currentCounter;
    SetMapBit(map, numBits, m_slot);
    return true;
}

void ZVObjectBase::MarkOnlyChildren4GC(uint32_t* map, int32_t numBits) {
    // The children are exactly what Mark4GC queues (variables, prototype,
    // weak references, and what the kind's own marking adds: array elements,
    // a container's objects): let it queue them, then mark each alone.
    const uint32_t savedCounter = m_markCounter;
    const bool wasMarked = m_slot >= 0 && m_slot < numBits && map && ((map[m_slot >> 5] >> (m_slot & 31)) & 1u);
    const int32_t first = g_numGCRefs;
    m_markCounter = ms_currentCounter - 1;
    g_IgnoreGen = true;
    Mark4GC(map, numBits);
    g_IgnoreGen = false;
    m_markCounter = savedCounter;
    if (!wasMarked && map && m_slot >= 0 && m_slot < numBits) map[m_slot >> 5] &= ~(1u << (m_slot & 31));
    for (int32_t i = first; i < g_numGCRefs; ++i) {
        const GCRef ref = GCRefAt(i);
        if (ref.isValue) {
            RVALUE_GC_THISONLY(static_cast<RValue*>(ref.p), map, numBits);
        } else if (auto* child = static_cast<ZVObjectBase*>(ref.p)) {
            child->m_flags &= ~uint32_t(GC_FLAG_QUEUED);
            child->MarkThisOnly4GC(map, numBits);
        }
    }
    g_numGCRefs = first;
    if (g_consideringGCRef > g_numGCRefs) g_consideringGCRef = g_numGCRefs;
}

void RVALUE_GC_ADDROOT(const RValue* v, CGCGeneration* gen) {
    if (!v || !gen) return;
    const int kind = KIND_OF(v);
    if ((kind == KIND_STRUCT || kind == KIND_ACCESSOR) && v->pObj) gen->AddDynamicRoot(v->pObj, true);
}

void RVALUE_GC_THISONLY(const RValue* v, uint32_t* map, int32_t numBits) {
    if (!v) return;
    switch (KIND_OF(v)) {
        case KIND_STRUCT:
        case KIND_ACCESSOR:
            if (v->pObj) v->pObj->MarkThisOnly4GC(map, numBits);
            break;
        case KIND_ARRAY:
            // An array's holder is an object too: left unmarked it would be freed while in use.
            if (v->pRefArray && v->pRefArray->m_holder) v->pRefArray->m_holder->MarkThisOnly4GC(map, numBits);
            break;
        default:
            break;
    }
}

void GC_SetDataStructurePass(GCDataStructurePass pass) { g_dataStructurePass = pass; }

void MarkAndSweep() {
    if (!MayRun()) return;
    const Epoch epoch;
    if (!epoch.covers) return;
    const int32_t capacity = g_slotObjects.m_capacity;
    if (g_GCRangeStart == 0 || g_GCWatermark > capacity) {
        g_GCRangeStart = 0;
        g_GCWatermark = capacity;
    }
    const int32_t start = g_GCRangeStart;
    int32_t end = start + g_GCRangeNum;
    if (end > g_GCWatermark) end = g_GCWatermark;
    // Marking starts afresh at every call, so nothing the program changed
    // since the last call is judged on old marks.
    for (ZVObjectBase* root : Roots()) AddGCRefObj(root, true);
    Drain();
    std::vector<ZVObjectBase*> dying, otherDead;
    for (int32_t s = 0; s < capacity; ++s) {
        ZVObjectBase* obj = Occupant(s);
        if (!obj || MapBit(s)) continue;
        if (s < start || s >= end) {
            otherDead.push_back(obj);
            continue;
        }
        CheckSlot(obj, s);
        dying.push_back(obj);
    }
    FreeTogether(dying, otherDead);
    g_GCRangeStart = end >= g_GCWatermark ? 0 : end;
}

void IncrementalMarkAndSweep() {
    if (!MayRun()) return;
    const Epoch epoch;
    if (!epoch.covers) return;
    const int32_t capacity = g_slotObjects.m_capacity;
    // Roots without their children, and what the data structures hold.
    for (ZVObjectBase* root : Roots()) root->MarkThisOnly4GC(g_pGCMap, capacity);
    if (g_dataStructurePass) g_dataStructurePass(g_pGCMap, capacity);
    // Then the children of every marked object, slot by slot, until a pass
    // over the table marks nothing new. The whole cycle runs in one call: the
    // program cannot change the graph between its passes.
    std::vector<bool> expanded(size_t(capacity), false);
    for (bool grew = true; grew;) {
        grew = false;
        for (g_GCsweepStart = 0; g_GCsweepStart < capacity; ++g_GCsweepStart) {
            const int32_t s = g_GCsweepStart;
            if (expanded[size_t(s)] || !MapBit(s)) continue;
            ZVObjectBase* obj = Occupant(s);
            expanded[size_t(s)] = true;
            if (!obj) continue;
            obj->MarkOnlyChildren4GC(g_pGCMap, capacity);
            grew = true;
        }
    }
    g_GCsweepStart = 0;
    // Sweep in windows of the range size.
    std::vector<ZVObjectBase*> dying;
    for (int32_t window = 0; window < capacity; window += g_GCRangeNum)
        for (int32_t s = window; s < window + g_GCRangeNum && s < capacity; ++s) {
            ZVObjectBase* obj = Occupant(s);
            if (!obj || MapBit(s)) continue;
            CheckSlot(obj, s);
            dying.push_back(obj);
        }
    FreeTogether(dying, {});
}

// ---- diagnostics for comparing two traversals -----------------------------------

namespace {
std::vector<int32_t> g_slotTraversals[2];
int g_currSlotTraversal = 0;
}  // namespace

bool IsBitSet(const uint32_t* map, int32_t bit) { return map && bit >= 0 && ((map[bit >> 5] >> (bit & 31)) & 1u); }

void MarkObjectAsCurrent(ZVObjectBase* obj) {
    if (obj) obj->m_markCounter = ZVObjectBase::ms_currentCounter;
}

void ResetSlotTraversalMap() {
    for (auto& t : g_slotTraversals) t.clear();
    g_currSlotTraversal = 0;
}

void SetCurrSlotTraversalMap(int which) { g_currSlotTraversal = which == 1 ? 1 : 0; }

void AddToSlotTraversalMap(int32_t slot) { g_slotTraversals[g_currSlotTraversal].push_back(slot); }

int32_t GetFirstSlotTraversalDivergence() {
    const std::vector<int32_t>& a = g_slotTraversals[0];
    const std::vector<int32_t>& b = g_slotTraversals[1];
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return int32_t(i);
    return a.size() == b.size() ? -1 : int32_t(n);
}
