// Shared set-up of the runner tests and the test compiled application.
#include "tests/runtime/run/RunFixture.h"

#include <memory>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/support/Console.h"
#include "runtime/graphics/Texture.h"
#include "runtime/platform/window/DisplayLink.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Language.h"
#include "runtime/run/startup/Options.h"
#include "runtime/run/startup/Startup.h"
#include "tests/support/GameStateReset.h"

namespace {

// Stands in for a compiled application and a console, so that runner tests can start, load data
// and read the output within one process. TestApp_Set builds records from a test's name lists, and
// InitLLVM hands them to the runner whenever it is called, so tables must be set before the load
// or start that reads them. SetUp installs the capture, binding and fake clock, and TearDown takes
// them out again. All the tables are file statics, emptied for each test by SetUp.
std::string g_output;
void Capture(const char* text) { g_output += text; }

// Storage of the test application's tables (stable addresses).
std::vector<std::string> g_names;
// Each record is allocated on its own, so its address holds while the vector grows; the pointer
// arrays and code entries depend on that.
std::vector<std::unique_ptr<CompiledVarRef>> g_vars;
std::vector<CompiledVarRef*> g_varPtrs;
std::vector<std::unique_ptr<CompiledFuncRef>> g_funcs;
std::vector<CompiledFuncRef*> g_funcPtrs;
std::vector<std::unique_ptr<CompiledScriptRef>> g_refs;
std::vector<CompiledCodeEntry> g_code;
TestAppTables g_tables;

}  // namespace

void TestApp_Set(const TestAppTables& tables) {
    // The copy comes first because the records below keep c_str() pointers into it. The next call
    // invalidates those and any reference got from TestApp_Var, TestApp_Func or TestApp_CodeRef.
    g_tables = tables;
    g_vars.clear();
    g_varPtrs.clear();
    for (const auto& n : g_tables.varNames)
        g_vars.push_back(std::make_unique<CompiledVarRef>(CompiledVarRef{n.c_str(), -1}));
    for (auto& v : g_vars) g_varPtrs.push_back(v.get());
    // A null ends the variable and function arrays, so even an empty list yields one element; the
    // code table is instead counted by nZVCode.
    g_varPtrs.push_back(nullptr);
    g_funcs.clear();
    g_funcPtrs.clear();
    for (const auto& n : g_tables.funcNames)
        g_funcs.push_back(std::make_unique<CompiledFuncRef>(CompiledFuncRef{n.c_str(), -1}));
    for (auto& f : g_funcs) g_funcPtrs.push_back(f.get());
    g_funcPtrs.push_back(nullptr);
    g_refs.clear();
    g_code.clear();
    for (const auto& n : g_tables.codeNames) {
        g_refs.push_back(std::make_unique<CompiledScriptRef>(CompiledScriptRef{n.c_str(), 7}));
        g_code.push_back(CompiledCodeEntry{n.c_str(), nullptr, g_refs.back().get()});
    }
}

CompiledVarRef& TestApp_Var(size_t i) { return *g_vars.at(i); }
CompiledFuncRef& TestApp_Func(size_t i) { return *g_funcs.at(i); }
CompiledScriptRef& TestApp_CodeRef(size_t i) { return *g_refs.at(i); }

namespace {

// The test compiled application.
void InitLLVM(SLLVMVars* vars) {
    // No game data is embedded; LoadBoth passes its file's bytes directly.
    vars->pWAD = nullptr;
    vars->nWADFileLength = 0;
    vars->nGlobalVariables = g_tables.globals;
    vars->nInstanceVariables = g_tables.instances;
    vars->nZVCode = static_cast<int32_t>(g_code.size());
    vars->ppVars = g_varPtrs.empty() ? nullptr : g_varPtrs.data();
    vars->ppFuncs = g_funcPtrs.empty() ? nullptr : g_funcPtrs.data();
    vars->pKTLFuncs = g_code.empty() ? nullptr : g_code.data();
    vars->ppStackTrace = nullptr;
}

}  // namespace

void RunTest::SetUp() {
    g_output.clear();
    g_fInhibitDefaultOutput = true;
    g_pOutputFunc = Capture;
    InitConsole_BecomeDebug();
    Binding_SetCompiledApplication(InitLLVM);
    // The fake clock goes in before Timing_Init, so timing starts from it and not from real time.
    Timing_SetClock(&m_clock);
    Timing_Init();
    ResetForAStart();
    TestApp_Set({});
    g_fInAWindow = false;
}

void RunTest::TearDown() {
    // The collector's thread reads the clock: it stops before the fake clock goes.
    EndGCThread();
    FINALIZE_Runner_Form();
    CommandLine_Reset();
    Binding_SetCompiledApplication(nullptr);
    // m_clock dies with the fixture, so the runner must not keep a pointer to it.
    Timing_SetClock(nullptr);
    g_pOutputFunc = nullptr;
    g_fInhibitDefaultOutput = false;
}

const std::string& RunTest::Output() const { return g_output; }
void RunTest::ClearOutput() { g_output.clear(); }

bool RunTest::LoadBoth(std::vector<uint8_t> file) {
    // Moved into the member first, so the bytes stay valid after the return for whatever the
    // loaders still point at.
    m_file = std::move(file);
    if (m_headerPassDone) FINALIZE_Code_Function();
    m_headerPassDone = true;
    // The binding reads the compiled tables the way start-up hands them over.
    g_pLLVMVars = new SLLVMVars{};
    InitLLVM(g_pLLVMVars);
    uint8_t* p = m_file.empty() ? nullptr : m_file.data();
    const uint32_t n = static_cast<uint32_t>(m_file.size());
    // Both passes run even if the first fails; the result is true only when both succeed.
    const bool header = GetResolution(p, n);
    const bool full = LoadGameData(p, n);
    delete g_pLLVMVars;
    g_pLLVMVars = nullptr;
    return header && full;
}
