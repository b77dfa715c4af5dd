// The object slot table and the object base's slot entry points.
#include "runtime/core/gc/SlotTable.h"

#include <cstring>

#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/MainThread.h"

ZVSlot<ZVObjectBase> g_slotObjects;

namespace {

// Created before any object can be: static initialisation of the runtime core.
struct SlotTableInit {
    SlotTableInit() { g_slotObjects.Init(128); }
} s_slotTableInit;

// What a script did to allocate off the main thread (the alert character
// stands where the report's text has always had it).
constexpr const char* kAllocOffMainThreadText =
    "You are allocating a struct/array on a thread - this can also be caused by putting an object\a"
    "rray into a data structure (i.e. a ds_map) on a thread";

// Null when the block cannot grow, the old one kept (the table then stays
// at its capacity).
template <typename U>
U* Resize(U* p, size_t count) {
    return static_cast<U*>(MemoryManager::ReAlloc(p, sizeof(U) * count, __FILE__, __LINE__, true));
}

}  // namespace

template <typename T>
void ZVSlot<T>::Init(int32_t capacity) {
    Release();
    m_capacity = capacity;
    m_pObjects = static_cast<T**>(ZV_ALLOC_CLEAR(sizeof(T*) * size_t(capacity)));
    m_numBitWords = (capacity + 31) / 32;
    m_pBits = static_cast<uint32_t*>(ZV_ALLOC_CLEAR(sizeof(uint32_t) * size_t(m_numBitWords)));
    m_maxRanges = 16;
    m_pRanges = static_cast<int32_t*>(ZV_ALLOC(sizeof(int32_t) * 2 * size_t(m_maxRanges)));
    m_numRanges = 0;
    m_count = 0;
    m_lowestFree = 0;
    if (capacity > 0) PushRange(0, capacity - 1);
}

template <typename T>
void ZVSlot<T>::Release() {
    MemoryManager::Free(m_pObjects);
    MemoryManager::Free(m_pBits);
    MemoryManager::Free(m_pRanges);
    m_pObjects = nullptr;
    m_pBits = nullptr;
    m_pRanges = nullptr;
    m_capacity = m_count = m_lowestFree = m_numRanges = m_maxRanges = m_numBitWords = 0;
}

template <typename T>
void ZVSlot<T>::PushRange(int32_t first, int32_t last) {
    // A range ending just below the last one joins it: slots are taken from
    // the last range's start upward, so they are handed out in the same
    // order as from two ranges. A sweep frees from its highest slot down,
    // so its dead, mostly made one after another, take a few ranges rather
    // than one each (the list grew by a pair per freed object, and growing
    // it faulted in fresh pages inside the sweep's budgeted steps).
    if (JoinLastRange(first, last)) return;
    if (m_numRanges >= m_maxRanges) {
        const int32_t max = m_maxRanges > 0 ? m_maxRanges * 2 : 16;
        // Pairs past the count are never read: the grown part stays uncleared.
        void* r = MemoryManager::ReAlloc(m_pRanges, sizeof(int32_t) * 2 * size_t(max), __FILE__, __LINE__, false);
        if (!r) return;  // a lost range only costs a scan later
        m_pRanges = static_cast<int32_t*>(r);
        m_maxRanges = max;
    }
    m_pRanges[m_numRanges * 2] = first;
    m_pRanges[m_numRanges * 2 + 1] = last;
    ++m_numRanges;
}

template <typename T>
void ZVSlot<T>::Grow() {
    const int32_t oldCap = m_capacity;
    const int32_t newCap = (3 * oldCap + 3) / 2;
    T** objects = Resize(m_pObjects, size_t(newCap));
    if (!objects) return;
    m_pObjects = objects;
    std::memset(m_pObjects + oldCap, 0, sizeof(T*) * size_t(newCap - oldCap));
    const int32_t words = (newCap + 31) / 32;
    uint32_t* bits = Resize(m_pBits, size_t(words));
    if (!bits) return;
    m_pBits = bits;
    std::memset(m_pBits + m_numBitWords, 0, sizeof(uint32_t) * size_t(words - m_numBitWords));
    m_numBitWords = words;
    m_capacity = newCap;
    PushRange(oldCap, newCap - 1);
    if (this == &g_slotObjects) GC_SlotCapacityGrew();
}

template <typename T>
int32_t ZVSlot<T>::allocSlotWhole(T* obj) {
    if (!IsMainThread()) {
        // Taking a slot races with the collector: refuse, the object then
        // simply lives outside the collector's reach.
        ErrorIfNotMainThread(kAllocOffMainThreadText);
        return -1;
    }
    // An empty table grows like a full one: 0, 1, 3, 6, 10 ...
    if (m_count >= m_capacity) Grow();
    if (m_count >= m_capacity) return -1;  // the memory manager refused the growth
    while (m_numRanges > 0) {
        int32_t* r = &m_pRanges[(m_numRanges - 1) * 2];
        const int32_t slot = r[0];
        if (++r[0] > r[1]) --m_numRanges;
        if (slot < 0 || slot >= m_capacity || m_pObjects[slot] != nullptr || IsUsed(slot)) continue;
        Take(slot, obj);
        return slot;
    }
    int32_t start = m_lowestFree < 0 || m_lowestFree >= m_capacity ? 0 : m_lowestFree;
    for (int32_t n = 0, s = start; n < m_capacity; ++n, s = (s + 1 == m_capacity ? 0 : s + 1)) {
        if (m_pObjects[s] == nullptr && !IsUsed(s)) {
            Take(s, obj);
            return s;
        }
    }
    return -1;
}

template <typename T>
void ZVSlot<T>::moveSlot(int32_t from, int32_t to) {
    m_pObjects[to] = m_pObjects[from];
    m_pObjects[from] = nullptr;
    m_pBits[to >> 5] |= 1u << (to & 31);
    m_pBits[from >> 5] &= ~(1u << (from & 31));
}

template <typename T>
void ZVSlot<T>::resetFreeRanges(int32_t first) {
    m_numRanges = 0;
    if (first < 0) first = 0;
    if (first < m_capacity) PushRange(first, m_capacity - 1);
    m_lowestFree = first;
}

template class ZVSlot<ZVObjectBase>;

int32_t ZVObjectSlot_Alloc(ZVObjectBase* obj) { return g_slotObjects.allocSlot(obj); }

void ZVObjectSlot_Free(int32_t slot) { g_slotObjects.freeSlot(slot); }

void ZVObjectSlot_AddToGeneration(ZVObjectBase* obj) {
    if (obj->m_slot < 0) return;
    const int32_t g = obj->m_generation;
    if (g >= 0 && g < GC_NUM_GENERATIONS) g_GCGens[g].UpdateRange(obj->m_slot);
}

void GCRegisterNewObject(ZVObjectBase* obj) {
    obj->m_slot = g_slotObjects.allocSlot(obj);
    obj->m_generation = GetNewObjGCGen();
    obj->m_createCounter = ZVObjectBase::ms_currentCounter;
    if (g_fGarbageCollection) ZVObjectSlot_AddToGeneration(obj);
}
