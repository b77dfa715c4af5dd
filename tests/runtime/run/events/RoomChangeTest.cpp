// Room start and change on packed games: the order of creation events and
// code, persistent instances carried into the next room, a change asked for at start.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/debug/link/DbgServer.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/layers/Camera.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/input/VirtualKeys.h"
#include "runtime/run/loop/GameState.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/run/startup/Options.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "tests/runtime/core/memory/RefusedGrowth.h"
#include "tests/runtime/run/events/EventsFixture.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/builtins/NamedCall.h"
#include "tests/support/core/MadeValues.h"

namespace {

std::string Ev(int type, int number, const char* code = "ktl_Object_ev_Record_0") {
    return R"({"type": )" + std::to_string(type) + R"(, "number": )" + std::to_string(number) + R"(, "code": ")" +
           code + R"("})";
}

TEST_F(EventsTest, FirstRoomRunsCreationEventsThenGameStartRoomCodeAndRoomStart) {
    StartGameFrom(std::string("{") + kEventsCode + R"(, "objects": [{"name": "ob_a", "events": [)" + Ev(14, 0) + "," +
                  Ev(0, 0) + "," + Ev(7, 2) + "," + Ev(7, 4) + R"(]}],
        "rooms": [{"name": "rm_first", "creationCode": "ktl_Object_ev_RoomCode_0", "instances": [
            {"object": "ob_a", "preCreationCode": "ktl_Object_ev_PreCode_0",
             "creationCode": "ktl_Object_ev_CreationCode_0"}]}]})");
    struct Step {
        const char* code;
        int type, number, self;
    };
    const Step expected[] = {
        {"event", 14, 0, 100001}, {"precode", 14, 0, 100001}, {"event", 0, 0, 100001}, {"creationcode", 0, 0, 100001},
        {"event", 7, 2, 100001},  {"roomcode", -2, -1, -1},  // a fresh object, not an instance
        {"event", 7, 4, 100001},
    };
    ASSERT_EQ(g_eventRuns.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < g_eventRuns.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_eventRuns[i].code, expected[i].code);
        EXPECT_EQ(g_eventRuns[i].type, expected[i].type);
        EXPECT_EQ(g_eventRuns[i].number, expected[i].number);
        EXPECT_EQ(g_eventRuns[i].self, expected[i].self);
    }
    EXPECT_EQ(g_eventRuns[1].object, 0);  // pre-creation code runs as the object's
    EXPECT_EQ(g_eventRuns[5].object, -1);
    EXPECT_TRUE(g_GameStarted);
}

const char* kTwoRooms = R"(, "objects": [
      {"name": "ob_keep", "persistent": true, "events": [{"type": 0, "number": 0, "code": "ktl_Object_ev_Record_0"},
                                                         {"type": 7, "number": 4, "code": "ktl_Object_ev_Record_0"}]},
      {"name": "ob_plain", "events": [{"type": 0, "number": 0, "code": "ktl_Object_ev_Record_0"},
                                      {"type": 7, "number": 5, "code": "ktl_Object_ev_Record_0"}]}],
    "rooms": [{"name": "rm_0", "instances": [{"object": "ob_plain"}, {"object": "ob_keep"}]},
              {"name": "rm_1", "instances": [{"object": "ob_plain"}, {"object": "ob_plain"}]}]})";

TEST_F(EventsTest, PersistentInstanceIsFirstInTheNextRoomWithItsState) {
    StartGameFrom(std::string("{") + kEventsCode + kTwoRooms);
    CInstance* keep = CInstance::Find(100002);
    ASSERT_NE(keep, nullptr);
    ASSERT_TRUE(keep->m_InstFlags & INSTANCE_PERSISTENT);
    keep->i_x = 123;
    keep->i_timer[3] = 9;
    New_Room = 1;
    g_eventRuns.clear();
    Frame();
    ASSERT_NE(Run_Room, nullptr);
    EXPECT_EQ(Current_Room, 1);
    EXPECT_EQ(Run_Room->m_pFirstActive, keep);
    EXPECT_EQ(Run_Room->m_activeCount, 3);
    EXPECT_EQ(CInstance::Find(100002), keep);
    EXPECT_EQ(keep->i_x, 123);
    EXPECT_EQ(keep->i_timer[3], 9);
    EXPECT_EQ(CInstance::Find(100001), nullptr);  // the plain instance went with its room
    // Room End in the old room, Create for the new room's own instances only, Room Start for the carried one.
    EXPECT_EQ(SelvesOf(EVENT_OTHER, 5), std::vector<int>{100001});
    EXPECT_EQ(SelvesOf(EVENT_CREATE, 0), (std::vector<int>{100003, 100004}));
    EXPECT_EQ(SelvesOf(EVENT_OTHER, 4), std::vector<int>{100002});

    // Back in the first room (not persistent): built anew, the carried id left out.
    New_Room = 0;
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(Current_Room, 0);
    EXPECT_EQ(Run_Room->m_pFirstActive, keep);
    EXPECT_EQ(SelvesOf(EVENT_CREATE, 0), std::vector<int>{100001});
}

