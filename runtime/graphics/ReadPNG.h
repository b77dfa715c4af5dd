// Decoding a PNG held in memory into RGBA pixels.
#pragma once

#include <cstdint>

// Decodes `length` bytes of a PNG into a new buffer of width x height RGBA
// pixels (rows top to bottom, or bottom to top with `flip`); null when the
// bytes are not a PNG it can read. The buffer is released with FreePNGFile.
uint8_t* ReadPNGFile(const void* bytes, int length, int* width, int* height, bool flip);
void FreePNGFile(uint8_t* pixels);
