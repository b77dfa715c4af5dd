/*
 * Runs a client's side of the exchange with a relay server over UDP. OnLoopPoll drives it: it
 * handles delayed arrivals, sends what is due, and steps the connection from a series of pings to
 * an info request and its answer. Reliable messages wait in _msg_by_id and are sent again until an
 * acknowledgement removes them; unreliable ones go out once. Arriving messages pass through OnMsg
 * to a handler that acknowledges the reliable ones and turns them into events. Start, chat and
 * preference events are put in order first, and state parts are joined into one event; the caller
 * collects the results with GetEvent.
 */
#include "runtime/rollback/netplay/network/UdpRelayProtocol.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "runtime/rollback/netplay/Log.h"
#include "runtime/rollback/netplay/RollbackPlatform.h"
#include "runtime/rollback/netplay/SessionTypes.h"
#include "runtime/rollback/netplay/network/UdpMsg.h"

namespace Rollback {
namespace {

constexpr int kMsPerSecond = 1000;
// Rejection reasons of connection-rejected; any other means the game is full.
constexpr uint8_t kRejectConnectionA = 2;
constexpr uint8_t kRejectConnectionB = 3;
constexpr uint8_t kRejectUnsupportedVersion = 4;
constexpr uint8_t kRejectConnectionC = 5;
constexpr uint8_t kRejectHighLatency = 6;

uint32_t Now() { return RollbackPlatform::GetCurrentTimeMS(); }

// Decides on arrival whether a message is acknowledged. An acknowledgement must be listed here, or
// the two sides would acknowledge each other's acknowledgements without end.
bool IsUnreliableType(uint8_t type) {
    return type == UdpRelayMsg::Ping || type == UdpRelayMsg::Pong || type == UdpRelayMsg::MsgAck;
}

// Copies a text field of n bytes, the result always terminated within n.
void CopyText(char* out, const char* in, size_t n) {
    // Needs n of at least 1. A text that fills all n bytes loses its last character to the
    // terminator.
    std::memcpy(out, in, n);
    out[n - 1] = '\0';
}

}  // namespace

// Chat is numbered in one series, preferences and game starts together in another. The 0 for other
// types is never used for sorting, since QueueEvent keeps them out of the ordering buffer.
uint32_t UdpRelayProtocol::Event::ordering_key() const {
    switch (type) {
        case kChatMsg:
            return u.chat.ordering;
        case kPlayerPrefs:
            return u.player_prefs.ordering;
        case kStartGame:
            return u.start_game.ordering;
        default:
            return 0;
    }
}

const char* UdpRelayProtocol::GetEventName(Event::Type type) {
    switch (type) {
        case Event::kConnected:
            return "kConnected";
        case Event::kConnectionRejected:
            return "kConnectionRejected";
        case Event::kGameFull:
            return "kGameFull";
        case Event::kStartGame:
            return "kStartGame";
        case Event::kEndGame:
            return "kEndGame";
        case Event::kNotSupportedProtocolVersion:
            return "kNotSupportedProtocolVersion";
        case Event::kChatMsg:
            return "kChatMsg";
        case Event::kPlayerPrefs:
            return "kPlayerPrefs";
        case Event::kHighLatency:
            return "kHighLatency";
        case Event::kDropPlayer:
            return "kDropPlayer";
        case Event::kJoinPlayer:
            return "kJoinPlayer";
        case Event::kStateRequest:
            return "kStateRequest";
        case Event::kGameState:
            return "kGameState";
        case Event::kGameStateFailed:
            return "kGameStateFailed";
    }
    // A value without a case above still gives a printable text, so LogEvent never passes null to
    // its %s.
    return "unknown event";
}

UdpRelayProtocol::UdpRelayProtocol(Udp* udp, uint32_t relay_value, uint32_t relay_ip, uint16_t relay_port,
                                   int64_t relay_request_value, bool use_player_prefs)
    : _udp(udp),
      _relay_value(relay_value),
      _relay_request_value(relay_request_value),
      _use_player_prefs(use_player_prefs) {
    // The address is stored as given, so relay_ip must already be in network byte order, while the
    // port comes in host order and is converted. HandlesMsg compares a sender with these same
    // stored values.
    _relay_addr.sin_family = AF_INET;
    _relay_addr.sin_addr.s_addr = relay_ip;
    _relay_addr.sin_port = htons(relay_port);
}

int UdpRelayProtocol::SetPlayerToken(const char* text) {
    const std::optional<PlayerToken> token = string_to_uuid_bytes(text);
    // A text that does not parse leaves the earlier token in place. The token is read when the
    // info request is built, so a change after that does not reach a request already queued.
    if (!token) return kResultInvalidPlayerToken;
    _player_token = *token;
    return kResultOk;
}

bool UdpRelayProtocol::HandlesMsg(const sockaddr_in& from) const {
    // Address and port must both match, so another program on the relay's host is not taken for
    // the relay.
    return _udp && from.sin_addr.s_addr == _relay_addr.sin_addr.s_addr && from.sin_port == _relay_addr.sin_port;
}

// Gives the time at which a message held for simulated latency is due. The delay runs from two
// thirds of the setting to just under four thirds: 90 gives 60 to 119 ms. The early return also
// keeps the modulo from dividing by zero.
uint32_t UdpRelayProtocol::DelayedTime(uint32_t now) const {
    if (_extra_latency <= 0) return now;
    const int delay = (_extra_latency + RollbackPlatform::Random() % _extra_latency) * 2 / 3;
    return now + static_cast<uint32_t>(delay);
}

bool UdpRelayProtocol::OnLoopPoll() {
    if (!_udp) return true;
    // Arrivals come before sending, so an acknowledgement that was held back removes its message
    // before the send pass would repeat it.
    ProcessReceiveQueue();
    ProcessSendQueue();
    if (_state == kNotConnected) {
        // A fresh attempt. SendPing counts the ping and moves on to kPingOutstanding only from
        // kBetweenPings, so the state has to be set before the call.
        _ping_count = 0;
        _pong_count_while_connecting = 0;
        _state = kBetweenPings;
        SendPing();
    } else if (_state == kBetweenPings) {
        // The state returns here only when a pong has come, so pings go out one at a time. After
        // kRelayConnectPings of them the average round trip is ready for the info request.
        if (_ping_count < kRelayConnectPings)
            SendPing();
        else
            SendRoomInfoRequest();
    }
    // Read after the pings above, which set _last_ping_time. An older reading could be smaller
    // than that time, and the unsigned difference would then wrap to a huge value and look like a
    // timeout.
    const uint32_t now = Now();
    if (_state == kAnswered && now - _last_ping_time > kRelayPingIntervalMs) {
        SendPing();
    } else if (_state == kPingOutstanding && now - _last_ping_time > kRelayPingTimeoutMs) {
        // The next poll clears the ping count, so one unanswered ping costs the whole series. The
        // round-trip samples collected so far are kept.
        _state = kNotConnected;  // the attempt starts again at the next poll
    }
    return true;
}

void UdpRelayProtocol::SendPing() {
    auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::Ping);
    _last_ping_time = Now();
    // The same reading serves the timeout and the round trip: OnPong subtracts the time carried by
    // the pong from the clock.
    msg->u.ping.time = _last_ping_time;
    SendUnreliableMsg(std::move(msg));
    // Pings sent after the answer leave the state alone; they only keep the average round trip
    // current.
    if (_state == kBetweenPings) {
        _ping_count++;
        _state = kPingOutstanding;
    }
}

