// The start's heap: grown ahead in one region the kernel may back with huge
// pages, holding large blocks, not trimmed under the start's feet, and
// populated ahead of the start by a thread of its own.
#include "runtime/platform/ProcessHeap.h"
#include "tests/support/core/Mappings.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using test_mappings::HugePagesOffered;
using test_mappings::MappingFlags;

TEST(ProcessHeap, LargeBlocksComeFromTheAdvisedHeapAndItsTopIsKept) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator stands in for the C library's heap";
#endif
    ProcessHeap_PrepareForStart();
    ProcessHeap_PrepareForStart();  // a second call changes nothing
    // By default a mapping of its own; larger than what the heap's top held
    // before it grew ahead.
    const size_t large = size_t(24) << 20;
    void* block = std::malloc(large);
    ASSERT_NE(block, nullptr);
    const void* top = sbrk(0);
    EXPECT_LT(reinterpret_cast<uintptr_t>(block), reinterpret_cast<uintptr_t>(top)) << "not in the heap";
    if (HugePagesOffered()) {
        // The first block carved after the set-up starts a 2 MB window of its
        // own inside the advice, so even its first page can be a huge one.
        const uintptr_t window = reinterpret_cast<uintptr_t>(block) & ~((uintptr_t(2) << 20) - 1);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) - window, 2 * sizeof(size_t)) << "not at a 2 MB boundary";
        for (const void* at : {reinterpret_cast<const void*>(window),
                               static_cast<const void*>(static_cast<const char*>(block) + large - 1)})
            EXPECT_NE(MappingFlags(at).find(" hg"), std::string::npos) << MappingFlags(at);
    }
    std::free(block);
    EXPECT_EQ(sbrk(0), top) << "the heap's top was given back";
}

// Whether this kernel can fill page tables without touching memory.
bool PopulatingOffered() {
    const size_t bytes = 4096;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    const bool offered = madvise(p, bytes, MADV_POPULATE_WRITE) == 0;
    munmap(p, bytes);
    return offered;
}

// Pages of [p, p + bytes) that are not resident.
size_t MissingPages(const void* p, size_t bytes) {
    const uintptr_t from = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(4095);
    const size_t pages = (reinterpret_cast<uintptr_t>(p) + bytes - from + 4095) / 4096;
    std::vector<unsigned char> resident(pages);
    if (mincore(reinterpret_cast<void*>(from), pages * 4096, resident.data()) != 0) return pages;
    size_t missing = 0;
    for (unsigned char r : resident) missing += (r & 1) == 0;
    return missing;
}

TEST(ProcessHeap, TheStartsNextBlocksBecomeResidentWithoutBeingTouched) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator stands in for the C library's heap";
#endif
    if (!PopulatingOffered()) GTEST_SKIP() << "this kernel cannot populate page tables ahead";
    ProcessHeap_PrepareForStart();
    const size_t bytes = size_t(8) << 20;
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    ASSERT_NE(block, nullptr);
    // Only its first page holds what malloc wrote; the rest is the warming
    // thread's to fill (polled, for a loaded machine: no time is asserted).
    size_t missing = MissingPages(block, bytes);
    for (int i = 0; i < 2000 && missing != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        missing = MissingPages(block, bytes);
    }
    EXPECT_EQ(missing, 0u);
    std::free(block);
}

}  // namespace
