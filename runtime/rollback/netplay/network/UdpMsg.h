// A peer message: the 12-byte header every datagram between peers starts with,
// and the payload of its type, as held in memory and as written to and read
// from the wire (little-endian, laid out byte by byte). Only locally built
// messages are sized; a received datagram is read into a cleared record and
// refused when it is shorter than its header and its type's payload, or when
// its input bits run past its end.
#pragma once

#include <cstdint>

#include "runtime/rollback/netplay/ConnectStatus.h"

namespace Rollback {

// Input messages carry fewer bits of encoded input than this.
constexpr int MAX_COMPRESSED_BITS = 4096;
// The largest datagram sent or received.
constexpr int kMaxDatagramBytes = 1200;

struct UdpMsg {
    using connect_status = ConnectStatus;

    enum MsgType : uint8_t {
        Invalid = 0,
        SyncRequest = 1,
        SyncReply = 2,
        Input = 3,
        QualityReport = 4,
        QualityReply = 5,
        KeepAlive = 6,
        InputAck = 7,
    };

    static constexpr int kHeaderSize = 12;
    // The fixed part of an input message's payload, before its bits.
    static constexpr int kInputFixedPayload = 51;

    struct Header {
        uint32_t relay_value = 0;
        uint8_t queue = 0;
        uint16_t magic = 0;
        uint16_t sequence_number = 0;
        uint8_t type = Invalid;
        uint8_t always_one = 1;
        uint8_t always_zero = 0;
    } hdr;

    struct SyncRequestPayload {
        uint32_t random_request = 0;
    };
    struct SyncReplyPayload {
        uint32_t random_reply = 0;
    };
    struct QualityReportPayload {
        int8_t frame_rate = 0;
        int8_t frame_delay = 0;
        uint32_t ping = 0;
    };
    struct QualityReplyPayload {
        uint32_t pong = 0;
    };
    struct InputPayload {
        connect_status peer_connect_status[kMaxPlayers];
        uint32_t start_generation = 0;
        int32_t start_frame = 0;
        uint32_t ack_generation = 0;
        bool disconnect_requested = false;
        int32_t ack_frame = -1;  // 31 bits on the wire, read back with its sign
        uint16_t num_bits = 0;
        uint8_t input_size = 0;
        uint8_t bits[MAX_COMPRESSED_BITS / 8] = {};
    };
    struct InputAckPayload {
        uint32_t ack_generation = 0;
        int32_t ack_frame = -1;  // 31 bits on the wire
    };

    // The payload of the header's type (only that one is meaningful).
    struct Payload {
        SyncRequestPayload sync_request;
        SyncReplyPayload sync_reply;
        QualityReportPayload quality_report;
        QualityReplyPayload quality_reply;
        InputPayload input;
        InputAckPayload input_ack;
    } u;

    UdpMsg() = default;
    explicit UdpMsg(MsgType type) { hdr.type = type; }

    // The payload bytes of the type; types without a layout are a contract.
    int PayloadSize() const;
    int WireSize() const { return kHeaderSize + PayloadSize(); }
    // Writes the message; returns the bytes written (WireSize). The buffer
    // must hold them.
    int Write(uint8_t* out, int capacity) const;
    // Reads a datagram into this record, cleared first; false when the
    // datagram is too short for its type or its bit count runs past its end.
    // Types beyond InputAck need only the header.
    bool Read(const uint8_t* data, int length);
};

}  // namespace Rollback
