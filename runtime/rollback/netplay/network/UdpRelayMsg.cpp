/*
 * Turns a relay message into datagram bytes and back. One switch over the type lists the payload
 * fields in wire order, and Write and Read both run it with their own callbacks, so the two
 * directions cannot drift apart. The header goes first, because the type found there picks the
 * payload. HasMagic stands apart and looks only at raw bytes.
 */
#include "runtime/rollback/netplay/network/UdpRelayMsg.h"

#include <cstring>

namespace Rollback {
namespace {

// Keeps a length field from reaching past a fixed array: with a limit of 1000, 5000 gives 1000 and
// 300 stays 300.
uint32_t Limited(uint32_t length, uint32_t limit) { return length < limit ? length : limit; }

// The payload's fields in wire order, for writing and reading alike: Field
// is handed each scalar, Bytes each byte array with its length.
template <typename Payload, typename Field, typename Bytes>
void VisitPayload(uint8_t type, Payload& u, Field field, Bytes bytes) {
    switch (type) {
        case UdpRelayMsg::RequestInfo:
            field(u.request_info.relay_value);
            field(u.request_info.relay_request_value);
            bytes(u.request_info.player_token, static_cast<uint32_t>(sizeof u.request_info.player_token));
            field(u.request_info.use_player_prefs);
            field(u.request_info.rtt);
            break;
        case UdpRelayMsg::ConnectionRejected:
            field(u.connection_rejected.reason);
            bytes(u.connection_rejected.text, static_cast<uint32_t>(kRelayTextBytes));
            break;
        case UdpRelayMsg::ResponseInfo:
            field(u.response_info.room_size);
            field(u.response_info.you);
            field(u.response_info.frame);
            field(u.response_info.peers);
            break;
        // A pong uses the ping's union member, which is where the protocol finds the time for its
        // round trip.
        case UdpRelayMsg::Ping:
        case UdpRelayMsg::Pong:
            field(u.ping.time);
            break;
        case UdpRelayMsg::MsgAck:
            field(u.msg_ack.message_id);
            break;
        case UdpRelayMsg::StartGameRequest:
        case UdpRelayMsg::StartGame:
            field(u.start_game.peers);
            field(u.start_game.ordering);
            break;
        case UdpRelayMsg::EndGame:
            bytes(u.end_game.text, static_cast<uint32_t>(kRelayTextBytes));
            break;
        case UdpRelayMsg::ChecksumReport:
            field(u.checksum_report.frame);
            field(u.checksum_report.checksum);
            break;
        case UdpRelayMsg::ChatMsg:
            field(u.chat.source);
            field(u.chat.destination);
            field(u.chat.ordering);
            bytes(u.chat.text, static_cast<uint32_t>(kRelayChatBytes));
            break;
        case UdpRelayMsg::PlayerPrefs:
            field(u.player_prefs.player);
            field(u.player_prefs.ordering);
            field(u.player_prefs.length);
            // When reading, the line above has just filled the length, so this order must hold.
            // The field keeps its full value; only the number of bytes moved is limited.
            bytes(u.player_prefs.data, Limited(u.player_prefs.length, kRelayPrefsBytes));
            break;
        case UdpRelayMsg::DropPlayer:
        case UdpRelayMsg::PlayerDropped:
        case UdpRelayMsg::FrameReport:
            field(u.player.value);
            break;
        case UdpRelayMsg::StateRequested:
            field(u.state_requested.frame);
            break;
        case UdpRelayMsg::JoinPlayer:
            field(u.join_player.player);
            field(u.join_player.frame);
            break;
        case UdpRelayMsg::StateResponse:
            field(u.state_response.is_compressed);
            field(u.state_response.part_count);
            field(u.state_response.part_index);
            field(u.state_response.length);
            field(u.state_response.frame);
            field(u.state_response.generation);
            bytes(u.state_response.data, Limited(u.state_response.length, kMaxGameStateSliceSize));
            break;
        default:  // no payload
            break;
    }
}

}  // namespace

bool UdpRelayMsg::HasMagic(const uint8_t* data, int length) {
    // The length is tested first so that memcmp never looks past a short datagram. Eight bytes are
    // enough here, though a full header takes 16.
    return length >= static_cast<int>(sizeof kRelayMagic) && std::memcmp(data, kRelayMagic, sizeof kRelayMagic) == 0;
}

void UdpRelayMsg::Write(Buffer& buffer) const {
    buffer.WriteByteArray(magic, sizeof magic);
    buffer.WriteByteArray(header_bytes, sizeof header_bytes);
    buffer.Write(type);
    buffer.Write(message_id);
    VisitPayload(
        type, u, [&](const auto& value) { buffer.Write(value); },
        [&](const void* data, uint32_t count) { buffer.WriteByteArray(data, count); });
}

void UdpRelayMsg::Read(Buffer& buffer) {
    buffer.ReadByteArray(magic, sizeof magic);
    buffer.ReadByteArray(header_bytes, sizeof header_bytes);
    buffer.Read(type);
    buffer.Read(message_id);
    // Cleared before the payload, so a count from an earlier Read cannot pass for this one's.
    data_read = 0;
    VisitPayload(
        type, u, [&](auto& value) { buffer.Read(value); },
        [&](void* data, uint32_t count) {
            // Token and text fields come through here too, hence the type test. The count is the
            // limited one: a preference length of 900 gives 800, while a state part cut short
            // leaves 0.
            if (buffer.ReadByteArray(data, count) && (type == PlayerPrefs || type == StateResponse)) data_read = count;
        });
}

}  // namespace Rollback
