// Shared set-up of the event-loop tests and the test compiled application.
#include "tests/runtime/run/events/EventsFixture.h"

#include "tests/support/GameStateReset.h"

#include "runtime/builtins/variables/BuiltinInstanceVariables.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/input/Input.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "tests/support/core/EventEntry.h"
#include "tools/packer/Packer.h"

// Supplies recording event routines to a headless game and lets tests read back what ran. A game's
// JSON names its routines through kEventsCode, g_code binds those names to the functions here, and
// each function logs to g_eventRuns before doing its own work. StartGameFrom must follow SetUp,
// which installs the table, and Frame then steps the started game. The records are globals that
// grow until SetUp or a test clears them, so a test that wants one frame's events clears
// g_eventRuns just before it.
std::vector<EventRun> g_eventRuns;
std::vector<int> g_asyncLoads;
std::vector<std::vector<std::string>> g_asyncKeys;
std::vector<int> g_eventData;
bool g_failRaises = false;

namespace {

// Copies the Current_* globals at the moment of the call, so it has to run inside the event being
// recorded. A null self, or one of another kind than instance, is stored as -1; the null test
// comes first because m_kind is read through the pointer.
void Log(CInstance* self, const char* code) {
    const bool instance = self && self->m_kind == OBJECT_KIND_INSTANCE;
    g_eventRuns.push_back({code, Current_Object, Current_Event_Type, Current_Event_Number, instance ? self->i_id : -1});
}

void Record(CInstance* self, CInstance*) { Log(self, "event"); }
void PreCode(CInstance* self, CInstance*) { Log(self, "precode"); }
void CreationCode(CInstance* self, CInstance*) { Log(self, "creationcode"); }
void RoomCode(CInstance* self, CInstance*) { Log(self, "roomcode"); }
void GoRoom1(CInstance* self, CInstance*) {
    Log(self, "goroom1");
    // Only requests the change; the room is switched later by the frame's own check, so the rest
    // of the event still runs in the old room.
    New_Room = 1;
}
// Needs a real instance: unlike Log, it writes through self without a null test.
void MoveRight(CInstance* self, CInstance*) {
    Log(self, "move");
    self->i_x += 10;
}
void Async(CInstance* self, CInstance*) {
    Log(self, "async");
    g_asyncLoads.push_back(g_HTTP_AsyncLoad);
    std::vector<std::string> keys;
    if (CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad))
        for (int i = 0; i < map->Size(); ++i) keys.push_back(RValueStringText(map->KeyAt(i)));
    // Pushed even when no map was found, as an empty list, so that g_asyncKeys[i] belongs to
    // g_asyncLoads[i].
    g_asyncKeys.push_back(keys);
}

void EventData(CInstance* self, CInstance*) {
    Log(self, "eventdata");
    g_eventData.push_back(g_EventDataMap);
}

void Fail(CInstance* self, CInstance*) {
    // Logged before the error is raised, so the run is on record even if ZVError does not return.
    Log(self, "fail");
    if (g_failRaises) ZVError("failed in event %d/%d", Current_Event_Type, Current_Event_Number);
}

// Each name here also stands in kEventsCode; a new routine needs an entry in both before a game's
// events can use it.
CompiledCodeEntry g_code[] = {
    {"ktl_Object_ev_Record_0", EventEntry<Record>, nullptr},
    {"ktl_Object_ev_PreCode_0", EventEntry<PreCode>, nullptr},
    {"ktl_Object_ev_CreationCode_0", EventEntry<CreationCode>, nullptr},
    {"ktl_Object_ev_RoomCode_0", EventEntry<RoomCode>, nullptr},
    {"ktl_Object_ev_GoRoom1_0", EventEntry<GoRoom1>, nullptr},
    {"ktl_Object_ev_MoveRight_0", EventEntry<MoveRight>, nullptr},
    {"ktl_Object_ev_Async_0", EventEntry<Async>, nullptr},
    {"ktl_Object_ev_EventData_0", EventEntry<EventData>, nullptr},
    {"ktl_Object_ev_Fail_0", EventEntry<Fail>, nullptr},
};
constexpr int kCodeCount = int(sizeof g_code / sizeof g_code[0]);
SLLVMVars g_vars{};

}  // namespace

const char* const kEventsCode =
    R"("code": ["ktl_Object_ev_Record_0", "ktl_Object_ev_PreCode_0", "ktl_Object_ev_CreationCode_0",
                "ktl_Object_ev_RoomCode_0", "ktl_Object_ev_GoRoom1_0", "ktl_Object_ev_MoveRight_0",
                "ktl_Object_ev_Async_0", "ktl_Object_ev_EventData_0", "ktl_Object_ev_Fail_0"])";

void EventsTest::SetUp() {
    g_eventRuns.clear();
    g_asyncLoads.clear();
    g_asyncKeys.clear();
    g_eventData.clear();
    g_failRaises = false;
    StartGameStateForTest();
    Current_Object = -1;
    Current_Event_Type = 0;
    Current_Event_Number = 0;
    UseCompiledCode(g_vars, g_code);
    IO_Init();
    StartRoomTablesForTest();
    // A step shows its picture as a frame would; the tests' steps must not
    // wait for vertical blanks on clocks that only they move.
    g_SyncInterval = 0;
}

void EventsTest::TearDown() {
    g_SyncInterval = 1;
    // Ends the game while its data and maps still exist, since the end events run game code that
    // may read them.
    Run_EndGame();
    Run_Running = false;
    Http_FreeAll();
    AsyncMethods_Clear();
    DsMap_FreeAll();
    ResetLoadedGameState();
    // The fixture owns the data file and frees it with the test: what the
    // header and the loaded chunks point into it (the display name, the
    // tags, the room order, ...) goes back to no game, as at the program's
    // end, so that a later test never reads the freed file.
    GameData_Reset();
}

void EventsTest::StartGameFrom(const std::string& json) {
    m_file = packer::PackGameData(json);
    // The header pass registers every built-in again.
    FINALIZE_Code_Function();
    // A failed ASSERT leaves only this function: Run_Start is skipped, but the calling test
    // carries on.
    ASSERT_TRUE(GetResolution(m_file.data(), uint32_t(m_file.size())));
    ASSERT_TRUE(LoadGameData(m_file.data(), uint32_t(m_file.size())));
    Run_Start();
}

void EventsTest::Frame() { SingleStep(); }

// Matches on type and number alone, whatever the routine or object. With alarm 0 run by 100001 and
// then 100002, SelvesOf(2, 0) gives {100001, 100002}; an instance that ran twice appears twice.
std::vector<int> EventsTest::SelvesOf(int type, int number) const {
    std::vector<int> out;
    for (const EventRun& r : g_eventRuns)
        if (r.type == type && r.number == number) out.push_back(r.self);
    return out;
}
