// The runtime's single allocator: small requests from the block pools, the
// rest from the system allocator behind a 64-byte header naming the caller.
#include "runtime/core/memory/MemoryManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/core/memory/DebugHeap.h"
#include "runtime/core/memory/Locks.h"
#include "runtime/core/memory/MemoryBucket.h"
#include "runtime/core/memory/PageMapping.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/FrameClock.h"

uint64_t MemoryManager::m_Total = 0;
uint64_t MemoryManager::m_Peak = 0;
int64_t MemoryManager::m_InUse = 0;
int32_t MemoryManager::m_StandardCount = 0;
uint64_t MemoryManager::m_StandardSize = 0;

int64_t g_FrameCounter = 0;
bool g_MemoryInitialised = false;

// Large blocks and statistics.
constinit SLock g_MemoryMutex;
// Serialise Free per address; each on its own cache line, so that threads
// releasing different blocks do not contend for one line.
struct alignas(64) FreeStripe {
    SLock lock;
};
constinit FreeStripe g_MemoryReallocMutex[32];

namespace {

constexpr size_t kHeaderSize = sizeof(MemoryBlockHeader);
// The largest request that still fits a header in front of it.
constexpr size_t kLargestRequest = SIZE_MAX - kHeaderSize - 1;

void* SystemAllocate(size_t size) { return std::malloc(size); }
void SystemRelease(void* p) { std::free(p); }
constexpr MemorySystemAllocator kSystemAllocator{&SystemAllocate, &SystemRelease};
std::atomic<const MemorySystemAllocator*> g_systemAllocator{&kSystemAllocator};

// Set while this thread reports a failure: the report itself allocates, and a
// failure inside it must not report again.
thread_local bool t_reportingFailure = false;

SLock& StripeOf(const void* p) {
    const uint32_t a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    return g_MemoryReallocMutex[((a ^ (a >> 8)) * 7) % 32].lock;
}

MemoryBlockHeader* HeaderOf(const void* p) {
    return reinterpret_cast<MemoryBlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize);
}

// True when the `bytes` in front of p can be read. A pointer from the system
// allocator may sit at the very start of a mapping (a large chunk of glibc,
// the first chunk of a heap), so looking for a header in front of it could
// fault. Only when those bytes reach into the previous page is the kernel
// asked (a read through process_vm_readv fails cleanly on unmapped and
// inaccessible pages); most blocks never need it.
bool ReadableBefore(const void* p, size_t bytes) {
    static const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (a < bytes) return false;
    if ((a & (pageSize - 1)) >= bytes) return true;
    char copy[kHeaderSize];
    iovec local{copy, bytes};
    iovec remote{reinterpret_cast<void*>(a - bytes), bytes};
    const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (n == static_cast<ssize_t>(bytes)) return true;
    if (n < 0 && (errno == EPERM || errno == ENOSYS)) {
        // Not allowed here: at least make sure the page is mapped.
        unsigned char resident;
        return mincore(reinterpret_cast<void*>((a - bytes) & ~(pageSize - 1)), 1, &resident) == 0;
    }
    return false;
}

// The probes below read memory in front of a pointer that may not be one of
// ours; sanitizers are told that this is deliberate.
#define KESTOVA_PROBE __attribute__((no_sanitize("address", "thread", "undefined")))

KESTOVA_PROBE bool HasHeader(const void* p) {
    if (!ReadableBefore(p, kHeaderSize)) return false;
    const MemoryBlockHeader* h = HeaderOf(p);
    return h->magic1 == kMemoryMagic1 && h->magic2 == kMemoryMagic2;
}

// The underlying block of an aligned block, or p itself.
KESTOVA_PROBE void* UnderlyingBlock(void* p) {
    if (!ReadableBefore(p, 8)) return p;
    const uint32_t* words = reinterpret_cast<const uint32_t*>(p);
    const uint32_t tag = words[-2];
    const uint32_t distance = words[-1];
    if (tag == kAlignedTag && (distance & 0x80000000u)) return static_cast<char*>(p) - (distance & 0x7FFFFFFFu);
    return p;
}

// Names what is running when a block is allocated; installed by the world.
std::atomic<MemoryTagSource> g_tagSource{nullptr};

