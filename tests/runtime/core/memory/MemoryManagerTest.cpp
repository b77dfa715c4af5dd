// Memory manager: routing to pools and large blocks, headers, resizing,
// aligned blocks, failure reporting and the JSON allocator entry points.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/memory/MemoryBucket.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/FrameClock.h"
#include "tests/runtime/core/memory/RunningCode.h"

namespace {
namespace MemoryManagerTestLocal {

using MemoryManagerTest = RunningCode;

// A system allocator that refuses requests above a limit and records the
// smallest size it was asked for (without allocating itself).
struct FailingAllocator {
    static inline size_t limit = SIZE_MAX;
    static inline std::atomic<size_t> smallest{SIZE_MAX};
    static void* Allocate(size_t size) {
        size_t seen = smallest.load();
        while (size < seen && !smallest.compare_exchange_weak(seen, size)) {
        }
        return size > limit ? nullptr : std::malloc(size);
    }
    static void Release(void* p) { std::free(p); }
    static constexpr MemorySystemAllocator kAllocator{&Allocate, &Release};
};

const MemoryBlockHeader* Header(const void* p) { return static_cast<const MemoryBlockHeader*>(p) - 1; }

TEST_F(MemoryManagerTest, RoutesEachSizeToItsPoolOrTheLargePath) {
    struct Case {
        size_t size;
        size_t pool;  // 0: large block
    } cases[] = {{1, 8},   {8, 8},    {9, 16},    {16, 16},       {17, 32},   {32, 32},   {33, 64},
                 {64, 64}, {65, 128}, {128, 128}, {129, 256},     {256, 256}, {257, 512}, {512, 512},
                 {513, 0}, {4096, 0}, {16383, 0}, {16384, 16384}, {16385, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        void* p = MemoryManager::Alloc(c.size, __FILE__, __LINE__, false);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(bucketSize(p), c.pool);
        EXPECT_EQ(MemoryManager::IsAllocated(p), c.pool == 0);
        if (c.pool) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.pool, 0u) << "blocks are aligned to their size";
        }
        std::memset(p, 0xA5, c.size);
        MemoryManager::Free(p);
    }
    EXPECT_EQ(MemoryManager::Alloc(0, __FILE__, __LINE__, false), nullptr);
    EXPECT_FALSE(MemoryManager::IsAllocated(nullptr));
}

TEST_F(MemoryManagerTest, LargeBlockHeaderNamesTheCallerAndCountsTheBytes) {
    const uint64_t total = MemoryManager::m_Total;
    const int32_t count = MemoryManager::m_StandardCount;
    static const char kFile[] = "some/caller.cpp";
    void* p = MemoryManager::Alloc(5000, kFile, 4321, true);
    ASSERT_NE(p, nullptr);
    const MemoryBlockHeader* h = Header(p);
    EXPECT_EQ(h->magic1, 0xDEADC0DEu);
    EXPECT_EQ(h->magic2, 0xBAADB00Bu);
    EXPECT_EQ(h->file, kFile);
    EXPECT_EQ(h->line, 4321);
    EXPECT_EQ(h->size, 5000u);
    EXPECT_EQ(h->sizeLow, 5000u);
    EXPECT_EQ(h->objectName, nullptr) << "no event runs";
    EXPECT_EQ(MemoryManager::m_Total, total + 5000);
    EXPECT_GE(MemoryManager::m_Peak, MemoryManager::m_Total);
    EXPECT_EQ(MemoryManager::m_StandardCount, count + 1);
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < 5000; ++i) ASSERT_EQ(bytes[i], 0) << i;
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::m_Total, total);
    EXPECT_EQ(MemoryManager::m_StandardCount, count);
}

// A cleared large block reads zero also where the system allocator hands
// back memory that was just released dirty, below and above the size at
// which it maps fresh memory, and its header is whole.
TEST_F(MemoryManagerTest, ClearedLargeBlocksReadZeroOverReleasedDirtyMemory) {
    for (const size_t size : {size_t(513), size_t(5000), size_t(100000), size_t(300000), size_t(900000)}) {
        SCOPED_TRACE(size);
        for (int round = 0; round < 3; ++round) {
            void* dirty = MemoryManager::Alloc(size, __FILE__, __LINE__, false);
            ASSERT_NE(dirty, nullptr);
            std::memset(dirty, 0xA5, size);
            MemoryManager::Free(dirty);
            void* p = MemoryManager::Alloc(size, __FILE__, 77, true);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(MemoryManager::IsAllocated(p));
            EXPECT_EQ(Header(p)->size, size);
            EXPECT_EQ(Header(p)->line, 77);
            const auto* bytes = static_cast<const unsigned char*>(p);
            for (size_t i = 0; i < size; ++i) ASSERT_EQ(bytes[i], 0) << i;
            MemoryManager::Free(p);
        }
    }
}

