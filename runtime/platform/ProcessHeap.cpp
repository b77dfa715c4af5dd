#include "runtime/platform/ProcessHeap.h"

#include "runtime/core/memory/MemoryBucket.h"
#include "runtime/core/memory/PageMapping.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Each growth of the heap: large enough to hold a start's working set, so
// the start stays inside the one advised region.
constexpr size_t kGrowthStep = size_t(64) << 20;
// The top of the heap is given back only past this much free: a shrunk
// heap would grow again into a region without the advice.
constexpr size_t kTrimThreshold = 2 * kGrowthStep;
// Blocks up to this size come from the heap, not from mappings of their own
// (glibc's own threshold climbs to the same limit once large blocks are freed).
constexpr size_t kLargestHeapBlock = size_t(32) << 20;
// The kernel backs a 2 MB window of the address space with a huge page only
// where no small page of that window was ever mapped.
constexpr uintptr_t kHugePage = kMapHugePage;
// A chunk's size word sits before the block malloc hands out; chunks are
// multiples of 16 bytes, and malloc writes the next chunk's header right
// after the one it hands out.
constexpr uintptr_t kChunkOverhead = sizeof(size_t);
constexpr uintptr_t kChunkAlign = 16;
constexpr uintptr_t kSmallestChunk = 2 * kChunkAlign;

// Free chunks large enough for the pad that malloc may hand out before it
// carves the pad from the top.
constexpr int kPadAttempts = 16;
// A block larger than any a start frees before `main`.
constexpr size_t kProbeBlock = kGrowthStep / 4;

// Fills page tables for writing without touching the bytes (Linux 5.14;
// older C libraries do not name it).
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateForWriting = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateForWriting = 23;
#endif
// The heap a start of the application fills before its first frame is
// drawn (31 MB measured): populated ahead of it.
constexpr size_t kWarmedBytes = size_t(32) << 20;

uintptr_t HugePageWindow(uintptr_t at) { return at & ~(kHugePage - 1); }

// Where the heap's top chunk starts (the heap is one contiguous range whose
// top chunk reaches up to the break).
uintptr_t TopChunk() { return reinterpret_cast<uintptr_t>(sbrk(0)) - mallinfo2().keepcost; }

// A block that is malloc's next carve from its top, of `bytes`; its end, the
// header malloc writes after it, as a bare number (a probe block is freed
// at once, and only where it ended is kept).
uintptr_t CarveAndFree(size_t bytes) {
    void* block = std::malloc(bytes);
    uintptr_t end = reinterpret_cast<uintptr_t>(block) + bytes;
    // Kept from being folded away with its free.
    asm volatile("" : "+r"(end) : "r"(block) : "memory");
    std::free(block);
    return end;
}

// Where the heap begins (0 when the maps do not say).
uintptr_t HeapStart() {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return 0;
    uintptr_t start = 0;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        if (!std::strstr(line, "[heap]")) continue;
        unsigned long from = 0;
        if (std::sscanf(line, "%lx-", &from) == 1 && (start == 0 || from < start)) start = from;
    }
    std::fclose(maps);
    return start;
}

// Where a first touch of memory is dear (a virtual machine backing the guest's
// memory on demand pays up to milliseconds per fresh huge page) the start's
// own thread would pay it for every window it carves. A thread of its own
// populates the heap's next windows, front first, while the start reads its
// data and waits for the graphics driver. Populating writes nothing (the
// pages read as the zeros they hold), so racing malloc is harmless: a window
// the start reaches first it faults in itself, as before.
void WarmAhead(uintptr_t from, uintptr_t to) {
    std::thread([from, to] {
        for (uintptr_t at = from; at < to; at += kHugePage)
            if (madvise(reinterpret_cast<void*>(at), std::min<uintptr_t>(kHugePage, to - at), kPopulateForWriting) != 0)
                return;  // an older kernel: nothing to gain
    }).detach();
}

}  // namespace

void ProcessHeap_PrepareForStart() {
    static bool s_prepared = false;
    if (s_prepared) return;
    s_prepared = true;
    // The pools fill some megabytes at once as the game loads.
    bucketPreferHugePages();
    const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
    if (mallopt(M_TOP_PAD, int(kGrowthStep)) != 1 || mallopt(M_TRIM_THRESHOLD, int(kTrimThreshold)) != 1 ||
        mallopt(M_MMAP_THRESHOLD, int(kLargestHeapBlock)) != 1)
        return;
    // What static initialisation allocated has put small pages under the
    // window the heap's top starts in (a window that also straddles the
    // advice's start), so blocks carved there would fault in 4 KB at a time:
    // the start's blocks begin at the next 2 MB boundary instead.
    const uintptr_t top = TopChunk();
    const uintptr_t boundary = HugePageWindow(top + kSmallestChunk + kHugePage - 1);
    // Grow the heap by one step now, without touching what it grows by: a
    // block just larger than the top makes malloc extend the heap, and the
    // header written after it lies below the boundary unless the top
    // reached past it already.
    uintptr_t grownFrom = CarveAndFree(mallinfo2().keepcost + kChunkAlign);
    // Served from a free chunk of that size instead: a block larger than any
    // the start freed makes it grow.
    if (reinterpret_cast<uintptr_t>(sbrk(0)) == before) grownFrom = CarveAndFree(kProbeBlock);
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    // The heap grew: advise what it grew by (what lay below is the little
    // the start allocated before), from the boundary on. Where malloc found
    // room elsewhere the heap did not grow: advise the whole heap, whose
    // start the maps give (a millisecond of reading, so not the usual path).
    uintptr_t start = end > before ? std::min(before, boundary) : HeapStart();
    // Without transparent huge pages the advice fails and changes nothing.
    if (start == 0 || end <= start || madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) != 0) return;
    // The thread first: starting it allocates (its thread vector), and that
    // block must lie below the boundary, not be the first block above it.
    WarmAhead(boundary, std::min<uintptr_t>(end, boundary + kWarmedBytes));
    // The pad up to the boundary, kept for the process: only its first page
    // is ever touched, the rest costs address space alone. The header malloc
    // writes after it is the first touch of the boundary's window, advised
    // now. A request of this size makes a chunk of exactly boundary - from
    // bytes; malloc serves it from a free chunk first where one is large
    // enough: those are held while it asks again, and given back after.
    if (const uintptr_t from = TopChunk(); from + kSmallestChunk <= boundary) {
        void* misplaced[kPadAttempts] = {};
        int held = 0;
        for (; held < kPadAttempts; ++held) {
            void* pad = std::malloc(boundary - from - kChunkOverhead);
            asm volatile("" : : "r"(pad) : "memory");
            if (!pad || reinterpret_cast<uintptr_t>(pad) - 2 * kChunkOverhead == from) break;
            misplaced[held] = pad;
        }
        for (int i = 0; i < held; ++i) std::free(misplaced[i]);
    }
    // Where the top reached past the boundary, the growth's header was
    // written into a window before the advice: rebuild that one window as a
    // huge page (kernels before 6.1 decline; it then keeps small pages).
    if (grownFrom + kSmallestChunk >= boundary && HugePageWindow(grownFrom) + kHugePage <= end)
        madvise(reinterpret_cast<void*>(HugePageWindow(grownFrom)), kHugePage, kCollapseToHugePages);
}
