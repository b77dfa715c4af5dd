// The eight block pools, the global page list and the pool-level entry points.
#include "runtime/core/memory/MemoryBucket.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/mman.h>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/memory/PageMapping.h"

// Everything here is constant-initialised: operator new may run before any
// static constructor of the program.
constinit CBucket<8, 131072, true> _8byte;
constinit CBucket<16, 262144, true> _16byte;
constinit CBucket<32, 262144, true> _32byte;
constinit CBucket<64, 524288, true> _64byte;
constinit CBucket<128, 524288, true> _128byte;
constinit CBucket<256, 1048576, true> _256byte;
constinit CBucket<512, 2097152, true> _512byte;
constinit CBucket<16384, 262144, true> _16Kbyte;
constinit CBucket<32768, 1048576, false> stackPages;

bool bucketsShouldInit = false;

void* bucketMapFreeList(void* old, size_t oldBytes, size_t newBytes) {
    newBytes = MapRoundUp(newBytes, kMapPage);
    oldBytes = MapRoundUp(oldBytes, kMapPage);
    void* p = old ? mremap(old, oldBytes, newBytes, MREMAP_MAYMOVE)
                  : mmap(nullptr, newBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}
int checkCounter = 0;
int curCheckSize = 0;

// The page list: pairs (first byte, last byte), sorted, read as one ascending
// sequence of 2 * g_bucketNumPages addresses. Changed under g_pagesLock; read
// without a lock (every release looks a pointer up) under a sequence count
// that is odd while the list changes. Arrays outgrown by the list are kept,
// chained through their slot -1, so that a reader never touches freed memory.
uintptr_t* g_pages = nullptr;
int g_bucketNumPages = 0;
int pagedata_size = 0;
constinit SLock g_pagesLock;

namespace {

// The pools' own address range: every page carved from it is tagged with
// its pool's index + 1.
constinit PageArena g_poolArena;

constexpr int kPoolCount = 8;
constinit CBucketBase* const g_registeredPools[kPoolCount] = {&_8byte,   &_16byte,  &_32byte,  &_64byte,
                                                              &_128byte, &_256byte, &_512byte, &_16Kbyte};
constexpr size_t kPoolSizes[kPoolCount] = {8, 16, 32, 64, 128, 256, 512, 16384};

int PoolIndexOfBlockSize(size_t size) { return size == 16384 ? 7 : __builtin_ctzll(size) - 3; }

bool g_checkFailSeen = false;
std::atomic<uint32_t> g_pagesSequence{0};

uintptr_t LoadWord(const uintptr_t* p) { return __atomic_load_n(p, __ATOMIC_RELAXED); }
void StoreWord(uintptr_t* p, uintptr_t v) { __atomic_store_n(p, v, __ATOMIC_RELAXED); }

// A new array of `capacity` pairs that keeps the previous one reachable.
uintptr_t* NewPageArray(int capacity, uintptr_t* previous) {
    auto* block = static_cast<uintptr_t*>(std::malloc((capacity * 2 + 1) * sizeof(uintptr_t)));
    if (!block) return nullptr;
    block[0] = reinterpret_cast<uintptr_t>(previous);
    return block + 1;
}

}  // namespace

void printCheckFail() { g_checkFailSeen = true; }

bool addPageToGlobalPageList(const void* first, const void* last) {
    SLockGuard guard(g_pagesLock);
    uintptr_t* pages = __atomic_load_n(&g_pages, __ATOMIC_RELAXED);
    const int count = g_bucketNumPages;
    if (!pages || count + 1 >= pagedata_size) {
        // Grow by half into a new array; readers may still be searching the old one.
        const int capacity = pages ? pagedata_size * 3 / 2 : 16;
        uintptr_t* grown = NewPageArray(capacity, pages ? pages - 1 : nullptr);
        if (!grown) return false;
        for (int i = 0; i < 2 * count; ++i) grown[i] = LoadWord(&pages[i]);
        __atomic_store_n(&g_pages, grown, __ATOMIC_RELEASE);
        pagedata_size = capacity;
        pages = grown;
    }
    const uintptr_t a = reinterpret_cast<uintptr_t>(first);
    int at = 0;
    while (at < 2 * count && LoadWord(&pages[at]) < a) at += 2;
    g_pagesSequence.fetch_add(1, std::memory_order_relaxed);  // odd: changing
    std::atomic_thread_fence(std::memory_order_release);
    for (int i = 2 * count - 1; i >= at; --i) StoreWord(&pages[i + 2], LoadWord(&pages[i]));
    StoreWord(&pages[at], a);
    StoreWord(&pages[at + 1], reinterpret_cast<uintptr_t>(last));
    __atomic_store_n(&g_bucketNumPages, count + 1, __ATOMIC_RELAXED);
    g_pagesSequence.fetch_add(1, std::memory_order_release);  // even: stable
    return true;
}

void* bucketCarvePage(size_t bytes, size_t blockSize) {
    if (!kMapFromKernel) return nullptr;
    const int pool = PoolIndexOfBlockSize(blockSize);
    return g_poolArena.Carve(bytes, static_cast<uint8_t>(pool + 1));
}

size_t bucketArenaBytes() { return g_poolArena.Carved(); }

void bucketPreferHugePages() { g_poolArena.PreferHugePages(); }

CBucketBase* globalPageListFindAddr(const void* p) {
    if (const uint8_t tag = g_poolArena.TagOf(p)) return g_registeredPools[tag - 1];
    // Pages outside the pools' range exist only when that range was unavailable or full.
    if (__atomic_load_n(&g_bucketNumPages, __ATOMIC_RELAXED) == 0) return nullptr;
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    for (;;) {
        const uint32_t before = g_pagesSequence.load(std::memory_order_acquire);
        if (before & 1) {
            std::this_thread::yield();
            continue;
        }
        const uintptr_t* pages = __atomic_load_n(&g_pages, __ATOMIC_ACQUIRE);
        const int n = 2 * __atomic_load_n(&g_bucketNumPages, __ATOMIC_RELAXED);
        // The first address not below p; inside a page exactly when it is a last byte.
        int lo = 0, hi = n;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (LoadWord(&pages[mid]) < a)
                lo = mid + 1;
            else
                hi = mid;
        }
        const uintptr_t pageStart = (lo < n && (lo & 1)) ? LoadWord(&pages[lo - 1]) : 0;
        std::atomic_thread_fence(std::memory_order_acquire);
        if (g_pagesSequence.load(std::memory_order_relaxed) != before) continue;
        return pageStart ? *reinterpret_cast<CBucketBase**>(pageStart + 8) : nullptr;
    }
}

