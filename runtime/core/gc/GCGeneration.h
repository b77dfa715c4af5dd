// The collector's generation records: per generation the root map, dynamic
// roots, slot range and the statistics the scheduler reads.
#pragma once

#include <cstdint>

#include "runtime/core/gc/GCObjectMap.h"

class ZVObjectBase;

constexpr int32_t GC_NUM_GENERATIONS = 5;

class CGCGeneration {
public:
    CGCGeneration();
    ~CGCGeneration();
    CGCGeneration(const CGCGeneration&) = delete;
    CGCGeneration& operator=(const CGCGeneration&) = delete;

    // Registers a root (flag 0x20); a container root also gets 0x40.
    void AddLeafRoot(ZVObjectBase* obj);
    void AddContainerRoot(ZVObjectBase* obj);
    void InsertRoot(ZVObjectBase* obj);
    bool IsRoot(const ZVObjectBase* obj) const;
    void RemoveRoot(ZVObjectBase* obj);
    // Without `force` only objects of this generation are taken.
    void AddDynamicRoot(ZVObjectBase* obj, bool force);
    void ResetDynamicRoots();
    // Widens the slot range to cover `slot`.
    void UpdateRange(int32_t slot);
    void ClearRange();
    // Back to the state of a new record (root map emptied at its capacity).
    void Reset();

    // Diagnostics: counts objects per class name; returns the new count.
    int32_t AddClassStat(const char* name);
    void ResetClassStats();

    struct ClassStat {
        char* name;
        int32_t count;
    };

    GCObjectMap* m_pRoots;
    ZVObjectBase** m_pDynamicRoots = nullptr;
    int32_t m_numDynamicRoots = 0;
    int32_t m_maxDynamicRoots = 0;
    int32_t m_index = 0;
    int32_t m_minSlot = 2147483647;
    int32_t m_maxSlot = -1;
    int32_t m_lastCompletion = -1;
    int32_t m_baselineTouched = 0;
    int32_t m_baselineFreed = 0;
    int32_t m_touched = 0;
    int32_t m_freed = 0;
    float m_efficiency;
    uint32_t m_prevMaxRootAge = 0;
    uint32_t m_maxRootAge = 0;
    int32_t m_refGeneration = 0;
    int64_t m_time = 0;
    int64_t m_prevTime = 0;
    ClassStat* m_pClassStats = nullptr;
    int32_t m_numClassStats = 0;
    int32_t m_maxClassStats = 0;
};

extern CGCGeneration g_GCGens[GC_NUM_GENERATIONS];

// Adds every dynamic root the registered providers name to the generation's
// root set (the collector's mark phase calls it first).
void GC_CollectDynamicRoots(CGCGeneration& gen);