TEST_F(EventsTest, RoomChangeAskedForAtStartIsMadeBeforeTheFirstFrame) {
    Debug_TakeTags();
    StartGameFrom(std::string("{") + kEventsCode + R"(, "objects": [
          {"name": "ob_go", "events": [{"type": 0, "number": 0, "code": "ktl_Object_ev_GoRoom1_0"},
                                       {"type": 7, "number": 2, "code": "ktl_Object_ev_Record_0"},
                                       {"type": 7, "number": 4, "code": "ktl_Object_ev_Record_0"}]},
          {"name": "ob_here", "events": [{"type": 7, "number": 4, "code": "ktl_Object_ev_Record_0"}]}],
        "rooms": [{"name": "rm_0", "creationCode": "ktl_Object_ev_RoomCode_0", "instances": [{"object": "ob_go"}]},
                  {"name": "rm_1", "instances": [{"object": "ob_here"}]}]})");
    EXPECT_EQ(Current_Room, 1);
    EXPECT_EQ(New_Room, -1);
    // Game Start and Room Start reached nobody in the first room; its creation code still ran.
    EXPECT_TRUE(SelvesOf(EVENT_OTHER, 2).empty());
    EXPECT_EQ(SelvesOf(EVENT_OTHER, 4), std::vector<int>{100002});
    bool roomCode = false;
    for (const EventRun& r : g_eventRuns) roomCode |= r.code == "roomcode";
    EXPECT_TRUE(roomCode);
    // The switch made at start is tagged for the debugger like one of a frame.
    std::vector<std::string> switches;
    for (const DebugTag& t : Debug_TakeTags())
        if (t.kind == eTagGameFlow) switches.push_back(t.text);
    EXPECT_EQ(switches, std::vector<std::string>{"Room switch from rm_0 to rm_1"});
}

// Instances that the carry list cannot grow for are not carried, and those
// carried so far stay. (The list used to be cleared and filled past its old
// block.)
TEST_F(EventsTest, TheCarryListTakesNoInstanceItCannotGrowFor) {
    constexpr int kOffered = 10000;  // 80 KB of pointers
    auto fake = [](uintptr_t n) { return reinterpret_cast<CInstance*>(n * 64); };
    FreePersistentLists();
    CRoom* const room = Run_Room;
    Run_Room = nullptr;
    WhileRefusedAbove<kSixtyFourKilobytes>([&] {
        for (int i = 0; i < kOffered; ++i) AddInstanceToPreserveList(fake(uintptr_t(i) + 1));
    });
    Run_Room = room;
    EXPECT_GT(persnumb, 0);
    EXPECT_LT(size_t(persnumb), (size_t(1) << 16) / sizeof(CInstance*)) << "no more than a 64 KB list holds";
    bool intact = true;
    for (int i = 0; i < persnumb; ++i) intact = intact && persinst[i] == fake(uintptr_t(i) + 1);
    EXPECT_TRUE(intact);
    persnumb = 0;  // the fakes are not instances to delete
    FreePersistentLists();
}

TEST_F(EventsTest, RestartDropsPersistentInstancesAndStartsTheFirstRoomAgain) {
    StartGameFrom(std::string("{") + kEventsCode + kTwoRooms);
    CInstance* keep = CInstance::Find(100002);
    keep->i_x = 55;
    New_Room = -200;
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(Current_Room, 0);
    ASSERT_NE(Run_Room, nullptr);
    EXPECT_EQ(Run_Room->m_activeCount, 2);
    // Both instances are made again, the persistent one with its starting state.
    EXPECT_EQ(SelvesOf(EVENT_CREATE, 0), (std::vector<int>{100001, 100002}));
    EXPECT_EQ(CInstance::Find(100002)->i_x, 0);
}

}  // namespace

