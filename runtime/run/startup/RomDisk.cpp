// The RomDisk and this program's built-in images.
#include "runtime/run/startup/RomDisk.h"

#include <cmath>
#include <cstring>
#include <vector>

const uint8_t* RomDisk::ms_pRomDiskBase = nullptr;
int32_t RomDisk::ms_nRomDiskSize = 0;

namespace {

int32_t ReadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

int32_t EntryCount() { return RomDisk::ms_pRomDiskBase ? ReadI32(RomDisk::ms_pRomDiskBase) : 0; }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A raw image: "RAW ", width, height, a zero word, then 32-bit pixels.
std::vector<uint8_t> RawImage(int w, int h, uint32_t (*pixel)(int x, int y, int shape), int shape) {
    std::vector<uint8_t> out{'R', 'A', 'W', ' '};
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h));
    Put32(out, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Put32(out, pixel(x, y, shape));
    return out;
}

// White particle shapes whose alpha falls off in a shape-specific way.
uint32_t ShapePixel(int x, int y, int shape) {
    const double dx = (x + 0.5 - 32) / 32.0, dy = (y + 0.5 - 32) / 32.0;
    const double r = std::sqrt(dx * dx + dy * dy);
    double a = 0;
    switch (shape % 5) {
        case 0:
            a = r < 1 ? 1 : 0;
            break;  // disk
        case 1:
            a = r < 1 ? 1 - r : 0;
            break;  // soft sphere
        case 2:
            a = std::fabs(dx) < 0.15 || std::fabs(dy) < 0.15;
            break;  // cross
        case 3:
            a = std::fabs(dx) + std::fabs(dy) < 1 ? 1 : 0;
            break;  // diamond
        default:
            a = (r > 0.7 && r < 1) ? 1 : 0;
            break;  // ring
    }
    const uint32_t alpha = static_cast<uint32_t>(a * 255.0 + 0.5);
    return alpha << 24 | 0xFFFFFF;
}

uint32_t BlankPixel(int, int, int) { return 0; }

uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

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
            const bool inside = x <= y && x < 11 && y < 15;
            const bool edge = inside && (x == 0 || x == y || y == 14 || x == 10);
            const uint8_t c = edge ? 0 : 255;
            raw.insert(raw.end(), {c, c, c, static_cast<uint8_t>(inside ? 255 : 0)});
        }
    }
    std::vector<uint8_t> z{0x78, 0x01, 0x01};
    const uint16_t len = static_cast<uint16_t>(raw.size());
    z.insert(z.end(), {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(~len),
                       static_cast<uint8_t>(~len >> 8)});
    z.insert(z.end(), raw.begin(), raw.end());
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
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    PngChunk(png, "IHDR", ihdr);
    PngChunk(png, "IDAT", z);
    PngChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> BuildArea() {
    std::vector<std::vector<uint8_t>> entries;
    for (int i = 0; i < 15; ++i) entries.push_back(RawImage(64, 64, ShapePixel, i));
    entries.push_back(RawImage(256, 128, BlankPixel, 0));
    entries.push_back(CursorPng());
    std::vector<uint8_t> area;
    Put32(area, static_cast<uint32_t>(entries.size()));
    uint32_t offset = static_cast<uint32_t>(4 + 8 * entries.size());
    for (const auto& e : entries) {
        Put32(area, static_cast<uint32_t>(e.size()));
        Put32(area, offset);
        offset += static_cast<uint32_t>(e.size());
    }
    for (const auto& e : entries) area.insert(area.end(), e.begin(), e.end());
    return area;
}

}  // namespace

const uint8_t* RomDisk_BuiltInArea() {
    static const std::vector<uint8_t> area = BuildArea();
    return area.data();
}

void RomDisk::Init(const uint8_t* area) {
    ms_pRomDiskBase = area;
    ms_nRomDiskSize = 0;
    const int32_t n = EntryCount();
    for (int32_t i = 0; i < n; ++i) ms_nRomDiskSize += ReadI32(area + 4 + 8 * i);
}

const uint8_t* RomDisk::Load(int index) {
    if (index < 0 || index >= EntryCount()) return nullptr;
    return ms_pRomDiskBase + ReadI32(ms_pRomDiskBase + 4 + 8 * index + 4);
}

int32_t RomDisk::Size(int index) {
    if (index < 0 || index >= EntryCount()) return 0;
    return ReadI32(ms_pRomDiskBase + 4 + 8 * index);
}

bool RomDisk::MemoryInRomDisk(const void* p) {
    const uint8_t* q = static_cast<const uint8_t*>(p);
    return ms_pRomDiskBase && q >= ms_pRomDiskBase && q < ms_pRomDiskBase + ms_nRomDiskSize;
}
