// The buffer table: slots by index in fixed chunks, the two buffer locks, and
// the holds worker jobs keep on the buffers they use.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "runtime/core/memory/Locks.h"
#include "runtime/core/support/Assert.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/Buffer.h"

namespace {

// Slots come in chunks of 32 that are allocated once and never move or shrink,
// so GetIBuffer needs no lock even while a worker thread grows the table.
constexpr int kChunkSlots = 32;
// With 32 slots in a chunk this caps the table at 2097152 buffers. Only the chunk pointers are
// reserved up front.
constexpr int kMaxChunks = 1 << 16;
using Slot = std::atomic<IBuffer*>;
std::atomic<Slot*> g_chunks[kMaxChunks];
// The number of slots: 0, then 32, doubling whenever no slot is empty.
std::atomic<int32_t> g_BufferCount{0};
// A slot that is taken while its buffer is made outside the lock.
IBuffer* const kReserved = reinterpret_cast<IBuffer*>(uintptr_t(1));

// The two locks have separate jobs. This one is taken by Buffer_AutoMutex through g_pBufferMutex,
// while g_allocMutex guards taking and emptying slots.
Mutex g_bufferMutex("g_pBufferMutex");
Mutex g_allocMutex("Buffer_Alloc");

// Worker holds: FreeAllBuffers waits until none is left.
std::mutex g_holdLock;
std::condition_variable g_holdReleased;
// The sum of the holds on all buffers, guarded by g_holdLock. It must match the m_JobHolds counts,
// or FreeAllBuffers would wait forever or go ahead too early.
int g_holdCount = 0;

// Needs no lock. Index 70 leads to chunk 2, slot 6; an index outside the current count gives null.
Slot* SlotAt(int index) {
    if (index < 0 || index >= g_BufferCount.load(std::memory_order_acquire)) return nullptr;
    Slot* chunk = g_chunks[index / kChunkSlots].load(std::memory_order_acquire);
    return chunk ? &chunk[index % kChunkSlots] : nullptr;
}

// Under the table lock: the first empty slot, growing the table when none is.
int TakeSlot(IBuffer* value) {
    const int count = g_BufferCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        Slot* s = SlotAt(i);
        if (s && s->load(std::memory_order_relaxed) == nullptr) {
            s->store(value, std::memory_order_release);
            return i;
        }
    }
    // Growth doubles the count: 32 slots become 64, which adds chunk 1, and 64 become 128, which
    // adds chunks 2 and 3. A full table at the cap gives -1.
    const int grown = count == 0 ? kChunkSlots : count * 2;
    if (grown / kChunkSlots > kMaxChunks) return -1;
    for (int c = count / kChunkSlots; c < grown / kChunkSlots; ++c)
        if (!g_chunks[c].load(std::memory_order_relaxed)) {
            Slot* chunk = new Slot[kChunkSlots];
            // The slots are cleared before the chunk pointer is published, so a reader without the
            // lock never meets an uninitialised slot.
            for (int i = 0; i < kChunkSlots; ++i) chunk[i].store(nullptr, std::memory_order_relaxed);
            g_chunks[c].store(chunk, std::memory_order_release);
        }
    // The count goes up only after the new chunks are in place, since readers trust it to decide
    // which chunks they may follow. It also has to precede the next line, because SlotAt refuses
    // an index at or above the count.
    g_BufferCount.store(grown, std::memory_order_release);
    SlotAt(count)->store(value, std::memory_order_release);
    return count;
}

IBuffer* MakeBuffer(int size, int kind, int alignment) {
    if (kind == eBuffer_Format_Fast) return new Buffer_Fast(size, kind, alignment);
    return new Buffer_Standard(size, kind, alignment);
}

// Deletes a buffer that has left the table, unless a worker job still holds it.
void Destroy(IBuffer* b) {
    {
        std::lock_guard<std::mutex> lock(g_holdLock);
        // Tested under the same lock that Buffer_JobRelease takes, so exactly one side deletes the
        // buffer: this call when no hold is left, otherwise the last release, which finds the
        // orphan mark.
        if (b->m_JobHolds.load() > 0) {
            b->m_Orphaned.store(true);
            return;
        }
    }
    delete b;
}

}  // namespace

Mutex* g_pBufferMutex = nullptr;

Mutex& Buffer_AllocMutex() { return g_allocMutex; }

// Has to run before the first Buffer_AutoMutex is made, since the guard asserts that the pointer
// is set.
void Buffer_InitMutexes() {
    g_pBufferMutex = &g_bufferMutex;
    (void)Buffer_AllocMutex();
}

Buffer_AutoMutex::Buffer_AutoMutex() {
    KESTOVA_ASSERT(g_pBufferMutex != nullptr);
    if (g_pBufferMutex) g_pBufferMutex->Lock();
}

Buffer_AutoMutex::~Buffer_AutoMutex() {
    KESTOVA_ASSERT(g_pBufferMutex != nullptr);
    if (g_pBufferMutex) g_pBufferMutex->Unlock();
}

// Marks a slot as taken and returns its index, or -1 when the table is full. The caller must
// follow with Buffer_Store: until then GetIBuffer gives null for the slot and FreeIBuffer leaves
// it alone.
int AllocBuffer() {
    g_allocMutex.Lock();
    const int slot = TakeSlot(kReserved);
    g_allocMutex.Unlock();
    return slot;
}

