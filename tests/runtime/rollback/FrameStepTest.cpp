// The rollback frame step over a scripted session: the managed-object guard
// before the game and while drawing, the game's own random sequence, frames
// whose inputs are not ready, room changes the session refuses or accepts,
// player objects, and leaving the game.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/String.h"
#include "runtime/layers/Layer.h"
#include "runtime/rollback/InputDefinition.h"
#include "runtime/rollback/MultiplayerRuntime.h"
#include "runtime/rollback/netplay/Backend.h"
#include "runtime/rollback/netplay/Session.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/runtime/rollback/RollbackFixture.h"

using namespace rollback_test;

namespace {

// A session backend whose answers the test sets.
class ScriptedBackend : public Rollback::Backend {
public:
    int DoPoll() override { return Rollback::kResultOk; }
    int AddPlayer(Rollback::Player&, int& handle) override {
        // Every player gets handle 0, so handles do not tell players apart in these tests.
        handle = 0;
        return Rollback::kResultOk;
    }
    int AddLocalInput(int, void*, int) override { return Rollback::kResultOk; }
    int SyncInput(void* values, int size, int& flags) override {
        // Ready inputs are all zero bytes. When they are not ready, the caller's buffer is left
        // untouched and only the result tells it so.
        if (inputsReady) std::memset(values, 0, size_t(size));
        flags = 0;
        return inputsReady ? Rollback::kResultOk : Rollback::kResultPredictionThreshold;
    }
    int IncrementFrame() override {
        ++advanced;
        return Rollback::kResultOk;
    }
    int SyncOnFrame(bool) override { return syncOnFrame; }
    // One behind the number of frames advanced: -1 before the first, 0 after one.
    int GetLastConfirmedFrame() override { return advanced - 1; }

