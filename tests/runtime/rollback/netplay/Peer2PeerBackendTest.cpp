// The peer-to-peer backend against the test relay, one player at a time:
// the result codes of its operations, the relay-driven start (game info,
// start frames, manual start, state requests, checksum reports), statistics,
// chat, and what it does when the relay says things outside the game's data
// model (the process must go on).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "runtime/rollback/netplay/Session.h"
#include "tests/runtime/rollback/netplay/RelayedPlayer.h"
#include "tests/support/rollback/NetplayTestSupport.h"
#include "tests/support/rollback/PeerEndpoint.h"

namespace {

using namespace Rollback;
using rollback_test::RelayedPlayer;
using rollback_test::TestRelay;
using rollback_test::ToyState;

// Each round sleeps this long in real time so that datagrams can cross the loopback. A wait of
// 2000 rounds thus lasts at least 0.4 s before it gives up.
constexpr useconds_t kPumpSleepUs = 200;

// One player and the relay that answers it as a test tells.
struct Solo {
    // Members are destroyed in reverse order, so the relay, declared first, outlives the player
    // that sends to it.
    TestRelay relay;
    RelayedPlayer player;

    // This is the size of the player's own game, and a number outside 1 to kMaxPlayers becomes
    // kMaxPlayers. The size the relay claims goes through Answer separately, so a test can make
    // the two disagree.
    explicit Solo(int room = 2) : player(room < 1 || room > kMaxPlayers ? kMaxPlayers : room) {}

    // The relay takes in what has arrived and then the session polls. One round is rarely a full
    // exchange, so callers repeat it until they see the effect they wait for.
    void Pump(int rounds = 1) {
        for (int i = 0; i < rounds; i++) {
            relay.Pump();
            player.session.idle();
            usleep(kPumpSleepUs);
        }
    }
    // Starts the session and waits for its request-info.
    void Start(bool manual_start = false, bool use_player_prefs = false) {
        // A failed ASSERT leaves only this helper, not the test that called it. Connect would
        // still go on to Answer, so the first failure reported is the one to read.
        ASSERT_EQ(player.Start(relay.port(), manual_start, use_player_prefs), kResultOk);
        for (int i = 0; i < 2000 && relay.CountReceived(UdpRelayMsg::RequestInfo) == 0; i++) Pump();
        ASSERT_GT(relay.CountReceived(UdpRelayMsg::RequestInfo), 0);
    }
    // The relay's answer, handled by the next polls.
    void Answer(uint8_t room, uint8_t you, int32_t frame, uint32_t peers) {
        relay.SendResponseInfo(player.port(), room, you, frame, peers);
        // Sending handles nothing by itself, so the count taken here is still the one from before
        // the answer. Any new event ends the wait, be it the game info or the end of the game; if
        // none comes, the loop runs out without failing.
        const size_t events = player.listener.events.size();
        for (int i = 0; i < 2000 && player.listener.events.size() == events; i++) Pump();
    }
    void Connect(uint8_t room, uint8_t you = 0, int32_t frame = -1, uint32_t peers = 0, bool manual = false) {
        Start(manual);
        Answer(room, you, frame, peers);
    }
    // Answers the start request of a one-player room and waits until it runs.
    void RunAlone() {
        // The relay must not start a game that was not asked for, so the request is awaited first.
        // The mask 1 sent below has only the bit of player 0, so the game runs without waiting for
        // anybody else's input.
        for (int i = 0; i < 2000 && relay.CountReceived(UdpRelayMsg::StartGameRequest) == 0; i++) Pump();
        ASSERT_GT(relay.CountReceived(UdpRelayMsg::StartGameRequest), 0);
        relay.SendStartGame(player.port(), 1, 0);
        for (int i = 0; i < 2000 && !player.running(); i++) Pump();
        ASSERT_TRUE(player.running());
    }
    void RunFramesUntil(int frame) {
        // Frame may refuse to advance, for example while the backend is synchronizing, so the loop
        // is bounded by tries and not by frames. The relay is pumped as well, so its queue of
        // reports and requests keeps being read.
        for (int i = 0; i < 100000 && player.frame() < frame; i++) {
            player.Frame();
            relay.Pump();
        }
        ASSERT_GE(player.frame(), frame);
    }
    Peer2PeerBackend& backend() { return player.backend(); }
    int Count(EventCode code) const { return static_cast<int>(player.listener.EventsOf(code).size()); }
};

// The messages of a type the relay received, each once: a reliable message
// comes again on every poll until its acknowledgement arrives.
std::vector<TestRelay::Received> Unique(const TestRelay& relay, uint8_t type) {
    std::vector<TestRelay::Received> found;
    std::set<uint32_t> ids;
    // The insert succeeds only for an id not seen before, which keeps the first arrival and the
    // order of arrival. Ids are compared without regard to the sender.
    for (const auto& r : relay.ReceivedOf(type))
        if (ids.insert(r.msg.message_id).second) found.push_back(r);
    return found;
}

int CountUnique(const TestRelay& relay, uint8_t type) { return static_cast<int>(Unique(relay, type).size()); }

// The address is loopback in network byte order, while the port is stored just as given.
Player Record(int type, int number, uint16_t port = 9) {
    Player record;
    record.type = type;
    record.player_num = number;
    record.ip = htonl(INADDR_LOOPBACK);
    record.port = port;
    return record;
}

// ---------------------------------------------------------------- codes

struct CodeCase {
    // The name becomes part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    int room;
    bool run;  // start the game (a one-player room) first
    // Runs once the relay has answered, and after the start if run is set. It returns its codes in
    // the order of the calls, and the whole list is compared, so a missing code fails as a wrong
    // one does.
    std::function<std::vector<int>(Solo&)> act;
    std::vector<int> expected;
};

class ResultCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ResultCodes, AsTheBackendAnswers) {
    const CodeCase& c = GetParam();
    Solo solo(c.room);
    solo.Connect(static_cast<uint8_t>(c.room));
    if (c.run) solo.RunAlone();
    EXPECT_EQ(c.act(solo), c.expected);
}

