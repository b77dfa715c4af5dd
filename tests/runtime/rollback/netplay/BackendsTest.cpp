// The three backends without a relay, driven through a Session as the engine
// drives one: the spectator against a host endpoint on loopback, the sync
// test over a toy game (deterministic, or reading a counter it does not save),
// and the single player.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/rollback/netplay/Session.h"
#include "runtime/rollback/netplay/backends/WatcherBackend.h"
#include "tests/support/rollback/NetplayTestSupport.h"
#include "tests/support/rollback/PeerEndpoint.h"
#include "tests/support/rollback/ToyGame.h"

namespace {

using namespace Rollback;
using rollback_test::ToyGame;
using rollback_test::ToyListener;

// A toy game driven through a session: each frame polls, adds the local
// input, synchronises, steps and advances; re-simulated frames (the
// listener's advance_frame) synchronise, step and advance.
struct SessionGame {
    // The order of these members matters: the listener refers to the game and the session is given
    // the listener, so the session must be destroyed first, which is the reverse of this order.
    ToyGame game;
    ToyListener listener{game};
    Session session;
    bool rerun = false;
    std::vector<std::vector<uint8_t>> first_inputs;  // per frame, as first simulated
    std::vector<std::vector<uint8_t>> rerun_inputs;  // in order of re-simulation
    std::vector<int> rerun_frames;

    SessionGame(int players, int input_size) : game(players, input_size) {
        // The lambda keeps a pointer to this object, so a SessionGame must stay where it was
        // built. It runs from within the session's advance_frame, so Body is entered again inside
        // the outer Body; the flag tells the two apart.
        listener.on_advance = [this] {
            rerun = true;
            Body();
            rerun = false;
        };
    }

    // One simulated frame, the same for a first run and a re-run: fetch the inputs of all players,
    // record them, step the game and tell the session that the frame is done.
    void Body() {
        uint8_t values[GAMEINPUT_MAX_BYTES] = {};
        int flags = 0;
        EXPECT_EQ(session.synchronize_input(values, sizeof values, flags), kResultOk);
        std::vector<uint8_t> seen(values, values + game.num_players() * game.input_size());
        if (rerun) {
            // Read before Step, which moves the counter on, so this is the number of the frame
            // about to be simulated.
            rerun_frames.push_back(game.state.frame);
            rerun_inputs.push_back(seen);
        } else {
            first_inputs.push_back(seen);
        }
        game.Step(values, flags);
        // Comes last because the session saves and checks the state here, and may call the
        // listener to simulate the frame again before it returns.
        session.advance_frame();
    }

