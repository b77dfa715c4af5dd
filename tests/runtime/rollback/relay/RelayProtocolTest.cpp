// The relay protocol against the test relay on loopback, on an injected
// clock: connecting, reliable delivery and ordering, game states in parts,
// simulated latency, and damaged state parts from the relay. Also the test
// relay's own forwarding of peer datagrams.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/rollback/netplay/RollbackPlatform.h"
#include "runtime/rollback/netplay/SessionTypes.h"
#include "runtime/rollback/netplay/network/UdpRelayProtocol.h"
#include "tests/runtime/rollback/relay/TestRelay.h"
#include "tests/support/rollback/NetplayTestSupport.h"
#include "tests/support/rollback/PeerEndpoint.h"

namespace {
namespace RelayProtocolTestLocal {

using Rollback::UdpRelayMsg;
using Rollback::UdpRelayProtocol;
using rollback_test::FakeClock;
using rollback_test::TestRelay;
using EventType = UdpRelayProtocol::Event::Type;

// The client tests look for this value in request-info, and both peers of the forwarding test
// connect with it.
constexpr uint32_t kRelayValue = 77;
// Negative, so that a request value which lost its sign on the way would be noticed.
constexpr int64_t kRequestValue = -1234;
// Byte n of this token is n times 0x11 (byte 1 is 0x11, byte 14 is 0xEE), so a check of one byte
// also shows that it stands in the right place.
const char* const kToken = "00112233-4455-6677-8899-aabbccddeeff";

// A client: its own poll loop and endpoint, and a relay protocol towards the test relay.
struct RelayClient : Rollback::Udp::Callbacks {
    // The order of these members matters: the socket is given a pointer to poll and the protocol a
    // pointer to udp. Members are destroyed in reverse order, so the protocol goes before the
    // socket and the socket before the loop.
    Rollback::Poll poll;
    Rollback::Udp udp;
    std::unique_ptr<UdpRelayProtocol> protocol;
    std::vector<UdpRelayProtocol::Event> events;
    // Runs parallel to events: entry i is the clock time at which Pump took events[i] out of the
    // protocol.
    std::vector<uint32_t> event_times;

