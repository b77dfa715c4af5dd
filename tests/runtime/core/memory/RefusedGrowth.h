// Test support for what a table does when it cannot grow: the memory
// manager's system allocator replaced by one that refuses every block above
// a size, with the refusal reported quietly (noted, not raised, nothing
// printed), as outside running code. Both are put back when the guard ends,
// so a test's checks run with memory there again.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"

inline constexpr size_t kSixtyFourKilobytes = size_t(1) << 16;
inline constexpr size_t kOneMegabyte = size_t(1) << 20;

// A system allocator that refuses every block above kLimit bytes.
template <size_t kLimit>
struct AllocatorUpTo {
    static void* Allocate(size_t size) { return size > kLimit ? nullptr : std::malloc(size); }
    static constexpr MemorySystemAllocator kAllocator{&Allocate, &std::free};
};

// While it lives: errors are noted, not raised, and the consoles are silent.
class QuietErrors {
public:
    QuietErrors() {
        g_pOutputFunc = [](const char*) {};
        g_fInhibitDefaultOutput = true;
        g_fSuppressErrors = 1;
    }
    ~QuietErrors() {
        g_fSuppressErrors = 0;
        Code_Error_Occured = 0;
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
};

// While it lives: blocks above kLimit are refused.
template <size_t kLimit>
class RefusedAbove {
public:
    RefusedAbove() { MemoryManager::SetSystemAllocator(&AllocatorUpTo<kLimit>::kAllocator); }
    ~RefusedAbove() { MemoryManager::SetSystemAllocator(nullptr); }
    RefusedAbove(const RefusedAbove&) = delete;
    RefusedAbove& operator=(const RefusedAbove&) = delete;
};

// While it lives: blocks above kLimit are refused, quietly.
template <size_t kLimit>
class QuietlyRefusedAbove {
    QuietErrors m_quiet;
    RefusedAbove<kLimit> m_refused;
};

// Runs `run` while blocks above kLimit are quietly refused; gives its result.
template <size_t kLimit, class Run>
decltype(auto) WhileRefusedAbove(Run&& run) {
    const QuietlyRefusedAbove<kLimit> refused;
    return run();
}
