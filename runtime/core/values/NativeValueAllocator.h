// The allocator of every standard container of values (std::vector<RValue>,
// std::vector<ZVRValue>): its blocks are registered with the collector, which
// scans them as roots of the running code while they exist, so a value that
// native code keeps only in such a container survives a collector step taken
// inside a call it makes. std::allocator of the two value types is this
// allocator (below and in ZVRValue.h), so no container has to name it.
//
// Invariant: every block it gives out is registered until it is given back.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#include "runtime/core/gc/GCRunningRoots.h"

template <typename T>
struct NativeValueAllocator {
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::true_type;

    T* allocate(std::size_t n) {
        if (n > max_size()) throw std::bad_array_new_length();
        return static_cast<T*>(GC_AllocNativeValues(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { GC_FreeNativeValues(p); }
    std::size_t max_size() const noexcept { return std::size_t(PTRDIFF_MAX) / sizeof(T); }
};

// std::allocator<T> for a value type T, made of the allocator above.
#define KESTOVA_NATIVE_VALUE_ALLOCATOR(T)                          \
    namespace std {                                                \
    template <>                                                    \
    class allocator<T> : public NativeValueAllocator<T> {          \
    public:                                                        \
        allocator() noexcept = default;                            \
        allocator(const allocator&) noexcept = default;            \
        template <typename U>                                      \
        allocator(const allocator<U>&) noexcept {}                 \
        allocator& operator=(const allocator&) noexcept = default; \
    };                                                             \
    }