// What is running names the block: the installed tag source (the world's
// names the running event's object) and the frame counter.
const char* g_runningName = nullptr;
const char* RunningName() { return g_runningName; }

TEST_F(MemoryManagerTest, LargeBlockHeaderRecordsTheRunningObjectAndFrame) {
    MemoryManager::SetTagSource(RunningName);
    const int64_t savedFrame = g_GlobalGameFrame;
    g_runningName = "ob_planner";
    g_GlobalGameFrame = 77;
    void* p = MemoryManager::Alloc(1000, __FILE__, __LINE__, false);
    g_runningName = nullptr;  // nothing is running
    void* q = MemoryManager::Alloc(1000, __FILE__, __LINE__, false);
    MemoryManager::SetTagSource(nullptr);
    g_runningName = "ob_planner";
    void* r = MemoryManager::Alloc(1000, __FILE__, __LINE__, false);  // no source installed
    g_runningName = nullptr;
    g_GlobalGameFrame = savedFrame;
    ASSERT_NE(Header(p)->objectName, nullptr);
    EXPECT_STREQ(Header(p)->objectName, "ob_planner");
    EXPECT_EQ(Header(p)->frame, 77);
    EXPECT_EQ(Header(q)->objectName, nullptr);
    EXPECT_EQ(Header(r)->objectName, nullptr);
    MemoryManager::Free(p);
    MemoryManager::Free(q);
    MemoryManager::Free(r);
}

TEST_F(MemoryManagerTest, GrowingA16ByteBlockWithClearMovesItToThe32ByteClass) {
    auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(16, __FILE__, __LINE__, false));
    for (int i = 0; i < 16; ++i) p[i] = static_cast<unsigned char>(i + 1);
    auto* q = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, 24, __FILE__, __LINE__, true));
    // The old block is now the head of the 16-byte free list.
    void* again = MemoryManager::Alloc(16, __FILE__, __LINE__, false);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(static_cast<void*>(q), static_cast<void*>(p));
    EXPECT_EQ(bucketSize(q), 32u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(q[i], i + 1) << i;
    for (int i = 16; i < 32; ++i) EXPECT_EQ(q[i], 0) << i;
    EXPECT_EQ(again, static_cast<void*>(p));
    MemoryManager::Free(again);
    MemoryManager::Free(q);
}

// A cleared resize that moves the block: the copied bytes, then zero up to
// the end of the new block (a pool block's whole class, which an array's
// later growth in place exposes), over blocks left dirty by earlier users.
TEST_F(MemoryManagerTest, MovedClearedBlocksCopyThenReadZeroToTheirEnd) {
    struct Move {
        size_t from, to;
    } const moves[] = {
        {16, 24},      // pool to a larger pool
        {40, 200},     // across several classes
        {300, 100},    // pool to a smaller pool
        {100, 3000},   // pool to a large block
        {3000, 200},   // large block to a pool
        {5000, 9000},  // large block grown
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << m.from << " -> " << m.to);
        auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(m.from, __FILE__, __LINE__, false));
        ASSERT_NE(p, nullptr);
        const size_t before = MemoryManager::UsableSize(p);
        for (size_t i = 0; i < before; ++i) p[i] = static_cast<unsigned char>(i % 251 + 1);
        // The next block of the new size is one just left dirty.
        void* dirty = MemoryManager::Alloc(m.to, __FILE__, __LINE__, false);
        std::memset(dirty, 0xA5, MemoryManager::UsableSize(dirty));
        MemoryManager::Free(dirty);
        auto* q = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, m.to, __FILE__, __LINE__, true));
        ASSERT_NE(q, nullptr);
        const size_t after = MemoryManager::UsableSize(q);
        ASSERT_GE(after, m.to);
        const size_t copied = before < m.to ? before : m.to;
        for (size_t i = 0; i < copied; ++i) ASSERT_EQ(q[i], i % 251 + 1) << i;
        for (size_t i = copied; i < after; ++i) ASSERT_EQ(q[i], 0) << i;
        MemoryManager::Free(q);
    }
}