void UdpRelayProtocol::SendRoomInfoRequest() {
    auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::RequestInfo);
    auto& info = msg->u.request_info;
    info.relay_value = _relay_value;
    info.relay_request_value = _relay_request_value;
    std::memcpy(info.player_token, _player_token.data(), _player_token.size());
    info.use_player_prefs = _use_player_prefs ? 1 : 0;
    // The fraction is cut off: an average of 48.7 ms is sent as 48.
    info.rtt = static_cast<uint32_t>(_avg_rtt);
    SendReliableMsg(std::move(msg));
    // Only in this state does HandleReliableMsg accept the relay's answer. There is no timeout
    // here; the request sits in the send queue and is repeated until acknowledged.
    _state = kInfoRequested;
}

void UdpRelayProtocol::SendStartGameRequest(uint32_t peers) {
    auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::StartGameRequest);
    msg->u.start_game.peers = peers;
    // Shares its counter with SetPlayerPrefs, so the two kinds form one series: preferences
    // numbered 4 are followed by a start request numbered 5. The receiving side likewise keeps one
    // expected number for both.
    msg->u.start_game.ordering = _next_prefs_ordering++;
    SendReliableMsg(std::move(msg));
}

void UdpRelayProtocol::SendChecksumReport(int frame, int checksum) {
    auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::ChecksumReport);
    msg->u.checksum_report.frame = static_cast<uint32_t>(frame);
    msg->u.checksum_report.checksum = static_cast<uint32_t>(checksum);
    SendReliableMsg(std::move(msg));
}

