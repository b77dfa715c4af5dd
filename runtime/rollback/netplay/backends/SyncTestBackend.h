// The local determinism check: every frame is simulated, then the previous
// frame is loaded and simulated again with the same inputs, and the two saved
// states' checksums are compared; a mismatch is reported on standard error
// and through the listener's state logs. Players other than the first may be
// fed random input. There is no network.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/rollback/netplay/GameInput.h"
#include "runtime/rollback/netplay/Sync.h"
#include "runtime/rollback/netplay/backends/LocalBackend.h"

namespace Rollback {

class SyncTestBackend : public LocalBackend {
public:
    SyncTestBackend(SessionListener* listener, int num_players, int input_size, bool manual_start,
                    bool use_player_prefs);

    // Player numbers 1 .. num_players (handle number - 1).
    int AddPlayer(Player& player, int& handle) override;
    // ORs the bytes into that player's input of the frame.
    int AddLocalInput(int player, void* values, int size) override;
    int SyncInput(void* values, int size, int& disconnect_flags) override;
    // Saves the frame, then re-simulates it from the previous one and
    // compares the checksums.
    int IncrementFrame() override;
    int UseRandomInput(bool use) override;
    // The frame and the next are not checked.
    int SyncOnFrame(bool start_generation) override;
    using LocalBackend::SetPlayerPrefs;
    int SetPlayerPrefs(char* data, unsigned size, unsigned player) override;
    int GetLastConfirmedFrame() override;

private:
    struct LastInput {
        std::vector<GameInput> inputs;
        int frame = 0;
        uint32_t checksum = 0;
        std::vector<unsigned char> state;
    };

    void GenerateRandomInput();

    Sync _sync;
    int _num_players;
    int _input_size;
    int _last_verified = 0;
    int _sync_on_frame = -1;
    bool _rollingback = false;
    bool _use_random_input = true;
    std::vector<GameInput> _current_input;
    LastInput _last_input;
    std::vector<GameInput> _saved_inputs;
};

}  // namespace Rollback
