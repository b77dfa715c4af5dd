#include "runtime/rollback/netplay/InputQueue.h"

#include <string>

#include "runtime/rollback/netplay/Log.h"
#include "runtime/rollback/netplay/RollbackPlatform.h"

namespace Rollback {
namespace {

// The slot of a frame; never outside the ring, even for a negative frame.
int Slot(int frame) { return ((frame % kInputQueueLength) + kInputQueueLength) % kInputQueueLength; }

}  // namespace

InputQueue::InputQueue(int input_size) { Reset(-1, input_size); }

void InputQueue::Reset(int id, int input_size) {
    _id = id;
    _first_frame = true;
    _first_valid_frame = -1;
    _last_user_added_frame = -1;
    _last_user_added_generation = -1;
    _last_added_frame = -1;
    _last_added_frame_generation = -1;
    _first_incorrect_frame = GameInput::NullFrame;
    _last_frame_requested = -1;
    _frame_delay = 0;
    for (GameInput& slot : _inputs) slot = GameInput::Empty(input_size);
    _prediction = GameInput::Empty(input_size);
}

void InputQueue::Init(int id, int input_size) { Reset(id, input_size); }

void InputQueue::SetLastAddedFrame(int frame) {
    NETPLAY_ASSERT(_first_frame);
    _last_user_added_frame = frame;
    _last_added_frame = frame;
    _inputs[Slot(frame)].frame = frame;
    _first_valid_frame = frame + 1;
}

void InputQueue::SetLastAddedGenerationForFrame(int generation, int frame) {
    if (frame != _last_added_frame) return;
    _last_user_added_generation = generation;
    _last_added_frame_generation = generation;
    _inputs[Slot(frame)].generation = generation;
}

int InputQueue::GetLastConfirmedFrame() {
    Log("returning last confirmed frame %d.\n", _last_added_frame);
    return _last_added_frame;
}

int InputQueue::ClampFrameDelay(int delay) {
    if (delay < 0) return kDefaultFrameDelay;
    if (delay == 0) return 1;
    if (delay >= kMaxFrameDelay) return kMaxFrameDelay;
    return delay;
}

void InputQueue::ApplyFrameDelay(int delay) {
    _frame_delay = ClampFrameDelay(delay);
    Log("frame delay set to %d.\n", _frame_delay);
}

void InputQueue::SetFrameDelay(int delay) {
    if (delay == _frame_delay) return;
    ApplyFrameDelay(delay);
}

void InputQueue::AdjustFrameDelay(int target) {
    if (target == _frame_delay) return;
    int limited = target;
    if (target < _frame_delay && target < _frame_delay - kFrameDelayAdjustStep)
        limited = _frame_delay - kFrameDelayAdjustStep;
    if (target > _frame_delay && target > _frame_delay + kFrameDelayAdjustStep)
        limited = _frame_delay + kFrameDelayAdjustStep;
    const int distance = limited > _frame_delay ? limited - _frame_delay : _frame_delay - limited;
    if (distance < kFrameDelayAdjustMinimum) return;
    ApplyFrameDelay(limited);
}

const char* InputQueue::CheckInput(const GameInput& input) const {
    if (input.size != _prediction.size) return "input.size == _prediction.size";
    if (input.frame < 0 || input.generation < 0) return "input.frame >= 0 && input.generation >= 0";
    if (input.frame > _last_user_added_frame + 1) return "input.frame <= _last_user_added_frame + 1";
    const bool new_generation = input.generation != _last_added_frame_generation;
    const int expected = new_generation ? input.generation : _last_added_frame + 1;
    const int target = input.frame + _frame_delay;
    if (expected > target) return nullptr;  // dropped, which breaks nothing
    // The first store (padding or the input itself); each later one follows
    // the input stored just before it.
    const int first = expected;
    const GameInput& before_first = _inputs[Slot(first - 1)];
    if (first != 0 && before_first.generation == input.generation && before_first.frame != first - 1)
        return "frame_number == 0 || previous slot of another generation or frame_number - 1";
    if (first == target && target != 0 && target != before_first.frame + 1)
        return "frame == 0 || frame == _inputs[last_index].frame + 1";
    if (_prediction.frame != GameInput::NullFrame && _prediction.generation == input.generation &&
        first > _prediction.frame)
        return "frame_number <= _prediction.frame";
    return nullptr;
}

std::vector<GameInput> InputQueue::AddInput(GameInput& input) {
    Log("adding input frame number (%d, %d) to queue.\n", input.generation, input.frame);
    NETPLAY_ASSERT(input.frame <= _last_user_added_frame + 1);
    _last_user_added_frame = input.frame;
    _last_user_added_generation = input.generation;
    std::vector<GameInput> added;
    const int frame = PrepareQueueForFrame(input.generation, input.frame, added);
    if (frame < 0) return {};
    AddDelayedInputToQueue(input, frame);
    input.frame = frame;
    added.push_back(input);
    return added;
}

int InputQueue::PrepareQueueForFrame(int generation, int frame, std::vector<GameInput>& padding) {
    Log("Prepare queue for frame (%d, %d).\n", generation, frame);
    const bool new_generation = generation != _last_added_frame_generation;
    const int expected = new_generation ? generation : _last_added_frame + 1;
    const int target = frame + _frame_delay;
    if (expected > target) {
        Log("Dropping input frame %d (expected next frame to be %d).\n", target, expected);
        return -1;
    }
    for (int f = expected; f < target; f++) {
        Log("Adding padding frame (%d, %d), is_new_generation: %d.\n", generation, f, new_generation ? 1 : 0);
        GameInput pad;
        if (new_generation) {
            pad = _inputs[Slot(f)];
            pad.erase();
            pad.generation = generation;
        } else {
            pad = _inputs[Slot(f - 1)];
        }
        pad.frame = f;
        AddDelayedInputToQueue(pad, f);
        padding.push_back(pad);
    }
    NETPLAY_ASSERT(target == 0 || target == _inputs[Slot(target - 1)].frame + 1);
    return target;
}

void InputQueue::AddDelayedInputToQueue(const GameInput& input, int frame_number) {
    Log("adding delayed input frame number (%d, %d) to queue.\n", input.generation, frame_number);
    NETPLAY_ASSERT(input.size == _prediction.size);
    NETPLAY_ASSERT(input.generation != _last_added_frame_generation || frame_number == _last_added_frame + 1);
    const GameInput& previous = _inputs[Slot(frame_number - 1)];
    NETPLAY_ASSERT(frame_number == 0 || previous.generation != input.generation || previous.frame == frame_number - 1);

    GameInput& slot = _inputs[Slot(frame_number)];
    slot = input;
    slot.frame = frame_number;
    _first_frame = false;
    _last_added_frame = frame_number;
    _last_added_frame_generation = input.generation;

    if (_prediction.frame == GameInput::NullFrame || _prediction.generation != input.generation) return;
    NETPLAY_ASSERT(frame_number <= _prediction.frame);
    if (_first_incorrect_frame == GameInput::NullFrame && !_prediction.equal(input, true)) {
        Log("frame %d does not match prediction.  marking error.\n", frame_number);
        _first_incorrect_frame = frame_number;
    }
    if (_prediction.frame == _last_frame_requested && _first_incorrect_frame == GameInput::NullFrame) {
        Log("prediction is correct!  dumping out of prediction mode.\n");
        _prediction.frame = GameInput::NullFrame;
    } else if (_prediction.frame == frame_number) {
        _prediction.frame++;
    }
}

bool InputQueue::GetInput(int generation, int frame, GameInput& out) {
    Log("requesting input frame (%d, %d).\n", generation, frame);
    if (frame < _first_valid_frame) return false;
    NETPLAY_ASSERT(_first_incorrect_frame == GameInput::NullFrame);
    _last_frame_requested = frame;

    if (_prediction.frame == GameInput::NullFrame) {
        const GameInput& slot = _inputs[Slot(frame)];
        if (slot.generation == generation && slot.frame == frame) {
            out = slot;
            Log("returning confirmed frame number (%d, %d).\n", out.generation, out.frame);
            return true;
        }
        if (generation == _last_added_frame_generation) {
            const int index = Slot(_last_added_frame);
            _prediction = _inputs[index];
            Log("basing new prediction frame from previously added frame (index: %d, frame: (%d, %d)).\n", index,
                _prediction.generation, _prediction.frame);
        } else {
            _prediction.erase();
            _prediction.generation = generation;
            Log("basing new prediction frame from nothing, since we have no frames yet for generation: %d.\n",
                generation);
        }
        _prediction.frame = frame;
    }
    out = _prediction;
    out.frame = frame;
    Log("returning prediction frame number %d (%d, %d).\n", frame, _prediction.generation, _prediction.frame);
    return false;
}

bool InputQueue::GetConfirmedInput(int requested_frame, GameInput& out) const {
    NETPLAY_ASSERT(_first_incorrect_frame == GameInput::NullFrame || requested_frame < _first_incorrect_frame);
    const GameInput& slot = _inputs[Slot(requested_frame)];
    if (slot.frame != requested_frame) return false;
    out = slot;
    return true;
}

void InputQueue::ResetPredictionAfter(int frame) {
    NETPLAY_ASSERT(_first_incorrect_frame == GameInput::NullFrame || frame <= _first_incorrect_frame);
    Log("resetting all prediction errors back to frame %d.\n", frame);
    if (_prediction.frame != GameInput::NullFrame && _prediction.frame < frame) return;
    _prediction.frame = GameInput::NullFrame;
    _first_incorrect_frame = GameInput::NullFrame;
    _last_frame_requested = -1;
}

void InputQueue::DiscardFrames(int start_frame, int generation) {
    Log("Discard frame in queue %d, start_frame: %d, current_generation: %d.\n", _id, start_frame, generation);
    for (int f = start_frame; f < start_frame + kInputQueueLength; f++) {
        GameInput& slot = _inputs[Slot(f)];
        if (f < start_frame + _frame_delay) {
            Log("Reset input before frame_delay offset in queue: %d, %d.\n", _id, f);
            slot.erase();
            slot.frame = f;
            slot.generation = generation;
            continue;
        }
        if (slot.frame != f || slot.generation == generation) break;
        if (LogEnabled()) {
            char text[kGameInputDescBytes];
            slot.desc(text, sizeof text);
            Log("Discarding input in queue: %d, %s.\n", _id, text);
        }
        slot.erase();
        slot.frame = GameInput::NullFrame;
    }
}

void InputQueue::WriteQueueToLog() const {
    if (!LogEnabled()) return;
    Log("------------------\n");
    Log("InputQueue content id: %d.\n", _id);
    char text[kGameInputDescBytes + 16];
    for (int i = 0; i < kInputQueueLength; i++) {
        const GameInput& slot = _inputs[i];
        slot.desc(text, kGameInputDescBytes);
        std::string markers;
        if (slot.frame != GameInput::NullFrame) {
            if (slot.frame == _last_added_frame) markers += " +";
            if (slot.frame == _last_user_added_frame) markers += " u";
            if (slot.frame == _first_incorrect_frame) markers += " x";
            if (slot.frame == _last_frame_requested) markers += " ->";
        }
        Log("%3d: %s%s\n", i, text, markers.c_str());
    }
    _prediction.desc(text, kGameInputDescBytes);
    Log("prediction: %s\n", text);
    Log("------------------\n");
}

}  // namespace Rollback
