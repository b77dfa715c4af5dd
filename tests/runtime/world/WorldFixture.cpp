// Shared set-up of the world tests and the test compiled application.
#include "tests/runtime/world/WorldFixture.h"

#include "tests/support/GameStateReset.h"

#include <cstring>

#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/layers/Layer.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "tests/support/core/EventEntry.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"

// Gives the world tests event routines that leave a trace, and loads objects and rooms from a data
// file built in memory. Each routine appends a RunRecord to g_runs through Log before it does
// anything else, so the list shows runs in the order they started, nested ones after the one that
// caused them. SetUp empties the trace and installs the code table; a test then calls Load and
// triggers events, and TearDown drops the room and the loaded state.
std::vector<RunRecord> g_runs;
std::function<void(CInstance* self, CInstance* other)> g_onRecord;

namespace {

// Object and event come from the dispatch globals at the moment of the call, so a routine must log
// before it starts another event.
void Log(CInstance* self, int code) {
    g_runs.push_back({Current_Object, Current_Event_Type, Current_Event_Number, self ? self->i_id : -1, code});
}

void Record(CInstance* self, CInstance* other) {
    Log(self, kCodeRecord);
    if (g_onRecord) g_onRecord(self, other);
}
void Record2(CInstance* self, CInstance*) { Log(self, kCodeRecord2); }
void Recurse(CInstance* self, CInstance*) {
    Log(self, kCodeRecurse);
    Perform_Event_Object(self, self, self->i_objectindex, Current_Event_Type, Current_Event_Number, false);
}
void Throw(CInstance* self, CInstance*) {
    Log(self, kCodeThrow);
    // The run is already logged here, so a test can still see it after the error leaves the
    // routine.
    ZVError("thrown by %s", "a handler");
}
void RoomChange(CInstance* self, CInstance*) {
    Log(self, kCodeRoomChange);
    // Only the request is set; Run_Room stays as it is while the event runs.
    New_Room = 1;
}

// An entry's position is its code index, so the order must follow TestCode: Record2 stands last
// because kCodeRecord2 is 4.
CompiledCodeEntry g_code[kCodeCount] = {
    {"ktl_Object_test_Record_0", EventEntry<Record>, nullptr},
    {"ktl_Object_test_Recurse_0", EventEntry<Recurse>, nullptr},
    {"ktl_Object_test_Throw_0", EventEntry<Throw>, nullptr},
    {"ktl_Object_test_RoomChange_0", EventEntry<RoomChange>, nullptr},
    {"ktl_Object_test_Record2_0", EventEntry<Record2>, nullptr},
};
SLLVMVars g_vars{};

}  // namespace

void UseTestCode() { UseCompiledCode(g_vars, g_code); }

void WorldTest::SetUp() {
    g_runs.clear();
    // Registering the built-ins (a test that loads a whole data file) hands
    // the layer manager the built-ins' destroyer; world tests use its own.
    CLayerManager::SetInstanceDestroyer(nullptr);
    g_onRecord = nullptr;
    StartGameStateForTest();
    Current_Object = -1;
    Current_Event_Type = 0;
    Current_Event_Number = 0;
    UseTestCode();
    StartRoomTablesForTest();
}

void WorldTest::TearDown() {
    g_onRecord = nullptr;
    if (Run_Room) {
        CRoom* r = Run_Room;
        // Run_Room and the list slots let go of the room before it is deleted, so none of them is
        // left dangling for the reset below.
        Run_Room = nullptr;
        for (CRoom*& slot : Run_Room_List) slot = slot == r ? nullptr : slot;
        delete r;
    }
    ResetLoadedGameState();
}

void WorldTest::Load(const std::vector<gamedata::ObjectRecord>& objects, const std::vector<gamedata::RoomRecord>& rooms,
                     uint8_t version, const std::function<void(gamedata::GameDataWriter&)>& more) {
    gamedata::GameDataWriter w;
    gamedata::Gen8Header h;
    h.version = version;
    gamedata::WriteGen8(w, h);
    gamedata::WriteObjt(w, objects, version);
    gamedata::WriteRoom(w, rooms);
    // Runs before the string chunk and finish(), while chunks can still be added.
    if (more) more(w);
    w.stringChunk();
    // Kept in the member because the global addresses below point into its bytes; another Load
    // replaces them.
    m_file = w.finish();
    g_pWADBaseAddress = m_file.data();
    g_pWADEndAddress = m_file.data() + m_file.size();
    g_wadVersion = version;
    const auto objt = FindChunk(m_file, "OBJT");
    Object_Init();
    // The pair holds the chunk's offset from the file start, then its size.
    Object_Load(m_file.data() + objt.first, objt.second, m_file.data());
    const auto room = FindChunk(m_file, "ROOM");
    Room_Load(m_file.data() + room.first, room.second, m_file.data());
}

gamedata::ObjectRecord Obj(const std::string& name, int parent, std::vector<gamedata::ObjectEvent> events) {
    gamedata::ObjectRecord r;
    r.name = name;
    r.parent = parent;
    r.events = std::move(events);
    return r;
}
