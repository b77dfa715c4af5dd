// DeviceListener: process-wide record of changes of the system's default
// output device, and the wall-clock bookkeeping that keeps playing sources in
// step across a switch. The mixing routine records when the next mix is due;
// a device opened after a change first advances every source by the frames
// that elapsed since then (GetContextSyncStep).
#pragma once

#include <atomic>
#include <cstdint>

class DeviceListener {
public:
    DeviceListener() = delete;

    // From the platform's notification thread: the default device changed.
    static void DeviceUpdated();
    // From the engine tick: whether a change was noted since the last call.
    // Several notifications between two calls count once.
    static bool DeviceWasUpdated();
    // True until the first change; a device made afterwards resynchronises.
    static bool DeviceIsInitial();
    // After a mix of `frames` frames at `rate` Hz that finished at
    // `finishedNanos` (steady clock): the next mix is due when they run out.
    static void FinishedMix(int64_t finishedNanos, int frames, int rate);
    // The frames to advance every source by before a new device mixes its
    // first `frames` frames: the whole frames elapsed since the next mix was
    // due, minus `frames`. Waits in 1 ms steps (never runs ahead of the wall
    // clock); the fraction of a frame is carried to the next call.
    static int GetContextSyncStep(int frames, int rate);

    static std::atomic<bool> s_deviceUnchanged;
    // Atomic too: written on the notification thread, read by device
    // constructors on the main thread.
    static std::atomic<bool> s_deviceIsInitial;
    static int64_t s_nextMixTime;  // steady-clock nanoseconds; 0 before the first mix
    static double s_frameFrac;
};
