// When a frame runs the window system's event pump: whenever input waits,
// every frame for a while after it, and at rest only now and then.
#include "runtime/platform/window/EventPumpGate.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

// Sends one gate a series of frames and checks its yes or no for each. The gate remembers earlier
// pumps and input, so the frames only make sense in this order.
TEST(EventPumpGate, PumpsWhenInputWaitsForAWhileAfterAndOtherwiseOnTheBeat) {
    constexpr auto kSettle = EventPumpGate::kSettle;
    constexpr auto kBeat = EventPumpGate::kBeat;
    const milliseconds frame{16};
    struct Frame {
        bool waiting;
        milliseconds at;
        bool pump;
        const char* why;
    };
    // Settling excludes its last instant: after input at time T the gate still pumps at T +
    // kSettle - 1 ms, but no longer at T + kSettle.
    const Frame frames[] = {
        {false, frame * 0, true, "the first frame"},
        {false, frame * 1, false, "nothing waits"},
        {false, kBeat - milliseconds(1), false, "not yet the beat"},
        {false, kBeat, true, "the beat"},
        {false, kBeat + frame, false, "at rest again"},
        {true, kBeat + frame * 2, true, "input waits"},
        {false, kBeat + frame * 2 + kSettle - milliseconds(1), true, "the pump's own later work"},
        {false, kBeat + frame * 2 + kSettle, false, "settled"},
        {false, kBeat + frame * 3 + kSettle, false, "at rest"},
        {true, kBeat + frame * 4 + kSettle, true, "input again"},
        {true, kBeat + frame * 5 + kSettle, true, "and again"},
        {false, kBeat + frame * 5 + kSettle * 2 - milliseconds(1), true, "settling from the last input"},
    };
    EventPumpGate gate;
    // The clock is read once and each frame's offset added to it, so nothing sleeps and the
    // machine's speed does not matter.
    const auto t0 = EventPumpGate::Clock::now();
    for (const Frame& f : frames) EXPECT_EQ(gate.MustPump(f.waiting, t0 + f.at), f.pump) << f.why;
}

}  // namespace
