// The rollback engine of a session: one input queue per player, the frame
// counter, and a ring of saved game states with their checksums. Each frame
// the backend adds the local inputs, feeds remote ones, asks for the inputs of
// the current frame (real or predicted) and saves the next frame; when an
// input contradicts a prediction it loads the last good state and re-runs the
// game up to the present through the listener's advance_frame. It also keeps
// the prediction barrier, starts generations and installs received states.
// Invariants: frame F is saved in entry F mod kSavedFrameCount; the game may
// run at most num_prediction_frames ahead of the slowest active player.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/rollback/netplay/ConnectStatus.h"
#include "runtime/rollback/netplay/GameInput.h"
#include "runtime/rollback/netplay/InputQueue.h"
#include "runtime/rollback/netplay/SessionListener.h"

namespace Rollback {

constexpr int kSavedFrameCount = 22;
// The prediction barrier the peer-to-peer backend uses.
constexpr int kDefaultPredictionFrames = 8;

// The session's checksum of a game state: a Fletcher-32 variant over signed
// little-endian 16-bit words in blocks of 360, an odd last byte added alone.
// Every peer must compute it identically.
uint32_t fletcher32_checksum(const unsigned char* data, int size);

class Sync {
public:
    struct Config {
        SessionListener* listener = nullptr;
        int num_prediction_frames = kDefaultPredictionFrames;
        int num_players = 0;
        int input_size = 0;
    };

    struct SavedFrame {
        unsigned char* state = nullptr;
        int state_size = 0;
        unsigned char* aux_state = nullptr;
        int aux_state_size = 0;
        int frame = 0;
        int generation = 0;
        uint32_t checksum = 0;
    };

    // local_connect_status: the owner's kMaxPlayers statuses (null: everyone connected).
    explicit Sync(const ConnectStatus* local_connect_status);
    virtual ~Sync();
    Sync(const Sync&) = delete;
    Sync& operator=(const Sync&) = delete;

    void Init(const Config& config);
    void CreateQueues();
    void ResetQueue(int queue);

    void SetLastAddedFrame(int queue, int frame);
    void SetLastAddedGenerationForFrame(int queue, int generation, int frame);
    void SetFrameDelay(int queue, int delay);
    void AdjustFrameDelay(int queue, int delay);
    int GetFrameDelay(int queue) const;
    void ResetPredictionAfter(int frame);

    void SetStartFrame(int frame) { _framecount = frame; }
    void SetStartGeneration(int generation) { _generation = generation; }
    void SetLastConfirmedFrame(int frame) { _last_confirmed_frame = frame; }
    int GetLastConfirmedFrame() const { return _last_confirmed_frame; }
    int GetFrameCount() const { return _framecount; }
    int GetGeneration() const { return _generation; }
    bool InRollback() const { return _rolling_back; }
    int GetFramesResimulated() const { return _frames_resimulated; }
    int GetInputsRejected() const { return _inputs_rejected; }
    int GetNumPlayers() const { return _config.num_players; }
    int GetInputSize() const { return _config.input_size; }

    // kResultOk with the inputs stored (padding, then the input at its delayed
    // frame: the backend sends exactly these), or kResultPredictionThreshold
    // (counted) when the game has run as far ahead as the barrier allows.
    int AddLocalInput(int queue, GameInput& input, const std::vector<bool>& player_is_active,
                      std::vector<GameInput>& stored);
    // An input from a peer: dropped (false, logged) when it is of an older
    // generation or would break the queue's contracts.
    bool AddRemoteInput(int queue, GameInput& input);
    // The smallest last confirmed frame of the active players; -1 when none is
    // active or any active player has sent nothing yet.
    int GetMinFrameWithAllInputs(const std::vector<bool>& player_is_active);

    // The inputs of the current frame, player i at i * input_size; returns the
    // disconnect flags (bit i: player i's input was blanked).
    int SynchronizeInputs(void* values, int size);
    // The real inputs of a past frame (zero for a frame a queue does not hold).
    int GetConfirmedInputs(void* values, int size, int frame);

    void IncrementFrame();
    void SaveCurrentFrame();
    void CheckSimulation();
    bool CheckSimulationConsistency(int* seek_to);
    void AdjustSimulation(int seek_to);
    void LoadFrame(int frame);
    bool SyncOnFrame(bool start_new_generation, const std::vector<bool>& player_is_active);

    const SavedFrame& GetSavedState(int frame) const;
    const SavedFrame& GetLastSavedFrame() const;
    int GetLastSavedFrameNumber() const { return _last_saved_frame; }
    // Installs a state received from elsewhere for a later AdjustSimulation to
    // load. Refused (false) for a negative frame or an empty state, which no
    // sound sender produces and which could not be loaded.
    bool SetSavedState(int generation, int frame, const unsigned char* data, int size);
    bool TryGetChecksum(int frame, uint32_t& checksum) const;

    InputQueue& GetQueue(int queue);

private:
    void CheckPlayerFlags(const std::vector<bool>& player_is_active) const;
    void CheckValuesSize(int size) const;
    void FreeSavedFrame(SavedFrame& saved);
    bool PlayerBlanked(int player, int frame, bool past_frame) const;

    SessionListener* _listener = nullptr;
    SavedFrame _saved_states[kSavedFrameCount];
    int _last_saved_frame = -1;
    Config _config;
    bool _rolling_back = false;
    int _last_confirmed_frame = -1;
    int _generation = 0;
    int _reset_on_frame = -1;
    int _rerun_frame = -1;
    int _framecount = 0;
    int _num_prediction_frames = 0;
    int _frames_resimulated = 0;
    int _inputs_rejected = 0;
    std::vector<InputQueue> _input_queues;
    const ConnectStatus* _local_connect_status;
};

}  // namespace Rollback