void UdpRelayProtocol::SendPlayerDropped(int player) {
    auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::PlayerDropped);
    msg->u.player.value = static_cast<uint32_t>(player);
    SendReliableMsg(std::move(msg));
}

void UdpRelayProtocol::SendFrameReport(int frame) {
    auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::FrameReport);
    msg->u.player.value = static_cast<uint32_t>(frame);
    SendUnreliableMsg(std::move(msg));
}

void UdpRelayProtocol::SendChatMsg(const char* text, int destination) {
    auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::ChatMsg);
    msg->u.chat.source = kRelaySelf;
    msg->u.chat.destination = static_cast<uint32_t>(destination);
    // Chat has its own counter, so it leaves no gaps in the series of preferences and game starts.
    msg->u.chat.ordering = _next_chat_ordering++;
    // NUL-padded, cut at 128 bytes with no terminator then.
    std::strncpy(msg->u.chat.text, text ? text : "", kRelayChatBytes);
    SendReliableMsg(std::move(msg));
}

void UdpRelayProtocol::SetPlayerPrefs(const uint8_t* data, uint32_t length) {
    auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::PlayerPrefs);
    msg->u.player_prefs.player = kRelaySelf;
    msg->u.player_prefs.ordering = _next_prefs_ordering++;
    msg->u.player_prefs.length = length;
    // The length field keeps the caller's number even above 800, while the copy stops at the size
    // of the array. With null data or a zero length nothing is copied, but the message still goes
    // out and uses up its ordering number.
    const uint32_t copied = std::min<uint32_t>(length, kRelayPrefsBytes);
    if (data && copied) std::memcpy(msg->u.player_prefs.data, data, copied);
    SendReliableMsg(std::move(msg));
}

// Cuts a state into reliable messages of up to 1000 bytes that OnStateResponse can join in
// whatever order they arrive. An empty state sends nothing and counts as success; false means that
// nothing was sent because the state is too large.
bool UdpRelayProtocol::SendGameState(int frame, int generation, const uint8_t* data, int length, bool is_compressed) {
    if (length <= 0) return true;
    // Rounds up: 2500 bytes give 3 parts, of 1000, 1000 and 500 bytes.
    const int num_slices = (length + kMaxGameStateSliceSize - 1) / kMaxGameStateSliceSize;
    // The part count travels in one byte, so 255 parts, or 255000 bytes, is the most that fits;
    // one byte more would make 256 parts and wrap to 0.
    if (num_slices >= kMaxSlices) {
        Log("Refusing to send a game state of %d bytes: %d parts is more than a transfer holds.\n", length, num_slices);
        return false;
    }
    for (int i = 0; i < num_slices; i++) {
        auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::StateResponse);
        auto& part = msg->u.state_response;
        const int offset = i * kMaxGameStateSliceSize;
        const int part_length = std::min(kMaxGameStateSliceSize, length - offset);
        part.is_compressed = is_compressed ? 1 : 0;
        part.part_count = static_cast<uint8_t>(num_slices);
        part.part_index = static_cast<uint8_t>(i);
        part.length = static_cast<uint32_t>(part_length);
        part.frame = frame;
        part.generation = generation;
        std::memcpy(part.data, data + offset, static_cast<size_t>(part_length));
        SendReliableMsg(std::move(msg));
    }
    return true;
}

void UdpRelayProtocol::SendMsgAck(uint32_t id) {
    auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::MsgAck);
    msg->u.msg_ack.message_id = id;
    LogMsg("relay-send-msg-ack", *msg);
    SendUnreliableMsg(std::move(msg));
}

void UdpRelayProtocol::SendReliableMsg(std::unique_ptr<UdpRelayMsg> msg) {
    LogMsg("relay-send", *msg);
    Queue(std::move(msg), false);
}

// Files a message under a new id and makes a send pass at once, so a message without delay need
// not wait for the next poll. The statistics count it here, once; repeats made by ProcessSendQueue
// are not added.
void UdpRelayProtocol::Queue(std::unique_ptr<UdpRelayMsg> msg, bool once) {
    _packets_sent++;
    _bytes_sent += kRelayMsgStatsBytes;
    msg->message_id = _next_message_id++;
    // An id still in use would make emplace keep the old entry and discard the new message.
    NETPLAY_ASSERT(_msg_by_id.find(msg->message_id) == _msg_by_id.end());
    MsgEntry entry;
    entry.time = DelayedTime(Now());
    entry.once = once;
    // Taken before the move, after which msg is null.
    const uint32_t id = msg->message_id;
    entry.msg = std::move(msg);
    _msg_by_id.emplace(id, std::move(entry));
    Log("Added msg: %u to _msg_by_id. size: %u.\n", id, static_cast<unsigned>(_msg_by_id.size()));
    ProcessSendQueue();
}

