// List containers.
#include "runtime/data/containers/DsList.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/values/ValueCompare.h"
#include "runtime/data/Stream.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsSlots.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/data/containers/DsText.h"

namespace {

constexpr int kProxyKind = 2;
constexpr int kVersionBase = 300;
constexpr int kVersion = 303;
constexpr int kGrowth = 16;

// A comparison that raises must not unwind through the C library's sort:
// the first error is kept and raised again once the sort is done.
std::exception_ptr s_sortError;

int CompareForSort(const void* a, const void* b) {
    if (s_sortError) return 0;
    try {
        return ZVCompareVal(static_cast<const RValue*>(a), static_cast<const RValue*>(b), theprec, false) *
               g_DsSortSign;
    } catch (...) {
        s_sortError = std::current_exception();
        return 0;
    }
}

void Zero(RValue* slot) { std::memset(static_cast<void*>(slot), 0, sizeof(RValue)); }

// The stamps' clock. Lists may be written off the main thread (under the
// containers' lock or not), so the clock is atomic: two lists never take
// the same stamp.
std::atomic<uint64_t> s_stampClock{0};

}  // namespace

uint64_t* g_DsListStampBlocks[kDsListStampBlocks] = {};

uint64_t CDS_List::NextStamp() { return s_stampClock.fetch_add(1, std::memory_order_relaxed) + 1; }

uint64_t DsListStampClock() { return s_stampClock.load(std::memory_order_relaxed); }

void CDS_List::NoteRunChange(uint64_t stamp) {
    // Only ever raised: a writer off the main thread may come in late with
    // an older stamp.
    if (m_runLatest && *m_runLatest < stamp) *m_runLatest = stamp;
}

void CDS_List::Restamp() {
    m_stamp = NextStamp();
    if (!m_slotStamp) return;
    *m_slotStamp = m_stamp;
    NoteRunChange(m_stamp);
}

void CDS_List::PlaceInSlot(int slot) {
    if (slot < 0 || slot >= kDsListStampSlots) return;
    uint64_t*& block = g_DsListStampBlocks[slot >> kDsListStampBlockBits];
    // Kept for the process's life: lists of any later game use them again.
    if (!block) block = new uint64_t[kDsListStampBlockCells]();
    const int cell = slot & ((1 << kDsListStampBlockBits) - 1);
    m_slotStamp = &block[cell];
    m_runLatest = &block[(1 << kDsListStampBlockBits) + (cell >> kDsListStampRunBits)];
    // A fresh stamp: the list may have been made before a reader's last look
    // at the run.
    m_stamp = NextStamp();
    *m_slotStamp = m_stamp;
    NoteRunChange(m_stamp);
}

CDS_List::~CDS_List() {
    Clear();
    DsResizeSlots(m_pItems, 0);
    m_Capacity = 0;
    DS_DetachProxy(m_pProxy);
    // The slot reads as free again, unless another list holds it already.
    if (m_slotStamp && *m_slotStamp == m_stamp) *m_slotStamp = 0;
    NoteRunChange(NextStamp());
}

bool CDS_List::EnsureCapacity(int64_t count, int64_t step) {
    if (count < m_Capacity) return true;
    if (!DsResizeSlots(m_pItems, count + step)) return false;
    m_Capacity = int32_t(count + step);
    return true;
}

void CDS_List::Add(const RValue* value) {
    Restamp();
    if (!value) return;
    if (m_Count >= m_Capacity) {
        const int step = m_Capacity / 8 >= 17 ? m_Capacity / 8 : kGrowth;
        if (!EnsureCapacity(m_Count, step)) return;
    }
    DsStoreSlot(&m_pItems[m_Count], value, m_pProxy, kProxyKind, this);
    ++m_Count;
}

void CDS_List::Insert(int position, const RValue* value) {
    Restamp();
    if (!value || position < 0 || position > m_Count) return;
    if (!EnsureCapacity(m_Count, kGrowth)) return;
    std::memmove(static_cast<void*>(&m_pItems[position + 1]), &m_pItems[position],
                 sizeof(RValue) * size_t(m_Count - position));
    Zero(&m_pItems[position]);
    DsStoreSlot(&m_pItems[position], value, m_pProxy, kProxyKind, this);
    ++m_Count;
}

