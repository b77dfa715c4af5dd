// Process-wide switches that the core obeys: set from the command line at
// start-up, read everywhere after. They keep their defaults until then.
#pragma once

// No window: nothing is shown, errors go to the log only.
extern bool g_fHeadless;
// Errors are never shown in a window.
extern bool g_fNoErrorWindow;
// The garbage collector runs (switched off by "-nogc").
extern bool g_fDoGC;
// The game file named on the command line, or null.
extern char* g_pGameName;
