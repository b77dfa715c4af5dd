// Whole games through the test relay: two players (and a spectator) playing
// one match, with and without the relay's latency, and a third player who
// joins a running game with its state sent in parts. Equal states on every
// frame both players confirmed is what a rollback game promises.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "runtime/rollback/netplay/Session.h"
#include "runtime/rollback/netplay/backends/WatcherBackend.h"
#include "tests/runtime/rollback/netplay/RelayedPlayer.h"
#include "tests/support/rollback/NetplayTestSupport.h"

namespace {

using namespace Rollback;
using rollback_test::CompareConfirmedStates;
using rollback_test::RelayedMatch;
using rollback_test::RelayedPlayer;
using rollback_test::StateComparison;
using rollback_test::ToyGame;
using rollback_test::ToyListener;

constexpr int kMatchFrames = 300;

// The checksums the relay received, per client port and frame.
std::map<uint16_t, std::map<uint32_t, uint32_t>> ChecksumReports(const rollback_test::TestRelay& relay) {
    std::map<uint16_t, std::map<uint32_t, uint32_t>> reports;
    for (const auto& r : relay.ReceivedOf(UdpRelayMsg::ChecksumReport))
        reports[r.from_port][r.msg.u.checksum_report.frame] = r.msg.u.checksum_report.checksum;
    return reports;
}

struct LatencyCase {
    const char* name;
    uint32_t relay_delay_ms;
};

// A local input shorter than the game's input is read only as far as it
// goes (the checked build sees any byte read past it); the rest is zero.
TEST(RelayedGame, AShortLocalInputIsReadOnlyAsFarAsItGoes) {
    RelayedMatch match(2);
    match.Connect();
    ASSERT_TRUE(match.RunUntilRunning());
    RelayedPlayer& player = *match.players[0];
    const int local = player.backend().local_player();
    const int frame = player.backend().sync().GetFrameCount();
    const int delay = player.backend().sync().GetFrameDelay(local);
    auto one = std::make_unique<uint8_t[]>(1);
    one[0] = 0xA5;
    ASSERT_EQ(player.session.add_local_input(local, one.get(), 1), kResultOk);
    GameInput stored;
    ASSERT_TRUE(player.backend().sync().GetQueue(local).GetConfirmedInput(frame + delay, stored));
    EXPECT_EQ(stored.bits[0], 0xA5);
    EXPECT_EQ(stored.bits[1], 0);
}

class TwoPlayerMatch : public ::testing::TestWithParam<LatencyCase> {};

TEST_P(TwoPlayerMatch, ConfirmedFramesAgreeAndLatencyCausesRollbacks) {
    RelayedMatch match(2);
    match.relay.forward_delay_ms = GetParam().relay_delay_ms;
    match.Connect();
    for (auto& player : match.players) ASSERT_EQ(player->session.set_report_checksum(true), kResultOk);
    ASSERT_TRUE(match.RunUntilRunning());
    ASSERT_TRUE(match.RunUntil(kMatchFrames)) << match.players[0]->frame() << " " << match.players[1]->frame();
    match.Settle(300);

    RelayedPlayer& a = *match.players[0];
    RelayedPlayer& b = *match.players[1];
    EXPECT_GE(std::min(a.session.get_last_confirmed_frame(), b.session.get_last_confirmed_frame()), kMatchFrames - 20);
    const StateComparison comparison = CompareConfirmedStates(a, b);
    EXPECT_GE(comparison.compared, kMatchFrames - 20);
    EXPECT_TRUE(comparison.differing.empty()) << "first differing frame " << comparison.differing.front();
    EXPECT_EQ(a.failed_reruns + b.failed_reruns, 0);

    // The relay heard the same checksum from both for every frame both reported.
    auto reports = ChecksumReports(match.relay);
    const auto& ra = reports[a.port()];
    const auto& rb = reports[b.port()];
    int agreed = 0;
    for (const auto& [frame, checksum] : ra) {
        const auto other = rb.find(frame);
        if (other == rb.end()) continue;
        EXPECT_EQ(checksum, other->second) << "frame " << frame;
        agreed++;
    }
    EXPECT_GE(agreed, 14);  // frames 0-10, 60, 120, 180 at least

    const int loads = a.listener.loads + b.listener.loads;
    if (GetParam().relay_delay_ms > 0) {
        EXPECT_GT(loads, 0) << "60 ms of latency with inputs changing every 7 frames must cause rollbacks";
    }
}

INSTANTIATE_TEST_SUITE_P(Relay, TwoPlayerMatch,
                         ::testing::Values(LatencyCase{"NoLatency", 0}, LatencyCase{"Latency60ms", 60}),
                         [](const auto& info) { return info.param.name; });

TEST(RelayedGame, AdaptiveDelayFollowsTheLoopbackRoundTrip) {
    RelayedMatch match(2);
    match.Connect();
    ASSERT_TRUE(match.RunUntilRunning());
    RelayedPlayer& a = *match.players[0];
    ASSERT_EQ(a.session.set_frame_delay(-1), kResultOk);
    EXPECT_EQ(a.backend().sync().GetFrameDelay(0), kDefaultFrameDelay);
    ASSERT_TRUE(match.RunUntil(130));
    // Loopback has no latency to speak of: the delay falls as far as it may.
    EXPECT_EQ(a.backend().sync().GetFrameDelay(0), 1);
    EXPECT_EQ(match.players[1]->backend().sync().GetFrameDelay(1), kDefaultFrameDelay);
    match.Settle(200);
    const StateComparison comparison = CompareConfirmedStates(a, *match.players[1]);
    EXPECT_GE(comparison.compared, 100);
    EXPECT_TRUE(comparison.differing.empty());
}

// A spectator of player 0, added before the start, through its own session.
struct Spectator {
    ToyGame game{2, rollback_test::kRelayedInputSize};
    ToyListener listener{game};
    Session session;
    std::map<int, rollback_test::ToyState> states;

