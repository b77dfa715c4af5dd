// Vertical blanks on the runtime clock.
#include "runtime/platform/window/DisplayLink.h"

#include "runtime/core/support/Timing.h"
#include "runtime/platform/window/WindowView.h"

std::atomic<int64_t> g_CurrVSync{0};
int64_t g_LastVSync = 0;
float g_DisplayRefresh = 60.0f;

namespace {

DisplayIdleWork g_idleWork = nullptr;

// Truncates to whole microseconds: 60 Hz gives 1000000 / 60 = 16666. A rate of 0 or less gives 0,
// which the callers take as no blanks to count.
int64_t PeriodMicros() {
    const float refresh = g_DisplayRefresh;
    return refresh > 0 ? static_cast<int64_t>(1000000.0 / refresh) : 0;
}

}  // namespace

void DisplayLink_SetIdleWork(DisplayIdleWork work) { g_idleWork = work; }

void DisplayLink_Update() {
    const int64_t period = PeriodMicros();
    if (period <= 0) return;
    const int64_t count = Timing_Time() / period;
    // The count never steps back here: after a drop in the refresh rate the longer period gives a
    // smaller quotient, and the old count stands until the clock passes it.
    if (count > g_CurrVSync.load()) g_CurrVSync.store(count);
}

int64_t WaitForVBlank(int n) {
    const int64_t period = PeriodMicros();
    DisplayLink_Update();
    if (period <= 0 || n <= 0) {
        // With nothing to wait for, the next wait still counts from the present blank.
        g_LastVSync = g_CurrVSync.load();
        return g_LastVSync;
    }
    int64_t target = g_LastVSync + n;
    // A caller that fell behind waits for the next blank only.
    if (target <= g_CurrVSync.load()) target = g_CurrVSync.load() + 1;
    const int64_t t0 = Timing_Time();
    const int64_t ahead = target - g_CurrVSync.load();
    if (ahead >= 2) {
        // Idle work and the long sleep stop one period and 2 ms short of the target, and the loop
        // below covers the rest. At 60 Hz with three blanks ahead that is 2 * 16666 - 2000 = 31332
        // microseconds.
        int64_t budget = (ahead - 1) * period - 2000;
        if (g_idleWork) budget = g_idleWork(budget);
        Timing_Sleep(budget, false);
    }
    const int64_t limit = (n + 1) * period + 100000;
    for (;;) {
        DisplayLink_Update();
        if (g_CurrVSync.load() >= target) break;
        const int64_t waited = Timing_Time() - t0;
        if (waited >= limit) break;
        const int64_t untilBlank = target * period - Timing_Time();
        Timing_Sleep(untilBlank > 0 ? untilBlank : 1, false);
    }
    g_LastVSync = g_CurrVSync.load();
    return g_LastVSync;
}

void Platform_PresentFrame(int syncInterval) {
    if (g_WindowView.present) g_WindowView.present();
    WaitForVBlank(syncInterval);
}

void DisplayLink_Reset() {
    g_CurrVSync.store(0);
    g_LastVSync = 0;
}