void UdpRelayProtocol::SendUnreliableMsg(std::unique_ptr<UdpRelayMsg> msg) {
    if (!_udp) return;
    LogMsg("relay-send-unreliable-msg", *msg);
    // Without simulated latency the message skips the queue and gets no id of its own: its
    // message_id stays 0. Through the queue it is given one, though it is still sent only once.
    if (_extra_latency > 0) {
        // Held once for the simulated latency, then sent and forgotten.
        Queue(std::move(msg), true);
        return;
    }
    _packets_sent++;
    _bytes_sent += kRelayMsgStatsBytes;
    SendNow(*msg);
}

void UdpRelayProtocol::SendNow(const UdpRelayMsg& msg) {
    if (!_udp) return;
    // Must hold the largest message, since Write skips a field that does not fit. A full state
    // part takes 1031 bytes: 16 of header, 15 of fields and 1000 of data.
    uint8_t wire[kMaxDatagramBytes];
    Buffer buffer(wire, sizeof wire);
    msg.Write(buffer);
    // Only the bytes written are sent, so a ping is 24 bytes long whatever the size of the array.
    _udp->SendTo(wire, static_cast<int>(buffer.position()), 0, reinterpret_cast<const sockaddr*>(&_relay_addr),
                 sizeof _relay_addr);
}

// Sends each entry that is due. A reliable one keeps its old due time, so it goes out again at the
// next pass, whether that comes from a poll or from queuing another message, until OnMsgAck erases
// it.
void UdpRelayProtocol::ProcessSendQueue() {
    const uint32_t now = Now();
    for (auto it = _msg_by_id.begin(); it != _msg_by_id.end();) {
        MsgEntry& entry = it->second;
        if (entry.time > now) {
            ++it;
            continue;
        }
        if (entry.msg->type == UdpRelayMsg::ChatMsg) {
            // The spacing covers all chat together, repeats included. Of two chat messages due in
            // the same pass, the first goes out and the second finds a difference of 0 and waits;
            // messages of other types are not held up. A last time of 0 means that no chat has
            // been sent yet.
            if (_last_chat_send_time != 0 && now - _last_chat_send_time < kRelayChatSpacingMs) {
                ++it;
                continue;
            }
            _last_chat_send_time = now;
        }
        SendNow(*entry.msg);
        // The once flag is needed besides the type: a frame report is sent unreliably but is not
        // among the unreliable types, and without the flag a delayed one would be repeated.
        if (entry.once || IsUnreliableType(entry.msg->type))
            it = _msg_by_id.erase(it);
        else
            ++it;
    }
}

void UdpRelayProtocol::OnMsg(const UdpRelayMsg& msg) {
    LogMsg("relay-recv", msg);
    if (_extra_latency <= 0) {
        HandleMsg(msg);
        return;
    }
    MsgEntry entry;
    entry.time = DelayedTime(Now());
    // Copied because the message has to outlive this call; the caller keeps its own record.
    entry.msg = std::make_unique<UdpRelayMsg>(msg);
    _receive_queue.push_back(std::move(entry));
}

void UdpRelayProtocol::ProcessReceiveQueue() {
    while (!_receive_queue.empty()) {
        // Only the front is examined, so arrival order is kept although each delay is random: if
        // the first is due in 110 ms and the second in 70, the second waits for the first. Once
        // the latency is set to 0, the rest is handled without waiting.
        if (_extra_latency > 0 && Now() < _receive_queue.front().time) break;
        // Taken off the queue before handling, so the handler runs with the queue in a consistent
        // state.
        const std::unique_ptr<UdpRelayMsg> msg = std::move(_receive_queue.front().msg);
        _receive_queue.pop_front();
        HandleMsg(*msg);
    }
}

void UdpRelayProtocol::HandleMsg(const UdpRelayMsg& msg) {
    if (IsUnreliableType(msg.type))
        HandleUnreliableMsg(msg);
    else
        HandleReliableMsg(msg);
}

bool UdpRelayProtocol::HandleUnreliableMsg(const UdpRelayMsg& msg) {
    switch (msg.type) {
        case UdpRelayMsg::MsgAck:
            OnMsgAck(msg.u.msg_ack.message_id);
            return true;
        case UdpRelayMsg::Pong:
            OnPong(static_cast<uint32_t>(msg.u.ping.time));
            return true;
        // A ping from the relay is accepted and gets no pong.
        case UdpRelayMsg::Ping:
            return true;
        default:
            return false;
    }
}

