// The start's heap: grown ahead in one region the kernel may back with huge
// pages, holding large blocks, and not trimmed under the start's feet.
#include "runtime/platform/ProcessHeap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool HugePagesOffered() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(in, line) && line.find("[never]") == std::string::npos;
}

// The VmFlags of the mapping holding `address` ("" when none does).
std::string MappingFlags(const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream in("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(':') > line.find(' ')) {
            inside = at >= from && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return "";
}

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
        // Its first bytes may lie in what the heap's top held before it grew.
        const char* last = static_cast<const char*>(block) + large - 1;
        EXPECT_NE(MappingFlags(last).find(" hg"), std::string::npos) << MappingFlags(last);
    }
    std::free(block);
    EXPECT_EQ(sbrk(0), top) << "the heap's top was given back";
}

}  // namespace
