// The global operator new and delete: routed through the memory manager when
// the own allocator is built in, zeroed, and failing as C++ requires.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "runtime/core/memory/MemoryBucket.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "tests/runtime/core/memory/RunningCode.h"

#if defined(KESTOVA_OWN_ALLOCATOR) && KESTOVA_OWN_ALLOCATOR

namespace {

struct FailAbove {
    static void* Allocate(size_t size) { return size > (64u << 20) ? nullptr : std::malloc(size); }
    static void Release(void* p) { std::free(p); }
    static constexpr MemorySystemAllocator kAllocator{&Allocate, &Release};
};

using OperatorNewTest = RunningCode;

TEST_F(OperatorNewTest, NewIsServedByTheMemoryManager) {
    auto* large = new char[1000];
    EXPECT_TRUE(MemoryManager::IsAllocated(large)) << "operator new[] is not the runtime's";
    delete[] large;
    auto* small = new int(5);
    EXPECT_EQ(bucketSize(small), 8u) << "operator new is not the runtime's";
    delete small;
    // Library code allocates through the same operator.
    std::string text(600, 'x');
    EXPECT_TRUE(MemoryManager::IsAllocated(text.data()));
}

TEST_F(OperatorNewTest, NewMemoryComesBackZeroed) {
    constexpr size_t kSize = 48;
    auto* p = static_cast<unsigned char*>(::operator new(kSize));
    std::memset(p, 0xAB, kSize);
    ::operator delete(p);
    // The 64-byte pool hands the same block out again.
    auto* q = static_cast<unsigned char*>(::operator new(kSize));
    EXPECT_EQ(q, p);
    for (size_t i = 0; i < kSize; ++i) EXPECT_EQ(q[i], 0) << i;
    ::operator delete(q);
}

TEST_F(OperatorNewTest, ZeroSizedNewGivesDistinctBlocks) {
    void* a = ::operator new(0);
    void* b = ::operator new[](0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(a, b);
    ::operator delete(a);
    ::operator delete[](b);
}

TEST_F(OperatorNewTest, FailureThrowsBadAllocAndNothrowGivesNull) {
    MemoryManager::SetSystemAllocator(&FailAbove::kAllocator);
    volatile size_t huge = size_t(1) << 30;
    // The pointer is stored through a volatile: a new paired with its delete
    // may otherwise be left out by the optimiser, and nothing would throw.
    EXPECT_THROW(
        {
            char* volatile p = new char[huge];
            delete[] p;
        },
        std::bad_alloc);
    EXPECT_EQ(new (std::nothrow) char[huge], nullptr);
    EXPECT_THROW(::operator delete(::operator new(huge, std::align_val_t(64)), std::align_val_t(64)), std::bad_alloc);
    EXPECT_EQ(::operator new(huge, std::align_val_t(64), std::nothrow), nullptr);
    const std::string& report = Console();
    EXPECT_NE(report.find("Total memory used"), std::string::npos) << "failures print the memory report";
}

TEST_F(OperatorNewTest, OverAlignedObjectsRoundTrip) {
    struct alignas(256) Wide {
        unsigned char bytes[300];
    };
    auto* w = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 256, 0u);
    for (unsigned char b : w->bytes) ASSERT_EQ(b, 0);
    delete w;
    auto holder = std::make_unique<Wide[]>(3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(holder.get()) % 256, 0u);
}

}  // namespace

#endif
