// GIF decoding from memory through giflib: the first image on the logical
// screen as 32-bit RGBA in a zero-filled memory-manager block (FreeGIFFile
// releases it), optionally with transparent pixels bled from their neighbours.
#pragma once

#include <gif_lib.h>

#include <cstdint>

// Pixels of the logical screen size, or null.
uint8_t* ReadGIFFile(const void* data, int length, int* width, int* height, bool flag, bool bleed);
// True with the logical screen size; false when the input cannot be opened.
bool ReadGIFFileHeader(const void* data, int length, int* width, int* height, bool flag);
// giflib's input function over the reader's cursor: copies count bytes and
// advances when that many remain, else copies nothing and answers 0.
int ReadGifData(GifFileType* gif, GifByteType* destination, int count);
void FreeGIFFile(void* pixels);
