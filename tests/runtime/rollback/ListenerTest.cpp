// The engine's session listener: states saved and loaded back exactly,
// compression and its cap for states from peers, and what each session
// event does to the game's record.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/FrameClock.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/data/Buffer.h"
#include "runtime/rollback/EngineListener.h"
#include "runtime/rollback/InputDefinition.h"
#include "runtime/rollback/MultiplayerRuntime.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/rollback/RollbackFixture.h"

using namespace rollback_test;

namespace {

// Drives the session listener directly, the way a rollback session would, and checks what it does
// to the game. Saving yields two buffers, the state and a list of instance ids, which the caller
// gives back with free_buffer. Loading with the list overwrites the existing instances, while
// loading without it treats the state as a peer's and makes its instances anew. Events end up in
// the global multiplayerVars, which the fixture resets around each test. This clock stands still,
// so the length of a pause can be compared exactly.
class StillClock : public TimingClock {
public:
    int64_t NowMicros() override { return 5000000; }
    void SleepMicros(int64_t) override {}
};

class Listener : public RollbackTest {
protected:
    // The listener works on globals, so a test has to start from fresh ones, or it would see the
    // players and events of the test before.
    void SetUp() override {
        RollbackTest::SetUp();
        Rollback::multiplayerVars = Rollback::MultiplayerVars();
        Rollback::timesync_sleep_until = 0;
    }
    void TearDown() override {
        Rollback::multiplayerVars = Rollback::MultiplayerVars();
        Rollback::timesync_sleep_until = 0;
        // The buffers are global too and were sized for this test's definition and player count.
        Rollback::ResetInputBuffers();
        RollbackTest::TearDown();
    }
    Rollback::SessionListener& L() { return *Rollback::multiplayerGetSessionListener(); }
    // Matches a whole console entry, including its closing line break.
    bool ConsoleHas(const std::string& line) {
        for (const auto& l : Console())
            if (l == line) return true;
        return false;
    }
    // Runs one direction of the compression and stores the listener's verdict in ok. The output
    // belongs to the caller, so on success it is copied and then freed through the listener. On
    // failure there is nothing to free and the result is empty.
    std::vector<uint8_t> Round(bool compress, const std::vector<uint8_t>& in, bool* ok) {
        unsigned char* out = nullptr;
        unsigned outSize = 0;
        // The listener takes a pointer to non-const bytes, hence the cast.
        auto* data = const_cast<unsigned char*>(in.data());
        *ok = compress ? L().compress_game_state(data, unsigned(in.size()), out, outSize)
                       : L().decompress_game_state(data, unsigned(in.size()), out, outSize);
        std::vector<uint8_t> bytes;
        if (*ok) bytes.assign(out, out + outSize);
        if (*ok) L().free_buffer(out);
        return bytes;
    }
};

TEST_F(Listener, SaveThenLoadRestoresFrameInputAndRandomWithoutTouchingTheRoom) {
    Rollback::MakeDefaultInputDefinition();
    Rollback::InitInputBuffers(2);
    CInstance* a = Make(kManaged, 3, 4);
    const int roomBefore = Current_Room;
    Rollback::InputBuffer* input = Rollback::GetInputState();
    ASSERT_GT(input->GetSize(), 0);
    // A recognisable pattern over the whole buffer lets the first and last byte stand for a
    // complete restore.
    std::memset(input->GetBuffer(), 0x5A, size_t(input->GetSize()));
    InitRandom(1234);
    // The generator's state is captured before the save, so it can be compared with what the load
    // puts back.
    RndState savedRandom{};
    GetRndState(&savedRandom);
    Rollback::multiplayerVars.currentFrame = 41;

    unsigned char *state = nullptr, *ids = nullptr;
    int stateSize = 0, idsSize = 0;
    ASSERT_TRUE(L().save_game_state(state, stateSize, ids, idsSize));

    // Each saved item is now changed, so that a load which skipped one would leave a visible
    // difference: frame 99, zeroed input, another seed and x at 50.
    Rollback::multiplayerVars.currentFrame = 99;
    std::memset(input->GetBuffer(), 0, size_t(input->GetSize()));
    InitRandom(1);
    a->i_x = 50;
    // The id list marks the state as this game's own, so the existing instance is overwritten
    // instead of replaced.
    ASSERT_TRUE(L().load_game_state(state, stateSize, ids, idsSize));
    EXPECT_EQ(Rollback::multiplayerVars.currentFrame, 41);
    // The frame is kept in two places, the multiplayer record and the rollback frame clock, and a
    // load must set both.
    EXPECT_EQ(GetCurrentRollbackFrame(), 41);
    EXPECT_EQ(input->GetBuffer()[0], 0x5A);
    EXPECT_EQ(input->GetBuffer()[input->GetSize() - 1], 0x5A);
    RndState loaded{};
    GetRndState(&loaded);
    EXPECT_EQ(std::memcmp(&loaded, &savedRandom, sizeof loaded), 0);
    EXPECT_EQ(Current_Room, roomBefore);
    EXPECT_FLOAT_EQ(a->i_x, 3);  // the same instance, overwritten
    EXPECT_FALSE(a->m_InstFlags & INSTANCE_REMOVED);
    L().free_buffer(state);
    L().free_buffer(ids);
}

TEST_F(Listener, APlayerStaysLocalWhenAnErrorStopsTheSave) {
    // The state is written with every player neutral; a value that cannot be
    // written must not leave the local player's object believing it is not.
    CInstance* player = Make(kManaged);
    // Links the instance to the local player: player 0 is local, and the players map leads from
    // that number to the instance id.
    Rollback::multiplayerVars.localPlayer = 0;
    Rollback::multiplayerVars.players[0] = player->i_id;
    RValue yes{};
    yes.kind = KIND_BOOL;
    yes.val = 1.0;
    SetVar(player, Rollback::kPlayerLocalMember, yes);
    RValue vec{};
    vec.kind = KIND_VEC3;
    // The vector sits on a second managed instance, so the save fails because of an object other
    // than the player's.
    SetVar(Make(kManaged), "unwritable", vec);

    unsigned char *state = nullptr, *ids = nullptr;
    int stateSize = 0, idsSize = 0;
    EXPECT_EQ(ErrorOf([&] { L().save_game_state(state, stateSize, ids, idsSize); }),
              std::string("Can't serialize RValue with kind=4 (") + KindName(uint32_t(KIND_VEC3)) + ").");
    const RValue* local = Var(player, Rollback::kPlayerLocalMember);
    ASSERT_NE(local, nullptr);
    // The kind is checked as well as the value, so the member has to come back as the boolean it
    // was.
    EXPECT_EQ(KIND_OF(local), uint32_t(KIND_BOOL));
    EXPECT_EQ(local->val, 1.0);
    // A save stopped by an error hands out no buffers, so the caller has nothing to free.
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(ids, nullptr);
}

// A game of two rooms, to load a peer's state made in the other one.
class ListenerTwoRooms : public Listener {
protected:
    // Two records make 0 and 1 the valid room indices.
    std::vector<gamedata::RoomRecord> Rooms() const override {
        gamedata::RoomRecord first, second;
        first.name = "rm_first";
        second.name = "rm_second";
        return {first, second};
    }
};

TEST_F(ListenerTwoRooms, APeersStateMadeInAnotherRoomSwitchesToThatRoomFirst) {
    Rollback::MakeDefaultInputDefinition();
    Rollback::InitInputBuffers(2);
    // The state is made in room 0 and loaded from room 1, so the load has to change rooms before
    // it can place the instance.
    SwitchRoom(0);
    ASSERT_EQ(Current_Room, 0);
    Make(kManaged, 7, 8);
    unsigned char *state = nullptr, *ids = nullptr;
    int stateSize = 0, idsSize = 0;
    ASSERT_TRUE(L().save_game_state(state, stateSize, ids, idsSize));

    SwitchRoom(1);
    ASSERT_EQ(Current_Room, 1);
    Make(kManaged, 1, 1);  // made here, not in the state: it must go
    // Without the id list the state is a peer's: its instances are made afresh.
    ASSERT_TRUE(L().load_game_state(state, stateSize, nullptr, 0));
    EXPECT_EQ(Current_Room, 0);
    // Removed instances may still hang in the active list, so they are skipped by their flag.
    // Exactly one must be left, at 7, 8; the one made at 1, 1 in the other room must not be
    // counted.
    int managed = 0;
    CInstance* only = nullptr;
    for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive)
        if (!(i->m_InstFlags & INSTANCE_REMOVED) && i->i_objectindex == kManaged) ++managed, only = i;
    ASSERT_EQ(managed, 1);
    EXPECT_FLOAT_EQ(only->i_x, 7);
    EXPECT_FLOAT_EQ(only->i_y, 8);
    L().free_buffer(state);
    L().free_buffer(ids);
}