TEST_F(MemoryManagerTest, ReAllocStaysInPlaceWhenTheBlockAllowsIt) {
    // Within one pool class the block stays, bytes and all.
    auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(40, __FILE__, __LINE__, true));
    for (int i = 0; i < 40; ++i) p[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(MemoryManager::ReAlloc(p, 60, __FILE__, __LINE__, true), p);
    EXPECT_EQ(MemoryManager::UsableSize(p), 64u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(p[i], i + 1) << i;
    for (int i = 40; i < 64; ++i) EXPECT_EQ(p[i], 0) << i;
    // A size another class serves moves it.
    auto* q = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, 24, __FILE__, __LINE__, false));
    EXPECT_EQ(bucketSize(q), 32u);
    EXPECT_EQ(q[23], 24);
    MemoryManager::Free(q);

    // A large block keeps its bytes and header, and zeroes what it gained.
    const uint64_t before = MemoryManager::m_Total;
    auto* large = static_cast<unsigned char*>(MemoryManager::Alloc(100000, __FILE__, __LINE__, false));
    std::memset(large, 0x5A, 100000);
    auto* grown = static_cast<unsigned char*>(MemoryManager::ReAlloc(large, 3000000, __FILE__, __LINE__, true));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(MemoryManager::IsAllocated(grown));
    EXPECT_EQ(Header(grown)->size, 3000000u);
    EXPECT_EQ(MemoryManager::UsableSize(grown), 3000000u);
    EXPECT_EQ(MemoryManager::m_Total, before + 3000000u);
    EXPECT_EQ(grown[0], 0x5A);
    EXPECT_EQ(grown[99999], 0x5A);
    EXPECT_EQ(grown[100000], 0);
    EXPECT_EQ(grown[2999999], 0);
    auto* shrunk = static_cast<unsigned char*>(MemoryManager::ReAlloc(grown, 50000, __FILE__, __LINE__, false));
    EXPECT_EQ(Header(shrunk)->size, 50000u);
    EXPECT_EQ(shrunk[49999], 0x5A);
    MemoryManager::Free(shrunk);
    EXPECT_EQ(MemoryManager::m_Total, before);
    EXPECT_EQ(MemoryManager::UsableSize(nullptr), 0u);
}

TEST_F(MemoryManagerTest, ReAllocEdgeCases) {
    void* p = MemoryManager::ReAlloc(nullptr, 40, __FILE__, __LINE__, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(bucketSize(p), 64u);
    EXPECT_EQ(MemoryManager::ReAlloc(p, 64, __FILE__, __LINE__, false), p) << "same size stays in place";
    EXPECT_EQ(MemoryManager::ReAlloc(nullptr, 0, __FILE__, __LINE__, false), nullptr);

    // Pool to large block and back keeps the common bytes.
    std::memset(p, 0x5A, 64);
    auto* large = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, 3000, __FILE__, __LINE__, true));
    ASSERT_TRUE(MemoryManager::IsAllocated(large));
    EXPECT_EQ(large[63], 0x5A);
    EXPECT_EQ(large[64], 0);
    EXPECT_EQ(large[2999], 0);
    large[100] = 7;
    auto* small = static_cast<unsigned char*>(MemoryManager::ReAlloc(large, 200, __FILE__, __LINE__, false));
    EXPECT_EQ(bucketSize(small), 256u);
    EXPECT_EQ(small[0], 0x5A);
    EXPECT_EQ(small[100], 7);
    EXPECT_EQ(MemoryManager::ReAlloc(small, 0, __FILE__, __LINE__, false), nullptr) << "size 0 releases";
}

// In running code a context stack push that cannot grow the stack raises
// the allocation error at the push, and the stack keeps what it held.
TEST_F(MemoryManagerTest, AContextStackPushThatCannotGrowRaisesTheError) {
    const bool saved = g_fGarbageCollection;
    g_fGarbageCollection = true;
    const int32_t before = g_ContextStackTop;
    ZVObjectBase a(0, 0);
    ZVObjectBase b(0, 0);
    while (g_ContextStackMax < (1 << 17) || g_ContextStackTop < g_ContextStackMax) PushContextStack(&a);
    const int32_t full = g_ContextStackTop;
    FailingAllocator::limit = 1 << 20;
    MemoryManager::SetSystemAllocator(&FailingAllocator::kAllocator);
    try {
        PushContextStack(&b);
        ADD_FAILURE() << "no error raised";
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.message(), "Memory allocation failed: Attempting to allocate 2097152 bytes\n");
    }
    MemoryManager::SetSystemAllocator(nullptr);
    EXPECT_EQ(g_ContextStackTop, full);
    EXPECT_EQ(GetContextStackTop(), &a);
    PopContextStack(g_ContextStackTop - before);
    g_fGarbageCollection = saved;
}