std::vector<int> AddSpectators(Solo& solo, int count) {
    std::vector<int> codes;
    for (int i = 0; i < count; i++) {
        // The port grows with the index, so no two spectators share an address and a refusal can
        // only come from their number or from the state of the game.
        Player record = Record(kPlayerSpectator, 0, static_cast<uint16_t>(40000 + i));
        int handle = -1;
        codes.push_back(solo.player.session.add_player(record, handle));
    }
    return codes;
}

std::vector<int> ThirtyTwoThenOne(Solo& solo) {
    std::vector<int> codes = AddSpectators(solo, kMaxSpectators + 1);
    // Only the last one, and only the count, is of interest beyond "all 0".
    const int last = codes.back();
    codes.pop_back();
    // An early refusal returns as a list of one code. That can't equal the two codes expected, and
    // the failure message then shows which code came too soon.
    for (int code : codes)
        if (code != kResultOk) return {code};
    return {kResultOk, last};
}

INSTANTIATE_TEST_SUITE_P(
    Peer2Peer, ResultCodes,
    ::testing::Values(
        CodeCase{"ThirtyThirdSpectator", 2, false, ThirtyTwoThenOne, {kResultOk, kResultTooManySpectators}},
        CodeCase{
            "SpectatorAfterTheStart", 1, true, [](Solo& s) { return AddSpectators(s, 1); }, {kResultInvalidRequest}},
        CodeCase{"PlayerNumbers",
                 2,
                 false,
                 [](Solo& s) {
                     std::vector<int> codes;
                     // In a room of two, 0 is refused just as 3 is: the player_num of a record
                     // does not count from 0, unlike the player indexes the relay and the events
                     // use.
                     for (int number : {0, 3, -1}) {
                         Player record = Record(kPlayerLocal, number);
                         int handle = -1;
                         codes.push_back(s.player.session.add_player(record, handle));
                     }
                     return codes;
                 },
                 {kResultPlayerOutOfRange, kResultPlayerOutOfRange, kResultPlayerOutOfRange}},
        CodeCase{"DisconnectTwice",
                 2,
                 false,
                 [](Solo& s) {
                     const int first = s.player.session.disconnect_player(1);
                     // Elements of a braced list are evaluated left to right, so the events are
                     // counted after the second call. Two calls must leave one event.
                     return std::vector<int>{first, s.player.session.disconnect_player(1),
                                             s.Count(kEventDisconnectedFromPeer)};
                 },
                 {kResultOk, kResultPlayerDisconnected, 1}}),
    [](const auto& info) { return info.param.name; });

