// The peer message's wire form: sizes, every type written and read back, the
// signed frames, and datagrams that are too short or claim more bits than
// they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "runtime/rollback/netplay/network/UdpMsg.h"
#include "tests/support/rollback/PeerEndpoint.h"

namespace {

using Rollback::UdpMsg;
using rollback_test::WireBytes;

// Builds an input message whose fields hold distinct values, so that swapped or misplaced ones
// show up in the bytes. num_bits also decides the payload, rounded up to whole bytes: 10 bits fill
// (10 + 7) / 8 = 2 bytes, 0xA0 and 0xA1.
UdpMsg InputMsg(int num_bits) {
    UdpMsg msg(UdpMsg::Input);
    msg.hdr.relay_value = 0x01020304;
    msg.hdr.queue = 7;
    msg.hdr.magic = 0xBEEF;
    msg.hdr.sequence_number = 0x1234;
    auto& in = msg.u.input;
    // Every player gets a different status and frame, so a slot read from the wrong place is
    // noticed: player 3 has last_frame 103.
    for (int i = 0; i < Rollback::kMaxPlayers; i++) {
        in.peer_connect_status[i].status = static_cast<uint32_t>(i * 2 + 1);
        in.peer_connect_status[i].last_frame = 100 + i;
    }
    in.start_generation = 40;
    in.start_frame = 44;
    in.ack_generation = 39;
    // The frame before the first one, sent together with a set disconnect flag, tests the word
    // that the two share on the wire.
    in.ack_frame = -1;
    in.disconnect_requested = true;
    in.num_bits = static_cast<uint16_t>(num_bits);
    in.input_size = 3;
    for (int i = 0; i < (num_bits + 7) / 8; i++) in.bits[i] = static_cast<uint8_t>(0xA0 + i);
    return msg;
}

// The fixed part takes 63 bytes and the bits follow in whole bytes. 4095, the largest count Read
// accepts, needs 512 of them.
TEST(UdpMsg, InputMessageSizeFollowsItsBits) {
    EXPECT_EQ(WireBytes(InputMsg(10)).size(), 65u);
    EXPECT_EQ(WireBytes(InputMsg(0)).size(), 63u);
    EXPECT_EQ(WireBytes(InputMsg(4095)).size(), 63u + 512u);
}

TEST(UdpMsg, HeaderAndAckFramesOnTheWire) {
    const std::vector<uint8_t> bytes = WireBytes(InputMsg(10));
    // Numbers travel with the low byte first: 0x01020304 becomes 04 03 02 01, and the magic 0xBEEF
    // becomes EF BE. The type is at index 9.
    const uint8_t header[] = {0x04, 0x03, 0x02, 0x01, 7, 0xEF, 0xBE, 0x34, 0x12, UdpMsg::Input, 1, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), header, sizeof header), 0);
    // The ack word: frame -1 shifted left, disconnect bit set.
    const uint8_t ack_word[] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Shifting -1 left by one gives 0xFFFFFFFE, and the disconnect flag fills the free low bit,
    // which makes 0xFFFFFFFF.
    EXPECT_EQ(std::memcmp(bytes.data() + 56, ack_word, 4), 0);

    UdpMsg ack(UdpMsg::InputAck);
    ack.u.input_ack.ack_generation = 3;
    ack.u.input_ack.ack_frame = -1;
    const std::vector<uint8_t> ack_bytes = WireBytes(ack);
    ASSERT_EQ(ack_bytes.size(), 20u);
    // In an InputAck the frame takes the low 31 bits and the top bit stays clear, so -1 is sent as
    // 0x7FFFFFFF. Reading has to extend the sign from bit 30, or it would return 2147483647
    // instead of -1.
    const uint8_t frame[] = {0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(std::memcmp(ack_bytes.data() + 16, frame, 4), 0);
    UdpMsg back;
    ASSERT_TRUE(back.Read(ack_bytes.data(), static_cast<int>(ack_bytes.size())));
    EXPECT_EQ(back.u.input_ack.ack_frame, -1);
}

