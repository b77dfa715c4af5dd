// Frame synchronisation over a toy game: the prediction barrier, rollbacks to
// the first wrong frame (or an earlier frame to re-run), generations, received
// states, the checksum of saved states, and a whole game whose remote input
// arrives late ending where the true inputs lead.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/rollback/netplay/Sync.h"
#include "tests/support/rollback/NetplayTestSupport.h"
#include "tests/support/rollback/ToyGame.h"

namespace {

using Rollback::ConnectStatus;
using Rollback::GameInput;
using Rollback::Sync;
using rollback_test::ToyGame;
using rollback_test::ToyListener;
using rollback_test::ToyState;

// A toy game of one-byte inputs driven the way a backend drives it: player 0
// is local, the others remote.
struct SyncGame {
    ToyGame game;
    ToyListener listener{game};
    // Sync is built on a pointer to this array, and tests change entries in place to report a
    // disconnect, so it is declared before sync and outlives it.
    ConnectStatus status[Rollback::kMaxPlayers];
    std::unique_ptr<Sync> sync;
    std::vector<bool> active;

    // The destructor and the unique_ptr member leave this type neither copyable nor movable, which
    // the this captured by on_advance below relies on.
    explicit SyncGame(int players, int barrier = Rollback::kDefaultPredictionFrames)
        : game(players, 1), active(static_cast<size_t>(players), true) {
        sync = std::make_unique<Sync>(status);
        Sync::Config config;
        config.listener = &listener;
        config.num_prediction_frames = barrier;
        config.num_players = players;
        config.input_size = 1;
        sync->Init(config);
        // A re-run calls the listener, and the listener runs the same Body as live play, so each
        // re-run frame fetches its inputs from Sync again instead of reusing the predicted ones.
        listener.on_advance = [this] { Body(); };
    }
    ~SyncGame() { sync.reset(); }  // frees its states through the listener

    // The game's part of a frame: inputs, step, advance.
    void Body() {
        uint8_t values[Rollback::kMaxPlayers] = {};
        const int flags = sync->SynchronizeInputs(values, sizeof values);
        game.Step(values, flags);
        // The increment also saves the state of the frame it moves to, so Step has to come first.
        // Swapped, a rollback would load a state that is one step behind its frame number.
        sync->IncrementFrame();
    }
    // No frame or generation is set here, because Sync stamps local inputs itself. The result is
    // kResultOk, or kResultPredictionThreshold when the barrier refuses the input.
    int AddLocal(uint8_t value) {
        GameInput input = GameInput::Empty(1);
        input.bits[0] = value;
        std::vector<GameInput> stored;
        return sync->AddLocalInput(0, input, active, stored);
    }
    // A remote input carries the generation and frame its sender gave it. False means that Sync
    // dropped it.
    bool AddRemote(int queue, int generation, int frame, uint8_t value) {
        GameInput input = GameInput::Empty(1);
        input.generation = generation;
        input.frame = frame;
        input.bits[0] = value;
        return sync->AddRemoteInput(queue, input);
    }
    // A whole frame as the backend and the game run it.
    void Frame(uint8_t local, bool check = true) {
        // Tests pass check as false when a wrong prediction or a marked frame has to survive until
        // they look at it, since CheckSimulation would act on it and clear it.
        if (check) sync->CheckSimulation();
        // A failed ASSERT leaves only this function, before Body; the calling test carries on.
        ASSERT_EQ(AddLocal(local), Rollback::kResultOk) << "frame " << sync->GetFrameCount();
        Body();
    }
};

// The values fit two 16-bit sums starting at 0xFFFF, with the second in the high half. Words are
// read low byte first and signed: {0x00, 0x80} is -0x8000, so the first sum is 0x7FFF, and the
// second, 0xFFFF + 0x7FFF = 0x17FFE, folds to 0x7FFF. An odd last byte is added by itself: for xyz
// the first sum is 0x7978 + 0x7A = 0x79F2.
TEST(Fletcher32, KnownStates) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t checksum;
    } cases[] = {
        {{'x', 'y', 'z'}, 0xF36A79F2},
        {{'a', 'b', 'c'}, 0xC52562C4},
        {{}, 0xFFFFFFFF},
        {{0x00, 0x80}, 0x7FFF7FFF},
        {{0xFF, 0xFF}, 0xFFFEFFFE},
        {std::vector<uint8_t>(1441, 0x01), 0xB4B5D2D3},  // two blocks of 360 words and an odd byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rollback::fletcher32_checksum(c.bytes.data(), static_cast<int>(c.bytes.size())), c.checksum)
            << c.bytes.size() << " bytes";
}

