// Colour conversions.
#include "runtime/core/support/Colour.h"

#include <algorithm>
#include <cmath>

namespace {

inline float Clamp255(float x) { return std::clamp(x, 0.0f, 255.0f); }

// Rounds half up and then clamps, so 0.5 gives floor(128.0) = 128 and a value slightly outside 0
// to 1 still lands in 0 to 255.
inline int Channel(double x) {
    const double r = std::floor(x * 255.0 + 0.5);
    return static_cast<int>(std::clamp(r, 0.0, 255.0));
}

// Treats the three low bytes alike, so it serves both channel orders; the top byte of the result
// is 0. With amount from 0 to 1 each channel stays within 0 to 255. Halfway between 0 and 5 is
// 2.5, which rounds to 2.
inline uint32_t MergeChannels(uint32_t a, uint32_t b, double amount) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double ca = double((a >> shift) & 0xFF);
        const double cb = double((b >> shift) & 0xFF);
        const long v = std::lrint(ca * (1.0 - amount) + cb * amount);  // ties to even
        out |= (uint32_t(v) & 0xFF) << shift;
    }
    return out;
}

}  // namespace

TRGB Color_RGB(int r, int g, int b) { return (uint32_t(r) << 16) | ((uint32_t(g) & 0xFF) << 8) | (uint32_t(b) & 0xFF); }

// Swaps the outer bytes and drops the top one: 0x112233 becomes 0x332211.
uint32_t Color_RGBToColor(TRGB rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }

TRGB Color_ColorToRGB(uint32_t colour) { return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF); }

THSV Color_HSV(float h, float s, float v) { return THSV{Clamp255(h), Clamp255(s), Clamp255(v)}; }

THSV Color_RGBtoHSV(TRGB rgb) {
    const float r = float((rgb >> 16) & 0xFF) / 255.0f;
    const float g = float((rgb >> 8) & 0xFF) / 255.0f;
    const float b = float(rgb & 0xFF) / 255.0f;
    const float mx = std::max({r, g, b});
    const float mn = std::min({r, g, b});
    const float delta = mx - mn;
    float hue = 0.0f, sat = 0.0f;
    // Black has a maximum of 0 and a grey has a delta of 0, so both skip the divisions by them and
    // keep hue 0 and saturation 0.
    if (mx != 0.0f) {
        sat = delta / mx;
        if (sat != 0.0f) {
            if (mx == r)
                hue = 60.0f * (g - b) / delta;
            else if (mx == g)
                hue = 120.0f + 60.0f * (b - r) / delta;
            else
                hue = 240.0f + 60.0f * (r - g) / delta;
            // Reds leaning to blue come out negative: 0xFF0080 gives about -30, turned into 330.
            // Left negative, the clamp below would make it 0, plain red.
            if (hue < 0.0f) hue += 360.0f;
        }
    }
    return THSV{Clamp255(hue * 255.0f / 360.0f), Clamp255(sat * 255.0f), std::min(mx * 255.0f, 255.0f)};
}

THSV Color_ColorToHSV(uint32_t colour) { return Color_RGBtoHSV(Color_ColorToRGB(colour)); }

uint32_t Color_HSVToColor(THSV hsv) {
    const double s = hsv.s / 255.0;
    const double v = hsv.v / 255.0;
    double r, g, b;
    if (s == 0.0) {
        r = g = b = v;
    } else {
        double h = hsv.h * 360.0 / 255.0;
        // Hue 255 is the full circle and wraps to sector 0; any other hue becomes a sector from 0
        // to 5 plus a fraction. Hue 170 is 240 degrees, so i = 4 and f = 0, which at full
        // saturation and value yields pure blue.
        h = h == 360.0 ? 0.0 : h / 60.0;
        const int i = static_cast<int>(h);
        const double f = h - i;
        const double p = (1.0 - s) * v;
        const double q = (1.0 - s * f) * v;
        const double t = (1.0 - s * (1.0 - f)) * v;
        switch (i) {
            case 0:
                r = v, g = t, b = p;
                break;
            case 1:
                r = q, g = v, b = p;
                break;
            case 2:
                r = p, g = v, b = t;
                break;
            case 3:
                r = p, g = q, b = v;
                break;
            case 4:
                r = t, g = p, b = v;
                break;
            default:
                r = v, g = p, b = q;
                break;
        }
    }
    return uint32_t(Channel(r)) | uint32_t(Channel(g)) << 8 | uint32_t(Channel(b)) << 16;
}

TRGB Color_HSVToRGB(THSV hsv) { return Color_ColorToRGB(Color_HSVToColor(hsv)); }

uint32_t Color_Merge(uint32_t c1, uint32_t c2, double amount) { return MergeChannels(c1, c2, amount); }

TRGB Color_MergeRGB(TRGB t1, TRGB t2, double amount) { return MergeChannels(t1, t2, amount); }

// A channel of 255 leaves the other factor unchanged; 0x80 times 0x80 is 16384 / 255, truncated to
// 64.
uint32_t Color_Multiply(uint32_t c1, uint32_t c2) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((c1 >> shift) & 0xFF) * ((c2 >> shift) & 0xFF)) / 255) << shift;
    return out;
}
