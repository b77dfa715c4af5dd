// Queue containers.
#include "runtime/data/containers/DsQueue.h"

#include <cstdarg>
#include <cstring>

#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Stream.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsSlots.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/data/containers/DsText.h"

namespace {

// Keeps a first-in, first-out queue in one growing array, where the live values are the slots from
// m_Head up to, but not including, m_Tail. Enqueue writes at the tail and Dequeue empties the slot
// at the head, now and then sliding the rest down to reuse the spent front. The rule 0 <= m_Head
// <= m_Tail <= m_Capacity holds the methods together, and equal head and tail mean empty. The
// functions at the end find a queue by its index in thequeues and forward to it.
constexpr int kProxyKind = 4;
constexpr int kVersionBase = 200;
constexpr int kVersion = 203;
constexpr int kGrowth = 16;
// Compaction waits until at least this many slots at the front are spent.
constexpr int kCompactFrom = 16;

}  // namespace

CDS_Queue::~CDS_Queue() {
    if (m_pItems) DsReleaseSlots(m_pItems, 0, m_Capacity);
    DsResizeSlots(m_pItems, 0);
    DS_DetachProxy(m_pProxy);
}

void CDS_Queue::Enqueue(const RValue* value) {
    if (!value) return;
    // The tail counts spent slots too, so the block can grow while few values are live. If growing
    // fails, the value is dropped.
    if (m_Tail >= m_Capacity) {
        if (!DsResizeSlots(m_pItems, int64_t(m_Tail) + kGrowth)) return;
        m_Capacity = m_Tail + kGrowth;
    }
    DsStoreSlot(&m_pItems[m_Tail], value, m_pProxy, kProxyKind, this);
    ++m_Tail;
}

// An empty queue answers false and leaves `out` untouched.
bool CDS_Queue::Dequeue(RValue* out) {
    if (m_Head == m_Tail) return false;
    const int h = m_Head++;
    DsTakeSlot(&m_pItems[h], out);
    // With 20 values queued, the first 16 calls return here. The 17th has h = 16 and moves slots
    // 17 to 19 down to 0 to 2, giving head 0 and tail 3. Since h is at least half the tail, no
    // more slots move than were spent, so the cost per call stays constant on average and the
    // targets never overlap the sources.
    if (h < kCompactFrom || h < m_Tail / 2) return true;
    // Every slot before the head is spent and holds nothing: the live ones
    // move down over them.
    const int moved = m_Tail - (h + 1);
    for (int i = 0; i < moved; ++i) {
        m_pItems[i] = m_pItems[h + 1 + i];
        // Wiped, not released: the value now belongs to the lower slot, and a second owner would
        // release it twice.
        std::memset(&m_pItems[h + 1 + i], 0, sizeof(RValue));
    }
    m_Tail = moved;
    m_Head = 0;
    return true;
}

RValue* CDS_Queue::Head() { return m_Head == m_Tail ? nullptr : &m_pItems[m_Head]; }

RValue* CDS_Queue::Tail() { return m_Head == m_Tail ? nullptr : &m_pItems[m_Tail - 1]; }

void CDS_Queue::Clear() {
    m_Head = m_Tail = 0;
    if (m_pItems) DsReleaseSlots(m_pItems, 0, m_Capacity);
    m_Capacity = 0;
    DS_DetachProxy(m_pProxy);
}

void CDS_Queue::Assign(CDS_Queue* source) {
    if (!source) {
        Clear();
        return;
    }
    if (source == this) return;
    if (m_pItems) DsReleaseSlots(m_pItems, 0, m_Capacity);
    if (!DsResizeSlots(m_pItems, source->m_Capacity)) return;
    // Wipes leftover bits, so that DsStoreSlot does not meet the released contents as if they were
    // still values.
    if (m_pItems) std::memset(static_cast<void*>(m_pItems), 0, sizeof(RValue) * size_t(source->m_Capacity));
    m_Capacity = source->m_Capacity;
    m_Head = source->m_Head;
    m_Tail = source->m_Tail;
    if (!m_pProxy && source->m_pProxy) m_pProxy = new DS_GCProxy(kProxyKind, this);
    // Copies slot for slot, spent ones included, so that the source's head and tail fit here
    // unchanged.
    for (int i = 0; i < m_Capacity; ++i) DsStoreSlot(&m_pItems[i], &source->m_pItems[i], m_pProxy, kProxyKind, this);
}

