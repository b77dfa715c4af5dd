// Feeds one byte string to the in-buffer zip reader as an archive.
// Used by the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the bytes as an archive held in a buffer and reads every entry, then
// adds one entry, closes into the buffer and reopens the result; traps when
// the rewritten archive does not hold every old entry plus the new one.
// Returns the number of entries read whole, or -1 when the open failed.
int FuzzZipBuffOnce(const uint8_t* data, size_t size);