TEST(Peer2Peer, FrameDelayMinusOneTurnsOnTheAdaptiveDelayWithoutChangingIt) {
    Solo solo(2);
    solo.Connect(2);
    Peer2PeerBackend& backend = solo.backend();
    EXPECT_EQ(backend.sync().GetFrameDelay(0), kDefaultFrameDelay);
    EXPECT_EQ(solo.player.session.set_frame_delay(-1), kResultOk);
    EXPECT_TRUE(backend.adaptive_frame_delay());
    EXPECT_EQ(backend.sync().GetFrameDelay(0), kDefaultFrameDelay);
    // A real delay both takes effect and ends the adaptive mode, so the last call decides which of
    // the two is in force.
    EXPECT_EQ(solo.player.session.set_frame_delay(3), kResultOk);
    EXPECT_FALSE(backend.adaptive_frame_delay());
    EXPECT_EQ(backend.sync().GetFrameDelay(0), 3);
}

TEST(Peer2Peer, ARelayAddressThatDoesNotParseIsANetworkErrorAndSendsNothing) {
    // The first address has no port, the second has a port above 65535, the highest that fits 16
    // bits, and the third is empty.
    for (const char* address : {"127.0.0.1", "127.0.0.1:70000", ""}) {
        TestRelay relay;
        rollback_test::ToyGame game(2, 2);
        rollback_test::ToyListener listener(game);
        Session session;
        EXPECT_EQ(session.start_relay(&listener, "toy", 2, rollback_test::kRelayedRelayValue, address, relay.port(), 7,
                                      rollback_test::kRelayedToken, false, false),
                  kResultNetworkError)
            << address;
        EXPECT_FALSE(session.has_backend());
        EXPECT_EQ(session.idle(), kResultNoSession);
        // A datagram sent by mistake needs time to arrive. Without this pause the zero counts
        // below could pass merely because the relay looked too early.
        usleep(20000);
        relay.Pump();
        EXPECT_EQ(relay.CountReceived(0), 0) << address;
        EXPECT_EQ(relay.peer_datagrams, 0) << address;
    }
}

TEST(Peer2Peer, ARefusedTokenStillInstallsTheBackend) {
    TestRelay relay;
    rollback_test::ToyGame game(2, 2);
    rollback_test::ToyListener listener(game);
    Session session;
    const std::string address = "127.0.0.1:" + std::to_string(relay.port());
    EXPECT_EQ(
        session.start_relay(&listener, "toy", 2, 1, address.c_str(), relay.port(), 7, "not-a-token", false, false),
        kResultInvalidPlayerToken);
    // An error code alone does not tell whether a backend exists: a bad address leaves none, while
    // a bad token leaves one that the session still holds.
    EXPECT_TRUE(session.has_backend());
}

// ---------------------------------------------------------------- start

TEST(Peer2PeerStart, AGameNotStartedYetReportsStartFrameMinusOne) {
    Solo solo(2);
    solo.Connect(2, 1, -1, 0);
    const auto info = solo.player.listener.EventsOf(kEventGameInfo);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].u.game_info.player, 1);
    EXPECT_EQ(info[0].u.game_info.num_players, 2);
    EXPECT_EQ(info[0].u.game_info.start_frame, -1);
    // The -1 is only how the event says that the game has not begun. The frame counter itself
    // stands at 0 and is never negative here.
    EXPECT_EQ(solo.backend().sync().GetFrameCount(), 0);
    EXPECT_EQ(solo.backend().local_player(), 1);
}

// A state of the toy game at a frame, as a running player would send it.
ToyState StateAt(int frame) {
    ToyState state;
    state.frame = frame;
    // These values are there to be recognised: the joining test compares the whole state, so a
    // game that merely started by itself at frame 100 would not match.
    state.positions[0] = 41;
    state.trail = 0xC0FFEE;
    return state;
}

