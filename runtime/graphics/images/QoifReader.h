// The engine's own image format: "fioq" (an operation stream) or "2zoq" (the
// same file compressed with bzip2), decoded to 32-bit RGBA in a zero-filled
// memory-manager block (FreeQOIFFile releases it).
#pragma once

#include <cstdint>

inline constexpr uint32_t kQoifMagic = 0x716F6966;       // "fioq"
inline constexpr uint32_t kQoifBzip2Magic = 0x716F7A32;  // "2zoq"

// Pixels, or null for a bad magic, a damaged stream or one that ends early.
uint8_t* ReadQOIFFile(const void* data, int length, int* width, int* height, bool flag);
// The 16-bit sizes at 4 and 6; false when the data is shorter than they are.
bool ReadQOIFFileHeader(const void* data, int length, int* width, int* height, bool flag);
// Always null.
uint8_t* ReadQOIFFilePreallocated(const void* data, int length, int* width, int* height, uint8_t* buffer, bool flag);
void FreeQOIFFile(void* pixels);
