// JPEG decoding from memory through libjpeg: 32-bit RGBA pixels in a
// zero-filled memory-manager block (FreeJPEGFile releases it).
#pragma once

#include <cstdint>

struct jpeg_decompress_struct;

// Pixels, or null for input that is damaged, truncated or too large.
uint8_t* ReadJPEGFile(const void* data, int length, int* width, int* height, bool flag);
// True with the output size; false with the outputs untouched.
bool ReadJPEGFileHeader(const void* data, int length, int* width, int* height, bool flag);
// Installs the memory source: the whole input is the buffer from the start,
// and running out of it is an error of the decode.
void jpeg_memory_src(jpeg_decompress_struct* cinfo, const void* data, int length);
void FreeJPEGFile(void* pixels);
