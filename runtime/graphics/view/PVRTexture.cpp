// Compressed PVR textures: the version 2 header and our own PVRTC decoder.
#include "runtime/graphics/opengl/GLHeaders.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/view/OpenGLUtility.h"

namespace {

// The smallest header accepted. It covers the four tag bytes at 44 to 47, so the length must be
// checked before the tag is read.
constexpr uint32_t kHeaderSize = 52;
constexpr uint32_t kTagOffset = 44;

// Little-endian whatever the host's order, and p may have any alignment. The casts come before the
// shifts so that a high top byte never reaches an int's sign bit.
uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// A block's two colours: red, green and blue on 5 bits, alpha on 4.
struct Colour {
    int r, g, b, a;
};

// Reads the upper half of the colour word, whose top bit picks the opaque layout. Otherwise 4-bit
// channels widen to 5 by repeating their top bit (15 gives 31, 8 gives 17), and alpha reaches 14
// at most, so only opaque colours have 15.
Colour ColourB(uint32_t word) {
    if (word & 0x80000000u) return {int(word >> 26) & 31, int(word >> 21) & 31, int(word >> 16) & 31, 15};
    const int a = int(word >> 28) & 7, r = int(word >> 24) & 15, g = int(word >> 20) & 15, b = int(word >> 16) & 15;
    return {(r << 1) | (r >> 3), (g << 1) | (g >> 3), (b << 1) | (b >> 3), a << 1};
}

// The lower half. Blue has one bit less than in ColourB because bit 0 is not colour: DecodePVRTC
// reads it as the block's modulation mode.
Colour ColourA(uint32_t word) {
    if (word & 0x8000u) {
        const int b = int(word >> 1) & 15;
        return {int(word >> 10) & 31, int(word >> 5) & 31, (b << 1) | (b >> 3), 15};
    }
    const int a = int(word >> 12) & 7, r = int(word >> 8) & 15, g = int(word >> 4) & 15, b = int(word >> 1) & 7;
    return {(r << 1) | (r >> 3), (g << 1) | (g >> 3), (b << 2) | (b >> 1), a << 1};
}

// The position of block (x, y) in the data: its coordinates' bits interleaved
// (y in the lower bit) as far as the smaller dimension goes, the rest of the
// larger one above them.
uint32_t Twiddle(uint32_t blocksX, uint32_t blocksY, uint32_t x, uint32_t y) {
    const uint32_t minDimension = blocksX < blocksY ? blocksX : blocksY;
    // With equal dimensions this is y, which the shift below reduces to 0, so nothing is added.
    uint32_t rest = blocksY < blocksX ? x : y;
    uint32_t result = 0, src = 1, dst = 1, shift = 0;
    while (src < minDimension) {
        if (y & src) result |= dst;
        if (x & src) result |= dst << 1;
        src <<= 1;
        dst <<= 2;
        ++shift;
    }
    // The low bits are already interleaved. For 8x4 blocks, (5, 2) interleaves to 6, the rest is 5
    // >> 2 = 1, and the result is 6 + (1 << 4) = 22.
    rest >>= shift;
    return result | (rest << (2 * shift));
}

// The % operator keeps the sign, so -1 of 4 needs the added n to become 3.
int Wrap(int v, int n) { return ((v % n) + n) % n; }

}  // namespace

// At least two blocks count each way: a 4x4 image at four bits per pixel still takes 2x2 blocks,
// 32 bytes.
size_t PVRTCDataSize(int width, int height, bool twoBitsPerPixel) {
    if (width <= 0 || height <= 0) return 0;
    const int bw = twoBitsPerPixel ? 8 : 4;
    const size_t blocksX = size_t(width < 2 * bw ? 2 * bw : width) / size_t(bw);
    const size_t blocksY = size_t(height < 8 ? 8 : height) / 4;
    return blocksX * blocksY * 8;
}