void CDS_Queue::WriteToString(const char*& text) {
    CStream s(0);
    s.WriteInteger(kVersion);
    s.WriteInteger(m_Tail);
    s.WriteInteger(m_Head);
    s.WriteInteger(m_Capacity);
    // Writes the whole capacity, not just the live part, as the reader takes exactly that many
    // values.
    for (int i = 0; i < m_Capacity; ++i) WriteValue(&s, &m_pItems[i]);
    text = DsEncodeText(&s);
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy) {
    CStream s(0);
    const int layout = DsLayoutOfVersion(DsDecodeText(&s, text), kVersionBase, legacy);
    if (layout < 0) return false;
    const int32_t tail = s.ReadInteger();
    const int32_t head = s.ReadInteger();
    const int32_t capacity = s.ReadInteger();
    // These tests also rule out a negative capacity. A tail of 3 with a head of 5 is refused
    // before anything changes.
    if (head < 0 || head > tail || tail > capacity) return false;
    RValue* items = nullptr;
    if (!ReadValues(&s, layout, capacity, items)) return false;
    Clear();
    // Clear keeps the block itself, so it is given up here before its pointer is replaced.
    DsResizeSlots(m_pItems, 0);
    m_pItems = items;
    m_Capacity = capacity;
    m_Head = head;
    m_Tail = tail;
    // A text can carry values outside the live range. They are dropped, because the collector
    // methods look only between head and tail.
    for (int i = 0; i < m_Capacity; ++i)
        if (i < m_Head || i >= m_Tail) DsTakeSlot(&m_pItems[i], nullptr);
    for (int i = m_Head; i < m_Tail && !m_pProxy; ++i)
        if (KIND_IN_GC_SET(m_pItems[i].kind)) m_pProxy = new DS_GCProxy(kProxyKind, this);
    return true;
}

void CDS_Queue::MarkOnlyChildren4GC(uint32_t* map, int32_t numBits) {
    for (int i = m_Head; i < m_Tail; ++i) RVALUE_GC_THISONLY(&m_pItems[i], map, numBits);
}

void CDS_Queue::Mark4GC(uint32_t*, int32_t) {
    for (int i = m_Head; i < m_Tail; ++i) AddGCRefRValue(&m_pItems[i], m_pProxy);
}

void CDS_Queue::Add4GC(CGCGeneration* generation) {
    for (int i = m_Head; i < m_Tail; ++i) RVALUE_GC_ADDROOT(&m_pItems[i], generation);
}

int DsQueueCreate() {
    const int index = thequeues.Allocate();
    thequeues.Set(index, new CDS_Queue());
    return index;
}

namespace {

// Enqueues `count` (double number, Second second) pairs read from `args`
// into the queue at `index`: the number, or what `fill` makes of the value
// when the second part is not null. The queue keeps its own copy; the value
// made here is released.
template <typename Second, typename Fill>
void EnqueuePairs(int index, int count, va_list args, Fill fill) {
    CDS_Queue* queue = thequeues.Get(index);
    if (!queue) return;
    for (int i = 0; i < count; ++i) {
        // Both parts are read on each round, even if the number goes unused, or later pairs would
        // be read out of step. Callers must pass a real double: 3.0, not 3.
        const double number = va_arg(args, double);
        Second second = va_arg(args, Second);
        RValue v{};
        v.kind = KIND_NUMBER;
        v.val = number;
        if (second) fill(&v, second);
        queue->Enqueue(&v);
        FREE_RValue(&v);
    }
}

}  // namespace

// The pairs (1.5, null) and (0.0, "go") enqueue the number 1.5, then the string "go".
void DsQueueEnqueue(int index, int count, ...) {
    va_list args;
    va_start(args, count);
    EnqueuePairs<const char*>(index, count, args, [](RValue* v, const char* text) { ZVCreateString(v, text); });
    va_end(args);
}

void DsQueueEnqueuePtr(int index, int count, ...) {
    va_list args;
    va_start(args, count);
    EnqueuePairs<void*>(index, count, args, [](RValue* v, void* pointer) {
        // Stores the pointer itself; what it points to is not copied here.
        v->kind = KIND_PTR;
        v->ptr = pointer;
    });
    va_end(args);
}

// `out` keeps its old value when the queue is empty or does not exist, so the caller should set it
// beforehand.
void DsQueueDequeue(int index, RValue* out) {
    CDS_Queue* queue = thequeues.Get(index);
    if (!queue || !out) return;
    queue->Dequeue(out);
}

int DsQueueSize(int index) {
    CDS_Queue* queue = thequeues.Get(index);
    return queue ? queue->Size() : 0;
}

void DsQueueClear(int index) {
    if (CDS_Queue* queue = thequeues.Get(index)) queue->Clear();
}
