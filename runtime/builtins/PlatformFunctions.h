// The platform family's registration hooks that the runtime core calls
// (the named constants of this platform).
#pragma once

// Registers this platform's built-in constant names (called while the named
// constants are set up at start-up).
void InitZuvoFunctionConstants();
