// The peer protocol between two endpoints on loopback, on an injected clock:
// the handshake, sequence numbers, decoding input messages, acknowledgements,
// silence and its events, keep-alives, held-back packets, artificial latency,
// and datagrams from anyone but the peer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/rollback/netplay/BitVector.h"
#include "runtime/rollback/netplay/GameInputCompressor.h"
#include "runtime/rollback/netplay/network/UdpProtocol.h"
#include "tests/support/rollback/NetplayTestSupport.h"
#include "tests/support/rollback/PeerEndpoint.h"

namespace {
namespace UdpProtocolTestLocal {

using Rollback::GameInput;
using Rollback::UdpMsg;
using Rollback::UdpProtocol;
using rollback_test::FakeClock;
using rollback_test::PeerEndpoint;
using rollback_test::WireBytes;
using Type = UdpProtocol::Event::Type;

void Feed(PeerEndpoint& to, const UdpMsg& msg) {
    const std::vector<uint8_t> bytes = WireBytes(msg);
    to.protocol.OnMsg(bytes.data(), static_cast<int>(bytes.size()));
}

// Two endpoints that have completed their handshake.
struct Pair {
    FakeClock clock{10000};
    PeerEndpoint a;
    PeerEndpoint b;

    Pair() {
        a.ConnectTo(b, 1);
        b.ConnectTo(a, 0);
        a.protocol.Synchronize();
        b.protocol.Synchronize();
        EXPECT_TRUE(rollback_test::PumpUntilRunning(a, b));
        // The first running polls' messages (input, quality report, reply)
        // are exchanged, all at the same time.
        for (int i = 0; i < 4; i++) {
            a.Pump();
            b.Pump();
        }
        a.events.clear();
        b.events.clear();
    }

