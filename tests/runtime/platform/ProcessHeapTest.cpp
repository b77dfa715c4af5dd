// The start's heap: grown ahead in one region the kernel may back with huge
// pages, holding large blocks, and not trimmed under the start's feet.
#include "runtime/platform/ProcessHeap.h"
#include "tests/support/core/Mappings.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
