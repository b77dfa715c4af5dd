// Shared set-up of the saved-game tests.
#include "tests/runtime/run/savegame/SaveGameFixture.h"

#include <cstdlib>
#include <filesystem>

#include "runtime/core/code/GlobalVariables.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/RValue.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/GlobalVariablesSaved.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/savegame/SaveGame.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

// At file scope because g_pOutputFunc takes a plain function, which cannot carry the fixture; it
// outlives each test, so SetUp empties it.
std::string g_output;
void Capture(const char* text) { g_output += text; }

}  // namespace

void SaveGameTest::SetUp() {
    EventsTest::SetUp();
    // A writable array, since mkdtemp replaces the X's in place; afterwards it holds the new
    // directory's path.
    char pattern[] = "/tmp/kestova-savegame-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    test_env::Set("XDG_DATA_HOME", root.c_str());
    Platform_ResetPrePends();
    m_saveDir = GetSavePrePend();
    g_output.clear();
    g_pOutputFunc = Capture;
}

void SaveGameTest::TearDown() {
    SaveGame_Reset();
    FreeAllBuffers();
    g_pOutputFunc = nullptr;
    EventsTest::TearDown();
    const char* root = std::getenv("XDG_DATA_HOME");
    // True only when the path starts with SetUp's prefix, so remove_all cannot reach a data
    // directory that was set before the test, as when mkdtemp failed.
    if (root && std::string(root).rfind("/tmp/kestova-savegame-", 0) == 0) {
        std::error_code ignored;
        // The error_code overload reports a failed delete without throwing, so the variable is
        // still unset below.
        std::filesystem::remove_all(root, ignored);
    }
    test_env::Unset("XDG_DATA_HOME");
    Platform_ResetPrePends();
}

void SaveGameTest::StartTwoRooms() {
    StartGameFrom(std::string("{") + kEventsCode + R"(, "objects": [
          {"name": "ob_a", "events": [{"type": 0, "number": 0, "code": "ktl_Object_ev_Record_0"},
                                      {"type": 1, "number": 0, "code": "ktl_Object_ev_Record_0"},
                                      {"type": 12, "number": 0, "code": "ktl_Object_ev_Record_0"},
                                      {"type": 7, "number": 5, "code": "ktl_Object_ev_Record_0"}]}],
        "rooms": [{"name": "rm_0", "instances": [{"object": "ob_a", "x": 10}, {"object": "ob_a", "x": 20}]},
                  {"name": "rm_1", "instances": [{"object": "ob_a", "x": 30}]}]})");
    // Starting the game can already run ob_a's recorded events; tests count from an empty list.
    g_eventRuns.clear();
    // An empty declared-global table keeps the saves small (a saved table of
    // no entries empties it).
    IBuffer empty(0, eBuffer_Format_Grow, 1);
    RValue zero{};
    zero.kind = KIND_NUMBER;
    zero.val = 0;
    for (int k = 0; k < 3; ++k) empty.Write(eBuffer_S32, &zero);
    // The three writes leave the position at byte 12; reading must start at 0.
    empty.Seek(0);
    ASSERT_TRUE(Variable_Global_DeSerialise(&empty, true));
}

// Refers to the live text, so a later ClearOutput empties what a caller still holds.
const std::string& SaveGameTest::Output() const { return g_output; }
void SaveGameTest::ClearOutput() { g_output.clear(); }
