// The relay-driven half of the peer-to-peer backend: sizing the game from the
// relay's answer, starting it, late joins with their game state, checksum
// reports, chat and preferences. The relay is outside input: whatever it says
// that the game cannot follow is refused (logged) or ends the game with an
// error event, never an assertion.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/rollback/netplay/Log.h"
#include "runtime/rollback/netplay/RollbackPlatform.h"
#include "runtime/rollback/netplay/backends/Peer2PeerBackend.h"

namespace Rollback {
namespace {

// Copies a relay text into an event's text of n bytes, always terminated.
void CopyEventText(char* out, const char* in, size_t n, size_t in_size) {
    // Zeroing all n bytes first supplies the terminator, because the scan below stops at n - 1:
    // with n = 4, "hello" becomes "hel". The scan is also bounded by in_size, so a relay text that
    // fills its array without a terminator is not read past its end.
    std::memset(out, 0, n);
    size_t length = 0;
    while (length < in_size && length + 1 < n && in[length] != '\0') length++;
    std::memcpy(out, in, length);
}

}  // namespace

// Sets the flag that makes CheckInitialSync return early, so a game that is still synchronising
// cannot start after this. It neither stops the network nor throws; callers must return by
// themselves after calling it.
void Peer2PeerBackend::EndGameWithError(const char* text) {
    Log("Ending the game: %s\n", text);
    _game_ended_by_error = true;
    Event event(kEventGameEnded);
    CopyEventText(event.u.game_ended.text, text, sizeof event.u.game_ended.text, std::strlen(text));
    RaiseEvent(event);
}

// Runs once for each relay event. Cases that only inform the game copy the event into a session
// event and raise it; the others change the session's state and check the relay's numbers first,
// since they end up as array indexes.
void Peer2PeerBackend::OnUdpRelayProtocolEvent(UdpRelayProtocol::Event& event) {
    using RelayEvent = UdpRelayProtocol::Event;
    switch (event.type) {
        case RelayEvent::kConnected:
            OnConnected(event);
            break;
        case RelayEvent::kConnectionRejected:
            RaiseEvent(Event(kEventConnectionRejected));
            break;
        case RelayEvent::kGameFull:
            RaiseEvent(Event(kEventGameFull));
            break;
        case RelayEvent::kStartGame:
            // A start that arrives while the game runs is ignored, and one whose peers mask is
            // refused does not count as a start. Before the game is sized there is nothing to
            // purge: the start is just remembered, and CheckInitialSync acts on it in a later
            // call, once _initialized is set.
            if (!_synchronizing) break;
            if (_initialized && !PurgeUnconnectedPeers(event.u.start_game.peers)) break;
            _game_start_received = true;
            CheckInitialSync();
            break;
        case RelayEvent::kEndGame: {
            Event info(kEventGameEnded);
            CopyEventText(info.u.game_ended.text, event.u.end_game.message, sizeof info.u.game_ended.text,
                          sizeof event.u.end_game.message);
            RaiseEvent(info);
            break;
        }
        case RelayEvent::kNotSupportedProtocolVersion: {
            Event info(kEventProtocolVersionUnsupported);
            info.u.protocol_version_unsupported.reason = event.u.not_supported.reason;
            CopyEventText(info.u.protocol_version_unsupported.text, event.u.not_supported.message,
                          sizeof info.u.protocol_version_unsupported.text, sizeof event.u.not_supported.message);
            RaiseEvent(info);
            break;
        }
        case RelayEvent::kChatMsg: {
            Event info(kEventChatMessage);
            info.u.chat.from = static_cast<int32_t>(event.u.chat.source);
            info.u.chat.to = static_cast<int32_t>(event.u.chat.destination);
            CopyEventText(info.u.chat.message, event.u.chat.text, sizeof info.u.chat.message, sizeof event.u.chat.text);
            RaiseEvent(info);
            break;
        }
        case RelayEvent::kPlayerPrefs: {
            Event info(kEventPlayerPrefs);
            info.u.player_prefs.player = static_cast<int32_t>(event.u.player_prefs.player);
            // The size is clamped to what the event can hold, while the copy below always moves
            // the whole fixed array; size tells the game how many of those bytes count.
            info.u.player_prefs.size = std::min<uint32_t>(event.u.player_prefs.length, kPlayerPrefsMaxBytes);
            std::memcpy(info.u.player_prefs.data, event.u.player_prefs.data, sizeof info.u.player_prefs.data);
            RaiseEvent(info);
            break;
        }
        case RelayEvent::kHighLatency:
            RaiseEvent(Event(kEventHighLatency));
            break;
        case RelayEvent::kDropPlayer: {
            // The number stays unsigned until it has been compared, so a huge value cannot turn
            // into a negative index. The local player has no remote endpoint to reset and is
            // refused too.
            const uint32_t player = event.u.drop_player.player;
            if (!_initialized || player >= static_cast<uint32_t>(_num_players) ||
                static_cast<int>(player) == _local_player) {
                Log("Refusing to drop player %u: not a remote player of this game.\n", player);
                break;
            }
            // The relay is told of the drop only if the slot was really reset. ResetRemotePlayer
            // refuses while the game runs, and then no answer goes out.
            if (ResetRemotePlayer(static_cast<int>(player))) _relay->SendPlayerDropped(static_cast<int>(player));
            break;
        }
        case RelayEvent::kJoinPlayer:
            OnJoinPlayer(event);
            break;
        case RelayEvent::kStateRequest: {
            int frame = event.u.state_request.frame;
            // A negative frame asks for the last confirmed one; if that is negative as well, no
            // frame is confirmed yet and the request is dropped. The set merges repeated requests
            // for one frame, and SendGameState serves them later, lowest frame first.
            if (frame < 0) frame = _sync.GetLastConfirmedFrame();
            if (frame < 0) break;
            _state_requests.insert(frame);
            break;
        }
        case RelayEvent::kGameState:
            OnGameState(event);
            break;
        case RelayEvent::kGameStateFailed:
            // The relay protocol gave up on a transfer; a late joiner still
            // waits for the state, which the relay may send again.
            Log("Game state transfer of frame %d failed.\n", event.u.game_state_failed.frame);
            break;
    }
}

// Sizes the game from the relay's first answer. The numbers are checked before DelayedInit, which
// asserts the player count and uses both values as sizes and indexes. Player numbers are
// zero-based here, so in a game of 2 the local player may be 0 or 1.
void Peer2PeerBackend::OnConnected(const UdpRelayProtocol::Event& event) {
    const auto& info = event.u.connected;
    if (_initialized) {
        Log("Ignoring a second answer of the relay.\n");
        return;
    }
    if (info.room_size == 0 || info.room_size > static_cast<uint32_t>(kMaxPlayers) || info.you >= info.room_size) {
        char text[kEventTextBytes];
        std::snprintf(text, sizeof text, "The relay answered with a game of %u players in which this is player %u.",
                      info.room_size, info.you);
        EndGameWithError(text);
        return;
    }
    // The inputs of all players share one fixed buffer, so player count times input size must fit
    // in it. The count is already limited above, which keeps the product small.
    if (info.room_size * static_cast<uint32_t>(_input_size) >
        static_cast<uint32_t>(GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS)) {
        EndGameWithError("The relay answered with more players than the game's input can hold.");
        return;
    }
    if (!DelayedInit(info.room_size, info.you, info.peers)) {
        EndGameWithError("The relay answered with players that cannot be in this game.");
        return;
    }
    const int start = info.frame;
    // A frame of 0 or more means joining a game that already runs; a negative one is a fresh game.
    // With start = 300, peers in the mask count as having inputs up to 299 and checksum reports
    // begin at 301. _game_state_ready holds CheckInitialSync back until OnGameState installs a
    // state. This must follow DelayedInit, which resets the statuses and join frames and creates
    // the endpoints.
    if (start >= 0) {
        _game_start_received = true;
        _game_state_ready = false;
        _sync.SetStartFrame(start);
        _join_frames[_local_player] = start;
        _pending_join_frames.insert(start);
        for (int i = 0; i < _num_players; i++) {
            if (!(info.peers & (1u << i))) continue;
            _local_connect_status[i].last_frame = start - 1;
            _sync.SetLastAddedFrame(i, start - 1);
            _endpoints[static_cast<size_t>(i)]->SetStartState(start);
        }
        _next_checksum_report_frame = start + 1;
    }
    Event game_info(kEventGameInfo);
    game_info.u.game_info.player = _local_player;
    game_info.u.game_info.num_players = _num_players;
    game_info.u.game_info.start_frame = start;
    RaiseEvent(game_info);
}

// Builds the synchroniser, the endpoints and the statuses for the given size. The endpoints must
// exist before AddPlayer and the purge use them, and _initialized is set only when everything the
// other handlers index is in place.
bool Peer2PeerBackend::DelayedInit(uint32_t num_players, uint32_t local_player, uint32_t peers_mask) {
    Log("Delayed Init num_players: %u, local_player: %u.\n", num_players, local_player);
    NETPLAY_ASSERT(num_players > 0 && num_players <= static_cast<uint32_t>(kMaxPlayers));
    _num_players = static_cast<int>(num_players);
    _local_player = static_cast<int>(local_player);
    Sync::Config config;
    config.listener = _listener;
    config.num_prediction_frames = kDefaultPredictionFrames;
    config.num_players = _num_players;
    config.input_size = _input_size;
    _sync.Init(config);
    _sync.SetFrameDelay(_local_player, -1);
    _endpoints.clear();
    for (int i = 0; i < _num_players; i++) _endpoints.push_back(std::make_unique<UdpProtocol>());
    for (ConnectStatus& status : _local_connect_status) {
        status = ConnectStatus{};
        status.set_generation(-1);
        status.last_frame = -1;
    }
    for (int& frame : _join_frames) frame = 0;
    // Each slot, the local one included, is first added as a remote player at the relay's address,
    // as all peers are reached through it. Player numbers start at 1 here, while the endpoints are
    // indexed from 0.
    for (int i = 1; i <= _num_players; i++) {
        Player player;
        player.type = kPlayerRemote;
        player.player_num = i;
        player.ip = _relay_address;
        player.port = _relay_port;
        int handle = 0;
        AddPlayer(player, handle);
    }
    // The local player's endpoint gives up its socket and is marked local. CheckInitialSync then
    // does not wait for it, and GetConnectedPeers still counts it as present.
    UdpProtocol& local = *_endpoints[static_cast<size_t>(_local_player)];
    local.clear_udp();
    local.set_local(true);
    _initialized = true;
    // Purged last: the statuses and endpoints it marks now exist. A fresh game
    // has no last frames yet, so the purge cannot be refused here.
    if (peers_mask != 0) PurgeUnconnectedPeers(peers_mask);
    return true;
}

// Disconnects the players whose bit is missing from the mask: in a game of 4, mask 11 (binary
// 1011) disconnects player 2. The first loop only checks and the second only changes, so a refused
// mask leaves every player as it was. Players already disconnected may be missing from the mask.
bool Peer2PeerBackend::PurgeUnconnectedPeers(uint32_t peers_mask) {
    // A player who already has inputs cannot be made never to have joined:
    // such a mask is outside what the relay may say, and is refused whole.
    for (int i = 0; i < _num_players; i++) {
        if ((peers_mask & (1u << i)) || _local_connect_status[i].disconnected()) continue;
        if (_local_connect_status[i].last_frame != -1 || i == _local_player) {
            Log("Refusing peers mask %u: player %d is already in the game.\n", peers_mask, i);
            return false;
        }
    }
    for (int i = 0; i < _num_players; i++) {
        if (peers_mask & (1u << i)) continue;
        Log("Disconnecting endpoint: %u.\n", static_cast<unsigned>(i));
        _endpoints[static_cast<size_t>(i)]->Disconnect();
        _local_connect_status[i].set_disconnected(true);
    }
    return true;
}

// Leaves the synchronising state once nothing is left to wait for. With a manual start or player
// preferences it waits for the relay's start; otherwise it asks for that start itself when all are
// ready, and asks again on each call that gets this far until the start arrives.
void Peer2PeerBackend::CheckInitialSync() {
    if (!_initialized || !_synchronizing || _game_ended_by_error) return;
    if ((_manual_start || _use_player_prefs) && !_game_start_received) return;
    if (!_game_state_ready) return;
    for (int i = 0; i < _num_players; i++) {
        const UdpProtocol& endpoint = *_endpoints[static_cast<size_t>(i)];
        // Endpoints without a socket and disconnected players do not hold up the start; any other
        // endpoint must have finished its handshake.
        if (endpoint.udp() && !endpoint.IsRunning() && !_local_connect_status[i].disconnected()) return;
    }
    for (int i = 0; i < _num_spectators; i++)
        if (_spectators[i].udp() && !_spectators[i].IsRunning()) return;
    if (!_listener->is_ready_to_start()) return;
    if (_game_start_received) {
        // A late join sets _synchronizing again, so this point can be reached several times in a
        // game; the flag keeps the running event to the first time.
        if (!_running_event_sent) {
            _running_event_sent = true;
            RaiseEvent(Event(kEventRunning));
        }
        _synchronizing = false;
        return;
    }
    _relay->SendStartGameRequest(GetConnectedPeers());
}

int Peer2PeerBackend::StartGame() {
    if (_synchronizing && _relay) _relay->SendStartGameRequest(GetConnectedPeers());
    return kResultOk;
}

// Builds a mask with bit i set for player i: local player 0 and connected player 2 give 5. Before
// the game is sized there are no players and the mask is 0.
uint32_t Peer2PeerBackend::GetConnectedPeers() const {
    uint32_t mask = 0;
    for (int i = 0; i < _num_players; i++) {
        const UdpProtocol& endpoint = *_endpoints[static_cast<size_t>(i)];
        if (endpoint.local() || endpoint.connected()) mask |= 1u << i;
    }
    return mask;
}

// Makes a remote slot look as if nobody had played in it and restarts its handshake. It does so
// only while synchronising, because it throws away the player's input queue; in a running game it
// returns false and changes nothing.
bool Peer2PeerBackend::ResetRemotePlayer(int player) {
    if (!_synchronizing) return false;
    _sync.ResetQueue(player);
    ConnectStatus& status = _local_connect_status[player];
    status = ConnectStatus{};
    status.set_generation(-1);
    status.last_frame = -1;
    // Two players may join at the same frame. The pending join frame is erased only if no other
    // slot has it, or the remaining joiner would lose its entry.
    bool shared = false;
    for (int i = 0; i < kMaxPlayers; i++)
        if (i != player && _join_frames[i] == _join_frames[player]) shared = true;
    if (!shared) _pending_join_frames.erase(_join_frames[player]);
    _join_frames[player] = 0;
    for (auto& endpoint : _endpoints) endpoint->ResetPeerConnectStatus(player);
    UdpProtocol& endpoint = *_endpoints[static_cast<size_t>(player)];
    endpoint.Reset();
    endpoint.set_udp(&_udp);
    endpoint.Synchronize();
    return true;
}

void Peer2PeerBackend::OnJoinPlayer(const UdpRelayProtocol::Event& event) {
    const uint32_t player = event.u.join_player.player;
    const int frame = event.u.join_player.frame;
    if (!_initialized || player >= static_cast<uint32_t>(_num_players) || static_cast<int>(player) == _local_player) {
        Log("Refusing join of player %u: not a remote player of this game.\n", player);
        return;
    }
    const UdpProtocol& endpoint = *_endpoints[player];
    if (endpoint.connected() || endpoint.IsRunning()) {
        Log("Refusing join of player %u: it is already connected.\n", player);
        return;
    }
    // The join frame must lie ahead of the game: at frame 200 the earliest is 201. Frames already
    // reached were run without this player's inputs.
    if (frame <= _sync.GetFrameCount()) {
        Log("Refusing join of player %u at frame %d: the game is at frame %d.\n", player, frame, _sync.GetFrameCount());
        return;
    }
    JoinPlayer(static_cast<int>(player), frame);
}

void Peer2PeerBackend::JoinPlayer(int player, int frame) {
    // Must come first, since ResetRemotePlayer does nothing unless the game is synchronising. The
    // reset also clears the status and join frame, so the new values are set after it. Joining at
    // 300 sets the last frame to 299, making 300 the first input expected. The game pauses until
    // CheckInitialSync lets it go on.
    _synchronizing = true;
    ResetRemotePlayer(player);
    _local_connect_status[player].last_frame = frame - 1;
    _join_frames[player] = frame;
    _pending_join_frames.insert(frame);
    _sync.SetLastAddedFrame(player, frame - 1);
    _endpoints[static_cast<size_t>(player)]->SetStartState(frame);
}

// Answers the waiting state requests in ascending order of frame. If the lowest is not saved yet,
// the later ones are not either, so all stay queued for another call. A request that fails for any
// other reason is logged and removed, so that it cannot block those behind it.
void Peer2PeerBackend::SendGameState() {
    while (!_state_requests.empty()) {
        const int frame = *_state_requests.begin();
        if (_sync.GetLastSavedFrameNumber() < frame) return;
        uint32_t checksum = 0;
        if (!_sync.TryGetChecksum(frame, checksum) || !_sync.GetSavedState(frame).state) {
            Log("Refusing a state request for frame %d: its saved state is gone.\n", frame);
            _state_requests.erase(_state_requests.begin());
            continue;
        }
        const Sync::SavedFrame& saved = _sync.GetSavedState(frame);
        unsigned char* compressed = nullptr;
        unsigned compressed_size = 0;
        if (!_listener->compress_game_state(saved.state, static_cast<unsigned>(saved.state_size), compressed,
                                            compressed_size)) {
            Log("Could not compress the state of frame %d.\n", frame);
        } else if (compressed_size > static_cast<unsigned>(kMaxSentGameStateBytes)) {
            Log("Refusing to send the state of frame %d: %u bytes compressed is more than a transfer holds.\n", frame,
                compressed_size);
        } else {
            _relay->SendGameState(frame, saved.generation, compressed, static_cast<int>(compressed_size), true);
        }
        // Reached on success and on failure, so the listener's free_buffer has to accept a null
        // pointer when compression produced nothing.
        _listener->free_buffer(compressed);
        _state_requests.erase(_state_requests.begin());
    }
}

// Installs a state sent by the relay, which also lets a late joiner start. Only the current frame
// and the one before it are accepted: at frame 100, states of 99 and 100 pass, 98 is ignored as
// old and 101 is refused.
void Peer2PeerBackend::OnGameState(UdpRelayProtocol::Event& event) {
    const auto& info = event.u.game_state;
    const int current = _sync.GetFrameCount();
    if (!_initialized) {
        Log("Refusing a game state before the game is sized.\n");
        return;
    }
    if (info.frame < current - 1) {
        Log("Ignoring the game state of frame %d: the game is at frame %d.\n", info.frame, current);
        return;
    }
    // A generation is numbered by the frame at which it began, so it cannot be later than the
    // frame of its state.
    if (info.frame > current || info.generation < 0 || info.generation > info.frame || event.data.empty() ||
        event.data.size() > static_cast<size_t>(kMaxReceivedGameStateBytes)) {
        Log("Refusing the game state of frame %d, generation %d, %u bytes.\n", info.frame, info.generation,
            static_cast<unsigned>(event.data.size()));
        return;
    }
    bool installed = false;
    if (info.is_compressed == 1) {
        unsigned char* state = nullptr;
        unsigned size = 0;
        if (_listener->decompress_game_state(event.data.data(), static_cast<unsigned>(event.data.size()), state,
                                             size) &&
            size <= static_cast<unsigned>(INT32_MAX))
            installed = _sync.SetSavedState(info.generation, info.frame, state, static_cast<int>(size));
        _listener->free_buffer(state);
    } else {
        installed =
            _sync.SetSavedState(info.generation, info.frame, event.data.data(), static_cast<int>(event.data.size()));
    }
    if (!installed) {
        EndGameWithError("The game state received from the relay could not be installed.");
        return;
    }
    // Set only after the state is installed, because CheckInitialSync may start the game from then
    // on. The generation, the simulation and every player's last added generation are then brought
    // in line with the installed frame.
    _game_state_ready = true;
    StartGeneration(info.generation);
    _sync.AdjustSimulation(info.frame);
    for (int i = 0; i < _num_players; i++) _sync.SetLastAddedGenerationForFrame(i, info.generation, info.frame);
}

// Reports at most one checksum per call, and only for a frame that is both confirmed and saved,
// since a predicted frame may still change. The schedule moves on even when the checksum cannot be
// read, so one lost frame does not stop later reports.
void Peer2PeerBackend::ReportChecksum(int confirmed_frame) {
    const int report = _next_checksum_report_frame;
    if (!_report_checksum || report > confirmed_frame || _sync.GetLastSavedFrameNumber() < report) return;
    uint32_t checksum = 0;
    if (_sync.TryGetChecksum(report, checksum)) {
        Log("Report checksum of confirmed frame: %i, checksum: %i.\n", report, static_cast<int>(checksum));
        _relay->SendChecksumReport(report, static_cast<int>(checksum));
    }
    // In generation 0, frames 0 to 10 are reported one by one, as 9 is still below 10 and leads to
    // 10. From 10 the division gives 10 / 60 * 60 + 60 = 60, then 120, so peers with different
    // start frames meet on the same multiples of 60.
    if (report < _sync.GetGeneration() + kChecksumEveryFrameCount)
        _next_checksum_report_frame = report + 1;
    else
        _next_checksum_report_frame =
            report / kChecksumReportInterval * kChecksumReportInterval + kChecksumReportInterval;
}

// Returns kResultOk even when there is no relay yet and the message is dropped.
int Peer2PeerBackend::SendChatMsg(const char* text, int to) {
    if (_relay) _relay->SendChatMsg(text, to);
    return kResultOk;
}

int Peer2PeerBackend::SetPlayerPrefs(char* data, unsigned size) {
    if (!_use_player_prefs) return kResultInvalidRequest;
    // Preferences matter only before the game runs; later calls succeed without sending anything,
    // and their size is not checked.
    if (!_synchronizing) return kResultOk;
    if (size > static_cast<unsigned>(kPlayerPrefsMaxBytes)) return kResultPrefsTooLarge;
    if (_relay) _relay->SetPlayerPrefs(reinterpret_cast<const uint8_t*>(data), size);
    return kResultOk;
}

int Peer2PeerBackend::SetPlayerToken(const char* token) {
    return _relay ? _relay->SetPlayerToken(token) : kResultNetworkError;
}

}  // namespace Rollback