// A repeated acknowledgement, or one for an unknown id, finds nothing to erase and has no effect.
void UdpRelayProtocol::OnMsgAck(uint32_t id) { _msg_by_id.erase(id); }

void UdpRelayProtocol::OnPong(uint32_t time) {
    // The unsigned subtraction stays right when the millisecond clock wraps between ping and pong.
    const int32_t sample = static_cast<int32_t>(Now() - time);
    const int index = static_cast<int>(_rtt_count % kRoundTripSamples);
    // Keeps a running sum over a ring of samples: the new one is added and the one it replaces is
    // taken out. Slots not yet used must hold 0 for this to work.
    _rtt_sum += static_cast<int64_t>(sample) - _rtt_samples[index];
    _rtt_samples[index] = sample;
    _rtt_count++;
    // Until the ring is full, the sum is divided by the samples taken so far: 40 and then 60 ms
    // give 100 / 2 = 50.
    const uint32_t window = std::min<uint32_t>(_rtt_count, kRoundTripSamples);
    _avg_rtt = static_cast<float>(_rtt_sum) / static_cast<float>(window);
    // Frees OnLoopPoll to send the next ping. A pong in another state only updates the average, so
    // a late one cannot take an established connection back to the ping series.
    if (_state == kPingOutstanding) {
        _pong_count_while_connecting++;
        _state = kBetweenPings;
    }
}

bool UdpRelayProtocol::HandleReliableMsg(const UdpRelayMsg& msg) {
    if (IsUnreliableType(msg.type)) return false;
    // Comes before the switch, so repeats and messages that are then ignored are acknowledged too.
    // Otherwise the relay would keep sending them.
    SendMsgAck(msg.message_id);
    switch (msg.type) {
        case UdpRelayMsg::ResponseInfo: {
            // A repeated answer finds the state already moved on, so it is acknowledged but raises
            // no second event. A rejection is guarded in the same way.
            if (_state != kInfoRequested) break;
            _state = kAnswered;
            Event event(Event::kConnected);
            event.u.connected.room_size = msg.u.response_info.room_size;
            event.u.connected.you = msg.u.response_info.you;
            event.u.connected.frame = msg.u.response_info.frame;
            event.u.connected.peers = msg.u.response_info.peers;
            QueueEvent(std::move(event));
            break;
        }
        case UdpRelayMsg::ConnectionRejected: {
            if (_state != kInfoRequested) break;
            _state = kAnswered;
            const uint8_t reason = msg.u.connection_rejected.reason;
            if (reason == kRejectConnectionA || reason == kRejectConnectionB || reason == kRejectConnectionC) {
                QueueEvent(Event(Event::kConnectionRejected));
            } else if (reason == kRejectUnsupportedVersion) {
                Event event(Event::kNotSupportedProtocolVersion);
                event.u.not_supported.reason = reason;
                CopyText(event.u.not_supported.message, msg.u.connection_rejected.text, kRelayTextBytes);
                QueueEvent(std::move(event));
            } else if (reason == kRejectHighLatency) {
                QueueEvent(Event(Event::kHighLatency));
            } else {
                QueueEvent(Event(Event::kGameFull));
            }
            break;
        }
        case UdpRelayMsg::StartGame: {
            Event event(Event::kStartGame);
            event.u.start_game.peers = msg.u.start_game.peers;
            event.u.start_game.ordering = msg.u.start_game.ordering;
            QueueEvent(std::move(event));
            break;
        }
        case UdpRelayMsg::EndGame: {
            Event event(Event::kEndGame);
            std::memcpy(event.u.end_game.message, msg.u.end_game.text, kRelayTextBytes);
            QueueEvent(std::move(event));
            break;
        }
        case UdpRelayMsg::ChatMsg: {
            Event event(Event::kChatMsg);
            event.u.chat.source = msg.u.chat.source;
            event.u.chat.destination = msg.u.chat.destination;
            event.u.chat.ordering = msg.u.chat.ordering;
            // The bytes are taken as they came, with no terminator added; a text of the full 128
            // bytes has none.
            std::memcpy(event.u.chat.text, msg.u.chat.text, kRelayChatBytes);
            QueueEvent(std::move(event));
            break;
        }
        case UdpRelayMsg::PlayerPrefs: {
            Event event(Event::kPlayerPrefs);
            event.u.player_prefs.player = msg.u.player_prefs.player;
            // Limited before the copy, which uses this length and must stay within the 800-byte
            // array. The event therefore reports at most 800 whatever the message announced.
            event.u.player_prefs.length = std::min<uint32_t>(msg.u.player_prefs.length, kRelayPrefsBytes);
            event.u.player_prefs.ordering = msg.u.player_prefs.ordering;
            std::memcpy(event.u.player_prefs.data, msg.u.player_prefs.data, event.u.player_prefs.length);
            QueueEvent(std::move(event));
            break;
        }
        case UdpRelayMsg::DropPlayer: {
            Event event(Event::kDropPlayer);
            event.u.drop_player.player = msg.u.player.value;
            QueueEvent(std::move(event));
            break;
        }
        case UdpRelayMsg::JoinPlayer: {
            Event event(Event::kJoinPlayer);
            event.u.join_player.player = msg.u.join_player.player;
            event.u.join_player.frame = msg.u.join_player.frame;
            QueueEvent(std::move(event));
            break;
        }
        case UdpRelayMsg::StateRequested: {
            Event event(Event::kStateRequest);
            event.u.state_request.frame = msg.u.state_requested.frame;
            QueueEvent(std::move(event));
            break;
        }
        case UdpRelayMsg::StateResponse:
            OnStateResponse(msg);
            break;
        // Types that a client sends but does not act on, such as start-game-request or
        // checksum-report, end here, as do unknown ones.
        default:  // acknowledged only
            break;
    }
    return true;
}

