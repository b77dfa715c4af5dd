// Start-up costs: the header pass, the full pass and the binding of a data file
// with 1,000 variables, 300 built-in references and 900 code entries.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Console.h"
#include "runtime/driver/ModuleTable.h"
#include "runtime/graphics/Texture.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Language.h"
#include "runtime/run/startup/Options.h"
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

// Tovarin's packed file (objects, rooms, sprites and fonts): the header pass.
static void BM_TovarinHeaderPass(benchmark::State& state) {
    ModuleTable_Install();
    std::string error;
    std::vector<uint8_t> file = gamedata::ReadFile(TOVARIN_GAME_FILE, &error);
    if (file.empty()) {
        state.SkipWithError(("cannot read " + std::string(TOVARIN_GAME_FILE) + ": " + error).c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetResolution(file.data(), static_cast<uint32_t>(file.size())));
        GameData_Reset();
    }
}
BENCHMARK(BM_TovarinHeaderPass);
