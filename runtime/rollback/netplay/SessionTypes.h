// The records a session and its backends share with the game: result codes,
// the player record given to add_player, network and session statistics, and
// the Event record every backend reports through the listener.
#pragma once

#include <cstdint>
#include <vector>

namespace Rollback {

// Every Session operation returns one of these (signed 32-bit; 0 is success).
enum ResultCode : int32_t {
    kResultOk = 0,
    kResultGeneralFailure = -1,
    kResultNoSession = 1,
    kResultPlayerOutOfRange = 3,
    kResultPredictionThreshold = 4,
    kResultUnsupported = 5,
    kResultNotSynchronized = 6,
    kResultInRollback = 7,
    kResultPlayerDisconnected = 9,
    kResultTooManySpectators = 10,
    kResultInvalidRequest = 11,
    kResultSyncRefused = 12,
    kResultInvalidPlayerToken = 13,
    kResultPrefsTooLarge = 14,
    // A session's socket could not be opened, or the address it was given
    // does not parse (or names a port outside 0-65535): the game learns at
    // once that it cannot reach its peers, instead of running on a dead socket.
    kResultNetworkError = 15,
};

// Longest texts and data carried by events.
constexpr int kEventTextBytes = 256;
constexpr int kChatMessageBytes = 128;
constexpr int kPlayerPrefsMaxBytes = 800;
// A spectator of the peer-to-peer backend is reported as this plus its index.
constexpr int kSpectatorPlayerBase = 1000;

enum PlayerType : int32_t {
    kPlayerLocal = 0,
    kPlayerRemote = 1,
    kPlayerSpectator = 2,
};

struct Player {
    int32_t type = kPlayerLocal;
    int32_t player_num = 0;  // counted from 1; not used for spectators
    uint32_t ip = 0;         // IPv4 address in network byte order
    uint16_t port = 0;       // host byte order
};

struct NetworkStats {
    int32_t send_queue_len = 0;
    int32_t recv_queue_len = 0;
    int32_t ping = 0;
    int32_t kbps_sent = 0;
    int32_t local_frame_advantage = 0;
};

struct PeerStats {
    int32_t player = 0;
    int32_t frame_advantage = 0;
    int32_t ping = 0;
    int32_t remote_fps = 0;
    int32_t remote_frame_delay = 0;
};

// The session's statistics, refreshed by the backend on every idle.
struct Stats {
    int32_t kbps_sent = 0;
    int32_t kbps_received = 0;
    int32_t packets_sent = 0;
    int32_t packets_received = 0;
    int32_t fps = 0;
    int32_t rollback_frames = 0;
    int32_t frame_delay = 0;
    int32_t frames_waited = 0;
    int32_t rejected_inputs = 0;
    int32_t relay_ping = 0;
    int32_t local_player = -1;
    int32_t num_peers = 0;
    int32_t state_instance_bytes = 0;
    int32_t state_instance_count = 0;
    std::vector<PeerStats> peers;  // num_peers of them, in player order
};

enum EventCode : int32_t {
    kEventConnectedToPeer = 1000,
    kEventSynchronizingWithPeer = 1001,
    kEventSynchronizedWithPeer = 1002,
    kEventRunning = 1003,
    kEventDisconnectedFromPeer = 1004,
    kEventTimeSync = 1005,
    kEventConnectionInterrupted = 1006,
    kEventConnectionResumed = 1007,
    kEventGameFull = 1008,
    kEventGameInfo = 1009,
    kEventConnectionRejected = 1010,
    kEventProtocolVersionUnsupported = 1011,
    kEventGameEnded = 1012,
    kEventChatMessage = 1013,
    kEventPlayerPrefs = 1014,
    kEventHighLatency = 1015,
    kEventPlayerJoined = 1016,
};

// What a backend tells the game; the listener must not keep a pointer to it.
// Player indices count from 0. Only the member of the code is meaningful.
struct Event {
    EventCode code = kEventRunning;
    union {
        struct {
            int32_t player;
        } connected;  // kEventConnectedToPeer
        struct {
            int32_t player;
            int32_t count;  // round trips done
            int32_t total;  // round trips needed
        } synchronizing;
        struct {
            int32_t player;
        } synchronized;
        struct {
            int32_t player;
        } disconnected;
        struct {
            int32_t frames_ahead;
        } timesync;
        struct {
            int32_t player;
            int32_t disconnect_timeout;  // milliseconds left before the disconnect
        } connection_interrupted;
        struct {
            int32_t player;
        } connection_resumed;
        struct {
            int32_t player;  // the local player
            int32_t num_players;
            int32_t start_frame;  // negative when joining at the start
        } game_info;
        struct {
            uint8_t reason;
            char text[kEventTextBytes];  // the last byte is always NUL
        } protocol_version_unsupported;
        struct {
            char text[kEventTextBytes];  // the last byte is always NUL
        } game_ended;
        struct {
            int32_t from;
            int32_t to;  // -1: everyone
            char message[kChatMessageBytes];
        } chat;
        struct {
            int32_t player;
            uint32_t size;  // at most kPlayerPrefsMaxBytes
            uint8_t data[kPlayerPrefsMaxBytes];
        } player_prefs;
        struct {
            int32_t player;
            int32_t frame;
        } player_joined;
    } u{};

    Event() = default;
    explicit Event(EventCode event_code) : code(event_code) {}
};

}  // namespace Rollback
