/*
 * Files each sent input and its frame advantage in two rings indexed by frame number, then
 * averages the advantages and compares the inputs when a wait is asked for.
 */
#include "runtime/rollback/netplay/TimeSync.h"

#include <cmath>
#include <cstdint>

#include "runtime/rollback/netplay/Log.h"

namespace Rollback {
namespace {

// Slot of a frame in a ring of n, never outside it.
int RingSlot(int frame, int n) { return ((frame % n) + n) % n; }

}  // namespace

TimeSync::TimeSync() {
    for (GameInput& input : _last_inputs) input = GameInput::Empty(1);
}

void TimeSync::add_local_frames_ahead(const GameInput& input, int frames_ahead) {
    _last_inputs[RingSlot(input.frame, kMinUniqueFrames)] = input;
    _local_frames_ahead[RingSlot(input.frame, kFrameWindowSize)] = frames_ahead;
}

int TimeSync::recommend_frame_wait_duration(bool require_idle_input) {
    int64_t sum = 0;
    for (int ahead : _local_frames_ahead) sum += ahead;
    // The divisor is the whole window, so slots not yet written count as 0: ten frames at 8 ahead
    // average 80 / 40 = 2 and give no wait.
    const float mean = static_cast<float>(sum) / static_cast<float>(kFrameWindowSize);
    const long average = std::lround(mean);
    // The mean is rounded before the test: 2.5 becomes 3 and waits, 2.4 becomes 2 and does not.
    if (average < kMinFrameAdvantage) return 0;
    const int wait = average < kMaxFrameAdvantage ? static_cast<int>(average) : kMaxFrameAdvantage;
    if (!require_idle_input) return wait;
    for (int i = 1; i < kMinUniqueFrames; i++) {
        if (!_last_inputs[i].equal(_last_inputs[0], true)) {
            Log("iteration %d:  rejecting due to input stuff at position %d...!!!\n", static_cast<int>(average), i);
            return 0;
        }
    }
    return wait;
}

}  // namespace Rollback