    // Binds to port 0, so the system picks a free port and clients do not collide; the relay
    // learns it through port(). The protocol must exist before the first Pump, because OnRelayMsg
    // uses it without a check.
    explicit RelayClient(const TestRelay& relay, bool use_player_prefs = false) {
        EXPECT_TRUE(udp.InitSocket(0, &poll, this));
        protocol = std::make_unique<UdpRelayProtocol>(&udp, kRelayValue, htonl(INADDR_LOOPBACK), relay.port(),
                                                      kRequestValue, use_player_prefs);
        poll.RegisterLoop(protocol.get());
    }
    uint16_t port() const { return udp.port(); }
    void OnMsg(const sockaddr_in&, const uint8_t*, int) override {}
    // Messages from a sender the protocol does not accept are dropped here; the others go to the
    // protocol, whose resulting events Pump collects.
    void OnRelayMsg(const sockaddr_in& from, const UdpRelayMsg& msg, int) override {
        if (protocol->HandlesMsg(from)) protocol->OnMsg(msg);
    }
    // Polls exactly once, then drains the event queue until GetEvent returns false. Tests that
    // count sends per poll rely on the single poll. The time is read as each event is taken out,
    // which is what the latency test measures.
    void Pump() {
        poll.Pump();
        UdpRelayProtocol::Event event;
        while (protocol->GetEvent(event)) {
            events.push_back(std::move(event));
            event_times.push_back(Rollback::RollbackPlatform::GetCurrentTimeMS());
        }
    }
    // Returns copies, so the result stays valid when a later Pump makes the events vector grow.
    std::vector<UdpRelayProtocol::Event> EventsOf(EventType type) const {
        std::vector<UdpRelayProtocol::Event> found;
        for (const auto& event : events)
            if (event.type == type) found.push_back(event);
        return found;
    }
};

// Client and relay pumped in turn, the clock moved by step_ms after each round.
void PumpRounds(RelayClient& client, TestRelay& relay, FakeClock& clock, int rounds, uint32_t step_ms = 1) {
    // What the relay sends in one round is read by the client in the next, after the clock has
    // moved, so an answered ping measures step_ms.
    for (int i = 0; i < rounds; i++) {
        client.Pump();
        relay.Pump();
        clock.advance(step_ms);
    }
    // One more poll takes in what the relay sent in the last round. The client therefore polls
    // rounds + 1 times, and what it sends in this poll still waits for the relay.
    client.Pump();
}

// Polls until request-info has gone out (state 3).
void ConnectUntilInfoRequested(RelayClient& client, TestRelay& relay, FakeClock& clock) {
    // The limit of 20 rounds turns a handshake that never completes into a failed assertion
    // instead of an endless loop. That assertion returns from this helper, not from the test that
    // called it.
    for (int i = 0; i < 20 && client.protocol->state() != UdpRelayProtocol::kInfoRequested; i++)
        PumpRounds(client, relay, clock, 1, 5);
    ASSERT_EQ(client.protocol->state(), UdpRelayProtocol::kInfoRequested);
    // PumpRounds ends with the client's turn, so request-info may still be waiting in the relay's
    // socket. Without this call a test could look for it in ReceivedOf and find nothing.
    relay.Pump();
}

TEST(RelayProtocol, ThreePingsThenRequestInfoWithTheirAverage) {
    FakeClock clock(50000);
    TestRelay relay;
    RelayClient client(relay, true);
    ASSERT_EQ(client.protocol->SetPlayerToken(kToken), Rollback::kResultOk);
    // Each pong is sent before the clock moves and read in the next Pump, so the three round trips
    // measure 10, 20 and 33 ms. Their sum is 63, and 63 / 3 = 21.
    const uint32_t steps[] = {10, 20, 33};
    int polls = 0;
    for (uint32_t step : steps) {
        client.Pump();  // a ping (and the pong of the one before)
        relay.Pump();   // the pong
        clock.advance(step);
        EXPECT_EQ(relay.CountReceived(UdpRelayMsg::Ping), ++polls) << "one ping per poll";
        EXPECT_EQ(relay.CountReceived(UdpRelayMsg::RequestInfo), 0);
    }
    client.Pump();  // the third pong, then request-info
    relay.Pump();
    // The poll that read the third pong went on to request-info and sent no fourth ping.
    EXPECT_EQ(relay.CountReceived(UdpRelayMsg::Ping), 3);
    const auto infos = relay.ReceivedOf(UdpRelayMsg::RequestInfo);
    ASSERT_EQ(infos.size(), 1u);
    const auto& info = infos[0].msg.u.request_info;
    EXPECT_EQ(info.rtt, 21u) << "(10 + 20 + 33) / 3, cut to whole milliseconds";
    EXPECT_EQ(info.relay_value, kRelayValue);
    EXPECT_EQ(info.relay_request_value, kRequestValue);
    EXPECT_EQ(info.use_player_prefs, 1);
    EXPECT_EQ(info.player_token[0], 0x00);
    EXPECT_EQ(info.player_token[15], 0xFF);
    EXPECT_EQ(client.protocol->state(), UdpRelayProtocol::kInfoRequested);
}

TEST(RelayProtocol, ALostPongRestartsTheAttempt) {
    FakeClock clock(50000);
    TestRelay relay;
    relay.answer_pings = false;
    RelayClient client(relay);
    client.Pump();
    EXPECT_EQ(client.protocol->state(), UdpRelayProtocol::kPingOutstanding);
    EXPECT_EQ(client.protocol->ping_count(), 1u);
    // The ping went out at 50000. At 52000 exactly 2000 ms have passed, which does not count as
    // lost; at 52001 it does.
    clock.advance(2000);
    client.Pump();
    EXPECT_EQ(client.protocol->state(), UdpRelayProtocol::kPingOutstanding) << "2000 ms is not more than 2000";
    clock.advance(1);
    client.Pump();
    EXPECT_EQ(client.protocol->state(), UdpRelayProtocol::kNotConnected);
    // The poll that notices the timeout just falls back to kNotConnected; this next one sends the
    // new ping. ping_count is 1 again because the attempt starts over, while the relay, pumped
    // here for the first time, finds both pings.
    client.Pump();
    relay.Pump();
    EXPECT_EQ(client.protocol->state(), UdpRelayProtocol::kPingOutstanding);
    EXPECT_EQ(client.protocol->ping_count(), 1u);
    EXPECT_EQ(relay.CountReceived(UdpRelayMsg::Ping), 2);
}

TEST(RelayProtocol, ARepeatedAdmissionRaisesOneConnectedEvent) {
    FakeClock clock(50000);
    TestRelay relay;
    RelayClient client(relay);
    ConnectUntilInfoRequested(client, relay, clock);
    const uint32_t first = relay.SendResponseInfo(client.port(), 3, 1, -1, 0x5);
    client.Pump();
    ASSERT_EQ(client.EventsOf(EventType::kConnected).size(), 1u);
    // A reference into the events vector. The next Pump may append and move the elements, so the
    // fields are checked before it.
    const auto& connected = client.events.back().u.connected;
    EXPECT_EQ(connected.room_size, 3u);
    EXPECT_EQ(connected.you, 1u);
    EXPECT_EQ(connected.frame, -1);
    EXPECT_EQ(connected.peers, 0x5u);
    EXPECT_EQ(client.protocol->state(), UdpRelayProtocol::kAnswered);
    // The same admission again under a new message id. The client has already been answered and
    // raises nothing, but it still acknowledges this id, as the list below shows: first, then
    // second.
    const uint32_t second = relay.SendResponseInfo(client.port(), 3, 1, -1, 0x5);
    client.Pump();
    relay.Pump();
    EXPECT_EQ(client.EventsOf(EventType::kConnected).size(), 1u);
    std::vector<uint32_t> acked;
    for (const auto& r : relay.ReceivedOf(UdpRelayMsg::MsgAck)) acked.push_back(r.msg.u.msg_ack.message_id);
    EXPECT_EQ(acked, (std::vector<uint32_t>{first, second}));
}

TEST(RelayProtocol, RejectionsByReason) {
    // Each reason from 0 to 7 appears once. 0, 1 and 7 share kGameFull, 2, 3 and 5 share
    // kConnectionRejected, while 6 and 4 have events of their own.
    struct Case {
        uint8_t reason;
        EventType event;
    } cases[] = {{0, EventType::kGameFull},           {1, EventType::kGameFull},
                 {7, EventType::kGameFull},           {2, EventType::kConnectionRejected},
                 {3, EventType::kConnectionRejected}, {5, EventType::kConnectionRejected},
                 {6, EventType::kHighLatency},        {4, EventType::kNotSupportedProtocolVersion}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.reason));
        // A rejection leaves the client in kAnswered, so each case connects a new client to a new
        // relay.
        FakeClock clock(50000);
        TestRelay relay;
        RelayClient client(relay);
        ConnectUntilInfoRequested(client, relay, clock);
        // 256 characters fill the text field of the message. The event's message must still end in
        // a terminator, so 255 of them are left in the check below.
        relay.SendConnectionRejected(client.port(), c.reason, std::string(256, 'v'));
        client.Pump();
        ASSERT_EQ(client.events.size(), 1u);
        EXPECT_EQ(client.events[0].type, c.event);
        EXPECT_EQ(client.protocol->state(), UdpRelayProtocol::kAnswered);
        if (c.event == EventType::kNotSupportedProtocolVersion) {
            EXPECT_EQ(client.events[0].u.not_supported.reason, 4);
            EXPECT_EQ(std::string(client.events[0].u.not_supported.message), std::string(255, 'v'));
        }
    }
}

