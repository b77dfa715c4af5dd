// Box halving with 16.16 fixed-point steps.
#include "runtime/graphics/images/HalfTexture.h"

#include "runtime/core/support/Console.h"

namespace {

// Shrinks an image by averaging four source pixels, channel by channel, into each destination
// pixel. Both public functions run through this template, whose argument is the bytes per pixel;
// rows are taken as packed without padding. Working in place relies on the destination being no
// wider or higher than the source, so that writing never overtakes reading.
template <int kBytes>
void Half(int dw, int dh, void* dst, int sw, int sh, const void* src) {
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !dst || !src) return;
    // Source pixels per destination pixel, times 65536. From 8 to 4 the step is 131072, so i = 3
    // starts at column 6 and averages columns 6 and 7. In 32 bits the product would overflow from
    // a side of 32768.
    const int64_t xStep = (int64_t(sw) * 65536) / dw;
    const int64_t yStep = (int64_t(sh) * 65536) / dh;
    auto* out = static_cast<uint8_t*>(dst);
    const auto* in = static_cast<const uint8_t*>(src);
    const int64_t stride = int64_t(sw) * kBytes;
    for (int j = 0; j < dh; ++j) {
        const int64_t y = (j * yStep) >> 16;
        // A destination larger than half the source would step onto the last
        // row or column: the block is cut there instead of read beyond it.
        const int64_t y0 = y < sh ? y : sh - 1;
        // A source one row high uses that row twice, so long thin images can still be reduced.
        const int64_t y1 = y0 + 1 < sh ? y0 + 1 : y0;
        for (int i = 0; i < dw; ++i) {
            const int64_t x = (i * xStep) >> 16;
            const int64_t x0 = x < sw ? x : sw - 1;
            const int64_t x1 = x0 + 1 < sw ? x0 + 1 : x0;
            const uint8_t* a = in + y0 * stride + x0 * kBytes;
            const uint8_t* b = in + y0 * stride + x1 * kBytes;
            const uint8_t* c = in + y1 * stride + x0 * kBytes;
            const uint8_t* d = in + y1 * stride + x1 * kBytes;
            uint8_t* o = out + (int64_t(j) * dw + i) * kBytes;
            uint8_t px[kBytes];
            // The sum is an int of at most 1020, so the result fits a byte; the division rounds
            // down.
            for (int k = 0; k < kBytes; ++k) px[k] = uint8_t((a[k] + b[k] + c[k] + d[k]) / 4);
            for (int k = 0; k < kBytes; ++k) o[k] = px[k];
        }
    }
}

}  // namespace

void HalfTextureRGBA(int dstWidth, int dstHeight, void* dst, int srcWidth, int srcHeight, const void* src) {
    Half<4>(dstWidth, dstHeight, dst, srcWidth, srcHeight, src);
}

void HalfTextureRGB(int dstWidth, int dstHeight, void* dst, int srcWidth, int srcHeight, const void* src) {
    dbg_csol.Output("HalfTextureRGB( %d, %d, 0x%X, %d,%d, 0x%X\n", dstWidth, dstHeight,
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(dst)), srcWidth, srcHeight,
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(src)));
    Half<3>(dstWidth, dstHeight, dst, srcWidth, srcHeight, src);
}
