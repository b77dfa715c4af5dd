// Saving the game state and loading it back at the frame's load check: the
// header, the load queue and its warnings, files, and damaged saves refused
// with the running game left exactly as it was.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/code/GlobalVariables.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/layers/Tileset.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/loop/GameState.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/savegame/SaveGame.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "tests/runtime/run/savegame/SaveGameFixture.h"
#include "tests/support/TilesetChunk.h"
#include "tests/support/builtins/NamedCall.h"

namespace {

constexpr int kGlobalSlot = 100003;

int SaveToNewBuffer() {
    const int index = CreateBuffer(1024, eBuffer_Format_Grow, 1);
    EXPECT_TRUE(Command_SaveGame(index));
    return index;
}

std::vector<uint8_t> Contents(int index) {
    IBuffer* b = GetIBuffer(index);
    return {b->Data(), b->Data() + b->UsedSize()};
}

int NewBufferWith(const std::vector<uint8_t>& bytes) {
    const int index = CreateBuffer(int(bytes.size()) + 1, eBuffer_Format_Grow, 1);
    GetIBuffer(index)->WriteBytes(bytes.data(), int(bytes.size()));
    return index;
}

void SetGlobal(double value) {
    g_pGlobal->InternalGetZVVar(kGlobalSlot);  // the global object gets its storage
    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = value;
    Variable_Global_SetVar(kGlobalSlot, ARRAY_INDEX_NONE, &v);
}

double GetGlobal() {
    RValue v{};
    v.kind = KIND_UNDEFINED;
    Variable_Global_GetVar(kGlobalSlot, ARRAY_INDEX_NONE, &v, false, false);
    const double d = v.kind == KIND_NUMBER ? v.val : -12345;
    FREE_RValue(&v);
    return d;
}

std::string Caption(const RefString* s) { return s ? s->get() : "<none>"; }

// What a load must not change when it is refused.
struct Snapshot {
    int currentRoom, newRoom, score, lives, maxId, mapCount;
    double health, global;
    CRoom* room;
    std::vector<CInstance*> instances;
    std::vector<float> xs;
    std::string scoreCaption, livesCaption;

    static Snapshot Take() {
        Snapshot s{Current_Room,
                   New_Room,
                   Score,
                   Lives,
                   room_maxid,
                   CInstance::ms_ID2Instance.Count(),
                   Health,
                   GetGlobal(),
                   Run_Room,
                   {},
                   {},
                   Caption(Score_Caption),
                   Caption(Lives_Caption)};
        for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive) {
            s.instances.push_back(i);
            s.xs.push_back(i->i_x);
        }
        return s;
    }
    void ExpectUnchanged() const {
        EXPECT_EQ(Current_Room, currentRoom);
        EXPECT_EQ(New_Room, newRoom);
        EXPECT_EQ(Score, score);
        EXPECT_EQ(Lives, lives);
        EXPECT_EQ(Health, health);
        EXPECT_EQ(room_maxid, maxId);
        EXPECT_EQ(GetGlobal(), global);
        EXPECT_EQ(Caption(Score_Caption), scoreCaption);
        EXPECT_EQ(Caption(Lives_Caption), livesCaption);
        EXPECT_EQ(Run_Room, room);
        EXPECT_EQ(CInstance::ms_ID2Instance.Count(), mapCount);
        std::vector<CInstance*> now;
        for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive) now.push_back(i);
        ASSERT_EQ(now, instances);
        for (size_t k = 0; k < now.size(); ++k) {
            EXPECT_EQ(now[k]->i_x, xs[k]);
            EXPECT_EQ(CInstance::Find(now[k]->i_id), now[k]);
        }
        EXPECT_EQ(Object_Data(0)->m_OwnInstances.m_Count, int(instances.size()));
    }
};

// Runs the load check. A refused load must never raise: in a running game
// the raise would end the game.
bool LoadCheck() {
    bool loaded = false;
    EXPECT_NO_THROW(loaded = Check_LoadGameState());
    return loaded;
}

using SaveGame = SaveGameTest;