TEST(UdpMsg, EveryTypeRoundTrips) {
    std::vector<UdpMsg> messages;
    UdpMsg request(UdpMsg::SyncRequest);
    request.u.sync_request.random_request = 0xABCD;
    messages.push_back(request);
    UdpMsg reply(UdpMsg::SyncReply);
    reply.u.sync_reply.random_reply = 0x1357;
    messages.push_back(reply);
    messages.push_back(InputMsg(10));
    UdpMsg report(UdpMsg::QualityReport);
    report.u.quality_report.frame_rate = 59;
    // Negative on purpose, so that the signed field is exercised.
    report.u.quality_report.frame_delay = -2;
    report.u.quality_report.ping = 123456;
    messages.push_back(report);
    UdpMsg quality_reply(UdpMsg::QualityReply);
    quality_reply.u.quality_reply.pong = 99;
    messages.push_back(quality_reply);
    messages.push_back(UdpMsg(UdpMsg::KeepAlive));
    UdpMsg ack(UdpMsg::InputAck);
    ack.u.input_ack.ack_generation = 41;
    ack.u.input_ack.ack_frame = 47;
    messages.push_back(ack);

    // One size per message, in the order they were pushed above. A new message needs its size at
    // the same position. KeepAlive is the bare 12-byte header.
    const int sizes[] = {19, 16, 65, 18, 16, 12, 20};
    for (size_t i = 0; i < messages.size(); i++) {
        const UdpMsg& sent = messages[i];
        SCOPED_TRACE(static_cast<int>(sent.hdr.type));
        const std::vector<uint8_t> bytes = WireBytes(sent);
        EXPECT_EQ(static_cast<int>(bytes.size()), sizes[i]);
        UdpMsg got;
        ASSERT_TRUE(got.Read(bytes.data(), static_cast<int>(bytes.size())));
        EXPECT_EQ(got.hdr.type, sent.hdr.type);
        EXPECT_EQ(got.hdr.magic, sent.hdr.magic);
        EXPECT_EQ(got.hdr.sequence_number, sent.hdr.sequence_number);
        // Comparing the rewritten bytes covers every field that travels without naming each one.
        EXPECT_EQ(WireBytes(got), bytes) << "read and written again, the same bytes";
    }
    UdpMsg got;
    const std::vector<uint8_t> input = WireBytes(InputMsg(10));
    ASSERT_TRUE(got.Read(input.data(), static_cast<int>(input.size())));
    // A field misread and miswritten in the same way would still give equal bytes, so some values
    // are also checked directly.
    EXPECT_EQ(got.u.input.ack_frame, -1);
    EXPECT_TRUE(got.u.input.disconnect_requested);
    EXPECT_EQ(got.u.input.start_frame, 44);
    EXPECT_EQ(got.u.input.peer_connect_status[3].last_frame, 103);
    EXPECT_EQ(got.u.quality_report.frame_delay, 0) << "the record is cleared before reading";
}

// Each case breaks one length rule, and Read must refuse it without touching memory past the
// datagram.
TEST(UdpMsg, ShortOrOverclaimingDatagramsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    UdpMsg report(UdpMsg::QualityReport);
    std::vector<uint8_t> short_report = WireBytes(report);
    short_report.pop_back();
    cases.push_back({"quality report 1 byte short", short_report});
    std::vector<uint8_t> short_input = WireBytes(InputMsg(10));
    // Ten bits need two bytes and only one is left: 64 bytes instead of 65.
    short_input.pop_back();
    cases.push_back({"input 1 byte short of its bits", short_input});
    std::vector<uint8_t> overclaim = WireBytes(InputMsg(16));
    // Bytes 60 and 61 hold the bit count, low byte first: 0x03E8 is 1000, which would need 125
    // bytes of bits.
    overclaim[60] = 0xE8;  // 1000 bits claimed, 2 bytes present
    overclaim[61] = 0x03;
    cases.push_back({"bit count past the end", overclaim});
    std::vector<uint8_t> huge = WireBytes(InputMsg(16));
    huge[60] = 0x00;  // 4096 bits: never valid
    huge[61] = 0x10;
    // 4096 bits are exactly 512 bytes, and all of them are present here, so the datagram is long
    // enough and only the limit on the count can refuse it.
    huge.resize(63 + 512);
    cases.push_back({"bit count at the limit", huge});
    std::vector<uint8_t> header_only = WireBytes(InputMsg(0));
    // The type still says input, but the fixed fields after the 12 header bytes are missing.
    header_only.resize(UdpMsg::kHeaderSize);
    cases.push_back({"header only, input type", header_only});
    cases.push_back({"shorter than a header", {1, 2, 3}});
    for (const Case& c : cases) {
        // A datagram of exactly its length on the heap, so that a read past
        // it is caught by the address sanitizer.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
        std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        UdpMsg msg;
        EXPECT_FALSE(msg.Read(exact.get(), static_cast<int>(c.bytes.size()))) << c.what;
    }
    // An unknown type needs only its header.
    std::vector<uint8_t> unknown = WireBytes(UdpMsg(UdpMsg::KeepAlive));
    // Overwrites the type byte. Read accepts the result, so a true return does not mean that the
    // type is one the caller knows.
    unknown[9] = 9;
    UdpMsg msg;
    EXPECT_TRUE(msg.Read(unknown.data(), static_cast<int>(unknown.size())));
}

}  // namespace
