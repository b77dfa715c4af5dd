// What the two backends without a network share: the start check (the game
// runs from the first poll, or from the first poll after StartGame when it is
// started by hand or with player preferences), and chat and preferences,
// which go straight back to the game as events.
#pragma once

#include "runtime/rollback/netplay/Backend.h"
#include "runtime/rollback/netplay/SessionListener.h"

namespace Rollback {

class LocalBackend : public Backend {
public:
    LocalBackend(SessionListener* listener, bool manual_start, bool use_player_prefs);

    // Raises kEventRunning once the game may start.
    int DoPoll() override;
    int StartGame() override;
    // kEventChatMessage from player 0 with the first 127 characters.
    int SendChatMsg(const char* text, int to) override;
    using Backend::SetPlayerPrefs;
    int SetPlayerPrefs(char* data, unsigned size) override;

    bool running() const { return _running; }

protected:
    // kEventPlayerPrefs for the player, or why the preferences are refused.
    int RaisePlayerPrefs(const char* data, unsigned size, unsigned player);

    SessionListener* _listener;
    bool _running = false;
    bool _manual_start;
    bool _use_player_prefs;
    bool _start_requested = false;
    bool _prefs_set = false;
};

}  // namespace Rollback
