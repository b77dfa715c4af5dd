/*
 * Keeps the game's timeline: it decides whether a frame may run, supplies its inputs, saves the
 * state after it and repairs the past. In a normal frame AddLocalInput stamps and queues the
 * input, SynchronizeInputs hands out everyone's, and IncrementFrame counts and saves.
 * CheckSimulation then asks the queues for wrong predictions and, if needed, AdjustSimulation
 * loads an old state and has the listener replay, which comes back through the same calls.
 * _framecount, the saved ring and the queues must therefore agree at every step. Init has to come
 * first, as it sets the listener and creates the queues.
 */
#include "runtime/rollback/netplay/Sync.h"

#include <cstring>

#include "runtime/rollback/netplay/Log.h"
#include "runtime/rollback/netplay/RollbackPlatform.h"

namespace Rollback {
namespace {

// Words summed before both sums are folded, so that neither overflows.
constexpr int kChecksumBlockWords = 360;
constexpr uint32_t kChecksumSeed = 0xFFFF;

// A 32-bit value read as signed and shifted right arithmetically by 16.
int32_t HighHalf(uint32_t sum) { return static_cast<int32_t>(sum) >> 16; }

}  // namespace

// Runs two sums, the second adding up the running values of the first, so that the order of the
// words matters. Bytes 01 00 give sum1 0x10000 and sum2 0x1FFFF, folded to 1 and 0x10000, and the
// result 0x00010001. A size of zero or less reads no data and gives 0xFFFFFFFF.
uint32_t fletcher32_checksum(const unsigned char* data, int size) {
    // Sums wrap as 32-bit values; the folds read them as signed numbers.
    uint32_t sum1 = kChecksumSeed;
    uint32_t sum2 = kChecksumSeed;
    int words = size > 0 ? size / 2 : 0;
    const unsigned char* p = data;
    while (words > 0) {
        const int block = words < kChecksumBlockWords ? words : kChecksumBlockWords;
        words -= block;
        for (int i = 0; i < block; i++, p += 2) {
            // The two bytes are joined by hand, low byte first, so the result does not depend on
            // the machine's byte order or on the alignment of data. The cast to int16_t makes
            // words from 0x8000 up count as negative.
            const int16_t word = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
            sum1 += static_cast<uint32_t>(static_cast<int32_t>(word));
            sum2 += sum1;
        }
        // The high half is added back as a signed number because negative words can take the sum
        // below zero. Three words of 0x8000 bring sum1 from 65535 to -32769 (0xFFFF7FFF), which
        // folds to 0x7FFF - 1 = 0x7FFE.
        sum1 = (sum1 & 0xFFFF) + static_cast<uint32_t>(HighHalf(sum1));
        sum2 = (sum2 & 0xFFFF) + static_cast<uint32_t>(HighHalf(sum2));
    }
    // The odd last byte is added unsigned, as 0 to 255, unlike the signed words before it.
    if (size > 0 && (size & 1)) {
        sum1 += data[size - 1];
        sum2 += sum1;
    }
    sum1 = (sum1 & 0xFFFF) + static_cast<uint32_t>(HighHalf(sum1));
    // Shifting and adding folds sum2 straight into the upper half: its low and high halves are
    // summed there and the mask drops the rest.
    return (((sum2 << 16) + sum2) & 0xFFFF0000u) | sum1;
}

// Only the pointer is kept, so the owner's array must outlive this object, and changes made to it
// are seen at once.
Sync::Sync(const ConnectStatus* local_connect_status) : _local_connect_status(local_connect_status) {}

// The buffers go back through the listener, which must therefore still exist at this point.
Sync::~Sync() {
    for (SavedFrame& saved : _saved_states) FreeSavedFrame(saved);
}

// Clearing the pointers makes a second call on the same entry harmless. The frame number,
// generation and checksum stay as they were.
void Sync::FreeSavedFrame(SavedFrame& saved) {
    if (_listener) {
        _listener->free_buffer(saved.state);
        _listener->free_buffer(saved.aux_state);
    }
    saved.state = nullptr;
    saved.aux_state = nullptr;
    saved.state_size = 0;
    saved.aux_state_size = 0;
}

void Sync::Init(const Config& config) {
    NETPLAY_ASSERT(config.listener);
    // No players (and no input) when only frames are saved, loaded and checksummed.
    NETPLAY_ASSERT(config.num_players >= 0 && config.num_players <= kMaxPlayers);
    NETPLAY_ASSERT(config.input_size >= 0 && config.input_size <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS);
    _config = config;
    _listener = config.listener;
    // SetStartFrame has to come after Init, which puts the counter back to 0. The generation, the
    // last confirmed frame and the saved states are not reset here.
    _framecount = 0;
    _rolling_back = false;
    _num_prediction_frames = config.num_prediction_frames;
    _frames_resimulated = 0;
    _inputs_rejected = 0;
    CreateQueues();
}

void Sync::CreateQueues() {
    // Clearing first makes resize build every queue anew; without it existing queues would be kept
    // as they are.
    _input_queues.clear();
    _input_queues.resize(static_cast<size_t>(_config.num_players), InputQueue(kInitialInputQueueSize));
    for (int i = 0; i < _config.num_players; i++) _input_queues[static_cast<size_t>(i)].Init(i, _config.input_size);
}

InputQueue& Sync::GetQueue(int queue) {
    NETPLAY_ASSERT(queue >= 0 && queue < static_cast<int>(_input_queues.size()));
    return _input_queues[static_cast<size_t>(queue)];
}

void Sync::ResetQueue(int queue) { GetQueue(queue).Init(queue, _config.input_size); }
void Sync::SetLastAddedFrame(int queue, int frame) { GetQueue(queue).SetLastAddedFrame(frame); }
void Sync::SetLastAddedGenerationForFrame(int queue, int generation, int frame) {
    GetQueue(queue).SetLastAddedGenerationForFrame(generation, frame);
}
void Sync::SetFrameDelay(int queue, int delay) { GetQueue(queue).SetFrameDelay(delay); }
void Sync::AdjustFrameDelay(int queue, int delay) { GetQueue(queue).AdjustFrameDelay(delay); }
int Sync::GetFrameDelay(int queue) const {
    NETPLAY_ASSERT(queue >= 0 && queue < static_cast<int>(_input_queues.size()));
    return _input_queues[static_cast<size_t>(queue)].GetFrameDelay();
}

void Sync::ResetPredictionAfter(int frame) {
    for (InputQueue& queue : _input_queues) queue.ResetPredictionAfter(frame);
}

void Sync::CheckPlayerFlags(const std::vector<bool>& player_is_active) const {
    NETPLAY_ASSERT(player_is_active.size() == (size_t)_config.num_players);
}

void Sync::CheckValuesSize(int size) const { NETPLAY_ASSERT(size >= _config.num_players * _config.input_size); }

int Sync::GetMinFrameWithAllInputs(const std::vector<bool>& player_is_active) {
    CheckPlayerFlags(player_is_active);
    // A player not heard from yet (-1) holds everyone at -1: the game must
    // not run ahead of a player whose first input has not arrived.
    int min_frame = -1;
    bool any = false;
    for (int i = 0; i < _config.num_players; i++) {
        if (!player_is_active[static_cast<size_t>(i)]) continue;
        const int confirmed = _input_queues[static_cast<size_t>(i)].GetLastConfirmedFrame();
        Log("considering last confirmed frame %d reported by queue %d.\n", confirmed, i);
        if (confirmed < 0) return -1;
        // The flag tells the first active player apart, since min_frame starts at -1 and no
        // confirmed frame could be smaller. Confirmed frames 12 and 9 give 9.
        if (!any || confirmed < min_frame) min_frame = confirmed;
        any = true;
    }
    return min_frame;
}

int Sync::AddLocalInput(int queue, GameInput& input, const std::vector<bool>& player_is_active,
                        std::vector<GameInput>& stored) {
    stored.clear();
    const int min_frame = GetMinFrameWithAllInputs(player_is_active);
    // With a barrier of 8 and frame 10, a slowest player at 2 is refused (10 - 2 = 8) and one at 3
    // is accepted. The first test lets the opening frames run before anyone is heard from: at
    // frame 7 with min_frame -1 the difference is already 8.
    if (_framecount >= _num_prediction_frames && _framecount - min_frame >= _num_prediction_frames) {
        _inputs_rejected++;
        Log("Rejecting input from emulator: reached prediction barrier.\n");
        return kResultPredictionThreshold;
    }
    // Other frames are saved by IncrementFrame after counting up, which never happens for frame 0.
    // Without this a rollback to the very first frame would have no state to load.
    if (_framecount == 0) SaveCurrentFrame();
    Log("Sending undelayed local frame (%d, %d) to queue %d.\n", _generation, _framecount, queue);
    input.generation = _generation;
    input.frame = _framecount;
    stored = GetQueue(queue).AddInput(input);
    return kResultOk;
}

bool Sync::AddRemoteInput(int queue, GameInput& input) {
    // Inputs of an older generation belong to frames that SyncOnFrame has already settled for
    // everyone. The test comes before the queue's own checks, and a dropped input leaves the queue
    // unchanged.
    if (input.generation < _generation) {
        Log("Dropping received input from old generation frame (%d, %d).\n", input.generation, input.frame);
        return false;
    }
    InputQueue& target = GetQueue(queue);
    if (const char* broken = target.CheckInput(input)) {
        Log("Dropping received input (%d, %d) for queue %d: it breaks %s.\n", input.generation, input.frame, queue,
            broken);
        return false;
    }
    target.AddInput(input);
    return true;
}

bool Sync::PlayerBlanked(int player, int frame, bool past_frame) const {
    const InputQueue& queue = _input_queues[static_cast<size_t>(player)];
    // A player whose queue starts later than this frame was not in the game yet and counts as
    // blanked, whatever the connection status says.
    if (queue.GetFirstValidFrame() > frame) return true;
    if (!_local_connect_status) return false;
    const ConnectStatus& status = _local_connect_status[player];
    if (!status.disconnected()) return false;
    // The frame last_frame itself still counts: with last_frame 50, frame 50 keeps its input and
    // frame 51 is blanked, for either value of past_frame.
    return past_frame ? status.last_frame < frame : frame > status.last_frame;
}

int Sync::SynchronizeInputs(void* values, int size) {
    CheckValuesSize(size);
    auto* out = static_cast<unsigned char*>(values);
    // Clearing the whole buffer first is what gives blanked players zero input, since the loop
    // skips them. If only player 2 is blanked, the flags are 1 << 2 = 4.
    std::memset(out, 0, static_cast<size_t>(size));
    int disconnect_flags = 0;
    for (int i = 0; i < _config.num_players; i++) {
        if (PlayerBlanked(i, _framecount, false)) {
            disconnect_flags |= 1 << i;
            continue;
        }
        GameInput input;
        _input_queues[static_cast<size_t>(i)].GetInput(_generation, _framecount, input);
        std::memcpy(out + i * _config.input_size, input.bits, static_cast<size_t>(_config.input_size));
    }
    return disconnect_flags;
}

int Sync::GetConfirmedInputs(void* values, int size, int frame) {
    CheckValuesSize(size);
    auto* out = static_cast<unsigned char*>(values);
    std::memset(out, 0, static_cast<size_t>(size));
    int disconnect_flags = 0;
    for (int i = 0; i < _config.num_players; i++) {
        if (PlayerBlanked(i, frame, true)) {
            disconnect_flags |= 1 << i;
            continue;
        }
        GameInput input;
        // A frame the queue does not hold leaves zeros without setting a flag, so a set bit always
        // means blanked and never merely missing.
        if (_input_queues[static_cast<size_t>(i)].GetConfirmedInput(frame, input))
            std::memcpy(out + i * _config.input_size, input.bits, static_cast<size_t>(_config.input_size));
    }
    return disconnect_flags;
}

// The game must have stepped before this call: the state saved under frame F is the one in which
// F's inputs have not been applied yet, so loading F replays F itself.
void Sync::IncrementFrame() {
    _framecount++;
    SaveCurrentFrame();
}

void Sync::SaveCurrentFrame() {
    NETPLAY_ASSERT(_framecount >= 0);
    SavedFrame& saved = _saved_states[_framecount % kSavedFrameCount];
    // Frame 25 lands in entry 25 % 22 = 3 and pushes out frame 3. The old buffers are released
    // before the listener overwrites the pointers, and a replayed frame replaces its earlier save
    // in the same way.
    FreeSavedFrame(saved);
    saved.frame = _framecount;
    saved.generation = _generation;
    _listener->save_game_state(saved.state, saved.state_size, saved.aux_state, saved.aux_state_size);
    saved.checksum = fletcher32_checksum(saved.state, saved.state ? saved.state_size : 0);
    Log("=== Saved frame info %d (size: %d  checksum: %08x).\n", saved.frame, saved.state_size, saved.checksum);
    _last_saved_frame = _framecount;
}

const Sync::SavedFrame& Sync::GetSavedState(int frame) const {
    NETPLAY_ASSERT(frame >= 0);
    const SavedFrame& state = _saved_states[frame % kSavedFrameCount];
    // The entry may since have been taken by a frame 22 later, so the stored number has to match.
    NETPLAY_ASSERT(state.frame == frame);
    return state;
}

const Sync::SavedFrame& Sync::GetLastSavedFrame() const {
    const int index = _last_saved_frame < 0 ? 0 : _last_saved_frame % kSavedFrameCount;
    return _saved_states[index];
}

void Sync::LoadFrame(int frame) {
    NETPLAY_ASSERT(frame >= 0);
    SavedFrame* state = &_saved_states[frame % kSavedFrameCount];
    NETPLAY_ASSERT(state->frame == frame);
    Log("=== Loading frame info %d (size: %d  checksum: %08x).\n", state->frame, state->state_size, state->checksum);
    NETPLAY_ASSERT(state->state && state->state_size);
    _listener->load_game_state(state->state, state->state_size, state->aux_state, state->aux_state_size);
    // Counter and last saved frame both go back. Later entries stay in the ring until the replay
    // overwrites them.
    _framecount = frame;
    _last_saved_frame = frame;
}

void Sync::CheckSimulation() {
    int seek_to = 0;
    if (!CheckSimulationConsistency(&seek_to)) AdjustSimulation(seek_to);
}

bool Sync::CheckSimulationConsistency(int* seek_to) {
    int first_incorrect = GameInput::NullFrame;
    for (int i = 0; i < _config.num_players; i++) {
        const int incorrect = _input_queues[static_cast<size_t>(i)].GetFirstIncorrectFrame();
        Log("considering incorrect frame %d reported by queue %d.\n", incorrect, i);
        // NullFrame means the queue has no wrong prediction, so it must be kept out of the search
        // for the smallest frame.
        if (incorrect != GameInput::NullFrame &&
            (first_incorrect == GameInput::NullFrame || incorrect < first_incorrect))
            first_incorrect = incorrect;
    }
    if (first_incorrect != GameInput::NullFrame) {
        Log("rerunning frame. first_incorrect: %d, _rerun_frame: %d.\n", first_incorrect, _rerun_frame);
        *seek_to = (_rerun_frame != -1 && _rerun_frame < first_incorrect) ? _rerun_frame : first_incorrect;
        // The request is dropped whichever frame was chosen, because a replay from the earlier one
        // passes through the later one. With wrong frames 14 and 11 and a request for 9, the
        // replay starts at 9.
        _rerun_frame = -1;
        return false;
    }
    if (_rerun_frame == -1) {
        Log("prediction ok.  proceeding.\n");
        return true;
    }
    Log("rerunning frame. first_incorrect: %d, _rerun_frame: %d.\n", -1, _rerun_frame);
    *seek_to = _rerun_frame;
    _rerun_frame = -1;
    return false;
}

// At frame 20 with seek_to 16, count is 4: state 16 is loaded and four calls of advance_frame lead
// back to 20. Each call must end in exactly one IncrementFrame. When seek_to is the current frame,
// the state is loaded and nothing is replayed.
void Sync::AdjustSimulation(int seek_to) {
    const int framecount = _framecount;
    const int count = _framecount - seek_to;
    Log("Reset from: %d, to: %d. Now catching up one frame at the time!\n", _framecount, seek_to);
    _frames_resimulated += count;
    _rolling_back = true;

    LoadFrame(seek_to);
    NETPLAY_ASSERT(_framecount == seek_to);
    ResetPredictionAfter(seek_to);
    // Cleared before the loop so that any other value seen there was set by SyncOnFrame during
    // this replay.
    _reset_on_frame = -1;

    for (int i = 0; i < count; i++) {
        _listener->advance_frame();
        if (_reset_on_frame != -1) {
            // A generation started at frame F and the game then advanced to F + 1. The replay
            // stops there, as the remaining old frames are not part of the new generation, which
            // is why _framecount may end below where it began.
            NETPLAY_ASSERT(_reset_on_frame == _framecount - 1);
            break;
        }
    }
    NETPLAY_ASSERT(_framecount <= framecount);
    _rolling_back = false;
    Log("---\n");
}

bool Sync::SyncOnFrame(bool start_new_generation, const std::vector<bool>& player_is_active) {
    const int min_frame = GetMinFrameWithAllInputs(player_is_active);
    Log("SyncOnFrame _framecount: %d, min_confirmed_frame: %d.\n", _framecount, min_frame);
    if (min_frame >= _framecount) {
        Log("SyncOnFrame sync succeeded!.\n");
        if (start_new_generation) {
            // Starting at frame 40 confirms 40 and makes the new generation 41, the number of its
            // first frame. From then on AddRemoteInput drops anything stamped below 41.
            _reset_on_frame = _framecount;
            _last_confirmed_frame = _framecount;
            _generation = _framecount + 1;
            for (InputQueue& queue : _input_queues) {
                queue.DiscardFrames(_generation, _generation);
                queue.ResetPredictionAfter(_framecount);
            }
        }
        return true;
    }
    // Only the first failed frame is remembered: failures at 40 and 41 leave 40.
    // CheckSimulationConsistency later turns it into a rollback, even without a wrong prediction,
    // so the game passes the frame again and can retry.
    if (_rerun_frame == -1) _rerun_frame = _framecount;
    return false;
}

bool Sync::SetSavedState(int generation, int frame, const unsigned char* data, int size) {
    // A negative frame has to be turned away before the modulo, which would give a negative index.
    if (frame < 0 || !data || size <= 0) {
        Log("Refusing a received state of frame %d and size %d.\n", frame, size);
        return false;
    }
    SavedFrame& saved = _saved_states[frame % kSavedFrameCount];
    FreeSavedFrame(saved);
    // The copy uses the listener's memory because FreeSavedFrame returns it there; the caller
    // keeps its own data. If the allocation fails, the state held by this entry before is already
    // gone.
    saved.state = _listener->allocate_buffer(static_cast<unsigned>(size));
    if (!saved.state) return false;
    std::memcpy(saved.state, data, static_cast<size_t>(size));
    saved.state_size = size;
    saved.frame = frame;
    saved.generation = generation;
    saved.checksum = fletcher32_checksum(saved.state, size);
    return true;
}

bool Sync::TryGetChecksum(int frame, uint32_t& checksum) const {
    if (frame < 0) return false;
    const SavedFrame& saved = _saved_states[frame % kSavedFrameCount];
    // An overwritten frame answers false and leaves checksum untouched. A rollback that saves the
    // frame again changes its value, so it is final only once the inputs before it are confirmed.
    if (saved.frame != frame) return false;
    checksum = saved.checksum;
    return true;
}

}  // namespace Rollback