void CDS_List::Set(int position, const RValue* value, RValue* slot) {
    Restamp();
    if (!value) return;
    if (position < 0) {
        ZVError("DS_LIST index is negative (%d)\n", position);
        return;
    }
    if (position >= m_Count) {
        // The slots in between already read as the number 0.
        if (!EnsureCapacity(int64_t(position) + 1, kGrowth)) return;
        m_Count = position + 1;
    }
    if (slot) COPY_RValue(slot, &m_pItems[position]);
    DsStoreSlot(&m_pItems[position], value, m_pProxy, kProxyKind, this);
}

void CDS_List::Replace(int position, const RValue* value) {
    Restamp();
    if (position < 0 || position >= m_Count) {
        ZVError("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", position);
        return;
    }
    if (value) DsStoreSlot(&m_pItems[position], value, m_pProxy, kProxyKind, this);
}

void CDS_List::Delete(int position) {
    Restamp();
    if (position < 0 || position >= m_Count) return;
    FREE_RValue(&m_pItems[position]);
    std::memmove(static_cast<void*>(&m_pItems[position]), &m_pItems[position + 1],
                 sizeof(RValue) * size_t(m_Count - position - 1));
    Zero(&m_pItems[m_Count - 1]);
    --m_Count;
}

int CDS_List::Find(const RValue* value) {
    if (!value) return -1;
    for (int i = 0; i < m_Count; ++i)
        if (ZVCompareVal(&m_pItems[i], value, theprec, false) == 0) return i;
    return -1;
}

const RValue* CDS_List::GetValue(int position) const {
    return position < 0 || position >= m_Count ? nullptr : &m_pItems[position];
}

const RValue* CDS_List::Mark(int position, uint32_t mark) {
    if (position < 0 || position >= m_Count) return nullptr;
    Restamp();
    m_pItems[position].kind |= mark;
    return &m_pItems[position];
}

void CDS_List::Sort(bool ascending) {
    Restamp();
    if (m_Count < 2) return;
    g_DsSortSign = ascending ? 1 : -1;
    s_sortError = nullptr;
    // The comparison is no strict weak order (-2 for unordered pairs), which
    // the C library's sort tolerates.
    std::qsort(m_pItems, size_t(m_Count), sizeof(RValue), CompareForSort);
    if (s_sortError) {
        std::exception_ptr error = s_sortError;
        s_sortError = nullptr;
        std::rethrow_exception(error);
    }
}

void CDS_List::Shuffle() {
    Restamp();
    if (m_Count <= 0) return;
    for (int64_t i = 0; i < int64_t(m_Count) * 8; ++i) {
        const uint32_t a = ZVRandom(m_Count);
        const uint32_t b = ZVRandom(m_Count);
        const RValue t = m_pItems[a];
        m_pItems[a] = m_pItems[b];
        m_pItems[b] = t;
    }
}

void CDS_List::Clear() {
    Restamp();
    DS_AutoMutex lock;
    const bool wasClearing = m_bClearing;
    m_bClearing = true;
    for (int i = 0; i < m_Count; ++i) {
        RValue* v = &m_pItems[i];
        if (v->kind >= DS_MARK_LIST) DS_DestroyNested(v);
        v->kind &= 0xFFFF;
        FREE_RValue(v);
    }
    if (m_pItems) std::memset(static_cast<void*>(m_pItems), 0, sizeof(RValue) * size_t(m_Capacity));
    m_Count = 0;
    DS_DetachProxy(m_pProxy);
    m_bClearing = wasClearing;
}

void CDS_List::Assign(CDS_List* source) {
    Restamp();
    if (!source) {
        Clear();
        return;
    }
    if (source == this) return;
    DsCopyCountedSlots(*this, *source, kProxyKind);
}

void CDS_List::WriteToString(const char*& text) { text = DsCountedText(kVersion, m_pItems, m_Count); }

bool CDS_List::ReadFromString(const char* text, bool legacy) {
    RValue* items = nullptr;
    int32_t count = 0;
    if (!DsReadCountedText(text, kVersionBase, legacy, items, count)) return false;
    Clear();
    Restamp();
    DsResizeSlots(m_pItems, 0);
    DsAdoptReadSlots(*this, items, count, kProxyKind);
    return true;
}
