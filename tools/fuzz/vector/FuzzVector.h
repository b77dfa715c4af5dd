// Feeds one byte string to the vector sprite builders: as an SWF payload and
// as a vector payload of each layout version. Used by the fuzzer and by its
// corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// Builds a fresh sprite from the bytes in every payload form; each build must
// either succeed or refuse the payload leaving the sprite without frames.
// Returns the number of forms that accepted the bytes.
int FuzzVectorOnce(const uint8_t* data, size_t size);
