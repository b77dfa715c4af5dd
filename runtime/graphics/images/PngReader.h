// PNG decoding from memory through libpng: always 8-bit RGBA, rows from the
// top down, optionally halved by the texture scale.
#pragma once

#include <png.h>

#include <cstdint>

// A PNG being read: the input, the size found, libpng's structures and the rows.
struct zvPNGFile {
    uint8_t error = 0;  // 1 when reading failed
    const uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t width = 0;
    int32_t height = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    // The decoded rows; when set before reading the decode goes into it.
    uint8_t* pixels = nullptr;
    uint8_t** rows = nullptr;
    // The read position in data, and whether pixels were allocated here.
    int32_t cursor = 0;
    bool ownsPixels = false;
};

// The record ReadPNGFile keeps until FreePNGFile; null when none is held.
extern zvPNGFile* g_pPNGFile;
// The texture scale (1, 2, 4 ...): decoders that may scale halve by it.
extern int32_t g_TextureScale;

// Decodes the whole image into the record; false (error flag set, message
// printed) on any failure, reading nothing beyond data + length.
bool ReadPNG(zvPNGFile* file);
// Reads the header only (size in the record).
bool ReadPNGHeader(zvPNGFile* file);

// Pixels (owned by g_pPNGFile until FreePNGFile), or null with -1 sizes.
// The held image is answered again only for the same data and length;
// other data releases it and is decoded.
uint8_t* ReadPNGFile(const void* data, int length, int* width, int* height, bool scaleAllowed);
void FreePNGFile();
// As ReadPNGFile, decoding into buffer (width x height x 4 bytes), which stays the caller's.
uint8_t* ReadPNGFilePreallocated(const void* data, int length, int* width, int* height, uint8_t* buffer,
                                 bool scaleAllowed);
// Decodes with the caller's record; the pixels stay in it (FreePNG releases them).
uint8_t* ReadPNGFileCustomContext(zvPNGFile* file, const void* data, int length, int* width, int* height,
                                  bool scaleAllowed);
// Destroys the libpng structures and the row table, and the pixels when asked.
void FreePNG(zvPNGFile* file, bool releasePixels);
// True with the size; false with -1 sizes.
bool ReadPNGFileHeader(const void* data, int length, int* width, int* height, bool flag);

// The size from the header without printing anything; *badSignature tells
// a wrong signature from other failures.
bool ReadPNGSize(const void* data, int length, int* width, int* height, bool* badSignature);

// The image at its own bit depth (16-bit samples kept, in the machine's byte
// order: 8 bytes a pixel), in a new[] block the caller deletes; null on failure.
uint8_t* ReadPNGKeepingDepth(const void* data, int length, int* width, int* height, int* rowBytes, int* bitDepth,
                             bool* badSignature);

// Halves pixels in place while the factor (g_TextureScale) is above 1 and
// both sides are at least 2.
void ApplyTextureScale(uint8_t* pixels, int* width, int* height);