TEST(RelayProtocol, ATokenThatIsNotAUuidKeepsThePreviousOne) {
    FakeClock clock(50000);
    TestRelay relay;
    RelayClient client(relay);
    ASSERT_EQ(client.protocol->SetPlayerToken(kToken), Rollback::kResultOk);
    // Whatever is printed while the bad token is refused is collected and thrown away.
    testing::internal::CaptureStdout();
    EXPECT_EQ(client.protocol->SetPlayerToken("not-a-token"), Rollback::kResultInvalidPlayerToken);
    testing::internal::GetCapturedStdout();
    ConnectUntilInfoRequested(client, relay, clock);
    const auto infos = relay.ReceivedOf(UdpRelayMsg::RequestInfo);
    ASSERT_FALSE(infos.empty());
    // These are bytes of kToken, so the refused call neither cleared nor partly overwrote the
    // token set before it.
    EXPECT_EQ(infos[0].msg.u.request_info.player_token[1], 0x11);
    EXPECT_EQ(infos[0].msg.u.request_info.player_token[14], 0xEE);
}

TEST(RelayProtocol, GetEventOnNothingLeavesTheEventAlone) {
    TestRelay relay;
    RelayClient client(relay);
    // The event is filled with values that GetEvent would have to change if it wrote anything.
    // Nothing has been polled yet, so the queue is empty.
    UdpRelayProtocol::Event event(EventType::kDropPlayer);
    event.u.drop_player.player = 3;
    EXPECT_FALSE(client.protocol->GetEvent(event));
    EXPECT_EQ(event.type, EventType::kDropPlayer);
    EXPECT_EQ(event.u.drop_player.player, 3u);
}

