// The backend of a real multiplayer game: one to four players, each with an
// endpoint that reaches its peer through the relay server, plus up to 32
// spectators fed the confirmed inputs directly. The relay sizes the game
// (which player this is, how many play), starts it once everybody is
// synchronised, lets players join a running game with a game state sent in
// parts, and collects frame checksums.
// Every frame the backend pumps the network, turns the protocols' events into
// session events, works out the confirmed frame (the last frame whose inputs
// every connected player has), hands it to the spectators and the
// synchroniser, adapts the input delay and recommends waits to the game.
// Invariants: the endpoints exist only once the relay has sized the game
// (_initialized), and their number is _num_players (1-4); while
// _synchronizing the game does not run (no input is taken or handed out).
// Nothing the relay or a peer sends can end the process: messages outside
// the data model are refused, or end the game with kEventGameEnded.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/rollback/netplay/Backend.h"
#include "runtime/rollback/netplay/ConnectStatus.h"
#include "runtime/rollback/netplay/SessionListener.h"
#include "runtime/rollback/netplay/Sync.h"
#include "runtime/rollback/netplay/network/Poll.h"
#include "runtime/rollback/netplay/network/Udp.h"
#include "runtime/rollback/netplay/network/UdpProtocol.h"
#include "runtime/rollback/netplay/network/UdpRelayProtocol.h"

namespace Rollback {

constexpr int kMaxSpectators = 32;
// Milliseconds of silence before a peer is dropped, and before the game is told.
constexpr int kDefaultDisconnectTimeoutMs = 5000;
constexpr int kDefaultDisconnectNotifyStartMs = 750;
// The confirmed frame before any player lowers it (not INT_MAX, which would
// mean "no player at all").
constexpr int kUnconfirmedFrame = 0xEFFFFFF;
// Every so many frames: the frame rate is sampled, the adaptive delay
// recomputed and a frame report sent, a wait recommended at most.
constexpr int kFrameRateSampleInterval = 30;
constexpr int kAdaptiveDelayInterval = 60;
constexpr int kFrameReportInterval = 60;
constexpr int kTimeSyncInterval = 240;
constexpr uint32_t kStatsIntervalMs = 500;
// Frames of a generation reported one by one, then one frame in this many.
constexpr int kChecksumEveryFrameCount = 10;
constexpr int kChecksumReportInterval = 60;
// The largest compressed state that travels: the relay protocol sends at most
// 255 parts of 1000 bytes, and the backend agrees with it.
constexpr int kMaxSentGameStateBytes = (kMaxSlices - 1) * kMaxGameStateSliceSize;
// The largest state accepted from the relay.
constexpr int kMaxReceivedGameStateBytes = kMaxSlices * kMaxGameStateSliceSize;

class Peer2PeerBackend : public Backend, public Udp::Callbacks {
public:
    // The game's frame rate, sampled every 30 frames: the mean of the last 10
    // samples, 60 until they are taken.
    class FrameRateCalculator {
    public:
        static constexpr int kSamples = 10;
        // A sample when frame moved on since the last call; an interval of
        // 0 ms has no rate and is skipped (its frame still becomes the last).
        void Add(int frame, uint32_t time);
        int GetAverage() const;

    private:
        int _count = 0;
        int _last_frame = -1;
        uint32_t _last_time = 0;
        int _samples[kSamples] = {60, 60, 60, 60, 60, 60, 60, 60, 60, 60};
    };

    // Nothing is sent until Start; relay_address is "host:port" (the relay
    // port used is relay_port).
    Peer2PeerBackend(SessionListener* listener, const char* game_name, int input_size, uint32_t relay_value,
                     const char* relay_address, uint16_t relay_port, int64_t relay_request_value, bool manual_start,
                     bool use_player_prefs);
    ~Peer2PeerBackend() override;
    Peer2PeerBackend(const Peer2PeerBackend&) = delete;
    Peer2PeerBackend& operator=(const Peer2PeerBackend&) = delete;

    // Opens the socket and parses the relay address: kResultOk, or
    // kResultNetworkError (nothing was sent and the backend is not to be used).
    int Start();

    int DoPoll() override;
    int AddPlayer(Player& player, int& handle) override;
    int AddLocalInput(int player, void* values, int size) override;
    int SyncInput(void* values, int size, int& disconnect_flags) override;
    int IncrementFrame() override;
    int DisconnectPlayer(int player) override;
    int GetNetworkStats(NetworkStats& stats, int player) override;
    int SetFrameDelay(int frames) override;
    int SetDisconnectTimeout(int ms) override;
    int SetDisconnectNotifyStart(int ms) override;
    int SetReportChecksum(bool report) override;
    int SyncOnFrame(bool start_generation) override;
    int StartGame() override;
    int SendChatMsg(const char* text, int to) override;
    int SetPlayerPrefs(char* data, unsigned size) override;
    int SetPlayerToken(const char* token) override;
    int SetExtraNetworkLatency(int ms) override;
    int GetLastConfirmedFrame() override;
    void UpdateStats(Stats& stats) override;

