/*
 * Builds the backend for the chosen mode, keeps it in _backend and passes the game's calls on to
 * it. A start call builds its backend off to the side, runs Start where the mode has one, and only
 * then hands it to install_backend, so an early return leaves the running session as it was. The
 * forwarding calls test _backend first and return the backend's own result unchanged. Statistics
 * take a separate path: idle has the backend write them into _stats, which outlives a change of
 * backend.
 */
#include "runtime/rollback/netplay/Session.h"

#include <utility>

#include "runtime/rollback/netplay/backends/Peer2PeerBackend.h"
#include "runtime/rollback/netplay/backends/SinglePlayerBackend.h"
#include "runtime/rollback/netplay/backends/SyncTestBackend.h"
#include "runtime/rollback/netplay/backends/WatcherBackend.h"

namespace Rollback {
namespace {

// Players and input sizes a session can hold: 1-4 players whose inputs fit
// together in one game input (a spectator receives them so).
bool ValidShape(int num_players, int input_size) {
    // Both values are checked for being positive before the product is, since two negative numbers
    // would multiply to a small positive one and pass. With the limit of 30 bytes, 4 players of 7
    // bytes (28) fit and 4 players of 8 bytes (32) do not.
    return num_players >= 1 && num_players <= kMaxPlayers && input_size >= 1 &&
           input_size * num_players <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS;
}

}  // namespace

int Session::start_singleplayer(SessionListener* listener, bool manual_start, bool use_player_prefs) {
    // This mode takes no player count or input size, so there is no shape to check and the call
    // cannot be refused.
    install_backend(std::make_unique<SinglePlayerBackend>(listener, manual_start, use_player_prefs));
    return kResultOk;
}

int Session::start_synctest(SessionListener* listener, const char* game_name, int num_players, int input_size,
                            bool manual_start, bool use_player_prefs) {
    (void)game_name;
    if (!ValidShape(num_players, input_size)) return kResultInvalidRequest;
    install_backend(
        std::make_unique<SyncTestBackend>(listener, num_players, input_size, manual_start, use_player_prefs));
    return kResultOk;
}

int Session::start_relay(SessionListener* listener, const char* game_name, int input_size, uint32_t relay_value,
                         const char* relay_address, uint16_t relay_port, int64_t relay_request_value,
                         const char* player_token, bool manual_start, bool use_player_prefs) {
    // The player count comes from the relay later; the input must fit one player.
    if (!ValidShape(1, input_size)) return kResultInvalidRequest;
    auto backend = std::make_unique<Peer2PeerBackend>(listener, game_name, input_size, relay_value, relay_address,
                                                      relay_port, relay_request_value, manual_start, use_player_prefs);
    // Start runs while the previous backend is still installed, so both exist side by side for a
    // moment. On failure the local pointer destroys the new one and _backend has not been touched.
    const int result = backend->Start();
    if (result != kResultOk) return result;
    install_backend(std::move(backend));
    // The token goes to the backend after it is installed, so an error returned from here, unlike
    // the earlier ones, comes with the new backend already in place.
    return _backend->SetPlayerToken(player_token);
}

int Session::start_spectating(SessionListener* listener, const char* game_name, int num_players, int input_size,
                              uint16_t local_port, const char* host_address, uint16_t host_port) {
    if (!ValidShape(num_players, input_size)) return kResultInvalidRequest;
    auto backend = std::make_unique<SpectatorBackend>(listener, game_name, local_port, num_players, input_size,
                                                      host_address, host_port);
    const int result = backend->Start();
    if (result != kResultOk) return result;
    install_backend(std::move(backend));
    return kResultOk;
}

// Null is accepted for the old side: on the first start there is nothing to destroy. _stats is not
// cleared, so the previous session's figures stay readable until the next idle.
void Session::install_backend(std::unique_ptr<Backend> backend) {
    // The old backend goes only once the new one is in place.
    std::unique_ptr<Backend> old = std::exchange(_backend, std::move(backend));
    old.reset();
}

int Session::add_player(Player& player, int& handle) {
    return _backend ? _backend->AddPlayer(player, handle) : kResultNoSession;
}

int Session::set_frame_delay(int frames) { return _backend ? _backend->SetFrameDelay(frames) : kResultNoSession; }

int Session::idle() {
    if (!_backend) return kResultNoSession;
    const int result = _backend->DoPoll();
    // The statistics are refreshed whatever DoPoll returned, and after it, so they include the
    // work of this poll.
    _backend->UpdateStats(_stats);
    return result;
}

int Session::add_local_input(int player, void* values, int size) {
    return _backend ? _backend->AddLocalInput(player, values, size) : kResultNoSession;
}

// Without a backend neither values nor disconnect_flags is written, so the caller must look at the
// result before using them.
int Session::synchronize_input(void* values, int size, int& disconnect_flags) {
    return _backend ? _backend->SyncInput(values, size, disconnect_flags) : kResultNoSession;
}

int Session::disconnect_player(int player) { return _backend ? _backend->DisconnectPlayer(player) : kResultNoSession; }

int Session::advance_frame() { return _backend ? _backend->IncrementFrame() : kResultNoSession; }

int Session::get_network_stats(int player, NetworkStats& stats) {
    return _backend ? _backend->GetNetworkStats(stats, player) : kResultNoSession;
}

int Session::close() {
    if (!_backend) return kResultNoSession;
    // Leaves _backend null, so a second close answers kResultNoSession and a new start call is
    // possible.
    _backend.reset();
    return kResultOk;
}

int Session::set_disconnect_timeout(int ms) { return _backend ? _backend->SetDisconnectTimeout(ms) : kResultNoSession; }

int Session::set_disconnect_notify_start(int ms) {
    return _backend ? _backend->SetDisconnectNotifyStart(ms) : kResultNoSession;
}

int Session::set_report_checksum(bool report) {
    return _backend ? _backend->SetReportChecksum(report) : kResultNoSession;
}

int Session::use_random_input(bool use) { return _backend ? _backend->UseRandomInput(use) : kResultNoSession; }

int Session::sync_on_frame(bool start_generation) {
    return _backend ? _backend->SyncOnFrame(start_generation) : kResultNoSession;
}

// The answer is a frame number and not a result code: kResultNoSession is 1 and would read as
// frame 1, so -1 stands for having no session.
int Session::get_last_confirmed_frame() { return _backend ? _backend->GetLastConfirmedFrame() : -1; }

int Session::start_game() { return _backend ? _backend->StartGame() : kResultNoSession; }

int Session::send_chat_message(const char* text, int to) {
    return _backend ? _backend->SendChatMsg(text, to) : kResultNoSession;
}

int Session::set_player_prefs(char* data, unsigned size) {
    return _backend ? _backend->SetPlayerPrefs(data, size) : kResultNoSession;
}

int Session::set_player_prefs(char* data, unsigned size, unsigned player) {
    return _backend ? _backend->SetPlayerPrefs(data, size, player) : kResultNoSession;
}

int Session::set_extra_network_latency(int ms) {
    return _backend ? _backend->SetExtraNetworkLatency(ms) : kResultNoSession;
}

}  // namespace Rollback