TEST(RelayProtocol, ReliableMessagesAreResentUntilAcknowledged) {
    FakeClock clock(50000);
    TestRelay relay;
    relay.acknowledge = false;
    relay.answer_pings = false;  // the client stays at its pings: only the report is queued
    RelayClient client(relay);
    client.protocol->SendChecksumReport(12, 345);
    relay.Pump();
    ASSERT_EQ(relay.CountReceived(UdpRelayMsg::ChecksumReport), 1) << "sent on queuing";
    for (int poll = 0; poll < 3; poll++) {
        client.Pump();
        relay.Pump();
    }
    // One send on queuing plus one for each of the three polls makes 4.
    EXPECT_EQ(relay.CountReceived(UdpRelayMsg::ChecksumReport), 4) << "and on every poll";
    const auto report = relay.ReceivedOf(UdpRelayMsg::ChecksumReport).back().msg;
    EXPECT_EQ(report.u.checksum_report.frame, 12u);
    EXPECT_EQ(report.u.checksum_report.checksum, 345u);
    // An acknowledgement with an unknown id must not remove the queued report: it is still there
    // after this poll and has been sent a fifth time.
    relay.SendMsgAck(client.port(), report.message_id + 100);  // an id nobody queued
    client.Pump();
    relay.Pump();
    EXPECT_EQ(client.protocol->send_queue_size(), 1u);
    EXPECT_EQ(relay.CountReceived(UdpRelayMsg::ChecksumReport), 5);
    // The count stays at 5 from the first of these polls on, so a poll has to handle a waiting
    // acknowledgement before it resends the queue.
    relay.SendMsgAck(client.port(), report.message_id);
    for (int poll = 0; poll < 3; poll++) {
        client.Pump();
        relay.Pump();
    }
    EXPECT_EQ(client.protocol->send_queue_size(), 0u);
    EXPECT_EQ(relay.CountReceived(UdpRelayMsg::ChecksumReport), 5) << "not after its acknowledgement";
}

// Builds preferences of player 2 with the given place in the sender's order. The text is copied
// without a terminator or a length check, so it must fit the message's data field.
UdpRelayMsg Prefs(uint32_t ordering, const std::string& data) {
    UdpRelayMsg msg(UdpRelayMsg::PlayerPrefs);
    msg.u.player_prefs.player = 2;
    msg.u.player_prefs.ordering = ordering;
    msg.u.player_prefs.length = static_cast<uint32_t>(data.size());
    std::memcpy(msg.u.player_prefs.data, data.data(), data.size());
    return msg;
}

TEST(RelayProtocol, PreferencesAndStartComeOutInTheirSendersOrder) {
    FakeClock clock(50000);
    TestRelay relay;
    RelayClient client(relay);
    // The start carries ordering 2 and arrives first, so it is held back until 0 and 1 have been
    // delivered.
    relay.SendStartGame(client.port(), 0x3, 2);
    client.Pump();
    EXPECT_TRUE(client.events.empty()) << "the start waits for the preferences numbered before it";
    relay.Send(client.port(), Prefs(0, "first"));
    relay.Send(client.port(), Prefs(1, "second"));
    client.Pump();
    // Ordering 1 has already been delivered, so this one adds no event; the total below stays at
    // two preferences and one start.
    relay.Send(client.port(), Prefs(1, "second again"));
    client.Pump();
    ASSERT_EQ(client.events.size(), 3u);
    EXPECT_EQ(client.events[0].type, EventType::kPlayerPrefs);
    // Preference data has no terminator, so the string is built from the bytes and their length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(client.events[0].u.player_prefs.data),
                          client.events[0].u.player_prefs.length),
              "first");
    EXPECT_EQ(client.events[1].type, EventType::kPlayerPrefs);
    EXPECT_EQ(client.events[1].u.player_prefs.ordering, 1u);
    EXPECT_EQ(client.events[2].type, EventType::kStartGame);
    EXPECT_EQ(client.events[2].u.start_game.peers, 0x3u);
}

TEST(RelayProtocol, ChatMessagesAreSpacedAndSentInTurn) {
    FakeClock clock(50000);
    TestRelay relay;
    relay.acknowledge = false;
    RelayClient client(relay);
    // Both chats are queued at 50000, but just the first goes out at once. They get orderings 0
    // and 1, which decide whose turn it is.
    client.protocol->SendChatMsg("first", -1);
    client.protocol->SendChatMsg("second", 2);
    relay.Pump();
    // Reads the relay's whole record again on each call, so every list below contains the texts
    // from the start of the test, not just the new ones.
    auto texts = [&] {
        std::vector<std::string> sent;
        for (const auto& r : relay.ReceivedOf(UdpRelayMsg::ChatMsg)) sent.emplace_back(r.msg.u.chat.text);
        return sent;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"first"}));
    clock.advance(99);
    client.Pump();
    relay.Pump();
    EXPECT_EQ(texts(), (std::vector<std::string>{"first"})) << "less than 100 ms since the last chat";
    // At 50100 the gap of 100 ms is reached. The first chat is still unacknowledged, so it is
    // repeated and the second has to wait.
    clock.advance(1);
    client.Pump();
    relay.Pump();
    EXPECT_EQ(texts(), (std::vector<std::string>{"first", "first"})) << "the lowest-numbered still queued";
    // The relay does not acknowledge by itself in this test. Once this arrives, the second chat is
    // next, but the gap counts from the repeat at 50100: nothing goes out at 50150, and "second"
    // follows at 50200.
    relay.SendMsgAck(client.port(), relay.ReceivedOf(UdpRelayMsg::ChatMsg)[0].msg.message_id);
    clock.advance(50);
    client.Pump();
    relay.Pump();
    EXPECT_EQ(texts().size(), 2u) << "acknowledged, but only 50 ms since the last chat";
    clock.advance(50);
    client.Pump();
    relay.Pump();
    EXPECT_EQ(texts(), (std::vector<std::string>{"first", "first", "second"}));
    const auto chat = relay.ReceivedOf(UdpRelayMsg::ChatMsg).back().msg.u.chat;
    EXPECT_EQ(chat.source, Rollback::kRelaySelf);
    EXPECT_EQ(chat.destination, 2u);
    EXPECT_EQ(chat.ordering, 1u);
}