// Puts the finished buffer in place of the mark. Whatever the slot held before is not deleted.
void Buffer_Store(int slot, IBuffer* buffer) {
    if (Slot* s = SlotAt(slot)) s->store(buffer, std::memory_order_release);
}

int CreateBuffer(int size, int kind, int alignment) {
    // Checked before a slot is taken, so an unknown kind does not leave one reserved. The range
    // test relies on the kinds being numbered without gaps between these two.
    if (kind < eBuffer_Format_Fixed || kind > eBuffer_Format_VBuffer) {
        ZVError(
            "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
            "buffer_vbuffer");
        return -1;
    }
    const int slot = AllocBuffer();
    if (slot < 0) return -1;
    Buffer_Store(slot, MakeBuffer(size, kind, alignment));
    return slot;
}

int AllocateIBuffer(void* memory, int size, bool owns, int kind, int alignment) {
    const int slot = AllocBuffer();
    if (slot < 0) return -1;
    IBuffer* b = nullptr;
    if (kind == eBuffer_Format_Fast) {
        b = new Buffer_Fast(size, kind, alignment);
        b->WriteArray(eBuffer_U8, static_cast<const uint8_t*>(memory), size);
    } else {
        b = new Buffer_Standard(memory, size, kind, alignment, owns);
    }
    // All the given bytes count as used, so saving and compressing cover them. This is set before
    // the buffer is stored, because other threads can find it from then on.
    b->m_UsedSize = size;
    Buffer_Store(slot, b);
    return slot;
}

IBuffer* GetIBuffer(int index) {
    Slot* s = SlotAt(index);
    if (!s) return nullptr;
    IBuffer* b = s->load(std::memory_order_acquire);
    return b == kReserved ? nullptr : b;
}

IBuffer* GetIBuffer(void* data) {
    const int count = g_BufferCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (IBuffer* b = GetIBuffer(i); b && b->m_pData == data) return b;
    return nullptr;
}

bool IsInsideBuffer(const void* p) {
    const auto* q = static_cast<const uint8_t*>(p);
    const int count = g_BufferCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (IBuffer* b = GetIBuffer(i); b && b->m_pData && q >= b->m_pData && q < b->m_pData + b->m_Size) return true;
    return false;
}

int BufferManager_GetBufferCount() { return g_BufferCount.load(std::memory_order_acquire); }

// Counts without a lock, so buffers made or freed meanwhile may be missed. With slots 0, 2 and 5
// in use in a table of 32 it returns 3, with highest 5 and slots 32; with none in use highest is
// -1.
int CountBuffers(int& highest, int& slots) {
    slots = BufferManager_GetBufferCount();
    highest = -1;
    int live = 0;
    for (int i = 0; i < slots; ++i)
        if (GetIBuffer(i)) {
            ++live;
            highest = i;
        }
    return live;
}

// Under the lock the slot is only emptied, so two calls for one index cannot both get the buffer.
// Deleting happens after the unlock, which keeps g_allocMutex and g_holdLock from being held
// together.
void FreeIBuffer(int index) {
    g_allocMutex.Lock();
    IBuffer* b = nullptr;
    if (Slot* s = SlotAt(index)) {
        b = s->load(std::memory_order_acquire);
        if (b == kReserved)
            b = nullptr;
        else
            s->store(nullptr, std::memory_order_release);
    }
    g_allocMutex.Unlock();
    if (b) Destroy(b);
}

// Must not be called from a thread that has a hold of its own, as it would wait for itself.
void FreeAllBuffers() {
    {
        // Shut-down waits for the jobs that still use buffer memory.
        std::unique_lock<std::mutex> lock(g_holdLock);
        g_holdReleased.wait(lock, [] { return g_holdCount == 0; });
    }
    const int count = BufferManager_GetBufferCount();
    for (int i = 0; i < count; ++i) FreeIBuffer(i);
}

// Each hold needs one Buffer_JobRelease with the same pointer. Null is ignored by both.
void Buffer_JobHold(IBuffer* buffer) {
    if (!buffer) return;
    std::lock_guard<std::mutex> lock(g_holdLock);
    buffer->m_JobHolds.fetch_add(1);
    ++g_holdCount;
}

void Buffer_JobRelease(IBuffer* buffer) {
    if (!buffer) return;
    bool orphan = false;
    {
        std::lock_guard<std::mutex> lock(g_holdLock);
        // fetch_sub gives the count before the subtraction, so 1 means this was the last hold. The
        // answer is kept in a local, as the deletion waits until the lock is released.
        orphan = buffer->m_JobHolds.fetch_sub(1) == 1 && buffer->m_Orphaned.load();
        --g_holdCount;
    }
    g_holdReleased.notify_all();
    if (orphan) delete buffer;
}

int Buffer_Write_Array(int slot, const uint8_t* bytes, int count) {
    IBuffer* b = GetIBuffer(slot);
    if (!b) {
        ZVError("Illegal Buffer Index %d", slot);
        return -1;
    }
    return b->WriteArray(eBuffer_U8, bytes, count);
}
