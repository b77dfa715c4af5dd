// Feeds one byte string to the synchronous unzip as an archive file, which it
// extracts to disk. Used by the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the bytes as an archive in a private scratch folder, unpacks it into
// a folder beside it and walks what was written; traps when a file lands
// outside that folder or when more is written than the archive can hold.
// Returns the number of files written. The scratch folder is emptied before
// returning.
int FuzzUnzipOnce(const uint8_t* data, size_t size);
