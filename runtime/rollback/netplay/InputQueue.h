// The inputs of one player, by frame: the local player's own (moved later by
// the frame delay) or those received from a remote player. For a frame it
// answers with the real input when it is there and otherwise a prediction (the
// last known input of the generation repeated), and it remembers the first
// frame whose prediction proved wrong, which is what starts a rollback.
// Invariants: the input of frame F lives in slot F mod kInputQueueLength and is
// valid only while that slot's frame is F; every input has the queue's size;
// the frame delay is 0 after Init and 1-20 once set.
#pragma once

#include <vector>

#include "runtime/rollback/netplay/GameInput.h"

namespace Rollback {

constexpr int kInputQueueLength = 128;
constexpr int kMaxFrameDelay = 20;
// The delay a negative request stands for.
constexpr int kDefaultFrameDelay = 5;
// AdjustFrameDelay moves the delay by at least this much, and at most the step.
constexpr int kFrameDelayAdjustMinimum = 3;
constexpr int kFrameDelayAdjustStep = 5;
// The input size a queue is built with before Init gives it the session's.
constexpr int kInitialInputQueueSize = 4;

class InputQueue {
public:
    explicit InputQueue(int input_size = kInitialInputQueueSize);

    void Init(int id, int input_size);
    // Starts the queue at a later frame (a player who joins a running game):
    // only before its first input.
    void SetLastAddedFrame(int frame);
    void SetLastAddedGenerationForFrame(int generation, int frame);

    int GetLastConfirmedFrame();
    int GetFirstIncorrectFrame() const { return _first_incorrect_frame; }
    int GetFirstValidFrame() const { return _first_valid_frame; }
    int GetFrameDelay() const { return _frame_delay; }
    int GetId() const { return _id; }

    void SetFrameDelay(int delay);
    void AdjustFrameDelay(int target);

    // Adds one input, local or remote, and returns in frame order every input
    // stored because of it: the padding, then the input at its delayed frame
    // (input's frame is set to that frame). An empty list: the input was
    // dropped (after the delay was lowered).
    std::vector<GameInput> AddInput(GameInput& input);
    // Why AddInput would break a contract of the queue with this input, or
    // null when it would not. Inputs from a peer are checked with it first:
    // such data is dropped, never allowed to stop the process.
    const char* CheckInput(const GameInput& input) const;

    // True with the real input of that frame; false with a prediction, or
    // false leaving out alone when the frame is before the first valid one.
    bool GetInput(int generation, int frame, GameInput& out);
    bool GetConfirmedInput(int requested_frame, GameInput& out) const;

    void ResetPredictionAfter(int frame);
    // Starts a generation at start_frame: the frames of the delay become empty
    // inputs of the generation, later inputs of older generations are dropped.
    void DiscardFrames(int start_frame, int generation);
    void WriteQueueToLog() const;

private:
    // The frame at which to store an input of (generation, frame), appending
    // the padding stored before it; -1 when the input is to be dropped.
    int PrepareQueueForFrame(int generation, int frame, std::vector<GameInput>& padding);
    void AddDelayedInputToQueue(const GameInput& input, int frame_number);
    // The clamping of a new delay: negative → default, 0 → 1, above the limit → the limit.
    static int ClampFrameDelay(int delay);
    void ApplyFrameDelay(int delay);
    void Reset(int id, int input_size);

    int _id = -1;
    bool _first_frame = true;
    int _first_valid_frame = -1;
    int _last_user_added_frame = -1;
    int _last_user_added_generation = -1;
    int _last_added_frame = -1;
    int _last_added_frame_generation = -1;
    int _first_incorrect_frame = GameInput::NullFrame;
    int _last_frame_requested = -1;
    int _frame_delay = 0;
    GameInput _inputs[kInputQueueLength];
    GameInput _prediction;
};

}  // namespace Rollback
