/*
 * Puts the runtime's process-wide state into a known condition around each test, and gives tests a
 * way to load the application and call its built-ins. SetUp resets that state, binds the compiled
 * tables and installs the fixture's clock; a test then calls LoadTovarin before it relies on
 * loaded data, and TearDown unbinds what points into the fixture or the application.
 */
#include "tests/app/harness/AppFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/TovarinApp.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/graphics/Texture.h"
#include "runtime/platform/window/DisplayLink.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Language.h"
#include "runtime/run/startup/Options.h"
#include "runtime/run/startup/Startup.h"
#include "tests/app/harness/TestFolders.h"
#include "tests/support/GameStateReset.h"
#include "tools/packer/Packer.h"

namespace {

void Quiet(const char*) {}

}  // namespace

std::string App_SourceRoot() { return testfolders::SourceRoot(); }

// Read in binary so the bytes reach the packer unchanged; a file that can't be opened gives an
// empty string.
std::string App_Description() {
    std::ifstream in(App_SourceRoot() + "/assets/tovarin.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void AppTest::SetUp() {
    SetMainThread();
    g_fInhibitDefaultOutput = true;
    g_pOutputFunc = Quiet;
    InitConsole_BecomeDebug();
    ResetLoadedGameState();
    Binding_SetCompiledApplication(Tovarin_InitLLVM);
    // Set before Timing_Init, so that time read from there on comes from m_clock.
    Timing_SetClock(&m_clock);
    Timing_Init();
    ResetForAStart();
    g_fInAWindow = false;
}

void AppTest::TearDown() {
    EndGCThread();
    FINALIZE_Runner_Form();
    CommandLine_Reset();
    ResetLoadedGameState();
    Binding_SetCompiledApplication(nullptr);
    // m_clock is destroyed with the fixture, so the runtime must not keep its address.
    Timing_SetClock(nullptr);
    g_pOutputFunc = nullptr;
    g_fInhibitDefaultOutput = false;
}

bool AppTest::LoadTovarin() {
    // Packed once per process (every load packs the same description); each
    // test loads its own copy, as the loader may write into the file it reads.
    static const std::vector<uint8_t> packed = packer::PackGameData(App_Description(), App_SourceRoot() + "/assets");
    m_file = packed;
    g_pLLVMVars = new SLLVMVars{};
    Tovarin_InitLLVM(g_pLLVMVars);
    // Both results are stored before they are combined, so the full load runs even when the header
    // pass returns false.
    const bool header = GetResolution(m_file.data(), uint32_t(m_file.size()));
    const bool full = LoadGameData(m_file.data(), uint32_t(m_file.size()));
    delete g_pLLVMVars;
    g_pLLVMVars = nullptr;
    return header && full;
}

ZVRValue AppTest::CallBuiltin(const char* name, const std::vector<ZVRValue>& args) {
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    // The pointers refer to these copies, which no longer grow once the addresses are taken; the
    // caller's arguments stay untouched.
    std::vector<ZVRValue> copies(args);
    std::vector<ZVRValue*> pointers;
    for (ZVRValue& a : copies) pointers.push_back(&a);
    ZVRValue result;
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, int(pointers.size()), id, pointers.data());
    return result;
}
