// Feeds one byte string to the controller mapping readers: as one mapping
// string (printed and read back) and as a mapping file. Used by the fuzzer and
// by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the bytes (up to the first zero byte) as one mapping string; when it
// is a mapping, prints it, reads the print back and prints that: the two
// prints must be equal, or the process stops. Then adds the bytes as a file
// of mapping lines to the database and frees it again. Returns 1 when the
// bytes were a mapping string.
int FuzzGamepadOnce(const uint8_t* data, size_t size);
