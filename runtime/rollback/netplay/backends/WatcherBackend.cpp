/*
 * Feeds a watching game with inputs received from one host. DoPoll pumps the socket and the
 * protocol, then drains the protocol's events: inputs go into the ring by frame number, and the
 * others become listener events. SyncInput takes frames out of the ring strictly in order and
 * moves _next_input_to_send, which is the only playback position. Start must succeed before
 * polling, and SyncInput refuses to deliver until the host connection has synchronized.
 */
#include "runtime/rollback/netplay/backends/WatcherBackend.h"

#include <cstring>
#include <string>

#include "runtime/rollback/netplay/AddressParsing.h"
#include "runtime/rollback/netplay/Log.h"
#include "runtime/rollback/netplay/RollbackPlatform.h"

namespace Rollback {

SpectatorBackend::SpectatorBackend(SessionListener* listener, const char*, uint16_t local_port, int num_players,
                                   int input_size, const char* host_address, uint16_t host_port)
    : _listener(listener),
      _input_size(input_size),
      _num_players(num_players),
      _local_port(local_port),
      _host_address(host_address ? host_address : ""),
      _host_port(host_port) {
    // Frame -1 marks an empty slot: it is below any frame wanted, so SyncInput reports it as not
    // yet arrived.
    for (GameInput& input : _inputs) input.frame = -1;
}

int SpectatorBackend::Start() {
    NETPLAY_ASSERT(_num_players >= 1 && _num_players <= kMaxPlayers && _input_size >= 1 &&
                   _input_size * _num_players <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS);
    // The socket is opened first because the host protocol set up below sends through _udp and
    // runs on the same poll loop.
    if (!_udp.InitSocket(_local_port, &_poll, this)) return kResultNetworkError;
    uint32_t address = 0;
    if (!ParseAddress(_host_address.c_str(), address)) {
        Log("Failed to parse host address %s\n", _host_address.c_str());
        return kResultNetworkError;
    }
    _host.Init(&_udp, &_poll, 0, address, _host_port, nullptr, nullptr, 0);
    _host.Synchronize();
    return kResultOk;
}

int SpectatorBackend::DoPoll() {
    _poll.Pump();
    PollUdpProtocolEvents();
    return kResultOk;
}

int SpectatorBackend::AddPlayer(Player&, int&) { return kResultUnsupported; }
// Accepted and ignored, so a game loop that adds input each frame can run unchanged while
// watching.
int SpectatorBackend::AddLocalInput(int, void*, int) { return kResultOk; }
int SpectatorBackend::DisconnectPlayer(int) { return kResultUnsupported; }
int SpectatorBackend::GetNetworkStats(NetworkStats&, int) { return kResultUnsupported; }

int SpectatorBackend::SyncInput(void* values, int size, int& disconnect_flags) {
    if (_synchronizing) return kResultNotSynchronized;
    const GameInput& entry = _inputs[_next_input_to_send % SPECTATOR_FRAME_BUFFER_SIZE];
    // The slot's frame tells waiting from loss. Frames 5 and 69 share slot 5: when 5 is wanted, a
    // slot still at -1 means try again later, while a slot holding 69 means 5 was overwritten and
    // can't be played. Neither case moves the position.
    if (entry.frame < _next_input_to_send) return kResultPredictionThreshold;
    if (entry.frame > _next_input_to_send) return kResultGeneralFailure;
    NETPLAY_ASSERT(size >= _input_size * _num_players);
    std::memcpy(values, entry.bits, static_cast<size_t>(_input_size * _num_players));
    disconnect_flags = 0;
    // The position advances here and not in IncrementFrame, so a second successful call in one
    // game frame would consume another frame.
    _next_input_to_send++;
    return kResultOk;
}

int SpectatorBackend::IncrementFrame() {
    // SyncInput has already moved the position on, so the frame just played is one less.
    Log("End of frame (%d)...\n", _next_input_to_send - 1);
    DoPoll();
    PollUdpProtocolEvents();
    return kResultOk;
}

void SpectatorBackend::PollUdpProtocolEvents() {
    UdpProtocol::Event event;
    while (_host.GetEvent(event)) OnUdpProtocolEvent(event);
}

// There is a single connection, so the player in these events is always 0.
void SpectatorBackend::OnUdpProtocolEvent(const UdpProtocol::Event& event) {
    switch (event.type) {
        case UdpProtocol::Event::Connected: {
            Event info(kEventConnectedToPeer);
            info.u.connected.player = 0;
            _listener->on_event(info);
            break;
        }
        case UdpProtocol::Event::Synchronizing: {
            Event info(kEventSynchronizingWithPeer);
            info.u.synchronizing.player = 0;
            info.u.synchronizing.count = event.count;
            info.u.synchronizing.total = event.total;
            _listener->on_event(info);
            break;
        }
        case UdpProtocol::Event::Synchronized:
            // The flag lets the running announcement go out once. It is cleared after both
            // callbacks, so SyncInput called from inside them still returns
            // kResultNotSynchronized.
            if (_synchronizing) {
                Event info(kEventSynchronizedWithPeer);
                info.u.synchronized.player = 0;
                _listener->on_event(info);
                _listener->on_event(Event(kEventRunning));
                _synchronizing = false;
            }
            break;
        case UdpProtocol::Event::Input: {
            _host.SendInputAck();
            // The host sends every player's input of a frame as one input;
            // any other size is not this game's and is dropped.
            if (event.input.size != _input_size * _num_players || event.input.frame < 0) {
                Log("Dropping spectator input of frame %d and size %d.\n", event.input.frame, event.input.size);
                break;
            }
            // The check above rules out negative frames, so the index stays within 0 to 63; frame
            // 130 goes to slot 2.
            _inputs[event.input.frame % SPECTATOR_FRAME_BUFFER_SIZE] = event.input;
            break;
        }
        // Only reported: frames already in the ring can still be played.
        case UdpProtocol::Event::Disconnected: {
            Event info(kEventDisconnectedFromPeer);
            info.u.disconnected.player = 0;
            _listener->on_event(info);
            break;
        }
        case UdpProtocol::Event::NetworkInterrupted: {
            Event info(kEventConnectionInterrupted);
            info.u.connection_interrupted.player = 0;
            info.u.connection_interrupted.disconnect_timeout = event.disconnect_timeout;
            _listener->on_event(info);
            break;
        }
        case UdpProtocol::Event::NetworkResumed: {
            Event info(kEventConnectionResumed);
            info.u.connection_resumed.player = 0;
            _listener->on_event(info);
            break;
        }
    }
}

// Reached from the socket's pass during Pump; a datagram that the host protocol doesn't claim is
// dropped.
void SpectatorBackend::OnMsg(const sockaddr_in& from, const uint8_t* data, int len) {
    if (_host.HandlesMsg(from, data, len)) _host.OnMsg(data, len);
}

}  // namespace Rollback
