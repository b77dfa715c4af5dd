// The netplay library's connection to one remote participant (a remote
// player, a spectator on a host, or the host on a spectator). It synchronises
// with the peer by a handshake of random numbers, streams the local inputs
// delta-encoded and resent until acknowledged, decodes the peer's inputs into
// Input events, exchanges the players' connection statuses, measures the
// round trip and the peer's frame rate and delay, keeps the line alive and
// notices silence. Its timed work runs in OnLoopPoll; the owner drains its
// events with GetEvent each poll.
// A datagram is taken only from the peer's address and port (the relay's,
// when the session plays through a relay), and only whole, sound messages are
// handled: nothing a peer sends can stop the process or be read out of bounds.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <memory>

#include "runtime/rollback/netplay/ConnectStatus.h"
#include "runtime/rollback/netplay/GameInput.h"
#include "runtime/rollback/netplay/TimeSync.h"
#include "runtime/rollback/netplay/network/Poll.h"
#include "runtime/rollback/netplay/network/Udp.h"
#include "runtime/rollback/netplay/network/UdpMsg.h"

namespace Rollback {

struct NetworkStats;

// Round trips of the handshake.
constexpr int NUM_SYNC_PACKETS = 5;
constexpr uint32_t kSyncRetryIntervalMs = 2000;
constexpr uint32_t kRunningRetryIntervalMs = 200;
constexpr uint32_t kKeepAliveIntervalMs = 200;
constexpr uint32_t kQualityReportIntervalMs = 1000;
constexpr uint32_t kNetworkStatsIntervalMs = 1000;
constexpr uint32_t kShutdownTimerMs = 5000;
// A sequence number further than this behind the last one is older.
constexpr uint16_t kMaxSequenceDistance = 0x8000;
// The UDP and IP headers counted per datagram in the bandwidth figures.
constexpr int kUdpHeaderSize = 28;
constexpr int kDefaultFrameRate = 60;

class UdpProtocol : public IPollSink {
public:
    struct Event {
        enum Type : uint32_t {
            Connected = 0,
            Synchronizing = 1,
            Synchronized = 2,
            Input = 3,
            Disconnected = 4,
            NetworkInterrupted = 5,
            NetworkResumed = 6,
        };
        Type type = Connected;
        GameInput input;             // Input
        int total = 0;               // Synchronizing: round trips needed
        int count = 0;               // Synchronizing: round trips done
        int disconnect_timeout = 0;  // NetworkInterrupted: milliseconds left

        Event() = default;
        explicit Event(Type t) : type(t) {}
    };

    enum State : int {
        Syncing = 0,
        Synchronized = 1,  // never entered
        Running = 2,
        Disconnected = 3,
    };

    UdpProtocol();
    ~UdpProtocol() override;
    UdpProtocol(const UdpProtocol&) = delete;
    UdpProtocol& operator=(const UdpProtocol&) = delete;

    // ip in network byte order, port in host byte order. local_connect_status
    // (kMaxPlayers entries) and join_frames (kMaxPlayers frames) belong to
    // the owner and may be null.
    void Init(Udp* udp, Poll* poll, int queue, uint32_t ip, uint16_t port, const ConnectStatus* local_connect_status,
              const int* join_frames, uint32_t relay_value);
    void Synchronize();
    void SendInput(const GameInput& input);
    void SendInputAck();
    // Whether this protocol serves a datagram from that source.
    bool HandlesMsg(const sockaddr_in& from, const uint8_t* data, int len) const;
    // A datagram this protocol serves: parsed, then handled now or, with an
    // artificial latency, when it is due. A malformed datagram is dropped.
    void OnMsg(const uint8_t* data, int len);
    bool GetEvent(Event& event);
    void Disconnect();
    void Reset();
    void ResetPeerConnectStatus(int player);
    void SetStartState(int start_frame);
    bool GetPeerConnectStatus(int player, int& last_frame) const;
    void GetNetworkStats(NetworkStats& stats) const;
    void SetLocalFrameDelay(int local_frame, int delay);
    int RecommendFrameDelay();
    void OnNewGeneration(int generation);
    void SetDisconnectTimeout(int ms) { _disconnect_timeout = ms; }
    void SetDisconnectNotifyStart(int ms) { _disconnect_notify_start = ms; }
    void DropAckedInputs(int generation, int frame);
    void SendSyncRequest();
    void UpdateNetworkStats();
    int GetJitter() const;
    bool OnLoopPoll() override;

