// Hands the debugger link what it reaches of the run layer: the main loop's
// flags, the frame rate and room speed, the message pump and the restart,
// and the writers of the game structure that walk the world (objects, rooms
// and their instances, UI layers, time lines) and the flex-panel lookup.
#pragma once

void DebuggerLink_Link();

// The error report's way to a connected debugger: the form becomes the
// pending error message and the game waits in the paused loop; false (the
// form is shown as usual) when no debugger is connected.
bool DebuggerLink_ShowError(char* form);

// Starts the debugger link's server when the command line asked for it
// ("-debugger"): on the game's debugger port (the data file's setting, 6502
// by default) or the first free one of the four after it, on 127.0.0.1 only,
// and marks the game as waiting for a debugger. A server that cannot start
// is reported on the console and the game runs without one.
void DebuggerLink_Start();
// The start-up wait: while a debugger is awaited, serves the link until one
// has sent its breakpoints and let the game go on, so that they are in place
// before any game code runs. `abort` (may be null) ends the wait early.
void DebuggerLink_WaitForDebugger();
void DebuggerLink_SetWaitAbort(bool (*abort)());
// Closes the server (the game's end).
void DebuggerLink_Stop();