void SendState(Solo& solo, const ToyState& state, int frame, int generation) {
    UdpRelayMsg msg(UdpRelayMsg::StateResponse);
    auto& part = msg.u.state_response;
    // The flag says compressed, yet the bytes copied below are the plain struct. The joining test
    // expects them back unchanged as the game's state, so for the toy game both forms are the
    // same. One part carries everything, hence index 0 of 1 and the full length.
    part.is_compressed = 1;
    part.part_count = 1;
    part.part_index = 0;
    part.length = sizeof state;
    part.frame = frame;
    part.generation = generation;
    std::memcpy(part.data, &state, sizeof state);
    solo.relay.Send(solo.player.port(), msg);
}

TEST(Peer2PeerStart, JoiningAtFrame100WaitsForTheGameState) {
    Solo solo(1);
    solo.Connect(1, 0, 100, 1);
    ASSERT_EQ(solo.player.session.set_report_checksum(true), kResultOk);
    Peer2PeerBackend& backend = solo.backend();
    EXPECT_EQ(backend.sync().GetFrameCount(), 100);
    // Reports start one frame after the joined one, so a player joining at 100 first reports 101.
    EXPECT_EQ(backend.next_checksum_report_frame(), 101);
    EXPECT_EQ(backend.join_frame(0), 100);
    // The relay has answered but no state has come. The rounds give the backend every chance to
    // start wrongly before the checks that it has not.
    solo.Pump(100);
    EXPECT_TRUE(backend.synchronizing()) << "no state, no game";
    EXPECT_EQ(solo.Count(kEventRunning), 0);
    EXPECT_FALSE(solo.player.Frame());

    const ToyState sent = StateAt(100);
    SendState(solo, sent, 100, 0);
    for (int i = 0; i < 2000 && !solo.player.running(); i++) solo.Pump();
    ASSERT_TRUE(solo.player.running());
    EXPECT_EQ(solo.Count(kEventRunning), 1);
    EXPECT_EQ(solo.player.game.state, sent) << "the state received is the game's";
    solo.RunFramesUntil(130);
    solo.Pump(20);
    const auto reports = Unique(solo.relay, UdpRelayMsg::ChecksumReport);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].msg.u.checksum_report.frame, 101u);
}

TEST(Peer2PeerStart, AStartGameWhileRunningIsIgnored) {
    Solo solo(1);
    solo.Connect(1);
    solo.RunAlone();
    // The mask 0 leaves out player 0 as well. If this message were obeyed, the running player
    // would be marked disconnected, which is what the checks below look for.
    solo.relay.SendStartGame(solo.player.port(), 0, 1);
    solo.Pump(50);
    EXPECT_TRUE(solo.player.running());
    EXPECT_FALSE(solo.backend().local_connect_status(0).disconnected());
    EXPECT_EQ(solo.Count(kEventRunning), 1);
}

TEST(Peer2PeerStart, ManualStartAsksTheRelayOnlyWhenTheGameSays) {
    Solo solo(1);
    solo.Connect(1, 0, -1, 0, true);
    solo.Pump(100);
    EXPECT_EQ(solo.relay.CountReceived(UdpRelayMsg::StartGameRequest), 0);
    EXPECT_EQ(solo.player.session.start_game(), kResultOk);
    solo.Pump(20);
    // The request is repeated on each poll until it is acknowledged, so a plain count over 20
    // rounds could exceed one. Counting distinct ids shows how often the game really asked.
    EXPECT_EQ(CountUnique(solo.relay, UdpRelayMsg::StartGameRequest), 1);
    solo.relay.SendStartGame(solo.player.port(), 1, 0);
    for (int i = 0; i < 2000 && !solo.player.running(); i++) solo.Pump();
    ASSERT_TRUE(solo.player.running());
    // A second call succeeds but sends nothing, so a game may call it again without checking
    // whether it runs.
    EXPECT_EQ(solo.player.session.start_game(), kResultOk);
    solo.Pump(20);
    EXPECT_EQ(CountUnique(solo.relay, UdpRelayMsg::StartGameRequest), 1);
}

