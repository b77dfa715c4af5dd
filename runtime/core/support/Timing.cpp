// Monotonic clock, wall clock and sleeps.
#include "runtime/core/support/Timing.h"

#include <atomic>
#include <ctime>

int32_t g_SleepMargin = 10;

namespace {

class MonotonicClock final : public TimingClock {
public:
    int64_t NowMicros() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    }
    void SleepMicros(int64_t micros) override {
        if (micros <= 0) return;
        timespec ts{static_cast<time_t>(micros / 1000000), static_cast<long>((micros % 1000000) * 1000)};
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
};

// The real clock is never destroyed: threads and static destructors that run
// while the program exits may still read the time.
union ImmortalClock {
    constexpr ImmortalClock() : clock() {}
    ~ImmortalClock() {}
    MonotonicClock clock;
};

constinit ImmortalClock g_immortal;
TimingClock* const g_real = &g_immortal.clock;
// Read from the collector's and other threads while tests swap clocks.
std::atomic<TimingClock*> g_clock{g_real};
int64_t g_timingBase = 0;

constexpr int64_t kMaxWait = 3000000;

}  // namespace

TimingClock* Timing_SetClock(TimingClock* clock) {
    return g_clock.exchange(clock ? clock : g_real, std::memory_order_acq_rel);
}

TimingClock* Timing_GetClock() { return g_clock.load(std::memory_order_acquire); }

TimingClock* Timing_RealClock() { return g_real; }

int64_t TimingClock::WallMicros() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t Timing_WallMicros() { return Timing_GetClock()->WallMicros(); }

int64_t Timing_WallSeconds() {
    const int64_t micros = Timing_WallMicros();
    // Rounded down also before the epoch.
    return micros / 1000000 - (micros % 1000000 < 0 ? 1 : 0);
}

void Timing_Init() { g_timingBase = Timing_GetClock()->NowMicros(); }

int64_t Timing_Time() { return Timing_GetClock()->NowMicros() - g_timingBase; }

void Timing_Sleep(int64_t micros, bool precise) {
    if (micros <= 0) return;
    if (micros > kMaxWait) micros = kMaxWait;
    if (!precise) {
        Timing_GetClock()->SleepMicros(micros);
        return;
    }
    const int64_t end = Timing_Time() + micros;
    const int64_t margin = static_cast<int64_t>(g_SleepMargin < 0 ? 0 : g_SleepMargin) * 1000;
    if (micros > margin) Timing_GetClock()->SleepMicros(micros - margin);
    // Wait out the rest on the clock; a fake clock advances when slept on.
    while (Timing_Time() < end) Timing_GetClock()->SleepMicros(0);
}

void Timing_Wait(int64_t micros, bool precise) { Timing_Sleep(micros, precise); }
