// `CBucket`: a pool of fixed-size blocks carved from large pages, and the
// global sorted list of the pages of the registered pools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "runtime/core/memory/Locks.h"

// Page list operations (under g_pagesLock). A page is recorded by its first
// and last byte; the list is kept sorted by address.
// False when the list could not grow.
bool addPageToGlobalPageList(const void* first, const void* last);
// The registered pool owning the page that holds `p`, or null.
class CBucketBase;
CBucketBase* globalPageListFindAddr(const void* p);

// Pool level entry points used by the memory manager.
void* bucketAlloc(size_t size, bool clear);
// Returns `p` to its pool; false when it lies in no pool page.
bool bucketFree(const void* p);
// The memory manager's own entry points: a pool block when a pool serves
// `size` (the usual case calls nothing), else the manager's large-block path
// (MemoryAllocLarge); and the release of any non-null block, a pool block to
// its pool, anything else through MemoryFreeLarge.
void* bucketAllocOrLarge(size_t size, bool clear, const char* file, int line);
void bucketFreeOrLarge(void* p, bool locked);
// Defined by the memory manager: a block outside the pools (null on failure),
// and the release of one (`locked`: the caller holds the block's stripe lock).
void* MemoryAllocLarge(size_t size, const char* file, int line, bool clear);
void MemoryFreeLarge(void* p, bool locked);
// The block size of the pool holding `p`, 0 when it is in no pool page.
size_t bucketSize(const void* p);
// Where pool pages may lie, for a caller that asks bucketSize of many words:
// the pools' own range [*first, *first + *bytes) (empty until its first
// page), and whether any pool page lies outside it. Outside that range, and
// with no such page, bucketSize is 0.
void bucketPoolRange(uintptr_t* first, size_t* bytes, bool* pagesOutside);
// The block size of the pool a request of `size` bytes is served from, 0 when
// it is served by no pool (too large, or the pools are not in use).
size_t bucketClassOfSize(size_t size);
// Free bytes held by the eight pools (with the threads' block caches) and the stack pages.
size_t bucketFreeSize();
// Walks every pool's free list; prints `failureText` and returns false when a
// count does not match.
bool bucketCheck(const char* failureText);

// Grows (or, with `old` null, makes) the memory of a pool's free list from
// `oldBytes` to `newBytes`, keeping its contents; null on failure, `old` then
// unchanged.
void* bucketMapFreeList(void* old, size_t oldBytes, size_t newBytes);

// Records that a pool check failed (only once).
void printCheckFail();

// A new page of `bytes` for the registered pool of `blockSize`-byte blocks,
// already findable by globalPageListFindAddr (defined by the memory manager).
// Null on failure.
void* bucketAllocPage(size_t bytes, size_t blockSize);
// Carves a page for the registered pool of `blockSize`-byte blocks from the
// pools' own address range, where finding a page takes no search; null when
// that range is unavailable or full (the page then comes from the large-block
// path and the page list).
void* bucketCarvePage(size_t bytes, size_t blockSize);
// Bytes carved for pool pages from the pools' own address range.
size_t bucketArenaBytes();
// Lets the pools' range use huge pages from its first byte (see
// PageArena::PreferHugePages): for a program's start, not for a workload
// whose footprint is measured.
void bucketPreferHugePages();

extern int checkCounter;
extern int curCheckSize;
// Pools may be used; until this is set every request takes the large-block path.
extern bool bucketsShouldInit;

class CBucketBase {
public:
    virtual bool Check() = 0;
    virtual size_t GetSize() = 0;
    // True when the block was taken back.
    virtual bool Free(const void* p) = 0;
    // Moves up to `max` free blocks (adding a page when none is free) to `out`;
    // the number moved, 0 when no page could be added. They count as in use.
    virtual int TakeBatch(void** out, int max) = 0;
    // Takes back `n` blocks given out by TakeBatch or Alloc.
    virtual void GiveBatch(void* const* blocks, int n) = 0;
};

// Free blocks held in every thread's block cache, and in the calling thread's, in bytes.
size_t bucketCachedSize();
size_t bucketThreadCachedSize();
// Blocks of the registered pool of `blockSize` bytes held in the threads' caches.
int bucketCachedBlocks(size_t blockSize);

template <size_t BlockSize, size_t PageSize, bool Registered>
class CBucket : public CBucketBase {
    static_assert((BlockSize & (BlockSize - 1)) == 0, "block sizes are powers of two");

public:
    static constexpr size_t kPageBytes = PageSize + BlockSize + 16;
    static constexpr int kBlocksPerPage = static_cast<int>(PageSize / BlockSize) - 1;

    constexpr CBucket() noexcept = default;

    bool Check() override {
        SLockGuard guard(m_lock);
        for (int32_t i = 0; i < m_freeCount; ++i) {
            if (!Registered && !OwnsLocked(m_pFree[i])) {
                printCheckFail();
                return false;
            }
        }
        checkCounter += m_freeCount;
        return m_freeCount + m_bumpLeft == m_numFree;
    }

    size_t GetSize() override { return BlockSize; }

