// Test support: puts the loaded game's global state (rooms, objects, instances,
// code entries, data file, error flags) back as it was before any load; and
// starts a game's run for a test as a compiled game's start would.
#pragma once

#include "runtime/core/code/CodeSources.h"

void ResetLoadedGameState();

// What a start reads, as a fresh process has it: the display link's count,
// the command line, the game data, the languages and options, no textures,
// no form, no built-ins registered (every header pass registers them
// again), an empty variable registry and the run's globals at their start.
void ResetForAStart();

// The state a run starts from: the main thread's, the variable registry made
// (runtime errors raise exceptions once it exists), no error window and no
// default console output, and no error or room change pending.
void StartGameStateForTest();

// The tables a run's rooms start from: no objects, no rooms, the first room
// not created yet, and instance ids from 100000.
void StartRoomTablesForTest();

// Hands the runtime `entries` as the compiled application's code table, as a
// compiled game does at its start; `vars` must outlive the run.
void UseCompiledCode(SLLVMVars& vars, CompiledCodeEntry* entries, int count);
template <int Count>
void UseCompiledCode(SLLVMVars& vars, CompiledCodeEntry (&entries)[Count]) {
    UseCompiledCode(vars, entries, Count);
}