TEST(Peer2PeerStart, StateRequestsAreIgnoredUntilAFrameIsConfirmedAndMergedByFrame) {
    Solo solo(1);
    solo.Connect(1);
    solo.RunAlone();
    // No frame has been played yet, so there is no confirmed state to send. The request is
    // dropped, not kept for later.
    solo.relay.SendStateRequested(solo.player.port(), -1);
    solo.Pump(30);
    EXPECT_TRUE(solo.backend().state_requests().empty());

    solo.RunFramesUntil(12);
    solo.relay.SendStateRequested(solo.player.port(), 10);
    // Both requests leave before the next poll, so they are pending together. Answered one by one,
    // they would make two transfers.
    solo.relay.SendStateRequested(solo.player.port(), 10);
    solo.Pump(30);
    solo.RunFramesUntil(14);
    solo.Pump(30);
    // The toy state fits in one part, so one distinct message means one transfer. With a larger
    // state this would count parts instead.
    const auto parts = Unique(solo.relay, UdpRelayMsg::StateResponse);
    ASSERT_EQ(parts.size(), 1u) << "two requests for one frame make one transfer";
    EXPECT_EQ(parts[0].msg.u.state_response.frame, 10);
    ToyState sent;
    std::memcpy(&sent, parts[0].msg.u.state_response.data, sizeof sent);
    EXPECT_EQ(sent.frame, 10);
    EXPECT_TRUE(solo.backend().state_requests().empty());
}

TEST(Peer2PeerStart, ChecksumsOfTheFirstElevenFramesThenEverySixtieth) {
    Solo solo(1);
    solo.Connect(1);
    // Reporting is switched on before the game runs, because the report of frame 0 is among those
    // expected.
    ASSERT_EQ(solo.player.session.set_report_checksum(true), kResultOk);
    solo.RunAlone();
    // Frame 200 lies past 180 and short of 240, so the list ends at 180. Frames 20, 30 and the
    // like are absent, as after 10 only multiples of 60 are reported.
    solo.RunFramesUntil(200);
    solo.Pump(30);
    std::vector<uint32_t> frames;
    for (const auto& r : Unique(solo.relay, UdpRelayMsg::ChecksumReport))
        frames.push_back(r.msg.u.checksum_report.frame);
    EXPECT_EQ(frames, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 60, 120, 180}));
}

// ---------------------------------------------------------------- statistics, chat

TEST(Peer2Peer, StatisticsStartWithASnapshotAndFillAfter500Ms) {
    // The clock comes before the session so that all times the session takes are the test's. Pump
    // still sleeps in real time, but only advance moves this clock, which makes the step from 499
    // to 500 ms exact.
    rollback_test::FakeClock clock;
    Solo solo(2);
    solo.Connect(2, 1);
    const Stats& stats = solo.player.session.stats();
    EXPECT_EQ(stats.local_player, -1) << "the first refresh only takes the snapshot";
    clock.advance(499);
    solo.Pump(3);
    EXPECT_EQ(stats.local_player, -1);
    clock.advance(1);
    solo.Pump(1);
    EXPECT_EQ(stats.local_player, 1);
    // No frame has been played, so this is the starting value of the frame rate average, not a
    // measurement.
    EXPECT_EQ(stats.fps, 60);
    EXPECT_EQ(stats.frame_delay, kDefaultFrameDelay);
    EXPECT_EQ(stats.num_peers, 1);
    ASSERT_EQ(stats.peers.size(), 1u);
    EXPECT_EQ(stats.peers[0].player, 0);
}

TEST(Peer2Peer, AChatOf200CharactersArrivesAsItsFirst127) {
    Solo sender(2);
    sender.Connect(2);
    std::string text;
    // The letters repeat every 26 places, so text cut at the wrong length or shifted by a few
    // characters does not compare equal.
    for (int i = 0; i < 200; i++) text.push_back(static_cast<char>('a' + i % 26));
    EXPECT_EQ(sender.player.session.send_chat_message(text.c_str(), 1), kResultOk);
    for (int i = 0; i < 200 && sender.relay.CountReceived(UdpRelayMsg::ChatMsg) == 0; i++) sender.Pump();
    const auto sent = Unique(sender.relay, UdpRelayMsg::ChatMsg);
    ASSERT_EQ(sent.size(), 1u);

    // The two players have separate relays, so the test carries the message across by hand: it
    // takes what the first relay received and sends it from the second.
    Solo receiver(2);
    receiver.Connect(2, 1);
    UdpRelayMsg forwarded = sent[0].msg;
    // The relay's part is to name the sender. The sending player is 0 in its room, and this field
    // is what the receiver reports as from.
    forwarded.u.chat.source = 0;
    receiver.relay.Send(receiver.player.port(), forwarded);
    for (int i = 0; i < 200 && receiver.Count(kEventChatMessage) == 0; i++) receiver.Pump();
    const auto chats = receiver.player.listener.EventsOf(kEventChatMessage);
    ASSERT_EQ(chats.size(), 1u);
    // The message is read as a C string, so the comparison also needs a terminating zero right
    // after the 127th character.
    EXPECT_EQ(std::string(chats[0].u.chat.message), text.substr(0, 127));
    EXPECT_EQ(chats[0].u.chat.from, 0);
    EXPECT_EQ(chats[0].u.chat.to, 1);
}