const char* RunningObjectName() {
    const MemoryTagSource source = g_tagSource.load(std::memory_order_relaxed);
    return source ? source() : nullptr;
}

int32_t FrameNumber() { return static_cast<int32_t>(g_GlobalGameFrame); }

// A mapped block's bytes that may have been written are those its size
// ever covered since the mapping was made or last shrunk; the rest read zero.
uint32_t DirtyPagesFor(size_t size) {
    return static_cast<uint32_t>(MapRoundUp(size + kHeaderSize, kMapPage) / kMapPage);
}
size_t DirtyBytes(const MemoryBlockHeader* h) { return size_t(h->dirtyPages) * kMapPage - kHeaderSize; }

void FillHeader(MemoryBlockHeader* h, size_t size, const char* file, int line, uint64_t mapped) {
    h->size = size;
    h->file = file;
    h->objectName = RunningObjectName();
    h->sizeLow = static_cast<uint32_t>(size);
    h->magic1 = kMemoryMagic1;
    h->magic2 = kMemoryMagic2;
    h->line = line;
    h->frame = FrameNumber();
    h->dirtyPages = mapped ? DirtyPagesFor(size) : 0;
    // Zeroed so that stale bytes can never read as an aligned-block marker
    // (a mapping's length, a multiple of 4 KB, never reads as its tag).
    h->zero = 0;
    h->mapped = mapped;
}

void CountLargeBlock(size_t size) {
    SLockGuard guard(g_MemoryMutex);
    MemoryManager::m_Total += size;
    if (MemoryManager::m_Total > MemoryManager::m_Peak) MemoryManager::m_Peak = MemoryManager::m_Total;
    MemoryManager::m_InUse += static_cast<int64_t>(size);
    MemoryManager::m_StandardCount += 1;
    MemoryManager::m_StandardSize += size;
}

// Blocks of at least this many bytes (header included) are mapped from the
// kernel while the default system allocator is in use: a fresh mapping reads
// as zero, so clearing it costs nothing and touches no page early, it grows
// by moving page tables instead of bytes, and it can be made of huge pages.
// Smaller blocks stay with malloc, which reuses freed memory without a
// system call.
constexpr size_t kMapThreshold = size_t(1) << 20;

bool UsesDefaultAllocator() { return g_systemAllocator.load() == &kSystemAllocator; }
// Large blocks are mapped from the kernel (see kMapFromKernel).
bool MapsLargeBlocks() { return kMapFromKernel && UsesDefaultAllocator(); }

// The bytes mapped for a block. From a huge page up the mapping covers whole
// huge pages: the kernel makes a huge page only where the mapping covers all
// of it, so a block filled up to its end, as a growing array is, would
// otherwise fault its last part in one 4 KB page at a time. A block that
// reached the threshold by growing covers a whole huge page from the start:
// it is likely to go on growing, and a huge-page window that once held a
// small page keeps small pages after the block moves to a boundary, so the
// rest of that window would be faulted 4 KB at a time (and each 4 KB twice
// where a store first reads the element it replaces). It holds at most one
// huge page more than its size asks for.
size_t MappingFor(size_t size, bool grown = false) {
    const size_t bytes = MapRoundUp(size + kHeaderSize, kMapPage);
    return bytes < kMapHugePage && !grown ? bytes : MapRoundUp(bytes, kMapHugePage);
}

void* LargeAlloc(size_t size, const char* file, int line, bool clear, bool grown = false) {
    if (size > kLargestRequest) return nullptr;
    MemoryBlockHeader* h;
    uint64_t mapped = 0;
    if (size + kHeaderSize >= kMapThreshold && MapsLargeBlocks()) {
        mapped = MappingFor(size, grown);
        h = static_cast<MemoryBlockHeader*>(MapFresh(mapped));
        // Already zero.
        clear = false;
    } else if (clear && UsesDefaultAllocator()) {
        // calloc knows which of its memory is fresh from the kernel and
        // clears only the rest: a block that is never written in full (a
        // table sized up front, a reserve) keeps its untouched pages out of
        // memory, where a clear by hand would fault every one of them in.
        h = static_cast<MemoryBlockHeader*>(std::calloc(1, size + kHeaderSize));
        clear = false;
    } else {
        h = static_cast<MemoryBlockHeader*>(g_systemAllocator.load()->allocate(size + kHeaderSize));
    }
    if (!h) return nullptr;
    FillHeader(h, size, file, line, mapped);
    void* p = h + 1;
    if (clear) std::memset(p, 0, size);
    CountLargeBlock(size);
    return p;
}