namespace {

// Each thread keeps a few free blocks of every registered pool, so that most
// allocations and releases touch no lock at all; blocks move between a cache
// and its pool in batches under the pool's lock.
constexpr int kCacheSlots = 64;
constexpr size_t kCacheBytesPerPool = 64 * 1024;

constexpr int CacheLimitOf(int pool) {
    const size_t byBytes = kCacheBytesPerPool / kPoolSizes[pool];
    return byBytes < kCacheSlots ? static_cast<int>(byBytes) : kCacheSlots;
}
constexpr int kCacheLimits[kPoolCount] = {CacheLimitOf(0), CacheLimitOf(1), CacheLimitOf(2), CacheLimitOf(3),
                                          CacheLimitOf(4), CacheLimitOf(5), CacheLimitOf(6), CacheLimitOf(7)};
inline int CacheLimit(int pool) { return kCacheLimits[pool]; }

// Plain data, so that it is usable before and during thread start-up and exit.
struct ThreadBlockCache {
    void* blocks[kPoolCount][kCacheSlots];
    int count[kPoolCount];  // written by its thread only, read by bucketFreeSize
    ThreadBlockCache* next;
    ThreadBlockCache* prev;
    bool registered;
    bool closed;  // the thread is ending: no more caching
};

constinit thread_local ThreadBlockCache t_cache{};
constinit SLock g_cachesLock;
ThreadBlockCache* g_caches = nullptr;

int CountOf(const ThreadBlockCache& c, int pool) { return __atomic_load_n(&c.count[pool], __ATOMIC_RELAXED); }
void SetCount(ThreadBlockCache& c, int pool, int n) { __atomic_store_n(&c.count[pool], n, __ATOMIC_RELAXED); }

void FlushCache(ThreadBlockCache& c) {
    for (int pool = 0; pool < kPoolCount; ++pool) {
        const int n = CountOf(c, pool);
        if (n > 0) g_registeredPools[pool]->GiveBatch(c.blocks[pool], n);
        SetCount(c, pool, 0);
    }
}

// Returns the thread's blocks to the pools when the thread ends.
struct CacheOwner {
    void Touch() {}
    ~CacheOwner() {
        ThreadBlockCache& c = t_cache;
        c.closed = true;
        SLockGuard guard(g_cachesLock);
        FlushCache(c);
        if (c.prev)
            c.prev->next = c.next;
        else
            g_caches = c.next;
        if (c.next) c.next->prev = c.prev;
        c.registered = false;
    }
};
thread_local CacheOwner t_cacheOwner;

// The calling thread's cache on its first use, or null once the thread is ending.
__attribute__((noinline)) ThreadBlockCache* RegisterThreadCache() {
    ThreadBlockCache& c = t_cache;
    if (c.closed) return nullptr;
    c.registered = true;
    t_cacheOwner.Touch();  // arranges the flush at thread exit
    SLockGuard guard(g_cachesLock);
    c.prev = nullptr;
    c.next = g_caches;
    if (g_caches) g_caches->prev = &c;
    g_caches = &c;
    return &c;
}

// The calling thread's cache, or null while the thread cannot use one.
inline ThreadBlockCache* ThreadCache() {
    ThreadBlockCache& c = t_cache;
    if (__builtin_expect(c.registered, true)) return &c;
    return RegisterThreadCache();
}

// The smallest class that holds `size`: 8, 16, ... 512 bytes by the bit
// length of size - 1, or exactly 16 KB; -1 for none.
inline int PoolIndexOfSize(size_t size) {
    if (size <= 8) return 0;
    if (size <= 512) return 61 - __builtin_clzll(size - 1);
    return size == 16384 ? 7 : -1;
}

// Zeroes a block; the size of each class is a constant, so the small ones
// are cleared by a few stores instead of a call.
inline void ClearBlock(void* block, int pool) {
    switch (pool) {
        case 0:
            std::memset(block, 0, 8);
            break;
        case 1:
            std::memset(block, 0, 16);
            break;
        case 2:
            std::memset(block, 0, 32);
            break;
        case 3:
            std::memset(block, 0, 64);
            break;
        default:
            std::memset(block, 0, kPoolSizes[pool]);
            break;
    }
}

}  // namespace

