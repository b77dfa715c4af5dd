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