TEST(FrameSync, PredictionBarrierRefusesAndCounts) {
    SyncGame g(2);
    ASSERT_TRUE(g.AddRemote(1, 0, 0, 0));
    for (int f = 0; f < 8; f++) g.Frame(0);  // frame 7 is accepted: 7 - 0 < 8
    EXPECT_EQ(g.sync->GetFrameCount(), 8);
    // Frame 8 is refused because 8 - 0 is not below 8. The refused frame is not lost: once remote
    // frame 1 is confirmed, 8 - 1 = 7 and the same frame is accepted below.
    EXPECT_EQ(g.AddLocal(0), Rollback::kResultPredictionThreshold);
    EXPECT_EQ(g.sync->GetInputsRejected(), 1);
    ASSERT_TRUE(g.AddRemote(1, 0, 1, 0));
    EXPECT_EQ(g.AddLocal(0), Rollback::kResultOk);
}

// Init saves nothing. The first local input does, so that a rollback has a frame 0 to return to.
TEST(FrameSync, FirstInputSavesFrameZero) {
    SyncGame g(1);
    EXPECT_EQ(g.listener.saves, 0);
    g.AddLocal(3);
    EXPECT_EQ(g.listener.saves, 1);
    uint32_t checksum = 0;
    ASSERT_TRUE(g.sync->TryGetChecksum(0, checksum));
    // A default ToyState has to match the game's starting state byte for byte, because the
    // checksum runs over the raw bytes.
    ToyState zero;
    EXPECT_EQ(checksum, Rollback::fletcher32_checksum(reinterpret_cast<unsigned char*>(&zero), sizeof zero));
}

TEST(FrameSync, SilentPlayerHoldsTheConfirmedMinimumAtMinusOne) {
    SyncGame g(3);
    for (int f = 0; f < 5; f++) g.Frame(1, false);
    for (int f = 0; f < 5; f++) ASSERT_TRUE(g.AddRemote(2, 0, f, 1));
    // Queues 0 and 2 are confirmed up to frame 4, but queue 1 has nothing and counts as -1, which
    // is the minimum. Leaving player 1 out gives min(4, 4) = 4, and with nobody active the answer
    // is -1 too.
    EXPECT_EQ(g.sync->GetMinFrameWithAllInputs(g.active), -1);
    std::vector<bool> without_silent = {true, false, true};
    EXPECT_EQ(g.sync->GetMinFrameWithAllInputs(without_silent), 4);
    EXPECT_EQ(g.sync->GetMinFrameWithAllInputs({false, false, false}), -1);
}

// Three players; queue 1 is wrong from 15, queue 2 from 11. Optionally a
// failed sync point at frame 6 asks to re-run from there.
void PlayToTwenty(SyncGame& g, bool fail_sync_at_six) {
    // CheckSimulation is not called in this loop, so wrong predictions stay in the queues for the
    // caller. Callers need a wide barrier: player 2 is confirmed only up to 10, so the default of
    // 8 would refuse frame 18.
    for (int f = 0; f < 20; f++) {
        // Remote inputs (all 0) arrive one frame late, player 1's up to 14 and player 2's up to 10.
        if (f >= 1 && f - 1 <= 14) {
            ASSERT_TRUE(g.AddRemote(1, 0, f - 1, 0));
        }
        if (f >= 1 && f - 1 <= 10) {
            ASSERT_TRUE(g.AddRemote(2, 0, f - 1, 0));
        }
        ASSERT_EQ(g.AddLocal(0), Rollback::kResultOk);
        uint8_t values[4];
        const int flags = g.sync->SynchronizeInputs(values, sizeof values);
        g.game.Step(values, flags);
        if (f == 6 && fail_sync_at_six) {
            // A sync point belongs between the step and the increment, while frame 6 is still the
            // current frame.
            EXPECT_FALSE(g.sync->SyncOnFrame(false, g.active));
        }
        g.sync->IncrementFrame();
    }
    // Both 9s contradict the 0 that was predicted, each at the first frame its queue had not
    // confirmed.
    ASSERT_TRUE(g.AddRemote(1, 0, 15, 9));
    ASSERT_TRUE(g.AddRemote(2, 0, 11, 9));
    EXPECT_EQ(g.sync->GetQueue(0).GetFirstIncorrectFrame(), -1);
    EXPECT_EQ(g.sync->GetQueue(1).GetFirstIncorrectFrame(), 15);
    EXPECT_EQ(g.sync->GetQueue(2).GetFirstIncorrectFrame(), 11);
}