TEST_F(SaveGame, AStateStartsWith855AndOnlyTheKnownVersionsAreRead) {
    StartTwoRooms();
    Score = 5;
    const int index = SaveToNewBuffer();
    std::vector<uint8_t> bytes = Contents(index);
    int32_t version;
    std::memcpy(&version, bytes.data(), 4);
    EXPECT_EQ(version, 855);

    const int32_t older = 853;
    std::memcpy(bytes.data(), &older, 4);
    const int other = NewBufferWith(bytes);
    Score = 6;
    const Snapshot before = Snapshot::Take();
    ASSERT_TRUE(Command_LoadGame(other));
    EXPECT_FALSE(LoadCheck());
    EXPECT_EQ(Get_SaveGameVersion(), 853);
    before.ExpectUnchanged();
    EXPECT_NE(Output().find("WARNING: Game load failed"), std::string::npos);
    EXPECT_FALSE(Check_LoadGameState());  // the queue is empty again

    // A state of 854, written before tilemaps kept their mask sprite, is still
    // read (these rooms have no tilemap, so its bytes are the same).
    const int32_t earlier = 854;
    std::memcpy(bytes.data(), &earlier, 4);
    ASSERT_TRUE(Command_LoadGame(NewBufferWith(bytes)));
    EXPECT_TRUE(LoadCheck());
    EXPECT_EQ(Get_SaveGameVersion(), 854);
    EXPECT_EQ(Score, 5);
}

TEST_F(SaveGame, ARoundTripKeepsTheGlobalsCaptionsVariablesAndThePendingRoom) {
    StartTwoRooms();
    Score = 120;
    Lives = 3;
    Health = 55.5;
    Score_ShowCaption = false;
    Transition_Kind = 4;
    Cursor_Sprite = 7;
    Draw_Automatic = false;
    RefString* lives = new RefString("Lives left: ");
    GameState_SetCaption(Lives_Caption, lives);
    lives->dec();
    GameState_SetCaption(Score_Caption, nullptr);
    RefString* health = new RefString("Health: ");
    GameState_SetCaption(Health_Caption, health);
    health->dec();
    SetGlobal(42);
    New_Room = 1;  // a change pending when the state is saved
    const int index = SaveToNewBuffer();
    New_Room = -1;

    Score = 0;
    Lives = 9;
    Health = 1;
    Score_ShowCaption = true;
    Transition_Kind = 0;
    Cursor_Sprite = -1;
    Draw_Automatic = true;
    GameState_SetCaption(Lives_Caption, nullptr);
    RefString* score = new RefString("Points: ");
    GameState_SetCaption(Score_Caption, score);
    score->dec();
    GameState_SetCaption(Health_Caption, nullptr);
    SetGlobal(-1);

    ASSERT_TRUE(Command_LoadGame(index));
    ASSERT_TRUE(Check_LoadGameState());
    EXPECT_EQ(Get_SaveGameVersion(), SAVE_GAME_VERSION);
    EXPECT_EQ(Score, 120);
    EXPECT_EQ(Lives, 3);
    EXPECT_EQ(Health, 55.5);
    EXPECT_FALSE(Score_ShowCaption);
    EXPECT_EQ(Transition_Kind, 4);
    EXPECT_EQ(Cursor_Sprite, 7);
    EXPECT_FALSE(Draw_Automatic);
    EXPECT_EQ(Caption(Lives_Caption), "Lives left: ");
    EXPECT_EQ(Caption(Score_Caption), "<none>");
    EXPECT_EQ(Caption(Health_Caption), "Health: ");
    EXPECT_EQ(GetGlobal(), 42);
    EXPECT_EQ(New_Room, 1);
    EXPECT_EQ(Current_Room, 0);

    // The frame acts on the change that was pending in the save.
    Frame();
    EXPECT_EQ(Current_Room, 1);
}

