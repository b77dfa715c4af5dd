// Priority containers.
#include "runtime/data/containers/DsPriority.h"

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/ValueCompare.h"
#include "runtime/data/Stream.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsSlots.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/data/containers/DsText.h"

namespace {

// Stores pairs of value and priority as matching slots of two arrays, unsorted, so adding is an
// append while each search scans every live slot. Best picks a slot by priority and IndexOf by
// value; the lookups, the removals and Change build on these two, and RemoveSlot keeps the live
// slots packed at the front. Only slots below m_Count are live, and a pair must sit at the same
// index in both arrays. A proxy is made once a value or priority of a collected kind arrives;
// kProxyKind has to equal DS_PROXY_PRIORITY, because the proxy casts its container pointer by that
// number.
constexpr int kProxyKind = 6;
constexpr int kVersionBase = 500;
constexpr int kVersion = 503;
constexpr int kGrowth = 16;

}  // namespace

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
    if (!value || !priority) return;
    // Each array has its own capacity, so if only the values array grew, the next Add still sees
    // the short priorities array and tries again. With 16 pairs in 16 slots, both go to 32. On
    // failure the pair is dropped and m_Count stays as it was.
    if (m_Count >= m_ValueCapacity || m_Count >= m_PriorityCapacity) {
        const int64_t capacity = int64_t(m_Count) + kGrowth;
        if (!DsResizeSlots(m_pValues, capacity)) return;
        m_ValueCapacity = int32_t(capacity);
        if (!DsResizeSlots(m_pPriorities, capacity)) return;
        m_PriorityCapacity = int32_t(capacity);
    }
    if (!m_pProxy && (KIND_IN_GC_SET(value->kind) || KIND_IN_GC_SET(priority->kind)))
        m_pProxy = new DS_GCProxy(kProxyKind, this);
    DsStoreSlot(&m_pValues[m_Count], value, m_pProxy, kProxyKind, this);
    DsStoreSlot(&m_pPriorities[m_Count], priority, m_pProxy, kProxyKind, this);
    ++m_Count;
}

// The comparison is strict, so among equal priorities the lowest slot wins: for 5, 2, 2 the least
// search returns slot 1. That is not always the pair added first, since RemoveSlot moves the last
// pair forward.
int CDS_Priority::Best(bool least) const {
    if (m_Count <= 0) return -1;
    int best = 0;
    for (int i = 1; i < m_Count; ++i) {
        const int r = ZVCompareVal(&m_pPriorities[i], &m_pPriorities[best], theprec, false);
        // Unordered (-2) counts as less: a NaN priority wins the least search.
        if (least ? r < 0 : r > 0) best = i;
    }
    return best;
}

// Equality is ZVCompareVal with the runtime's precision theprec, not identity. Duplicates are
// allowed, and only the lowest matching slot is ever reported.
int CDS_Priority::IndexOf(const RValue* value) const {
    if (!value) return -1;
    for (int i = 0; i < m_Count; ++i)
        if (ZVCompareVal(&m_pValues[i], value, theprec, false) == 0) return i;
    return -1;
}

// The pointer leads into the array itself, so use it before the next change to the queue:
// RemoveSlot may put another pair in that slot.
RValue* CDS_Priority::FindMin() {
    const int b = Best(true);
    return b < 0 ? nullptr : &m_pValues[b];
}

RValue* CDS_Priority::FindMax() {
    const int b = Best(false);
    return b < 0 ? nullptr : &m_pValues[b];
}

// Needs a slot from 0 to m_Count - 1. Removing slot 0 of A, B, C frees A, moves C into slot 0 and
// leaves C, B with a count of 2, so the order of adding is lost. When the slot is the last one
// there is nothing to move, only the reset to 0.
void CDS_Priority::RemoveSlot(int slot) {
    FREE_RValue(&m_pValues[slot]);
    FREE_RValue(&m_pPriorities[slot]);
    const int last = m_Count - 1;
    if (slot != last) {
        // A move, not a copy: the last slot becomes the number 0. A copy would
        // leave a share of the value past the count, where the collector does
        // not look, to be released again later.
        m_pValues[slot] = m_pValues[last];
        m_pPriorities[slot] = m_pPriorities[last];
    }
    m_pValues[last].kind = KIND_NUMBER;
    m_pValues[last].val = 0;
    m_pPriorities[last].kind = KIND_NUMBER;
    m_pPriorities[last].val = 0;
    --m_Count;
}

// `out` must already hold a valid value, because it is released first. An empty queue therefore
// yields the number 0, not the old content.
void CDS_Priority::DeleteMin(RValue* out) {
    if (!out) return;
    FREE_RValue(out);
    out->kind = KIND_NUMBER;
    out->val = 0;
    const int b = Best(true);
    if (b < 0) return;
    // The copy has to come before RemoveSlot, which frees the slot's value.
    COPY_RValue(out, &m_pValues[b]);
    RemoveSlot(b);
}

void CDS_Priority::DeleteMax(RValue* out) {
    if (!out) return;
    FREE_RValue(out);
    out->kind = KIND_NUMBER;
    out->val = 0;
    const int b = Best(false);
    if (b < 0) return;
    COPY_RValue(out, &m_pValues[b]);
    RemoveSlot(b);
}

void CDS_Priority::Delete(const RValue* value) {
    const int i = IndexOf(value);
    if (i >= 0) RemoveSlot(i);
}

void CDS_Priority::Change(const RValue* value, const RValue* priority) {
    if (!priority) return;
    // IndexOf answers -1 for a null value, so the return below also guards the read of
    // value->kind.
    const int i = IndexOf(value);
    if (i < 0) return;
    if (!m_pProxy && (KIND_IN_GC_SET(value->kind) || KIND_IN_GC_SET(priority->kind)))
        m_pProxy = new DS_GCProxy(kProxyKind, this);
    DsStoreSlot(&m_pPriorities[i], priority, m_pProxy, kProxyKind, this);
}