namespace {

// Everything but a block waiting in the thread's cache: the cache is
// refilled from the pool (or, once the thread is ending, one block is taken
// straight from it). Null when the pool cannot grow.
__attribute__((noinline)) void* TakeFromPool(int pool, bool clear) {
    void* block = nullptr;
    ThreadBlockCache* cache = ThreadCache();
    if (!cache) {
        if (g_registeredPools[pool]->TakeBatch(&block, 1) == 0) return nullptr;
    } else {
        int n = CountOf(*cache, pool);
        if (n == 0) {
            n = g_registeredPools[pool]->TakeBatch(cache->blocks[pool], CacheLimit(pool) / 2 + 1);
            if (n == 0) return nullptr;
        }
        block = cache->blocks[pool][--n];
        SetCount(*cache, pool, n);
    }
    if (clear) ClearBlock(block, pool);
    return block;
}

// A block of `pool`, null when the pool cannot grow. A count above zero
// means the cache is registered and open (a closing thread empties it and
// caches nothing more), so the usual case reads two words and calls nothing.
inline void* TakeBlock(int pool, bool clear) {
    ThreadBlockCache& c = t_cache;
    int n = CountOf(c, pool);
    if (__builtin_expect(n == 0, false)) return TakeFromPool(pool, clear);
    void* block = c.blocks[pool][--n];
    SetCount(c, pool, n);
    if (clear) ClearBlock(block, pool);
    return block;
}

// A request the pools cannot serve, after all: the large-block path.
__attribute__((noinline)) void* PoolsExhausted(int pool, size_t size, bool clear, const char* file, int line) {
    if (void* block = TakeFromPool(pool, clear)) return block;
    return MemoryAllocLarge(size, file, line, clear);
}

}  // namespace

void* bucketAlloc(size_t size, bool clear) {
    // The page list itself is created with the first page (addPageToGlobalPageList).
    if (!bucketsShouldInit) return nullptr;
    const int pool = PoolIndexOfSize(size);
    if (pool < 0) return nullptr;
    return TakeBlock(pool, clear);
}

void* bucketAllocOrLarge(size_t size, bool clear, const char* file, int line) {
    const int pool = PoolIndexOfSize(size);
    if (pool < 0 || !bucketsShouldInit) return MemoryAllocLarge(size, file, line, clear);
    ThreadBlockCache& c = t_cache;
    int n = CountOf(c, pool);
    if (__builtin_expect(n == 0, false)) return PoolsExhausted(pool, size, clear, file, line);
    void* block = c.blocks[pool][--n];
    SetCount(c, pool, n);
    if (clear) ClearBlock(block, pool);
    return block;
}

namespace {

// Puts a block of `pool` back into the thread's cache, or into the pool:
// the cache is full, or the thread cannot use one.
__attribute__((noinline)) bool FreeToPoolSlow(const void* p, int pool) {
    CBucketBase* bucket = g_registeredPools[pool];
    ThreadBlockCache* cache = ThreadCache();
    if (!cache) return bucket->Free(p);
    const size_t size = kPoolSizes[pool];
    // A block handed out by AllocAligned may point inside the block; blocks are
    // aligned to their size, so the block start is recovered by masking.
    void* block = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(size - 1));
    int n = CountOf(*cache, pool);
    const int limit = CacheLimit(pool);
    if (n == limit) {
        // Hand the older half back to the pool.
        const int keep = limit / 2;
        bucket->GiveBatch(cache->blocks[pool], limit - keep);
        for (int i = 0; i < keep; ++i) cache->blocks[pool][i] = cache->blocks[pool][limit - keep + i];
        n = keep;
    }
    cache->blocks[pool][n++] = block;
    SetCount(*cache, pool, n);
    return true;
}

