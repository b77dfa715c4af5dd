// Heap figures from glibc's allocator statistics (mallinfo2).
#include "runtime/core/memory/DebugHeap.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>

#include "runtime/core/gc/GCThread.h"
#include "runtime/core/memory/MemoryBucket.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/memory/PageMapping.h"

uint64_t g_bucketFree = 0;
uint64_t g_rvalueFree = 0;

namespace {

// glibc keeps no high-water mark, so the largest figure seen by a query stands in.
std::atomic<unsigned long long> g_heapHighWater{0};

unsigned long long SystemBytesInUse() {
    // Give free pages back first, as the figures are meant to show live memory.
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    // Large blocks and pool pages mapped by the manager itself are not malloc's.
    const unsigned long long system = static_cast<unsigned long long>(info.uordblks) +
                                      static_cast<unsigned long long>(info.hblkhd) + MappedBytes() + bucketArenaBytes();
    // An allocator that keeps no statistics (a sanitizer's, say) reports 0; the
    // memory manager's own count of its large blocks is then the best figure.
    const unsigned long long manager = __atomic_load_n(&MemoryManager::m_Total, __ATOMIC_RELAXED);
    return std::max(system, manager);
}

}  // namespace

void Debug_QueryHeapMem(unsigned long long& inUse, unsigned long long& free, unsigned long long& peak) {
    const unsigned long long system = SystemBytesInUse();
    g_bucketFree = bucketFreeSize();
    g_rvalueFree = static_cast<uint64_t>(GetRValueFreeSize());
    const unsigned long long poolFree = g_bucketFree + g_rvalueFree;
    inUse = system > poolFree ? system - poolFree : 0;
    free = poolFree;
    unsigned long long seen = g_heapHighWater.load();
    while (system > seen && !g_heapHighWater.compare_exchange_weak(seen, system)) {
    }
    peak = std::max(g_heapHighWater.load(), inUse);
}