TEST_F(SaveGame, TheSavedInstancesReplaceTheRoomsOwnWithoutEvents) {
    StartTwoRooms();
    CInstance* first = Run_Room->m_pFirstActive;
    const int firstId = first->i_id, secondId = first->m_pNextActive->i_id;
    first->i_x = 111;
    first->m_pNextActive->i_timer[2] = 30;
    const int index = SaveToNewBuffer();

    first->i_x = 5;
    Run_Room->AddInstance(0, 0, 0);  // one more after the save
    ASSERT_EQ(Run_Room->m_activeCount, 3);
    g_eventRuns.clear();

    ASSERT_TRUE(Command_LoadGame(index));
    ASSERT_TRUE(Check_LoadGameState());
    EXPECT_TRUE(g_eventRuns.empty());  // no Destroy, Clean Up or Room End
    ASSERT_EQ(Run_Room->m_activeCount, 2);
    CInstance* a = CInstance::Find(firstId);
    CInstance* b = CInstance::Find(secondId);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, first);  // new instances, read from the save
    EXPECT_EQ(a->i_x, 111.0f);
    EXPECT_EQ(b->i_timer[2], 30);
    EXPECT_EQ(a->m_pRoom, Run_Room);
    EXPECT_EQ(Object_Data(0)->m_OwnInstances.m_Count, 2);
    EXPECT_EQ(CInstance::ms_ID2Instance.Count(), 2);
    // A new instance never takes the id of a loaded one.
    CInstance* made = Run_Room->AddInstance(0, 0, 0);
    EXPECT_GT(made->i_id, secondId);

    // The game goes on in the loaded room.
    Frame();
    EXPECT_EQ(Current_Room, 0);
    EXPECT_EQ(CInstance::Find(firstId), a);
}

TEST_F(SaveGame, ALoadKeepsTheCollectorsContainerOfGlobalObjects) {
    // The global object's container member is saved with the other members;
    // a load must leave the running one in place, or the next collection
    // frees the container while instances are still added to it.
    StartTwoRooms();
    ASSERT_TRUE(Collecting());
    GCObjectContainer* container = g_pGCObjectContainer;
    ASSERT_NE(container, nullptr);
    const int index = SaveToNewBuffer();
    ASSERT_TRUE(Command_LoadGame(index));
    ASSERT_TRUE(Check_LoadGameState());
    const RValue* member = g_pGlobal->FindValue("@@ObjectContainer@@");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->pObj, container);
    DoFullGC();
    ASSERT_EQ(g_pGCObjectContainer, container);
    CInstance* made = Run_Room->AddInstance(0, 0, 0);
    EXPECT_TRUE(container->Contains(made));
    Frame();
    EXPECT_EQ(CInstance::Find(made->i_id), made);
}

TEST_F(SaveGame, TheRunsViewSpaceUIInstancesAreKeptThroughALoad) {
    StartTwoRooms();
    const int plainId = Run_Room->m_pFirstActive->i_id;
    CInstance* ui = Run_Room->m_pFirstActive->m_pNextActive;
    const int uiId = ui->i_id;
    ui->i_x = 1;
    const int index = SaveToNewBuffer();
    ui->m_InstFlags |= INSTANCE_UI_VIEW;
    ui->i_x = 2;

    ASSERT_TRUE(Command_LoadGame(index));
    ASSERT_TRUE(Check_LoadGameState());
    EXPECT_EQ(CInstance::Find(uiId), ui);  // the running one, not the saved one
    EXPECT_EQ(ui->i_x, 2.0f);
    EXPECT_EQ(ui->m_pRoom, Run_Room);
    int withThatId = 0;
    for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive) withThatId += i->i_id == uiId;
    EXPECT_EQ(withThatId, 1);
    EXPECT_EQ(Run_Room->m_activeCount, 2);
    ASSERT_NE(CInstance::Find(plainId), nullptr);  // the other one comes from the save
    EXPECT_EQ(CInstance::Find(plainId)->m_pRoom, Run_Room);
}