    // A message as B would send it (B's magic) with the sequence number given.
    UdpMsg FromB(UdpMsg::MsgType type, uint16_t sequence) const {
        UdpMsg msg(type);
        msg.hdr.magic = b.protocol.magic_number();
        msg.hdr.sequence_number = sequence;
        return msg;
    }
};

GameInput InputOf(int generation, int frame, int size = 2) {
    GameInput input = GameInput::Empty(size);
    input.generation = generation;
    input.frame = frame;
    input.bits[0] = static_cast<uint8_t>(frame * 3);
    input.bits[1] = static_cast<uint8_t>(frame);
    return input;
}

// An input message carrying frames [first, first + count), encoded against base.
UdpMsg InputMessage(const Pair& pair, uint16_t sequence, int generation, int first, int count, GameInput base) {
    UdpMsg msg = pair.FromB(UdpMsg::Input, sequence);
    auto& in = msg.u.input;
    in.start_generation = static_cast<uint32_t>(generation);
    in.start_frame = first;
    in.input_size = 2;
    in.ack_frame = -1;
    uint8_t bits[4096] = {};
    Rollback::BitVectorWriter writer(bits, 32768);
    for (int f = first; f < first + count; f++) {
        const GameInput input = InputOf(generation, f);
        Rollback::GameInputCompressor::EncodeGameInput(input, base, writer);
        base = input;
    }
    in.num_bits = static_cast<uint16_t>(writer.GetOffset());
    std::memcpy(in.bits, bits, sizeof in.bits);
    return msg;
}

TEST(UdpProtocol, HandshakeRaisesItsEventsInOrder) {
    FakeClock clock(10000);
    PeerEndpoint a;
    PeerEndpoint b;  // its protocol stays idle: the test answers for it
    a.ConnectTo(b, 1);
    a.protocol.Synchronize();
    for (int round = 0; round < 5; round++) {
        b.Pump();
        const UdpMsg* request = b.LastReceived(UdpMsg::SyncRequest);
        ASSERT_NE(request, nullptr);
        UdpMsg wrong(UdpMsg::SyncReply);
        wrong.hdr.magic = 0x1234;
        wrong.u.sync_reply.random_reply = request->u.sync_request.random_request ^ 1u;
        const size_t events_before = a.events.size();
        Feed(a, wrong);
        a.Pump();
        EXPECT_EQ(a.events.size(), events_before) << "a wrong random value changes nothing";
        UdpMsg right = wrong;
        right.u.sync_reply.random_reply = request->u.sync_request.random_request;
        Feed(a, right);
        a.Pump();
    }
    ASSERT_EQ(a.events.size(), 6u);
    EXPECT_EQ(a.events[0].type, Type::Connected);
    for (int i = 1; i <= 4; i++) {
        EXPECT_EQ(a.events[i].type, Type::Synchronizing);
        EXPECT_EQ(a.events[i].total, 5);
        EXPECT_EQ(a.events[i].count, i);
    }
    EXPECT_EQ(a.events[5].type, Type::Synchronized);
    EXPECT_TRUE(a.protocol.IsRunning());
}

UdpMsg SyncRequestWith(uint16_t magic, uint32_t random) {
    UdpMsg msg(UdpMsg::SyncRequest);
    msg.hdr.magic = magic;
    msg.u.sync_request.random_request = random;
    return msg;
}

TEST(UdpProtocol, TheFirstRequestSeenWhileSyncingSendsOursAgainAtOnce) {
    FakeClock clock(10000);
    PeerEndpoint a;
    PeerEndpoint b;  // idle: the test speaks for it
    a.ConnectTo(b, 1);
    a.protocol.Synchronize();
    b.Pump();
    ASSERT_EQ(b.CountReceived(UdpMsg::SyncRequest), 1);
    for (int seen = 1; seen <= 2; seen++) {
        Feed(a, SyncRequestWith(0x2222, 70 + seen));
        a.Pump();  // the clock stands still: only the first request seen brings ours forward
        b.Pump();
        const UdpMsg* reply = b.LastReceived(UdpMsg::SyncReply);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->u.sync_reply.random_reply, static_cast<uint32_t>(70 + seen));
        EXPECT_EQ(b.CountReceived(UdpMsg::SyncRequest), 2) << "after request " << seen;
    }
}

TEST(UdpProtocol, AfterTheHandshakeOnlyThePeersSyncRequestsAreAnsweredUntilDisconnected) {
    Pair pair;
    struct Case {
        const char* what;
        bool disconnect_first;
        bool peers_magic;
        bool answered;
    } cases[] = {{"an unknown endpoint", false, false, false},
                 {"the peer", false, true, true},
                 {"the peer, once disconnected", true, true, false}};
    for (const Case& c : cases) {
        if (c.disconnect_first) pair.a.protocol.Disconnect();
        const int before = pair.b.CountReceived(UdpMsg::SyncReply);
        const uint16_t magic =
            c.peers_magic ? pair.b.protocol.magic_number() : uint16_t(pair.b.protocol.magic_number() ^ 0x5A5Au);
        Feed(pair.a, SyncRequestWith(magic, 99));
        pair.b.Pump();
        EXPECT_EQ(pair.b.CountReceived(UdpMsg::SyncReply) - before, c.answered ? 1 : 0) << c.what;
    }
}

TEST(UdpProtocol, TwoEndpointsSynchronise) {
    Pair pair;
    EXPECT_TRUE(pair.a.protocol.connected());
    EXPECT_TRUE(pair.b.protocol.connected());
}

// Whether a quality report with that sequence number is taken (it sets the
// remote frame rate to its marker, a value no report before it carried).
bool Accepted(Pair& pair, uint16_t sequence) {
    static int8_t next_marker = 0;
    next_marker = static_cast<int8_t>(next_marker % 120 + 1);
    const int8_t marker = next_marker;
    UdpMsg report = pair.FromB(UdpMsg::QualityReport, sequence);
    report.u.quality_report.frame_rate = marker;
    Feed(pair.a, report);
    return pair.a.protocol.remote_frame_rate() == marker;
}

// Moves A's last received sequence number to target in steps it accepts.
void SetLastSequence(Pair& pair, uint16_t current, uint16_t target) {
    while (static_cast<uint16_t>(target - current) > 0x7000) {
        current = static_cast<uint16_t>(current + 0x7000);
        ASSERT_TRUE(Accepted(pair, current));
    }
    ASSERT_TRUE(Accepted(pair, target));
}

TEST(UdpProtocol, OlderSequenceNumbersAreDropped) {
    struct Case {
        uint16_t sequence;
        bool accepted;
    } cases[] = {{0x0005, true}, {0x7FF0, true}, {0x7FF1, false}, {0xFFEF, false}, {0xFFF0, true}};
    Pair pair;
    uint16_t last = 0x0100;
    ASSERT_TRUE(Accepted(pair, last));
    for (const Case& c : cases) {
        SetLastSequence(pair, last, 0xFFF0);
        last = 0xFFF0;
        EXPECT_EQ(Accepted(pair, c.sequence), c.accepted) << std::hex << c.sequence;
        if (c.accepted) last = c.sequence;
    }
}

TEST(UdpProtocol, InputMessagesYieldOnlyNewFrames) {
    Pair pair;
    Feed(pair.a, InputMessage(pair, 0x100, 0, 0, 4, GameInput::Empty(2)));
    pair.a.Pump();
    EXPECT_EQ(pair.a.InputFrames(), (std::vector<int>{0, 1, 2, 3}));
    pair.a.events.clear();
    // Two frames before the next expected one, six inputs: four are new.
    Feed(pair.a, InputMessage(pair, 0x101, 0, 2, 6, InputOf(0, 1)));
    pair.a.Pump();
    ASSERT_EQ(pair.a.InputFrames(), (std::vector<int>{4, 5, 6, 7}));
    for (const auto& event : pair.a.events) {
        EXPECT_EQ(event.input.bits[0], static_cast<uint8_t>(event.input.frame * 3));
        EXPECT_EQ(event.input.bits[1], event.input.frame);
        EXPECT_EQ(event.input.generation, 0);
    }
}

TEST(UdpProtocol, InputMessagesThatBreakTheProtocolAreDropped) {
    Pair pair;
    Feed(pair.a, InputMessage(pair, 0x100, 0, 0, 4, GameInput::Empty(2)));
    pair.a.Pump();
    pair.a.events.clear();
    rollback_test::LogCapture capture;
    // A gap: frame 20 when 4 is next.
    Feed(pair.a, InputMessage(pair, 0x101, 0, 20, 2, InputOf(0, 19)));
    // Bits that name byte 9 of a 2-byte input.
    UdpMsg bad = InputMessage(pair, 0x102, 0, 4, 1, InputOf(0, 3));
    Rollback::BitVectorWriter writer(bad.u.input.bits, 4096);
    for (auto [value, width] : std::vector<std::pair<unsigned, int>>{{1, 1}, {1, 2}, {1, 1}, {9, 4}, {7, 8}, {0, 1}})
        writer.Write(value, width);
    bad.u.input.num_bits = static_cast<uint16_t>(writer.GetOffset());
    Feed(pair.a, bad);
    // An input size no game has.
    UdpMsg wide = InputMessage(pair, 0x103, 0, 4, 1, InputOf(0, 3));
    wide.u.input.input_size = 31;
    Feed(pair.a, wide);
    pair.a.Pump();
    const std::string log = capture.take();
    EXPECT_TRUE(pair.a.InputFrames().empty());
    EXPECT_EQ(rollback_test::CountOccurrences(log, "dropping input message that breaks the protocol"), 3) << log;
    // The stream goes on where it was.
    Feed(pair.a, InputMessage(pair, 0x104, 0, 4, 1, InputOf(0, 3)));
    pair.a.Pump();
    EXPECT_EQ(pair.a.InputFrames(), (std::vector<int>{4}));
}

TEST(UdpProtocol, AcknowledgementDropsPendingInputs) {
    Pair pair;
    for (int f = 38; f < 40; f++) pair.a.protocol.SendInput(InputOf(30, f));
    for (int f = 40; f <= 50; f++) pair.a.protocol.SendInput(InputOf(40, f));
    EXPECT_EQ(pair.a.protocol.pending_output_size(), 13u);
    UdpMsg ack = pair.FromB(UdpMsg::InputAck, 0x100);
    ack.u.input_ack.ack_generation = 40;
    ack.u.input_ack.ack_frame = 47;
    Feed(pair.a, ack);
    EXPECT_EQ(pair.a.protocol.pending_output_size(), 3u);
    EXPECT_EQ(pair.a.protocol.last_acked_input().frame, 47);
    EXPECT_EQ(pair.a.protocol.last_acked_input().generation, 40);
    // The next message starts at 48, encoded against the input of 47.
    pair.a.protocol.SendInput(InputOf(40, 51));
    pair.b.Pump();
    const UdpMsg* sent = pair.b.LastReceived(UdpMsg::Input);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->u.input.start_frame, 48);
    GameInput decoded = InputOf(40, 47);
    Rollback::BitVectorReader reader(sent->u.input.bits, sent->u.input.num_bits);
    ASSERT_TRUE(Rollback::GameInputCompressor::DecodeGameInput(decoded, reader, true));
    EXPECT_TRUE(decoded.equal(InputOf(40, 48), true));
}