namespace {

TEST_F(EventsTest, VirtualKeysEndWithTheirRoom) {
    StartGameFrom(std::string("{") + kEventsCode + kTwoRooms);
    SVirtualKeyDef* key = AllocateVirtualKey();
    ASSERT_NE(key, nullptr);
    key->flags = VKEY_FLAG_ACTIVE;
    key->key = 65;
    New_Room = 1;
    Frame();
    ASSERT_EQ(Current_Room, 1);
    for (int i = 0; i < g_NumSoftwareKeys; ++i) EXPECT_EQ(g_pVirtualKeys[i].flags, 0) << i;
}

}  // namespace

namespace {

// Ending the game runs a collection of generation 4.
TEST_F(EventsTest, EndingTheGameCollectsUpToGenerationFour) {
    StartGameFrom(std::string("{") + kEventsCode + kTwoRooms);
    ASSERT_TRUE(g_fGarbageCollection);
    const bool doGC = g_fDoGC;
    g_fDoGC = true;
    g_LastGenCollected = -1;
    const int32_t frame = g_GCframe;
    Run_EndGame();
    g_fDoGC = doGC;
    EXPECT_EQ(g_LastGenCollected, 4);
    EXPECT_EQ(g_GCframe, frame + 1);
}

}  // namespace

namespace {

TEST_F(EventsTest, RoomEndKeepsTheViewCamerasOfAPersistentRoomOnly) {
    StartGameFrom(std::string("{") + kEventsCode + R"(, "objects": [{"name": "ob_a"}],
        "rooms": [{"name": "rm_keep", "persistent": true, "views": [{"width": 320, "height": 240}]},
                  {"name": "rm_plain", "views": [{"width": 200, "height": 100}]}]})");
    ASSERT_NE(Run_Room, nullptr);
    EXPECT_NE(g_CM.m_pScriptInstance, nullptr);  // camera scripts have a self
    const int kept = Run_Room->m_Views[0]->cameraID;
    CCamera* keptCamera = g_CM.GetCamera(kept);
    ASSERT_NE(keptCamera, nullptr);
    EXPECT_TRUE(keptCamera->m_roomClone);
    EXPECT_GE(kept, g_CM.m_firstRuntimeSlot);
    EXPECT_EQ(g_CM.m_roomCameras[1], keptCamera);

    New_Room = 1;
    Frame();
    ASSERT_EQ(Current_Room, 1);
    EXPECT_EQ(g_CM.GetCamera(kept), keptCamera);  // the persistent room keeps it
    EXPECT_TRUE(keptCamera->m_keptByRoom);
    const int plain = Run_Room->m_Views[0]->cameraID;
    ASSERT_NE(g_CM.GetCamera(plain), nullptr);
    EXPECT_EQ(g_CM.GetCamera(plain)->GetViewWidth(), 200.0f);
    EXPECT_NE(g_CM.m_pScriptInstance, nullptr);

    New_Room = 0;
    Frame();
    ASSERT_EQ(Current_Room, 0);
    EXPECT_EQ(Run_Room->m_Views[0]->cameraID, kept);  // resumed with its own clone
    EXPECT_EQ(g_CM.GetCamera(kept), keptCamera);
    EXPECT_EQ(g_CM.m_roomCameras[1], keptCamera);
    // The plain room's clone went with it (its slot may be taken again only by a new camera).
    const CCamera* slot = g_CM.GetCamera(plain);
    EXPECT_TRUE(slot == nullptr || slot->GetViewWidth() != 200.0f);
}

}  // namespace

