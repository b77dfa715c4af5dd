// The client side of the conversation with the relay server. It connects
// (three timed ping round trips, then request-info with the measured round
// trip), keeps measuring the round trip, sends reliable messages numbered and
// resent on every poll until acknowledged (chat spaced 100 ms apart), sends
// the few unreliable ones at once, puts chat, preferences and the start of
// the game into their sender's order, splits a game state into parts of 1000
// bytes and reassembles one, and turns what the server says into events the
// backend takes with GetEvent. It can delay all it sends and receives by a
// simulated extra latency.
// Only datagrams from the relay's address and port are handed to it. A game
// state is built only from the bytes that arrived, part by part in its place;
// a damaged part is dropped, a resent part of the state last delivered is
// dropped as a repeat, and a part of another frame ends the transfer under
// way as failed, so nothing the relay sends can overflow a buffer or stop
// the process.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "runtime/rollback/netplay/AddressParsing.h"
#include "runtime/rollback/netplay/network/Poll.h"
#include "runtime/rollback/netplay/network/Udp.h"
#include "runtime/rollback/netplay/network/UdpRelayMsg.h"

namespace Rollback {

struct NetworkStats;

// Pings answered before request-info is sent.
constexpr uint32_t kRelayConnectPings = 3;
constexpr uint32_t kRelayPingTimeoutMs = 2000;
constexpr uint32_t kRelayPingIntervalMs = 1000;
constexpr uint32_t kRelayChatSpacingMs = 100;
constexpr int kRoundTripSamples = 10;

class UdpRelayProtocol : public IPollSink {
public:
    enum State : int {
        kNotConnected = 0,
        kBetweenPings = 1,
        kPingOutstanding = 2,
        kInfoRequested = 3,
        kAnswered = 4,
    };

    struct Event {
        enum Type : uint32_t {
            kConnected = 0,
            kConnectionRejected = 1,
            kGameFull = 2,
            kStartGame = 3,
            kEndGame = 4,
            kNotSupportedProtocolVersion = 5,
            kChatMsg = 6,
            kPlayerPrefs = 7,
            kHighLatency = 8,
            kDropPlayer = 9,
            kJoinPlayer = 10,
            kStateRequest = 11,
            kGameState = 12,
            // A game-state transfer that cannot complete: a part of another
            // frame arrived, or the state has too many parts.
            kGameStateFailed = 13,
        };

        Type type = kConnected;
        union {
            struct {
                uint32_t room_size;
                uint32_t you;
                int32_t frame;
                uint32_t peers;
            } connected;
            struct {
                uint32_t peers;
                uint32_t ordering;
            } start_game;
            struct {
                char message[kRelayTextBytes];
            } end_game;
            struct {
                uint8_t reason;
                char message[kRelayTextBytes];  // the last byte is always NUL
            } not_supported;
            struct {
                uint32_t source;
                uint32_t destination;
                uint32_t ordering;
                char text[kRelayChatBytes];
            } chat;
            struct {
                uint32_t player;
                uint32_t length;  // at most 800
                uint32_t ordering;
                uint8_t data[kRelayPrefsBytes];
            } player_prefs;
            struct {
                uint32_t player;
            } drop_player;
            struct {
                uint32_t player;
                int32_t frame;
            } join_player;
            struct {
                int32_t frame;
            } state_request;
            struct {
                uint8_t is_compressed;
                uint32_t length;
                int32_t frame;
                int32_t generation;
            } game_state;
            struct {
                int32_t frame;          // the transfer that failed
                int32_t refused_frame;  // the frame of the part that ended it
            } game_state_failed;
        } u{};
        // kGameState: the whole state, length bytes.
        std::vector<uint8_t> data;

        Event() = default;
        explicit Event(Type t) : type(t) {}
        // The place in the ordering buffer: the ordering number of chat,
        // preferences and start-game, 0 for anything else.
        uint32_t ordering_key() const;
    };

    // relay_ip in network byte order, relay_port in host byte order.
    UdpRelayProtocol(Udp* udp, uint32_t relay_value, uint32_t relay_ip, uint16_t relay_port,
                     int64_t relay_request_value, bool use_player_prefs);
    ~UdpRelayProtocol() override = default;
    UdpRelayProtocol(const UdpRelayProtocol&) = delete;
    UdpRelayProtocol& operator=(const UdpRelayProtocol&) = delete;

    // kResultOk with the token's 16 bytes stored, or kResultInvalidPlayerToken
    // keeping the token there was.
    int SetPlayerToken(const char* text);
    bool OnLoopPoll() override;
    bool HandlesMsg(const sockaddr_in& from) const;
    // A message from the relay; valid only during the call.
    void OnMsg(const UdpRelayMsg& msg);
    // Moves the oldest event into event; false (event untouched) when none.
    bool GetEvent(Event& event);
    void GetNetworkStats(NetworkStats& stats) const;
    void UpdateNetworkStats();

