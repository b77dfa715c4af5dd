// Where code blocks find what they run: the compiled application's record
// (its variables, functions and compiled routines), the data file's bytecode
// entries, and the debug file's line records. Start-up fills these in before
// any code block is made; the core reads them and never owns the memory.
#pragma once

#include <cstdint>

#include "runtime/core/support/Error.h"  // SZVStackTrace

class CInstance;
struct ZVRValue;

struct CompiledVarRef {
    const char* name;
    int32_t slot;  // -1 until bound
};
struct CompiledFuncRef {
    const char* name;
    int32_t id;  // -1 until bound
};
struct CompiledScriptRef {
    const char* name;
    int32_t id;
};
using CompiledScriptFn = ZVRValue& (*)(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
// Every compiled routine, an object event's as well as a script's, has the
// script's type and is called through it: an event is handed a scratch result
// and no arguments and ignores them. A routine of any other type cast into the
// table would be called through a type that is not its own.
struct CompiledCodeEntry {
    const char* name;
    CompiledScriptFn function;
    CompiledScriptRef* reference;  // may be null
};

// The record through which the compiled application hands over its tables.
struct SLLVMVars {
    uint8_t* pWAD;
    uint32_t nWADFileLength;
    int32_t nGlobalVariables;
    int32_t nInstanceVariables;
    int32_t nZVCode;
    CompiledVarRef** ppVars;       // null-terminated
    CompiledFuncRef** ppFuncs;     // null-terminated
    CompiledCodeEntry* pKTLFuncs;  // nZVCode entries
    SZVStackTrace** ppStackTrace;
};

// The compiled application's entry: fills the record with its tables. A
// program hands its own to the runner; a program without compiled code
// hands none, and the registries then come from the data file alone.
using InitLLVMFn = void (*)(SLLVMVars* vars);

// The compiled application's record, or null before binding and without one.
extern SLLVMVars* g_pLLVMVars;

// The data file's code: whether it carries bytecode (g_fCompiledToVM) or
// names compiled routines (g_fZVC), its code entries, and the file's bounds
// that every entry must lie within.
extern bool g_fCompiledToVM;
extern bool g_fZVC;
extern int g_nZVCode;
extern uint8_t** g_ppZVCode;
extern uint8_t* g_pWADBaseAddress;
extern uint8_t* g_pWADEndAddress;
// Code entries carry the longer header with sub-function offsets.
extern bool g_subFunctionsOption;

// Forgets the compiled application and the data file's code (a fresh start).
void Code_ResetSources();

// The debug file as read, and the lookup from a code index to its debug
// record (installed by the debug file's loader; none: no records).
extern uint8_t* g_pDebugFile;
extern uint32_t g_DebugFileSize;
using DebugInfoLookup = const uint8_t* (*)(int codeIndex);
void Code_SetDebugInfoLookup(DebugInfoLookup lookup);
// The debug record of a code index, or null.
const uint8_t* Code_DebugInfo(int codeIndex);
// The debug script text of a code index (bytecode builds), or null.
using DebugScriptLookup = const char* (*)(int codeIndex);
void Code_SetDebugScriptLookup(DebugScriptLookup lookup);
const char* Code_DebugScript(int codeIndex);
