// How far the local game runs ahead of one peer, remembered for the last
// frames sent, and the number of frames the local game should wait so that
// both run level: the average advantage, nothing below 3, at most 9.
#pragma once

#include "runtime/rollback/netplay/GameInput.h"

namespace Rollback {

constexpr int kFrameWindowSize = 40;
constexpr int kMinUniqueFrames = 10;
// Averages below this recommend no wait; no wait is longer than the maximum.
constexpr int kMinFrameAdvantage = 3;
constexpr int kMaxFrameAdvantage = 9;

class TimeSync {
public:
    TimeSync();

    // Records the input sent for its frame and the local frame advantage then.
    void add_local_frames_ahead(const GameInput& input, int frames_ahead);
    // Frames to wait. With require_idle_input, only while the last ten inputs
    // sent are all the same (a player who is not pressing anything).
    int recommend_frame_wait_duration(bool require_idle_input);

private:
    int _local_frames_ahead[kFrameWindowSize] = {};
    // Until ten inputs are sent the history holds empty 1-byte inputs, which
    // differ from any real input of another size: no idle wait yet.
    GameInput _last_inputs[kMinUniqueFrames];
};

}  // namespace Rollback