    void SendStartGameRequest(uint32_t peers);
    void SendChecksumReport(int frame, int checksum);
    void SendPlayerDropped(int player);
    void SendFrameReport(int frame);
    // The state in parts of at most 1000 bytes; false (nothing sent) for a
    // state of 256 parts or more. A length of 0 sends nothing.
    bool SendGameState(int frame, int generation, const uint8_t* data, int length, bool is_compressed);
    void SendChatMsg(const char* text, int destination);
    void SetPlayerPrefs(const uint8_t* data, uint32_t length);
    void SendRoomInfoRequest();
    void SendPing();
    void SendReliableMsg(std::unique_ptr<UdpRelayMsg> msg);
    void SendUnreliableMsg(std::unique_ptr<UdpRelayMsg> msg);
    void SendMsgAck(uint32_t id);
    void ClearSendQueue() { _msg_by_id.clear(); }
    void ClearReceiveQueue() { _receive_queue.clear(); }

    void SetExtraLatency(int ms) { _extra_latency = ms; }
    int extra_latency() const { return _extra_latency; }
    State state() const { return _state; }
    float average_round_trip() const { return _avg_rtt; }
    uint32_t ping_count() const { return _ping_count; }
    size_t send_queue_size() const { return _msg_by_id.size(); }
    bool transfer_in_progress() const { return _waiting_game_state_frame != -1; }
    static const char* GetEventName(Event::Type type);

private:
    struct MsgEntry {
        uint32_t time = 0;
        std::unique_ptr<UdpRelayMsg> msg;
        bool once = false;  // an unreliable message held for the extra latency
    };

    // now + a fresh delay of the extra latency: (L + rand mod L) * 2 / 3.
    uint32_t DelayedTime(uint32_t now) const;
    void Queue(std::unique_ptr<UdpRelayMsg> msg, bool once);
    void SendNow(const UdpRelayMsg& msg);
    void ProcessSendQueue();
    void ProcessReceiveQueue();
    void HandleMsg(const UdpRelayMsg& msg);
    bool HandleReliableMsg(const UdpRelayMsg& msg);
    bool HandleUnreliableMsg(const UdpRelayMsg& msg);
    void OnMsgAck(uint32_t id);
    void OnPong(uint32_t time);
    void OnStateResponse(const UdpRelayMsg& msg);
    void ResetTransfer();
    void QueueEvent(Event event);
    void ProcessOrderingBuffer();
    void LogMsg(const char* word, const UdpRelayMsg& msg) const;
    void LogEvent(const char* word, const Event& event) const;

    Udp* _udp;
    uint32_t _relay_value;
    sockaddr_in _relay_addr{};
    int64_t _relay_request_value;
    bool _use_player_prefs;
    PlayerToken _player_token{};
    uint32_t _next_message_id = 0;
    uint32_t _expected_chat_ordering = 0;
    uint32_t _expected_prefs_ordering = 0;
    uint32_t _next_chat_ordering = 0;
    uint32_t _next_prefs_ordering = 0;
    uint32_t _last_chat_send_time = 0;
    State _state = kNotConnected;
    std::map<uint32_t, MsgEntry> _msg_by_id;
    std::deque<MsgEntry> _receive_queue;
    std::deque<Event> _events;
    std::vector<std::pair<uint64_t, Event>> _ordering_buffer;  // arrival number, event
    uint64_t _ordering_arrivals = 0;
    uint32_t _last_ping_time = 0;
    uint32_t _ping_count = 0;
    uint32_t _pong_count_while_connecting = 0;
    uint32_t _rtt_count = 0;
    int64_t _rtt_sum = 0;
    float _avg_rtt = 0.0f;
    int32_t _rtt_samples[kRoundTripSamples] = {};
    int _extra_latency = 0;
    // The transfer under way: its frame (-1: none), the parts still
    // outstanding, and the state laid out part by part.
    int _waiting_game_state_frame = -1;
    int _transfer_part_count = 0;
    std::vector<bool> _parts_outstanding;
    int _parts_received = 0;
    std::vector<uint8_t> _transfer_data;
    // The frame of the last state delivered (-1: none yet); its parts are
    // repeats from then on.
    int _completed_game_state_frame = -1;
    uint32_t _packets_sent = 0;
    uint32_t _bytes_sent = 0;
    uint32_t _bandwidth = 0;
    uint32_t _stats_start_time = 0;
};

}  // namespace Rollback