// A peer's state is outside input: one that names a room this game does not
// have is refused before the running room is left, and the game goes on.
TEST_F(ListenerTwoRooms, APeersStateOfAnUnknownRoomIsRefusedInPlace) {
    Rollback::MakeDefaultInputDefinition();
    Rollback::InitInputBuffers(2);
    const int running = Current_Room;
    CInstance* kept = Make(kManaged, 3, 4);
    unsigned char *state = nullptr, *ids = nullptr;
    int stateSize = 0, idsSize = 0;
    ASSERT_TRUE(L().save_game_state(state, stateSize, ids, idsSize));
    // With two rooms, 2 is the first index past the end; the others are far beyond it and below
    // zero.
    for (int32_t room : {2, 9999, -5}) {
        SCOPED_TRACE(room);
        // The room index is the four bytes at offset 8 of the state. The same buffer serves each
        // round, since only this field is overwritten.
        std::memcpy(state + 8, &room, 4);
        EXPECT_FALSE(L().load_game_state(state, stateSize, nullptr, 0));
        EXPECT_EQ(Current_Room, running);
        // -1 means that no room change is pending, so the refusal has not queued a switch for
        // later either.
        EXPECT_EQ(New_Room, -1);
        EXPECT_FALSE(kept->m_InstFlags & INSTANCE_REMOVED);
    }
    L().free_buffer(state);
    L().free_buffer(ids);
}