// The pattern makes misplaced parts visible. With salt 3, byte 0 is 3 and byte 1000 is 7000 + 3 +
// 1 = 7004, cut to one byte: 92. Different salts give states that differ at every position.
std::vector<uint8_t> StateBytes(int length, uint8_t salt) {
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    for (int i = 0; i < length; i++) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + salt + i / 1000);
    return bytes;
}

TEST(RelayProtocol, GameStatesGoOutInPartsOfAThousand) {
    // The cases sit on the borders: exactly 1000 bytes must not add an empty second part, 1001
    // leaves a part of one byte, and an empty state sends nothing yet still returns true.
    struct Case {
        int length;
        std::vector<uint32_t> parts;
    } cases[] = {{2500, {1000, 1000, 500}}, {1000, {1000}}, {1001, {1000, 1}}, {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        TestRelay relay;
        RelayClient client(relay);
        const std::vector<uint8_t> state = StateBytes(c.length, 3);
        EXPECT_TRUE(client.protocol->SendGameState(40, 38, state.data(), c.length, true));
        relay.Pump();
        // Each part queued resends the ones before it (none is acknowledged
        // yet): the distinct messages are the parts.
        std::vector<TestRelay::Received> sent;
        for (const auto& r : relay.ReceivedOf(UdpRelayMsg::StateResponse)) {
            bool seen = false;
            for (const auto& s : sent) seen = seen || s.msg.message_id == r.msg.message_id;
            if (!seen) sent.push_back(r);
        }
        ASSERT_EQ(sent.size(), c.parts.size());
        // The list keeps the order in which the messages were first seen, so this also checks that
        // parts first go out by rising index.
        for (size_t i = 0; i < sent.size(); i++) {
            const auto& part = sent[i].msg.u.state_response;
            EXPECT_EQ(part.length, c.parts[i]);
            EXPECT_EQ(part.part_count, c.parts.size());
            EXPECT_EQ(part.part_index, i);
            EXPECT_EQ(part.frame, 40);
            EXPECT_EQ(part.generation, 38);
            EXPECT_EQ(part.is_compressed, 1);
            // Part i holds the bytes from offset i * 1000 on, also when it is the shorter last
            // one.
            EXPECT_EQ(std::memcmp(part.data, state.data() + i * 1000, part.length), 0);
        }
    }
    TestRelay relay;
    RelayClient client(relay);
    // 255 parts of 1000 carry at most 255000 bytes. One byte more needs a 256th part, which the
    // one-byte part count cannot express, so the call returns false before any part is sent.
    const std::vector<uint8_t> huge = StateBytes(255001, 1);
    rollback_test::LogCapture capture;
    EXPECT_FALSE(client.protocol->SendGameState(40, 38, huge.data(), 255001, false)) << "256 parts";
    relay.Pump();
    EXPECT_EQ(relay.CountReceived(UdpRelayMsg::StateResponse), 0);
}

// Cuts part index out of state. A length of 0 means the natural one: 1000, or what is left for the
// last part. Any other length is written into the field as it stands, which is how the damaged
// parts are made. generation is frame - 2, so frame 60 gives 58.
UdpRelayMsg Part(int frame, int count, int index, const std::vector<uint8_t>& state, uint32_t length = 0) {
    UdpRelayMsg msg(UdpRelayMsg::StateResponse);
    auto& part = msg.u.state_response;
    part.is_compressed = 0;
    part.part_count = static_cast<uint8_t>(count);
    part.part_index = static_cast<uint8_t>(index);
    const size_t offset = static_cast<size_t>(index) * 1000;
    const size_t available = offset < state.size() ? state.size() - offset : 0;
    part.length = length ? length : static_cast<uint32_t>(std::min<size_t>(1000, available));
    part.frame = frame;
    part.generation = frame - 2;
    // The copy stops at the end of state even when the field claims more. For index 1 of 2000
    // bytes with length 1500, 1000 bytes are copied; for index 2 none are left, and the offset is
    // held at the end.
    std::memcpy(part.data, state.data() + std::min(offset, state.size()), std::min<size_t>(part.length, available));
    return msg;
}

TEST(RelayProtocol, PartsArrivingInAnyOrderMakeOneState) {
    TestRelay relay;
    RelayClient client(relay);
    const std::vector<uint8_t> state = StateBytes(2500, 9);
    // The short last part comes first, so the receiver cannot take it as the start of the state.
    // Part 0 comes twice: if the repeat were counted, three arrivals would finish the state while
    // part 1 was still absent.
    for (int index : {2, 0, 0, 1}) {
        relay.Send(client.port(), Part(60, 3, index, state));
        client.Pump();
    }
    ASSERT_EQ(client.events.size(), 1u);
    const auto& event = client.events[0];
    EXPECT_EQ(event.type, EventType::kGameState);
    EXPECT_EQ(event.u.game_state.length, 2500u);
    EXPECT_EQ(event.u.game_state.frame, 60);
    EXPECT_EQ(event.u.game_state.generation, 58);
    EXPECT_EQ(event.data, state);
    EXPECT_FALSE(client.protocol->transfer_in_progress());

    // A second transfer (another late join) arrives whole as well.
    const std::vector<uint8_t> second = StateBytes(1200, 4);
    // Both parts wait in the socket and are handled within one Pump. Frame 90 is accepted because
    // the transfer of frame 60 has ended.
    relay.Send(client.port(), Part(90, 2, 1, second));
    relay.Send(client.port(), Part(90, 2, 0, second));
    client.Pump();
    ASSERT_EQ(client.events.size(), 2u);
    EXPECT_EQ(client.events[1].u.game_state.frame, 90);
    EXPECT_EQ(client.events[1].data, second);
}

// The relay resends a part until it sees our acknowledgement; when that is
// lost, a part of a state already delivered comes again after the transfer
// has finished. It is acknowledged and dropped: the state is not delivered a
// second time, and the next transfer is not taken for another frame.
TEST(RelayProtocol, ARepeatedPartOfAFinishedStateIsDropped) {
    struct Transfer {
        int frame;
        int length;
    };
    struct Case {
        const char* what;
        Transfer first;
        // Index of the part of the first state that is sent a second time after that state was
        // delivered.
        int repeated_index;
        std::vector<Transfer> later;
    };
    const std::vector<Case> cases = {
        {"a one-part state repeated", {60, 600}, 0, {}},
        {"the last of three parts repeated, then a two-part state", {60, 2500}, 2, {{90, 1200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRelay relay;
        RelayClient client(relay);
        std::vector<std::vector<uint8_t>> states;
        // Sends all parts of a new state in order and returns the one to repeat, with the message
        // id the relay gave it. An index of -1 matches no part, so the returned message is then an
        // unused default.
        auto send_whole = [&](const Transfer& t, int index_to_repeat) {
            // The salt grows with the number of states, so the first and second have different
            // bytes and cannot be mistaken for each other.
            states.push_back(StateBytes(t.length, static_cast<uint8_t>(states.size() + 3)));
            // Rounds up to whole parts: 600 gives 1, 2500 gives 3 and 1200 gives 2.
            const int count = (t.length + 999) / 1000;
            UdpRelayMsg repeat(UdpRelayMsg::StateResponse);
            for (int i = 0; i < count; i++) {
                UdpRelayMsg part = Part(t.frame, count, i, states.back());
                part.message_id = relay.Send(client.port(), part);
                if (i == index_to_repeat) repeat = part;
                client.Pump();
            }
            return repeat;
        };
        const UdpRelayMsg repeat = send_whole(c.first, c.repeated_index);
        relay.Send(client.port(), repeat, true);  // the same message, sent again
        client.Pump();
        // If the repeat opened a transfer, the last of three parts would leave frame 60 waiting,
        // and the parts of frame 90 would then be refused as another frame. A repeated one-part
        // state would be complete at once and delivered twice.
        EXPECT_FALSE(client.protocol->transfer_in_progress());
        for (const Transfer& t : c.later) send_whole(t, -1);

        relay.Pump();
        const auto acks = relay.ReceivedOf(UdpRelayMsg::MsgAck);
        int repeat_acks = 0;
        for (const auto& a : acks) repeat_acks += a.msg.u.msg_ack.message_id == repeat.message_id;
        // One acknowledgement is for the original and one for the repeat; they can be counted
        // together because both carry the same message id.
        EXPECT_EQ(repeat_acks, 2) << "the repeat is acknowledged again";
        EXPECT_TRUE(client.EventsOf(EventType::kGameStateFailed).empty());
        const auto delivered = client.EventsOf(EventType::kGameState);
        ASSERT_EQ(delivered.size(), states.size());
        EXPECT_EQ(delivered[0].u.game_state.frame, c.first.frame);
        for (size_t i = 0; i < states.size(); i++) EXPECT_EQ(delivered[i].data, states[i]);
        if (!c.later.empty()) {
            EXPECT_EQ(delivered.back().u.game_state.frame, c.later.back().frame);
        }
        EXPECT_FALSE(client.protocol->transfer_in_progress());
    }
}

TEST(RelayProtocol, DamagedStatePartsAreDroppedAndTheProcessGoesOn) {
    const std::vector<uint8_t> state = StateBytes(2000, 5);
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
        // False when the part is dropped and the transfer goes on waiting, true when the part ends
        // the transfer with kGameStateFailed.
        bool fails_transfer;
    };
    // Writes the message to bytes and takes cut bytes off the end. A full part is 1031 bytes, so a
    // cut of 400 leaves 631, with 600 data bytes under a field that says 1000.
    auto wire = [](const UdpRelayMsg& msg, size_t cut = 0) {
        std::vector<uint8_t> bytes(1200);
        Rollback::Buffer buffer(bytes.data(), 1200);
        msg.Write(buffer);
        bytes.resize(buffer.position() - cut);
        return bytes;
    };
    // Part 1 begins at offset 1000, so a part 0 of 600 bytes would leave 600 to 999 unfilled. Just
    // the last part may be shorter.
    UdpRelayMsg short_middle = Part(70, 2, 0, state, 600);
    const std::vector<Case> cases = {
        {"part index at the count", wire(Part(70, 2, 2, state, 100)), false},
        {"part count of 0", wire(Part(70, 0, 0, state, 100)), false},
        {"a part before the last shorter than 1000", wire(short_middle), false},
        {"length field larger than the datagram", wire(Part(70, 2, 0, state), 400), false},
        {"length field above 1000", wire(Part(70, 2, 1, state, 1500)), false},
        {"a part of another frame", wire(Part(71, 2, 0, state)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRelay relay;
        RelayClient client(relay);
        // The transfer is under way with part 1 when the damaged part arrives.
        relay.Send(client.port(), Part(70, 2, 1, state));
        client.Pump();
        ASSERT_TRUE(client.protocol->transfer_in_progress());
        rollback_test::LogCapture capture;
        // Sent as raw bytes, so that the datagram arrives with its cut end and its length field as
        // built above.
        relay.SendRaw(client.port(), c.datagram.data(), static_cast<int>(c.datagram.size()));
        client.Pump();
        const std::string log = capture.take();
        EXPECT_NE(log.find(c.fails_transfer ? "Refusing a state part" : "Dropping state part"), std::string::npos)
            << log;
        relay.Pump();
        // One acknowledgement is for the good part 1 and one for the damaged part. The relay
        // resends what is not acknowledged, so without the second it would keep sending a part
        // that is refused each time.
        EXPECT_GE(relay.CountReceived(UdpRelayMsg::MsgAck), 2) << "acknowledged all the same";
        if (c.fails_transfer) {
            ASSERT_EQ(client.events.size(), 1u);
            EXPECT_EQ(client.events[0].type, EventType::kGameStateFailed);
            // The event names both frames: the transfer that was given up (70) and the part that
            // ended it (71). The refused part does not open a transfer of its own.
            EXPECT_EQ(client.events[0].u.game_state_failed.frame, 70);
            EXPECT_EQ(client.events[0].u.game_state_failed.refused_frame, 71);
            EXPECT_FALSE(client.protocol->transfer_in_progress());
            // A new transfer is received from the start.
            relay.Send(client.port(), Part(72, 2, 0, state));
            relay.Send(client.port(), Part(72, 2, 1, state));
        } else {
            EXPECT_TRUE(client.events.empty());
            EXPECT_TRUE(client.protocol->transfer_in_progress()) << "still waiting for good parts";
            // Together with the part 1 sent at the start this completes frame 70. The comparison
            // with state at the end shows that the dropped part left no bytes behind.
            relay.Send(client.port(), Part(70, 2, 0, state));
        }
        client.Pump();
        ASSERT_FALSE(client.events.empty());
        EXPECT_EQ(client.events.back().type, EventType::kGameState);
        EXPECT_EQ(client.events.back().data, state);
    }
}

TEST(RelayProtocol, ExtraLatencyDelaysReceivedMessagesInArrivalOrder) {
    FakeClock clock(50000);
    TestRelay relay;
    RelayClient client(relay);
    client.protocol->SetExtraLatency(100);
    client.Pump();
    relay.Pump();
    // The orderings 0 to 7 follow the order of sending, so they tell below whether one message has
    // overtaken another.
    for (uint32_t ordering = 0; ordering < 8; ordering++) {
        UdpRelayMsg chat(UdpRelayMsg::ChatMsg);
        chat.u.chat.ordering = ordering;
        relay.Send(client.port(), chat);
    }
    // All eight are read in one poll at this time, so each delay is measured from the same moment.
    const uint32_t arrived = clock.now();
    client.Pump();  // all eight arrive now and wait
    EXPECT_TRUE(client.events.empty());
    // 200 steps of 1 ms go well past the upper limit of 132, so a message that comes too late
    // fails its range check instead of being absent. The small step makes the recorded times exact
    // to the millisecond.
    for (int ms = 0; ms < 200; ms++) {
        clock.advance(1);
        client.Pump();
    }
    ASSERT_EQ(client.events.size(), 8u);
    for (size_t i = 0; i < client.events.size(); i++) {
        EXPECT_EQ(client.events[i].u.chat.ordering, i);
        EXPECT_GE(client.event_times[i] - arrived, 66u);
        EXPECT_LE(client.event_times[i] - arrived, 132u);
        if (i == 0) continue;
        EXPECT_GE(client.event_times[i], client.event_times[i - 1]) << "in arrival order";
    }
}

TEST(RelayProtocol, ExtraLatencySendsAnUnreliableMessageOnceDelayed) {
    FakeClock clock(50000);
    TestRelay relay;
    RelayClient client(relay);
    client.protocol->SetExtraLatency(100);
    const uint32_t start = clock.now();
    client.protocol->SendFrameReport(33);
    // The relay is pumped before the clock moves, so its time for the report is the millisecond in
    // which it left the client. The 400 polls go far beyond the delay: a reliable message would be
    // resent in them, but a frame report must arrive exactly once.
    for (int ms = 0; ms < 400; ms++) {
        client.Pump();
        relay.Pump();
        clock.advance(1);
    }
    const auto reports = relay.ReceivedOf(UdpRelayMsg::FrameReport);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_GE(reports[0].time - start, 66u);
    EXPECT_LE(reports[0].time - start, 133u);
    EXPECT_EQ(reports[0].msg.u.player.value, 33u);
}

// The test relay forwards peer datagrams between the players it admitted,
// naming the sender in byte 0; two peer protocols synchronise and exchange
// inputs through it, even when it drops, repeats or swaps datagrams.
TEST(TestRelay, ForwardsPeerMessagesBetweenPlayers) {
    const TestRelay::Fault faults[] = {TestRelay::Fault::None, TestRelay::Fault::DropSome, TestRelay::Fault::Repeat,
                                       TestRelay::Fault::SwapPairs};
    for (TestRelay::Fault fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault));
        FakeClock clock(50000);
        TestRelay relay;
        relay.fault = fault;
        rollback_test::PeerEndpoint a;
        rollback_test::PeerEndpoint b;
        // The relay tells the players apart by their ports, so both must be added before the first
        // datagram. Each endpoint connects to the relay's port and names the other player's
        // number.
        relay.AddPlayer(a.port(), 0);
        relay.AddPlayer(b.port(), 1);
        a.ConnectTo(relay.port(), 1, kRelayValue);  // a's remote player is 1
        b.ConnectTo(relay.port(), 0, kRelayValue);
        a.protocol.Synchronize();
        b.protocol.Synchronize();
        bool running = false;
        // Pumping the relay after each endpoint lets a datagram from a reach b in the same round
        // and b's reply wait for a's next turn. The limit of 2000 rounds of 20 ms, 40 seconds on
        // the fake clock, also leaves time for retries when datagrams are dropped.
        for (int i = 0; i < 2000 && !running; i++) {
            a.Pump();
            relay.Pump();
            b.Pump();
            relay.Pump();
            running = a.protocol.IsRunning() && b.protocol.IsRunning();
            clock.advance(20);
        }
        ASSERT_TRUE(running);
        // Just a sends inputs, one per frame with the frame number as its first byte. Three rounds
        // of 20 ms follow each, so the faults act on a running exchange and not on one burst.
        for (int f = 0; f < 20; f++) {
            Rollback::GameInput input = Rollback::GameInput::Empty(1);
            input.generation = 0;
            input.frame = f;
            input.bits[0] = static_cast<uint8_t>(f);
            a.protocol.SendInput(input);
            for (int i = 0; i < 3; i++) {
                a.Pump();
                relay.Pump();
                b.Pump();
                relay.Pump();
                clock.advance(20);
            }
        }
        for (int i = 0; i < 50; i++) {  // resends bring what was lost or held back
            a.Pump();
            relay.Pump();
            b.Pump();
            relay.Pump();
            clock.advance(20);
        }
        std::vector<int> expected;
        for (int f = 0; f < 20; f++) expected.push_back(f);
        // Frames 0 to 19 must come out once each and in order. That rules out gaps from dropped
        // datagrams, doubles from repeated ones and wrong order from swapped ones.
        EXPECT_EQ(b.InputFrames(), expected);
        EXPECT_GT(relay.forwarded, 0);
        // Neither endpoint may have refused a datagram, under any of the faults.
        EXPECT_EQ(a.refused + b.refused, 0);
    }
}

}  // namespace RelayProtocolTestLocal
}  // namespace
