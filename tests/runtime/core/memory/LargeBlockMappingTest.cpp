// Large blocks mapped straight from the kernel, and the pools' own address
// range: what a block reads after growing, shrinking and moving, which blocks
// are mapped at all, and how pages are found again.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/memory/MemoryBucket.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/memory/PageMapping.h"
#include "tests/runtime/core/memory/RunningCode.h"
#include "tests/support/core/Mappings.h"

namespace {

using LargeBlockMappingTest = RunningCode;

constexpr size_t kMB = size_t(1) << 20;

const MemoryBlockHeader* Header(const void* p) { return static_cast<const MemoryBlockHeader*>(p) - 1; }

// The first byte in [from, to) that is not `value`, or `to`.
size_t FirstNot(const unsigned char* p, size_t from, size_t to, unsigned char value) {
    for (size_t i = from; i < to; ++i)
        if (p[i] != value) return i;
    return to;
}

TEST_F(LargeBlockMappingTest, ResizedBlocksKeepTheirBytesAndReadZeroWhereTheyGrew) {
    // Each step resizes the block with clear, checks that the bytes it kept
    // are the last ones written and that everything it gained reads zero,
    // then writes the whole block with a new value. Sizes inside one mapping
    // (2.5 -> 3.5 MB after 3 MB were written) must still clear what an
    // earlier, larger size left behind.
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
    } const cases[] = {
        {"grows by half from below the mapping threshold", {600000, 900000, 1350000, 2025000, 3037500, 4556250}},
        {"shrinks inside its mapping, then grows back", {3 * kMB, 2 * kMB + kMB / 2, 3 * kMB + kMB / 2}},
        {"shrinks below a huge page, then grows past one", {5 * kMB, 1 * kMB + 100, 6 * kMB}},
        {"shrinks to a few bytes, then grows", {2 * kMB, 3000, 4 * kMB + 7}},
        {"grows by a single byte across a page", {kMB + 4031, kMB + 4032, kMB + 4033, kMB + 8200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(c.sizes[0], __FILE__, __LINE__, true));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(FirstNot(p, 0, c.sizes[0], 0), c.sizes[0]);
        size_t size = c.sizes[0];
        unsigned char value = 0x11;
        std::memset(p, value, size);
        for (size_t i = 1; i < c.sizes.size(); ++i) {
            const size_t next = c.sizes[i];
            SCOPED_TRACE(testing::Message() << size << " -> " << next);
            p = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, next, __FILE__, __LINE__, true));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(MemoryManager::UsableSize(p), next);
            const size_t kept = size < next ? size : next;
            EXPECT_EQ(FirstNot(p, 0, kept, value), kept) << "kept bytes";
            EXPECT_EQ(FirstNot(p, kept, next, 0), next) << "gained bytes";
            size = next;
            value = static_cast<unsigned char>(value + 0x11);
            std::memset(p, value, size);
        }
        MemoryManager::Free(p);
    }
}

TEST_F(LargeBlockMappingTest, ResizeWithoutClearKeepsTheBytesAndTheCount) {
    const uint64_t total = MemoryManager::m_Total;
    const int32_t count = MemoryManager::m_StandardCount;
    auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(3 * kMB, __FILE__, __LINE__, false));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < 3 * kMB; i += 4096) p[i] = static_cast<unsigned char>(i >> 12);
    p = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, 9 * kMB, __FILE__, __LINE__, false));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < 3 * kMB; i += 4096) ASSERT_EQ(p[i], static_cast<unsigned char>(i >> 12)) << i;
    EXPECT_EQ(MemoryManager::m_Total, total + 9 * kMB);
    EXPECT_EQ(MemoryManager::m_StandardCount, count + 1);
    EXPECT_EQ(Header(p)->size, 9 * kMB);
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::m_Total, total);
    EXPECT_EQ(MemoryManager::m_StandardCount, count);
}