TEST_F(SaveGame, AnInstanceMadeAfterALoadDoesNotTakeTheIdOfAKeptUIInstance) {
    // The UI instance is made after the save, so its id is above the saved
    // highest id; it survives the load and must still own its id afterwards.
    StartTwoRooms();
    const int index = SaveToNewBuffer();
    CInstance* ui = Run_Room->AddInstance(0, 0, 0);
    ASSERT_NE(ui, nullptr);
    ui->m_InstFlags |= INSTANCE_UI_VIEW;
    const int uiId = ui->i_id;

    ASSERT_TRUE(Command_LoadGame(index));
    ASSERT_TRUE(Check_LoadGameState());
    ASSERT_EQ(CInstance::Find(uiId), ui);
    EXPECT_GE(room_maxid, uiId);
    CInstance* made = Run_Room->AddInstance(0, 0, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->i_id, uiId);
    EXPECT_EQ(CInstance::Find(uiId), ui);
    EXPECT_EQ(CInstance::Find(made->i_id), made);
}

TEST_F(SaveGame, ARoomKeptByPersistenceComesBackInItsSlot) {
    StartTwoRooms();
    Run_Room->m_persistent = true;
    New_Room = 1;
    Frame();
    ASSERT_EQ(Current_Room, 1);
    ASSERT_NE(Run_Room_List[0], nullptr);
    const int index = SaveToNewBuffer();
    std::vector<uint8_t> bytes = Contents(index);

    ASSERT_TRUE(Command_LoadGame(index));
    ASSERT_TRUE(Check_LoadGameState());
    ASSERT_EQ(Run_Room_List.size(), 2u);
    CRoom* kept = Run_Room_List[0];
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->m_persistent);
    EXPECT_EQ(kept->m_activeCount, 2);
    // Its instances stay out of the running lists until the room is entered.
    EXPECT_EQ(CInstance::Find(kept->m_pFirstActive->i_id), nullptr);
    EXPECT_EQ(Object_Data(0)->m_OwnInstances.m_Count, 1);

    New_Room = 0;
    Frame();
    EXPECT_EQ(Current_Room, 0);
    EXPECT_EQ(Run_Room, kept);
    EXPECT_EQ(CInstance::Find(kept->m_pFirstActive->i_id), kept->m_pFirstActive);
}

TEST_F(SaveGame, TheSavesRoomSlotsReplaceTheRunningOnes) {
    StartTwoRooms();
    New_Room = 1;
    Frame();
    ASSERT_EQ(Current_Room, 1);
    ASSERT_EQ(Run_Room_List[0], nullptr);
    const int index = SaveToNewBuffer();  // slot 0 empty, room 1 current

    Run_Room->m_persistent = true;
    const CRoom* keptBefore = Run_Room;
    New_Room = 0;
    Frame();
    ASSERT_EQ(Current_Room, 0);
    ASSERT_EQ(Run_Room_List[1], keptBefore);
    g_eventRuns.clear();

    ASSERT_TRUE(Command_LoadGame(index));
    ASSERT_TRUE(Check_LoadGameState());
    EXPECT_TRUE(g_eventRuns.empty());
    EXPECT_EQ(Current_Room, 1);
    EXPECT_EQ(Run_Room_List[0], nullptr);  // the running room 0 went with the load
    ASSERT_NE(Run_Room_List[1], nullptr);
    EXPECT_EQ(Run_Room, Run_Room_List[1]);
    EXPECT_FALSE(Run_Room->m_persistent);  // the saved room, not the kept one
    EXPECT_EQ(Run_Room->m_activeCount, 1);
    EXPECT_EQ(Object_Data(0)->m_OwnInstances.m_Count, 1);
}

TEST_F(SaveGame, TheDebuggerHearsOfSavesAndLoadsUnlessTheGameIsARelease) {
    StartTwoRooms();
    static std::vector<std::string> tags;
    g_pDebuggerTagHook = [](const char* tag) { tags.push_back(tag); };
    for (uint8_t release : {0, 1}) {
        SCOPED_TRACE(int(release));
        tags.clear();
        g_DebugBuild = release;
        const int index = SaveToNewBuffer();
        ASSERT_TRUE(Command_LoadGame(index));
        ASSERT_TRUE(Check_LoadGameState());
        const std::vector<std::string> expected =
            release ? std::vector<std::string>{} : std::vector<std::string>{"Save game", "Load game"};
        EXPECT_EQ(tags, expected);
    }
    g_DebugBuild = 0;
    g_pDebuggerTagHook = nullptr;
}

