// Start-up costs: the header pass, the full pass and the binding of a data file
// with 1,000 variables, 300 built-in references and 900 code entries; the same
// for Tovarin's packed file and tables, and its headless start to a first frame.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/TovarinApp.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/Timing.h"
#include "runtime/driver/ModuleTable.h"
#include "runtime/driver/Runner.h"
#include "runtime/graphics/Texture.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/HttpClient.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Language.h"
#include "runtime/run/startup/Options.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/world/Object.h"
#include "runtime/world/RoomList.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/StartupChunks.h"

namespace {

constexpr int kVariables = 1000;
constexpr int kBuiltins = 300;
constexpr int kCode = 900;

std::deque<std::string> g_names;  // stable texts for the tables and the function table
std::vector<CompiledVarRef> g_vars;
std::vector<CompiledVarRef*> g_varPtrs;
std::vector<CompiledFuncRef> g_funcs;
std::vector<CompiledFuncRef*> g_funcPtrs;
std::vector<CompiledScriptRef> g_refs;
std::vector<CompiledCodeEntry> g_code;
std::vector<uint8_t> g_file;

void Builtin(RValue&, CInstance*, CInstance*, int, RValue*) {}

const char* Name(const std::string& s) {
    g_names.push_back(s);
    return g_names.back().c_str();
}

void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    g_fInhibitDefaultOutput = true;
    std::vector<std::string> builtinNames;
    for (int i = 0; i < kBuiltins; ++i) {
        builtinNames.push_back("bench_builtin_" + std::to_string(i));
        Function_Add(Name(builtinNames.back()), Builtin, -1, false);
    }
    g_vars.reserve(kVariables);
    for (int i = 0; i < kVariables; ++i) g_vars.push_back({Name("var_" + std::to_string(i)), -1});
    for (auto& v : g_vars) g_varPtrs.push_back(&v);
    g_varPtrs.push_back(nullptr);
    g_funcs.reserve(kBuiltins);
    for (int i = 0; i < kBuiltins; ++i) g_funcs.push_back({g_names[static_cast<size_t>(i)].c_str(), -1});
    for (auto& f : g_funcs) g_funcPtrs.push_back(&f);
    g_funcPtrs.push_back(nullptr);
    g_refs.reserve(kCode);
    for (int i = 0; i < kCode; ++i) {
        g_refs.push_back({Name("ktl_Script_s" + std::to_string(i)), -1});
        g_code.push_back({g_refs.back().name, nullptr, &g_refs.back()});
    }

    gamedata::GameDataWriter w;
    gamedata::Gen8Header h;
    h.gameName = "Bench";
    h.roomOrder = {0};
    gamedata::WriteGen8(w, h);
    std::vector<gamedata::VariableRecord> vars;
    for (int i = 0; i < kVariables; ++i) vars.push_back({"var_" + std::to_string(i), -1, i});
    gamedata::WriteVari(w, 0, kVariables, 0, vars);
    gamedata::WriteFunc(w, builtinNames);
    std::vector<gamedata::CodeEntry> code;
    for (int i = 0; i < kCode; ++i) code.push_back({"ktl_Script_s" + std::to_string(i), std::vector<uint8_t>(16, 0)});
    gamedata::WriteCode(w, code);
    w.stringChunk();
    g_file = w.finish();
}

void ResetTables() {
    for (auto& v : g_vars) v.slot = -1;
    for (auto& f : g_funcs) f.id = -1;
}

}  // namespace

namespace {

void InitLLVM(SLLVMVars* v) {
    v->pWAD = nullptr;
    v->nWADFileLength = 0;
    v->nGlobalVariables = kVariables;
    v->nInstanceVariables = kVariables;
    v->nZVCode = kCode;
    v->ppVars = g_varPtrs.data();
    v->ppFuncs = g_funcPtrs.data();
    v->pKTLFuncs = g_code.data();
    v->ppStackTrace = nullptr;
}

}  // namespace

static void BM_HeaderPass(benchmark::State& state) {
    // The program's modules register their built-ins in the header pass.
    ModuleTable_Install();
    Prepare();
    std::vector<uint8_t> file = g_file;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetResolution(file.data(), static_cast<uint32_t>(file.size())));
        GameData_Reset();
    }
}
BENCHMARK(BM_HeaderPass);

