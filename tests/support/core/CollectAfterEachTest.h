// The full collection after each test of a core test program.
#pragma once

// On in every program linking the core's test support; the programs above
// the core turn it off: their fixtures and environments own the world's
// objects (rooms, instances, the global object) and free them themselves.
extern bool g_collectAfterEachTest;