    // What the owner reads and writes directly.
    State current_state() const { return _current_state; }
    bool IsRunning() const { return _current_state == Running; }
    bool IsSynchronized() const { return _current_state == Running; }
    bool IsInitialized() const { return _udp != nullptr; }
    bool connected() const { return _connected; }
    int start_frame() const { return _start_frame; }
    bool local() const { return _local; }
    void set_local(bool local) { _local = local; }
    int remote_frame_delay() const { return _remote_frame_delay; }
    int round_trip_time() const { return _round_trip_time; }
    int local_frame_advantage() const { return _local_frame_advantage; }
    int remote_frame_rate() const { return _remote_frame_rate; }
    int local_frame_rate() const { return _local_frame_rate; }
    void set_local_frame_rate(int fps) { _local_frame_rate = fps; }
    void set_send_latency(int ms) { _send_latency = ms; }
    int send_latency() const { return _send_latency; }
    Udp* udp() const { return _udp; }
    void clear_udp() { _udp = nullptr; }
    size_t pending_output_size() const { return _pending_output.size(); }
    const GameInput& last_acked_input() const { return _last_acked_input; }
    uint16_t magic_number() const { return _magic_number; }
    int queue() const { return _queue; }

private:
    struct QueueEntry {
        uint32_t queue_time = 0;
        sockaddr_in dest_addr{};
        std::unique_ptr<UdpMsg> msg;
    };

    void SendMsg(std::unique_ptr<UdpMsg> msg);
    void SendPendingOutput();
    void PumpSendQueue();
    void PumpReceiveQueue();
    void SendDatagram(UdpMsg& msg, const sockaddr_in& dest);
    void HandleMsg(const UdpMsg& msg);
    void QueueEvent(const Event& event);
    void LogEvent(const char* text, const Event& event) const;
    void LogMsg(const char* text, const UdpMsg& msg) const;
    void ClearSendQueue();
    void ClearReceiveQueue();
    uint16_t NewRandom() const;

    bool OnInvalid(const UdpMsg& msg);
    bool OnSyncRequest(const UdpMsg& msg);
    bool OnSyncReply(const UdpMsg& msg);
    bool OnInput(const UdpMsg& msg);
    bool OnInputAck(const UdpMsg& msg);
    bool OnQualityReport(const UdpMsg& msg);
    bool OnQualityReply(const UdpMsg& msg);
    bool OnKeepAlive(const UdpMsg& msg);
    void MergeConnectStatus(const UdpMsg::InputPayload& input);
    // Decodes the message's inputs against a copy of the last received one,
    // collecting the new ones; the reason the message breaks the protocol
    // (nothing is then changed), or null.
    const char* DecodeInputs(const UdpMsg::InputPayload& input, GameInput& last, std::deque<GameInput>& decoded) const;

    Udp* _udp = nullptr;
    sockaddr_in _peer_addr{};
    uint16_t _magic_number = 0;
    int _queue = -1;
    bool _local = false;
    uint16_t _remote_magic_number = 0;
    bool _connected = false;
    int _start_frame = -1;
    int _send_latency = 0;
    int _oop_percent = 0;
    struct {
        uint32_t send_time = 0;
        sockaddr_in dest_addr{};
        std::unique_ptr<UdpMsg> msg;
    } _oo_packet;
    std::deque<QueueEntry> _send_queue;
    std::deque<QueueEntry> _receive_queue;
    int _round_trip_time = 0;
    int _packets_sent = 0;
    int _bytes_sent = 0;
    int _kbps_sent = 0;
    uint32_t _stats_start_time = 0;
    const ConnectStatus* _local_connect_status = nullptr;
    ConnectStatus _peer_connect_status[kMaxPlayers];
    const int* _join_frames = nullptr;
    State _current_state = Syncing;
    struct {
        int roundtrips_remaining = NUM_SYNC_PACKETS;
        uint16_t random = 0;
        bool sync_request_seen = false;
    } _sync_state;
    struct {
        uint32_t last_quality_report_time = 0;
        uint32_t last_network_stats_interval = 0;
        uint32_t last_input_packet_recv_time = 0;
    } _running_state;
    int _local_frame_advantage = 0;
    int _local_frame_rate = kDefaultFrameRate;
    int _remote_frame_rate = kDefaultFrameRate;
    int _local_frame_delay = 0;
    int _remote_frame_delay = 0;
    std::deque<GameInput> _pending_output;
    GameInput _last_received_input;
    uint32_t _last_new_input_time = 0;
    GameInput _last_sent_input;
    GameInput _last_acked_input;
    uint32_t _last_send_time = 0;
    uint32_t _last_recv_time = 0;
    uint32_t _sync_request_time = 0;
    uint32_t _shutdown_timeout = 0;
    bool _disconnect_event_sent = false;
    int _disconnect_timeout = 0;
    int _disconnect_notify_start = 0;
    bool _disconnect_notify_sent = false;
    uint16_t _next_send_seq = 0;
    uint16_t _next_recv_seq = 0;
    TimeSync _timesync;
    std::deque<Event> _event_queue;
    uint32_t _relay_value = 0;
};

}  // namespace Rollback
