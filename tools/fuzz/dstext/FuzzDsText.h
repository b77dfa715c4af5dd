// Feeds one byte string to every container text reader and to the memory
// stream's readers. Used by the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the bytes as a container text into each container kind (with and
// without the legacy flag), writes what was read back out, and reads them as
// a raw stream of nested, compressed and value records. Returns the number
// of texts that were accepted.
int FuzzDsTextOnce(const uint8_t* data, size_t size);