// Releases a pointer outside the pools: a large block, an aligned block over
// one, or memory from the system allocator itself.
void FreeOutsidePools(void* p) {
    void* block = UnderlyingBlock(p);
    if (block != p && bucketFree(block)) return;
    if (!HasHeader(block)) {
        g_systemAllocator.load()->release(block);
        return;
    }
    MemoryBlockHeader* h = HeaderOf(block);
    const uint64_t size = h->size;
    {
        SLockGuard guard(g_MemoryMutex);
        MemoryManager::m_Total -= size;
        MemoryManager::m_InUse -= static_cast<int64_t>(size);
        MemoryManager::m_StandardSize -= size;
        MemoryManager::m_StandardCount -= 1;
    }
    // Wipe the magic words so that a stale header is never taken for a live one.
    h->magic1 = 0;
    h->magic2 = 0;
    if (h->mapped)
        Unmap(h, h->mapped);
    else
        g_systemAllocator.load()->release(h);
}

void* ReportFailure(size_t size) { return MemoryManager::ReportAllocationFailure(size); }

// A large block resized in place where it can be, the header moving with
// it: a mapped block by remapping (the pages it gains are fresh, so only the
// rest of its last old page can need clearing; a shrink gives the pages it
// loses back, so no more than that is ever left dirty), a block of the
// default system allocator by realloc. A block of the default allocator
// that reaches the mapping threshold moves to a mapping.
void* ResizeLarge(void* p, size_t oldSize, size_t size, bool clear) {
    if (size > kLargestRequest) return ReportFailure(size);
    MemoryBlockHeader* h = HeaderOf(p);
    MemoryBlockHeader* moved;
    size_t dirtyEnd = size;  // bytes before this may hold old data
    if (h->mapped) {
        const size_t mapping = MappingFor(size, size > oldSize);
        moved = static_cast<MemoryBlockHeader*>(RemapFresh(h, h->mapped, mapping));
        if (!moved) return ReportFailure(size);
        // A shrink gave the pages beyond the new mapping back: they come back zero.
        const size_t dirty = std::min(DirtyBytes(moved), mapping - kHeaderSize);
        dirtyEnd = std::min(dirty, size);
        moved->mapped = mapping;
        moved->dirtyPages = DirtyPagesFor(std::max(dirty, size));
    } else if (MapsLargeBlocks() && size + kHeaderSize >= kMapThreshold && size > oldSize) {
        void* q = LargeAlloc(size, h->file, h->line, false, true);
        if (!q) return ReportFailure(size);
        // A fresh mapping: the part beyond the copy is still zero.
        std::memcpy(q, p, oldSize);
        HeaderOf(q)->dirtyPages = DirtyPagesFor(oldSize);
        FreeOutsidePools(p);
        return q;
    } else {
        moved = static_cast<MemoryBlockHeader*>(std::realloc(h, size + kHeaderSize));
        if (!moved) return ReportFailure(size);
    }
    moved->size = size;
    moved->sizeLow = static_cast<uint32_t>(size);
    void* q = moved + 1;
    if (clear && dirtyEnd > oldSize) std::memset(static_cast<char*>(q) + oldSize, 0, dirtyEnd - oldSize);
    SLockGuard guard(g_MemoryMutex);
    MemoryManager::m_Total = MemoryManager::m_Total - oldSize + size;
    if (MemoryManager::m_Total > MemoryManager::m_Peak) MemoryManager::m_Peak = MemoryManager::m_Total;
    MemoryManager::m_InUse += static_cast<int64_t>(size) - static_cast<int64_t>(oldSize);
    MemoryManager::m_StandardSize = MemoryManager::m_StandardSize - oldSize + size;
    return q;
}

void PrintFigure(const char* format, unsigned long long value) {
    rel_csol.Output(format, static_cast<long long>(value), value,
                    static_cast<double>(static_cast<float>(value) / 1048576.0f));
}

}  // namespace

