// The relay message's wire form: lengths by type, the limits on preference and
// state bytes, texts that fill their field, and datagrams too short for what
// they announce.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/rollback/netplay/network/UdpRelayMsg.h"

namespace {

using Rollback::Buffer;
using Rollback::UdpRelayMsg;

// Gives Write 1200 bytes of room, then cuts the vector to the position where it stopped, so size()
// is the exact datagram length. The longest message written here is a full state part of 1031
// bytes; a larger one would need more room.
std::vector<uint8_t> Written(const UdpRelayMsg& msg) {
    std::vector<uint8_t> wire(1200);
    Buffer buffer(wire.data(), static_cast<uint32_t>(wire.size()));
    msg.Write(buffer);
    wire.resize(buffer.position());
    return wire;
}

// Reads from a heap copy of exactly the datagram's length, so that a read past
// its end is caught by the address sanitizer.
UdpRelayMsg ReadBack(const std::vector<uint8_t>& wire) {
    // An empty datagram still gets one byte of storage, while the Buffer is told a length of 0.
    // The message starts default-constructed, so a field that Read skips shows the value the
    // constructor gave it.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[wire.empty() ? 1 : wire.size()]);
    std::memcpy(exact.get(), wire.data(), wire.size());
    Buffer buffer(exact.get(), static_cast<uint32_t>(wire.size()));
    UdpRelayMsg msg;
    msg.Read(buffer);
    return msg;
}

TEST(UdpRelayMsg, WrittenLengths) {
    // A state part is 31 bytes plus its data: 31 + 250 = 281 and 31 + 1000 = 1031. A length of
    // 5000 is written with 1000 data bytes, which gives 1031 again. Types 0 and 19 get no body,
    // which leaves the 16 header bytes.
    UdpRelayMsg state250(UdpRelayMsg::StateResponse);
    state250.u.state_response.length = 250;
    UdpRelayMsg state1000(UdpRelayMsg::StateResponse);
    state1000.u.state_response.length = 1000;
    UdpRelayMsg state_over(UdpRelayMsg::StateResponse);
    state_over.u.state_response.length = 5000;
    struct Case {
        const char* what;
        UdpRelayMsg msg;
        size_t length;
    } cases[] = {
        {"ping", UdpRelayMsg(UdpRelayMsg::Ping), 24},
        {"msg-ack", UdpRelayMsg(UdpRelayMsg::MsgAck), 20},
        {"request-info", UdpRelayMsg(UdpRelayMsg::RequestInfo), 49},
        {"connection-rejected", UdpRelayMsg(UdpRelayMsg::ConnectionRejected), 273},
        {"response-info", UdpRelayMsg(UdpRelayMsg::ResponseInfo), 26},
        {"chat", UdpRelayMsg(UdpRelayMsg::ChatMsg), 156},
        {"join-player", UdpRelayMsg(UdpRelayMsg::JoinPlayer), 21},
        {"state-response of 250", state250, 281},
        {"state-response of 1000", state1000, 1031},
        {"state-response claiming 5000", state_over, 1031},
        {"type 0", UdpRelayMsg(static_cast<UdpRelayMsg::Type>(0)), 16},
        {"type 19", UdpRelayMsg(static_cast<UdpRelayMsg::Type>(19)), 16},
    };
    for (const Case& c : cases) EXPECT_EQ(Written(c.msg).size(), c.length) << c.what;
}

TEST(UdpRelayMsg, HeaderAndFieldsRoundTrip) {
    UdpRelayMsg info(UdpRelayMsg::RequestInfo);
    info.message_id = 0x01020304;
    info.u.request_info.relay_value = 77;
    info.u.request_info.relay_request_value = -5;
    for (int i = 0; i < 16; i++) info.u.request_info.player_token[i] = static_cast<uint8_t>(i + 1);
    info.u.request_info.use_player_prefs = 1;
    info.u.request_info.rtt = 42;
    const std::vector<uint8_t> wire = Written(info);
    // The last four bytes are message_id with its low byte first: 0x01020304 goes out as 4, 3, 2,
    // 1.
    const uint8_t header[16] = {'z', 'e', 'l', 'v', 'a', 'n', 'o', 'r', 1, 8, 0, 1, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(wire.data(), header, sizeof header), 0);
    const UdpRelayMsg back = ReadBack(wire);
    EXPECT_EQ(back.message_id, 0x01020304u);
    EXPECT_EQ(back.u.request_info.relay_request_value, -5);
    EXPECT_EQ(back.u.request_info.player_token[15], 16);
    EXPECT_EQ(back.u.request_info.rtt, 42u);
    // Writing the message read back must give the same bytes, which also covers fields not
    // compared above, such as relay_value.
    EXPECT_EQ(Written(back), wire);
}

TEST(UdpRelayMsg, PreferenceBytesStopAt800) {
    UdpRelayMsg prefs(UdpRelayMsg::PlayerPrefs);
    prefs.u.player_prefs.length = 1000;
    std::memset(prefs.u.player_prefs.data, 0x5A, sizeof prefs.u.player_prefs.data);
    const std::vector<uint8_t> wire = Written(prefs);
    // 28 bytes stand before the preferences and 800 of the claimed 1000 follow, 828 in all. The
    // length field is not corrected on the way, so code that uses the bytes has to go by
    // data_read.
    EXPECT_EQ(wire.size(), 28u + 800u);
    const UdpRelayMsg back = ReadBack(wire);
    EXPECT_EQ(back.u.player_prefs.length, 1000u) << "the field as it stands";
    EXPECT_EQ(back.data_read, 800u);
    EXPECT_EQ(back.u.player_prefs.data[799], 0x5A);
}

TEST(UdpRelayMsg, ChatTextOf128CharactersHasNoTerminator) {
    UdpRelayMsg chat(UdpRelayMsg::ChatMsg);
    std::memset(chat.u.chat.text, 'q', 128);
    const std::vector<uint8_t> wire = Written(chat);
    ASSERT_EQ(wire.size(), 156u);
    EXPECT_EQ(wire.back(), 'q');
    const UdpRelayMsg back = ReadBack(wire);
    // The count is passed because a full text carries no terminator on the wire for a plain
    // C-string constructor to stop at.
    EXPECT_EQ(std::string(back.u.chat.text, 128), std::string(128, 'q'));
}

TEST(UdpRelayMsg, ShortDatagramsLeaveTheirMissingFieldsUnread) {
    UdpRelayMsg state(UdpRelayMsg::StateResponse);
    state.u.state_response.length = 400;
    state.u.state_response.frame = 9;
    std::memset(state.u.state_response.data, 0x77, 400);
    std::vector<uint8_t> wire = Written(state);
    wire.resize(31 + 100);  // 100 of the 400 data bytes
    UdpRelayMsg back = ReadBack(wire);
    EXPECT_EQ(back.u.state_response.length, 400u);
    EXPECT_EQ(back.u.state_response.frame, 9);
    // The first 31 bytes are complete, so length and frame are read. With 100 bytes present for a
    // claim of 400, data_read stays 0 although length still says 400.
    EXPECT_EQ(back.data_read, 0u);
    EXPECT_EQ(back.u.state_response.data[0], 0) << "the data is not read at all";

    UdpRelayMsg response(UdpRelayMsg::ResponseInfo);
    // Both values are non-zero, so a 0 after reading shows that the field was not filled.
    response.u.response_info.room_size = 4;
    response.u.response_info.frame = 12;
    std::vector<uint8_t> header_only = Written(response);
    header_only.resize(UdpRelayMsg::kHeaderSize);
    back = ReadBack(header_only);
    EXPECT_EQ(back.type, UdpRelayMsg::ResponseInfo);
    EXPECT_EQ(back.u.response_info.room_size, 0);
    EXPECT_EQ(back.u.response_info.frame, 0);

    std::vector<uint8_t> part_of_field = Written(response);
    part_of_field.resize(UdpRelayMsg::kHeaderSize + 4);  // room size, you, half the frame
    back = ReadBack(part_of_field);
    EXPECT_EQ(back.u.response_info.room_size, 4);
    EXPECT_EQ(back.u.response_info.frame, 0) << "a scalar is read whole or not at all";
}

}  // namespace