TEST(Peer2Peer, FrameRateSamples) {
    struct Sample {
        int frame;
        // Unsigned, so that a difference taken across the wrap is still right: from 0xFFFFFF00 to
        // 0x00000090 is 0x190, or 400 ms.
        uint32_t time;
    };
    struct Case {
        const char* name;
        std::vector<Sample> samples;
        int expected;
    };
    // The first entry of a case only sets the starting point. The average begins at 60, and each
    // sample replaces a tenth of it. An interval of 0 ms gives no rate but still moves the
    // starting point: the third case then measures 30 frames in 500 ms, which is 60. Counted from
    // frame 0 it would be 60 frames in 500 ms, a rate of 120, and the average would be 66.
    const std::vector<Case> cases = {
        {"nothing sampled yet", {}, 60},
        {"one sample of 30 frames in 1000 ms", {{0, 1000}, {30, 2000}}, 57},  // (9 x 60 + 30) / 10
        {"an interval of 0 ms is skipped", {{0, 1000}, {30, 1000}, {60, 1500}}, 60},
        {"a frame that did not move on is not a sample", {{30, 1000}, {30, 5000}}, 60},
        // 30 frames in 400 ms: 75, and (9 x 60 + 75) / 10 = 61.5.
        {"the clock wrapping still gives the interval", {{0, 0xFFFFFF00u}, {30, 0x00000090u}}, 62},
    };
    for (const Case& c : cases) {
        Peer2PeerBackend::FrameRateCalculator rate;
        for (const Sample& s : c.samples) rate.Add(s.frame, s.time);
        EXPECT_EQ(rate.GetAverage(), c.expected) << c.name;
    }
}

// A peer whose inputs go back a generation out of turn is dropped from the
// game, not trusted further and not allowed to stop the process.
TEST(Peer2Peer, APeerBreakingTheGenerationOrderIsDisconnected) {
    Solo solo(2);
    solo.Connect(2, 0, -1, 0);
    rollback_test::PeerEndpoint fake;  // player 1, speaking through the relay
    solo.relay.AddPlayer(fake.port(), 1);
    fake.ConnectTo(solo.relay.port(), 0, rollback_test::kRelayedRelayValue);
    fake.protocol.Synchronize();
    // Both ends must have finished synchronizing, since each learns of it by its own messages and
    // may be ready before the other.
    for (int i = 0; i < 2000 && !(fake.protocol.IsRunning() && solo.backend().endpoint(1).IsRunning()); i++) {
        fake.Pump();
        solo.Pump();
    }
    ASSERT_TRUE(fake.protocol.IsRunning());

    // Pumping both sides after each input lets it arrive and be handled before the next one, so
    // the checks see the effect of every call in order.
    auto send = [&](int generation, int frame) {
        GameInput input = GameInput::Empty(rollback_test::kRelayedInputSize);
        input.generation = generation;
        input.frame = frame;
        input.bits[0] = static_cast<uint8_t>(frame);
        fake.protocol.SendInput(input);
        for (int i = 0; i < 20; i++) {
            fake.Pump();
            solo.Pump();
        }
    };
    for (int frame = 0; frame < 4; frame++) send(5, frame);
    EXPECT_EQ(solo.backend().local_connect_status(1).generation(), 5);
    EXPECT_EQ(solo.backend().local_connect_status(1).last_frame, 3);
    EXPECT_FALSE(solo.backend().local_connect_status(1).disconnected());
    fake.protocol.DropAckedInputs(5, 3);  // as if acknowledged: the next message starts generation 2
    // Generation 2 after 5 goes backwards even though frame 10 lies ahead of frame 3. The order of
    // generations alone is enough to have the peer dropped.
    send(2, 10);
    EXPECT_TRUE(solo.backend().local_connect_status(1).disconnected());
    const auto gone = solo.player.listener.EventsOf(kEventDisconnectedFromPeer);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].u.disconnected.player, 1);
}