TEST_F(SaveGame, OfTwoLoadsByIndexInOneFrameTheSecondWins) {
    StartTwoRooms();
    Score = 1;
    const int a = SaveToNewBuffer();
    Score = 2;
    const int b = SaveToNewBuffer();
    Score = 0;
    EXPECT_TRUE(Command_LoadGame(a));
    EXPECT_TRUE(Command_LoadGame(b));
    ASSERT_TRUE(Check_LoadGameState());
    EXPECT_EQ(Score, 2);
    EXPECT_FALSE(Check_LoadGameState());
}

TEST_F(SaveGame, TheQueueWarnings) {
    StartTwoRooms();
    ClearOutput();
    EXPECT_FALSE(Command_LoadGame(77));
    EXPECT_EQ(Output(), "WARNING: No buffer available for 77\n");
    ClearOutput();

    EXPECT_FALSE(Command_LoadGame("missing.sav"));
    EXPECT_EQ(Output(), "WARNING: Game load failed,  not found\n");
    ClearOutput();
    EXPECT_FALSE(Command_LoadGame(static_cast<const char*>(nullptr)));
    EXPECT_EQ(Output(), "WARNING: Game load failed, null filename passed\n");
    ClearOutput();

    Score = 1;
    ASSERT_TRUE(Command_SaveGame("one.sav"));
    Score = 3;
    ASSERT_TRUE(Command_SaveGame("two.sav"));
    Score = 0;
    ASSERT_TRUE(Command_LoadGame("one.sav"));
    const std::string ignored = "WARNING: Load game being ignored due to load game already queued\n";
    EXPECT_FALSE(Command_LoadGame("two.sav"));
    EXPECT_EQ(Output(), ignored);
    ClearOutput();
    const int index = SaveToNewBuffer();
    EXPECT_FALSE(Command_LoadGame(index));  // a load by index is ignored too
    EXPECT_EQ(Output(), ignored);
    ASSERT_TRUE(Check_LoadGameState());
    EXPECT_EQ(Score, 1);  // the first file's state
}

TEST_F(SaveGame, NamesOutsideTheSaveAreaAreRefused) {
    StartTwoRooms();
    for (const char* name :
         {"../escape.sav", "/tmp/abs.sav", "a/../../b.sav", "..\\escape.sav", "a\\..\\..\\b.sav", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Command_SaveGame(name));
        EXPECT_FALSE(Command_LoadGame(name));
    }
    struct stat st {};
    EXPECT_NE(stat((m_saveDir + "../escape.sav").c_str(), &st), 0);
}

TEST_F(SaveGame, AFileRoundTripFreesItsBufferAndRunsFromTheFile) {
    StartTwoRooms();
    Score = 64;
    ASSERT_TRUE(Command_SaveGame("slot.sav"));
    Score = 1;
    ASSERT_TRUE(Command_LoadGame("slot.sav"));
    // The file was read into a buffer of the table: find it to see it freed.
    int temp = -1;
    for (int i = 0; i < 64; ++i)
        if (GetIBuffer(i)) temp = i;
    ASSERT_GE(temp, 0);
    ASSERT_TRUE(Check_LoadGameState());
    EXPECT_EQ(Score, 64);
    EXPECT_EQ(GetIBuffer(temp), nullptr);
    EXPECT_EQ(Current_Room, 0);
}

TEST_F(SaveGame, TheRoomChangeCodeForALoadQueuesThePendingName) {
    StartTwoRooms();
    Score = 9;
    ASSERT_TRUE(Command_SaveGame("pending.sav"));
    Score = 0;
    SaveGame_SetLoadName("pending.sav");
    New_Room = -300;
    Frame();  // the change queues the load
    EXPECT_EQ(New_Room, -1);
    EXPECT_EQ(Score, 0);
    Frame();  // the next load check carries it out
    EXPECT_EQ(Score, 9);
}