// The same, where the usual case (a registered cache with room) calls nothing.
inline bool FreeToPool(const void* p, int pool) {
    ThreadBlockCache& c = t_cache;
    const int n = CountOf(c, pool);
    if (__builtin_expect(!c.registered || n == CacheLimit(pool), false)) return FreeToPoolSlow(p, pool);
    c.blocks[pool][n] = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kPoolSizes[pool] - 1));
    SetCount(c, pool, n + 1);
    return true;
}

__attribute__((noinline)) bool FreeListedBlock(const void* p) {
    CBucketBase* bucket = globalPageListFindAddr(p);
    return bucket && FreeToPool(p, PoolIndexOfBlockSize(bucket->GetSize()));
}

// Not in the pools' own range: a page outside it, or no pool block.
__attribute__((noinline)) void FreeOutsideArena(void* p, bool locked) {
    if (__atomic_load_n(&g_bucketNumPages, __ATOMIC_RELAXED) != 0 && FreeListedBlock(p)) return;
    MemoryFreeLarge(p, locked);
}

}  // namespace

bool bucketFree(const void* p) {
    if (const uint8_t tag = g_poolArena.TagOf(p)) return FreeToPool(p, tag - 1);
    return __atomic_load_n(&g_bucketNumPages, __ATOMIC_RELAXED) != 0 && FreeListedBlock(p);
}

void bucketFreeOrLarge(void* p, bool locked) {
    if (const uint8_t tag = g_poolArena.TagOf(p)) {
        FreeToPool(p, tag - 1);
        return;
    }
    FreeOutsideArena(p, locked);
}

size_t bucketClassOfSize(size_t size) {
    if (!bucketsShouldInit || size == 0) return 0;
    const int pool = PoolIndexOfSize(size);
    return pool < 0 ? 0 : kPoolSizes[pool];
}

size_t bucketSize(const void* p) {
    if (const uint8_t tag = g_poolArena.TagOf(p)) return kPoolSizes[tag - 1];
    CBucketBase* bucket = globalPageListFindAddr(p);
    return bucket ? bucket->GetSize() : 0;
}

void bucketPoolRange(uintptr_t* first, size_t* bytes, bool* pagesOutside) {
    *first = g_poolArena.Base();
    *bytes = g_poolArena.Reserved();
    *pagesOutside = __atomic_load_n(&g_bucketNumPages, __ATOMIC_RELAXED) != 0;
}

size_t bucketCachedSize() {
    SLockGuard guard(g_cachesLock);
    size_t bytes = 0;
    for (const ThreadBlockCache* c = g_caches; c; c = c->next)
        for (int pool = 0; pool < kPoolCount; ++pool) bytes += CountOf(*c, pool) * kPoolSizes[pool];
    return bytes;
}

int bucketCachedBlocks(size_t blockSize) {
    const int pool = PoolIndexOfBlockSize(blockSize);
    if (pool < 0 || pool >= kPoolCount || kPoolSizes[pool] != blockSize) return 0;
    SLockGuard guard(g_cachesLock);
    int blocks = 0;
    for (const ThreadBlockCache* c = g_caches; c; c = c->next) blocks += CountOf(*c, pool);
    return blocks;
}

size_t bucketThreadCachedSize() {
    const ThreadBlockCache& c = t_cache;
    size_t bytes = 0;
    for (int pool = 0; pool < kPoolCount; ++pool) bytes += CountOf(c, pool) * kPoolSizes[pool];
    return bytes;
}

size_t bucketFreeSize() {
    return _8byte.FreeBytes() + _16byte.FreeBytes() + _32byte.FreeBytes() + _64byte.FreeBytes() + _128byte.FreeBytes() +
           _256byte.FreeBytes() + _512byte.FreeBytes() + _16Kbyte.FreeBytes() + stackPages.FreeBytes();
}

bool bucketCheck(const char* failureText) {
    CBucketBase* pools[] = {&_8byte,   &_16byte,  &_32byte,  &_64byte,   &_128byte,
                            &_256byte, &_512byte, &_16Kbyte, &stackPages};
    bool ok = true;
    for (CBucketBase* pool : pools) {
        curCheckSize = static_cast<int>(pool->GetSize());
        checkCounter = 0;
        if (!pool->Check()) {
            std::printf("%s - pool %d\n", failureText ? failureText : "bucketCheck", curCheckSize);
            ok = false;
        }
    }
    return ok;
}