static void BM_FullPass(benchmark::State& state) {
    Prepare();
    std::vector<uint8_t> file = g_file;
    SLLVMVars vars{};
    InitLLVM(&vars);
    for (auto _ : state) {
        ResetTables();
        GetResolution(file.data(), static_cast<uint32_t>(file.size()));
        g_pLLVMVars = &vars;
        benchmark::DoNotOptimize(LoadGameData(file.data(), static_cast<uint32_t>(file.size())));
        g_pLLVMVars = nullptr;
        GameData_Reset();
        CLangMan::Clear();
        FINALIZE_Graphics_Texture();
    }
}
BENCHMARK(BM_FullPass)->Unit(benchmark::kMillisecond);

static void BM_Binding(benchmark::State& state) {
    Prepare();
    SLLVMVars vars{};
    InitLLVM(&vars);
    g_pLLVMVars = &vars;
    for (auto _ : state) {
        ResetTables();
        Binding_BeforeChunks();
        Binding_AfterChunks();
    }
    g_pLLVMVars = nullptr;
}
BENCHMARK(BM_Binding)->Unit(benchmark::kMillisecond);

namespace {

std::vector<uint8_t> TovarinFile(benchmark::State& state) {
    std::string error;
    std::vector<uint8_t> file = gamedata::ReadFile(TOVARIN_GAME_FILE, &error);
    if (file.empty()) state.SkipWithError(("cannot read " + std::string(TOVARIN_GAME_FILE) + ": " + error).c_str());
    return file;
}

void Quiet(const char*) {}

// Everything a load of Tovarin's file made, gone again, and the tables the
// header pass fills emptied (outside the timing).
void UnloadTovarin() {
    Room_Free();
    FreeAllObjects();
    Object_Init();
    Code_ResetEntries();
    Code_ResetSources();
    GameData_Reset();
    CLangMan::Clear();
    FINALIZE_Graphics_Texture();
    FINALIZE_Runner_Form();
    FINALIZE_Code_Function();
    Variable_BuiltIn_Clear();
    Code_Variable_Init(0, 0, 0);
    INITIALIZE_Run_Global();
}

// The runtime's console lines stay out of the results.
void QuietConsole() {
    g_fInhibitDefaultOutput = true;
    g_pOutputFunc = Quiet;
}

void UnbindTovarin(SLLVMVars& vars) {
    for (CompiledFuncRef** f = vars.ppFuncs; f && *f; ++f) (*f)->id = -1;
    for (int i = 0; i < vars.nZVCode; ++i)
        if (vars.pKTLFuncs[i].reference) vars.pKTLFuncs[i].reference->id = -1;
}

// A clock on real time whose sleeps return at once: start-up is measured
// without the frame pacing's waits.
class NoWaitClock : public TimingClock {
public:
    int64_t NowMicros() override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count() +
               m_slept;
    }
    void SleepMicros(int64_t micros) override { m_slept += micros > 0 ? micros : 1; }

private:
    int64_t m_slept = 0;
};

}  // namespace

// Tovarin's packed file (objects, rooms, sprites and fonts): the header pass.
static void BM_TovarinHeaderPass(benchmark::State& state) {
    ModuleTable_Install();
    std::string error;
    std::vector<uint8_t> file = gamedata::ReadFile(TOVARIN_GAME_FILE, &error);
    if (file.empty()) {
        state.SkipWithError(("cannot read " + std::string(TOVARIN_GAME_FILE) + ": " + error).c_str());
        return;
    }
    SetMainThread();
    QuietConsole();
    UnloadTovarin();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetResolution(file.data(), static_cast<uint32_t>(file.size())));
        // Each pass registers the built-ins anew.
        state.PauseTiming();
        UnloadTovarin();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TovarinHeaderPass);