// Returns to waiting for a transfer, which a frame of -1 marks. _completed_game_state_frame is
// left alone on purpose: it is what identifies late repeats of the state just delivered.
void UdpRelayProtocol::ResetTransfer() {
    _waiting_game_state_frame = -1;
    _transfer_part_count = 0;
    _parts_outstanding.clear();
    _parts_received = 0;
    _transfer_data.clear();
}

void UdpRelayProtocol::OnStateResponse(const UdpRelayMsg& msg) {
    const auto& part = msg.u.state_response;
    const int count = part.part_count;
    const int index = part.part_index;
    // A part must hold exactly what it announces, in its place: every part
    // but the last 1000 bytes, the last one at least one.
    const char* damaged = nullptr;
    // The first check that applies names the damage. Together they keep the indexing below in
    // bounds: the index is below the count, and the count equals the one _parts_outstanding was
    // sized for. With a count of 3, parts 0 and 1 must hold 1000 bytes and part 2 from 1 to 1000.
    if (count < 1 || count >= kMaxSlices)
        damaged = "a part count outside 1-255";
    else if (index >= count)
        damaged = "a part index at or past the part count";
    else if (part.length > static_cast<uint32_t>(kMaxGameStateSliceSize))
        damaged = "a length above 1000";
    else if (msg.data_read != part.length)
        damaged = "a length beyond the datagram";
    else if (index + 1 < count && part.length != static_cast<uint32_t>(kMaxGameStateSliceSize))
        damaged = "a part before the last shorter than 1000 bytes";
    else if (part.length == 0)
        damaged = "an empty part";
    else if (_waiting_game_state_frame != -1 && part.frame == _waiting_game_state_frame &&
             count != _transfer_part_count)
        damaged = "a part count other than the transfer's";
    if (damaged) {
        Log("Dropping state part %d of %d for frame %d: %s.\n", index, count, part.frame, damaged);
        return;
    }
    // The relay resends a part until our acknowledgement reaches it, so a
    // part of the state just delivered can still arrive, even while the next
    // transfer is under way. It is a repeat: neither a new transfer nor a
    // reason to fail the one under way.
    if (part.frame == _completed_game_state_frame) {
        Log("Ignoring a repeated part %d of the finished state of frame %d.\n", index, part.frame);
        return;
    }
    if (_waiting_game_state_frame != -1 && part.frame != _waiting_game_state_frame) {
        Log("Refusing a state part of frame %d while receiving frame %d: the transfer failed.\n", part.frame,
            _waiting_game_state_frame);
        Event event(Event::kGameStateFailed);
        // Both frames are noted before ResetTransfer sets the waiting frame to -1. If frame 100 is
        // under way and a part of frame 160 comes, the event names 100 as failed and 160 as
        // refused. That part is not stored; a new transfer begins with the next valid part.
        event.u.game_state_failed.frame = _waiting_game_state_frame;
        event.u.game_state_failed.refused_frame = part.frame;
        ResetTransfer();
        QueueEvent(std::move(event));
        return;
    }
    // The first part to arrive opens the transfer, whatever its index. The buffer is given full
    // size at once, 3000 bytes for 3 parts, so that each part has its place before the others
    // come.
    if (_waiting_game_state_frame == -1) {
        _waiting_game_state_frame = part.frame;
        _transfer_part_count = count;
        _parts_received = 0;
        _parts_outstanding.assign(static_cast<size_t>(count), true);
        _transfer_data.assign(static_cast<size_t>(count) * kMaxGameStateSliceSize, 0);
    }
    if (!_parts_outstanding[static_cast<size_t>(index)]) return;  // a repeat
    _parts_outstanding[static_cast<size_t>(index)] = false;
    std::memcpy(_transfer_data.data() + static_cast<size_t>(index) * kMaxGameStateSliceSize, part.data, part.length);
    _parts_received++;
    // Only the last part tells the true size: with 3 parts and 500 bytes in the last, 3000 shrinks
    // to 2500. Earlier parts lie below the cut, so they survive even if they arrive later.
    if (index == count - 1)
        _transfer_data.resize(static_cast<size_t>(count - 1) * kMaxGameStateSliceSize + part.length);
    if (_parts_received < count) return;

    Event event(Event::kGameState);
    // The compression flag and the generation come from the part that completed the transfer,
    // which need not be the last by index.
    event.u.game_state.is_compressed = part.is_compressed;
    event.u.game_state.frame = part.frame;
    event.u.game_state.generation = part.generation;
    // Must be read before the next line moves the buffer into the event, which then owns the
    // bytes.
    event.u.game_state.length = static_cast<uint32_t>(_transfer_data.size());
    event.data = std::move(_transfer_data);
    _completed_game_state_frame = part.frame;
    ResetTransfer();  // a later transfer (another late join) is received too
    QueueEvent(std::move(event));
}