    void Frame(uint8_t local) {
        // Polling comes first: the sync test refuses local input until it has been polled once.
        session.idle();
        std::vector<uint8_t> input(static_cast<size_t>(game.input_size()), local);
        EXPECT_EQ(session.add_local_input(0, input.data(), game.input_size()), kResultOk);
        Body();
    }
};

TEST(SyncTestBackend, RandomInputForOtherPlayersAndEveryFrameCheckedOnce) {
    SessionGame g(2, 4);
    ASSERT_EQ(g.session.start_synctest(&g.listener, "toy", 2, 4, false, false), kResultOk);
    std::vector<int> advances_after;
    for (int f = 0; f < 30; f++) {
        g.Frame(static_cast<uint8_t>(f + 1));
        advances_after.push_back(g.listener.advances);
    }
    ASSERT_EQ(g.first_inputs.size(), 30u);
    for (size_t f = 0; f < g.first_inputs.size(); f++) {
        for (int b = 0; b < 4; b++) EXPECT_EQ(g.first_inputs[f][b], f + 1) << "player 0 gets what was added";
        // Frame 0 has no earlier frame to compare with.
        if (f == 0) continue;
        // Bytes 0 to 3 belong to player 0 and bytes 4 to 7 to player 1.
        EXPECT_NE(std::vector<uint8_t>(g.first_inputs[f].begin() + 4, g.first_inputs[f].end()),
                  std::vector<uint8_t>(g.first_inputs[f - 1].begin() + 4, g.first_inputs[f - 1].end()))
            << "player 1's random bytes change at frame " << f;
    }
    EXPECT_EQ(advances_after[0], 0) << "the first frame is not checked";
    // One re-run per frame from the second on: 1 after frame 1, 29 after frame 29. A higher count
    // would mean that some frame was checked twice.
    for (size_t f = 1; f < advances_after.size(); f++) EXPECT_EQ(advances_after[f], static_cast<int>(f));
    // Each re-run replays the inputs its frame first had.
    ASSERT_EQ(g.rerun_frames.size(), 29u);
    for (size_t i = 0; i < g.rerun_frames.size(); i++) {
        const int frame = g.rerun_frames[i];
        EXPECT_EQ(frame, static_cast<int>(i) + 1);
        // Inputs must be replayed, not drawn again. Fresh random bytes for player 1 would make
        // even a deterministic game differ.
        EXPECT_EQ(g.rerun_inputs[i], g.first_inputs[static_cast<size_t>(frame)]);
    }
    EXPECT_TRUE(g.listener.logged_states.empty());
}

TEST(SyncTestBackend, FramesAfterASyncPointAreNotChecked) {
    SessionGame g(1, 1);
    ASSERT_EQ(g.session.start_synctest(&g.listener, "toy", 1, 1, false, false), kResultOk);
    // Runs frames 0 to 39, so the next one is frame 40.
    for (int f = 0; f < 40; f++) g.Frame(1);
    const int before = g.listener.advances;
    // Frame 40 holds a sync point, called from the game's step.
    g.session.idle();
    uint8_t one = 1;
    g.session.add_local_input(0, &one, 1);
    uint8_t values[GAMEINPUT_MAX_BYTES] = {};
    int flags = 0;
    g.session.synchronize_input(values, sizeof values, flags);
    g.game.Step(values, flags);
    EXPECT_EQ(g.session.sync_on_frame(true), kResultOk);
    g.session.advance_frame();  // frame 41: not checked
    EXPECT_EQ(g.listener.advances, before);
    g.Frame(1);  // frame 42: not checked
    EXPECT_EQ(g.listener.advances, before);
    g.Frame(1);  // frame 43: checked again
    EXPECT_EQ(g.listener.advances, before + 1);
}

TEST(SyncTestBackend, AGameThatIsNotDeterministicIsReported) {
    SessionGame g(1, 1);
    // The toy game now depends on a counter that a rollback does not restore, so the second run of
    // a frame gives another result than the first.
    g.game.use_unsaved_counter = true;
    ASSERT_EQ(g.session.start_synctest(&g.listener, "toy", 1, 1, false, false), kResultOk);
    testing::internal::CaptureStderr();
    // The first frame is not checked; the second is simulated twice, and there the difference
    // shows.
    g.Frame(1);
    g.Frame(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Checksum for frame 2 does not match saved ("), std::string::npos) << err;
    EXPECT_EQ(g.listener.logged_states.size(), 2u);
    EXPECT_EQ(g.listener.diffs_logged, 1);
}

TEST(SyncTestBackend, ADeterministicGameRunsWithoutAReport) {
    SessionGame g(2, 2);
    ASSERT_EQ(g.session.start_synctest(&g.listener, "toy", 2, 2, false, false), kResultOk);
    testing::internal::CaptureStderr();
    for (int f = 0; f < 300; f++) g.Frame(static_cast<uint8_t>(f % 5));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(g.listener.logged_states.empty());
    EXPECT_EQ(g.game.state.frame, 300);
    // After 300 frames the game stands at frame 300, the next to simulate, while the last one
    // confirmed is 299.
    EXPECT_EQ(g.session.get_last_confirmed_frame(), 299);
}

TEST(SyncTestBackend, RefusesWhatItCannotHold) {
    SessionGame g(2, 2);
    EXPECT_EQ(g.session.start_synctest(&g.listener, "toy", 5, 2, false, false), kResultInvalidRequest);
    EXPECT_EQ(g.session.start_synctest(&g.listener, "toy", 2, 16, false, false), kResultInvalidRequest);
    // A refused start leaves the session empty, so a valid start can follow on the same object.
    EXPECT_FALSE(g.session.has_backend());
    ASSERT_EQ(g.session.start_synctest(&g.listener, "toy", 2, 2, false, false), kResultOk);
    Player player;
    int handle = -1;
    player.player_num = 3;
    EXPECT_EQ(g.session.add_player(player, handle), kResultPlayerOutOfRange);
    // Player numbers count from 1 and handles from 0: player 2 gets handle 1, and player 3 is out
    // of range in a game of two.
    player.player_num = 2;
    EXPECT_EQ(g.session.add_player(player, handle), kResultOk);
    EXPECT_EQ(handle, 1);
    uint8_t input[4] = {};
    EXPECT_EQ(g.session.add_local_input(0, input, 2), kResultNotSynchronized) << "before the first poll";
    g.session.idle();
    EXPECT_EQ(g.session.add_local_input(2, input, 2), kResultPlayerOutOfRange);
    // The size must match the two bytes agreed at the start; three are refused even though the
    // array is large enough.
    EXPECT_EQ(g.session.add_local_input(0, input, 3), kResultInvalidRequest);
    EXPECT_EQ(g.session.set_frame_delay(2), kResultUnsupported);
    EXPECT_EQ(g.session.disconnect_player(1), kResultOk);
}

TEST(SinglePlayerBackend, ConfirmsEachFrameItAdvances) {
    SessionGame g(1, 2);
    ASSERT_EQ(g.session.start_singleplayer(&g.listener, false, false), kResultOk);
    EXPECT_EQ(g.session.get_last_confirmed_frame(), -1);
    g.session.idle();
    ASSERT_EQ(g.listener.EventsOf(kEventRunning).size(), 1u);
    uint8_t a[2] = {0x01, 0x10};
    uint8_t b[2] = {0x02, 0x00};
    EXPECT_EQ(g.session.add_local_input(0, a, 2), kResultOk);
    // Inputs added within one frame are combined bit by bit: 0x01 and 0x02 give 0x03, 0x10 and
    // 0x00 give 0x10. The second call does not replace the first.
    EXPECT_EQ(g.session.add_local_input(0, b, 2), kResultOk);
    // The nines and the -1 are there to be overwritten, so a call that stored nothing would be
    // noticed.
    uint8_t values[4] = {9, 9, 9, 9};
    int flags = -1;
    EXPECT_EQ(g.session.synchronize_input(values, 4, flags), kResultOk);
    EXPECT_EQ(values[0], 0x03);
    EXPECT_EQ(values[1], 0x10);
    EXPECT_EQ(flags, 0);
    g.session.advance_frame();
    EXPECT_EQ(g.session.get_last_confirmed_frame(), 0);
    g.session.synchronize_input(values, 4, flags);
    EXPECT_EQ(values[0], 0) << "the input is cleared each frame";
    Player player;
    int handle = -1;
    player.player_num = 2;
    EXPECT_EQ(g.session.add_player(player, handle), kResultPlayerOutOfRange);
    player.player_num = 1;
    EXPECT_EQ(g.session.add_player(player, handle), kResultOk);
    EXPECT_EQ(handle, 0);
    NetworkStats stats;
    stats.ping = 5;
    EXPECT_EQ(g.session.get_network_stats(0, stats), kResultOk);
    // The call reports success but fills in nothing: the 5 set beforehand is still there.
    EXPECT_EQ(stats.ping, 5);
}

TEST(SinglePlayerBackend, PreferencesComeBeforeTheStart) {
    SessionGame g(1, 1);
    // The last argument makes the session wait for preferences. Without it, as in the test above,
    // the first poll already reports that the game runs.
    ASSERT_EQ(g.session.start_singleplayer(&g.listener, false, true), kResultOk);
    EXPECT_EQ(g.session.start_game(), kResultInvalidRequest);
    std::vector<char> large(801, 'x');
    EXPECT_EQ(g.session.set_player_prefs(large.data(), 801), kResultPrefsTooLarge);
    g.session.idle();
    EXPECT_TRUE(g.listener.EventsOf(kEventRunning).empty());
    char prefs[] = "colour=3";
    // The size is that of the text without its terminating zero, and the event below carries the
    // same eight bytes.
    EXPECT_EQ(g.session.set_player_prefs(prefs, 8), kResultOk);
    const auto events = g.listener.EventsOf(kEventPlayerPrefs);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].u.player_prefs.player, 0);
    EXPECT_EQ(events[0].u.player_prefs.size, 8u);
    EXPECT_EQ(std::memcmp(events[0].u.player_prefs.data, "colour=3", 8), 0);
    EXPECT_EQ(g.session.set_player_prefs(prefs, 8, 1), kResultUnsupported);
    EXPECT_EQ(g.session.start_game(), kResultOk);
    EXPECT_TRUE(g.listener.EventsOf(kEventRunning).empty()) << "raised by the next poll";
    g.session.idle();
    EXPECT_EQ(g.listener.EventsOf(kEventRunning).size(), 1u);
    EXPECT_EQ(g.session.set_player_prefs(prefs, 8), kResultInvalidRequest) << "the game runs";
    g.session.idle();
    EXPECT_EQ(g.listener.EventsOf(kEventRunning).size(), 1u) << "once";
}

TEST(SinglePlayerBackend, ChatKeepsTheFirst127Characters) {
    SessionGame g(1, 1);
    ASSERT_EQ(g.session.start_singleplayer(&g.listener, false, false), kResultOk);
    const std::string text(200, 'c');
    EXPECT_EQ(g.session.send_chat_message(text.c_str(), -1), kResultOk);
    const auto events = g.listener.EventsOf(kEventChatMessage);
    ASSERT_EQ(events.size(), 1u);
    // Building the string stops at the first zero, so the match also shows that the message is
    // terminated after 127 characters; the other 73 are dropped.
    EXPECT_EQ(std::string(events[0].u.chat.message), text.substr(0, 127));
    EXPECT_EQ(events[0].u.chat.from, 0);
    EXPECT_EQ(events[0].u.chat.to, -1);
}

// A spectator session and the host's endpoint towards it.
struct SpectatorGame {
    // Declared first, so the clock exists before the session and the host are built, and outlives
    // both.
    rollback_test::FakeClock clock{10000};
    ToyGame game{2, 1};
    ToyListener listener{game};
    Session session;
    rollback_test::PeerEndpoint host;