// Pages of the registered pools are large blocks of this manager: carved from
// the pools' own range with a header in front, counted like any large block
// and never released, or, when that range is unavailable, ordinary large
// blocks entered in the page list.
void* bucketAllocPage(size_t bytes, size_t blockSize) {
    if (auto* h = static_cast<MemoryBlockHeader*>(bucketCarvePage(bytes + kHeaderSize, blockSize))) {
        FillHeader(h, bytes, __FILE__, 1246, 0);
        CountLargeBlock(bytes);
        return h + 1;
    }
    char* page = static_cast<char*>(LargeAlloc(bytes, __FILE__, 1246, false));
    if (!page) return nullptr;
    // A page whose blocks could not be found again by Free must never hand them out.
    if (!addPageToGlobalPageList(page, page + bytes - 1)) {
        FreeOutsidePools(page);
        return nullptr;
    }
    return page;
}

void* MemoryManager::ReportAllocationFailure(size_t size) {
    if (t_reportingFailure) return nullptr;
    struct Reporting {
        Reporting() { t_reportingFailure = true; }
        ~Reporting() { t_reportingFailure = false; }
    } reporting;
    DumpMemory(nullptr, nullptr, false);
    ZVError("Memory allocation failed: Attempting to allocate %llu bytes\n", static_cast<unsigned long long>(size));
    return nullptr;
}

void MemoryManager::Init() {
    bucketsShouldInit = true;
    g_MemoryInitialised = true;
}

void MemoryManager::SetTagSource(MemoryTagSource source) { g_tagSource.store(source, std::memory_order_relaxed); }

void MemoryManager::SetSystemAllocator(const MemorySystemAllocator* allocator) {
    g_systemAllocator.store(allocator ? allocator : &kSystemAllocator);
}

void* MemoryAllocLarge(size_t size, const char* file, int line, bool clear) {
    return LargeAlloc(size, file, line, clear);
}

void MemoryFreeLarge(void* p, bool locked) {
    SLock* stripe = locked ? nullptr : &StripeOf(p);
    if (stripe) stripe->Lock();
    FreeOutsidePools(p);
    if (stripe) stripe->Unlock();
}

void* MemoryManager::_Alloc(size_t size, const char* file, int line, bool clear) {
    return bucketAllocOrLarge(size, clear, file, line);
}

void* MemoryManager::Alloc(size_t size, const char* file, int line, bool clear) {
    if (size == 0) return nullptr;
    void* p = _Alloc(size, file, line, clear);
    return p ? p : ReportFailure(size);
}

void MemoryManager::Free(void* p, bool locked) {
    if (!p) return;
    // Pool blocks go back to the releasing thread's block cache without the
    // stripe lock: serialising two releases of one block could not make a
    // double release safe, and the 32 shared stripes made every release on
    // every thread contend for the same few cache lines.
    bucketFreeOrLarge(p, locked);
}

void* MemoryManager::ReAlloc(void* p, size_t size, const char* file, int line, bool clear) {
    if (!p) return size == 0 ? nullptr : Alloc(size, file, line, clear);
    size_t oldSize = bucketSize(p);
    const bool isPoolBlock = oldSize != 0;
    if (oldSize == 0) {
        if (!HasHeader(p)) {
            dbg_csol.Output("Why are we reallocing a block that we didn't alloc?!\n");
            std::fflush(stdout);
            std::abort();
        }
        oldSize = HeaderOf(p)->size;
    }
    if (size == oldSize) return p;
    if (size == 0) {
        Free(p, true);
        return nullptr;
    }
    const size_t newClass = bucketClassOfSize(size);
    // Still served by the same pool: the block already holds everything a
    // moved one would (a pool block is copied whole).
    if (isPoolBlock && newClass == oldSize) return p;
    if (newClass == 0 && !isPoolBlock && UsesDefaultAllocator()) return ResizeLarge(p, oldSize, size, clear);
    // A moved block is cleared once, and only past what the copy fills: a
    // pool block to its end (the whole block reads as a cleared one would),
    // a large block by the allocation itself.
    const size_t copied = oldSize < size ? oldSize : size;
    void* q = _Alloc(size, file, line, clear && newClass == 0);
    if (!q) return ReportFailure(size);
    std::memcpy(q, p, copied);
    if (clear && newClass != 0) {
        const size_t pooled = bucketSize(q);
        const size_t end = pooled > size ? pooled : size;
        std::memset(static_cast<char*>(q) + copied, 0, end - copied);
    }
    Free(p, true);
    return q;
}