TEST_F(SaveGame, AFailedFileWriteKeepsThePreviousSave) {
    StartTwoRooms();
    Score = 10;
    ASSERT_TRUE(Command_SaveGame("keep.sav"));
    std::ifstream in(m_saveDir + "keep.sav", std::ios::binary);
    const std::vector<char> before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_FALSE(before.empty());

    // A disk that fills up in the middle of the write.
    LoadSave_SetWriteFunction([](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    });
    Score = 20;
    ClearOutput();
    EXPECT_FALSE(Command_SaveGame("keep.sav"));
    LoadSave_SetWriteFunction(nullptr);
    EXPECT_NE(Output().find("WARNING: Game save failed"), std::string::npos);
    std::ifstream again(m_saveDir + "keep.sav", std::ios::binary);
    const std::vector<char> after((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, before);

    Score = 0;
    ASSERT_TRUE(Command_LoadGame("keep.sav"));
    ASSERT_TRUE(Check_LoadGameState());
    EXPECT_EQ(Score, 10);
}

TEST_F(SaveGame, ADamagedStateIsRefusedAndTheRunningGameIsUnchanged) {
    StartTwoRooms();
    Variable_Global_Declare(100002);  // a declared-global table of 1,000 entries
    Score = 77;
    SetGlobal(5);
    Run_Room->m_pFirstActive->i_x = 321;
    const std::vector<uint8_t> good = Contents(SaveToNewBuffer());
    Score = 78;
    SetGlobal(6);
    Run_Room->m_pFirstActive->i_x = 322;
    const Snapshot before = Snapshot::Take();

    // Cut short anywhere: at the globals, in the global-variable table, the
    // cameras, the rooms and their instances, and the virtual keys.
    std::vector<size_t> cuts;
    for (size_t cut = 0; cut < good.size(); cut += 7) cuts.push_back(cut);
    for (size_t k = 1; k <= 64 && k < good.size(); ++k) cuts.push_back(good.size() - k);
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        const int index = NewBufferWith({good.begin(), good.begin() + long(cut)});
        ASSERT_TRUE(Command_LoadGame(index));
        EXPECT_FALSE(LoadCheck());
        FreeIBuffer(index);
        before.ExpectUnchanged();
        if (HasFatalFailure()) return;
    }
    EXPECT_NE(Output().find("WARNING: Game load failed, the saved state is damaged\n"), std::string::npos);
    // The state whole still loads.
    const int index = NewBufferWith(good);
    ASSERT_TRUE(Command_LoadGame(index));
    EXPECT_TRUE(LoadCheck());
    EXPECT_EQ(Score, 77);
}

// A save of another build of the program (its compiled global count
// differs) is refused with a warning; the game goes on unchanged.
TEST_F(SaveGame, AnotherProgramsSaveIsRefusedWithAWarningAndTheGameGoesOn) {
    StartTwoRooms();
    Score = 40;
    std::vector<uint8_t> bytes = Contents(SaveToNewBuffer());
    // The globals' block, after the header, starts with the compiled count.
    IBuffer header(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(GlobalState_DeSerialise(&header));
    const int at = header.Position();
    int32_t count;
    std::memcpy(&count, bytes.data() + at, 4);
    ASSERT_EQ(count, Variable_Global_CompiledCount());
    const int32_t other = count + 3;
    std::memcpy(bytes.data() + at, &other, 4);
    Score = 41;
    const Snapshot before = Snapshot::Take();
    const int index = NewBufferWith(bytes);
    ASSERT_TRUE(Command_LoadGame(index));
    EXPECT_FALSE(LoadCheck());
    FreeIBuffer(index);
    EXPECT_NE(Output().find("Save game format has changed"), std::string::npos);
    before.ExpectUnchanged();
    EXPECT_EQ(Score, 41);
    EXPECT_NE(Output().find("WARNING: Game load failed, the saved state is damaged\n"), std::string::npos);
}

TEST_F(SaveGame, AHugeCountAnywhereLoadsOrIsRefusedCleanly) {
    StartTwoRooms();
    std::vector<uint8_t> bytes = Contents(SaveToNewBuffer());
    const Snapshot before = Snapshot::Take();
    // Every 4-byte word in turn set to a count no buffer holds: whichever count
    // it hits (table, members, cameras, slots, layers, instances, variables,
    // keys) the load is refused.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        std::vector<uint8_t> damaged = bytes;
        const int32_t huge = 0x7FFFFFF0;
        std::memcpy(damaged.data() + at, &huge, 4);
        const int index = NewBufferWith(damaged);
        ASSERT_TRUE(Command_LoadGame(index));
        const bool loaded = LoadCheck();
        FreeIBuffer(index);
        if (loaded) {
            // A word that is a plain value (a score, a position) may load; put
            // the game back for the next round.
            const int restore = NewBufferWith(bytes);
            ASSERT_TRUE(Command_LoadGame(restore));
            ASSERT_TRUE(LoadCheck());
            FreeIBuffer(restore);
            continue;
        }
        SCOPED_TRACE(at);
        EXPECT_EQ(Current_Room, before.currentRoom);
        EXPECT_EQ(Run_Room->m_activeCount, int(before.instances.size()));
    }
}

}  // namespace

