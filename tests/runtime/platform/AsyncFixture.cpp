// The asynchronous-event game of the platform tests.
#include "tests/runtime/platform/AsyncFixture.h"

#include <chrono>
#include <cstdio>
#include <thread>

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
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tests/support/GameStateReset.h"
#include "tests/support/core/EventEntry.h"
#include "tools/packer/Packer.h"

// Starts a packed one-object game and records what its asynchronous events see. SetUp registers
// the handler, loads the packed data and starts the game; FramesUntil then runs frames, in which
// Async appends to this global list. The records are text copies, so tests can read them after the
// runtime has freed the maps. CompletionsOf and ProgressOf pick the records of one request out of
// the list.
std::vector<SeenEvent> g_seenEvents;

namespace {

std::string Text(const RValue* v) {
    if (KIND_OF(v) == KIND_STRING) return RValueStringText(v);
    char b[64];
    // Whole numbers print without a decimal point, so an id of 3 becomes "3" and matches
    // std::to_string(3) in the filters below.
    std::snprintf(b, sizeof b, "%.17g", REAL_RValue(v));
    return b;
}

std::map<std::string, std::string> Entries(CDS_Map* map, std::vector<std::string>* keys) {
    std::map<std::string, std::string> out;
    // Callers pass the result of GetDsMap straight in, so an index without a map gives no entries.
    if (!map) return out;
    for (int i = 0; i < map->Size(); ++i) {
        // The std::map sorts its keys; the separate list is what keeps the order of the source
        // map.
        const std::string k = Text(map->KeyAt(i));
        if (keys) keys->push_back(k);
        out[k] = Text(map->ValueAt(i));
    }
    return out;
}

void Async(CInstance*, CInstance*) {
    SeenEvent e;
    e.number = Current_Event_Number;
    e.values = Entries(GetDsMap(g_HTTP_AsyncLoad), &e.keys);
    // The entry holds the index of a second map as text. That map is freed with its request
    // record, so it has to be copied during the event.
    if (e.values.count("response_headers"))
        e.responseHeaders = Entries(GetDsMap(std::stoi(e.values["response_headers"])), nullptr);
    g_seenEvents.push_back(e);
}

CompiledCodeEntry g_code[] = {{"ktl_Object_ev_Async_0", EventEntry<Async>, nullptr}};
SLLVMVars g_vars{};

// The "code" strings must equal the name in g_code. One handler serves 60, 62 and 70 and tells
// them apart by Current_Event_Number; an event with another number, such as 65, leaves no record.
const char* kGame = R"({"code": ["ktl_Object_ev_Async_0"],
  "objects": [{"name": "ob_async", "events": [
      {"type": 7, "number": 60, "code": "ktl_Object_ev_Async_0"},
      {"type": 7, "number": 62, "code": "ktl_Object_ev_Async_0"},
      {"type": 7, "number": 70, "code": "ktl_Object_ev_Async_0"}]}],
  "rooms": [{"name": "rm", "instances": [{"object": "ob_async"}]}]})";

}  // namespace

void AsyncGame::SetUp() {
    // The list is global and would otherwise still hold the events of the previous test.
    g_seenEvents.clear();
    StartGameStateForTest();
    UseCompiledCode(g_vars, g_code);
    IO_Init();
    StartRoomTablesForTest();
    m_file = packer::PackGameData(kGame);
    FINALIZE_Code_Function();
    // A failed assertion leaves SetUp at once, so Run_Start never runs on data that did not load.
    // GoogleTest then skips the test body but still calls TearDown.
    ASSERT_TRUE(GetResolution(m_file.data(), uint32_t(m_file.size())));
    ASSERT_TRUE(LoadGameData(m_file.data(), uint32_t(m_file.size())));
    Run_Start();
}

void AsyncGame::TearDown() {
    Run_EndGame();
    Run_Running = false;
    Http_FreeAll();
    AsyncMethods_Clear();
    DsMap_FreeAll();
    ResetLoadedGameState();
    FINALIZE_Code_Function();
}

bool AsyncGame::FramesUntil(const std::function<bool()>& done) {
    // The steady clock keeps the limit independent of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        // The frame comes before the check, so at least one frame runs even if the condition
        // already holds.
        SingleStep();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The test for "http_status" comes before at("id"), which throws when the key is absent. Results
// keep the order of arrival.
std::vector<SeenEvent> AsyncGame::CompletionsOf(int id) const {
    std::vector<SeenEvent> out;
    for (const SeenEvent& e : g_seenEvents)
        if (e.number == 62 && e.values.count("http_status") && e.values.at("id") == std::to_string(id))
            out.push_back(e);
    return out;
}

// An event with both "sizeDownloaded" and "http_status" counts as a completion, so no event
// appears in both lists.
std::vector<SeenEvent> AsyncGame::ProgressOf(int id) const {
    std::vector<SeenEvent> out;
    for (const SeenEvent& e : g_seenEvents)
        if (e.number == 62 && e.values.count("sizeDownloaded") && !e.values.count("http_status") &&
            e.values.at("id") == std::to_string(id))
            out.push_back(e);
    return out;
}
