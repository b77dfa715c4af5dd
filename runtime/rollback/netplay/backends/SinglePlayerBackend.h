// One local player, no network and no rollback: the input added in a frame is
// handed back as the frame's input, and the frame counts up.
#pragma once

#include "runtime/rollback/netplay/GameInput.h"
#include "runtime/rollback/netplay/backends/LocalBackend.h"

namespace Rollback {

class SinglePlayerBackend : public LocalBackend {
public:
    SinglePlayerBackend(SessionListener* listener, bool manual_start, bool use_player_prefs);

    // Player number 1 only (handle 0); else kResultPlayerOutOfRange.
    int AddPlayer(Player& player, int& handle) override;
    // ORs the bytes into the frame's input; more than one input holds is
    // refused (kResultInvalidRequest).
    int AddLocalInput(int player, void* values, int size) override;
    // The frame's input bytes (zero past the input's 30).
    int SyncInput(void* values, int size, int& disconnect_flags) override;
    int IncrementFrame() override;
    int SyncOnFrame(bool start_generation) override;
    // The last frame advanced; -1 before the first.
    int GetLastConfirmedFrame() override { return _frame; }

private:
    int _frame = -1;
    uint8_t _input[GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS] = {};
};

}  // namespace Rollback