TEST_F(SaveGame, ALoadedRoomOfAnotherSizeRefitsTheWindowRegionAtTheLoadCheck) {
    StartTwoRooms();
    const int displayW = g_DisplayWidth, displayH = g_DisplayHeight;
    g_DisplayWidth = 2000;
    g_DisplayHeight = 2000;
    Run_Room->m_width = 300;
    Run_Room->m_height = 200;
    const int index = SaveToNewBuffer();
    Run_Room->m_width = 500;
    Run_Room->m_height = 400;
    Draw_Room_SetSize();
    int w = 0, h = 0;
    GR_D3D_Get_Region(&w, &h);
    ASSERT_EQ(w, 500);
    ASSERT_TRUE(Command_LoadGame(index));
    ASSERT_TRUE(Check_LoadGameState());
    EXPECT_EQ(Run_Room->m_width, 300);
    GR_D3D_Get_Region(&w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    g_DisplayWidth = displayW;
    g_DisplayHeight = displayH;
}

using namedcall::Call;
using namedcall::IndexOf;
using namedcall::Num;
using namedcall::Str;

// A tilemap's collision-mask sprite, picked by the game, is kept by a saved
// game: after the load the tilemap still reports it, not its tileset's own.
TEST_F(SaveGame, ATilemapKeepsItsCollisionMaskSpriteThroughASaveAndALoad) {
    StartTwoRooms();
    std::vector<uint8_t> chunk = OneTilesetChunk();
    Tileset_Init();
    Tileset_Load(chunk.data() + 8, uint32_t(chunk.size() - 8), chunk.data());
    auto sprite = [](const char* name) {
        auto* s = new CSprite();
        s->m_width = s->m_height = 64;
        return Sprite_Add(s, name);
    };
    const int own = sprite("spr_tiles");
    const int mask = sprite("spr_tiles_mask");
    CTileset* tileset = Tileset_Data(0);
    tileset->sprite_index = own;
    tileset->tile_width = tileset->tile_height = 16;
    tileset->tile_count = 4;

    RValue layer = Call("layer_create", {Num(50), Str("la_tiles")});
    RValue created = Call("layer_tilemap_create", {layer, Num(0), Num(0), Num(0), Num(4), Num(4)});
    const int tilemap = IndexOf(created);
    ASSERT_GE(tilemap, 0);
    ASSERT_EQ(Call("layer_tilemap_set_colmask", {Num(tilemap), Num(mask)}).val, 0);
    const int buffer = CreateBuffer(1024, eBuffer_Format_Grow, 1);
    Call("game_save_buffer", {Num(buffer)});
    // The change after the save is undone by the load.
    Call("layer_tilemap_set_colmask", {Num(tilemap), Num(own)});

    Call("game_load_buffer", {Num(buffer)});
    Frame();  // the frame's load check carries the load out
    RValue loaded = Call("layer_tilemap_get_id", {Str("la_tiles")});
    ASSERT_GE(IndexOf(loaded), 0);
    RValue colmask = Call("layer_tilemap_get_colmask", {loaded});
    EXPECT_EQ(IndexOf(colmask), mask);
    FINALIZE_Tileset();
}