TEST(UdpProtocol, LongStallsStayUnderTheMessageLimit) {
    Pair pair;
    // Full-size inputs that change every byte each frame: about 243 bits each.
    for (int f = 0; f < 60; f++) {
        GameInput input = GameInput::Empty(30);
        input.generation = 0;
        input.frame = f;
        for (int i = 0; i < 30; i++) input.bits[i] = static_cast<uint8_t>(f % 2 ? 0xFF : 0x00);
        pair.a.protocol.SendInput(input);
    }
    pair.b.Pump();
    const UdpMsg* sent = pair.b.LastReceived(UdpMsg::Input);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->u.input.start_frame, 0);
    EXPECT_LT(sent->u.input.num_bits, Rollback::MAX_COMPRESSED_BITS);
    EXPECT_GT(sent->u.input.num_bits, Rollback::MAX_COMPRESSED_BITS - 243);
    // The receiver gets the first frames; the rest follow once acknowledged.
    EXPECT_GE(pair.b.InputFrames().size(), 15u);
    EXPECT_EQ(pair.b.InputFrames().front(), 0);
}

TEST(UdpProtocol, SilenceInterruptsThenDisconnects) {
    Pair pair;
    pair.a.protocol.SetDisconnectNotifyStart(1000);
    pair.a.protocol.SetDisconnectTimeout(3000);
    const uint32_t start = pair.clock.now();  // the last message from B
    pair.clock.set(start + 1000);
    pair.a.Pump();
    EXPECT_EQ(pair.a.CountEvents(Type::NetworkInterrupted), 0);
    pair.clock.set(start + 1001);
    pair.a.Pump();
    ASSERT_EQ(pair.a.CountEvents(Type::NetworkInterrupted), 1);
    EXPECT_EQ(pair.a.events.back().disconnect_timeout, 2000);
    pair.clock.set(start + 3000);
    pair.a.Pump();
    EXPECT_EQ(pair.a.CountEvents(Type::Disconnected), 0);
    pair.clock.set(start + 3001);
    pair.a.Pump();
    pair.clock.set(start + 5000);
    pair.a.Pump();
    EXPECT_EQ(pair.a.CountEvents(Type::Disconnected), 1);
    EXPECT_EQ(pair.a.CountEvents(Type::NetworkInterrupted), 1);
    EXPECT_EQ(pair.a.CountEvents(Type::NetworkResumed), 0);
}

