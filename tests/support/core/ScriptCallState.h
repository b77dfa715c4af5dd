// Test support: the state a call of a built-in or of compiled code needs
// outside a running game, for fixtures and test environments to set up and
// put back: the main thread named, errors raised to the caller rather than
// shown in a window, and a fresh table of variable names.
#pragma once

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"

inline void StartScriptCallState() {
    SetMainThread();
    g_fNoErrorWindow = true;
    Code_Variable_Init(0, 4, 0);
}

// The variable names emptied and the error window allowed again.
inline void StopScriptCallState() {
    Code_Variable_Reset();
    g_fNoErrorWindow = false;
}