    SpectatorGame() {
        EXPECT_EQ(session.start_spectating(&listener, "toy", 2, 1, 0, "127.0.0.1", host.port()), kResultOk);
        // The session's port can be asked for only once spectating has started, so the host is
        // connected afterwards. The cast relies on start_spectating having made this kind of
        // backend.
        const uint16_t port = static_cast<SpectatorBackend*>(session.backend())->local_port();
        host.ConnectTo(port, kSpectatorPlayerBase + 0);
        host.protocol.Synchronize();
    }
    // One exchange: the host sends and receives first, then the session polls. No thread runs in
    // between, so packets move only when a test calls this.
    void Pump() {
        host.Pump();
        session.idle();
    }
    // Until both ends have finished their handshakes.
    bool Connect() {
        // The limit makes a handshake that never finishes fail the test instead of hanging it.
        for (int i = 0; i < 50; i++) {
            if (!listener.EventsOf(kEventRunning).empty() && host.protocol.IsRunning()) return true;
            Pump();
        }
        return false;
    }
    int Sync(uint8_t* values) {
        int flags = 0;
        return session.synchronize_input(values, 2, flags);
    }
    // The two players' bytes are 100 apart, so a swapped player or a wrong frame shows at once:
    // frame 5 gives 5 and 105.
    static GameInput Frame(int frame) {
        GameInput input = GameInput::Empty(2);
        input.generation = 0;
        input.frame = frame;
        input.bits[0] = static_cast<uint8_t>(frame);
        input.bits[1] = static_cast<uint8_t>(frame + 100);
        return input;
    }
};

TEST(SpectatorBackend, HandsOverFramesOnceTheHostIsSynchronised) {
    SpectatorGame s;
    uint8_t values[2] = {};
    EXPECT_EQ(s.Sync(values), kResultNotSynchronized);
    ASSERT_TRUE(s.Connect());
    ASSERT_EQ(s.listener.EventsOf(kEventRunning).size(), 1u);
    EXPECT_EQ(s.listener.EventsOf(kEventConnectedToPeer).size(), 1u);
    EXPECT_EQ(s.listener.EventsOf(kEventSynchronizingWithPeer).size(), 4u);
    EXPECT_EQ(s.listener.EventsOf(kEventSynchronizedWithPeer).size(), 1u);
    // The error differs from the one before the handshake: the session is now synchronised, but
    // has no frame to hand over.
    EXPECT_EQ(s.Sync(values), kResultPredictionThreshold) << "nothing received yet";

    s.host.protocol.SendInput(SpectatorGame::Frame(0));
    s.Pump();
    ASSERT_EQ(s.Sync(values), kResultOk);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 100);
    EXPECT_EQ(s.Sync(values), kResultPredictionThreshold) << "frame 1 is next";
    // Only the host is pumped here, to pick up the acknowledgement the spectator has already sent.
    // It lets the host drop frame 0 from the inputs it keeps for resending.
    s.host.Pump();
    EXPECT_GE(s.host.CountReceived(UdpMsg::InputAck), 1) << "the spectator acknowledges what it got";
    EXPECT_EQ(s.host.protocol.pending_output_size(), 0u);
}

TEST(SpectatorBackend, FallingAFullRingBehindIsAFailure) {
    SpectatorGame s;
    ASSERT_TRUE(s.Connect());
    // The loop includes its limit, so one frame more than the ring holds is sent: frames 0 to 64
    // for 64 places. Frame 64 lands on place 64 % 64 = 0.
    for (int f = 0; f <= SPECTATOR_FRAME_BUFFER_SIZE; f++) s.host.protocol.SendInput(SpectatorGame::Frame(f));
    // The frames arrive without a Sync in between, so the spectator still wants frame 0 when its
    // place has been overwritten.
    s.Pump();
    uint8_t values[2] = {};
    EXPECT_EQ(s.Sync(values), kResultGeneralFailure) << "frame 64 has taken frame 0's place";
}

}  // namespace
