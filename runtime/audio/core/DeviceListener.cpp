#include "runtime/audio/core/DeviceListener.h"

#include <climits>

#include "runtime/audio/core/host/SteadyClock.h"
#include "runtime/audio/core/host/Thread.h"

std::atomic<bool> DeviceListener::s_deviceUnchanged{true};
std::atomic<bool> DeviceListener::s_deviceIsInitial{true};
int64_t DeviceListener::s_nextMixTime = 0;
double DeviceListener::s_frameFrac = 0.0;

void DeviceListener::DeviceUpdated() {
    s_deviceUnchanged.exchange(false);
    s_deviceIsInitial.store(false);
}

bool DeviceListener::DeviceWasUpdated() { return !s_deviceUnchanged.exchange(true); }

bool DeviceListener::DeviceIsInitial() { return s_deviceIsInitial.load(); }

void DeviceListener::FinishedMix(int64_t finishedNanos, int frames, int rate) {
    // The exact duration of the frames: whole seconds would make every
    // period under a second end when it started.
    const int64_t duration = rate > 0 ? int64_t(frames) * zval::kNanosPerSecond / rate : 0;
    s_nextMixTime = finishedNanos + duration;
}

int DeviceListener::GetContextSyncStep(int frames, int rate) {
    // Without a rate or a mix to count from, no time is known to be lost.
    if (rate <= 0 || s_nextMixTime == 0) return 0;
    double f = 0.0;
    long long n = 0;
    auto measure = [&] {
        f = double(zval::SteadyNow() - s_nextMixTime) / double(zval::kNanosPerSecond) * rate + s_frameFrac;
        if (f > double(INT_MAX)) f = double(INT_MAX);
        n = static_cast<long long>(f);
    };
    measure();
    while (n - frames < 0) {
        zval::thread::sleep(1);
        measure();
    }
    s_frameFrac = f - double(n);
    return static_cast<int>(n - frames);
}
