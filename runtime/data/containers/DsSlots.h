// Slot storage shared by the sequence containers: arrays of values from the
// memory manager whose new slots read as the number 0.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"
#include "runtime/data/containers/DsProxy.h"

// Resizes the slot array to `capacity` slots (zero bytes in the new ones);
// false, with the array unchanged, when it cannot be had. The caller has
// released the slots that a smaller array drops.
bool DsResizeSlots(RValue*& items, int64_t capacity);
// Releases slots [from, to) and leaves them undefined.
void DsReleaseSlots(RValue* items, int from, int to);
// Stores a copy of value into slot, the proxy (when there is one) on the
// collector's context stack meanwhile; the proxy is made first when the value
// is collectable and the container has none.
// Moves a slot's value into out (out's old value released first; a null out
// just releases it) and leaves the slot the number 0. What a container hands
// out this way it no longer holds: its spent slots lie outside the live range
// the collector marks, so a reference left there would outlive the object.
void DsTakeSlot(RValue* slot, RValue* out);
void DsStoreSlot(RValue* slot, const RValue* value, DS_GCProxy*& proxy, int proxyKind, void* container);

class CGCGeneration;

// What the list and the stack share: `m_Count` live values in `m_pItems`
// (`m_Capacity` slots), the collector proxy `m_pProxy`, and the collector's
// walks over the live values. Not copyable; each container releases its own
// storage.
class CDS_CountedSlots {
public:
    virtual ~CDS_CountedSlots() = default;
    CDS_CountedSlots(const CDS_CountedSlots&) = delete;
    CDS_CountedSlots& operator=(const CDS_CountedSlots&) = delete;

    bool Empty() const { return m_Count == 0; }
    int Size() const { return m_Count; }

    void MarkOnlyChildren4GC(uint32_t* map, int32_t numBits);
    void Mark4GC(uint32_t* map, int32_t numBits);
    void Add4GC(CGCGeneration* generation);

    int32_t m_Count = 0;
    int32_t m_Capacity = 0;
    RValue* m_pItems = nullptr;
    DS_GCProxy* m_pProxy = nullptr;

protected:
    CDS_CountedSlots() = default;
};

// A copy of another's slots over a counted container's own; a failed resize
// leaves the container as it was.
template <class Counted>
void DsCopyCountedSlots(Counted& self, const Counted& source, int proxyKind) {
    if (self.m_pItems && self.m_Capacity > source.m_Capacity)
        DsReleaseSlots(self.m_pItems, source.m_Capacity, self.m_Capacity);
    if (!DsResizeSlots(self.m_pItems, source.m_Capacity)) return;
    // Slots beyond the old capacity are zero bytes: the number 0, nothing to release.
    self.m_Capacity = source.m_Capacity;
    self.m_Count = source.m_Count;
    if (!self.m_pProxy && source.m_pProxy) self.m_pProxy = new DS_GCProxy(proxyKind, &self);
    for (int i = 0; i < self.m_Capacity; ++i)
        DsStoreSlot(&self.m_pItems[i], &source.m_pItems[i], self.m_pProxy, proxyKind, &self);
}

// The values read from a text become the container's slots (its old ones
// already gone), with a proxy when one of them is collectable.
template <class Counted>
void DsAdoptReadSlots(Counted& self, RValue* items, int32_t count, int proxyKind) {
    self.m_pItems = items;
    self.m_Count = self.m_Capacity = count;
    for (int i = 0; i < count && !self.m_pProxy; ++i)
        if (KIND_IN_GC_SET(items[i].kind)) self.m_pProxy = new DS_GCProxy(proxyKind, &self);
}
