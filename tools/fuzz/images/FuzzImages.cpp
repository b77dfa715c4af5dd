/*
 * Runs one input through a chosen image decoder and tells whether it gave a picture. The four
 * plain formats share one path: the header reader, the full reader, a pass over the pixels, then
 * the reader's own release function. DDS data is walked by its payload length instead, and the
 * dispatch run goes through texture creation. FuzzImageReader picks among these by name.
 */
#include "tools/fuzz/images/FuzzImages.h"

#include <climits>
#include <cstring>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/graphics/images/DdsReader.h"
#include "runtime/graphics/images/GifReader.h"
#include "runtime/graphics/images/JpegReader.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/graphics/images/QoifReader.h"
#include "runtime/graphics/opengl/GLTexture.h"

namespace {

// Every pixel of a result is read once, so a short block is caught.
bool Touch(const uint8_t* pixels, int width, int height) {
    if (!pixels) return false;
    // A reader that returns pixels must also give a size of at least 1 by 1; null is the only
    // accepted way to refuse.
    if (width < 1 || height < 1) __builtin_trap();
    // Volatile keeps the compiler from dropping reads whose sum nobody uses.
    volatile uint32_t sum = 0;
    // Four bytes per pixel, so 3 by 2 reads 24 bytes. Widening before multiplying matters: 40000
    // by 40000 needs 6400000000, more than an int holds.
    for (size_t i = 0; i < size_t(width) * size_t(height) * 4; ++i) sum = sum + pixels[i];
    return true;
}

// The readers take their length as an int, so a longer input would change its value in the cast.
bool TooLong(size_t size) { return size > size_t(INT_MAX); }

}  // namespace

bool FuzzPngOnce(const uint8_t* data, size_t size) {
    if (TooLong(size)) return false;
    const std::vector<uint8_t> copy(data, data + size);
    int w = 0, h = 0;
    ReadPNGFileHeader(copy.data(), int(size), &w, &h, false);
    const bool ok = Touch(ReadPNGFile(copy.data(), int(size), &w, &h, true), w, h);
    // No pointer is passed, as the reader itself keeps track of the pixels; they must be read
    // before this call.
    FreePNGFile();
    return ok;
}

bool FuzzJpegOnce(const uint8_t* data, size_t size) {
    if (TooLong(size)) return false;
    const std::vector<uint8_t> copy(data, data + size);
    int w = 0, h = 0;
    ReadJPEGFileHeader(copy.data(), int(size), &w, &h, false);
    uint8_t* pixels = ReadJPEGFile(copy.data(), int(size), &w, &h, false);
    const bool ok = Touch(pixels, w, h);
    // Reached after a refusal too, with null pixels.
    FreeJPEGFile(pixels);
    return ok;
}

bool FuzzGifOnce(const uint8_t* data, size_t size) {
    if (TooLong(size)) return false;
    const std::vector<uint8_t> copy(data, data + size);
    int w = 0, h = 0;
    ReadGIFFileHeader(copy.data(), int(size), &w, &h, false);
    uint8_t* pixels = ReadGIFFile(copy.data(), int(size), &w, &h, false, true);
    const bool ok = Touch(pixels, w, h);
    FreeGIFFile(pixels);
    return ok;
}

bool FuzzQoifOnce(const uint8_t* data, size_t size) {
    if (TooLong(size)) return false;
    const std::vector<uint8_t> copy(data, data + size);
    int w = 0, h = 0;
    ReadQOIFFileHeader(copy.data(), int(size), &w, &h, false);
    uint8_t* pixels = ReadQOIFFile(copy.data(), int(size), &w, &h, false);
    const bool ok = Touch(pixels, w, h);
    FreeQOIFFile(pixels);
    return ok;
}

bool FuzzDdsOnce(const uint8_t* data, size_t size) {
    if (TooLong(size)) return false;
    const std::vector<uint8_t> copy(data, data + size);
    int w = 0, h = 0, mips = 0, format = 6;
    const bool header = ReadDDSFileHeader(copy.data(), int(size), &w, &h, &mips, &format, false);
    uint8_t* block = ReadDDSFile(copy.data(), int(size), &w, &h, false);
    // DDS pixels may be block compressed, so width times height times four would overrun: a 4 by 4
    // DXT1 block takes 8 bytes, not 64. A length of zero or less reads nothing.
    const int length = DDSPayloadLength(copy.data(), int(size));
    if (block) {
        volatile uint32_t sum = 0;
        for (int i = 0; i < length; ++i) sum = sum + block[i];
    }
    FreeDDSFile(block);
    return header && block;
}

bool FuzzTextureDispatchOnce(const uint8_t* data, size_t size) {
    // An empty input still gets a one-byte block, while the length passed on stays 0.
    if (TooLong(size)) return false;
    // The record keeps the bytes (an owned copy, released with it).
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false));
    // The data pointer may be null when the size is 0, and memcpy must not be given null even for
    // no bytes.
    if (size) std::memcpy(copy, data, size);
    ImageInfo info{};
    Texture* texture = Graphics::CreateTextureFromFile(copy, int(size), &info, 6, false, true);
    const bool ok = texture && texture->width > 0;
    Graphics::FreeTexture(texture);
    return ok;
}

// The match is exact and case-sensitive; an unknown name gives null, which the caller has to test
// before calling.
FuzzImageFunction FuzzImageReader(const char* name) {
    struct Entry {
        const char* name;
        FuzzImageFunction function;
    };
    static const Entry kReaders[] = {{"png", FuzzPngOnce}, {"jpeg", FuzzJpegOnce},
                                     {"gif", FuzzGifOnce}, {"qoif", FuzzQoifOnce},
                                     {"dds", FuzzDdsOnce}, {"dispatch", FuzzTextureDispatchOnce}};
    for (const Entry& e : kReaders)
        if (std::strcmp(e.name, name) == 0) return e.function;
    return nullptr;
}
