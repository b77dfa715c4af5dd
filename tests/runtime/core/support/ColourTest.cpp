// Colour word, packed RGB and HSV conversions.
#include <gtest/gtest.h>

#include "runtime/core/support/Colour.h"

TEST(Colour, PackingAndSwapping) {
    EXPECT_EQ(Color_RGB(255, 0, 0), 0xFF0000u);
    // The two layouts hold red and blue in opposite bytes. Packed RGB keeps red in bits 16 to 23,
    // while the colour word keeps it in the low byte, so pure red 0xFF0000 becomes 255.
    EXPECT_EQ(Color_RGBToColor(Color_RGB(255, 0, 0)), 255u);
    EXPECT_EQ(Color_RGBToColor(0x123456), 0x563412u);
    // Only the low 24 bits are compared, so this test fixes nothing about the top byte of the
    // result.
    EXPECT_EQ(Color_ColorToRGB(0x563412) & 0xFFFFFF, 0x123456u);
}

TEST(Colour, HsvToColour) {
    struct Case {
        float h, s, v;
        uint32_t colour;
    } cases[] = {
        {0, 255, 255, 0x0000FF},    // red
        {85, 255, 255, 0x00FF00},   // green
        {170, 255, 255, 0xFF0000},  // blue
        {255, 255, 255, 0x0000FF},  // hue 360 is red again
        {0, 0, 128, 0x808080},      // no saturation: grey
        {0, 255, 0, 0x000000},
    };
    // Hue uses a 0 to 255 scale for the full turn, like saturation and value. 85 is therefore 120
    // degrees (85 * 360 / 255) and 170 is 240 degrees.
    for (const Case& c : cases) EXPECT_EQ(Color_HSVToColor(THSV{c.h, c.s, c.v}), c.colour) << c.h;
    EXPECT_EQ(Color_HSVToRGB(THSV{0, 255, 255}), 0xFF0000u);
}

TEST(Colour, RgbToHsvRoundTrips) {
    const THSV red = Color_ColorToHSV(0x0000FF);
    EXPECT_FLOAT_EQ(red.h, 0);
    EXPECT_FLOAT_EQ(red.s, 255);
    EXPECT_FLOAT_EQ(red.v, 255);
    const THSV green = Color_ColorToHSV(0x00FF00);
    EXPECT_FLOAT_EQ(green.h, 85);
    const THSV magenta = Color_ColorToHSV(0xFF00FF);  // negative hue wraps
    // Magenta lies at -60 degrees measured from red. Adding a full turn gives 300 degrees, which
    // is 212.5 on the 255 scale.
    EXPECT_FLOAT_EQ(magenta.h, 300.0f * 255.0f / 360.0f);
    const THSV black = Color_ColorToHSV(0);
    EXPECT_FLOAT_EQ(black.s, 0);
    EXPECT_FLOAT_EQ(black.h, 0);
    for (uint32_t c : {0x336699u, 0x10E0A0u, 0xFFFFFFu, 0x7F7F00u}) EXPECT_EQ(Color_HSVToColor(Color_ColorToHSV(c)), c);
}

TEST(Colour, ClampedHsv) {
    // Out-of-range parts are clamped, not wrapped: hue -4 becomes 0 and saturation 300 becomes
    // 255.
    const THSV hsv = Color_HSV(-4, 300, 128);
    EXPECT_FLOAT_EQ(hsv.h, 0);
    EXPECT_FLOAT_EQ(hsv.s, 255);
    EXPECT_FLOAT_EQ(hsv.v, 128);
}

TEST(Colour, MergeAndMultiply) {
    EXPECT_EQ(Color_Merge(0x000000, 0xFFFFFF, 0.5), 0x808080u);  // 127.5 goes to the even 128
    EXPECT_EQ(Color_Merge(0x000001, 0x000002, 0.5), 0x000002u);  // 1.5 -> 2
    EXPECT_EQ(Color_Merge(0x000002, 0x000003, 0.5), 0x000002u);  // 2.5 -> 2
    EXPECT_EQ(Color_Merge(0x0000FF, 0xFF0000, 0.0), 0x0000FFu);
    EXPECT_EQ(Color_Merge(0x0000FF, 0xFF0000, 1.0), 0xFF0000u);
    // A quarter of 255 is 63.75, which rounds up to 64, or 0x40, in each channel.
    EXPECT_EQ(Color_MergeRGB(0x000000, 0xFFFFFF, 0.25), 0x404040u);
    EXPECT_EQ(Color_Multiply(0xFFFFFF, 0x336699), 0x336699u);
    EXPECT_EQ(Color_Multiply(0x808080, 0x808080), 0x404040u);  // 128*128/255 = 64.25 -> 64
}