// Tovarin's file: the full pass with the application's tables bound.
static void BM_TovarinFullPass(benchmark::State& state) {
    ModuleTable_Install();
    SetMainThread();
    QuietConsole();
    std::vector<uint8_t> file = TovarinFile(state);
    if (file.empty()) return;
    SLLVMVars vars{};
    Tovarin_InitLLVM(&vars);
    UnloadTovarin();
    for (auto _ : state) {
        UnbindTovarin(vars);
        GetResolution(file.data(), static_cast<uint32_t>(file.size()));
        g_pLLVMVars = &vars;
        const bool loaded = LoadGameData(file.data(), static_cast<uint32_t>(file.size()));
        g_pLLVMVars = nullptr;
        state.PauseTiming();
        if (!loaded) state.SkipWithError("Tovarin's file did not load");
        UnloadTovarin();
        state.ResumeTiming();
        if (!loaded) break;
    }
}
BENCHMARK(BM_TovarinFullPass)->Unit(benchmark::kMillisecond);

// Binding Tovarin's compiled tables (built-in references and code entries).
static void BM_TovarinBinding(benchmark::State& state) {
    ModuleTable_Install();
    SLLVMVars vars{};
    Tovarin_InitLLVM(&vars);
    g_pLLVMVars = &vars;
    for (auto _ : state) {
        UnbindTovarin(vars);
        Binding_BeforeChunks();
        Binding_AfterChunks();
    }
    g_pLLVMVars = nullptr;
}
BENCHMARK(BM_TovarinBinding)->Unit(benchmark::kMicrosecond);

namespace {

// One headless start of `tovarin` to the end of its first frame, then its
// end; with `state`, only the start is timed (the caller has paused it).
bool StartToFirstFrame(char** argv, benchmark::State* state) {
    Platform_StoreArguments(4, argv);
    MemoryManager::Free(g_pCommandLine);
    g_pCommandLine = nullptr;
    g_bGetResolution = 1;
    g_GameLoadFailed = false;
    bool running = false;
    if (state) state->ResumeTiming();
    {
        RunnerDriver driver(Tovarin_InitLLVM, 2);
        driver.ApplicationDidFinishLaunching();
        for (int guard = 0; guard < 1000 && driver.Frames() < 1; ++guard)
            if (driver.TimerFunc()) break;
        if (state) state->PauseTiming();
        running = driver.State() == RunnerDriver::kRunning;
        driver.ApplicationShouldTerminate();
        for (int guard = 0; guard < 1000; ++guard)
            if (driver.TimerFunc()) break;
    }
    HttpClient_Shutdown();
    CommandLine_Reset();
    Platform_ResetPrePends();
    Binding_SetCompiledApplication(nullptr);
    return running;
}

}  // namespace

// `tovarin -headless` from launch to the end of its first frame: both passes,
// the binding, the graphics device, the start room and the login room it
// hands over to. The first start in a process also loads the GL driver, once
// per process: that start is left out here (time the program itself for it).
static void BM_TovarinStartToFirstFrame(benchmark::State& state) {
    if (TovarinFile(state).empty()) return;
    ModuleTable_Install();
    SetMainThread();
    QuietConsole();
    NoWaitClock clock;
    TimingClock* previous = Timing_SetClock(&clock);
    // The runs keep to a save area of their own, and their requests (the
    // update check of game start) never leave the process.
    char pattern[] = "/tmp/tovarin-bench-XXXXXX";
    const std::string home = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    HttpClient_SetInterceptor([](const HttpClientRequest&, uint64_t) {});
    static char arg0[] = "tovarin";
    std::string game = TOVARIN_GAME_FILE;
    char* argv[] = {arg0, const_cast<char*>("-game"), game.data(), const_cast<char*>("-headless"), nullptr};
    bool running = StartToFirstFrame(argv, nullptr);
    for (auto _ : state) {
        if (!running) {
            state.SkipWithError("tovarin did not reach its first frame");
            break;
        }
        state.PauseTiming();
        running = StartToFirstFrame(argv, &state);
        state.ResumeTiming();
    }
    HttpClient_SetInterceptor(nullptr);
    Timing_SetClock(previous);
    unsetenv("XDG_DATA_HOME");
    Platform_ResetPrePends();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}
BENCHMARK(BM_TovarinStartToFirstFrame)->Unit(benchmark::kMillisecond);
