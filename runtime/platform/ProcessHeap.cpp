#include "runtime/platform/ProcessHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
// The block that makes the heap grow now, by itself plus one step.
constexpr size_t kProbeBlock = kGrowthStep / 4;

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

}  // namespace

void ProcessHeap_PrepareForStart() {
    static bool s_prepared = false;
    if (s_prepared) return;
    s_prepared = true;
    const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
    if (mallopt(M_TOP_PAD, int(kGrowthStep)) != 1 || mallopt(M_TRIM_THRESHOLD, int(kTrimThreshold)) != 1 ||
        mallopt(M_MMAP_THRESHOLD, int(kLargestHeapBlock)) != 1)
        return;
    void* probe = std::malloc(kProbeBlock);
    // Kept from being folded away with its free.
    asm volatile("" : : "r"(probe) : "memory");
    std::free(probe);
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    // The heap grew: advise what it grew by (what lay below is the little
    // the start allocated before). Where its top had room for the probe the
    // process has allocated much already: advise the whole heap, whose start
    // the maps give (a millisecond of reading, so not the usual path).
    const uintptr_t start = end > before ? before : HeapStart();
    // Without transparent huge pages the advice fails and changes nothing.
    if (start != 0 && end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
