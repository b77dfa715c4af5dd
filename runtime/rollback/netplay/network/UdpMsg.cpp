/*
 * Converts peer messages between the in-memory record and their wire bytes. Write and Read handle
 * the fields in the same order, so a change to one must be matched in the other and in the payload
 * sizes below. Those sizes decide how much Write may produce and how much Read demands before it
 * touches a payload. Input is the one type with a variable tail, whose length follows from
 * num_bits.
 */
#include "runtime/rollback/netplay/network/UdpMsg.h"

#include <cstring>

#include "runtime/rollback/netplay/RollbackPlatform.h"
#include "runtime/rollback/netplay/network/Buffer.h"

namespace Rollback {
namespace {

// Four bytes of random_request and three reserved bytes.
constexpr int kSyncRequestPayload = 7;
constexpr int kSyncRequestReserved = 3;
constexpr int kSyncReplyPayload = 4;
// Two single-byte values and the four-byte ping.
constexpr int kQualityReportPayload = 6;
constexpr int kQualityReplyPayload = 4;
constexpr int kInputAckPayload = 8;
constexpr uint32_t kAckFrameMask = 0x7FFFFFFF;

// Rounds up to whole bytes: 0 bits take 0 bytes, 8 take 1 and 9 take 2.
int BitBytes(int num_bits) { return (num_bits + 7) / 8; }

// The payload size of a type as received; -1 for a type with no payload layout.
int FixedPayload(uint8_t type) {
    switch (type) {
        case UdpMsg::SyncRequest:
            return kSyncRequestPayload;
        case UdpMsg::SyncReply:
            return kSyncReplyPayload;
        case UdpMsg::Input:
            return UdpMsg::kInputFixedPayload;
        case UdpMsg::QualityReport:
            return kQualityReportPayload;
        case UdpMsg::QualityReply:
            return kQualityReplyPayload;
        case UdpMsg::KeepAlive:
            return 0;
        case UdpMsg::InputAck:
            return kInputAckPayload;
        default:
            return -1;
    }
}

}  // namespace

int UdpMsg::PayloadSize() const {
    const int fixed = FixedPayload(hdr.type);
    // Reached for Invalid and for values past InputAck, which cannot be sized and so cannot be
    // written.
    if (fixed < 0) NETPLAY_ASSERT(false);
    if (hdr.type == Input) return fixed + BitBytes(u.input.num_bits);
    return fixed;
}

int UdpMsg::Write(uint8_t* out, int capacity) const {
    const int size = WireSize();
    NETPLAY_ASSERT(capacity >= size);
    // The cursor is limited to the computed size rather than the capacity. The results of the
    // writes are not looked at, so a field added below without raising its payload size would be
    // left out silently.
    Buffer b(out, static_cast<uint32_t>(size));
    b.Write(hdr.relay_value);
    b.Write(hdr.queue);
    b.Write(hdr.magic);
    b.Write(hdr.sequence_number);
    b.Write(hdr.type);
    b.Write(hdr.always_one);
    b.Write(hdr.always_zero);
    switch (hdr.type) {
        case SyncRequest: {
            const uint8_t reserved[kSyncRequestReserved] = {};
            b.Write(u.sync_request.random_request);
            // Sent as zeros to fill the fixed payload; Read does not look at them.
            b.WriteByteArray(reserved, sizeof reserved);
            break;
        }
        case SyncReply:
            b.Write(u.sync_reply.random_reply);
            break;
        case Input: {
            const InputPayload& in = u.input;
            for (const connect_status& status : in.peer_connect_status) {
                b.Write(status.status);
                b.Write(status.last_frame);
            }
            b.Write(in.start_generation);
            b.Write(in.start_frame);
            b.Write(in.ack_generation);
            // The frame takes the upper 31 bits and the disconnect flag the lowest. Frame 5 with
            // the flag set becomes 11, and frame -1 without it becomes 0xFFFFFFFE.
            const uint32_t ack_word = (static_cast<uint32_t>(in.ack_frame) << 1) | (in.disconnect_requested ? 1u : 0u);
            b.Write(ack_word);
            b.Write(in.num_bits);
            b.Write(in.input_size);
            b.WriteByteArray(in.bits, static_cast<uint32_t>(BitBytes(in.num_bits)));
            break;
        }
        case QualityReport:
            b.Write(u.quality_report.frame_rate);
            b.Write(u.quality_report.frame_delay);
            b.Write(u.quality_report.ping);
            break;
        case QualityReply:
            b.Write(u.quality_reply.pong);
            break;
        case InputAck:
            b.Write(u.input_ack.ack_generation);
            // The top bit is dropped: -1 goes out as 0x7FFFFFFF. Read shifts it left to 0xFFFFFFFE
            // and back right with the sign, giving -1 again.
            b.Write(static_cast<uint32_t>(u.input_ack.ack_frame) & kAckFrameMask);
            break;
        default:
            break;
    }
    return static_cast<int>(b.position());
}

bool UdpMsg::Read(const uint8_t* data, int length) {
    *this = UdpMsg();
    // The record is already cleared here, so nothing of an earlier message survives a refusal.
    // Later refusals can leave the header and some payload fields filled in, so the record is
    // meaningful only on true.
    if (!data || length < kHeaderSize) return false;
    // The cursor only reads; it never writes through this pointer.
    Buffer b(const_cast<uint8_t*>(data), static_cast<uint32_t>(length));
    b.Read(hdr.relay_value);
    b.Read(hdr.queue);
    b.Read(hdr.magic);
    b.Read(hdr.sequence_number);
    b.Read(hdr.type);
    b.Read(hdr.always_one);
    b.Read(hdr.always_zero);
    const int fixed = FixedPayload(hdr.type);
    if (fixed < 0) return true;  // no payload to read; the receiver ignores the type
    // From here the fixed fields are known to fit, which is why their reads go unchecked. A longer
    // datagram is accepted and its extra bytes are ignored.
    if (length < kHeaderSize + fixed) return false;
    switch (hdr.type) {
        case SyncRequest:
            b.Read(u.sync_request.random_request);
            break;
        case SyncReply:
            b.Read(u.sync_reply.random_reply);
            break;
        case Input: {
            InputPayload& in = u.input;
            for (connect_status& status : in.peer_connect_status) {
                b.Read(status.status);
                b.Read(status.last_frame);
            }
            b.Read(in.start_generation);
            b.Read(in.start_frame);
            b.Read(in.ack_generation);
            uint32_t ack_word = 0;
            b.Read(ack_word);
            in.disconnect_requested = (ack_word & 1u) != 0;
            // The signed shift drops the flag and keeps the sign: 11 gives 5, and 0xFFFFFFFE gives
            // -1.
            in.ack_frame = static_cast<int32_t>(ack_word) >> 1;
            b.Read(in.num_bits);
            b.Read(in.input_size);
            // At most 4095 bits pass, which round up to 512 bytes, exactly the size of in.bits.
            // This has to come before the copy, whose own check covers the datagram's end and not
            // the target array.
            if (in.num_bits >= MAX_COMPRESSED_BITS) return false;
            if (!b.ReadByteArray(in.bits, static_cast<uint32_t>(BitBytes(in.num_bits)))) return false;
            break;
        }
        case QualityReport:
            b.Read(u.quality_report.frame_rate);
            b.Read(u.quality_report.frame_delay);
            b.Read(u.quality_report.ping);
            break;
        case QualityReply:
            b.Read(u.quality_reply.pong);
            break;
        case InputAck: {
            uint32_t frame = 0;
            b.Read(u.input_ack.ack_generation);
            b.Read(frame);
            // 31-bit two's complement: bit 30 is the sign.
            u.input_ack.ack_frame = static_cast<int32_t>(frame << 1) >> 1;
            break;
        }
        default:
            break;
    }
    return true;
}

}  // namespace Rollback
