// Breakpoints, stepping, restarts and watches of the debugger link, over the
// interpreter's breakpoint table. Conditions and watches come compiled by the
// debugger: bytecode with tables of variable names, function names and string
// constants that are resolved here and patched into a copy of the code.
//
// Invariants: a breakpoint is accepted only on an instruction boundary inside
// the bytecode of a loaded code block (any other address is ignored, so a peer
// cannot write the break word anywhere); every patch lies inside the copied
// code; the condition bytes a breakpoint keeps are owned here and freed when
// it is cleared; g_ppDebugPatchStrings is set only while one condition or
// watch runs.
#pragma once

#include <cstdint>

struct RValue;
class CCode;
class DbgReader;
class DbgWriter;

// Kinds of step request (others behave as kind 1).
inline constexpr int kDbgStepInto = 0;
inline constexpr int kDbgStepOver = 1;
inline constexpr int kDbgStepOut = 2;
inline constexpr const char* kDbgUnableToEvaluate = "Unable to evaluate";
// The value stack of a watch or condition.
inline constexpr int kDbgWatchStackSize = 16384;
// The most value stack a watch's or condition's code may push in all (1 MiB,
// 65,536 values; an expression needs a few dozen): code that could push more
// is not run, a watch's result is then "Unable to evaluate" and a condition
// stops at its breakpoint.
inline constexpr int64_t kDbgCodeStackLimit = int64_t(1) << 20;

extern bool bDebug_GotBreakpoints;
extern bool g_DoLineSingleStep;

// Hands the interpreter the link's entries (tick, paused loop, conditions,
// connected test).
void DbgBreakpoints_InstallHooks(void (*tick)(), void (*messageLoop)(), bool (*connected)(), void (*pauseProfiler)());

// Command 9: the breakpoint list after the 16-byte header. False (and
// nothing changed) when the list runs past the packet.
bool Debug_SetBreakpoints(const uint8_t* packet, int size);
// Sets (taking ownership of `condition`, a new[] block) or clears one.
void Debug_SetBreakPoint(uint8_t* address, bool set, uint32_t length, uint8_t* condition);
void Debug_DeleteALLBreakPoints();
// Whether `address` is an instruction boundary inside a loaded code block.
bool Debug_IsCodeAddress(const uint8_t* address);

// Runs one compiled condition; its value, or 1 when it raised (a failed
// condition stops).
double Debug_ExecuteBreakCondition(const uint8_t* condition, uint32_t size);
// Command 10: reads the watch list, writes the results. False when the list
// runs past the packet.
bool Debug_GetWatches(DbgReader& request, DbgWriter& reply);
// Runs `code` in the context of the stopped frame; errors give the string
// "Unable to evaluate".
void ExecuteDebugScript(const char* text, CCode* code, RValue* result);

// The step command (kind from the packet).
void Debug_DoSingleStep(int kind);
// Line -1, no script, no self, line stepping off.
void Debug_ResetStepState();
void Debug_RestartTarget();
void Debug_RestartedTarget();
void Debug_GetGameStructure(bool paused);

// The kept condition bytes are freed, the table emptied (tests).
void DbgBreakpoints_Reset();