// Counts what reaches it, allocating with malloc.
struct CountingAllocator {
    static inline std::atomic<int> allocations{0};
    static inline std::atomic<int> releases{0};
    static void* Allocate(size_t size) {
        allocations.fetch_add(1);
        return std::malloc(size);
    }
    static void Release(void* p) {
        releases.fetch_add(1);
        std::free(p);
    }
    static constexpr MemorySystemAllocator kAllocator{&Allocate, &Release};
};

TEST_F(LargeBlockMappingTest, AnotherSystemAllocatorServesEveryLargeBlock) {
    if (!kMapFromKernel) GTEST_SKIP() << "blocks come from the sanitizer's allocator in this build";
    // Made before the allocator is replaced: mapped, and never handed to it.
    void* before = MemoryManager::Alloc(4 * kMB, __FILE__, __LINE__, false);
    ASSERT_NE(before, nullptr);
    EXPECT_NE(Header(before)->mapped, 0u);
    MemoryManager::SetSystemAllocator(&CountingAllocator::kAllocator);
    CountingAllocator::allocations = 0;
    CountingAllocator::releases = 0;
    auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(4 * kMB, __FILE__, __LINE__, true));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CountingAllocator::allocations.load(), 1);
    EXPECT_EQ(Header(p)->mapped, 0u);
    EXPECT_EQ(FirstNot(p, 0, 4 * kMB, 0), 4 * kMB);
    std::memset(p, 0x42, 4 * kMB);
    p = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, 6 * kMB, __FILE__, __LINE__, true));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CountingAllocator::allocations.load(), 2) << "the grown block comes from the same allocator";
    EXPECT_EQ(CountingAllocator::releases.load(), 1);
    EXPECT_EQ(FirstNot(p, 0, 4 * kMB, 0x42), 4 * kMB);
    EXPECT_EQ(FirstNot(p, 4 * kMB, 6 * kMB, 0), 6 * kMB);
    // A mapped block resized meanwhile moves to the allocator too.
    void* moved = MemoryManager::ReAlloc(before, 5 * kMB, __FILE__, __LINE__, false);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(Header(moved)->mapped, 0u);
    EXPECT_EQ(CountingAllocator::allocations.load(), 3);
    EXPECT_EQ(CountingAllocator::releases.load(), 1) << "a mapped block is unmapped, not released by the allocator";
    MemoryManager::Free(p);
    MemoryManager::Free(moved);
    EXPECT_EQ(CountingAllocator::releases.load(), 3);
}

TEST_F(LargeBlockMappingTest, OnlyBlocksFromAMegabyteUpAreMapped) {
    if (!kMapFromKernel) GTEST_SKIP() << "blocks come from the sanitizer's allocator in this build";
    const size_t sizes[] = {513, 100000, kMB - 65, kMB - 64, kMB, 16 * kMB};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        void* p = MemoryManager::Alloc(size, __FILE__, __LINE__, true);
        ASSERT_NE(p, nullptr);
        const uint64_t mapped = Header(p)->mapped;
        if (size + sizeof(MemoryBlockHeader) < kMB) {
            EXPECT_EQ(mapped, 0u);
        } else {
            EXPECT_GE(mapped, size + sizeof(MemoryBlockHeader));
            EXPECT_EQ(mapped % 4096, 0u);
            // From a huge page up, mappings cover whole huge pages from a huge-page boundary.
            if (mapped >= kMapHugePage) {
                EXPECT_EQ(mapped % kMapHugePage, 0u);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(Header(p)) % kMapHugePage, 0u);
            }
        }
        MemoryManager::Free(p);
    }
}

