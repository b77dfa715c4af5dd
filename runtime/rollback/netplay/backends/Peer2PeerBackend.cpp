/*
 * Runs a rollback session between players who meet through a relay, with spectators fed from the
 * confirmed inputs. Start opens the socket and creates the relay protocol; until the relay has
 * answered, DoPoll only pumps the network. After that each DoPoll drains relay and peer events,
 * lets the synchroniser correct the simulation and works out the newest frame confirmed for the
 * players still connected. The game's frame goes through AddLocalInput, SyncInput and
 * IncrementFrame, and the last of these polls again. _local_connect_status ties the parts
 * together: per queue it holds the generation, the last frame received and whether the player has
 * left.
 */
#include "runtime/rollback/netplay/backends/Peer2PeerBackend.h"

#include <arpa/inet.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

#include "runtime/rollback/netplay/AddressParsing.h"
#include "runtime/rollback/netplay/Log.h"
#include "runtime/rollback/netplay/RollbackPlatform.h"

namespace Rollback {
namespace {

constexpr int kMsPerSecond = 1000;
constexpr int kFramesPerSecond = 60;
constexpr int kBitsPerByte = 8;

}  // namespace

// Each accepted call closes an interval and turns it into one sample in a ring of kSamples. From
// frame 100 to 160 in 1000 ms gives 60 * 1000 / 1000 = 60 frames per second.
void Peer2PeerBackend::FrameRateCalculator::Add(int frame, uint32_t time) {
    // A frame number that repeats or goes back is ignored, so the frame difference below is always
    // positive.
    if (frame <= _last_frame) return;
    // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps around to
    // 0.
    const uint32_t elapsed = time - _last_time;
    // While _last_frame is negative there is no earlier point to measure from, and an elapsed time
    // of 0 would divide by zero. Both cases still move the starting point on below.
    if (_last_frame >= 0 && elapsed != 0) {
        const double rate = static_cast<double>(frame - _last_frame) * kMsPerSecond / static_cast<double>(elapsed);
        _samples[_count % kSamples] = static_cast<int>(std::lround(rate));
        _count++;
    }
    _last_frame = frame;
    _last_time = time;
}

int Peer2PeerBackend::FrameRateCalculator::GetAverage() const {
    double sum = 0;
    for (int sample : _samples) sum += sample;
    return static_cast<int>(std::lround(sum / kSamples));
}

// A null relay_address is turned into an empty text because building a std::string from a null
// pointer is undefined. The address is not parsed until Start, which can report a failure.
Peer2PeerBackend::Peer2PeerBackend(SessionListener* listener, const char*, int input_size, uint32_t relay_value,
                                   const char* relay_address, uint16_t relay_port, int64_t relay_request_value,
                                   bool manual_start, bool use_player_prefs)
    : _listener(listener),
      _sync(_local_connect_status),
      _input_size(input_size),
      _relay_value(relay_value),
      _relay_address_text(relay_address ? relay_address : ""),
      _relay_port(relay_port),
      _relay_request_value(relay_request_value),
      _manual_start(manual_start),
      _use_player_prefs(use_player_prefs) {}

Peer2PeerBackend::~Peer2PeerBackend() = default;

// _relay is created last, so after a failed first Start it is still null and DoPoll does nothing.
int Peer2PeerBackend::Start() {
    if (!_udp.InitSocket(0, &_poll, this)) return kResultNetworkError;
    // ParseAddress also yields a port, but it is not used: the relay is reached at the _relay_port
    // given to the constructor.
    uint16_t parsed_port = 0;
    if (!ParseAddress(_relay_address_text.c_str(), _relay_address, parsed_port)) {
        // Going on would send the game's traffic to whatever the parser left.
        Log("Failed to parse relay address %s\n", _relay_address_text.c_str());
        return kResultNetworkError;
    }
    _relay = std::make_unique<UdpRelayProtocol>(&_udp, _relay_value, _relay_address, _relay_port, _relay_request_value,
                                                _use_player_prefs);
    // Until the relay answers, DoPoll does nothing but pump _poll, so the relay protocol must be
    // registered there to make progress.
    _poll.RegisterLoop(_relay.get());
    return kResultOk;
}

void Peer2PeerBackend::RaiseEvent(const Event& event) { _listener->on_event(event); }

// Players are numbered from 1 and handles from 0, so player 2 gets handle 1, which is also the
// index of its endpoint and input queue. A spectator gets no handle: the caller's variable is left
// as it was.
int Peer2PeerBackend::AddPlayer(Player& player, int& handle) {
    if (player.type == kPlayerSpectator) {
        if (_num_spectators >= kMaxSpectators) return kResultTooManySpectators;
        // Spectators can join only while the session is still synchronizing.
        if (!_synchronizing) return kResultInvalidRequest;
        AddSpectator(player.ip, player.port);
        return kResultOk;
    }
    if (player.player_num < 1 || player.player_num > _num_players) return kResultPlayerOutOfRange;
    handle = player.player_num - 1;
    if (player.type == kPlayerRemote) {
        AddRemotePlayer(player.ip, player.port, handle);
    } else {
        _local_player = handle;
        // The local player's endpoint is only marked as local; it is not initialised with the
        // socket here, unlike a remote player's.
        _endpoints[static_cast<size_t>(handle)]->set_local(true);
    }
    return kResultOk;
}

// Adding a remote player puts the whole session back into synchronizing, and AddLocalInput and
// SyncInput are refused until that ends. The stored timeouts are applied before Synchronize starts
// the exchange.
void Peer2PeerBackend::AddRemotePlayer(uint32_t ip, uint16_t port, int queue) {
    _synchronizing = true;
    UdpProtocol& endpoint = *_endpoints[static_cast<size_t>(queue)];
    endpoint.Init(&_udp, &_poll, queue, ip, port, _local_connect_status, _join_frames, _relay_value);
    endpoint.SetDisconnectTimeout(_disconnect_timeout);
    endpoint.SetDisconnectNotifyStart(_disconnect_notify_start);
    endpoint.Synchronize();
}

void Peer2PeerBackend::AddSpectator(uint32_t ip, uint16_t port) {
    // The old count is the new index, so the first spectator takes slot 0 and the player number
    // kSpectatorPlayerBase. AddPlayer has already checked that a slot is free.
    const int index = _num_spectators++;
    UdpProtocol& spectator = _spectators[index];
    // A spectator is reached directly at its own address, not through the
    // relay, so its datagrams are claimed by their source alone (relay value
    // 0): the relay's rewriting of byte 0 never applies to them.
    spectator.Init(&_udp, &_poll, kSpectatorPlayerBase + index, ip, port, _local_connect_status, _join_frames, 0);
    spectator.SetDisconnectTimeout(_disconnect_timeout);
    spectator.SetDisconnectNotifyStart(_disconnect_notify_start);
    spectator.Synchronize();
}

// Called by the game and again by IncrementFrame at the end of each frame. The steps depend on
// their order: events first, so that new inputs and disconnects are known, then the simulation
// check, then the confirmed frame, then the wait advice.
int Peer2PeerBackend::DoPoll() {
    if (!_relay) return kResultOk;
    if (_relay->state() != UdpRelayProtocol::kAnswered) {
        _poll.Pump();
        return kResultOk;
    }
    // IncrementFrame calls DoPoll, so a frame replayed during a rollback comes through here too.
    // It must not pump the network or start another simulation check in the middle of the replay.
    if (_sync.InRollback()) return kResultOk;
    _poll.Pump();
    PollUdpRelayProtocolEvents();
    PollUdpProtocolEvents();
    // Nothing below applies before the session is running: no simulation check, no confirmed
    // frame, no wait advice.
    if (_synchronizing || !_initialized) {
        CheckInitialSync();
        return kResultOk;
    }

    const int frame = _sync.GetFrameCount();
    // Adaptive delay is recalculated only on frames that are multiples of kAdaptiveDelayInterval,
    // and only once the local player is known, since its queue is the one adjusted.
    if (_adaptive_frame_delay && frame % kAdaptiveDelayInterval == 0 && _local_player >= 0)
        _sync.AdjustFrameDelay(_local_player, CalculateAdaptiveFrameDelay());
    _sync.CheckSimulation();
    SendGameState();
    if (frame % kFrameRateSampleInterval == 0) {
        _frame_rate.Add(frame, RollbackPlatform::GetCurrentTimeMS());
        const int fps = _frame_rate.GetAverage();
        for (auto& endpoint : _endpoints) endpoint->set_local_frame_rate(fps);
    }
    const int delay = _local_player >= 0 ? _sync.GetFrameDelay(_local_player) : 0;
    for (auto& endpoint : _endpoints) endpoint->SetLocalFrameDelay(frame, delay);

    // With two players the local status alone decides what is confirmed. With more, another peer
    // may have received less from a player than this one has, so the peers' reports are needed as
    // well.
    const int total_min_confirmed = _num_players <= 2 ? Poll2Players(frame) : PollNPlayers(frame);
    ReportChecksum(total_min_confirmed);
    Log("last confirmed frame in p2p backend is %d.\n", total_min_confirmed);
    // A negative result means that some connected player has delivered no input yet, so there is
    // nothing to confirm.
    if (total_min_confirmed >= 0) {
        NETPLAY_ASSERT(total_min_confirmed != INT_MAX);
        // Spectators are served before the confirmed frame moves on in the synchroniser, because
        // their inputs are read back from it.
        SendInputsToSpectators(total_min_confirmed);
        Log("setting confirmed frame in sync to %d.\n", total_min_confirmed);
        _sync.SetLastConfirmedFrame(total_min_confirmed);
    }

    if (frame > _next_recommended_sleep) {
        // The next check is set whether or not a wait results, so advice comes at most once per
        // kTimeSyncInterval frames.
        _next_recommended_sleep = frame + kTimeSyncInterval;
        // The largest recommendation wins: peers asking for 0, 4 and 6 frames give one event with
        // 6.
        int wait = 0;
        for (auto& endpoint : _endpoints)
            if (endpoint->IsRunning()) wait = std::max(wait, endpoint->RecommendFrameDelay());
        if (wait > 0) {
            // This counts the frames recommended; whether the game really waits is up to its event
            // handler.
            _total_frames_waited += wait;
            Event event(kEventTimeSync);
            event.u.timesync.frames_ahead = wait;
            RaiseEvent(event);
        }
    }
    return kResultOk;
}

void Peer2PeerBackend::PollUdpRelayProtocolEvents() {
    while (_relay->GetEvent(_relay_event)) OnUdpRelayProtocolEvent(_relay_event);
}

void Peer2PeerBackend::PollUdpProtocolEvents() {
    UdpProtocol::Event event;
    // The index is passed along because an endpoint's position is its player's queue number. Each
    // endpoint is drained completely before the next.
    for (int i = 0; i < static_cast<int>(_endpoints.size()); i++)
        while (_endpoints[static_cast<size_t>(i)]->GetEvent(event)) OnUdpProtocolPeerEvent(event, i);
    for (int i = 0; i < _num_spectators; i++)
        while (_spectators[i].GetEvent(event)) OnUdpProtocolSpectatorEvent(event, i);
}

// Translates the connection events that peers and spectators have in common into events for the
// game. Input and Disconnected pass through without effect, because the two callers treat them
// differently.
void Peer2PeerBackend::OnUdpProtocolEvent(const UdpProtocol::Event& event, int player) {
    switch (event.type) {
        case UdpProtocol::Event::Connected: {
            Event info(kEventConnectedToPeer);
            info.u.connected.player = player;
            RaiseEvent(info);
            break;
        }
        case UdpProtocol::Event::Synchronizing: {
            Event info(kEventSynchronizingWithPeer);
            info.u.synchronizing.player = player;
            info.u.synchronizing.count = event.count;
            info.u.synchronizing.total = event.total;
            RaiseEvent(info);
            break;
        }
        case UdpProtocol::Event::Synchronized: {
            Event info(kEventSynchronizedWithPeer);
            info.u.synchronized.player = player;
            RaiseEvent(info);
            // The game hears of this player first, then the session checks whether it can leave
            // the synchronizing state.
            CheckInitialSync();
            break;
        }
        case UdpProtocol::Event::NetworkInterrupted: {
            Event info(kEventConnectionInterrupted);
            info.u.connection_interrupted.player = player;
            info.u.connection_interrupted.disconnect_timeout = event.disconnect_timeout;
            RaiseEvent(info);
            break;
        }
        case UdpProtocol::Event::NetworkResumed: {
            Event info(kEventConnectionResumed);
            info.u.connection_resumed.player = player;
            RaiseEvent(info);
            break;
        }
        case UdpProtocol::Event::Input:
        case UdpProtocol::Event::Disconnected:
            break;
    }
}

// Applies a peer's event to the game state. For an input, the local status moves on only after the
// synchroniser has accepted it.
void Peer2PeerBackend::OnUdpProtocolPeerEvent(const UdpProtocol::Event& event, int queue) {
    OnUdpProtocolEvent(event, queue);
    if (event.type == UdpProtocol::Event::Disconnected) {
        DisconnectPlayer(queue);
        return;
    }
    if (event.type != UdpProtocol::Event::Input) return;
    ConnectStatus& status = _local_connect_status[queue];
    // The last frame of a player who has left was fixed on disconnection, and late inputs must not
    // move it.
    if (status.disconnected()) return;
    const GameInput& input = event.input;
    // An older generation is tolerated only for the very next frame. With the status at generation
    // 100 and last frame 120, an input (90, 121) passes and (90, 125) disconnects the player;
    // generation 100 or later passes this test with any frame number.
    if (!(status.generation() <= input.generation || input.frame == status.last_frame + 1)) {
        // A peer that goes back a generation out of turn breaks the protocol:
        // it is dropped from the game rather than trusted further.
        Log("Input (%d, %d) from queue %d breaks the generation order (%d, %d): disconnecting it.\n", input.generation,
            input.frame, queue, status.generation(), status.last_frame);
        DisconnectPlayer(queue);
        return;
    }
    // The synchroniser works on a copy, and the status below is taken from the untouched event.
    GameInput copy = input;
    // An input the synchroniser dropped (an old generation, or one its queue
    // cannot take) leaves the player's status alone: a status moved on by it
    // would confirm frames whose inputs the queue never received.
    if (!_sync.AddRemoteInput(queue, copy)) return;
    Log("setting remote connect status for queue %d to %d\n", queue, input.frame);
    status.set_generation(input.generation);
    status.last_frame = input.frame;
}

// A spectator's disconnect only closes its endpoint and tells the game. It has no input queue, so
// no frame is simulated again, and its slot stays counted so that the other spectators keep their
// numbers.
void Peer2PeerBackend::OnUdpProtocolSpectatorEvent(const UdpProtocol::Event& event, int index) {
    const int player = kSpectatorPlayerBase + index;
    OnUdpProtocolEvent(event, player);
    if (event.type != UdpProtocol::Event::Disconnected) return;
    _spectators[index].Disconnect();
    Event info(kEventDisconnectedFromPeer);
    info.u.disconnected.player = player;
    RaiseEvent(info);
}

// Hands the local input to the synchroniser and sends out whatever that returns in to_send, which
// may be nothing or several inputs. Only the last one sets the local status.
int Peer2PeerBackend::AddLocalInput(int player, void* values, int size) {
    if (_sync.InRollback()) return kResultInRollback;
    if (_synchronizing || !_initialized) return kResultNotSynchronized;
    if (player < 0 || player >= _num_players) return kResultPlayerOutOfRange;
    if (size < 0 || size > GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS) return kResultInvalidRequest;
    // The caller's bytes are read only as far as they go; the rest is zero.
    GameInput input;
    input.init(nullptr, _input_size);
    // The copy is bounded by both sizes: with an input size of 8, a caller's 5 bytes are all
    // copied and of 12 bytes only the first 8.
    const int given = size < _input_size ? size : _input_size;
    if (values && given > 0) std::memcpy(input.bits, values, static_cast<size_t>(given));
    std::vector<GameInput> to_send;
    const int result = _sync.AddLocalInput(player, input, GetActivePlayers(_sync.GetFrameCount()), to_send);
    if (result != kResultOk) return result;
    if (!to_send.empty()) {
        const GameInput& last = to_send.back();
        Log("setting local connect status for local queue %d to (%d, %d).\n", player, last.generation, last.frame);
        // The status moves on before the inputs go out, so it already covers them from the first
        // send.
        _local_connect_status[player].set_generation(last.generation);
        _local_connect_status[player].last_frame = last.frame;
        for (const GameInput& sent : to_send)
            for (auto& endpoint : _endpoints)
                if (endpoint->IsRunning()) endpoint->SendInput(sent);
        if (_sync.GetFrameCount() % kFrameReportInterval == 0) _relay->SendFrameReport(last.frame);
    }
    return kResultOk;
}

// The comparison with the start frame is strict: a running peer with start frame 100 is inactive
// at frame 100 and active from 101. The local player is active at every frame.
std::vector<bool> Peer2PeerBackend::GetActivePlayers(int frame) const {
    std::vector<bool> active(static_cast<size_t>(_num_players), false);
    for (int i = 0; i < _num_players; i++) {
        const UdpProtocol& endpoint = *_endpoints[static_cast<size_t>(i)];
        active[static_cast<size_t>(i)] = endpoint.local() || (endpoint.IsRunning() && endpoint.start_frame() < frame);
    }
    return active;
}

int Peer2PeerBackend::SyncInput(void* values, int size, int& disconnect_flags) {
    if (_synchronizing || !_initialized) return kResultNotSynchronized;
    // The buffer receives the inputs of all players: 4 players with 8 bytes each need 32 bytes.
    if (size < _input_size * _num_players) return kResultInvalidRequest;
    // On the last frame before a player joins, the state is synchronised before the inputs are
    // handed out. The entry is erased only in IncrementFrame, so it still applies if this frame's
    // inputs are asked for again.
    if (_pending_join_frames.count(_sync.GetFrameCount() + 1)) {
        const int result = SyncOnFrame(false);
        if (result != kResultOk) return result;
    }
    disconnect_flags = _sync.SynchronizeInputs(values, size);
    return kResultOk;
}

// Closes the current frame. Players who join on the next one are announced before the counter
// moves, so the game knows of them before it simulates their first frame.
int Peer2PeerBackend::IncrementFrame() {
    if (!_initialized) return kResultOk;
    Log("End of frame (%d)...\n", _sync.GetFrameCount());
    const int next = _sync.GetFrameCount() + 1;
    if (_pending_join_frames.count(next)) {
        // Several players may share one join frame, so every slot is compared and the pending
        // entry is erased once, after the loop.
        for (int player = 0; player < kMaxPlayers; player++) {
            if (_join_frames[player] != next) continue;
            Event event(kEventPlayerJoined);
            event.u.player_joined.player = player;
            event.u.player_joined.frame = next;
            RaiseEvent(event);
        }
        _pending_join_frames.erase(next);
    }
    _sync.IncrementFrame();
    DoPoll();
    return kResultOk;
}

// A generation is named by the frame it starts on, which is what lets GenerationOfFrame look it up
// by frame number. The set and the synchroniser must be told together; a repeated start adds
// nothing to the set.
void Peer2PeerBackend::StartGeneration(int generation) {
    _generation_starts.insert(generation);
    _sync.SetStartGeneration(generation);
}

// With start_generation false this only synchronises the state. With true it also moves the
// running peers and the checksum reports over to the new generation.
int Peer2PeerBackend::SyncOnFrame(bool start_generation) {
    if (!_initialized) return kResultNotSynchronized;
    const int frame = _sync.GetFrameCount();
    if (!_sync.SyncOnFrame(start_generation, GetActivePlayers(frame))) return kResultSyncRefused;
    if (!start_generation) return kResultOk;
    // The number is read only after the synchroniser has accepted, since that call is what starts
    // the generation.
    const int generation = _sync.GetGeneration();
    _generation_starts.insert(generation);
    for (int i = 0; i < _num_players; i++) {
        UdpProtocol& endpoint = *_endpoints[static_cast<size_t>(i)];
        if (!endpoint.IsRunning()) continue;
        // A queue still on an older generation is counted as received up to this frame, so it does
        // not hold back confirmation. One that already delivers in the new generation keeps its
        // own last frame.
        if (_local_connect_status[i].generation() != generation) _local_connect_status[i].last_frame = frame;
        endpoint.OnNewGeneration(generation);
    }
    _next_checksum_report_frame = generation;
    return kResultOk;
}

// Takes the smallest last frame among the players still connected: 120 and 117 confirm 117. The
// peer is asked only whether it still counts itself as connected; the frame it reports is not
// used.
int Peer2PeerBackend::Poll2Players(int) {
    int total_min_confirmed = kUnconfirmedFrame;
    for (int i = 0; i < _num_players; i++) {
        UdpProtocol& endpoint = *_endpoints[static_cast<size_t>(i)];
        bool queue_connected = true;
        int last_received = -1;
        if (endpoint.IsRunning()) queue_connected = endpoint.GetPeerConnectStatus(i, last_received);
        const ConnectStatus& status = _local_connect_status[i];
        if (!status.disconnected()) total_min_confirmed = std::min(total_min_confirmed, status.last_frame);
        Log("  local endp: connected = %d, last_received = %d, total_min_confirmed = %d.\n", !status.disconnected(),
            status.last_frame, total_min_confirmed);
        if (!queue_connected && !status.disconnected()) {
            Log("disconnecting i %d by remote request.\n", i);
            // The minimum already includes this player's own last frame, so the cut never lies
            // beyond the inputs received from it.
            DisconnectPlayerQueue(i, total_min_confirmed);
        }
        Log("  total_min_confirmed = %d.\n", total_min_confirmed);
    }
    return total_min_confirmed;
}

// A frame is confirmed only when each running peer and the local side have the inputs of every
// connected player. If two peers report 95 and 92 for a queue and the local status says 97, that
// queue counts up to 92; the result is the smallest such value over the connected queues.
int Peer2PeerBackend::PollNPlayers(int) {
    int total_min_confirmed = kUnconfirmedFrame;
    for (int queue = 0; queue < _num_players; queue++) {
        Log("considering queue %d.\n", queue);
        bool queue_connected = true;
        int queue_min_confirmed = kUnconfirmedFrame;
        for (int i = 0; i < _num_players; i++) {
            UdpProtocol& endpoint = *_endpoints[static_cast<size_t>(i)];
            if (!endpoint.IsRunning()) {
                Log("  endpoint %d: ignoring... not running.\n", i);
                continue;
            }
            int last_received = -1;
            const bool connected = endpoint.GetPeerConnectStatus(queue, last_received);
            // One peer reporting the player as gone is enough to treat the queue as disconnected.
            queue_connected = queue_connected && connected;
            queue_min_confirmed = std::min(queue_min_confirmed, last_received);
            Log("  endpoint %d: connected = %d, last_received = %d, queue_min_confirmed = %d.\n", i, connected,
                last_received, queue_min_confirmed);
        }
        const ConnectStatus& status = _local_connect_status[queue];
        // Once a player is marked as disconnected here, only the peers' reports set the minimum,
        // which lets a later report lower the frame agreed for the cut.
        if (!status.disconnected()) queue_min_confirmed = std::min(queue_min_confirmed, status.last_frame);
        Log("  local endp: connected = %d, last_received = %d, queue_min_confirmed = %d.\n", !status.disconnected(),
            status.last_frame, queue_min_confirmed);
        if (queue_connected) {
            // All sides must drop a player at the same frame or their simulations drift apart. If
            // this side cut at 94 and a peer now reports 90, the queue is cut again at 90; if both
            // say 90, nothing happens. A disconnected queue no longer limits the total.
            total_min_confirmed = std::min(total_min_confirmed, queue_min_confirmed);
        } else if (!status.disconnected() || status.last_frame > queue_min_confirmed) {
            Log("disconnecting queue %d by remote request.\n", queue);
            DisconnectPlayerQueue(queue, queue_min_confirmed);
        }
        Log("  total_min_confirmed = %d.\n", total_min_confirmed);
    }
    return total_min_confirmed;
}

// Ends a player's part in the game at the given frame: the endpoint is closed, the status fixed,
// the simulation corrected if needed and the game told last.
void Peer2PeerBackend::DisconnectPlayerQueue(int queue, int frame) {
    const int current = _sync.GetFrameCount();
    _endpoints[static_cast<size_t>(queue)]->Disconnect();
    ConnectStatus& status = _local_connect_status[queue];
    Log("Changing queue %d local connect status for last frame from %d to %d on disconnect request (current: %d).\n",
        queue, status.last_frame, frame, current);
    // The status has to be final before the simulation is adjusted, so that the replay already
    // treats the player as gone.
    status.set_disconnected(true);
    status.last_frame = frame;
    // Only frames already simulated past the cut need correcting: a cut at 90 with the game at 94
    // adjusts from 90. A cut at or after the current frame, or the -1 of a player who sent
    // nothing, needs no replay.
    if (frame >= 0 && frame < current) {
        Log("adjusting simulation to account for the fact that %d disconnected @ %d.\n", queue, frame);
        _sync.AdjustSimulation(frame);
        Log("finished adjusting simulation.\n");
    }
    Event event(kEventDisconnectedFromPeer);
    event.u.disconnected.player = queue;
    RaiseEvent(event);
    CheckInitialSync();
}

// Dropping a remote player cuts its queue at the last input received. Dropping the local player
// means leaving the session, so the queues with a network endpoint are closed instead.
int Peer2PeerBackend::DisconnectPlayer(int player) {
    if (player < 0 || player >= _num_players) return kResultPlayerOutOfRange;
    if (_local_connect_status[player].disconnected()) return kResultPlayerDisconnected;
    UdpProtocol& endpoint = *_endpoints[static_cast<size_t>(player)];
    if (endpoint.local()) {
        const int current = _sync.GetFrameCount();
        Log("Disconnecting local player %d at frame %d by user request.\n", player,
            _local_connect_status[player].last_frame);
        // These queues are cut at the current frame, which DisconnectPlayerQueue does not count as
        // past, so leaving causes no replay.
        for (int i = 0; i < _num_players; i++)
            if (_endpoints[static_cast<size_t>(i)]->udp()) DisconnectPlayerQueue(i, current);
    } else {
        Log("Disconnecting queue %d at frame %d by user request.\n", player, _local_connect_status[player].last_frame);
        DisconnectPlayerQueue(player, _local_connect_status[player].last_frame);
    }
    return kResultOk;
}

// upper_bound finds the first start after the frame, and the one before it applies. With starts
// 100 and 250, frame 180 belongs to 100, frame 250 to 250, and frame 40 comes before them all and
// gives 0.
int Peer2PeerBackend::GenerationOfFrame(int frame) const {
    auto it = _generation_starts.upper_bound(frame);
    return it == _generation_starts.begin() ? 0 : *std::prev(it);
}

// Catches up on the frames confirmed since the last call: with the next frame at 41 and 44
// confirmed it sends 41 to 44 and stops at 45. No frame is sent before it is confirmed, so a
// spectator never has to take an input back.
void Peer2PeerBackend::SendInputsToSpectators(int confirmed_frame) {
    if (_num_spectators == 0) return;
    while (_next_spectator_frame <= confirmed_frame) {
        Log("pushing frame %d to spectators.\n", _next_spectator_frame);
        GameInput input;
        // One input carries all players' bytes for the frame, so it is _num_players times as wide
        // as a player's own.
        input.init(nullptr, _input_size * _num_players);
        input.frame = _next_spectator_frame;
        input.generation = GenerationOfFrame(_next_spectator_frame);
        _sync.GetConfirmedInputs(input.bits, input.size, _next_spectator_frame);
        for (int i = 0; i < _num_spectators; i++)
            if (_spectators[i].IsRunning()) _spectators[i].SendInput(input);
        _next_spectator_frame++;
    }
}

// Estimates the one-way trip in frames and adds what a peer with a smaller delay lacks. With a
// relay round trip of 50 ms and a peer at 80 ms, the lower of 100 and 80 is halved to 40 ms, or 2
// frames; a peer whose delay is 1 adds 1, giving 3.
int Peer2PeerBackend::CalculateAdaptiveFrameDelay() const {
    const int relay_rtt = _relay ? static_cast<int>(_relay->average_round_trip()) : 0;
    if (_num_players == 0) return relay_rtt * kFramesPerSecond / kMsPerSecond;
    // Going through the relay costs a round trip on both sides, so twice the local one is the
    // estimate that a measured peer value may lower.
    int min_rtt = 2 * relay_rtt;
    for (const auto& endpoint : _endpoints)
        if (endpoint->connected()) min_rtt = std::min(min_rtt, endpoint->round_trip_time());
    const int frames = (min_rtt / 2) * kFramesPerSecond / kMsPerSecond;
    int extra = 0;
    for (const auto& endpoint : _endpoints)
        if (endpoint->connected()) extra = std::max(extra, frames - endpoint->remote_frame_delay());
    return frames + extra;
}

// A negative value hands the delay over to DoPoll, which adjusts it from then on; zero or more
// fixes it and ends the adaptive mode.
int Peer2PeerBackend::SetFrameDelay(int frames) {
    _adaptive_frame_delay = frames < 0;
    // Before the relay has named the local player there is no queue to set.
    if (frames >= 0 && _initialized && _local_player >= 0) _sync.SetFrameDelay(_local_player, frames);
    return kResultOk;
}

// The value is stored for players and spectators added later, and applied at once to the player
// endpoints that already have a socket. SetDisconnectNotifyStart works the same way.
int Peer2PeerBackend::SetDisconnectTimeout(int ms) {
    _disconnect_timeout = ms;
    for (auto& endpoint : _endpoints)
        if (endpoint->udp()) endpoint->SetDisconnectTimeout(ms);
    return kResultOk;
}

int Peer2PeerBackend::SetDisconnectNotifyStart(int ms) {
    _disconnect_notify_start = ms;
    for (auto& endpoint : _endpoints)
        if (endpoint->udp()) endpoint->SetDisconnectNotifyStart(ms);
    return kResultOk;
}

int Peer2PeerBackend::SetReportChecksum(bool report) {
    _report_checksum = report;
    return kResultOk;
}

int Peer2PeerBackend::SetExtraNetworkLatency(int ms) {
    for (auto& endpoint : _endpoints)
        if (endpoint->IsRunning()) endpoint->set_send_latency(ms);
    if (_relay) _relay->SetExtraLatency(ms);
    return kResultOk;
}

int Peer2PeerBackend::GetLastConfirmedFrame() { return _sync.GetLastConfirmedFrame(); }

int Peer2PeerBackend::GetNetworkStats(NetworkStats& stats, int player) {
    // Cleared before the range check, so a refused player number leaves empty statistics rather
    // than old ones.
    stats = NetworkStats{};
    if (player < 0 || player >= _num_players) return kResultPlayerOutOfRange;
    _endpoints[static_cast<size_t>(player)]->GetNetworkStats(stats);
    return kResultOk;
}

// Turns the socket's running totals into rates by comparing them with a snapshot. The first call
// only takes the snapshot, and calls closer together than kStatsIntervalMs leave the caller's
// values as they were.
void Peer2PeerBackend::UpdateStats(Stats& stats) {
    if (_num_players == 0) return;
    const uint32_t now = RollbackPlatform::GetCurrentTimeMS();
    auto& snap = _stats_snapshot;
    if (snap.time == 0) {
        // A clock reading of 0 would look like no snapshot: count it as 1.
        snap.time = now == 0 ? 1 : now;
        snap.packets_sent = _udp.packets_sent();
        snap.packets_received = _udp.packets_received();
        snap.bytes_sent = _udp.bytes_sent();
        snap.bytes_received = _udp.bytes_received();
        return;
    }
    const uint32_t dt = now - snap.time;
    if (dt < kStatsIntervalMs) return;
    // Bits per millisecond equal kilobits per second: 25000 bytes in 1000 ms give 25000 * 8 / 1000
    // = 200.
    stats.kbps_sent = static_cast<int32_t>((_udp.bytes_sent() - snap.bytes_sent) * kBitsPerByte / dt);
    stats.kbps_received = static_cast<int32_t>((_udp.bytes_received() - snap.bytes_received) * kBitsPerByte / dt);
    // Scaled to whole seconds: 120 packets in 2000 ms give 60.
    stats.packets_sent = static_cast<int32_t>((_udp.packets_sent() - snap.packets_sent) * kMsPerSecond / dt);
    stats.packets_received =
        static_cast<int32_t>((_udp.packets_received() - snap.packets_received) * kMsPerSecond / dt);
    snap.packets_sent = _udp.packets_sent();
    snap.packets_received = _udp.packets_received();
    snap.bytes_sent = _udp.bytes_sent();
    snap.bytes_received = _udp.bytes_received();

    stats.fps = _frame_rate.GetAverage();
    stats.rollback_frames = _sync.GetFramesResimulated();
    stats.rejected_inputs = _sync.GetInputsRejected();
    stats.frame_delay = _local_player >= 0 ? _sync.GetFrameDelay(_local_player) : 0;
    stats.frames_waited = _total_frames_waited;
    stats.relay_ping = _relay ? static_cast<int32_t>(_relay->average_round_trip()) : 0;
    stats.local_player = _local_player;
    // The list is rebuilt only when the number of peers changes; otherwise its entries are
    // overwritten in place.
    if (stats.num_peers != _num_players - 1) {
        stats.num_peers = _num_players - 1;
        stats.peers.assign(static_cast<size_t>(stats.num_peers), PeerStats{});
    }
    // Endpoints without a socket are skipped, so a list position is not a player number: if player
    // 1 of 0 to 2 is local, the entries are for players 0 and 2. The size test keeps the writes
    // inside the list.
    size_t next = 0;
    for (int i = 0; i < _num_players && next < stats.peers.size(); i++) {
        const UdpProtocol& endpoint = *_endpoints[static_cast<size_t>(i)];
        if (!endpoint.udp()) continue;
        PeerStats& peer = stats.peers[next++];
        peer.player = i;
        peer.frame_advantage = endpoint.local_frame_advantage();
        peer.ping = endpoint.round_trip_time();
        peer.remote_fps = endpoint.remote_frame_rate();
        peer.remote_frame_delay = endpoint.remote_frame_delay();
    }
    // Uses the time read at the start, so the next interval begins exactly where this one ended.
    snap.time = now == 0 ? 1 : now;
}

// The first endpoint that claims the datagram gets it, players before spectators, and the search
// ends there. One that nobody claims is dropped.
void Peer2PeerBackend::OnMsg(const sockaddr_in& from, const uint8_t* data, int len) {
    for (auto& endpoint : _endpoints) {
        if (endpoint->HandlesMsg(from, data, len)) {
            endpoint->OnMsg(data, len);
            return;
        }
    }
    for (int i = 0; i < _num_spectators; i++) {
        if (_spectators[i].HandlesMsg(from, data, len)) {
            _spectators[i].OnMsg(data, len);
            return;
        }
    }
}

void Peer2PeerBackend::OnRelayMsg(const sockaddr_in& from, const UdpRelayMsg& msg, int) {
    Log("Received relay msg: %u, type: %u.\n", msg.message_id, static_cast<unsigned>(msg.type));
    // Only the relay itself speaks for the relay.
    if (_relay && _relay->HandlesMsg(from)) _relay->OnMsg(msg);
}

}  // namespace Rollback
