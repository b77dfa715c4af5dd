// Feeds one byte string to the buffer's readers of outside data: the zlib
// stream reader, the Base64 decoder and the buffer file header. Used by the
// fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// Returns the number of bytes the zlib stream inflated to (-1 when refused);
// traps when an inflated stream does not survive a second compression.
int FuzzInflateOnce(const uint8_t* data, size_t size);