    bool inputsReady = true;
    int syncOnFrame = Rollback::kResultOk;
    int advanced = 0;
};

// Frame phases that record what ran and run the test's Update and Draw.
class Phases : public DefaultSteps {
public:
    // Each phase appends one letter, so a single string shows both which phases ran and in what
    // order. It grows over several steps unless a test clears it.
    void Begin() override { ran += "B"; }
    void CheckLoadGame() override { ran += "L"; }
    void HandleIO() override { ran += "I"; }
    void Update() override {
        // The letter is added before the callback runs, so the phase is on record even when the
        // callback raises an error.
        ran += "U";
        if (update) update();
    }
    void Draw() override {
        ran += "D";
        if (draw) draw();
    }
    void End() override { ran += "E"; }
    bool CheckRoomChange() override {
        ran += "R";
        // Takes the request back without loading a room; -1 stands for no room change being asked
        // for.
        New_Room = -1;
        return false;
    }
    std::string ran;
    std::function<void()> update, draw;
};

class FrameStep : public RollbackTest {
protected:
    void SetUp() override {
        RollbackTest::SetUp();
        // The variables are global, so each test starts from fresh ones, set up as a session of
        // one local player. The game is not running yet; a test that needs it running sets that
        // itself.
        Rollback::multiplayerVars = Rollback::MultiplayerVars();
        Rollback::MultiplayerVars& vars = Rollback::multiplayerVars;
        vars.numPlayers = 1;
        vars.localPlayer = 0;
        vars.sessionMode = Rollback::kModeSyncTest;
        Rollback::MakeDefaultInputDefinition();
        Rollback::InitInputBuffers(1);
        auto backend = std::make_unique<ScriptedBackend>();
        // The plain pointer has to be taken before the std::move below, which leaves the
        // unique_ptr empty. It lets a test change the backend's answers, but holds only as long as
        // the session keeps the backend.
        m_backend = backend.get();
        Rollback::multiplayer = std::make_unique<Rollback::Session>();
        Rollback::multiplayer->install_backend(std::move(backend));
        // The tests call Multiplayer_Step directly; it is installed here as well so that leaving
        // the game has a step function to remove.
        SetStepFunction(Rollback::Multiplayer_Step);
        New_Room = -1;
    }
    void TearDown() override {
        // These are globals too, so a pause or session left by a test that stopped early must not
        // reach the next one. The base class is torn down last.
        Rollback::timesync_sleep_until = 0;
        Rollback::reset_game_state();
        Rollback::ResetInputBuffers();
        Rollback::multiplayerVars = Rollback::MultiplayerVars();
        New_Room = -1;
        RollbackTest::TearDown();
    }
    // The game runs, its start event and player objects already done.
    void RunningQuietly() {
        Rollback::multiplayerVars.gameRunning = true;
        // Without these two lines the first running step would raise the start event and make the
        // player objects, which fails when the room has no layer for them.
        Rollback::multiplayerVars.startEventSent = true;
        Rollback::multiplayerVars.playersPending = false;
    }
    std::string CreateManagedError() {
        // Returns the error text of the attempt, or an empty string when the instance could be
        // made.
        return ErrorOf([] { Run_Room->AddInstance(0, 0, 0, kManaged); });
    }
    static bool EndsWith(const std::string& text, const std::string& end) {
        // The length is compared first because the subtraction is unsigned: a text of 3 characters
        // against an end of 5 would wrap round to a huge position.
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
    bool ConsoleHas(const std::string& line) {
        for (const auto& l : Console())
            if (l == line) return true;
        return false;
    }
    Phases m_phases;
    ScriptedBackend* m_backend = nullptr;
};

TEST_F(FrameStep, ManagedObjectsAreRefusedBeforeTheGameAndWhileDrawing) {
    std::string beforeStart, inStep, inDraw;
    // The same creation is tried at three moments: before the game runs, in the update of a
    // running game and while drawing. Only the second may succeed. The messages are compared by
    // their ending, so any text the error puts before them does not matter.
    m_phases.update = [&] { beforeStart = CreateManagedError(); };
    Rollback::Multiplayer_Step(m_phases);
    EXPECT_EQ(m_phases.ran, "BIUDE");
    EXPECT_TRUE(EndsWith(beforeStart, "Managed object can't be changed before the game has started")) << beforeStart;

    RunningQuietly();
    m_phases.update = [&] { inStep = CreateManagedError(); };
    m_phases.draw = [&] { inDraw = CreateManagedError(); };
    Rollback::Multiplayer_Step(m_phases);
    EXPECT_EQ(inStep, "");
    EXPECT_TRUE(EndsWith(inDraw, "Managed object can't be changed during the draw event")) << inDraw;
}

TEST_F(FrameStep, OnlySimulatedCodeDrawsFromTheGamesRandomSequence) {
    RunningQuietly();
    InitRandom(77);
    RndState ordinaryBefore{};
    GetRndState(&ordinaryBefore);
    const RndState gameBefore = Rollback::multiplayerVars.gameRndState;
    // A random number taken while drawing must come from the ordinary sequence and leave
    // gameRndState as it was, since drawing is not part of the simulated state.
    m_phases.draw = [] { ZVRandom(); };
    Rollback::Multiplayer_Step(m_phases);
    EXPECT_EQ(std::memcmp(&gameBefore, &Rollback::multiplayerVars.gameRndState, sizeof gameBefore), 0);
    RndState ordinaryAfter{};
    GetRndState(&ordinaryAfter);
    EXPECT_NE(std::memcmp(&ordinaryBefore, &ordinaryAfter, sizeof ordinaryBefore), 0);
    // The guard has to be down again once the step is over.
    EXPECT_FALSE(g_randomSeedGuard);

    m_phases.draw = nullptr;
    // Now the other way round: the update moves the game's sequence, and the ordinary one is found
    // after the step just as it was before.
    m_phases.update = [] { ZVRandom(); };
    Rollback::Multiplayer_Step(m_phases);
    EXPECT_NE(std::memcmp(&gameBefore, &Rollback::multiplayerVars.gameRndState, sizeof gameBefore), 0);
    RndState ordinaryLast{};
    GetRndState(&ordinaryLast);
    EXPECT_EQ(std::memcmp(&ordinaryAfter, &ordinaryLast, sizeof ordinaryLast), 0);
}

TEST_F(FrameStep, FrameWithoutInputsKeepsItsNumberAndStillDraws) {
    RunningQuietly();
    m_backend->inputsReady = false;
    // Drawing goes on, but the update is skipped and the frame number stays at 0. The count of 1
    // after the second step shows that the backend was not advanced in this one either.
    Rollback::Multiplayer_Step(m_phases);
    EXPECT_EQ(Rollback::multiplayerVars.currentFrame, 0);
    EXPECT_EQ(m_phases.ran, "BIDE");  // no update
    m_backend->inputsReady = true;
    Rollback::Multiplayer_Step(m_phases);
    EXPECT_EQ(Rollback::multiplayerVars.currentFrame, 1);
    EXPECT_EQ(m_backend->advanced, 1);
}

TEST_F(FrameStep, TimeSyncPauseSkipsInputUpdateAndDrawing) {
    RunningQuietly();
    // The deadline lies far enough ahead that the step finds it unreached and runs only Begin and
    // End.
    Rollback::timesync_sleep_until = Timing_Time() + 60000000;
    Rollback::Multiplayer_Step(m_phases);
    EXPECT_EQ(m_phases.ran, "BE");
    // By the time the step reads the clock this deadline has come, so the whole frame runs and the
    // deadline goes back to 0.
    Rollback::timesync_sleep_until = Timing_Time();  // reached
    m_phases.ran.clear();
    Rollback::Multiplayer_Step(m_phases);
    EXPECT_EQ(m_phases.ran, "BIUDE");
    EXPECT_EQ(Rollback::timesync_sleep_until, 0);
}

TEST_F(FrameStep, RoomChangeWaitsForAFrameTheSessionAccepts) {
    RunningQuietly();
    // The update asks for room 3 every time it runs, so the request dropped with the refused frame
    // is made again when frame 0 is rerun.
    m_phases.update = [] { New_Room = 3; };
    m_backend->syncOnFrame = Rollback::kResultSyncRefused;
    Rollback::Multiplayer_Step(m_phases);
    EXPECT_TRUE(ConsoleHas("Failed sync_on_frame: 0, skip changing rooms to 3 and rerun the frame.\n"));
    // A refusal clears the request and keeps the frame number, and CheckRoomChange is not called.
    EXPECT_EQ(New_Room, -1);
    EXPECT_EQ(Rollback::multiplayerVars.currentFrame, 0);
    EXPECT_EQ(m_phases.ran.find('R'), std::string::npos);

    // Accepted: the room changes inside the step, players are made again
    // and the start event runs with first_start false.
    m_backend->syncOnFrame = Rollback::kResultOk;
    // Making the players needs this layer in the room; without it the step raises an error.
    CLayerManager::AddLayer(Run_Room, 0, false, "Instances");
    Rollback::multiplayerVars.players[0] = -1;
    Rollback::multiplayerVars.playerObject = kManaged;
    m_phases.ran.clear();
    Rollback::Multiplayer_Step(m_phases);
    EXPECT_TRUE(ConsoleHas("Success sync_on_frame: 0, change room to 3.\n"));
    // The room change comes after the update and before drawing, so the frame already draws the
    // new room.
    EXPECT_EQ(m_phases.ran, "BIURDE");
    EXPECT_EQ(Rollback::multiplayerVars.currentFrame, 1);
    const int id = Rollback::multiplayerVars.players[0];
    CInstance* player = CInstance::Find(id);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(INT32_RValue(Var(player, "player_id")), 0);
    // The kind is checked apart from the value, since a plain number 1 would pass the value check
    // alone.
    EXPECT_EQ(KIND_OF(Var(player, "player_local")), KIND_BOOL);
    EXPECT_EQ(Var(player, "player_local")->val, 1);
    EXPECT_STREQ(RValueStringText(Var(player, "player_name")), "local player 0");
    EXPECT_EQ(INT32_RValue(Var(player, "player_avatar_sprite")), -1);
    ZVObjectBase* start = Rollback::multiplayerVars.eventParam;
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(Var(start, "first_start")->val, 0);
    EXPECT_EQ(Rollback::multiplayerVars.eventId, 0);
}

TEST_F(FrameStep, APlayerObjectsCreateEventAlreadySeesWhichPlayerItIs) {
    CLayerManager::AddLayer(Run_Room, 0, false, "Instances");
    // startEventSent and playersPending keep their initial values here, unlike in RunningQuietly,
    // so this step makes the players itself.
    Rollback::multiplayerVars.gameRunning = true;
    Rollback::multiplayerVars.numPlayers = 2;
    Rollback::multiplayerVars.sessionMode = Rollback::kModeSyncTest;
    // The second player is the local one, so a player_local that was the same for both would be
    // noticed.
    Rollback::multiplayerVars.localPlayer = 1;
    Rollback::multiplayerVars.players[0] = -1;
    Rollback::multiplayerVars.players[1] = -1;
    Rollback::multiplayerVars.playerObject = kManagedOther;
    struct Seen {
        int32_t id;
        bool local;
    };
    std::vector<Seen> seen;
    // The hook reads the variables at the moment the create event is recorded. They are found only
    // if they were set before that event ran, not after the instance was complete.
    g_onRecord = [&seen](CInstance* self, CInstance*) {
        if (g_runs.back().type != EVENT_CREATE) return;
        const RValue* id = Var(self, "player_id");
        const RValue* local = Var(self, "player_local");
        ASSERT_NE(id, nullptr);
        ASSERT_NE(local, nullptr);
        seen.push_back({INT32_RValue(id), local->val != 0});
    };
    // The first running frame makes the players.
    Rollback::Multiplayer_Step(m_phases);
    // The hook refers to the local vector, so it must be gone before the test returns.
    g_onRecord = nullptr;
    // A failed ASSERT inside the hook leaves only the hook, so a player without its variables
    // shows up here as a missing entry.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, 0);
    EXPECT_FALSE(seen[0].local);
    EXPECT_EQ(seen[1].id, 1);
    EXPECT_TRUE(seen[1].local);
}

TEST_F(FrameStep, FirstRunningFrameRaisesTheStartEventAndNeedsThePlayerLayer) {
    Rollback::multiplayerVars.gameRunning = true;
    Rollback::multiplayerVars.players[0] = -1;
    Rollback::multiplayerVars.playerObject = kManaged;
    // No layer was added, so making the players fails. The start event's parameter is set all the
    // same, with first_start 1 rather than the 0 seen after a room change, and the random guard is
    // down again despite the error.
    const std::string error = ErrorOf([&] { Rollback::Multiplayer_Step(m_phases); });
    EXPECT_EQ(error,
              "Could not get the layer to create players. You should pass layer name to the rollback_define_player "
              "function or create Instances layer.");
    EXPECT_EQ(Rollback::multiplayerVars.players[0], -1);
    ZVObjectBase* start = Rollback::multiplayerVars.eventParam;
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(Var(start, "first_start")->val, 1);
    EXPECT_FALSE(g_randomSeedGuard);
}

TEST_F(FrameStep, LeavingResetsOnTheNextFrameAndGivesTheOrdinaryStepBack) {
    RunningQuietly();
    Rollback::multiplayerVars.playerObject = kManaged;
    // The call only asks for leaving. The reset is done by the next step, which then runs none of
    // the phases.
    Rollback::should_leave_game();
    Rollback::Multiplayer_Step(m_phases);
    EXPECT_EQ(m_phases.ran, "");  // only the reset
    // The session is gone from here on, so m_backend must not be used in the rest of this test.
    EXPECT_EQ(Rollback::multiplayer, nullptr);
    EXPECT_EQ(GetStepFunction(), nullptr);
    EXPECT_EQ(Rollback::multiplayerVars.sessionMode, Rollback::kModeNone);
    EXPECT_EQ(Rollback::multiplayerVars.playerObject, kManaged);  // kept
    EXPECT_TRUE(ConsoleHas("Resetting the game state\n"));
}

}  // namespace