TEST_F(LargeBlockMappingTest, ABlockThatGrowsIntoAMappingTakesAWholeHugePage) {
    if (!kMapFromKernel) GTEST_SKIP() << "blocks come from the sanitizer's allocator in this build";
    // Growing past the threshold, from malloc and from a mapping of its own
    // size, the block moves to a mapping that is one huge page from a
    // boundary, so that filling the rest of it is not a run of 4 KB faults.
    // A block made at that size keeps a mapping of its own size.
    struct Case {
        const char* name;
        size_t from;
        size_t to;
    } const cases[] = {
        {"from malloc", 700000, 1100000},
        {"from a mapping", kMB + kMB / 8, kMB + kMB / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(c.from, __FILE__, __LINE__, true));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x3C, c.from);
        p = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, c.to, __FILE__, __LINE__, true));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Header(p)->mapped, kMapHugePage);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(Header(p)) % kMapHugePage, 0u);
        if (test_mappings::HugePagesOffered()) {
            EXPECT_NE(test_mappings::MappingFlags(p).find(" hg"), std::string::npos);
        }
        EXPECT_EQ(FirstNot(p, 0, c.from, 0x3C), c.from);
        EXPECT_EQ(FirstNot(p, c.from, c.to, 0), c.to);
        MemoryManager::Free(p);
    }
    void* made = MemoryManager::Alloc(kMB + kMB / 2, __FILE__, __LINE__, false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Header(made)->mapped, MapRoundUp(kMB + kMB / 2 + sizeof(MemoryBlockHeader), 4096));
    MemoryManager::Free(made);
}

TEST_F(LargeBlockMappingTest, AlignedBlockOverAMappedBlockIsReleasedWhole) {
    if (!kMapFromKernel) GTEST_SKIP() << "blocks come from the sanitizer's allocator in this build";
    const uint64_t total = MemoryManager::m_Total;
    const size_t mappedBefore = MappedBytes();
    auto* p = static_cast<unsigned char*>(MemoryManager::AllocAligned(3 * kMB, 1 << 16, __FILE__, __LINE__, true));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (1 << 16), 0u);
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    EXPECT_GT(MappedBytes(), mappedBefore);
    EXPECT_EQ(FirstNot(p, 0, 3 * kMB, 0), 3 * kMB);
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::m_Total, total);
    EXPECT_EQ(MappedBytes(), mappedBefore);
}

TEST_F(LargeBlockMappingTest, TheReportCountsMappedBlocks) {
    if (!kMapFromKernel) GTEST_SKIP() << "blocks come from the sanitizer's allocator in this build";
    const auto totalUsed = [] {
        int64_t used = 0;
        MemoryManager::DumpMemory(
            [](void* user, const char* name, int64_t value) {
                if (std::strcmp(name, "totalUsed") == 0) *static_cast<int64_t*>(user) = value;
            },
            &used, true);
        return used;
    };
    // Memory of malloc's own, more than the manager's blocks: the figure
    // must then add the mapped blocks to malloc's, not fall back on the
    // manager's count.
    void* foreign = std::malloc(256 * kMB);
    ASSERT_NE(foreign, nullptr);
    const int64_t before = totalUsed();
    void* p = MemoryManager::Alloc(64 * kMB, __FILE__, __LINE__, false);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(Header(p)->mapped, 0u);
    const int64_t held = totalUsed();
    MemoryManager::Free(p);
    EXPECT_GE(held - before, static_cast<int64_t>(64 * kMB));
    EXPECT_LT(totalUsed(), held);
    std::free(foreign);
}

