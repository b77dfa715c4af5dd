// Encoded images made in the tests: PNG and JPEG through their libraries,
// GIF byte by byte (literal LZW codes), bzip2 through libbz2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct PngDescription {
    int width = 1, height = 1;
    int colourType = 6;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    Bytes rows;                    // packed rows as libpng takes them
    std::vector<uint8_t> palette;  // r, g, b per entry
    Bytes transparency;            // tRNS entries (palette)
};
Bytes EncodePng(const PngDescription& desc);
// 8-bit RGBA pixels as a PNG.
Bytes EncodePngRgba(int width, int height, const Bytes& rgba);

// A JPEG of 1, 3 or 4 components (4: CMYK) at quality 100.
Bytes EncodeJpeg(int width, int height, int components, const Bytes& samples);

struct GifDescription {
    int width = 1, height = 1;       // logical screen
    std::vector<uint8_t> globalMap;  // r, g, b per entry; empty: none
    bool controlBlock = false;
    uint8_t controlFlags = 0;  // bit 0: transparency
    uint8_t transparentIndex = 0;
    int imageLeft = 0, imageTop = 0, imageWidth = -1, imageHeight = -1;  // -1: the screen's
    std::vector<uint8_t> indices;                                        // image width x height
};
Bytes EncodeGif(const GifDescription& desc);

Bytes Bzip2(const Bytes& plain);

// Little-endian helpers for hand-made headers.
void Put16(Bytes& out, uint32_t value);
void Put32(Bytes& out, uint32_t value);
