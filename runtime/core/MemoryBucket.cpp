// The eight block pools, the global page list and the pool-level entry points.
#include "runtime/core/MemoryBucket.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/MemoryManager.h"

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
int checkCounter = 0;
int curCheckSize = 0;

// The page list: pairs (first byte, last byte), sorted, read as one ascending
// sequence of 2 * g_bucketNumPages addresses.
uintptr_t* g_pages = nullptr;
int g_bucketNumPages = 0;
int pagedata_size = 0;
constinit SLock g_pagesLock;

namespace {

bool g_checkFailSeen = false;

// Creates the page list on first use; false when the system allocator fails.
bool EnsurePageList() {
    if (g_pages) return true;
    g_pages = static_cast<uintptr_t*>(std::malloc(16 * 2 * sizeof(uintptr_t)));
    if (!g_pages) return false;
    pagedata_size = 16;
    return true;
}

}  // namespace

void printCheckFail() { g_checkFailSeen = true; }

bool addPageToGlobalPageList(const void* first, const void* last) {
    SLockGuard guard(g_pagesLock);
    if (!EnsurePageList()) return false;
    if (g_bucketNumPages + 1 >= pagedata_size) {
        const int capacity = pagedata_size * 3 / 2;
        auto* grown = static_cast<uintptr_t*>(std::realloc(g_pages, capacity * 2 * sizeof(uintptr_t)));
        if (!grown) return false;
        g_pages = grown;
        pagedata_size = capacity;
    }
    const uintptr_t a = reinterpret_cast<uintptr_t>(first);
    uintptr_t* end = g_pages + 2 * g_bucketNumPages;
    uintptr_t* at = std::lower_bound(g_pages, end, a);
    std::move_backward(at, end, end + 2);
    at[0] = a;
    at[1] = reinterpret_cast<uintptr_t>(last);
    ++g_bucketNumPages;
    return true;
}

CBucketBase* globalPageListFindAddr(const void* p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    SLockGuard guard(g_pagesLock);
    if (!g_pages) return nullptr;
    uintptr_t* end = g_pages + 2 * g_bucketNumPages;
    uintptr_t* at = std::lower_bound(g_pages, end, a);
    // Inside a page exactly when the first address not below p is a last byte.
    if (at == end || ((at - g_pages) & 1) == 0) return nullptr;
    const uintptr_t pageStart = at[-1];
    return *reinterpret_cast<CBucketBase**>(pageStart + 8);
}

void* bucketAlloc(size_t size, bool clear) {
    // The page list itself is created with the first page (addPageToGlobalPageList).
    if (!bucketsShouldInit) return nullptr;
    if (size <= 8) return _8byte.Alloc(clear);
    if (size <= 16) return _16byte.Alloc(clear);
    if (size <= 32) return _32byte.Alloc(clear);
    if (size <= 64) return _64byte.Alloc(clear);
    if (size <= 128) return _128byte.Alloc(clear);
    if (size <= 256) return _256byte.Alloc(clear);
    if (size <= 512) return _512byte.Alloc(clear);
    if (size == 16384) return _16Kbyte.Alloc(clear);
    return nullptr;
}

bool bucketFree(const void* p) {
    CBucketBase* bucket = globalPageListFindAddr(p);
    return bucket && bucket->Free(p);
}

size_t bucketSize(const void* p) {
    CBucketBase* bucket = globalPageListFindAddr(p);
    return bucket ? bucket->GetSize() : 0;
}

size_t bucketFreeSize() {
    return _8byte.FreeBytes() + _16byte.FreeBytes() + _32byte.FreeBytes() + _64byte.FreeBytes() +
           _128byte.FreeBytes() + _256byte.FreeBytes() + _512byte.FreeBytes() + _16Kbyte.FreeBytes() +
           stackPages.FreeBytes();
}

bool bucketCheck(const char* failureText) {
    CBucketBase* pools[] = {&_8byte, &_16byte, &_32byte, &_64byte, &_128byte,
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