TEST_F(MemoryManagerTest, ForcedFailurePrintsTheReportAndRaisesTheError) {
    FailingAllocator::limit = 1 << 20;
    MemoryManager::SetSystemAllocator(&FailingAllocator::kAllocator);
    try {
        MemoryManager::Alloc(2 << 20, __FILE__, __LINE__, false);
        ADD_FAILURE() << "no error raised";
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.message(), "Memory allocation failed: Attempting to allocate 2097152 bytes\n");
    }
    const std::string& report = Console();
    EXPECT_NE(report.find("Total memory used = "), std::string::npos) << report;
    EXPECT_NE(report.find("MB\n"), std::string::npos) << report;
}

TEST_F(MemoryManagerTest, FailedResizeKeepsTheCallersBlock) {
    FailingAllocator::limit = 1 << 20;
    MemoryManager::SetSystemAllocator(&FailingAllocator::kAllocator);
    g_fSuppressErrors = 1;
    void* block = MemoryManager::Alloc(1000, __FILE__, __LINE__, false);
    std::memset(block, 0x33, 1000);
    EXPECT_EQ(MemoryManager::ReAlloc(block, 4 << 20, __FILE__, __LINE__, true), nullptr);
    void* kept = block;
    MemoryManager::SetLength(&kept, 4 << 20, __FILE__, __LINE__);
    EXPECT_EQ(kept, block) << "SetLength keeps the old block on failure";
    EXPECT_EQ(Code_Error_Occured, 1);
    EXPECT_TRUE(MemoryManager::IsAllocated(block));
    EXPECT_EQ(static_cast<unsigned char*>(block)[999], 0x33);
    MemoryManager::Free(block);
}

TEST_F(MemoryManagerTest, SizesNearTheLargestNeverWrapToATinyBlock) {
    // Refuse everything big, so that only a wrapped (tiny) request could succeed.
    Console().reserve(1 << 16);  // the reports collected here must not allocate meanwhile
    FailingAllocator::limit = 1 << 20;
    MemoryManager::SetSystemAllocator(&FailingAllocator::kAllocator);
    g_fSuppressErrors = 1;
    const size_t sizes[] = {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX - 63, SIZE_MAX - 64, SIZE_MAX - 65};
    FailingAllocator::smallest = SIZE_MAX;
    for (size_t size : sizes) {
        EXPECT_EQ(MemoryManager::Alloc(size, __FILE__, __LINE__, false), nullptr) << size;
        EXPECT_EQ(MemoryManager::AllocAligned(size - 100, 4096, __FILE__, __LINE__, false), nullptr) << size;
        EXPECT_EQ(MemoryManager::ReAlloc(nullptr, size, __FILE__, __LINE__, false), nullptr) << size;
    }
    EXPECT_EQ(zv_calloc(SIZE_MAX / 2, 4), nullptr);
    const size_t smallest = FailingAllocator::smallest.load();
    EXPECT_GT(smallest, SIZE_MAX / 2) << "a wrapped request reached the system allocator";
    EXPECT_EQ(Code_Error_Occured, 1);
}

TEST_F(MemoryManagerTest, AlignedBlocksAreAlignedRecognisedAndReleased) {
    for (size_t alignment : {8u, 16u, 64u, 256u, 4096u}) {
        for (size_t size : {1u, 100u, 5000u}) {
            SCOPED_TRACE(testing::Message() << size << " @ " << alignment);
            auto* p =
                static_cast<unsigned char*>(MemoryManager::AllocAligned(size, alignment, __FILE__, __LINE__, true));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0);
            // An aligned block is recognised exactly when its underlying block is a large one.
            const size_t underlying = size + alignment - 1;
            const bool large = underlying > 512 && underlying != 16384;
            EXPECT_EQ(MemoryManager::IsAllocated(p), large);
            std::memset(p, 0xEE, size);
            const uint64_t total = MemoryManager::m_Total;
            const int32_t count = MemoryManager::m_StandardCount;
            MemoryManager::Free(p);
            // Releasing through the aligned pointer releases the whole underlying block.
            EXPECT_EQ(total - MemoryManager::m_Total, large ? underlying : 0);
            EXPECT_EQ(count - MemoryManager::m_StandardCount, large ? 1 : 0);
        }
    }
    EXPECT_EQ(MemoryManager::AllocAligned(0, 16, __FILE__, __LINE__, false), nullptr);
    EXPECT_EQ(MemoryManager::AllocAligned(10, 24, __FILE__, __LINE__, false), nullptr) << "not a power of two";
}

