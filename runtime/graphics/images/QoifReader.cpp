// The operation stream: index, run, long run, small and large differences and
// whole channels, over a current pixel and a table of 64 remembered pixels.
#include "runtime/graphics/images/QoifReader.h"

#include <bzlib.h>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/graphics/images/ImageLimits.h"

namespace {

constexpr int kHeaderBytes = 12;
// The most pixels one operation byte can stand for (a two-byte long run writes 8224).
constexpr int64_t kMostPixelsPerByte = 4112;
// The most bytes one pixel can take in the stream (a full colour operation).
constexpr int64_t kMostBytesPerPixel = 5;

uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int Read16(const uint8_t* p) { return int(p[0]) | int(p[1]) << 8; }

int Signed(int value, int bits) {
    const int half = 1 << (bits - 1);
    return value >= half ? value - 2 * half : value;
}

struct Pixel {
    uint8_t c[4];
};

// Decodes until count pixels are written; false when the stream ends first.
bool DecodeStream(const uint8_t* p, const uint8_t* end, uint8_t* out, int64_t count) {
    Pixel current = {{0, 0, 0, 255}};
    Pixel table[64] = {};
    int64_t written = 0;
    while (written < count) {
        if (p >= end) return false;
        const int b = *p++;
        int64_t repeat = 1;
        if ((b & 0xC0) == 0x00) {
            current = table[b & 63];
        } else if ((b & 0xE0) == 0x40) {
            repeat = (b & 31) + 1;
        } else if ((b & 0xE0) == 0x60) {
            if (p >= end) return false;
            repeat = int64_t(b & 31) * 256 + *p++ + 32 + 1;
        } else {
            int delta[4] = {0, 0, 0, 0};
            bool replace[4] = {false, false, false, false};
            uint8_t value[4] = {0, 0, 0, 0};
            if ((b & 0xC0) == 0x80) {
                delta[0] = Signed((b >> 4) & 3, 2);
                delta[1] = Signed((b >> 2) & 3, 2);
                delta[2] = Signed(b & 3, 2);
            } else if ((b & 0xE0) == 0xC0) {
                if (p >= end) return false;
                const int c = *p++;
                delta[0] = Signed(b & 31, 5);
                delta[1] = Signed(c >> 4, 4);
                delta[2] = Signed(c & 15, 4);
            } else if ((b & 0xF0) == 0xE0) {
                if (end - p < 2) return false;
                const int c = p[0], d = p[1];
                p += 2;
                delta[0] = Signed(((b & 15) << 1) | (c >> 7), 5);
                delta[1] = Signed((c >> 2) & 31, 5);
                delta[2] = Signed(((c & 3) << 3) | (d >> 5), 5);
                delta[3] = Signed(d & 31, 5);
            } else {
                for (int k = 0; k < 4; ++k) {
                    if ((b & (8 >> k)) == 0) continue;
                    if (p >= end) return false;
                    replace[k] = true;
                    value[k] = *p++;
                }
            }
            for (int k = 0; k < 4; ++k) current.c[k] = replace[k] ? value[k] : uint8_t(current.c[k] + delta[k]);
            table[(current.c[0] ^ current.c[1] ^ current.c[2] ^ current.c[3]) & 63] = current;
        }
        // A run is cut at the last pixel of the image.
        if (repeat > count - written) repeat = count - written;
        for (int64_t n = 0; n < repeat; ++n, out += 4)
            for (int k = 0; k < 4; ++k) out[k] = current.c[k];
        written += repeat;
    }
    return true;
}

}  // namespace

uint8_t* ReadQOIFFile(const void* data, int length, int* width, int* height, bool) {
    if (!data || length < kHeaderBytes) return nullptr;
    const auto* file = static_cast<const uint8_t*>(data);
    const uint32_t magic = Read32(file);
    if (magic != kQoifMagic && magic != kQoifBzip2Magic) return nullptr;
    const int outerWidth = Read16(file + 4), outerHeight = Read16(file + 6);
    if (!ImageSizeAcceptable(outerWidth, outerHeight)) return nullptr;
    const int64_t outerPixels = int64_t(outerWidth) * outerHeight;

    int64_t fileLength = length;
    uint8_t* expanded = nullptr;
    if (magic == kQoifBzip2Magic) {
        // The expansion is a whole plain file for the same pixels: it cannot
        // be longer than its header and five bytes a pixel.
        const uint32_t size = Read32(file + 8);
        if (size < uint32_t(kHeaderBytes) || int64_t(size) > kHeaderBytes + outerPixels * kMostBytesPerPixel)
            return nullptr;
        expanded = static_cast<uint8_t*>(MemoryManager::_Alloc(size, __FILE__, __LINE__, true));
        if (!expanded) return nullptr;
        unsigned int expandedLength = size;
        const int result =
            BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(expanded), &expandedLength,
                                       const_cast<char*>(reinterpret_cast<const char*>(file + kHeaderBytes)),
                                       unsigned(length - kHeaderBytes), 1, 0);
        if (result != BZ_OK || expandedLength < unsigned(kHeaderBytes)) {
            MemoryManager::Free(expanded);
            return nullptr;
        }
        file = expanded;
        fileLength = expandedLength;
    }

    const int w = Read16(file + 4), h = Read16(file + 6);
    const int64_t count = int64_t(w) * h;
    // The pixels are sized from the outer header: an inner image larger than
    // it, or one the stream is too short to describe, is refused.
    const bool usable = Read32(file) == kQoifMagic && w != 0 && h != 0 && count <= outerPixels &&
                        count <= (fileLength - kHeaderBytes) * kMostPixelsPerByte + 32;
    uint8_t* pixels = usable ? static_cast<uint8_t*>(
                                   MemoryManager::_Alloc(ImageBytes(outerWidth, outerHeight), __FILE__, __LINE__, true))
                             : nullptr;
    if (pixels && !DecodeStream(file + kHeaderBytes, file + fileLength, pixels, count)) {
        MemoryManager::Free(pixels);
        pixels = nullptr;
    }
    MemoryManager::Free(expanded);
    if (pixels) {
        *width = w;
        *height = h;
    }
    return pixels;
}

bool ReadQOIFFileHeader(const void* data, int length, int* width, int* height, bool) {
    // The sizes lie at 4 to 7: shorter data has none to give.
    if (!data || length < 8) return false;
    const auto* file = static_cast<const uint8_t*>(data);
    *width = Read16(file + 4);
    *height = Read16(file + 6);
    return true;
}

uint8_t* ReadQOIFFilePreallocated(const void*, int, int*, int*, uint8_t*, bool) { return nullptr; }

void FreeQOIFFile(void* pixels) { MemoryManager::Free(pixels); }