void UdpRelayProtocol::QueueEvent(Event event) {
    LogEvent("relay-event", event);
    // These three types carry an ordering number and wait for their turn. The others go straight
    // to the event queue and can overtake one that is being held.
    if (event.type == Event::kStartGame || event.type == Event::kChatMsg || event.type == Event::kPlayerPrefs) {
        _ordering_buffer.emplace_back(_ordering_arrivals++, std::move(event));
        ProcessOrderingBuffer();
        return;
    }
    _events.push_back(std::move(event));
}

// Releases held events for as long as the one with the smallest key is due. With 2 expected, a
// preference event numbered 3 stays; when 2 arrives, both are delivered and 4 is expected next. A
// further copy of 2 is below that and is dropped.
void UdpRelayProtocol::ProcessOrderingBuffer() {
    while (!_ordering_buffer.empty()) {
        // The smallest ordering key; among equal keys the first to arrive.
        auto next =
            std::min_element(_ordering_buffer.begin(), _ordering_buffer.end(), [](const auto& a, const auto& b) {
                const uint32_t ka = a.second.ordering_key();
                const uint32_t kb = b.second.ordering_key();
                return ka != kb ? ka < kb : a.first < b.first;
            });
        Event& event = next->second;
        // A reference, so that the increment below advances the counter of the right series.
        uint32_t& expected = event.type == Event::kChatMsg ? _expected_chat_ordering : _expected_prefs_ordering;
        // Kept in a variable because the event may be moved away before the entry is erased.
        const uint32_t ordering = event.ordering_key();
        if (ordering > expected) break;  // an earlier one is still missing
        if (ordering == expected) {
            _events.push_back(std::move(event));
            expected++;
        }
        _ordering_buffer.erase(next);  // delivered, or a repeat
    }
}

bool UdpRelayProtocol::GetEvent(Event& event) {
    // The caller's event is left untouched when there is none to give.
    if (_events.empty()) return false;
    event = std::move(_events.front());
    _events.pop_front();
    return true;
}

void UdpRelayProtocol::GetNetworkStats(NetworkStats& stats) const {
    // Counts reliable messages not yet acknowledged, along with those held for simulated latency.
    stats.send_queue_len = static_cast<int32_t>(_msg_by_id.size());
    stats.ping = -1;
    // The figure from the latest UpdateNetworkStats call, in whole kilobytes per second; it does
    // not change between calls.
    stats.kbps_sent = static_cast<int32_t>(_bandwidth);
    stats.local_frame_advantage = -1;
}