RValue* CDS_Priority::Find(const RValue* value) {
    const int i = IndexOf(value);
    return i < 0 ? nullptr : &m_pPriorities[i];
}

// Releases by capacity, not by count, and each array by its own capacity, so it also works when
// Assign gives up with the two arrays at different lengths. The slots are released before the
// blocks shrink to 0, while they can still be reached.
void CDS_Priority::Clear() {
    if (m_pValues) DsReleaseSlots(m_pValues, 0, m_ValueCapacity);
    if (m_pPriorities) DsReleaseSlots(m_pPriorities, 0, m_PriorityCapacity);
    DsResizeSlots(m_pValues, 0);
    DsResizeSlots(m_pPriorities, 0);
    m_Count = m_ValueCapacity = m_PriorityCapacity = 0;
    DS_DetachProxy(m_pProxy);
}

void CDS_Priority::Assign(CDS_Priority* source) {
    if (!source) {
        Clear();
        return;
    }
    if (source == this) return;
    // Made before the copy loops, which hand the proxy to DsStoreSlot for each slot.
    if (!m_pProxy && source->m_pProxy) m_pProxy = new DS_GCProxy(kProxyKind, this);
    // Slots a smaller copy drops are released first; new slots are the number 0.
    if (m_pValues && m_ValueCapacity > source->m_ValueCapacity)
        DsReleaseSlots(m_pValues, source->m_ValueCapacity, m_ValueCapacity);
    if (m_pPriorities && m_PriorityCapacity > source->m_PriorityCapacity)
        DsReleaseSlots(m_pPriorities, source->m_PriorityCapacity, m_PriorityCapacity);
    // Each capacity follows its block at once, so that a clear after a
    // failed second resize stays within a values block already shrunk.
    if (!DsResizeSlots(m_pValues, source->m_ValueCapacity)) {
        Clear();
        return;
    }
    m_ValueCapacity = source->m_ValueCapacity;
    if (!DsResizeSlots(m_pPriorities, source->m_PriorityCapacity)) {
        Clear();
        return;
    }
    m_PriorityCapacity = source->m_PriorityCapacity;
    m_Count = source->m_Count;
    for (int i = 0; i < m_ValueCapacity; ++i)
        DsStoreSlot(&m_pValues[i], &source->m_pValues[i], m_pProxy, kProxyKind, this);
    for (int i = 0; i < m_PriorityCapacity; ++i)
        DsStoreSlot(&m_pPriorities[i], &source->m_pPriorities[i], m_pProxy, kProxyKind, this);
}

// ReadFromString reads the fields back in this same order, so the two must change together.
void CDS_Priority::WriteToString(const char*& text) {
    CStream s(0);
    s.WriteInteger(kVersion);
    s.WriteInteger(m_Count);
    for (int i = 0; i < m_Count; ++i) WriteValue(&s, &m_pPriorities[i]);
    for (int i = 0; i < m_Count; ++i) WriteValue(&s, &m_pValues[i]);
    text = DsEncodeText(&s);
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy) {
    CStream s(0);
    const int layout = DsLayoutOfVersion(DsDecodeText(&s, text), kVersionBase, legacy);
    if (layout < 0) return false;
    const int32_t count = s.ReadInteger();
    // Both arrays are read into locals first, so a text that breaks off halfway leaves the current
    // contents alone.
    RValue* priorities = nullptr;
    RValue* values = nullptr;
    if (!ReadValues(&s, layout, count, priorities)) return false;
    if (!ReadValues(&s, layout, count, values)) {
        DsReleaseSlots(priorities, 0, count);
        MemoryManager::Free(priorities);
        return false;
    }
    Clear();
    m_pPriorities = priorities;
    m_pValues = values;
    // The arrays are exactly as long as the count, so the next Add grows them: 3 pairs read give
    // 19 slots.
    m_Count = m_ValueCapacity = m_PriorityCapacity = count;
    // Has to follow Clear, which detaches the earlier proxy. The loop stops at the first value
    // that needs one.
    for (int i = 0; i < m_Count && !m_pProxy; ++i)
        if (KIND_IN_GC_SET(m_pValues[i].kind) || KIND_IN_GC_SET(m_pPriorities[i].kind))
            m_pProxy = new DS_GCProxy(kProxyKind, this);
    return true;
}

void CDS_Priority::MarkOnlyChildren4GC(uint32_t* map, int32_t numBits) {
    for (int i = 0; i < m_Count; ++i) RVALUE_GC_THISONLY(&m_pValues[i], map, numBits);
    for (int i = 0; i < m_Count; ++i) RVALUE_GC_THISONLY(&m_pPriorities[i], map, numBits);
}

// Reached through DS_GCProxy::Mark4GC. Only live slots are queued, which is why RemoveSlot must
// leave nothing owned past the count.
void CDS_Priority::Mark4GC(uint32_t*, int32_t) {
    for (int i = 0; i < m_Count; ++i) AddGCRefRValue(&m_pValues[i], m_pProxy);
    for (int i = 0; i < m_Count; ++i) AddGCRefRValue(&m_pPriorities[i], m_pProxy);
}

void CDS_Priority::Add4GC(CGCGeneration* generation) {
    for (int i = 0; i < m_Count; ++i) RVALUE_GC_ADDROOT(&m_pValues[i], generation);
    for (int i = 0; i < m_Count; ++i) RVALUE_GC_ADDROOT(&m_pPriorities[i], generation);
}