TEST_F(Listener, DamagedStateIsRefused) {
    // Eight bytes end just where the room index would begin, so the state stops inside its own
    // header.
    unsigned char shortState[8] = {};
    EXPECT_FALSE(L().load_game_state(shortState, sizeof shortState, nullptr, 0));
}

TEST_F(Listener, CompressedStateComesBackByteForByte) {
    std::vector<uint8_t> state(5000);
    // The pattern repeats every 13 bytes, which makes the state certain to shrink while its bytes
    // still differ enough to show a misplaced one.
    for (size_t i = 0; i < state.size(); ++i) state[i] = uint8_t((i * 7) % 13);
    bool ok = false;
    const auto packed = Round(true, state, &ok);
    ASSERT_TRUE(ok);
    EXPECT_LT(packed.size(), state.size());
    EXPECT_EQ(Round(false, packed, &ok), state);
    EXPECT_TRUE(ok);
}

TEST_F(Listener, StreamInflatingPastTheCapFailsTheState) {
    // 65 MiB of zeros packs into a few tens of kilobytes.
    const int big = (65 << 20);
    IBuffer zeros(big, 0, 1);
    std::vector<uint8_t> chunk(1 << 20, 0);
    // Written in 65 pieces of 1 MiB, so the source chunk stays small while the buffer fills to
    // 68157440 bytes.
    for (int i = 0; i < 65; ++i) zeros.Write(chunk.data(), 1, int(chunk.size()));
    int length = 0;
    uint8_t* packed = zeros.Compress(0, big, &length);
    ASSERT_NE(packed, nullptr);
    std::vector<uint8_t> bomb(packed, packed + length);
    // Compress returns memory that the caller has to free; the bytes were copied to the vector
    // just before.
    MemoryManager::Free(packed);
    unsigned char* out = nullptr;
    unsigned outSize = 0;
    // Called directly and not through Round, so that the output pointer and size can be checked:
    // both must stay untouched by a failed call.
    EXPECT_FALSE(L().decompress_game_state(bomb.data(), unsigned(bomb.size()), out, outSize));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outSize, 0u);
}

TEST_F(Listener, TimeSyncPausesForTheFramesAhead) {
    StillClock clock;
    // The clock is a local object, so the previous one has to be back before the function returns.
    // The checks use EXPECT, which carries on after a failure, so the restoring lines at the end
    // are still reached.
    TimingClock* previous = Timing_SetClock(&clock);
    const double fps = g_GameTimer.GetFPS();
    g_GameTimer.SetFrameRate(50);
    Rollback::Event event(Rollback::kEventTimeSync);
    event.u.timesync.frames_ahead = 2;
    EXPECT_TRUE(L().on_event(event));
    // At 50 frames per second a frame lasts 20000 microseconds, so two frames ahead make 40000.
    // The pause is stored as a point in time, hence the subtraction.
    EXPECT_EQ(Rollback::timesync_sleep_until - Timing_Time(), 40000);
    g_GameTimer.SetFrameRate(fps);
    Timing_SetClock(previous);
}