void UdpRelayProtocol::UpdateNetworkStats() {
    const uint32_t now = Now();
    // The first call starts the clock, so the rates are averages since then, not over the time
    // since the previous call.
    if (_stats_start_time == 0) _stats_start_time = now;
    const uint32_t elapsed = now - _stats_start_time;
    // No rate over no time: 0 until some passes.
    const float seconds = static_cast<float>(elapsed) / static_cast<float>(kMsPerSecond);
    // Ten messages counted at 1032 bytes each over 2000 ms give 10320 / 2 / 1024, about 5.04,
    // which is stored as 5. The test for zero elapsed time avoids a division by zero.
    const float bandwidth = elapsed == 0 ? 0.0f : static_cast<float>(_bytes_sent) / seconds / 1024.0f;
    _bandwidth = static_cast<uint32_t>(bandwidth);
    Log("Network Stats -- Bandwidth: %.2f KBps   Packets Sent: %5d (%.2f pps)   KB Sent: %.2f %%.\n",
        static_cast<double>(bandwidth), static_cast<int>(_packets_sent),
        elapsed == 0 ? 0.0 : _packets_sent * static_cast<double>(kMsPerSecond) / elapsed, _bytes_sent / 1024.0);
}

void UdpRelayProtocol::LogEvent(const char* word, const Event& event) const {
    Log("%s (event: %s).\n", word, GetEventName(event.type));
}

void UdpRelayProtocol::LogMsg(const char* word, const UdpRelayMsg& msg) const {
    // Leaves early, so that with logging off the message is not picked apart for nothing.
    if (!LogEnabled()) return;
    const auto& u = msg.u;
    switch (msg.type) {
        case UdpRelayMsg::RequestInfo:
            Log("%s request-info (%d).\n", word, static_cast<int>(u.request_info.relay_value));
            break;
        case UdpRelayMsg::ConnectionRejected:
            Log("%s connection-rejected.\n", word);
            break;
        case UdpRelayMsg::ResponseInfo:
            Log("%s response-info room_size: %d, you: %d.\n", word, u.response_info.room_size, u.response_info.you);
            break;
        case UdpRelayMsg::Ping:
            Log("%s ping (%d).\n", word, static_cast<int>(u.ping.time));
            break;
        case UdpRelayMsg::Pong:
            Log("%s pong (%d).\n", word, static_cast<int>(u.ping.time));
            break;
        case UdpRelayMsg::MsgAck:
            Log("%s msg-ack (%d).\n", word, static_cast<int>(u.msg_ack.message_id));
            break;
        case UdpRelayMsg::StartGameRequest:
            Log("%s start-game-request (peers: %d).\n", word, static_cast<int>(u.start_game.peers));
            break;
        case UdpRelayMsg::StartGame:
            Log("%s start-game (peers: %d).\n", word, static_cast<int>(u.start_game.peers));
            break;
        case UdpRelayMsg::EndGame:
            // The precision bounds the text at 256 bytes, since it may come without a terminator;
            // the chat line below does the same with 128.
            Log("%s end-game (message: %.*s).\n", word, kRelayTextBytes, u.end_game.text);
            break;
        case UdpRelayMsg::ChatMsg:
            Log("%s chat-msg (content: %.*s, src: %d, dest: %d).\n", word, kRelayChatBytes, u.chat.text,
                static_cast<int>(u.chat.source), static_cast<int>(u.chat.destination));
            break;
        case UdpRelayMsg::PlayerPrefs:
            Log("%s player-prefs (player: %d, length: %d).\n", word, static_cast<int>(u.player_prefs.player),
                static_cast<int>(u.player_prefs.length));
            break;
        case UdpRelayMsg::DropPlayer:
            Log("%s drop-player (player: %d).\n", word, static_cast<int>(u.player.value));
            break;
        case UdpRelayMsg::PlayerDropped:
            Log("%s player-dropped (player: %d).\n", word, static_cast<int>(u.player.value));
            break;
        case UdpRelayMsg::JoinPlayer:
            Log("%s join-player (player: %d, frame: %d).\n", word, u.join_player.player, u.join_player.frame);
            break;
        case UdpRelayMsg::FrameReport:
            Log("%s frame-report (frame: %d).\n", word, static_cast<int>(u.player.value));
            break;
        case UdpRelayMsg::StateRequested:
            Log("%s state-requested (frame: %d).\n", word, u.state_requested.frame);
            break;
        case UdpRelayMsg::StateResponse:
            Log("%s state-response (frame: %d, generation: %d, is_compressed: %d, length: %d).\n", word,
                u.state_response.frame, u.state_response.generation, u.state_response.is_compressed,
                static_cast<int>(u.state_response.length));
            break;
        default:
            Log("Unknown UdpRelayMsg type: %u.\n", static_cast<unsigned>(msg.type));
            break;
    }
}

}  // namespace Rollback
