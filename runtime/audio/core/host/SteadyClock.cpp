/*
 * Reads the time from the installed clock function or, without one, from
 * std::chrono::steady_clock; the pointer is atomic, so it can be swapped while other threads read
 * the time.
 */
#include "runtime/audio/core/host/SteadyClock.h"

#include <atomic>
#include <chrono>

namespace zval {

namespace {

std::atomic<SteadyClockFn> g_clock{nullptr};

}  // namespace

int64_t SteadyNow() {
    if (SteadyClockFn clock = g_clock.load(std::memory_order_acquire)) return clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetSteadyClock(SteadyClockFn clock) { g_clock.store(clock, std::memory_order_release); }

}  // namespace zval
