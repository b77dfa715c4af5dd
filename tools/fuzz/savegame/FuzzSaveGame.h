// Feeds one byte string to the saved-game loader of a running game. Used by
// the fuzzer (which starts a small game of its own) and by its corpus test
// (which runs it inside the saved-game tests' game).
#pragma once

#include <cstddef>
#include <cstdint>

// Needs a running game. Saves the game as it is, queues the bytes as a saved
// game and runs the load check. A refused load must leave the room, its
// instances and their positions exactly as they were, and nothing may raise;
// a load that succeeded is undone by loading the save taken first, which must
// succeed. The process stops on any of these faults. Returns 1 when the bytes
// loaded.
int FuzzSaveGameOnce(const uint8_t* data, size_t size);