// No length is passed: the caller guarantees PVRTCDataSize bytes in data and width * height * 4 in
// rgba.
bool DecodePVRTC(const uint8_t* data, int width, int height, bool twoBitsPerPixel, uint8_t* rgba) {
    if (!data || !rgba || !PowerOfTwo(width) || !PowerOfTwo(height)) return false;
    const int bw = twoBitsPerPixel ? 8 : 4, bh = 4;
    const int blocksX = (width < 2 * bw ? 2 * bw : width) / bw;
    const int blocksY = (height < 8 ? 8 : height) / bh;
    // Wrapping makes edge pixels blend with the opposite edge and keeps each read inside the data.
    auto block = [&](int x, int y, uint32_t& modulation, uint32_t& colour) {
        const uint8_t* p = data + 8 * size_t(Twiddle(uint32_t(blocksX), uint32_t(blocksY), uint32_t(Wrap(x, blocksX)),
                                                     uint32_t(Wrap(y, blocksY))));
        modulation = Word(p);
        colour = Word(p + 4);
    };
    static const int kWeights[4] = {0, 3, 5, 8};
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            // The two colours, interpolated from the four nearest block centres.
            const int x = px - bw / 2, y = py - bh / 2;
            // Rounds down, also below zero: for px = 0 and bw = 4, x is -2, bx is -1 and fx is 2.
            // Plain division would give bx = 0 and a negative weight.
            const int bx = (x >= 0 ? x : x - bw + 1) / bw, by = (y >= 0 ? y : y - bh + 1) / bh;
            const int fx = x - bx * bw, fy = y - by * bh;
            // The weights add up to bw * bh, which the scaling to 8 bits divides out again.
            const int weights[4] = {(bw - fx) * (bh - fy), fx * (bh - fy), (bw - fx) * fy, fx * fy};
            const int corners[4][2] = {{bx, by}, {bx + 1, by}, {bx, by + 1}, {bx + 1, by + 1}};
            int sumA[4] = {}, sumB[4] = {};
            for (int c = 0; c < 4; ++c) {
                uint32_t mod = 0, col = 0;
                block(corners[c][0], corners[c][1], mod, col);
                const Colour a = ColourA(col), b = ColourB(col);
                sumA[0] += a.r * weights[c];
                sumA[1] += a.g * weights[c];
                sumA[2] += a.b * weights[c];
                sumA[3] += a.a * weights[c];
                sumB[0] += b.r * weights[c];
                sumB[1] += b.g * weights[c];
                sumB[2] += b.b * weights[c];
                sumB[3] += b.a * weights[c];
            }
            // The pixel's own block says how far it lies from A towards B.
            uint32_t mod = 0, col = 0;
            block(px / bw, py / bh, mod, col);
            const int lx = px % bw, ly = py % bh;
            const bool punchThrough = (col & 1) != 0;
            int w = 0;
            bool transparent = false;
            if (!twoBitsPerPixel) {
                const int v = int(mod >> (2 * (ly * 4 + lx))) & 3;
                if (punchThrough) {
                    // Here 1 and 2 both mean halfway, and 2 also clears the pixel's alpha.
                    w = v == 0 ? 0 : v == 3 ? 8 : 4;
                    transparent = v == 2;
                } else {
                    w = kWeights[v];
                }
            } else if (!punchThrough) {
                w = (mod >> (ly * 8 + lx)) & 1 ? 8 : 0;
            } else {
                // Two bits for every other pixel; the pixels between take the
                // average of their stored neighbours in the block.
                auto stored = [&](int sx, int sy) {
                    // Neighbours outside the block are clamped to its edge, never read from the
                    // next block.
                    sx = sx < 0 ? 0 : sx > 7 ? 7 : sx;
                    sy = sy < 0 ? 0 : sy > 3 ? 3 : sy;
                    // Clamping can land on a pixel with no stored value, so step sideways to one
                    // that has it: for pixel (0, 1), the left neighbour becomes (0, 1), then (1,
                    // 1).
                    if ((sx ^ sy) & 1) sx = sx > 0 ? sx - 1 : sx + 1;
                    const int index = sy * 4 + sx / 2;
                    return kWeights[int(mod >> (2 * index)) & 3];
                };
                if (((lx ^ ly) & 1) == 0)
                    w = stored(lx, ly);
                else
                    w = (stored(lx - 1, ly) + stored(lx + 1, ly) + stored(lx, ly - 1) + stored(lx, ly + 1) + 2) / 4;
            }
            const int total = bw * bh;
            uint8_t* out = rgba + 4 * (size_t(py) * size_t(width) + size_t(px));
            for (int c = 0; c < 4; ++c) {
                const int max = c == 3 ? 15 : 31;
                // Multiplying before dividing keeps the precision; the largest product, 31 * 32 *
                // 255, fits an int easily.
                const int a8 = sumA[c] * 255 / (max * total), b8 = sumB[c] * 255 / (max * total);
                out[c] = static_cast<uint8_t>((a8 * (8 - w) + b8 * w) / 8);
            }
            if (transparent) out[3] = 0;
        }
    }
    return true;
}

// Width and height are written only on success.
bool DecodePVRFile(const void* data, size_t length, int* width, int* height, std::vector<uint8_t>& rgba) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || length < kHeaderSize || std::memcmp(bytes + kTagOffset, "PVR!", 4) != 0) return false;
    const uint32_t headerSize = Word(bytes);
    // Height comes before width in the header. The mask keeps the casts from going negative.
    const int h = int(Word(bytes + 4) & 0x7FFFFFFF), w = int(Word(bytes + 8) & 0x7FFFFFFF);
    const bool two = Word(bytes + 24) == 2;
    // Checking headerSize against length here keeps the unsigned subtraction below from wrapping.
    // The 8192 limit bounds the output at 256 MiB.
    if (headerSize < kHeaderSize || headerSize > length || !PowerOfTwo(w) || !PowerOfTwo(h) || w > 8192 || h > 8192)
        return false;
    // The data must hold every block the size needs: a short file is ignored.
    if (length - headerSize < PVRTCDataSize(w, h, two)) return false;
    rgba.assign(size_t(w) * size_t(h) * 4, 0);
    if (!DecodePVRTC(bytes + headerSize, w, h, two, rgba.data())) return false;
    *width = w;
    *height = h;
    return true;
}

bool GLUploadPVRTTexture(int, int, const void* data, int length) {
    // A negative length would turn into a huge size_t.
    if (length <= 0) return false;
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!DecodePVRFile(data, size_t(length), &width, &height, rgba)) return false;
    // Replaces level 0 of whichever texture is bound to the active unit, so the caller binds it
    // first. A rejected file returns earlier and leaves that texture untouched.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return true;
}
