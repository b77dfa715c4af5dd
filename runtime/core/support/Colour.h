// Colour conversions between the engine's colour word (red in the low byte),
// packed RGB (0xRRGGBB) and HSV with every channel in 0-255.
#pragma once

#include <cstdint>

// Packed 0xRRGGBB; only the low 24 bits count.
using TRGB = uint32_t;

struct THSV {
    float h;  // 0-255, 255 standing for 360 degrees
    float s;  // 0-255
    float v;  // 0-255
};

TRGB Color_RGB(int r, int g, int b);
uint32_t Color_RGBToColor(TRGB rgb);
TRGB Color_ColorToRGB(uint32_t colour);
THSV Color_HSV(float h, float s, float v);
THSV Color_RGBtoHSV(TRGB rgb);
THSV Color_ColorToHSV(uint32_t colour);
uint32_t Color_HSVToColor(THSV hsv);
TRGB Color_HSVToRGB(THSV hsv);
// Per channel c1 * (1 - amount) + c2 * amount, rounded half to even.
uint32_t Color_Merge(uint32_t c1, uint32_t c2, double amount);
TRGB Color_MergeRGB(TRGB t1, TRGB t2, double amount);
// Per channel c1 * c2 / 255, truncated.
uint32_t Color_Multiply(uint32_t c1, uint32_t c2);
