// Stack containers.
#include "runtime/data/containers/DsStack.h"

#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/Stream.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsSlots.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/data/containers/DsText.h"

namespace {

// Keeps a stack in a slot array whose top is slot m_Count - 1; a push grows the array when it is
// full, and a pop leaves its capacity alone. The shared slot helpers do the storage and collector
// work, and the text helpers do the parsing. Destruction, a null assignment and a successful read
// go through Clear.
constexpr int kProxyKind = 3;
// The text reader takes versions 101 to 103 from this base: 101 is the oldest layout, 102 the
// row-array one, 103 the current one.
constexpr int kVersionBase = 100;
constexpr int kVersion = 103;
constexpr int kGrowth = 16;

}  // namespace

CDS_Stack::~CDS_Stack() { Clear(); }

void CDS_Stack::Push(const RValue* value) {
    if (!value) return;
    // With 16 values in 16 slots, the next push asks for 32. The capacity changes after the resize
    // succeeds, so it matches the block.
    if (m_Count >= m_Capacity) {
        if (!DsResizeSlots(m_pItems, int64_t(m_Count) + kGrowth)) return;
        m_Capacity = m_Count + kGrowth;
    }
    DsStoreSlot(&m_pItems[m_Count], value, m_pProxy, kProxyKind, this);
    ++m_Count;
}

bool CDS_Stack::Pop(RValue* out) {
    if (m_Count <= 0) return false;
    DsTakeSlot(&m_pItems[--m_Count], out);
    return true;
}

RValue* CDS_Stack::Top() { return m_Count > 0 ? &m_pItems[m_Count - 1] : nullptr; }

void CDS_Stack::Clear() {
    if (m_pItems) DsReleaseSlots(m_pItems, 0, m_Capacity);
    DsResizeSlots(m_pItems, 0);
    m_Count = m_Capacity = 0;
    DS_DetachProxy(m_pProxy);
}

void CDS_Stack::Assign(CDS_Stack* source) {
    if (!source) {
        ZVAssertFailed("data != NULL", __FILE__, __LINE__);
        Clear();
        return;
    }
    if (source == this) return;
    DsCopyCountedSlots(*this, *source, kProxyKind);
}

void CDS_Stack::WriteToString(const char*& text) { text = DsCountedText(kVersion, m_pItems, m_Count); }

bool CDS_Stack::ReadFromString(const char* text, bool legacy) {
    RValue* items = nullptr;
    int32_t count = 0;
    // The text is read into locals before Clear, so a damaged one costs no old value; adopting
    // first would let Clear free the new slots.
    if (!DsReadCountedText(text, kVersionBase, legacy, items, count)) return false;
    Clear();
    DsAdoptReadSlots(*this, items, count, kProxyKind);
    return true;
}
