// Slot storage of the sequence containers.
#include "runtime/data/containers/DsSlots.h"

#include <cstring>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/RValue.h"
#include "runtime/data/containers/DsGrid.h"

// Works on raw arrays of values for the sequence containers: resizes them, takes values out,
// stores copies and walks the live ones for the collector. The resize touches the pointer alone,
// so a caller raises its own capacity field after success. A capacity of zero or less frees the
// block.
bool DsResizeSlots(RValue*& items, int64_t capacity) {
    if (capacity <= 0) {
        MemoryManager::Free(items);
        items = nullptr;
        return true;
    }
    // The 64-bit parameter lets a count plus a growth step arrive unwrapped: 2147483647 + 16 is
    // 2147483663 here, and is refused.
    if (capacity > INT32_MAX) {
        MemoryManager::ReportAllocationFailure(size_t(capacity) * sizeof(RValue));
        return false;
    }
    // The result waits in a local, so a failure does not overwrite the pointer to the old block.
    void* block = MemoryManager::ReAlloc(items, size_t(capacity) * sizeof(RValue), __FILE__, __LINE__, true);
    if (!block) return false;
    items = static_cast<RValue*>(block);
    return true;
}

void DsReleaseSlots(RValue* items, int from, int to) {
    for (int i = from; i < to; ++i) FREE_RValue(&items[i]);
}

void DsTakeSlot(RValue* slot, RValue* out) {
    if (out) {
        // Copy then release, rather than moving the bits, so that the
        // collector's bookkeeping of the new holder is the copy's.
        COPY_RValue(out, slot);
    }
    FREE_RValue(slot);
    // A released value reads as undefined; the zero bytes make the slot the number 0.
    std::memset(static_cast<void*>(slot), 0, sizeof(RValue));
}

void DsStoreSlot(RValue* slot, const RValue* value, DS_GCProxy*& proxy, int proxyKind, void* container) {
    if (!proxy && KIND_IN_GC_SET(value->kind)) proxy = new DS_GCProxy(proxyKind, container);
    if (proxy) PushContextStack(proxy);
    COPY_RValue(slot, value);
    if (proxy) PopContextStack(1);
}

void CDS_CountedSlots::MarkOnlyChildren4GC(uint32_t* map, int32_t numBits) {
    for (int i = 0; i < m_Count; ++i) RVALUE_GC_THISONLY(&m_pItems[i], map, numBits);
}

void CDS_CountedSlots::Mark4GC(uint32_t*, int32_t) {
    for (int i = 0; i < m_Count; ++i) AddGCRefRValue(&m_pItems[i], m_pProxy);
}

void CDS_CountedSlots::Add4GC(CGCGeneration* generation) {
    for (int i = 0; i < m_Count; ++i) RVALUE_GC_ADDROOT(&m_pItems[i], generation);
}
