// The code sources, empty until start-up fills them.
#include "runtime/core/code/CodeSources.h"

SLLVMVars* g_pLLVMVars = nullptr;
bool g_fCompiledToVM = false;
bool g_fZVC = false;
int g_nZVCode = 0;
uint8_t** g_ppZVCode = nullptr;
uint8_t* g_pWADBaseAddress = nullptr;
uint8_t* g_pWADEndAddress = nullptr;
bool g_subFunctionsOption = false;
uint8_t* g_pDebugFile = nullptr;
uint32_t g_DebugFileSize = 0;

namespace {
DebugInfoLookup g_debugInfoLookup = nullptr;
DebugScriptLookup g_debugScriptLookup = nullptr;
}  // namespace

void Code_ResetSources() {
    g_pLLVMVars = nullptr;
    g_fZVC = false;
    g_pWADBaseAddress = g_pWADEndAddress = nullptr;
}

void Code_SetDebugInfoLookup(DebugInfoLookup lookup) { g_debugInfoLookup = lookup; }

const uint8_t* Code_DebugInfo(int codeIndex) { return g_debugInfoLookup ? g_debugInfoLookup(codeIndex) : nullptr; }

void Code_SetDebugScriptLookup(DebugScriptLookup lookup) { g_debugScriptLookup = lookup; }

const char* Code_DebugScript(int codeIndex) { return g_debugScriptLookup ? g_debugScriptLookup(codeIndex) : nullptr; }
