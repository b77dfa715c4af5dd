// Feeds one byte string to the game data reader as a whole data file: the
// header pass, then the full pass. Used by the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// Returns true when the file loaded; damaged input must only return false.
bool FuzzGameDataOnce(const uint8_t* data, size_t size);
