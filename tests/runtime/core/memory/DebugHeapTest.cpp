// The heap figures the memory view and the debugger read: live memory
// through the memory manager shows in the in-use figure, and the peak never
// falls.
#include "runtime/core/memory/DebugHeap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/MainThread.h"

namespace {

TEST(DebugHeap, InUseGrowsWithTouchedMemoryAndThePeakDoesNotFall) {
    SetMainThread();  // the memory manager's blocks are the main thread's
    unsigned long long inUse = 0, free = 0, peak = 0;
    Debug_QueryHeapMem(inUse, free, peak);
    EXPECT_GT(inUse, 0u);
    EXPECT_GE(peak, inUse);
    EXPECT_EQ(free, g_bucketFree + g_rvalueFree);

    constexpr size_t kBlock = 64u << 20;
    auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(kBlock, __FILE__, __LINE__, false));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5a, kBlock);
    unsigned long long grownInUse = 0, grownFree = 0, grownPeak = 0;
    Debug_QueryHeapMem(grownInUse, grownFree, grownPeak);
    EXPECT_GE(grownInUse, inUse + (60ull << 20));
    EXPECT_GE(grownPeak, grownInUse);

    MemoryManager::Free(block);
    unsigned long long afterInUse = 0, afterFree = 0, afterPeak = 0;
    Debug_QueryHeapMem(afterInUse, afterFree, afterPeak);
    EXPECT_LT(afterInUse, grownInUse);
    EXPECT_GE(afterPeak, grownPeak);
}

}  // namespace