TEST(PageArena, PagesAreZeroTaggedAndFoundByEveryByte) {
    static PageArena arena;
    arena.SetReserve(8 * kMB);
    int outside = 0;
    EXPECT_EQ(arena.TagOf(&outside), 0) << "nothing reserved yet";
    struct Page {
        size_t bytes;
        uint8_t tag;
        unsigned char* at;
    } pages[] = {{131072 + 8 + 16 + 64, 1, nullptr},
                 {2097152 + 512 + 16 + 64, 7, nullptr},
                 {4096, 255, nullptr},
                 {262144 + 16384 + 16 + 64, 8, nullptr}};
    for (Page& page : pages) {
        page.at = static_cast<unsigned char*>(arena.Carve(page.bytes, page.tag));
        ASSERT_NE(page.at, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(page.at) % 4096, 0u);
        EXPECT_EQ(FirstNot(page.at, 0, page.bytes, 0), page.bytes);
        std::memset(page.at, 0x5A, page.bytes);
    }
    for (const Page& page : pages) {
        SCOPED_TRACE(static_cast<int>(page.tag));
        EXPECT_EQ(arena.TagOf(page.at), page.tag);
        EXPECT_EQ(arena.TagOf(page.at + page.bytes / 2), page.tag);
        EXPECT_EQ(arena.TagOf(page.at + page.bytes - 1), page.tag);
        EXPECT_NE(arena.TagOf(page.at - 1), page.tag);
    }
    // Past the last page, inside the range and outside it.
    const Page& last = pages[3];
    EXPECT_EQ(arena.TagOf(last.at + MapRoundUp(last.bytes, 4096)), 0);
    EXPECT_EQ(arena.TagOf(pages[0].at - 1), 0);
    EXPECT_EQ(arena.TagOf(&outside), 0);
    EXPECT_EQ(arena.TagOf(nullptr), 0);
    // A full arena refuses the page and stays usable.
    EXPECT_EQ(arena.Carve(8 * kMB, 3), nullptr);
    EXPECT_EQ(arena.TagOf(pages[1].at), 7);
    EXPECT_NE(arena.Carve(4096, 3), nullptr);
}

TEST(PageArena, KeepsSmallPagesFirstUnlessAskedForHugePagesKeepingWhatItHolds) {
    if (!test_mappings::HugePagesOffered()) GTEST_SKIP() << "no transparent huge pages here";
    static PageArena lean, eager;
    lean.SetReserve(32 * kMB);
    eager.SetReserve(32 * kMB);
    auto* leanPage = static_cast<unsigned char*>(lean.Carve(64 * 1024, 1));
    auto* eagerPage = static_cast<unsigned char*>(eager.Carve(64 * 1024, 1));
    ASSERT_NE(leanPage, nullptr);
    ASSERT_NE(eagerPage, nullptr);
    std::memset(eagerPage, 0xA5, 64 * 1024);
    EXPECT_EQ(test_mappings::MappingFlags(leanPage).find(" hg"), std::string::npos);
    EXPECT_EQ(test_mappings::MappingFlags(eagerPage).find(" hg"), std::string::npos);
    // Asked after its first pages were written: they are advised (and
    // rebuilt where the kernel can) with their bytes intact, and what is
    // carved later asks for huge pages from the first window on.
    eager.PreferHugePages();
    EXPECT_NE(test_mappings::MappingFlags(eagerPage).find(" hg"), std::string::npos);
    EXPECT_EQ(FirstNot(eagerPage, 0, 64 * 1024, 0xA5), size_t(64 * 1024));
    auto* later = static_cast<unsigned char*>(eager.Carve(3 * kMB, 2));
    ASSERT_NE(later, nullptr);
    EXPECT_NE(test_mappings::MappingFlags(later + 3 * kMB - 1).find(" hg"), std::string::npos);
    EXPECT_EQ(FirstNot(later, 0, 3 * kMB, 0), 3 * kMB);
    EXPECT_EQ(test_mappings::MappingFlags(leanPage).find(" hg"), std::string::npos) << "another arena is left alone";
}

TEST(PageArena, EveryPoolsBlocksAreFoundInTheirPool) {
    MemoryManager::Init();
    const size_t sizes[] = {8, 16, 32, 64, 128, 256, 512, 16384};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        // Enough blocks to need more than one page of the smaller pools.
        std::vector<void*> blocks;
        for (int i = 0; i < 20000 && blocks.size() * size < (size_t(3) << 20); ++i)
            blocks.push_back(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
        for (void* b : blocks) {
            CBucketBase* owner = globalPageListFindAddr(b);
            ASSERT_NE(owner, nullptr);
            ASSERT_EQ(owner->GetSize(), size);
            ASSERT_EQ(bucketSize(static_cast<char*>(b) + size - 1), size);
        }
        for (void* b : blocks) MemoryManager::Free(b);
    }
    EXPECT_TRUE(bucketCheck("pool check"));
    if (kMapFromKernel) {
        EXPECT_GT(bucketArenaBytes(), 0u);
    }
}

}  // namespace
