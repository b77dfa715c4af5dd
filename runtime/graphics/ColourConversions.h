// Support routines of the drawing layer: packing colours with alpha into the
// words vertices and states carry, merging colours, BMP and PNG images, and rotated rectangles.
#pragma once

#include <cstdint>

// A rectangle as four floats (left, top, right, bottom).
struct tagZVRECT {
    float left;
    float top;
    float right;
    float bottom;
};

// Alpha 0-1 as a byte: clamped, times 255, truncated (0.5 gives 127).
int ConvertAlpha(float alpha);
// (alpha << 24) | (colour & 0xFFFFFF): red in the low byte, alpha on top.
// Inline: every primitive's corners are packed with it.
inline uint32_t GR_Color_To_D3DColor(uint32_t colour, uint32_t alpha) { return (alpha << 24) | (colour & 0xFFFFFFu); }
uint32_t GR_D3DColor_Change_Alpha(uint32_t packed, uint32_t alpha);
// The word unchanged, alpha included.
uint32_t GR_D3DColor_To_Color(uint32_t packed);
// (alpha << 24) | (c1 & 0xFF) << 16 | (c2 & 0xFF) << 8 | (c3 & 0xFF).
uint32_t GR_RGBA_To_D3DColor(int c1, int c2, int c3, uint32_t alpha);
// Each of the low three bytes a * (1 - t) + b * t in floats, rounded half to
// even; the top byte is 0.
uint32_t GR_Color_Merge(uint32_t a, uint32_t b, float t);
// A complete 24-bit BMP file of the pixels in a new memory-manager block (the
// caller frees it); *outSize is its length.
uint8_t* CreateBMP(const uint8_t* pixels, int width, int height, int* outSize, int bytesPerPixel);
// Writes width x height RGBA pixels (rows top to bottom, no padding) as a PNG:
// with a name, to that file of the save area (through a temporary file that
// replaces the old one only once the image is complete); without one, at the
// position of the buffer of that index. True when the image was written whole.
bool WritePNG32(const char* name, const uint8_t* pixels, int width, int height, int bufferIndex);
// The bounding rectangle of (0, 0)-(right, bottom) rotated about (ox, oy) by
// angle degrees; unchanged for an angle within the math epsilon.
tagZVRECT RotateRectAroundOrigin(const tagZVRECT& rect, float ox, float oy, float angle);
