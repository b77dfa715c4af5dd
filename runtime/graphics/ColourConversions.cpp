// Colour packing and merging, the in-memory BMP and rotated rectangles.
#include "runtime/graphics/ColourConversions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/ZVRValue.h"

int ConvertAlpha(float alpha) {
    // The test is negated because NaN fails every ordering comparison: alpha <= 0.0f would let it
    // through to the int cast, which is undefined for it.
    if (!(alpha > 0.0f)) return 0;  // NaN included
    if (alpha > 1.0f) alpha = 1.0f;
    return static_cast<int>(alpha * 255.0f);
}

uint32_t GR_D3DColor_Change_Alpha(uint32_t packed, uint32_t alpha) { return (alpha << 24) | (packed & 0xFFFFFFu); }

uint32_t GR_D3DColor_To_Color(uint32_t packed) { return packed; }

// The colour arguments are cut to their low byte, not clamped, so 256 counts as 0. The arguments
// (1, 2, 3, 0xFF) give 0xFF010203.
uint32_t GR_RGBA_To_D3DColor(int c1, int c2, int c3, uint32_t alpha) {
    return (alpha << 24) | ((uint32_t(c1) & 0xFFu) << 16) | ((uint32_t(c2) & 0xFFu) << 8) | (uint32_t(c3) & 0xFFu);
}

uint32_t GR_Color_Merge(uint32_t a, uint32_t b, float t) {
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float xa = float((a >> shift) & 0xFFu);
        const float xb = float((b >> shift) & 0xFFu);
        // With t = 0.5 the bytes 10 and 15 give 12.5, rounded to 12. With t = 2 the bytes 100 and
        // 200 give 300, which is kept as 44.
        const float value = std::nearbyintf(xa * (1.0f - t) + xb * t);
        // t is not clamped: the rounded value is cut to its low 8 bits.
        const uint32_t byte = std::fabs(value) < 9.0e18f ? uint32_t(int64_t(value)) & 0xFFu : 0u;
        result |= byte << shift;
    }
    return result;
}

namespace {

// Written byte by byte, so the order is little-endian on any host and a field may sit at an
// unaligned offset, as the file size does at 2.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}  // namespace

uint8_t* CreateBMP(const uint8_t* pixels, int width, int height, int* outSize, int bytesPerPixel) {
    constexpr int kHeader = 54;
    const bool empty = width <= 0 || height <= 0;
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 and takes 16.
    const int64_t rowSize = empty ? 0 : (int64_t(width) * 3 + 3) / 4 * 4;
    const int64_t imageSize = empty ? 0 : rowSize * height;
    const int64_t fileSize = kHeader + imageSize;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(fileSize), __FILE__, __LINE__, true));
    if (outSize) *outSize = block ? int(fileSize) : 0;
    if (!block) return nullptr;
    block[0] = 'B';
    block[1] = 'M';
    Put32(block + 2, uint32_t(fileSize));
    Put32(block + 10, kHeader);
    Put32(block + 14, 40);
    Put32(block + 18, uint32_t(width));
    Put32(block + 22, uint32_t(height));
    Put16(block + 26, 1);
    Put16(block + 28, 24);
    Put32(block + 34, uint32_t(imageSize));
    if (empty || !pixels) return block;
    uint8_t* out = block + kHeader;
    // A positive height in the header means bottom row first, so the copy starts at the last
    // source row. The output steps by the padded row, the source by width * bytesPerPixel.
    for (int row = height - 1; row >= 0; --row, out += rowSize) {
        const uint8_t* src = pixels + int64_t(row) * width * bytesPerPixel;
        for (int i = 0; i < width; ++i) std::memcpy(out + int64_t(i) * 3, src + int64_t(i) * bytesPerPixel, 3);
    }
    return block;
}

// For a real turn only right and bottom are read; the corners start at (0, 0) whatever left and
// top hold. A rectangle with right 10 and bottom 20, turned 90 degrees about (0, 0), gives about
// (-20, 0, 0, 10).
tagZVRECT RotateRectAroundOrigin(const tagZVRECT& rect, float ox, float oy, float angle) {
    if (std::fabs(double(angle)) <= g_KTLMathEpsilon) return rect;
    const double r = double(angle) * 3.1415927410125732 / 180.0;
    const float c = float(std::cos(r));
    const float s = float(std::sin(r));
    const float xs[4] = {0.0f, rect.right, 0.0f, rect.right};
    const float ys[4] = {0.0f, 0.0f, rect.bottom, rect.bottom};
    tagZVRECT out{};
    for (int i = 0; i < 4; ++i) {
        const float x = ox + (xs[i] - ox) * c - (ys[i] - oy) * s;
        const float y = oy + (xs[i] - ox) * s + (ys[i] - oy) * c;
        if (i == 0) {
            out = tagZVRECT{x, y, x, y};
        } else {
            out.left = std::min(out.left, x);
            out.top = std::min(out.top, y);
            out.right = std::max(out.right, x);
            out.bottom = std::max(out.bottom, y);
        }
    }
    return out;
}
