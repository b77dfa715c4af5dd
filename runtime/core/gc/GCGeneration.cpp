// Generation records.
#include "runtime/core/gc/GCGeneration.h"

#include <cstring>

#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"

// Holds the generation records the collector works with. Each keeps a root map, a list of dynamic
// roots refilled for every marking step, a slot range, and counts of freed objects by class name.
// Adding a root also flags the object, and the sweep reads those flags to know which maps to take
// it out of.
CGCGeneration g_GCGens[GC_NUM_GENERATIONS];

CGCGeneration::CGCGeneration() : m_pRoots(new GCObjectMap(16)), m_efficiency(g_GCinitialcollectionefficiency) {}

CGCGeneration::~CGCGeneration() {
    delete m_pRoots;
    m_pRoots = nullptr;
    MemoryManager::Free(m_pDynamicRoots);
    m_pDynamicRoots = nullptr;
    // Reads the entries to free their names, so it has to run before their block goes.
    ResetClassStats();
    MemoryManager::Free(m_pClassStats);
    m_pClassStats = nullptr;
}

void CGCGeneration::AddLeafRoot(ZVObjectBase* obj) {
    if (!obj) return;
    obj->m_flags |= GC_FLAG_ROOT;
    m_pRoots->Insert(obj, obj);
}

void CGCGeneration::AddContainerRoot(ZVObjectBase* obj) {
    if (!obj) return;
    // The second flag makes the sweep remove the object from the maps of generations 0 up to its
    // own, not from one map only.
    obj->m_flags |= GC_FLAG_ROOT | GC_FLAG_CONTAINER_ROOT;
    m_pRoots->Insert(obj, obj);
}

// Leaves the flags alone; root promotion uses it for objects that are already in a root map.
void CGCGeneration::InsertRoot(ZVObjectBase* obj) {
    if (obj) m_pRoots->Insert(obj, obj);
}

bool CGCGeneration::IsRoot(const ZVObjectBase* obj) const { return obj && m_pRoots->Contains(obj); }

void CGCGeneration::RemoveRoot(ZVObjectBase* obj) {
    if (obj) m_pRoots->Delete(obj);
}

void CGCGeneration::AddDynamicRoot(ZVObjectBase* obj, bool force) {
    if (!obj) return;
    if (!force && obj->m_generation != m_index) return;
    if (m_numDynamicRoots >= m_maxDynamicRoots) {
        // Capacities run 1, 2, 4, 8 and so on.
        const int32_t max = m_maxDynamicRoots > 0 ? m_maxDynamicRoots * 2 : 1;
        if (!MemoryManager::Resize(m_pDynamicRoots, size_t(max), __FILE__, __LINE__)) return;
        m_maxDynamicRoots = max;
    }
    m_pDynamicRoots[m_numDynamicRoots++] = obj;
}

// Keeps the block, which the next marking step fills again.
void CGCGeneration::ResetDynamicRoots() { m_numDynamicRoots = 0; }

void CGCGeneration::ClearRange() {
    // An empty range: a first UpdateRange with slot 5 makes both ends 5, and a collection that
    // finds no top above -1 has nothing to walk.
    m_minSlot = 2147483647;
    m_maxSlot = -1;
}

// The generation's number and the allocated blocks stay as they are.
void CGCGeneration::Reset() {
    m_pRoots->Clear();
    ClearRange();
    m_lastCompletion = -1;
    m_baselineTouched = m_baselineFreed = m_touched = m_freed = 0;
    m_efficiency = g_GCinitialcollectionefficiency;
    m_prevMaxRootAge = m_maxRootAge = 0;
    m_refGeneration = 0;
    m_time = m_prevTime = 0;
    m_numDynamicRoots = 0;
    ResetClassStats();
}

int32_t CGCGeneration::AddClassStatByText(const char* name) {
    for (int32_t i = 0; i < m_numClassStats; ++i) {
        ClassStat& s = m_pClassStats[i];
        if ((s.name == nullptr && name == nullptr) || (s.name && name && std::strcmp(s.name, name) == 0)) {
            m_lastClassName = name;
            m_lastClassStat = i;
            return ++s.count;
        }
    }
    if (m_numClassStats >= m_maxClassStats) {
        const int32_t max = m_maxClassStats > 0 ? m_maxClassStats * 2 : 1;
        // The 0 tells AddClassStats that there is no entry to add the rest of its count to.
        if (!MemoryManager::Resize(m_pClassStats, size_t(max), __FILE__, __LINE__)) return 0;
        m_maxClassStats = max;
    }
    char* copy = nullptr;
    if (name) {
        const size_t n = std::strlen(name) + 1;
        copy = static_cast<char*>(ZV_ALLOC(n));
        std::memcpy(copy, name, n);
    }
    // The caller's address is kept only to be compared in AddClassStat; the entry owns its own
    // copy of the text.
    m_lastClassName = name;
    m_lastClassStat = m_numClassStats;
    m_pClassStats[m_numClassStats++] = ClassStat{copy, 1};
    return 1;
}

// AddClassStat tests the index before the address, so clearing the index alone turns its shortcut
// off.
void CGCGeneration::ForgetLastClassName() { m_lastClassStat = -1; }

void CGCGeneration::ResetClassStats() {
    for (int32_t i = 0; i < m_numClassStats; ++i) MemoryManager::Free(m_pClassStats[i].name);
    m_numClassStats = 0;
    ForgetLastClassName();
}