TEST(FrameSync, RollsBackToTheFirstWrongFrame) {
    SyncGame g(3, 30);
    PlayToTwenty(g, false);
    int seek_to = 0;
    EXPECT_FALSE(g.sync->CheckSimulationConsistency(&seek_to));
    // The earliest error over all queues wins: min(15, 11) = 11. Starting at 15 would keep player
    // 2's wrong frames 11 to 14.
    EXPECT_EQ(seek_to, 11);
}

TEST(FrameSync, AFrameToReRunGoesFurtherBack) {
    SyncGame g(3, 30);
    PlayToTwenty(g, true);
    const size_t advances_before = g.listener.advanced_frames.size();
    // The marked frame 6 lies before the wrong frame 11, so the run goes back to 6 and replays 20
    // - 6 = 14 frames, ending on the frame it started from.
    g.sync->CheckSimulation();
    EXPECT_EQ(g.sync->GetFrameCount(), 20);
    EXPECT_EQ(g.sync->GetFramesResimulated(), 14);
    std::vector<int> rerun(g.listener.advanced_frames.begin() + static_cast<long>(advances_before),
                           g.listener.advanced_frames.end());
    std::vector<int> expected;
    for (int f = 6; f < 20; f++) expected.push_back(f);
    EXPECT_EQ(rerun, expected);
    int seek_to = 0;
    // The re-run has to clear both the mark and the queues' errors, or each later check would roll
    // back again.
    EXPECT_TRUE(g.sync->CheckSimulationConsistency(&seek_to)) << "nothing left to re-run";
}

TEST(FrameSync, OldGenerationAndContractBreakingRemoteInputsAreDropped) {
    SyncGame g(2);
    g.sync->SetStartGeneration(6);
    rollback_test::LogCapture capture;
    // The generation is older than the start generation 6, so the input is dropped with a log line
    // that gives generation, then frame. The next two have the right generation but a frame the
    // empty queue cannot take.
    EXPECT_FALSE(g.AddRemote(1, 5, 0, 1));
    EXPECT_FALSE(g.AddRemote(1, 6, 50, 1)) << "a frame far beyond the next";
    EXPECT_FALSE(g.AddRemote(1, 6, -3, 1));
    const std::string log = capture.take();
    EXPECT_NE(log.find("Dropping received input from old generation frame (5, 0).\n"), std::string::npos) << log;
    EXPECT_EQ(g.sync->GetQueue(1).GetLastConfirmedFrame(), -1);
}

TEST(FrameSync, SyncPointStartsAGeneration) {
    SyncGame g(1);
    for (int f = 0; f < 40; f++) g.Frame(static_cast<uint8_t>(f));
    // Frame 40 is played by hand instead of through Frame, because SyncOnFrame has to run before
    // the increment.
    ASSERT_EQ(g.AddLocal(40), Rollback::kResultOk);
    uint8_t values[4];
    // Both arguments are evaluated before Step is entered, so values is filled by the time Step
    // reads it.
    g.game.Step(values, g.sync->SynchronizeInputs(values, sizeof values));
    EXPECT_TRUE(g.sync->SyncOnFrame(true, g.active));
    // The point at frame 40 closes everything up to 40, and the new generation takes the number of
    // the next frame, 41.
    EXPECT_EQ(g.sync->GetGeneration(), 41);
    EXPECT_EQ(g.sync->GetLastConfirmedFrame(), 40);
    g.sync->IncrementFrame();
    // The new generation's inputs flow on, stamped with it.
    for (int f = 41; f < 46; f++) g.Frame(static_cast<uint8_t>(f));
    GameInput input;
    ASSERT_TRUE(g.sync->GetQueue(0).GetConfirmedInput(45, input));
    EXPECT_EQ(input.generation, 41);
    EXPECT_EQ(input.bits[0], 45);
    EXPECT_EQ(g.game.state.frame, 46);
}

