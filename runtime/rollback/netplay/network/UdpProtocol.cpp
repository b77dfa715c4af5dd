/*
 * Drives one peer link through handshake, play and shutdown over datagrams that may be lost,
 * repeated or reordered. Outgoing messages go through SendMsg, which stamps and queues them for
 * PumpSendQueue; incoming ones go from OnMsg, directly or by way of the receive queue, to
 * HandleMsg and a handler. Handlers and OnLoopPoll report through the event queue that GetEvent
 * empties. Input messages restate unacknowledged inputs and acknowledge received ones, so a lost
 * datagram needs no special recovery. Init must come first, then Synchronize; SendInput takes
 * nothing until the state is Running.
 */
#include "runtime/rollback/netplay/network/UdpProtocol.h"

#include <arpa/inet.h>

#include <cstring>

#include "runtime/rollback/netplay/BitVector.h"
#include "runtime/rollback/netplay/GameInputCompressor.h"
#include "runtime/rollback/netplay/Log.h"
#include "runtime/rollback/netplay/RollbackPlatform.h"
#include "runtime/rollback/netplay/SessionTypes.h"

namespace Rollback {
namespace {

// The encoder's room in bits: past the message limit, so that the input that
// crosses it can be encoded and then left for the next message.
constexpr int kInputWriterBits = 32768;
constexpr int kMsPerSecond = 1000;
constexpr int kFramesPerSecond = 60;
constexpr int kOutOfOrderBaseDelayMs = 1000;
constexpr int kOutOfOrderLatencyFactor = 10;
constexpr uint32_t kRandomMask16 = 0xFFFF;

uint32_t Now() { return RollbackPlatform::GetCurrentTimeMS(); }

GameInput EmptyInput() { return GameInput::Empty(1); }

}  // namespace

UdpProtocol::UdpProtocol() {
    _last_received_input = EmptyInput();
    _last_sent_input = EmptyInput();
    _last_acked_input = EmptyInput();
    Reset();
    _send_latency = RollbackPlatform::GetConfigInt("ggpo_network_delay");
    _oop_percent = RollbackPlatform::GetConfigInt("ggpo_oop_percent");
}

UdpProtocol::~UdpProtocol() {
    ClearSendQueue();
    ClearReceiveQueue();
}

uint16_t UdpProtocol::NewRandom() const { return static_cast<uint16_t>(RollbackPlatform::Random() & kRandomMask16); }

void UdpProtocol::Init(Udp* udp, Poll* poll, int queue, uint32_t ip, uint16_t port,
                       const ConnectStatus* local_connect_status, const int* join_frames, uint32_t relay_value) {
    _udp = udp;
    _queue = queue;
    _local_connect_status = local_connect_status;
    _join_frames = join_frames;
    _relay_value = relay_value;
    _peer_addr = sockaddr_in{};
    _peer_addr.sin_family = AF_INET;
    _peer_addr.sin_addr.s_addr = ip;
    _peer_addr.sin_port = htons(port);
    // Zero is never picked, because _remote_magic_number uses 0 for a peer whose number has not
    // been learned yet.
    do {
        _magic_number = NewRandom();
    } while (_magic_number == 0);
    poll->RegisterLoop(this);
}

// The socket, the peer's address, both magic numbers and the configured latency survive a reset;
// the queues, counters, timers and frame positions do not.
void UdpProtocol::Reset() {
    ClearSendQueue();
    ClearReceiveQueue();
    _oo_packet.msg.reset();
    _connected = false;
    _start_frame = -1;
    _round_trip_time = 0;
    _packets_sent = 0;
    _bytes_sent = 0;
    _kbps_sent = 0;
    _stats_start_time = 0;
    _local_frame_advantage = 0;
    _local_frame_rate = kDefaultFrameRate;
    _remote_frame_rate = kDefaultFrameRate;
    _local_frame_delay = 0;
    _remote_frame_delay = 0;
    _last_new_input_time = 0;
    _disconnect_notify_sent = false;
    _disconnect_event_sent = false;
    _next_send_seq = 0;
    _next_recv_seq = 0;
    _last_send_time = 0;
    _last_recv_time = 0;
    _sync_request_time = 0;
    _shutdown_timeout = 0;
    _last_sent_input = EmptyInput();
    _last_received_input = EmptyInput();
    _last_acked_input = EmptyInput();
    for (ConnectStatus& status : _peer_connect_status) status = ConnectStatus{};
}

void UdpProtocol::ResetPeerConnectStatus(int player) {
    NETPLAY_ASSERT(player >= 0 && player < kMaxPlayers);
    _peer_connect_status[player] = ConnectStatus{};
}

// The three positions are set one frame early so that start_frame itself counts as the next frame.
// With 100 they become 99, which meets the continuity assertion in SendPendingOutput and lets
// DecodeInputs accept a message starting at 100.
void UdpProtocol::SetStartState(int start_frame) {
    _start_frame = start_frame;
    _last_sent_input.frame = start_frame - 1;
    _last_received_input.frame = start_frame - 1;
    _last_acked_input.frame = start_frame - 1;
}

// Restarts the handshake count and sends the first request. Before Init there is no socket and the
// call does nothing.
void UdpProtocol::Synchronize() {
    if (!_udp) return;
    _current_state = Syncing;
    _sync_state.roundtrips_remaining = NUM_SYNC_PACKETS;
    _sync_state.sync_request_seen = false;
    SendSyncRequest();
}

void UdpProtocol::SendSyncRequest() {
    // Each request gets a fresh number and OnSyncReply compares only with the latest, so a late
    // reply to an earlier request normally completes no round trip.
    _sync_state.random = NewRandom();
    auto msg = std::make_unique<UdpMsg>(UdpMsg::SyncRequest);
    msg->u.sync_request.random_request = _sync_state.random;
    SendMsg(std::move(msg));
    _sync_request_time = Now();
}

bool UdpProtocol::GetPeerConnectStatus(int player, int& last_frame) const {
    NETPLAY_ASSERT(player >= 0 && player < kMaxPlayers);
    last_frame = _peer_connect_status[player].last_frame;
    return !_peer_connect_status[player].disconnected();
}

void UdpProtocol::GetNetworkStats(NetworkStats& stats) const {
    stats.send_queue_len = static_cast<int32_t>(_pending_output.size());
    stats.ping = _round_trip_time;
    stats.kbps_sent = _kbps_sent;
    stats.local_frame_advantage = _local_frame_advantage;
}

void UdpProtocol::SetLocalFrameDelay(int local_frame, int delay) {
    _local_frame_delay = delay;
    // Without a received input there is no remote frame to extrapolate from, so the advantage
    // keeps its old value.
    if (_last_new_input_time == 0) return;
    // Both positions are projected forward by half a round trip, the remote one also by the time
    // since its last new input. With a 100 ms round trip, local frame 205 becomes 208. If frame
    // 200 came 50 ms ago at 60 frames per second, the remote side is put at 206, so the local
    // advantage is 2.
    const int half = _round_trip_time / 2;
    const int local_part = local_frame + half * kFramesPerSecond / kMsPerSecond;
    const uint32_t since = Now() - _last_new_input_time + static_cast<uint32_t>(half);
    const uint32_t ahead = since * static_cast<uint32_t>(_remote_frame_rate) / static_cast<uint32_t>(kMsPerSecond);
    const int remote_estimate = _last_received_input.frame + static_cast<int>(ahead);
    _local_frame_advantage = local_part - remote_estimate;
}

int UdpProtocol::RecommendFrameDelay() { return _timesync.recommend_frame_wait_duration(false); }

int UdpProtocol::GetJitter() const {
    if (_send_latency < 1) return 0;
    // Spreads the delay around the configured latency: with 90 ms, remainders from 0 to 89 give
    // delays from 60 to 119 ms.
    return (_send_latency + RollbackPlatform::Random() % _send_latency) * 2 / 3;
}

// Only starts the shutdown. OnLoopPoll keeps pumping the queues for kShutdownTimerMs and then lets
// go of the socket, so messages already queued can still leave.
void UdpProtocol::Disconnect() {
    _connected = false;
    _current_state = Disconnected;
    _shutdown_timeout = Now() + kShutdownTimerMs;
}

// Hands events out oldest first; when there is none, the caller's event is left untouched.
bool UdpProtocol::GetEvent(Event& event) {
    if (_event_queue.empty()) return false;
    event = _event_queue.front();
    _event_queue.pop_front();
    return true;
}

void UdpProtocol::QueueEvent(const Event& event) {
    LogEvent("Queuing event", event);
    _event_queue.push_back(event);
}

void UdpProtocol::LogEvent(const char* text, const Event& event) const {
    if (event.type == Event::Synchronized) Log("%s (event: Synchronized).\n", text);
}

void UdpProtocol::LogMsg(const char* text, const UdpMsg& msg) const {
    switch (msg.hdr.type) {
        case UdpMsg::SyncRequest:
            Log("%s sync-request (%d).\n", text, static_cast<int>(msg.u.sync_request.random_request));
            break;
        case UdpMsg::SyncReply:
            Log("%s sync-reply (%d).\n", text, static_cast<int>(msg.u.sync_reply.random_reply));
            break;
        case UdpMsg::Input:
            Log("%s game-compressed-input (%d, %d) (+ %d bits).\n", text,
                static_cast<int>(msg.u.input.start_generation), msg.u.input.start_frame, msg.u.input.num_bits);
            break;
        case UdpMsg::QualityReport:
            Log("%s quality report.\n", text);
            break;
        case UdpMsg::QualityReply:
            Log("%s quality reply.\n", text);
            break;
        case UdpMsg::KeepAlive:
            Log("%s keep alive.\n", text);
            break;
        case UdpMsg::InputAck:
            Log("%s input ack.\n", text);
            break;
        default:
            break;
    }
}

void UdpProtocol::SendInput(const GameInput& input) {
    if (!_udp || _current_state != Running || input.frame < _start_frame) return;
    _timesync.add_local_frames_ahead(input, _local_frame_advantage);
    // The input stays here until DropAckedInputs removes it, so later messages repeat it for as
    // long as the peer has not acknowledged it.
    _pending_output.push_back(input);
    SendPendingOutput();
}

// Carries the same acknowledgement as an input message, so the peer can trim its pending inputs
// even when this side has none to send.
void UdpProtocol::SendInputAck() {
    auto msg = std::make_unique<UdpMsg>(UdpMsg::InputAck);
    msg->u.input_ack.ack_generation = static_cast<uint32_t>(_last_received_input.generation);
    msg->u.input_ack.ack_frame = _last_received_input.frame;
    SendMsg(std::move(msg));
}

void UdpProtocol::SendPendingOutput() {
    auto msg = std::make_unique<UdpMsg>(UdpMsg::Input);
    UdpMsg::InputPayload& in = msg->u.input;
    in.ack_generation = static_cast<uint32_t>(_last_received_input.generation);
    in.ack_frame = _last_received_input.frame;
    in.num_bits = 0;
    if (!_pending_output.empty()) {
        // Encoding starts from the last acknowledged input because the peer is known to have it;
        // each further input is encoded against the one before it.
        GameInput last = _last_acked_input;
        const GameInput& first = _pending_output.front();
        // The message states only its first frame and the receiver numbers the rest by position,
        // so the pending inputs must continue directly from the acknowledged one. A frame of -1 or
        // a change of generation has no predecessor to continue from.
        NETPLAY_ASSERT(last.frame == -1 || last.generation != first.generation || (last.frame + 1) == first.frame);
        // A new generation is encoded against an erased input. DecodeInputs erases its own base in
        // the same case, and the two must agree or the differences decode to other inputs.
        if (last.generation != first.generation) last.erase();
        in.start_generation = static_cast<uint32_t>(first.generation);
        in.start_frame = first.frame;
        in.input_size = static_cast<uint8_t>(first.size);

        // The oldest inputs of the oldest generation, as many as stay below
        // the message limit; the rest go in later messages.
        uint8_t scratch[kInputWriterBits / 8];
        BitVectorWriter writer(scratch, kInputWriterBits);
        int num_bits = 0;
        for (const GameInput& input : _pending_output) {
            if (input.generation != first.generation) break;
            GameInputCompressor::EncodeGameInput(input, last, writer);
            // num_bits and last advance only after this test, so an input that crosses the limit
            // is left out although its bits are already in scratch.
            if (writer.GetOffset() >= MAX_COMPRESSED_BITS) break;
            num_bits = writer.GetOffset();
            _last_sent_input = input;
            last = input;
        }
        in.num_bits = static_cast<uint16_t>(num_bits);
        const int bytes = (num_bits + 7) / 8;
        std::memcpy(in.bits, scratch, static_cast<size_t>(bytes));
        // Clears what lies above the last valid bit, which may be uninitialised or belong to the
        // input left out. With 13 bits, two bytes are copied and the mask 31 keeps the low five
        // bits of the second. With 0 bits the test fails, so bits[-1] is not touched.
        if (num_bits % 8) in.bits[bytes - 1] = static_cast<uint8_t>(in.bits[bytes - 1] & ((1u << (num_bits % 8)) - 1));
    } else {
        // With nothing pending the message still carries the acknowledgement and the connection
        // statuses; num_bits stays 0, which tells OnInput to skip decoding.
        in.start_generation = 0;
        in.start_frame = 0;
        in.input_size = 0;
    }
    in.disconnect_requested = _current_state == Disconnected;
    for (int i = 0; i < kMaxPlayers; i++) {
        if (_local_connect_status)
            in.peer_connect_status[i] = _local_connect_status[i];
        else
            in.peer_connect_status[i] = ConnectStatus{0, 0};
    }
    NETPLAY_ASSERT(in.num_bits < MAX_COMPRESSED_BITS);
    SendMsg(std::move(msg));
}

// Takes ownership of the message and stamps it when it is queued, not when it leaves. A message
// held back by PumpSendQueue therefore keeps its early sequence number and looks old to the
// receiver.
void UdpProtocol::SendMsg(std::unique_ptr<UdpMsg> msg) {
    if (!_udp) return;
    LogMsg("send", *msg);
    const uint32_t now = Now();
    _packets_sent++;
    _last_send_time = now;
    _bytes_sent += msg->WireSize();
    msg->hdr.magic = _magic_number;
    // The 16-bit counter wraps from 65535 to 0, which the modular comparison in HandleMsg allows
    // for.
    msg->hdr.sequence_number = _next_send_seq++;
    QueueEntry entry;
    entry.queue_time = now;
    entry.dest_addr = _peer_addr;
    entry.msg = std::move(msg);
    _send_queue.push_back(std::move(entry));
    PumpSendQueue();
}

void UdpProtocol::SendDatagram(UdpMsg& msg, const sockaddr_in& dest) {
    if (!_udp) return;
    msg.hdr.relay_value = _relay_value;
    msg.hdr.queue = static_cast<uint8_t>(_queue & 0xFF);
    uint8_t wire[kMaxDatagramBytes];
    const int length = msg.Write(wire, sizeof wire);
    _udp->SendTo(wire, length, 0, reinterpret_cast<const sockaddr*>(&dest), sizeof dest);
}

void UdpProtocol::PumpSendQueue() {
    while (!_send_queue.empty()) {
        QueueEntry& entry = _send_queue.front();
        if (_send_latency > 0) {
            // A fresh random delay at every try.
            const uint32_t jitter = static_cast<uint32_t>(GetJitter());
            // Stopping at the first entry that is not due keeps the rest in order behind it, even
            // if their own delay would have been shorter.
            if (Now() < entry.queue_time + jitter) break;
        }
        // Simulates reordering by taking a message out of the queue and sending it later. There is
        // one slot, so no other message is diverted until the held one has gone. With a latency of
        // 50 ms the delay lies between 0 and 1499 ms.
        if (_oop_percent && !_oo_packet.msg && (RollbackPlatform::Random() % 100) < _oop_percent) {
            const int delay =
                RollbackPlatform::Random() % (_send_latency * kOutOfOrderLatencyFactor + kOutOfOrderBaseDelayMs);
            Log("creating rogue oop (seq: %d  delay: %d)\n", entry.msg->hdr.sequence_number, delay);
            _oo_packet.send_time = Now() + static_cast<uint32_t>(delay);
            _oo_packet.dest_addr = entry.dest_addr;
            _oo_packet.msg = std::move(entry.msg);
        } else {
            NETPLAY_ASSERT(entry.dest_addr.sin_addr.s_addr);
            SendDatagram(*entry.msg, entry.dest_addr);
        }
        // Both branches are finished with the entry here: its message was either sent or moved to
        // the slot, which leaves an empty pointer behind.
        _send_queue.pop_front();
    }
    if (_oo_packet.msg && _oo_packet.send_time < Now()) {
        Log("sending rogue oop!\n");
        SendDatagram(*_oo_packet.msg, _oo_packet.dest_addr);
        _oo_packet.msg.reset();
    }
}

void UdpProtocol::ClearSendQueue() { _send_queue.clear(); }
void UdpProtocol::ClearReceiveQueue() { _receive_queue.clear(); }

bool UdpProtocol::HandlesMsg(const sockaddr_in& from, const uint8_t* data, int len) const {
    if (!_udp) return false;
    // Only from the peer's own address and port (the relay's, when relayed):
    // a datagram from anywhere else is never taken, whatever it claims.
    if (from.sin_addr.s_addr != _peer_addr.sin_addr.s_addr || from.sin_port != _peer_addr.sin_port) return false;
    // Through the relay, datagrams share one source address, so the first byte has to pick the
    // queue. The length test comes first because an empty datagram has no byte to read.
    if (_relay_value != 0) return len >= 1 && data[0] == static_cast<uint8_t>(_queue & 0xFF);
    return true;
}

void UdpProtocol::OnMsg(const uint8_t* data, int len) {
    UdpMsg msg;
    // Parsing happens before any queueing, so the receive queue holds only messages that were read
    // successfully.
    if (!msg.Read(data, len)) {
        Log("dropping malformed packet (type: %d, length: %d).\n", msg.hdr.type, len);
        return;
    }
    if (_send_latency < 1) {
        HandleMsg(msg);
        return;
    }
    QueueEntry entry;
    // In this queue queue_time is the moment the message becomes due; in the send queue it is the
    // moment of queueing, and the jitter is added there at each try.
    entry.queue_time = Now() + static_cast<uint32_t>(GetJitter());
    entry.msg = std::make_unique<UdpMsg>(msg);
    _receive_queue.push_back(std::move(entry));
}

void UdpProtocol::PumpReceiveQueue() {
    // Only the front is examined, so a message with a short delay waits behind an earlier one with
    // a longer delay and arrival order is kept.
    while (!_receive_queue.empty() && _receive_queue.front().queue_time <= Now()) {
        const std::unique_ptr<UdpMsg> msg = std::move(_receive_queue.front().msg);
        // The entry is removed before its message is handled, so the queue is already consistent
        // while the handler runs.
        _receive_queue.pop_front();
        HandleMsg(*msg);
    }
}

void UdpProtocol::HandleMsg(const UdpMsg& msg) {
    const uint8_t type = msg.hdr.type;
    // Handshake messages skip both checks because the peer's magic number is learned only when the
    // handshake ends. Until then 0 matches no number that Init can pick, so other messages are
    // rejected.
    if (type != UdpMsg::SyncRequest && type != UdpMsg::SyncReply) {
        if (msg.hdr.magic != _remote_magic_number) {
            LogMsg("recv rejecting", msg);
            return;
        }
        // The subtraction is done modulo 65536 and so works across the wrap. After 65534, number 2
        // gives 4 and passes, while 65530 gives 65532 and is dropped as older. A repeated number
        // gives 0 and passes.
        const uint16_t skipped = static_cast<uint16_t>(msg.hdr.sequence_number - _next_recv_seq);
        if (skipped > kMaxSequenceDistance) {
            Log("dropping out of order packet (seq: %d, last seq:%d)\n", msg.hdr.sequence_number, _next_recv_seq);
            return;
        }
    }
    // Despite the name, this holds the number last accepted, not the one expected next. Handshake
    // messages set it too, which gives the first checked message something to be compared with.
    _next_recv_seq = msg.hdr.sequence_number;
    LogMsg("recv", msg);
    bool handled = false;
    switch (type) {
        case UdpMsg::Invalid:
            handled = OnInvalid(msg);
            break;
        case UdpMsg::SyncRequest:
            handled = OnSyncRequest(msg);
            break;
        case UdpMsg::SyncReply:
            handled = OnSyncReply(msg);
            break;
        case UdpMsg::Input:
            handled = OnInput(msg);
            break;
        case UdpMsg::QualityReport:
            handled = OnQualityReport(msg);
            break;
        case UdpMsg::QualityReply:
            handled = OnQualityReply(msg);
            break;
        case UdpMsg::KeepAlive:
            handled = OnKeepAlive(msg);
            break;
        case UdpMsg::InputAck:
            handled = OnInputAck(msg);
            break;
        default:
            return;  // types beyond the table are ignored
    }
    // Messages a handler refuses do not refresh the receive time, so they cannot hold off the
    // silence timeouts in OnLoopPoll.
    if (!handled) return;
    _last_recv_time = Now();
    // Resumption is reported only after an interruption was, and clearing the flag lets a later
    // silence be reported again.
    if (_disconnect_notify_sent && _current_state == Running) {
        QueueEvent(Event(Event::NetworkResumed));
        _disconnect_notify_sent = false;
    }
}

bool UdpProtocol::OnInvalid(const UdpMsg&) { return false; }

bool UdpProtocol::OnSyncRequest(const UdpMsg& msg) {
    if (_current_state == Disconnected) {
        Log("Ignoring sync request as current_state is Disconnected.\n");
        return false;
    }
    // Once the peer's number is known, a request carrying another one is refused. Before that any
    // number is accepted, and requests are also answered while Running, since the peer may still
    // be finishing its own handshake.
    if (_remote_magic_number != 0 && msg.hdr.magic != _remote_magic_number) {
        Log("Ignoring sync request from unknown endpoint (%d != %d).\n", msg.hdr.magic, _remote_magic_number);
        return false;
    }
    auto reply = std::make_unique<UdpMsg>(UdpMsg::SyncReply);
    reply->u.sync_reply.random_reply = msg.u.sync_request.random_request;
    SendMsg(std::move(reply));
    // The first request shows that the peer is listening, so there is no point in waiting out the
    // retry interval. A request time of 0 makes the timer in OnLoopPoll look expired, and the flag
    // limits this to once per handshake.
    if (_current_state == Syncing && !_sync_state.sync_request_seen) {
        // Our own request goes out again at the next poll.
        _sync_state.sync_request_seen = true;
        _sync_request_time = 0;
    }
    return true;
}

bool UdpProtocol::OnSyncReply(const UdpMsg& msg) {
    if (_current_state != Syncing) {
        Log("Ignoring SyncReply while not synching.\n");
        // A late reply from the known peer still counts as a sign of life.
        return msg.hdr.magic == _remote_magic_number;
    }
    if (msg.u.sync_reply.random_reply != _sync_state.random) {
        Log("sync reply %d != %d.  Keep looking...\n", static_cast<int>(msg.u.sync_reply.random_reply),
            _sync_state.random);
        return false;
    }
    // Connected is queued once, ahead of the first progress event; _connected stays set until
    // Reset or Disconnect.
    if (!_connected) {
        QueueEvent(Event(Event::Connected));
        _connected = true;
    }
    Log("Checking sync state (%d round trips remaining).\n", _sync_state.roundtrips_remaining);
    // Starting from 5, the first four matching replies queue Synchronizing with counts 1 to 4,
    // each followed by a new request. The fifth queues Synchronized and starts play.
    if (--_sync_state.roundtrips_remaining == 0) {
        Log("Synchronized!\n");
        QueueEvent(Event(Event::Synchronized));
        _current_state = Running;
        // Frame -1 makes 0 the next frame accepted within the current generation, unless
        // SetStartState moves the position afterwards.
        _last_received_input.frame = -1;
        _remote_magic_number = msg.hdr.magic;
    } else {
        Event event(Event::Synchronizing);
        event.total = NUM_SYNC_PACKETS;
        event.count = NUM_SYNC_PACKETS - _sync_state.roundtrips_remaining;
        QueueEvent(event);
        SendSyncRequest();
    }
    return true;
}

const char* UdpProtocol::DecodeInputs(const UdpMsg::InputPayload& in, GameInput& last,
                                      std::deque<GameInput>& decoded) const {
    // The input size is checked before it is stored in last, since decoding works on an input of
    // that size.
    if (in.input_size < 1 || in.input_size > GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS) return "input size";
    if (static_cast<int32_t>(in.start_generation) < 0) return "start generation";
    if (in.start_frame < 0 || in.start_frame < _start_frame) return "(int)msg->u.input.start_frame >= _start_frame";
    last.size = in.input_size;
    // A different generation restarts the numbering just before the message's first frame, so that
    // frame passes the gap test below and is used.
    if (last.generation != static_cast<int>(in.start_generation)) {
        last.generation = static_cast<int>(in.start_generation);
        last.frame = in.start_frame - 1;
        last.erase();
    }
    // A start beyond the next frame leaves a gap, and the input the differences were built on is
    // not here. Such a message is refused; the peer keeps the missing inputs pending and sends
    // them again.
    if (in.start_frame > last.frame + 1) return "currentFrame <= (_last_received_input.frame + 1)";
    BitVectorReader reader(in.bits, in.num_bits);
    for (int frame = in.start_frame; !reader.AtEnd(); frame++) {
        // Frames already received are read past so that the reader reaches the new ones. If 12 is
        // the last received and the message covers 11 to 14, then 11 and 12 are skipped, 13 is
        // decoded against 12, and 14 against 13.
        const bool use = frame == last.frame + 1;
        if (!GameInputCompressor::DecodeGameInput(last, reader, use)) return "encoded input";
        if (use) {
            last.frame = frame;
            decoded.push_back(last);
        } else {
            Log("Skipping past frame:(%d, %d) current is (%d, %d).\n", static_cast<int>(in.start_generation), frame,
                last.generation, last.frame);
        }
    }
    return nullptr;
}

void UdpProtocol::MergeConnectStatus(const UdpMsg::InputPayload& in) {
    for (int i = 0; i < kMaxPlayers; i++) {
        ConnectStatus& local = _peer_connect_status[i];
        const ConnectStatus& remote = in.peer_connect_status[i];
        // Without the owner's join frames (a spectator's side), every player counts as joined at 0.
        const int join_frame = _join_frames ? _join_frames[i] : 0;
        const int old_generation = local.generation();
        // Disconnection is sticky: once set, no merge clears it. It is taken only when the
        // player's join frame has been reached; with a join frame of 100 and a last frame of 90,
        // the remote flag is ignored.
        if (join_frame <= local.last_frame) local.set_disconnected(local.disconnected() || remote.disconnected());
        // A newer generation replaces the last frame even with a lower one, keeping only the local
        // disconnected bit. Otherwise the frame can only rise. From generation 1, frame 50, a
        // report of (2, 10) gives 10, while (1, 40) changes nothing.
        if (remote.generation() > old_generation) {
            local.status =
                (local.status & ConnectStatus::kDisconnectedBit) | (remote.status & ~ConnectStatus::kDisconnectedBit);
            local.last_frame = remote.last_frame;
        } else if (remote.last_frame > local.last_frame) {
            local.last_frame = remote.last_frame;
        }
    }
}

bool UdpProtocol::OnInput(const UdpMsg& msg) {
    const UdpMsg::InputPayload& in = msg.u.input;
    // The inputs are decoded first, into copies: a message that breaks the
    // protocol is dropped whole, before it changes anything.
    GameInput last = _last_received_input;
    std::deque<GameInput> decoded;
    if (in.num_bits != 0) {
        if (const char* broken = DecodeInputs(in, last, decoded)) {
            Log("dropping input message that breaks the protocol (%s): (%d, %d) (+ %d bits).\n", broken,
                static_cast<int>(in.start_generation), in.start_frame, in.num_bits);
            return false;
        }
    }

    if (in.disconnect_requested) {
        // The peer may repeat its request in several messages; the flag, shared with the timeout
        // in OnLoopPoll, keeps it to one Disconnected event.
        if (_current_state != Disconnected && !_disconnect_event_sent) {
            Log("Disconnecting endpoint on remote request.\n");
            QueueEvent(Event(Event::Disconnected));
            _disconnect_event_sent = true;
        }
    } else {
        MergeConnectStatus(in);
    }

    if (in.num_bits != 0) {
        const uint32_t now = Now();
        _last_received_input = last;
        for (const GameInput& input : decoded) {
            if (LogEnabled()) {
                char text[kGameInputDescBytes];
                input.desc(text, sizeof text, false);
                Log("Sending frame (%d, %d) to queue %d (%s).\n", input.generation, input.frame, _queue, text);
            }
            // Set only for new inputs. A message holding nothing but repeats leaves the timer
            // alone, so OnLoopPoll soon sends again, and that message carries the acknowledgement
            // the peer seems to lack.
            _running_state.last_input_packet_recv_time = now;
            Event event(Event::Input);
            event.input = input;
            QueueEvent(event);
        }
        if (!decoded.empty()) _last_new_input_time = now;
    }

    // Runs for messages without inputs too, since these still acknowledge what this side sent.
    DropAckedInputs(static_cast<int>(in.ack_generation), in.ack_frame);
    return true;
}

// Removes everything up to and including the acknowledged position, ordered by generation first
// and frame second. With (1, 8), (1, 9) and (2, 9) pending, an acknowledgement of (1, 9) leaves
// only (2, 9).
void UdpProtocol::DropAckedInputs(int generation, int frame) {
    while (!_pending_output.empty()) {
        const GameInput& front = _pending_output.front();
        if (front.generation > generation || (front.generation == generation && front.frame > frame)) break;
        Log("Throwing away acked pending output frame (%d, %d)\n", front.generation, front.frame);
        // The last input removed becomes the base for the next encoding. It is copied before the
        // pop because front refers into the queue.
        _last_acked_input = front;
        _pending_output.pop_front();
    }
}

bool UdpProtocol::OnInputAck(const UdpMsg& msg) {
    DropAckedInputs(static_cast<int>(msg.u.input_ack.ack_generation), msg.u.input_ack.ack_frame);
    return true;
}

// Here the generation number is also compared with frames, as the point from which older inputs
// are obsolete. For generation 120, a pending (0, 119) stays and (0, 120) is dropped. The scan
// ends at the first input that already belongs to the new generation.
void UdpProtocol::OnNewGeneration(int generation) {
    Log("OnNewGeneration generation: %d.\n", generation);
    _last_acked_input.erase();
    for (auto it = _pending_output.begin(); it != _pending_output.end() && it->generation != generation;) {
        if (it->frame >= generation) {
            Log("Throwing away old generation pending output frame (%d, %d)\n", it->generation, it->frame);
            it = _pending_output.erase(it);
        } else {
            ++it;
        }
    }
}

bool UdpProtocol::OnQualityReport(const UdpMsg& msg) {
    auto reply = std::make_unique<UdpMsg>(UdpMsg::QualityReply);
    // The peer's own timestamp is returned unchanged, so it measures the round trip on its own
    // clock and the two clocks need not agree.
    reply->u.quality_reply.pong = msg.u.quality_report.ping;
    SendMsg(std::move(reply));
    _remote_frame_rate = msg.u.quality_report.frame_rate;
    _remote_frame_delay = msg.u.quality_report.frame_delay;
    return true;
}

bool UdpProtocol::OnQualityReply(const UdpMsg& msg) {
    // Unsigned subtraction stays correct when the millisecond clock wraps. Each reply replaces the
    // previous value without smoothing.
    _round_trip_time = static_cast<int>(Now() - msg.u.quality_reply.pong);
    return true;
}

// Nothing to process, but returning true makes HandleMsg refresh the receive time, which is what
// the message is for.
bool UdpProtocol::OnKeepAlive(const UdpMsg&) { return true; }

void UdpProtocol::UpdateNetworkStats() {
    const uint32_t now = Now();
    // The start is set by the first call, so the figures are averages since then and not per
    // interval, and the first call reports 0.
    if (_stats_start_time == 0) _stats_start_time = now;
    const uint32_t elapsed = now - _stats_start_time;
    const int udp_overhead = kUdpHeaderSize * _packets_sent;
    const int total_bytes_sent = _bytes_sent + udp_overhead;
    // The rates are undefined over no time at all: they read 0 until it passes.
    const float seconds = static_cast<float>(elapsed) / static_cast<float>(kMsPerSecond);
    const float bandwidth = elapsed == 0 ? 0.0f : static_cast<float>(total_bytes_sent) / seconds / 1024.0f;
    // Kilobytes per second, truncated. For 100 packets with 10000 bytes in 2 seconds, headers add
    // 2800 bytes, the rate is 6.25 and 6 is stored.
    _kbps_sent = static_cast<int>(bandwidth);
    Log("Network Stats -- Bandwidth: %.2f KBps   Packets Sent: %5d (%.2f pps)   KB Sent: %.2f    UDP Overhead: %.2f "
        "%%.\n",
        static_cast<double>(bandwidth), _packets_sent,
        elapsed == 0 ? 0.0 : _packets_sent * static_cast<double>(kMsPerSecond) / elapsed, total_bytes_sent / 1024.0,
        _bytes_sent == 0 ? 0.0 : udp_overhead * 100.0 / _bytes_sent);
}

bool UdpProtocol::OnLoopPoll() {
    if (!_udp) return true;
    // Due messages are handled before the timers are examined, so a message that has just become
    // due can prevent a timeout in the same poll.
    PumpReceiveQueue();
    PumpSendQueue();
    const uint32_t now = Now();
    switch (_current_state) {
        case Syncing:
            if (_sync_request_time + kSyncRetryIntervalMs < now) {
                Log("No luck syncing after %d ms... Re-queueing sync packet.\n",
                    static_cast<int>(kSyncRetryIntervalMs));
                SendSyncRequest();
            }
            break;
        case Running: {
            uint32_t& last_input = _running_state.last_input_packet_recv_time;
            // A time of 0 means nothing has happened yet, so the first poll while Running sends at
            // once. The time is also set after a resend, which spaces resends by the interval
            // instead of repeating them at every poll.
            if (last_input == 0 || last_input + kRunningRetryIntervalMs < now) {
                Log("Haven't exchanged packets in a while (last received:%d  last sent:%d).  Resending.\n",
                    _last_received_input.frame, _last_sent_input.frame);
                SendPendingOutput();
                last_input = now;
            }
            uint32_t& last_report = _running_state.last_quality_report_time;
            if (last_report == 0 || last_report + kQualityReportIntervalMs < now) {
                auto report = std::make_unique<UdpMsg>(UdpMsg::QualityReport);
                report->u.quality_report.frame_rate = static_cast<int8_t>(_local_frame_rate & 0xFF);
                report->u.quality_report.frame_delay = static_cast<int8_t>(_local_frame_delay & 0xFF);
                report->u.quality_report.ping = now;
                SendMsg(std::move(report));
                last_report = now;
            }
            uint32_t& last_stats = _running_state.last_network_stats_interval;
            if (last_stats == 0 || last_stats + kNetworkStatsIntervalMs < now) {
                UpdateNetworkStats();
                last_stats = now;
            }
            // Every SendMsg moves the last send time, so a keep-alive goes out only when nothing
            // else was sent for the whole interval.
            if (_last_send_time && _last_send_time + kKeepAliveIntervalMs < now) {
                Log("Sending keep alive packet\n");
                SendMsg(std::make_unique<UdpMsg>(UdpMsg::KeepAlive));
            }
            // A zero in either setting turns the notification off. With a timeout of 5000 ms and a
            // start of 750, the event comes after more than 750 ms of silence and reports 4250 ms
            // left.
            if (_disconnect_timeout && _disconnect_notify_start && !_disconnect_notify_sent &&
                _last_recv_time + static_cast<uint32_t>(_disconnect_notify_start) < now) {
                Log("Endpoint has stopped receiving packets for %d ms.  Sending notification.\n",
                    _disconnect_notify_start);
                Event event(Event::NetworkInterrupted);
                event.disconnect_timeout = _disconnect_timeout - _disconnect_notify_start;
                QueueEvent(event);
                _disconnect_notify_sent = true;
            }
            if (_disconnect_timeout && _last_recv_time + static_cast<uint32_t>(_disconnect_timeout) < now &&
                !_disconnect_event_sent) {
                Log("Endpoint has stopped receiving packets for %d ms.  Disconnecting.\n", _disconnect_timeout);
                // Only the event is queued; the state remains Running until the owner calls
                // Disconnect.
                QueueEvent(Event(Event::Disconnected));
                _disconnect_event_sent = true;
            }
            break;
        }
        case Disconnected:
            if (_shutdown_timeout < now) {
                Log("Shutting down udp connection.\n");
                // Without the socket pointer, sending, HandlesMsg and further polls do nothing, so
                // the object can stay registered.
                _udp = nullptr;
                _shutdown_timeout = 0;
            }
            break;
        default:
            break;
    }
    return true;
}

}  // namespace Rollback