namespace {

using namedcall::Call;
using namedcall::Num;

// A restart destroys every container the game made. The map of an event
// raised before it and not yet delivered belongs to that event: it stays,
// and the restarted game receives the event whole.
TEST_F(EventsTest, ARestartDestroysTheGamesContainersButNotTheMapOfAnEventToCome) {
    StartGameFrom(std::string("{") + kEventsCode + R"(, "objects": [{"name": "ob_a", "events": [)" +
                  Ev(7, 70, "ktl_Object_ev_Async_0") + R"(]}],
        "rooms": [{"name": "rm", "instances": [{"object": "ob_a"}]}]})");
    struct Made {
        RValue ref;
        int type;  // the ds type number of ds_exists
    };
    const Made made[] = {{Call("ds_map_create", {}), 1},
                         {Call("ds_list_create", {}), 2},
                         {Call("ds_stack_create", {}), 3},
                         {Call("ds_queue_create", {}), 4},
                         {Call("ds_grid_create", {Num(2), Num(2)}), 5},
                         {Call("ds_priority_create", {}), 6}};
    for (const Made& m : made) ASSERT_EQ(Call("ds_exists", {m.ref, Num(m.type)}).val, 1.0) << m.type;
    const DsMapInit entries[] = {{"kept", nullptr, 7}};
    const int eventMap = CreateDsMap(1, entries);
    CreateAsynEventWithDSMap(eventMap, 70);

    Call("game_restart", {});
    g_asyncKeys.clear();
    Frame();  // the pending restart ends the step before its asynchronous pass
    ASSERT_TRUE(g_asyncKeys.empty());
    for (const Made& m : made) EXPECT_EQ(Call("ds_exists", {m.ref, Num(m.type)}).val, 0.0) << m.type;
    EXPECT_NE(GetDsMap(eventMap), nullptr);

    Frame();
    ASSERT_EQ(g_asyncKeys.size(), 1u);
    EXPECT_EQ(g_asyncKeys[0], std::vector<std::string>{"kept"});
}

// A switch made at once (the rollback's state load) is tagged for the
// debugger as the frame's switch is.
TEST_F(EventsTest, AnImmediateRoomSwitchIsTagged) {
    StartGameFrom(std::string("{") + kEventsCode + kTwoRooms);
    Debug_TakeTags();
    SwitchRoom(1);
    EXPECT_EQ(Current_Room, 1);
    const std::vector<DebugTag> tags = Debug_TakeTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].kind, eTagGameFlow);
    EXPECT_EQ(tags[0].text, "Room switch from rm_0 to rm_1");
}

// While the runtime waits for a debugger, the game starts without entering a
// room: the debugger's release enters the first one.
TEST_F(EventsTest, AGameAwaitingTheDebuggerEntersNoRoomAtStart) {
    g_bWaitForDebuggerConnect = true;
    StartGameFrom(std::string("{") + kEventsCode + kTwoRooms);
    g_bWaitForDebuggerConnect = false;
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_TRUE(SelvesOf(EVENT_CREATE, 0).empty());
}

// The game's preparation puts back the draw colour, the cursor and the
// texture interpolation the options give.
TEST_F(EventsTest, ThePreparationResetsTheDrawColourAndTheWindowCursor) {
    const uint32_t initial = g_InitialDrawColor;
    const bool showCursor = option_showcursor;
    g_InitialDrawColor = 0x123456;
    Draw_Color = 0xFFFFFF;
    option_showcursor = false;
    Game_Prepare();
    EXPECT_EQ(Draw_Color, 0x123456u);
    EXPECT_EQ(GR_Window_Get_Cursor(), -1);
    option_showcursor = true;
    Game_Prepare();
    EXPECT_EQ(GR_Window_Get_Cursor(), 0);
    g_InitialDrawColor = initial;
    option_showcursor = showCursor;
}

// At shut-down the carry lists go, and with collection off the carried
// instances with them: nothing else would ever free them.
TEST_F(EventsTest, ShutDownFreesTheCarriedInstancesAndTheirLists) {
    StartGameFrom(std::string("{") + kEventsCode + kTwoRooms);
    const bool collecting = g_fGarbageCollection;
    for (bool collection : {true, false}) {
        GeneratePersistentLists(true);
        ASSERT_EQ(persnumb, 1) << collection;
        CInstance* carried = persinst[0];
        // A game without collection never gave it to the collector's container.
        if (!collection) RemoveGlobalObject(carried);
        g_fGarbageCollection = collection;
        FINALIZE_Run_Main();
        g_fGarbageCollection = collecting;
        EXPECT_EQ(persnumb, 0);
        EXPECT_EQ(persinst, nullptr);
        EXPECT_EQ(persinstlayernames, nullptr);
        if (collection) {
            // Still the collector's: back in the room for the next round.
            EXPECT_NE(carried->m_slot, -1);
            AddInstanceToPreserveList(carried);
            RestorePersistentInstances();
        }
    }
}

