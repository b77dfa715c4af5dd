// The netplay library's front end: the engine creates one Session, starts it
// in a mode, and drives it once per frame (idle, add_local_input,
// synchronize_input, advance_frame). The session owns exactly one backend
// while started and forwards every call to it; with none, every operation
// answers kResultNoSession and get_last_confirmed_frame -1. Everything runs on
// the game's thread; events reach the listener from inside the calls.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/rollback/netplay/Backend.h"
#include "runtime/rollback/netplay/SessionListener.h"
#include "runtime/rollback/netplay/SessionTypes.h"

namespace Rollback {

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The start operations: a new backend of the mode replaces the current
    // one. When the new one cannot be started (kResultNetworkError), or the
    // players and input size cannot be held (1-4 players whose inputs fit in
    // 30 bytes together: kResultInvalidRequest), the session keeps what it had.
    int start_singleplayer(SessionListener* listener, bool manual_start, bool use_player_prefs);
    int start_synctest(SessionListener* listener, const char* game_name, int num_players, int input_size,
                       bool manual_start, bool use_player_prefs);
    int start_spectating(SessionListener* listener, const char* game_name, int num_players, int input_size,
                         uint16_t local_port, const char* host_address, uint16_t host_port);

    // The last step of every start operation: the new backend, already built,
    // replaces the current one, which is destroyed before this returns.
    void install_backend(std::unique_ptr<Backend> backend);
    bool has_backend() const { return _backend != nullptr; }
    Backend* backend() const { return _backend.get(); }
    const Stats& stats() const { return _stats; }
    Stats& stats() { return _stats; }

    int add_player(Player& player, int& handle);
    int set_frame_delay(int frames);
    // The backend's poll, then its statistics into the session's record.
    int idle();
    int add_local_input(int player, void* values, int size);
    int synchronize_input(void* values, int size, int& disconnect_flags);
    int disconnect_player(int player);
    int advance_frame();
    int get_network_stats(int player, NetworkStats& stats);
    // Destroys the backend: 0, or kResultNoSession when there was none.
    int close();
    int set_disconnect_timeout(int ms);
    int set_disconnect_notify_start(int ms);
    int set_report_checksum(bool report);
    int use_random_input(bool use);
    int sync_on_frame(bool start_generation);
    int get_last_confirmed_frame();
    int start_game();
    int send_chat_message(const char* text, int to);
    int set_player_prefs(char* data, unsigned size);
    int set_player_prefs(char* data, unsigned size, unsigned player);
    int set_extra_network_latency(int ms);

private:
    std::unique_ptr<Backend> _backend;
    Stats _stats;
};

}  // namespace Rollback