    uint16_t Start(uint16_t host_port) {
        EXPECT_EQ(
            session.start_spectating(&listener, "toy", 2, rollback_test::kRelayedInputSize, 0, "127.0.0.1", host_port),
            kResultOk);
        return static_cast<SpectatorBackend*>(session.backend())->local_port();
    }
    int Frame() {
        session.idle();
        uint8_t values[GAMEINPUT_MAX_BYTES] = {};
        int flags = 0;
        const int result = session.synchronize_input(values, sizeof values, flags);
        if (result != kResultOk) return result;
        game.Step(values, flags);
        states[game.state.frame] = game.state;
        session.advance_frame();
        return kResultOk;
    }
};

TEST(RelayedGame, NothingIsConfirmedBeforeInputAndASpectatorFollowsFrameByFrame) {
    // The spectator's first sync request goes out before the player has an
    // endpoint for it; its retry comes at once only on a clock already past
    // the retry interval, which a process that just started has not reached.
    rollback_test::FakeClock clock;
    RelayedMatch match(2);
    match.Connect();
    for (auto& player : match.players) player->session.idle();
    Spectator spectator;
    const uint16_t spectator_port = spectator.Start(match.players[0]->port());
    // The spectator is added once the relay has sized the game.
    for (int i = 0; i < 200 && !match.players[0]->backend().initialized(); i++) match.Settle(5);
    Player record;
    record.type = kPlayerSpectator;
    record.ip = htonl(INADDR_LOOPBACK);
    record.port = spectator_port;
    int handle = -1;
    ASSERT_EQ(match.players[0]->session.add_player(record, handle), kResultOk);

    // Running, but nothing added: every status says -1.
    for (int i = 0; i < 2000 && !(match.players[0]->running() && match.players[1]->running()); i++) {
        spectator.session.idle();
        for (auto& player : match.players) player->session.idle();
        match.relay.Pump();
        if (!match.start_sent && match.relay.CountReceived(UdpRelayMsg::StartGameRequest) > 0) {
            for (auto& player : match.players) match.relay.SendStartGame(player->port(), match.start_mask, 0);
            match.start_sent = true;
        }
        usleep(200);
    }
    ASSERT_TRUE(match.players[0]->running());
    for (int i = 0; i < 20; i++) {
        match.players[0]->session.idle();
        spectator.session.idle();
        usleep(500);
    }
    EXPECT_EQ(match.players[0]->session.get_last_confirmed_frame(), -1);
    EXPECT_EQ(match.players[0]->backend().sync().GetLastConfirmedFrame(), -1);
    EXPECT_EQ(spectator.Frame(), kResultPredictionThreshold) << "no frame may reach the spectator yet";

    for (int i = 0; i < 40000 && spectator.game.state.frame < 120; i++) {
        clock.advance(1);
        match.Round();
        spectator.Frame();
        usleep(100);
    }
    ASSERT_GE(spectator.game.state.frame, 120);
    for (const auto& [frame, state] : spectator.states) {
        const auto played = match.players[0]->states.find(frame);
        ASSERT_NE(played, match.players[0]->states.end());
        EXPECT_EQ(state, played->second) << "frame " << frame;
    }
}

}  // namespace

