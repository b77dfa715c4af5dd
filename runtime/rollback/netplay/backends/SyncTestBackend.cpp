/*
 * Checks that simulating a frame twice from one state with the same inputs gives the same
 * checksum. In a frame the game adds input, calls SyncInput for all players' bytes, then calls
 * IncrementFrame, which may load the last verified frame and call the listener's advance_frame.
 * That callback is expected to come back through SyncInput and IncrementFrame, where _rollingback
 * selects the saved inputs and stops a second check from starting inside the first.
 */
#include "runtime/rollback/netplay/backends/SyncTestBackend.h"

#include <cstring>
#include <iostream>

#include "runtime/rollback/netplay/RollbackPlatform.h"

namespace Rollback {
namespace {

constexpr int kRandomByteMask = 0xFF;

}  // namespace

SyncTestBackend::SyncTestBackend(SessionListener* listener, int num_players, int input_size, bool manual_start,
                                 bool use_player_prefs)
    : LocalBackend(listener, manual_start, use_player_prefs),
      _sync(nullptr),
      _num_players(num_players),
      _input_size(input_size) {
    NETPLAY_ASSERT(num_players >= 1 && num_players <= kMaxPlayers);
    NETPLAY_ASSERT(input_size >= 1 && input_size <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS);
    Sync::Config config;
    config.listener = listener;
    config.num_prediction_frames = kDefaultPredictionFrames;
    // Zero players and zero input size, because the inputs are held in this class's own vectors;
    // _sync is used here to count, save and load frames.
    config.num_players = 0;
    config.input_size = 0;
    _sync.Init(config);
    _current_input.assign(static_cast<size_t>(num_players), GameInput::Empty(input_size));
    _last_input.inputs = _current_input;
    _saved_inputs = _current_input;
}

int SyncTestBackend::AddPlayer(Player& player, int& handle) {
    if (player.player_num < 1 || player.player_num > _num_players) return kResultPlayerOutOfRange;
    handle = player.player_num - 1;
    return kResultOk;
}

// Several calls in one frame add up: 0x01 and then 0x04 leave 0x05. A size below _input_size
// leaves the remaining bytes as they were.
int SyncTestBackend::AddLocalInput(int player, void* values, int size) {
    if (!_running) return kResultNotSynchronized;
    if (player < 0 || player >= _num_players) return kResultPlayerOutOfRange;
    if (size < 0 || size > _input_size) return kResultInvalidRequest;
    GameInput& input = _current_input[static_cast<size_t>(player)];
    const auto* bytes = static_cast<const uint8_t*>(values);
    for (int i = 0; i < size; i++) input.bits[i] = static_cast<uint8_t>(input.bits[i] | bytes[i]);
    return kResultOk;
}

void SyncTestBackend::GenerateRandomInput() {
    // Starts at index 1, so the first player keeps the input added locally; for the others the
    // random bytes replace whatever was added.
    for (int player = 1; player < _num_players; player++) {
        GameInput& input = _current_input[static_cast<size_t>(player)];
        for (int i = 0; i < _input_size; i++)
            input.bits[i] = static_cast<uint8_t>(RollbackPlatform::Random() & kRandomByteMask);
    }
}

int SyncTestBackend::SyncInput(void* values, int size, int& disconnect_flags) {
    // A rerun must see the inputs of the first pass, so input added since then is ignored and no
    // new random bytes are drawn.
    if (_rollingback) {
        _last_input.inputs = _saved_inputs;
    } else {
        // The starting state is saved here, before the first advance has happened.
        if (_sync.GetFrameCount() == 0) _sync.SaveCurrentFrame();
        if (_use_random_input && _num_players >= 2 && _input_size > 0) GenerateRandomInput();
        _last_input.inputs = _current_input;
    }
    NETPLAY_ASSERT(size >= _num_players * _input_size);
    auto* out = static_cast<uint8_t*>(values);
    for (int player = 0; player < _num_players; player++)
        std::memcpy(out + player * _input_size, _last_input.inputs[static_cast<size_t>(player)].bits,
                    static_cast<size_t>(_input_size));
    disconnect_flags = 0;
    return kResultOk;
}

int SyncTestBackend::IncrementFrame() {
    const int before = _sync.GetFrameCount();
    _sync.IncrementFrame();
    const int frame = _sync.GetFrameCount();
    // AddLocalInput can set bits but not clear them, so without this a released button would stay
    // pressed in later frames.
    for (GameInput& input : _current_input) input.erase();
    // The nested call made by the rerun ends here; the outer call does the comparison.
    if (_rollingback) return kResultOk;

    const Sync::SavedFrame& saved = _sync.GetLastSavedFrame();
    _last_input.frame = frame;
    _saved_inputs = _last_input.inputs;
    // Copied before the rerun, after which the last saved frame is asked for again; a null state
    // gives an empty vector.
    _last_input.state.assign(saved.state, saved.state + (saved.state ? saved.state_size : 0));
    _last_input.checksum = saved.checksum;

    // After SyncOnFrame at count 10, the advances to 11 and 12 are taken as verified without a
    // rerun, and the advance to 13 loads 12. The initial -1 makes the very first advance, from 0,
    // one of these.
    if (before == _sync_on_frame || before == _sync_on_frame + 1) {
        _last_verified = frame;
        return kResultOk;
    }
    if (frame <= _last_verified) return kResultOk;

    _sync.LoadFrame(_last_verified);
    _rollingback = true;
    _listener->advance_frame();

    // The callback must have advanced by as many frames as were loaded back, or the two states
    // belong to different frames.
    if (_last_input.frame != _sync.GetFrameCount()) {
        std::cerr << "Frame number " << _last_input.frame << " does not match saved frame number " << frame
                  << std::endl;
        RollbackPlatform::DebugBreak();
    }
    const Sync::SavedFrame& rerun = _sync.GetLastSavedFrame();
    if (rerun.checksum != _last_input.checksum) {
        _listener->log_game_state("state-original.log", _last_input.state.data(),
                                  static_cast<int>(_last_input.state.size()));
        _listener->log_game_state("state-rollback.log", rerun.state, rerun.state_size);
        _listener->log_game_state_diff(_last_input.state.data(), static_cast<int>(_last_input.state.size()),
                                       rerun.state, rerun.state_size);
        std::cerr << "Checksum for frame " << frame << " does not match saved (" << rerun.checksum
                  << " != " << _last_input.checksum << ")" << std::endl;
        RollbackPlatform::DebugBreak();
    }
    // Moves on after a mismatch too, if DebugBreak returns, so the next check starts from this
    // frame.
    _last_verified = frame;
    _rollingback = false;
    return kResultOk;
}

int SyncTestBackend::UseRandomInput(bool use) {
    _use_random_input = use;
    return kResultOk;
}

int SyncTestBackend::SyncOnFrame(bool) {
    _sync_on_frame = _sync.GetFrameCount();
    return kResultOk;
}

int SyncTestBackend::SetPlayerPrefs(char* data, unsigned size, unsigned player) {
    return RaisePlayerPrefs(data, size, player);
}

int SyncTestBackend::GetLastConfirmedFrame() {
    // At count 5 this gives 4, or 5 during a rerun; at count 0 the -1 is raised to 0.
    const int frame = _rollingback ? _sync.GetFrameCount() : _sync.GetFrameCount() - 1;
    return frame < 0 ? 0 : frame;
}

}  // namespace Rollback