// The render states the preparation saved are the ones every game start,
// a restart too, begins with: what the ended game set does not carry over.
TEST_F(EventsTest, ARestartBeginsWithTheRenderStatesThePreparationSaved) {
    StartGameFrom(std::string("{") + kEventsCode + kTwoRooms);
    g_States.SetRenderState(eRS_ZWriteEnable, 0);
    g_States.SaveStates();  // as the preparation does
    g_States.SetRenderState(eRS_ZWriteEnable, 1);
    New_Room = -200;
    Frame();
    EXPECT_EQ(Current_Room, 0);
    EXPECT_EQ(g_States.GetRenderState(eRS_ZWriteEnable), 0u);
    g_States.Reset();
}

}  // namespace

namespace {

using namedcall::Call;
using namedcall::Num;

// The number at a key of a struct value; NaN when the key is missing.
double NumberAt(const RValue& s, const char* key) {
    RValue v = builtincall::Member(s, key);
    const double d = KIND_OF(&v) == KIND_NUMBER ? v.val : std::nan("");
    FREE_RValue(&v);
    return d;
}

// The first code entry of a game belongs to the first stored instance that
// was loaded. An instance added to a stored room has no code of its own: it
// neither reports that instance's code nor runs it when the room starts.
TEST_F(EventsTest, AnInstanceAddedToAStoredRoomHasNoCreationCode) {
    StartGameFrom(std::string("{") + kEventsCode + R"(, "objects": [{"name": "ob_a", "events": [)" + Ev(0, 0) +
                  R"(]}],
        "rooms": [{"name": "rm_first", "instances": [
                      {"object": "ob_a", "creationCode": "ktl_Object_ev_CreationCode_0",
                       "preCreationCode": "ktl_Object_ev_CreationCode_0"}]},
                  {"name": "rm_second"}]})");
    ASSERT_NE(Code_GetEntry(0), nullptr) << "the fixture's first entry must be a real code";
    const int added = namedcall::IndexOf(Call("room_instance_add", {Num(1), Num(10), Num(20), Num(0)}));
    RValue info = Call("room_get_info", {Num(1)});
    RValue instances = builtincall::Member(info, "instances");
    ASSERT_EQ(KIND_OF(&instances), uint32_t(KIND_ARRAY));
    ASSERT_EQ(instances.pRefArray->m_length, 1);
    const RValue& record = instances.pRefArray->m_items[0];
    EXPECT_EQ(NumberAt(record, "creation_code"), -1);
    EXPECT_EQ(NumberAt(record, "pre_creation_code"), -1);
    FREE_RValue(&instances);
    FREE_RValue(&info);

    g_eventRuns.clear();
    New_Room = 1;
    Frame();
    ASSERT_EQ(Current_Room, 1);
    EXPECT_EQ(SelvesOf(EVENT_CREATE, 0), std::vector<int>{added});
    for (const EventRun& r : g_eventRuns) EXPECT_NE(r.code, "creationcode") << "run by " << r.self;
}

// A room assigned from another points at its source's stored instances
// instead of owning a copy: replacing the source (or the room itself, or an
// added room it came from) must leave it the instances it was given.
const char* kAssignRooms = R"(, "objects": [{"name": "ob_a", "events": [{"type": 0, "number": 0,
                                                     "code": "ktl_Object_ev_Record_0"}]}],
    "rooms": [{"name": "rm_start", "instances": [{"object": "ob_a"}]},
              {"name": "rm_a"},
              {"name": "rm_b", "instances": [{"object": "ob_a"}, {"object": "ob_a"}]},
              {"name": "rm_c", "instances": [{"object": "ob_a"}]}]})";
constexpr int kStartRoom = 0, kRoomA = 1, kRoomB = 2, kRoomC = 3;
const std::vector<int> kStartIds{100001}, kRoomBIds{100002, 100003};

void Assign(int destination, int source) { Call("room_assign", {Num(destination), Num(source)}); }
// Stores an instance of ob_a in the room; gives its id.
int StoreInstance(int room) {
    return namedcall::IndexOf(Call("room_instance_add", {Num(room), Num(10), Num(20), Num(0)}));
}