// A start frame of 45 means joining a running game: lateJoin is set and the frame becomes 45. A
// start frame of -1 means a normal start, with the frame back at 0.
TEST_F(Listener, GameInformationSetsLateJoinOnlyForAStartFrame) {
    struct Case {
        int32_t startFrame;
        bool lateJoin;
        int64_t frame;
    };
    for (const Case& c : {Case{45, true, 45}, Case{-1, false, 0}}) {
        Rollback::multiplayerVars = Rollback::MultiplayerVars();
        // Neither case expects 7, so the frame must really be written in both.
        Rollback::multiplayerVars.currentFrame = 7;
        Rollback::Event event(Rollback::kEventGameInfo);
        // In order: the local player, the number of players and the start frame.
        event.u.game_info = {1, 3, c.startFrame};
        ASSERT_TRUE(L().on_event(event));
        EXPECT_EQ(Rollback::multiplayerVars.lateJoin, c.lateJoin) << c.startFrame;
        EXPECT_EQ(Rollback::multiplayerVars.currentFrame, c.frame) << c.startFrame;
        EXPECT_EQ(Rollback::multiplayerVars.localPlayer, 1);
        EXPECT_EQ(Rollback::multiplayerVars.numPlayers, 3);
        EXPECT_TRUE(Rollback::multiplayerVars.connected);
        EXPECT_EQ(Rollback::multiplayerVars.eventId, Rollback::kEventGameInfo);
    }
}

TEST_F(Listener, ChatToEveryoneIsPrintedAndPassedOn) {
    Rollback::Event event(Rollback::kEventChatMessage);
    event.u.chat.from = 2;
    // -1 addresses everyone, which the console line spells out while the event parameter keeps the
    // number.
    event.u.chat.to = -1;
    std::strcpy(event.u.chat.message, "hello");
    ASSERT_TRUE(L().on_event(event));
    EXPECT_TRUE(ConsoleHas("Received chat message from player 2 to everyone: \"hello\".\n"));
    ZVObjectBase* parameter = Rollback::multiplayerVars.eventParam;
    ASSERT_NE(parameter, nullptr);
    EXPECT_STREQ(RValueStringText(Var(parameter, "message")), "hello");
    EXPECT_EQ(INT32_RValue(Var(parameter, "to")), -1);
}

TEST_F(Listener, DisconnectionDestroysThePlayersObject) {
    CInstance* player = Make(kManaged);
    // players leads from a player number to the id of that player's instance.
    Rollback::multiplayerVars.players[1] = player->i_id;
    Rollback::multiplayerVars.playerInfos[1].status = "JOINED";
    Rollback::Event event(Rollback::kEventDisconnectedFromPeer);
    event.u.disconnected.player = 1;
    ASSERT_TRUE(L().on_event(event));
    EXPECT_FALSE(player->IsAddressable());
    // The player's entry is erased from players, but the one in playerInfos stays and records the
    // new status.
    EXPECT_EQ(Rollback::multiplayerVars.players.count(1), 0u);
    EXPECT_EQ(Rollback::multiplayerVars.playerInfos[1].status, "DISCONNECTED");
    EXPECT_EQ(Rollback::multiplayerVars.eventId, Rollback::kEventDisconnectedFromPeer);
}

// Readiness needs an info entry for each player and an avatar larger than the 1 by 1 placeholder
// size. With no players nothing holds the start back.
TEST_F(Listener, NotReadyWhileAnAvatarIsOnePixel) {
    Rollback::MultiplayerVars& vars = Rollback::multiplayerVars;
    EXPECT_TRUE(L().is_ready_to_start());  // no players yet
    vars.players[0] = -1;
    EXPECT_FALSE(L().is_ready_to_start());  // no info
    const int sprite = Sprite_AddEmpty("");
    vars.playerInfos[0].avatarSprite = sprite;
    CSprite* data = Sprite_Data(sprite);
    ASSERT_NE(data, nullptr);
    data->m_width = data->m_height = 1;
    EXPECT_FALSE(L().is_ready_to_start());
    data->m_width = data->m_height = 64;
    EXPECT_TRUE(L().is_ready_to_start());
    // Takes the added sprite off the end of the global table, so later tests find it as it was.
    Sprite_RemoveLast();
}

}  // namespace