TEST(UdpProtocol, AMessageAfterAnInterruptionResumes) {
    Pair pair;
    pair.a.protocol.SetDisconnectNotifyStart(1000);
    pair.a.protocol.SetDisconnectTimeout(3000);
    pair.clock.advance(1500);
    pair.a.Pump();
    ASSERT_EQ(pair.a.CountEvents(Type::NetworkInterrupted), 1);
    pair.b.Pump();  // B's timers send again
    pair.a.Pump();
    EXPECT_EQ(pair.a.CountEvents(Type::NetworkResumed), 1);
    pair.clock.advance(2000);  // 2000 since B was heard: no disconnect yet
    pair.a.Pump();
    EXPECT_EQ(pair.a.CountEvents(Type::Disconnected), 0);
}

TEST(UdpProtocol, KeepAlivesFollow200MsWithoutSending) {
    Pair pair;
    pair.a.Pump();  // A's first running poll sends its pending output and a quality report
    pair.b.Pump();
    const uint32_t start = pair.clock.now();
    // B keeps sending inputs; A has nothing to send but keep-alives.
    for (int step = 1, frame = 0; step <= 12; step++) {
        pair.clock.set(start + static_cast<uint32_t>(step) * 50);
        pair.b.protocol.SendInput(InputOf(0, frame++));
        pair.b.Pump();
        pair.a.Pump();
        pair.b.Pump();  // takes what A sent at this time
    }
    std::vector<uint32_t> keep_alives;
    for (const auto& r : pair.b.received)
        if (r.type == UdpMsg::KeepAlive) keep_alives.push_back(r.time - start);
    ASSERT_FALSE(keep_alives.empty());
    EXPECT_EQ(keep_alives.front(), 250u) << "the first poll after 200 ms without a send";
    for (size_t i = 1; i < keep_alives.size(); i++) EXPECT_GT(keep_alives[i] - keep_alives[i - 1], 200u);
}