// Takes back, while it lives, the small blocks freed so far and overwrites
// them (a table of a few stored instances, a room's private record), so that
// a room reading a block freed too early reads other data.
class FreedBlocksReused {
public:
    FreedBlocksReused() {
        for (size_t size = kSmallest; size <= kLargest; size += kStep)
            for (int copy = 0; copy < kCopies; ++copy) {
                m_blocks.push_back(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
                std::memset(m_blocks.back(), kFill, size);
            }
    }
    ~FreedBlocksReused() {
        for (void* block : m_blocks) MemoryManager::Free(block);
    }
    FreedBlocksReused(const FreedBlocksReused&) = delete;
    FreedBlocksReused& operator=(const FreedBlocksReused&) = delete;

private:
    static constexpr size_t kSmallest = 16, kLargest = 128, kStep = 8;
    static constexpr int kCopies = 8;
    static constexpr int kFill = 0x5A;
    std::vector<void*> m_blocks;
};

struct AssignCase {
    const char* name;
    int entered;
    // Assigns the rooms and gives the ids whose Create runs when `entered` starts.
    std::vector<int> (*assign)();
};

const AssignCase kAssignCases[] = {
    {"SourceReplacedInTurn", kRoomA,
     [] {
         Assign(kRoomA, kRoomB);
         Assign(kRoomB, kRoomC);
         return kRoomBIds;
     }},
    {"AssignedFromItself", kRoomB,
     [] {
         Assign(kRoomB, kRoomB);
         return kRoomBIds;
     }},
    {"AddedSourceReplaced", kRoomA,
     [] {
         const int added = namedcall::IndexOf(Call("room_add", {}));
         const int id = namedcall::IndexOf(Call("room_instance_add", {Num(added), Num(10), Num(20), Num(0)}));
         Assign(kRoomA, added);
         Assign(added, kRoomC);
         return std::vector<int>{id};
     }},
    // The assign is a copy of the source as it was: what is stored in the
    // source afterwards is not the assigned room's.
    {"InstanceStoredInSourceAfter", kRoomA,
     [] {
         Assign(kRoomA, kRoomB);
         StoreInstance(kRoomB);
         return kRoomBIds;
     }},
    {"SourceClearedAfter", kRoomA,
     [] {
         Assign(kRoomA, kRoomB);
         Call("room_instance_clear", {Num(kRoomB)});
         return kRoomBIds;
     }},
    {"AddedSourceStoresAgain", kRoomA,
     [] {
         const int added = namedcall::IndexOf(Call("room_add", {}));
         const int id = StoreInstance(added);
         Assign(kRoomA, added);
         StoreInstance(added);
         return std::vector<int>{id};
     }},
    // The source itself still gets what is stored in it.
    {"SourceGetsTheInstanceStoredInIt", kRoomB,
     [] {
         Assign(kRoomA, kRoomB);
         const int id = StoreInstance(kRoomB);
         return std::vector<int>{kRoomBIds[0], kRoomBIds[1], id};
     }},
};

class AssignedRooms : public EventsTest, public ::testing::WithParamInterface<AssignCase> {};

TEST_P(AssignedRooms, KeepTheStoredInstancesOfTheirSource) {
    StartGameFrom(std::string("{") + kEventsCode + kAssignRooms);
    const std::vector<int> expected = GetParam().assign();
    g_eventRuns.clear();
    {
        const FreedBlocksReused reused;
        // A table freed too early fails here, before the room is built from it.
        const SRoomStorage* stored = Room_Data(GetParam().entered)->m_pStorage;
        ASSERT_NE(stored, nullptr);
        ASSERT_EQ(stored->count, int64_t(expected.size()));
        New_Room = GetParam().entered;
        Frame();
    }
    ASSERT_EQ(Current_Room, GetParam().entered);
    EXPECT_EQ(SelvesOf(EVENT_CREATE, 0), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AssignedRooms, ::testing::ValuesIn(kAssignCases),
                         [](const ::testing::TestParamInfo<AssignCase>& info) { return std::string(info.param.name); });

// The running room is a copy of its template that points at the template's
// stored instances: replacing the template leaves the copy's intact.
TEST_F(EventsTest, TheRunningRoomKeepsItsStoredInstancesWhenItsTemplateIsReplaced) {
    StartGameFrom(std::string("{") + kEventsCode + kAssignRooms);
    ASSERT_EQ(Current_Room, kStartRoom);
    Assign(kStartRoom, kRoomC);
    const FreedBlocksReused reused;
    ASSERT_NE(Run_Room, nullptr);
    ASSERT_NE(Run_Room->m_pStorage, nullptr);
    ASSERT_EQ(Run_Room->m_pStorage->count, int64_t(kStartIds.size()));
    EXPECT_EQ(Run_Room->m_pStorage->records[0]->id, kStartIds[0]);
}

// Storing into the running room's template, or clearing it, leaves the
// running copy the instances it was built from.
struct TemplateChange {
    const char* name;
    void (*change)();
};

const TemplateChange kTemplateChanges[] = {
    {"InstanceStored", [] { StoreInstance(kStartRoom); }},
    {"Cleared", [] { Call("room_instance_clear", {Num(kStartRoom)}); }},
};

class RunningRoomTemplateChanged : public EventsTest, public ::testing::WithParamInterface<TemplateChange> {};

TEST_P(RunningRoomTemplateChanged, KeepsTheRunningCopysStoredInstances) {
    StartGameFrom(std::string("{") + kEventsCode + kAssignRooms);
    ASSERT_EQ(Current_Room, kStartRoom);
    GetParam().change();
    const FreedBlocksReused reused;
    ASSERT_NE(Run_Room, nullptr);
    ASSERT_NE(Run_Room->m_pStorage, nullptr);
    ASSERT_EQ(Run_Room->m_pStorage->count, int64_t(kStartIds.size()));
    EXPECT_EQ(Run_Room->m_pStorage->records[0]->id, kStartIds[0]);
}

INSTANTIATE_TEST_SUITE_P(Changes, RunningRoomTemplateChanged, ::testing::ValuesIn(kTemplateChanges),
                         [](const ::testing::TestParamInfo<TemplateChange>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

void OutputToStderr(const char* text) { std::fputs(text, stderr); }
void AnnounceShutDown() { std::fputs("shut down\n", stderr); }

void ExitSeven(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc == 1 && ZVIsExceptionStruct(&args[0]))
        std::fprintf(stderr, "handler got: %s\n", RValueStringText(args[0].pObj->FindValue("message")));
    result.val = 7;
    result.kind = KIND_NUMBER;
}

// A script error in the end events at the end of the game is an uncaught
// error like any other: the game's handler (or the framed report) decides
// the exit status and the program shuts down, instead of the error escaping
// the shut-down and aborting the process.
TEST_F(EventsTest, AnErrorInTheEndEventsAtTheEndOfTheGameIsHandledAsAnUncaughtError) {
    struct Case {
        int event;     // Room End (5) or Game End (3)
        bool handler;  // the game has set an unhandled-exception handler
        bool restart;  // the game ends for a restart, in a frame, not at shut-down
        int status;
        const char* output;
    };
    const Case cases[] = {
        {OTHER_ROOM_END, true, false, 7, "handler got: failed in event 7/5\n(.|\n)*shut down\n"},
        {OTHER_GAME_END, false, false, 1, "#{92}\n[^#]*failed in event 7/3\n(.|\n)*#{92}\n(.|\n)*shut down\n"},
        {OTHER_GAME_END, true, true, 7, "handler got: failed in event 7/3\n(.|\n)*shut down\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.event << (c.restart ? " on a restart" : " at shut-down"));
        StartGameFrom(std::string("{") + kEventsCode + R"(, "objects": [{"name": "ob_a", "events": [)" +
                      Ev(EVENT_OTHER, c.event, "ktl_Object_ev_Fail_0") + R"(]}],
            "rooms": [{"name": "rm_0", "instances": [{"object": "ob_a"}]}]})");
        EXPECT_EXIT(
            {
                g_pOutputFunc = OutputToStderr;
                Exception_SetShutdown(AnnounceShutDown);
                if (c.handler) {
                    RValue handler = madevalues::StructOf(JS_SetupFunction(ExitSeven, 1, false));
                    RValue previous = madevalues::Undefined();
                    F_ExceptionUnhandledHandler(previous, nullptr, nullptr, 1, &handler);
                }
                g_failRaises = true;
                if (c.restart) {
                    New_Room = kRoomChangeRestartGame;
                    Frame();
                } else {
                    Run_Running = false;
                    Run_EndGame();
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(c.status), c.output);
        TearDown();
        SetUp();
    }
}

}  // namespace