size_t MemoryManager::UsableSize(const void* p) {
    if (!p) return 0;
    if (const size_t pooled = bucketSize(p)) return pooled;
    return HasHeader(p) ? HeaderOf(p)->size : 0;
}

void MemoryManager::SetLength(void** p, size_t size, const char* file, int line) {
    void* q = ReAlloc(*p, size, file, line, true);
    if (q || size == 0) *p = q;
}

void* MemoryManager::AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear) {
    if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > 0x40000000u) return nullptr;
    void* p = _AllocAligned(size, alignment, file, line, clear);
    return p ? p : ReportFailure(size);
}

void* MemoryManager::_AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear) {
    if (size == 0) return nullptr;
    if (alignment == 0) alignment = 1;
    // The marker records the distance in 31 bits.
    if ((alignment & (alignment - 1)) != 0 || alignment > 0x40000000u) return nullptr;
    if (size > kLargestRequest - (alignment - 1)) return nullptr;
    char* raw = static_cast<char*>(_Alloc(size + alignment - 1, file, line, false));
    if (!raw) return nullptr;
    const uintptr_t address = reinterpret_cast<uintptr_t>(raw);
    char* aligned = reinterpret_cast<char*>((address + alignment - 1) & ~uintptr_t(alignment - 1));
    if (aligned != raw) {
        // Every block is at least 8-aligned, so a moved pointer has room for the marker.
        auto* words = reinterpret_cast<uint32_t*>(aligned);
        words[-2] = kAlignedTag;
        words[-1] = static_cast<uint32_t>(aligned - raw) | 0x80000000u;
    }
    if (clear) std::memset(aligned, 0, size);
    return aligned;
}

bool MemoryManager::IsAllocated(void* p) {
    if (!p || globalPageListFindAddr(p)) return false;
    SLockGuard guard(g_MemoryMutex);
    void* block = UnderlyingBlock(p);
    if (block != p && globalPageListFindAddr(block)) return false;
    return HasHeader(block);
}

void MemoryManager::Memory_Tick() { ++g_FrameCounter; }

void MemoryManager::DumpMemory(MemoryDumpCallback callback, void* user, bool quiet) {
    // The figures read every pool under its own lock; a pool lock is held while
    // a page is added under g_MemoryMutex, so the query must not run under it.
    unsigned long long used = 0, free = 0, peak = 0;
    Debug_QueryHeapMem(used, free, peak);
    struct Figure {
        const char* name;
        const char* format;
        unsigned long long value;
    } const figures[] = {
        {"totalUsed", "Total memory used = %lld (0x%08llx) bytes %.2fMB\n", used},
        {"free", "Free memory = %lld (0x%08llx) bytes %.2fMB\n", free},
        {"peakUsage", "Peak memory used = %lld (0x%08llx) bytes %.2fMB\n", peak},
    };
    for (const Figure& f : figures) {
        if (f.value == 0) continue;
        if (callback) callback(user, f.name, static_cast<int64_t>(f.value));
        if (!quiet) PrintFigure(f.format, f.value);
    }
}

extern "C" {

void* zv_malloc(size_t size) {
    if (size == 0) return nullptr;
    void* p = MemoryManager::_Alloc(size, __FILE__, 579, false);
    return p ? p : ReportFailure(size);
}

void* zv_calloc(size_t count, size_t size) {
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) return ReportFailure(SIZE_MAX);
    if (bytes == 0) return nullptr;
    void* p = MemoryManager::_Alloc(bytes, "runtime/core/memory/MemoryManager.h", 94, true);
    return p ? p : ReportFailure(bytes);
}

void* zv_realloc(void* p, size_t size) {
    return MemoryManager::ReAlloc(p, size, "runtime/core/memory/MemoryManager.h", 98, true);
}

void zv_free(void* p) { MemoryManager::Free(p, false); }

char* zv_strdup(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

}  // extern "C"