TEST_F(MemoryManagerTest, FreeReleasesMemoryFromTheSystemAllocator) {
    void* p = std::malloc(100);
    MemoryManager::Free(p);  // must not crash or corrupt the pools
    MemoryManager::Free(nullptr);
    // A large system block starts just after the start of its own mapping:
    // looking for a header in front of it must not read the page before.
    void* big = std::malloc(8 << 20);
    EXPECT_FALSE(MemoryManager::IsAllocated(big));
    MemoryManager::Free(big);
    EXPECT_TRUE(bucketCheck("pool check"));
    // Pointers into static data (names in the loaded game data, literals) are not allocated.
    static const char kName[] = "name";
    EXPECT_FALSE(MemoryManager::IsAllocated(const_cast<char*>(kName)));
}

TEST_F(MemoryManagerTest, JsonAllocatorEntryPoints) {
    EXPECT_EQ(zv_malloc(0), nullptr);
    EXPECT_EQ(zv_calloc(0, 8), nullptr);
    auto* c = static_cast<unsigned char*>(zv_calloc(10, 100));
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(c[i], 0);
    c[0] = 9;
    auto* r = static_cast<unsigned char*>(zv_realloc(c, 2000));
    EXPECT_EQ(r[0], 9);
    EXPECT_EQ(r[1999], 0);
    char* s = zv_strdup("hello");
    EXPECT_STREQ(s, "hello");
    zv_free(s);
    zv_free(r);
    void* m = zv_malloc(24);
    EXPECT_EQ(bucketSize(m), 32u);
    zv_free(m);
}

TEST_F(MemoryManagerTest, DumpMemoryHandsEachFigureToTheCallbackAndQuietPrintsNothing) {
    std::vector<std::string> names;
    void* keep = MemoryManager::Alloc(100000, __FILE__, __LINE__, false);
    MemoryManager::DumpMemory(
        [](void* user, const char* name, int64_t value) {
            EXPECT_GT(value, 0);
            static_cast<std::vector<std::string>*>(user)->push_back(name);
        },
        &names, true);
    EXPECT_EQ(Console(), "");
    MemoryManager::Free(keep);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names.front(), "totalUsed");
    EXPECT_EQ(names.back(), "peakUsage");
}

TEST_F(MemoryManagerTest, PoolsSurviveConcurrentAllocationAndRelease) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    std::atomic<int> corrupt{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &corrupt] {
            std::vector<std::pair<unsigned char*, size_t>> live;
            uint32_t seed = 1234 + t;
            for (int i = 0; i < kRounds; ++i) {
                seed = seed * 1664525 + 1013904223;
                if (live.size() < 64 && (seed >> 28) < 12) {
                    static const size_t kSizes[] = {8, 12, 30, 64, 100, 250, 512, 700, 16384};
                    const size_t size = kSizes[(seed >> 8) % 9];
                    auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
                    std::memset(p, t + 1, size);
                    live.emplace_back(p, size);
                } else if (!live.empty()) {
                    auto [p, size] = live.back();
                    live.pop_back();
                    for (size_t k = 0; k < size; ++k)
                        if (p[k] != t + 1) {
                            corrupt.fetch_add(1);
                            break;
                        }
                    MemoryManager::Free(p);
                }
            }
            for (auto& [p, size] : live) MemoryManager::Free(p);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(corrupt.load(), 0);
    EXPECT_TRUE(bucketCheck("pool check"));
}

TEST(MemoryBucket, AnEndingThreadGivesItsCachedBlocksBack) {
    MemoryManager::Init();
    size_t cachedInThread = 0;
    std::thread worker([&cachedInThread] {
        void* blocks[200];
        for (void*& b : blocks) b = MemoryManager::Alloc(32, __FILE__, __LINE__, false);
        for (void* b : blocks) MemoryManager::Free(b);
        cachedInThread = bucketThreadCachedSize();
    });
    worker.join();
    EXPECT_GT(cachedInThread, 0u);
    // No other thread runs now: every cached block left is the main thread's.
    EXPECT_EQ(bucketCachedSize(), bucketThreadCachedSize());
    EXPECT_TRUE(bucketCheck("pool check"));
    EXPECT_EQ(_32byte.NumFree() + _32byte.NumInUse(), _32byte.NumPages() * _32byte.kBlocksPerPage);
}

