// Feeds one byte string to the PVR texture reader as a whole file. Used by
// the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the bytes as a PVR file; returns the number of pixels decoded.
size_t FuzzPVROnce(const uint8_t* data, size_t size);
