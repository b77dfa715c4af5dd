// The built-in data area's drawing: the images are laid out one after the
// other behind the index, in the order of their entries.
#include "tools/romdisk/RomDiskArea.h"

#include <cstring>

#include "runtime/effects/particles/ParticleTypes.h"
#include "tools/romdisk/ShapeImages.h"

namespace {

// Most significant byte first, as PNG lengths and checksums need; the area's index and raw images
// use Put32's opposite order.
void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Returns the position after the four bytes, so that calls can be chained.
uint8_t* Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) *at++ = static_cast<uint8_t>(v >> (8 * i));
    return at;
}

// A raw image: "RAW ", width, height, a zero word, then 32-bit pixels.
constexpr size_t RawImageSize(int w, int h) { return 16 + size_t(w) * size_t(h) * 4; }

// Writes a raw image at `at` (zeroed memory); returns the end.
uint8_t* PutRawImage(uint8_t* at, int w, int h, uint32_t (*pixel)(int x, int y)) {
    std::memcpy(at, "RAW ", 4);
    at = Put32(at + 4, static_cast<uint32_t>(w));
    at = Put32(at, static_cast<uint32_t>(h));
    // The zero word is skipped, not written, as are zero pixels below; both rely on the memory
    // being zeroed.
    at += 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, at += 4)
            if (const uint32_t v = pixel(x, y)) Put32(at, v);
    return at;
}

// Entry 0: a white disk.
uint32_t DiskPixel(int x, int y) {
    // Measured from the pixel's centre. Pixel (0, 0) gives -31.5 / 32 on both axes, a squared sum
    // of about 1.94, so the corner is transparent white.
    const double dx = (x + 0.5 - 32) / 32.0, dy = (y + 0.5 - 32) / 32.0;
    return dx * dx + dy * dy < 1 ? 0xFFFFFFFFu : 0x00FFFFFFu;
}

uint32_t BlankPixel(int, int) { return 0; }

// The CRC-32 that PNG uses, bit by bit. Inverting on entry and exit lets a previous result be
// passed as `crc` to continue over more bytes.
uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The length counts only the data, while the checksum covers the type and the data; an empty IEND
// still gets a checksum over its four letters.
void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBE32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBE32(out, Crc32(body.data(), body.size()));
}

// A 16 x 16 arrow cursor as an RGBA PNG with one stored (uncompressed) deflate block.
std::vector<uint8_t> CursorPng() {
    const int w = 16, h = 16;
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < w; ++x) {
            // A triangle below the diagonal, cut off after column 10 and row 14. In row 5, columns
            // 0 to 5 are opaque: 0 and 5 black, 1 to 4 white.
            const bool inside = x <= y && x < 11 && y < 15;
            const bool edge = inside && (x == 0 || x == y || y == 14 || x == 10);
            const uint8_t c = edge ? 0 : 255;
            raw.insert(raw.end(), {c, c, c, static_cast<uint8_t>(inside ? 255 : 0)});
        }
    }
    // Two bytes of zlib header, then the block byte: final block, stored.
    std::vector<uint8_t> z{0x78, 0x01, 0x01};
    // A stored block holds at most 65535 bytes. Here there are 16 * (1 + 64) = 1040, written low
    // byte first as 10 04 and followed by the complement EF FB.
    const uint16_t len = static_cast<uint16_t>(raw.size());
    z.insert(z.end(), {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(~len),
                       static_cast<uint8_t>(~len >> 8)});
    z.insert(z.end(), raw.begin(), raw.end());
    // Adler-32 over the unpacked bytes, filter bytes included, which ends the zlib stream.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(z, b << 16 | a);
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBE32(ihdr, w);
    PutBE32(ihdr, h);
    // Eight bits per channel, colour type 6 (RGBA), then standard compression and filtering, no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    PngChunk(png, "IHDR", ihdr);
    PngChunk(png, "IDAT", z);
    PngChunk(png, "IEND", {});
    return png;
}

// Entry 0 and the fourteen particle shapes.
constexpr int kShapeCount = 1 + g_ParticleImages_Count;
// The two beyond the shapes are the blank image and the cursor.
constexpr int kEntryCount = kShapeCount + 2;

}  // namespace

std::vector<uint8_t> RomDiskArea_Draw() {
    const std::vector<uint8_t> cursor = CursorPng();
    // The vector starts zeroed, which PutRawImage depends on. The size must match what is written
    // below exactly, so a new entry has to be added here and in kEntryCount as well.
    std::vector<uint8_t> area(4 + 8 * kEntryCount + kShapeCount * RawImageSize(64, 64) + RawImageSize(256, 128) +
                              cursor.size());
    uint8_t* const base = area.data();
    uint8_t* index = Put32(base, kEntryCount);
    uint8_t* at = base + 4 + 8 * kEntryCount;
    // Records the image between `at` and `end`, then moves `at` on. Each image is written before
    // its call, and the call order fixes the entry numbers. The first has size 16400 and offset 4
    // + 8 * 17 = 140, so the second starts at 16540.
    const auto entry = [&](uint8_t* end) {
        index = Put32(index, static_cast<uint32_t>(end - at));
        index = Put32(index, static_cast<uint32_t>(at - base));
        at = end;
    };
    entry(PutRawImage(at, 64, 64, DiskPixel));
    for (int shape = 0; shape < g_ParticleImages_Count; ++shape) {
        // This returns no end pointer, so the fixed raw size is added; it has to equal the
        // RawImageSize(64, 64) reserved for each shape.
        ParticleShape_WriteRaw(shape, at);
        entry(at + kParticleShapeRawBytes);
    }
    entry(PutRawImage(at, 256, 128, BlankPixel));
    std::memcpy(at, cursor.data(), cursor.size());
    entry(at + cursor.size());
    return area;
}