TEST(UdpProtocol, HeldBackPacketsStillDeliverEveryInputOnceInOrder) {
    rollback_test::ScopedEnv oop("ggpo_oop_percent", "100");
    FakeClock clock(10000);
    PeerEndpoint a;
    PeerEndpoint b;
    a.ConnectTo(b, 1);
    b.ConnectTo(a, 0);
    a.protocol.Synchronize();
    b.protocol.Synchronize();
    ASSERT_TRUE(rollback_test::PumpUntilRunning(a, b, 4000, &clock, 50));
    for (int f = 0; f < 30; f++) {
        b.protocol.SendInput(InputOf(0, f));
        for (int i = 0; i < 4; i++) {
            clock.advance(16);
            b.Pump();
            a.Pump();
        }
    }
    for (int i = 0; i < 400; i++) {
        clock.advance(20);
        b.Pump();
        a.Pump();
    }
    std::vector<int> expected;
    for (int f = 0; f < 30; f++) expected.push_back(f);
    EXPECT_EQ(a.InputFrames(), expected);
}

TEST(UdpProtocol, ArtificialLatencyDelaysDelivery) {
    rollback_test::ScopedEnv delay("ggpo_network_delay", "100");
    FakeClock clock(10000);
    PeerEndpoint a;
    PeerEndpoint b;
    EXPECT_EQ(a.protocol.send_latency(), 100);
    a.ConnectTo(b, 1);
    b.ConnectTo(a, 0);
    a.protocol.Synchronize();
    b.protocol.Synchronize();
    ASSERT_TRUE(rollback_test::PumpUntilRunning(a, b, 4000, &clock, 10));
    const uint32_t sent = clock.now();
    b.protocol.SendInput(InputOf(0, 0));
    uint32_t arrived = 0;
    for (int i = 0; i < 100 && !arrived; i++) {
        b.Pump();
        a.Pump();
        if (!a.InputFrames().empty()) arrived = clock.now();
        clock.advance(5);
    }
    ASSERT_NE(arrived, 0u);
    // Held on the way out and again on the way in, 66-132 ms each.
    EXPECT_GE(arrived - sent, 2u * 66u);
    EXPECT_LE(arrived - sent, 2u * 132u + 10u);
}

TEST(UdpProtocol, DatagramsFromAnyoneButThePeerAreIgnored) {
    FakeClock clock(10000);
    PeerEndpoint a;
    PeerEndpoint relay;
    a.ConnectTo(relay, 1, 77);  // through a relay: queue byte 1
    UdpMsg request(UdpMsg::SyncRequest);
    request.hdr.queue = 1;
    request.u.sync_request.random_request = 5;
    std::vector<uint8_t> bytes = WireBytes(request);
    bytes[0] = 1;  // the byte a relayed protocol claims by
    rollback_test::SendRaw(a.port(), bytes.data(), static_cast<int>(bytes.size()));
    a.Pump();
    relay.Pump();
    EXPECT_EQ(a.refused, 1);
    EXPECT_EQ(relay.CountReceived(UdpMsg::SyncReply), 0);
    // The same datagram from the relay's address is taken and answered.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(a.port());
    relay.udp.SendTo(bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    a.Pump();
    relay.Pump();
    EXPECT_EQ(a.refused, 1);
    EXPECT_EQ(relay.CountReceived(UdpMsg::SyncReply), 1);
    // ... but not when it names another queue.
    bytes[0] = 2;
    relay.udp.SendTo(bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    a.Pump();
    EXPECT_EQ(a.refused, 2);
}

}  // namespace UdpProtocolTestLocal
}  // namespace
