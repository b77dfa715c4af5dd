// The RomDisk and this program's built-in images.
#include "runtime/run/startup/RomDisk.h"

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

#include <unistd.h>
#include <vector>

#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/effects/particles/ShapeImages.h"

const uint8_t* RomDisk::ms_pRomDiskBase = nullptr;
int32_t RomDisk::ms_nRomDiskSize = 0;

namespace {

int32_t ReadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

int32_t EntryCount() { return RomDisk::ms_pRomDiskBase ? ReadI32(RomDisk::ms_pRomDiskBase) : 0; }

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint8_t* Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) *at++ = static_cast<uint8_t>(v >> (8 * i));
    return at;
}

// A raw image: "RAW ", width, height, a zero word, then 32-bit pixels.
constexpr size_t RawImageSize(int w, int h) { return 16 + size_t(w) * size_t(h) * 4; }

// Writes a raw image at `at` (zeroed memory: pixels that are 0 are left
// unwritten, so a blank image's pages stay untouched until they are read);
// returns the end.
uint8_t* PutRawImage(uint8_t* at, int w, int h, uint32_t (*pixel)(int x, int y, int shape), int shape) {
    std::memcpy(at, "RAW ", 4);
    at = Put32(at + 4, static_cast<uint32_t>(w));
    at = Put32(at, static_cast<uint32_t>(h));
    at += 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, at += 4)
            if (const uint32_t v = pixel(x, y, shape)) Put32(at, v);
    return at;
}

// Entry 0: a white disk (the particle shapes, entries 1 to 14, are the
// effects module's own drawings).
uint32_t ShapePixel(int x, int y, int) {
    const double dx = (x + 0.5 - 32) / 32.0, dy = (y + 0.5 - 32) / 32.0;
    return dx * dx + dy * dy < 1 ? 0xFFFFFFFFu : 0x00FFFFFFu;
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

// The cursor's PNG: signature, IHDR (12 + 13), IDAT (12 + zlib header 2, one
// stored block 5 + 16 rows of a filter byte and 16 pixels, Adler-32 4) and IEND (12).
constexpr size_t kCursorPngSize = 8 + (12 + 13) + (12 + 2 + 5 + 16 * (1 + 16 * 4) + 4) + 12;

// Entry 0 and the fourteen particle shapes.
constexpr int kShapeCount = 1 + g_ParticleImages_Count;
constexpr int kEntryCount = kShapeCount + 2;
constexpr size_t kAreaSize =
    4 + 8 * kEntryCount + kShapeCount * RawImageSize(64, 64) + RawImageSize(256, 128) + kCursorPngSize;

// The area is built once, in place, in zero-initialised static storage: no
// copies of the entries are made, and the blank image's bytes, never
// written, cost no memory until something reads them.
alignas(16) uint8_t g_area[kAreaSize];

// Drawing the fourteen particle shapes costs several milliseconds of the
// start, and nothing reads them until a particle texture is made: they are
// drawn on a thread of their own, and Load waits for them. The index and the
// other entries are written before the area is handed out.
std::atomic<bool> g_shapesDrawn{false};

void DrawShapes(uint8_t* first) {
    for (int shape = 0; shape < g_ParticleImages_Count; ++shape)
        ParticleShape_WriteRaw(shape, first + size_t(shape) * kParticleShapeRawBytes);
    g_shapesDrawn.store(true, std::memory_order_release);
    g_shapesDrawn.notify_all();
}

// The thread drawing them. The program joins it before it returns from main,
// so that no thread of the start is still running while the statics it
// allocates through are torn down. The holder is never destroyed: a process
// that ends otherwise (a test, a child forked after the start, which holds
// the handle but not the thread) lets the thread go with it.
struct ShapeThread {
    std::thread thread;
    pid_t owner = 0;
    void Start(uint8_t* shapes) {
        owner = getpid();
        thread = std::thread(DrawShapes, shapes);
    }
    void Finish() {
        if (thread.joinable() && getpid() == owner) thread.join();
    }
};
ShapeThread& TheShapeThread() {
    static ShapeThread* const thread = new ShapeThread;
    return *thread;
}

void WaitForShapes() {
    while (!g_shapesDrawn.load(std::memory_order_acquire)) g_shapesDrawn.wait(false, std::memory_order_acquire);
}

const uint8_t* BuildArea() {
    const std::vector<uint8_t> cursor = CursorPng();
    if (cursor.size() != kCursorPngSize) return nullptr;
    uint8_t* index = Put32(g_area, kEntryCount);
    uint8_t* at = g_area + 4 + 8 * kEntryCount;
    const auto entry = [&](uint8_t* end) {
        index = Put32(index, static_cast<uint32_t>(end - at));
        index = Put32(index, static_cast<uint32_t>(at - g_area));
        at = end;
    };
    entry(PutRawImage(at, 64, 64, ShapePixel, 0));
    uint8_t* const shapes = at;
    for (int shape = 0; shape < g_ParticleImages_Count; ++shape) entry(at + kParticleShapeRawBytes);
    entry(PutRawImage(at, 256, 128, BlankPixel, 0));
    std::memcpy(at, cursor.data(), cursor.size());
    entry(at + cursor.size());
    try {
        TheShapeThread().Start(shapes);
    } catch (const std::system_error&) {
        DrawShapes(shapes);
    }
    return g_area;
}

}  // namespace

const uint8_t* RomDisk_BuiltInArea() {
    static const uint8_t* const area = BuildArea();
    return area;
}

void RomDisk_FinishBuiltInArea() { TheShapeThread().Finish(); }

void RomDisk::Init(const uint8_t* area) {
    ms_pRomDiskBase = area;
    ms_nRomDiskSize = 0;
    const int32_t n = EntryCount();
    for (int32_t i = 0; i < n; ++i) ms_nRomDiskSize += ReadI32(area + 4 + 8 * i);
}

const uint8_t* RomDisk::Load(int index) {
    if (index < 0 || index >= EntryCount()) return nullptr;
    if (ms_pRomDiskBase == g_area) WaitForShapes();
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