TEST(FrameSync, FailedSyncPointMarksTheFrameToReRunOnce) {
    SyncGame g(2);
    for (int f = 0; f < 3; f++) ASSERT_TRUE(g.AddRemote(1, 0, f, 0));
    for (int f = 0; f < 5; f++) g.Frame(0, false);
    // The current frame is 5 while the remote player is confirmed only up to 2, so the point fails
    // and the generation does not move.
    EXPECT_FALSE(g.sync->SyncOnFrame(true, g.active));
    EXPECT_EQ(g.sync->GetGeneration(), 0);
    // This second failure falls on frame 6. The mark has to stay at 5, since moving it forward
    // would leave frame 5 out of the re-run.
    g.Frame(0, false);
    EXPECT_FALSE(g.sync->SyncOnFrame(true, g.active));
    int seek_to = 0;
    EXPECT_FALSE(g.sync->CheckSimulationConsistency(&seek_to));
    EXPECT_EQ(seek_to, 5) << "the first failed frame stays";
}

TEST(FrameSync, DisconnectedPlayersAreBlanked) {
    SyncGame g(2);
    for (int f = 0; f < 6; f++) ASSERT_TRUE(g.AddRemote(1, 0, f, 7));
    for (int f = 0; f < 5; f++) g.Frame(1);
    g.status[1].set_disconnected(true);
    g.status[1].last_frame = 3;
    // The 9s show that each player's byte is written, even when the result is a blank.
    uint8_t values[4] = {9, 9, 9, 9};
    // Queue 1 does hold a real 7 for frame 5, but the disconnect at frame 3 overrides it and sets
    // bit 1 of the flags. Player 0 has no input for frame 5 yet, so its 1 is the last input
    // repeated.
    EXPECT_EQ(g.sync->SynchronizeInputs(values, sizeof values), 1 << 1);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 0);
    // Past frames: real inputs up to the last frame, blank after it.
    EXPECT_EQ(g.sync->GetConfirmedInputs(values, sizeof values, 3), 0);
    EXPECT_EQ(values[1], 7);
    EXPECT_EQ(g.sync->GetConfirmedInputs(values, sizeof values, 4), 1 << 1);
    EXPECT_EQ(values[1], 0);
    // A frame no queue holds reads as zero.
    g.status[1].set_disconnected(false);
    EXPECT_EQ(g.sync->GetConfirmedInputs(values, sizeof values, 300), 0);
    EXPECT_EQ(values[0], 0);
}

TEST(FrameSync, ChecksumsOfSavedFramesOnlyWhileInTheRing) {
    SyncGame g(1);
    for (int f = 0; f < 5; f++) g.Frame(static_cast<uint8_t>(f));
    uint32_t checksum = 0;
    EXPECT_FALSE(g.sync->TryGetChecksum(-1, checksum));
    ASSERT_TRUE(g.sync->TryGetChecksum(3, checksum));
    EXPECT_EQ(checksum, g.sync->GetSavedState(3).checksum);
    for (int f = 5; f < 30; f++) g.Frame(static_cast<uint8_t>(f));
    // Frame 25 has taken the slot of frame 3. The lookup has to compare the frame number kept
    // there, or it would return the checksum of 25 for frame 3.
    EXPECT_FALSE(g.sync->TryGetChecksum(3, checksum)) << "overwritten by frame 25";
    EXPECT_TRUE(g.sync->TryGetChecksum(25, checksum));
}

TEST(FrameSync, ReceivedStateIsLoadedAndCaughtUp) {
    SyncGame g(1);
    for (int f = 0; f < 10; f++) g.Frame(1);
    ToyState received;
    received.frame = 4;
    received.positions[0] = 1000;
    // A negative frame and an empty buffer are both refused. A good state replaces the one saved
    // for its frame, as the checksum shows, but the running game does not change until
    // AdjustSimulation loads it.
    EXPECT_FALSE(g.sync->SetSavedState(0, -2, reinterpret_cast<unsigned char*>(&received), sizeof received));
    EXPECT_FALSE(g.sync->SetSavedState(0, 4, reinterpret_cast<unsigned char*>(&received), 0));
    ASSERT_TRUE(g.sync->SetSavedState(0, 4, reinterpret_cast<unsigned char*>(&received), sizeof received));
    uint32_t checksum = 0;
    ASSERT_TRUE(g.sync->TryGetChecksum(4, checksum));
    EXPECT_EQ(checksum, Rollback::fletcher32_checksum(reinterpret_cast<unsigned char*>(&received), sizeof received));
    // This loads frame 4 and replays frames 4 to 9 with the inputs still in the queue, each adding
    // 1 to the position.
    g.sync->AdjustSimulation(4);
    EXPECT_EQ(g.sync->GetFrameCount(), 10);
    EXPECT_EQ(g.game.state.positions[0], 1006) << "the received state plus six frames of input 1";
}

