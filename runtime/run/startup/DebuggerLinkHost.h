// Hands the debugger link what it reaches of the run layer: the main loop's
// flags, the frame rate and room speed, the message pump and the restart.
#pragma once

void DebuggerLink_Link();