    bool Free(const void* p) override {
        // A block handed out by AllocAligned may point inside the block; blocks
        // are aligned to their size, so the block start is recovered by masking.
        void* block = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(BlockSize - 1));
        SLockGuard guard(m_lock);
        if (!Registered && !OwnsLocked(block)) return false;
        if (!ReserveFree(m_freeCount + 1)) return false;
        m_pFree[m_freeCount++] = block;
        --m_numInUse;
        ++m_numFree;
        return true;
    }

    int TakeBatch(void** out, int max) override {
        SLockGuard guard(m_lock);
        if (m_freeCount == 0 && m_bumpLeft == 0 && !AddPage()) return 0;
        // The most recently freed blocks first: they are the likeliest to
        // still be in the cache.
        int n = max < m_freeCount ? max : m_freeCount;
        m_freeCount -= n;
        std::memcpy(out, m_pFree + m_freeCount, size_t(n) * sizeof(void*));
        while (n < max && m_bumpLeft > 0) out[n++] = TakeFresh();
        m_numInUse += n;
        m_numFree -= n;
        return n;
    }

    void GiveBatch(void* const* blocks, int n) override {
        SLockGuard guard(m_lock);
        // Only a double free can outgrow the room every page reserved; the
        // blocks are then kept out of use rather than written anywhere.
        if (n <= 0 || !ReserveFree(m_freeCount + n)) return;
        std::memcpy(m_pFree + m_freeCount, blocks, size_t(n) * sizeof(void*));
        m_freeCount += n;
        m_numInUse -= n;
        m_numFree += n;
    }

    void* Alloc(bool clear) {
        void* block;
        {
            SLockGuard guard(m_lock);
            if (m_freeCount == 0 && m_bumpLeft == 0 && !AddPage()) return nullptr;
            if (m_freeCount > 0) {
                block = m_pFree[--m_freeCount];
            } else {
                block = TakeFresh();
            }
            ++m_numInUse;
            --m_numFree;
        }
        if (clear) std::memset(block, 0, BlockSize);
        return block;
    }

    // The threads' caches keep blocks taken from the pool for quick reuse:
    // they are free, and the figures count them so.
    int NumFree() {
        const int cached = Registered ? bucketCachedBlocks(BlockSize) : 0;
        SLockGuard guard(m_lock);
        return m_numFree + cached;
    }
    int NumInUse() {
        const int cached = Registered ? bucketCachedBlocks(BlockSize) : 0;
        SLockGuard guard(m_lock);
        return m_numInUse - cached;
    }
    int NumPages() {
        SLockGuard guard(m_lock);
        int n = 0;
        for (void* page = m_pPages; page; page = *static_cast<void**>(page)) ++n;
        return n;
    }
    size_t FreeBytes() { return static_cast<size_t>(NumFree()) * BlockSize; }

private:
    // Under m_lock.
    bool AddPage() {
        // Room to list every block of the pools' pages as free, so that
        // freeing never needs memory.
        if (!ReserveFree((m_numPages + 1) * int64_t(kBlocksPerPage))) return false;
        char* page = static_cast<char*>(Registered ? bucketAllocPage(kPageBytes, BlockSize)
                                                   : ::operator new(kPageBytes, std::nothrow));
        if (!page) return false;
        ++m_numPages;
        // The blocks are handed out from the front of the page as they are
        // needed, so a new page costs no writes beyond its header and its
        // memory is first touched block by block, by its users.
        *reinterpret_cast<void**>(page) = m_pPages;
        *reinterpret_cast<void**>(page + 8) = this;
        m_pPages = page;
        m_bumpNext = (reinterpret_cast<uintptr_t>(page) + 16 + BlockSize) & ~uintptr_t(BlockSize - 1);
        m_bumpLeft = kBlocksPerPage;
        m_numFree += kBlocksPerPage;
        return true;
    }

    // Under m_lock: the free list can hold `count` blocks. Its memory comes
    // straight from the kernel, never from these pools (which would call
    // back in here) and outside the mapped-bytes figure of the pools.
    bool ReserveFree(int64_t count) {
        if (count <= m_freeCapacity) return true;
        if (count > INT32_MAX) return false;
        int64_t want = m_freeCapacity < 1024 ? 1024 : m_freeCapacity * 2;
        if (want < count) want = count;
        if (want > INT32_MAX) want = INT32_MAX;
        void* grown = bucketMapFreeList(m_pFree, size_t(m_freeCapacity) * sizeof(void*), size_t(want) * sizeof(void*));
        if (!grown) return false;
        m_pFree = static_cast<void**>(grown);
        m_freeCapacity = int32_t(want);
        return true;
    }

    // Under m_lock, with m_bumpLeft > 0: the next never-used block of the newest page.
    void* TakeFresh() {
        void* block = reinterpret_cast<void*>(m_bumpNext);
        m_bumpNext += BlockSize;
        --m_bumpLeft;
        return block;
    }

    // Under m_lock: `p` lies in one of this pool's pages.
    bool OwnsLocked(const void* p) const {
        const char* c = static_cast<const char*>(p);
        for (char* page = static_cast<char*>(m_pPages); page; page = *reinterpret_cast<char**>(page))
            if (c >= page + 16 && c < page + kPageBytes) return true;
        return false;
    }

    void* m_pPages = nullptr;
    // The free blocks, as a stack of pointers: taking a batch is one copy,
    // where a list threaded through the blocks would read each (mostly cold)
    // block in turn.
    void** m_pFree = nullptr;
    int32_t m_freeCount = 0;
    int32_t m_freeCapacity = 0;
    int32_t m_numPages = 0;
    // The newest page's blocks not handed out yet: the next one and how many.
    uintptr_t m_bumpNext = 0;
    int32_t m_bumpLeft = 0;
    int32_t m_numInUse = 0;
    int32_t m_numFree = 0;
    SLock m_lock;
};

extern CBucket<8, 131072, true> _8byte;
extern CBucket<16, 262144, true> _16byte;
extern CBucket<32, 262144, true> _32byte;
extern CBucket<64, 524288, true> _64byte;
extern CBucket<128, 524288, true> _128byte;
extern CBucket<256, 1048576, true> _256byte;
extern CBucket<512, 2097152, true> _512byte;
extern CBucket<16384, 262144, true> _16Kbyte;
// The interpreter's 32 KB stack pages.
extern CBucket<32768, 1048576, false> stackPages;
