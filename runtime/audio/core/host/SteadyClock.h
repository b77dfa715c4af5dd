// The engine's steady clock in nanoseconds: gain ramps, mix timestamps, the
// null device's pacing and the resynchronisation after a device change all
// read it. Tests hand it a clock of their own; null restores the system's.
#pragma once

#include <cstdint>

namespace zval {

using SteadyClockFn = int64_t (*)();

// Nanoseconds of the steady clock (or of the clock handed in).
int64_t SteadyNow();
void SetSteadyClock(SteadyClockFn clock);

constexpr int64_t kNanosPerMilli = 1000000;
constexpr int64_t kNanosPerSecond = 1000000000;

}  // namespace zval
