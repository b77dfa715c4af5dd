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
    // Widens the slot range to cover `slot` (a negative slot: no change).
    // In line: every new object and every survivor a compaction places
    // comes here.
    void UpdateRange(int32_t slot) {
        if (slot < 0) return;
        if (slot < m_minSlot) m_minSlot = slot;
        if (slot > m_maxSlot) m_maxSlot = slot;
    }
    void ClearRange();
    // Back to the state of a new record (root map emptied at its capacity).
    void Reset();

    // Diagnostics: counts objects per class name (names are compared as
    // texts: equal texts at different addresses share one entry); returns
    // the new count.
    int32_t AddClassStat(const char* name) {
        // Objects freed one after another mostly share one name, at one
        // address: the entry of the last name seen is taken without comparing texts.
        if (m_lastClassStat >= 0 && name == m_lastClassName) return ++m_pClassStats[m_lastClassStat].count;
        return AddClassStatByText(name);
    }
    // AddClassStat `n` times over (n > 0), in one look at the entries.
    int32_t AddClassStats(const char* name, int32_t n) {
        int32_t count = AddClassStat(name);
        // A refused entry (no memory) is asked for again each time, as one by one.
        if (count == 0) {
            for (int32_t k = 1; k < n; ++k) count = AddClassStat(name);
            return count;
        }
        return m_pClassStats[m_lastClassStat].count += n - 1;
    }
    void ResetClassStats();
    // AddClassStat takes the entry of the last name it was given again when
    // handed the same address. That holds only while the text there cannot
    // change: call this whenever other code may have run since (a new step).
    void ForgetLastClassName();

    struct ClassStat {
        char* name;
        int32_t count;
    };

    // This generation's roots: its objects that older ones refer to, and
    // older containers that hold something younger than it.
    GCObjectMap* m_pRoots;
    // Roots gathered for the running collection only (providers' objects).
    ZVObjectBase** m_pDynamicRoots = nullptr;
    int32_t m_numDynamicRoots = 0;
    int32_t m_maxDynamicRoots = 0;
    // The generation's number, 0 (youngest) upward.
    int32_t m_index = 0;
    // The slot range its objects occupy, which a collection walks.
    int32_t m_minSlot = 2147483647;
    int32_t m_maxSlot = -1;
    // The number of the collection that last completed it (-1: never).
    int32_t m_lastCompletion = -1;
    // Objects touched and freed by the collection that set the scheduler's
    // baseline, and by the latest one.
    int32_t m_baselineTouched = 0;
    int32_t m_baselineFreed = 0;
    int32_t m_touched = 0;
    int32_t m_freed = 0;
    // Freed per touched object, which decides when the generation is worth collecting.
    float m_efficiency;
    // The oldest root's age at the last and at this collection.
    uint32_t m_prevMaxRootAge = 0;
    uint32_t m_maxRootAge = 0;
    // The generation whose collection set this one's baseline: itself, or an
    // older one collected since (which collected this one with it).
    int32_t m_refGeneration = 0;
    // Time spent in the running collection's steps, and in the whole previous
    // collection, microseconds.
    int64_t m_time = 0;
    int64_t m_prevTime = 0;
    // Diagnostics: live objects per class name.
    ClassStat* m_pClassStats = nullptr;
    int32_t m_numClassStats = 0;
    int32_t m_maxClassStats = 0;
    // The address of the last name counted and its entry (-1: none).
    const char* m_lastClassName = nullptr;
    int32_t m_lastClassStat = -1;

private:
    int32_t AddClassStatByText(const char* name);
};

extern CGCGeneration g_GCGens[GC_NUM_GENERATIONS];

// Adds every dynamic root the registered providers name, and the object of
// every registered runtime root cell, to the generation's root set (the
// collector's mark phase calls it first).
void GC_CollectDynamicRoots(CGCGeneration& gen);
// The objects of the registered runtime root cells (GC_RegisterRuntimeRoot)
// as dynamic roots of `gen`, whatever their generation; empty cells add nothing.
void GC_AddRuntimeRoots(CGCGeneration& gen);
