// Feeds one byte string to the ini reader as the text of an ini file.
// Used by the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// Parses the bytes, writes the ini back and parses that again; traps when
// the written text's length differs from the computed one or when a second
// rewrite changes it. Returns the number of sections read.
int FuzzIniOnce(const uint8_t* data, size_t size);