TEST(MemoryBucket, BlocksInTheThreadCachesCountAsFree) {
    MemoryManager::Init();
    // A fresh thread's first block fills its cache from the pool: the pool's
    // figures still move by the one block given out.
    int freeBefore = 0, usedBefore = 0, freeHeld = 0, usedHeld = 0;
    size_t cached = 0;
    std::thread worker([&] {
        freeBefore = _64byte.NumFree();
        usedBefore = _64byte.NumInUse();
        void* block = MemoryManager::Alloc(64, __FILE__, __LINE__, false);
        freeHeld = _64byte.NumFree();
        usedHeld = _64byte.NumInUse();
        cached = bucketThreadCachedSize();
        MemoryManager::Free(block);
    });
    worker.join();
    EXPECT_GT(cached, 0u);  // the cache did take more than the one block
    EXPECT_EQ(usedHeld, usedBefore + 1);
    EXPECT_EQ(freeHeld + usedHeld, _64byte.NumPages() * _64byte.kBlocksPerPage);
    if (freeBefore > 0) {
        EXPECT_EQ(freeHeld, freeBefore - 1);
    }
    EXPECT_EQ(_64byte.NumFree() + _64byte.NumInUse(), _64byte.NumPages() * _64byte.kBlocksPerPage);
}

TEST(MemoryBucket, UnregisteredPoolGeometryAndOwnership) {
    static CBucket<8, 131072, false> pool;
    EXPECT_EQ(pool.NumPages(), 0);
    void* first = pool.Alloc(true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pool.NumPages(), 1);
    EXPECT_EQ(pool.NumFree(), 16382);
    EXPECT_EQ(pool.NumInUse(), 1);
    EXPECT_EQ(globalPageListFindAddr(first), nullptr) << "unregistered pages stay out of the page list";
    alignas(16) static char outside[64];
    EXPECT_FALSE(pool.Free(outside + 16)) << "a pointer outside the pool's pages is refused";
    EXPECT_TRUE(pool.Free(first));
    EXPECT_EQ(pool.NumFree(), 16383);
    EXPECT_EQ(pool.FreeBytes(), 16383u * 8);
    EXPECT_TRUE(pool.Check());
}

TEST(MemoryBucket, EveryBlockOfAPageIsHandedOutOnceAndFreedBlocksComeFirst) {
    // 15 blocks a page: one by Alloc, then batches, across two pages.
    static CBucket<4096, 65536, false> pool;
    std::vector<void*> blocks{pool.Alloc(false)};
    void* batch[8];
    while (blocks.size() < 20) {
        const int n = pool.TakeBatch(batch, 8);
        ASSERT_GT(n, 0);
        blocks.insert(blocks.end(), batch, batch + n);
    }
    EXPECT_EQ(pool.NumPages(), 2);
    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    for (void* b : blocks) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 4096, 0u);
        std::memset(b, 0xA5, 4096);  // every block is whole and ours to write
    }
    EXPECT_EQ(pool.NumInUse(), static_cast<int>(blocks.size()));
    EXPECT_EQ(pool.NumFree(), 2 * pool.kBlocksPerPage - static_cast<int>(blocks.size()));
    EXPECT_TRUE(pool.Check());
    // A freed block is reused before the page's untouched ones.
    ASSERT_TRUE(pool.Free(blocks[3]));
    EXPECT_EQ(pool.Alloc(false), blocks[3]);
    EXPECT_TRUE(pool.Check());
}

TEST(MemoryBucket, PageListFindsOnlyBlocksInsidePages) {
    MemoryManager::Init();
    void* p = MemoryManager::Alloc(100, __FILE__, __LINE__, false);
    CBucketBase* owner = globalPageListFindAddr(p);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->GetSize(), 128u);
    int onStack = 0;
    EXPECT_EQ(globalPageListFindAddr(&onStack), nullptr);
    const size_t freeBefore = bucketFreeSize();
    MemoryManager::Free(p);
    EXPECT_EQ(bucketFreeSize(), freeBefore + 128);
}

}  // namespace MemoryManagerTestLocal
}  // namespace
