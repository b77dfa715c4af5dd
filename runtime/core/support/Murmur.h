// MurmurHash3 (x86, 32-bit): the hash of the string-keyed hash maps, which call
// it with seed 0.
#pragma once

#include <cstdint>

uint32_t murmurhash(const void* data, int length, uint32_t seed);
