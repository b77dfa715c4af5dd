// Feeds one byte string to the high-score reader as a whole "hiscore.dat".
// Used by the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// Loads the bytes into a cleared table and reads every entry back; returns
// the number of entries that are not "<nobody>".
int FuzzHighScoreOnce(const uint8_t* data, size_t size);