// ---------------------------------------------------------------- hostile relay

struct HostileCase {
    const char* name;
    // Sends the relay's messages and leaves the outcome to check, so that several cases can share
    // one check.
    std::function<void(Solo&)> act;
    std::function<void(Solo&)> check;
};

class HostileRelay : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileRelay, IsRefusedOrEndsTheGameAndTheProcessGoesOn) {
    // The player's own game is always for two, whatever room size the relay then claims.
    Solo solo(2);
    GetParam().act(solo);
    GetParam().check(solo);
    // Still alive, and still polling.
    solo.Pump(10);
}

void ConnectRoom(Solo& solo, uint8_t room) {
    solo.Start();
    solo.Answer(room, 0, -1, 0);
}

// A two-player room whose second player is not there: player 0 runs alone.
void RunFirstOfTwo(Solo& solo) {
    solo.Start();
    // The peers mask 1 names only player 0, so player 1 is absent from the start and can later be
    // announced by a join. The 30 frames played below give the cases inputs of player 0 and past
    // frames to refer to.
    solo.Answer(2, 0, -1, 1);
    solo.RunAlone();
    solo.RunFramesUntil(30);
}

void SendJoin(Solo& solo, uint8_t player, int32_t frame) {
    UdpRelayMsg msg(UdpRelayMsg::JoinPlayer);
    msg.u.join_player.player = player;
    msg.u.join_player.frame = frame;
    solo.relay.Send(solo.player.port(), msg);
    // These rounds poll without playing a frame, so player.frame() is the same in a case's check
    // as when the message was sent. The checks for frame() + 50 depend on that.
    solo.Pump(30);
}

void ExpectEnded(Solo& solo) {
    EXPECT_EQ(solo.Count(kEventGameEnded), 1);
    EXPECT_FALSE(solo.backend().initialized());
    // The session still has its backend, so the answer is kResultNotSynchronized and not the
    // kResultNoSession of a session without one.
    EXPECT_EQ(solo.player.session.add_local_input(0, nullptr, 0), kResultNotSynchronized);
}

