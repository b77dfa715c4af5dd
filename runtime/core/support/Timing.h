// The runtime's clock and sleeps: a monotonic microsecond clock, plain and
// precise waits, the wall clock that dates are read from, and the seam
// through which tests put in a fake clock.
#pragma once

#include <cstdint>

// A source of time. The real one reads CLOCK_MONOTONIC and sleeps with
// nanosleep; tests install a fake that advances only when asked or slept on.
class TimingClock {
public:
    virtual ~TimingClock() = default;
    virtual int64_t NowMicros() = 0;
    virtual void SleepMicros(int64_t micros) = 0;
    // Microseconds since the Unix epoch (UTC): the date built-ins and the
    // application's dates read it. By default the system's real-time clock,
    // so a fake that only paces frames still dates by the real day; a fake
    // that stands for a moment in time overrides it.
    virtual int64_t WallMicros();
};

// Installs a clock (null restores the real one). Returns the previous one.
TimingClock* Timing_SetClock(TimingClock* clock);
TimingClock* Timing_GetClock();
// The real clock, whatever is installed: threads other than the main one
// pace themselves on it, so a test's fake clock is neither advanced from
// another thread nor used after the test has put it away.
TimingClock* Timing_RealClock();

// The installed clock's wall time: microseconds, and whole seconds (rounded
// down), since the Unix epoch.
int64_t Timing_WallMicros();
int64_t Timing_WallSeconds();

// Sets the timing base: Timing_Time counts from here.
void Timing_Init();
// Microseconds since the timing base.
int64_t Timing_Time();
// Nothing for 0 or less; at most 3 seconds. Without the precise flag a plain
// sleep; with it, sleeps all but g_SleepMargin milliseconds and waits out the
// rest on the clock.
void Timing_Sleep(int64_t micros, bool precise);
void Timing_Wait(int64_t micros, bool precise);

// The sleep margin in milliseconds (default 10; "-sleepmargin" and "@@SleepMargin").
extern int32_t g_SleepMargin;