namespace {

constexpr int kJoinFrame = 100;
// Padding that makes the state travel in four parts.
constexpr unsigned kStatePadding = 3500;

TEST(RelayedGame, AThirdPlayerJoinsAtFrame100WithTheStateInParts) {
    RelayedMatch match(3, 2);
    for (auto& player : match.players) player->listener.padding = kStatePadding;
    match.Connect();
    ASSERT_TRUE(match.RunUntilRunning());
    ASSERT_TRUE(match.RunUntil(40));

    RelayedPlayer joiner(3);
    joiner.listener.padding = kStatePadding;
    rollback_test::TestRelay& relay = match.relay;
    ASSERT_EQ(joiner.Start(relay.port()), kResultOk);
    for (int i = 0; i < 20000; i++) {
        relay.Pump();
        joiner.session.idle();
        bool asked = false;
        for (const auto& r : relay.ReceivedOf(UdpRelayMsg::RequestInfo)) asked = asked || r.from_port == joiner.port();
        if (asked) break;
        usleep(200);
    }
    ASSERT_LT(match.players[0]->frame(), kJoinFrame - 10);
    UdpRelayMsg join(UdpRelayMsg::JoinPlayer);
    join.u.join_player.player = 2;
    join.u.join_player.frame = kJoinFrame;
    for (auto& player : match.players) relay.Send(player->port(), join);
    relay.SendResponseInfo(joiner.port(), 3, 2, kJoinFrame, 0b111);
    relay.SendStateRequested(match.players[0]->port(), kJoinFrame);

    // The relay hands the state on as its parts arrive: out of order, one twice.
    std::set<int> parts_seen;
    std::vector<UdpRelayMsg> parts;
    bool forwarded = false;
    std::mt19937 shuffle(162);
    for (int i = 0;
         i < 200000 && !(joiner.frame() >= 250 && match.players[0]->frame() >= 250 && match.players[1]->frame() >= 250);
         i++) {
        match.Round();
        joiner.Frame();
        for (const auto& r : relay.ReceivedOf(UdpRelayMsg::StateResponse)) {
            if (r.from_port != match.players[0]->port()) continue;
            if (parts_seen.insert(r.msg.u.state_response.part_index).second) parts.push_back(r.msg);
        }
        if (!forwarded && !parts.empty() && static_cast<int>(parts.size()) == parts[0].u.state_response.part_count) {
            std::shuffle(parts.begin(), parts.end(), shuffle);
            std::swap(parts.front(), parts.back());  // never the order sent
            parts.push_back(parts[1]);
            for (const UdpRelayMsg& part : parts) relay.Send(joiner.port(), part);
            forwarded = true;
        }
        usleep(100);
    }
    ASSERT_TRUE(forwarded);
    EXPECT_EQ(parts.size(), 5u) << "four parts and a repeat";
    EXPECT_EQ(parts[0].u.state_response.frame, kJoinFrame);
    ASSERT_GE(joiner.frame(), 250);
    EXPECT_EQ(joiner.listener.decompressions, 1);
    EXPECT_EQ(joiner.listener.EventsOf(kEventGameInfo).at(0).u.game_info.start_frame, kJoinFrame);

    for (auto& player : match.players) {
        const auto joined = player->listener.EventsOf(kEventPlayerJoined);
        ASSERT_EQ(joined.size(), 1u);
        EXPECT_EQ(joined[0].u.player_joined.player, 2);
        EXPECT_EQ(joined[0].u.player_joined.frame, kJoinFrame);
        const std::vector<bool> at_join = player->backend().GetActivePlayers(kJoinFrame);
        const std::vector<bool> after = player->backend().GetActivePlayers(kJoinFrame + 1);
        EXPECT_FALSE(at_join[2]);
        EXPECT_TRUE(after[2]);
    }
    match.Settle(300);
    const StateComparison players = CompareConfirmedStates(*match.players[0], *match.players[1]);
    EXPECT_TRUE(players.differing.empty());
    const StateComparison with_joiner = CompareConfirmedStates(*match.players[0], joiner, kJoinFrame + 1);
    EXPECT_GE(with_joiner.compared, 100);
    EXPECT_TRUE(with_joiner.differing.empty()) << "first differing frame " << with_joiner.differing.front();
    EXPECT_EQ(joiner.failed_reruns, 0);
}

}  // namespace