// A refused join leaves the join frame of player 1 at 0, and the game keeps running instead of
// going back to synchronizing.
void ExpectJoinRefused(Solo& solo) {
    EXPECT_TRUE(solo.player.running());
    EXPECT_EQ(solo.backend().join_frame(1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Peer2Peer, HostileRelay,
    ::testing::Values(HostileCase{"RoomOfNoPlayers", [](Solo& s) { ConnectRoom(s, 0); }, ExpectEnded},
                      HostileCase{"RoomOfFivePlayers", [](Solo& s) { ConnectRoom(s, 5); }, ExpectEnded},
                      HostileCase{"JoinOfAConnectedPlayer",
                                  [](Solo& s) {
                                      RunFirstOfTwo(s);
                                      SendJoin(s, 0, s.player.frame() + 50);  // this very player
                                  },
                                  [](Solo& s) {
                                      EXPECT_TRUE(s.player.running());
                                      EXPECT_EQ(s.backend().join_frame(0), 0);
                                  }},
                      HostileCase{"JoinOfAPlayerOutsideTheRoom",
                                  [](Solo& s) {
                                      RunFirstOfTwo(s);
                                      // The room has players 0 and 1, so 3 is outside it.
                                      SendJoin(s, 3, s.player.frame() + 50);
                                  },
                                  ExpectJoinRefused},
                      HostileCase{"JoinAtAPastFrame",
                                  [](Solo& s) {
                                      RunFirstOfTwo(s);
                                      // Both a frame already played and the very frame the game
                                      // stands at are refused. A join has to lie strictly ahead,
                                      // or frames would already have been played without the new
                                      // player.
                                      SendJoin(s, 1, s.player.frame() - 5);
                                      SendJoin(s, 1, s.backend().sync().GetFrameCount());
                                  },
                                  ExpectJoinRefused},
                      HostileCase{"JoinAtAFutureFrameIsTaken",  // the counterpart: the same message done right
                                  [](Solo& s) {
                                      RunFirstOfTwo(s);
                                      SendJoin(s, 1, s.player.frame() + 50);
                                  },
                                  [](Solo& s) {
                                      // Accepting the join takes the backend from running back to
                                      // synchronizing at once, although the join frame is still 50
                                      // frames away.
                                      EXPECT_TRUE(s.backend().synchronizing());
                                      EXPECT_EQ(s.backend().join_frame(1), s.player.frame() + 50);
                                  }},
                      HostileCase{"PeersMaskDroppingAPlayerWhoPlays",
                                  [](Solo& s) {
                                      RunFirstOfTwo(s);
                                      // The join comes first so that player 1 is expected and the
                                      // mask below would otherwise be plausible. Mask 2 has only
                                      // the bit of player 1; the check wants neither player
                                      // disconnected and the join frame kept.
                                      SendJoin(s, 1, s.player.frame() + 50);
                                      s.relay.SendStartGame(s.player.port(), 2, 1);  // without player 0, who has inputs
                                      s.Pump(30);
                                  },
                                  [](Solo& s) {
                                      EXPECT_FALSE(s.backend().local_connect_status(0).disconnected());
                                      EXPECT_FALSE(s.backend().local_connect_status(1).disconnected());
                                      EXPECT_EQ(s.backend().join_frame(1), s.player.frame() + 50);
                                  }},
                      HostileCase{"StateRequestForAFrameThatLeftTheRing",
                                  [](Solo& s) {
                                      RunFirstOfTwo(s);
                                      s.RunFramesUntil(60);
                                      // At frame 60 the state of frame 5 is no longer held. The
                                      // request must be dropped: no part is sent, the list ends
                                      // empty and the game continues through the two frames below.
                                      s.relay.SendStateRequested(s.player.port(), 5);
                                      s.Pump(30);
                                      s.RunFramesUntil(62);
                                  },
                                  [](Solo& s) {
                                      EXPECT_EQ(s.relay.CountReceived(UdpRelayMsg::StateResponse), 0);
                                      EXPECT_TRUE(s.backend().state_requests().empty());
                                      EXPECT_TRUE(s.player.running());
                                  }},
                      HostileCase{"StateForAFrameNotReachedYet",
                                  [](Solo& s) {
                                      RunFirstOfTwo(s);
                                      // The game stands near frame 30, so a state for 500 would
                                      // throw it far ahead. The check looks at the game's own
                                      // state, which must not have been replaced.
                                      SendState(s, StateAt(500), 500, 0);
                                      s.Pump(30);
                                  },
                                  [](Solo& s) {
                                      EXPECT_LT(s.player.game.state.frame, 500);
                                      EXPECT_TRUE(s.player.running());
                                  }},
                      HostileCase{"CompressedStateTooLargeToSend",
                                  [](Solo& s) {
                                      // One byte over the limit, and set before the game runs so
                                      // that the whole game is played with it.
                                      s.player.listener.compressed_size_override = kMaxSentGameStateBytes + 1;
                                      RunFirstOfTwo(s);
                                      // Frame 28 of 30 is recent enough to be held, so the size is
                                      // the only reason for refusing it.
                                      s.relay.SendStateRequested(s.player.port(), s.player.frame() - 2);
                                      s.Pump(30);
                                      // The target is computed once, before the loop in
                                      // RunFramesUntil starts, so exactly two more frames are
                                      // asked for.
                                      s.RunFramesUntil(s.player.frame() + 2);
                                      s.Pump(30);
                                  },
                                  [](Solo& s) {
                                      EXPECT_EQ(s.relay.CountReceived(UdpRelayMsg::StateResponse), 0);
                                      EXPECT_TRUE(s.backend().state_requests().empty());
                                      EXPECT_EQ(s.player.listener.live_buffers(), 22u)
                                          << "the compressed copy was released";
                                  }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