TEST(FrameSync, SavedStatesAreFreedThroughTheListener) {
    ToyGame game(1, 1);
    ToyListener listener(game);
    {
        ConnectStatus status[Rollback::kMaxPlayers];
        Sync sync(status);
        Sync::Config config;
        config.listener = &listener;
        config.num_players = 1;
        config.input_size = 1;
        sync.Init(config);
        // IncrementFrame saves without needing inputs. 30 saves are more than the ring holds, so
        // reused slots must free their old buffer for the live count to stop at the ring size.
        for (int f = 0; f < 30; f++) sync.IncrementFrame();
        EXPECT_EQ(listener.live_buffers(), static_cast<size_t>(Rollback::kSavedFrameCount));
    }
    EXPECT_EQ(listener.live_buffers(), 0u);
}

// The remote player's input arrives three frames late and changes every few
// frames, so predictions keep failing: after every rollback the game is where
// the true inputs lead, and each rollback re-runs each frame once.
TEST(FrameSync, LateRemoteInputEndsInTheTrueState) {
    // The value holds for three frames and cycles through 1 to 5: frames 0 to 2 give 1, 3 to 5
    // give 2, and frame 15 is back at 1.
    auto remote = [](int f) { return static_cast<uint8_t>((f / 3) % 5 + 1); };
    auto local = [](int f) { return static_cast<uint8_t>(f % 7); };
    constexpr int kFrames = 60;
    constexpr int kLate = 3;
    SyncGame g(2);
    int delivered = 0;
    // delivered carries over between calls, so each remote frame is handed over once and in order.
    auto deliver_up_to = [&](int last) {
        for (; delivered <= last; delivered++) ASSERT_TRUE(g.AddRemote(1, 0, delivered, remote(delivered)));
    };
    // At frame 6, remote frame 3 arrives as 2 where 1 was predicted, so frames 3, 4 and 5 are
    // re-run: rerun[i] is 6 - 3 + i. The frames must be consecutive and end just before the
    // current one.
    auto check = [&] {
        const size_t before = g.listener.advanced_frames.size();
        const int framecount = g.sync->GetFrameCount();
        const int resimulated = g.sync->GetFramesResimulated();
        g.sync->CheckSimulation();
        const std::vector<int> rerun(g.listener.advanced_frames.begin() + static_cast<long>(before),
                                     g.listener.advanced_frames.end());
        EXPECT_EQ(g.sync->GetFrameCount(), framecount);
        EXPECT_EQ(static_cast<int>(rerun.size()), g.sync->GetFramesResimulated() - resimulated);
        for (size_t i = 0; i < rerun.size(); i++)
            EXPECT_EQ(rerun[i], framecount - static_cast<int>(rerun.size()) + static_cast<int>(i));
    };
    for (int f = 0; f < kFrames; f++) {
        if (f >= kLate) deliver_up_to(f - kLate);
        check();
        ASSERT_EQ(g.AddLocal(local(f)), Rollback::kResultOk);
        g.Body();
    }
    // The last three inputs are still on their way when the loop ends. Frame 57 changes the value
    // from 4 to 5, so without this final check the state would still hold wrong predictions.
    deliver_up_to(kFrames - 1);
    check();
    EXPECT_GT(g.sync->GetFramesResimulated(), 0);

    // The reference game gets the true inputs directly, with no Sync and so no predictions.
    ToyGame truth(2, 1);
    for (int f = 0; f < kFrames; f++) {
        const uint8_t inputs[2] = {local(f), remote(f)};
        truth.Step(inputs);
    }
    EXPECT_EQ(g.game.state, truth.state);
}

}  // namespace