    void OnMsg(const sockaddr_in& from, const uint8_t* data, int len) override;
    void OnRelayMsg(const sockaddr_in& from, const UdpRelayMsg& msg, int len) override;

    // The relay-driven life of the game.
    void OnUdpRelayProtocolEvent(UdpRelayProtocol::Event& event);
    int CalculateAdaptiveFrameDelay() const;
    std::vector<bool> GetActivePlayers(int frame) const;
    uint32_t GetConnectedPeers() const;

    // What the tests read.
    bool synchronizing() const { return _synchronizing; }
    bool initialized() const { return _initialized; }
    int num_players() const { return _num_players; }
    int num_spectators() const { return _num_spectators; }
    int local_player() const { return _local_player; }
    bool adaptive_frame_delay() const { return _adaptive_frame_delay; }
    int next_checksum_report_frame() const { return _next_checksum_report_frame; }
    int join_frame(int player) const { return _join_frames[player]; }
    const ConnectStatus& local_connect_status(int player) const { return _local_connect_status[player]; }
    const std::set<int>& state_requests() const { return _state_requests; }
    bool game_state_ready() const { return _game_state_ready; }
    Sync& sync() { return _sync; }
    UdpRelayProtocol* relay() const { return _relay.get(); }
    UdpProtocol& endpoint(int player) { return *_endpoints[static_cast<size_t>(player)]; }
    uint16_t local_port() const { return _udp.port(); }
    const Udp& udp() const { return _udp; }

private:
    void AddRemotePlayer(uint32_t ip, uint16_t port, int queue);
    void AddSpectator(uint32_t ip, uint16_t port);
    void PollUdpProtocolEvents();
    void PollUdpRelayProtocolEvents();
    void OnUdpProtocolEvent(const UdpProtocol::Event& event, int player);
    void OnUdpProtocolPeerEvent(const UdpProtocol::Event& event, int queue);
    void OnUdpProtocolSpectatorEvent(const UdpProtocol::Event& event, int index);
    int Poll2Players(int current_frame);
    int PollNPlayers(int current_frame);
    void DisconnectPlayerQueue(int queue, int frame);
    void SendInputsToSpectators(int confirmed_frame);
    int GenerationOfFrame(int frame) const;
    void StartGeneration(int generation);
    void RaiseEvent(const Event& event);
    // Ends the game on the relay's word that cannot be followed: the game is
    // told with kEventGameEnded and the text.
    void EndGameWithError(const char* text);

    // The relay's side (the rest of the class).
    bool DelayedInit(uint32_t num_players, uint32_t local_player, uint32_t peers_mask);
    bool PurgeUnconnectedPeers(uint32_t peers_mask);
    void CheckInitialSync();
    bool ResetRemotePlayer(int player);
    void JoinPlayer(int player, int frame);
    void SendGameState();
    void ReportChecksum(int confirmed_frame);
    void OnConnected(const UdpRelayProtocol::Event& event);
    void OnJoinPlayer(const UdpRelayProtocol::Event& event);
    void OnGameState(UdpRelayProtocol::Event& event);

    SessionListener* _listener;
    // Before _sync, which keeps a pointer to it. Every endpoint sends it to
    // its peer with each input message.
    ConnectStatus _local_connect_status[kMaxPlayers];
    std::unique_ptr<UdpRelayProtocol> _relay;
    Poll _poll;
    Sync _sync;
    Udp _udp;
    std::vector<std::unique_ptr<UdpProtocol>> _endpoints;
    UdpProtocol _spectators[kMaxSpectators];
    int _num_spectators = 0;
    int _input_size;
    bool _synchronizing = true;
    bool _initialized = false;
    bool _running_event_sent = false;
    int _num_players = 0;
    int _next_recommended_sleep = 0;
    int _total_frames_waited = 0;
    int _next_spectator_frame = 0;
    int _next_checksum_report_frame = 0;
    bool _report_checksum = false;
    int _disconnect_timeout = kDefaultDisconnectTimeoutMs;
    int _disconnect_notify_start = kDefaultDisconnectNotifyStartMs;
    uint32_t _relay_value;
    std::string _relay_address_text;
    uint32_t _relay_address = 0;
    uint16_t _relay_port;
    struct {
        uint32_t time = 0;  // 0: no snapshot yet
        uint32_t packets_sent = 0;
        uint32_t packets_received = 0;
        uint32_t bytes_sent = 0;
        uint32_t bytes_received = 0;
    } _stats_snapshot;
    int _local_player = -1;
    int64_t _relay_request_value;
    bool _manual_start;
    bool _use_player_prefs;
    bool _game_start_received = false;
    bool _game_state_ready = true;
    bool _adaptive_frame_delay = false;
    FrameRateCalculator _frame_rate;
    std::set<int> _state_requests;
    int _join_frames[kMaxPlayers] = {};
    std::set<int> _pending_join_frames;
    // The frames at which generations began (0 always), so that an input
    // pushed to the spectators carries the generation of its frame.
    std::set<int> _generation_starts{0};
    // The relay events of one poll, taken one at a time into one record.
    UdpRelayProtocol::Event _relay_event;
    bool _game_ended_by_error = false;
};

}  // namespace Rollback
