// The DDS header fields the back end uses, each read only once the data is
// known to hold it.
#include "runtime/graphics/images/DdsReader.h"

#include <cstring>

#include "runtime/core/memory/MemoryManager.h"

namespace {

// Picks fixed little-endian fields out of a DDS file held in memory and copies the bytes behind
// the header. ReadDDSFileHeader judges the format; DDSPayloadLength and ReadDDSFile don't, but
// both take their start from PayloadOffset, so the length reported and the block copied agree. No
// state is kept between calls.
constexpr int kHeaderBytes = 128;
constexpr int kDX10HeaderBytes = 148;
constexpr uint32_t kDX10 = 0x30315844;  // "DX10"
constexpr uint32_t kDXT5 = 0x35545844;  // "DXT5"

// Built byte by byte, so neither alignment nor the host's byte order matters: 44 58 54 35 in hex
// gives 0x35545844. The caller must already know that offset + 4 bytes exist.
uint32_t Word(const uint8_t* file, int offset) {
    const uint8_t* p = file + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Where the data after the header starts, 0 when the header is not all there.
int PayloadOffset(const uint8_t* file, int length) {
    if (!file || length < kHeaderBytes) return 0;
    const int offset = Word(file, 84) == kDX10 ? kDX10HeaderBytes : kHeaderBytes;
    // A "DX10" input of 140 bytes passes the first length test but not this one, and gives 0. Real
    // offsets are 128 or 148, so 0 is free to mean failure.
    return length >= offset ? offset : 0;
}

}  // namespace

bool ReadDDSFileHeader(const void* data, int length, int* width, int* height, int* mipCount, int* format, bool,
                       uint32_t* reserved1, uint32_t* reserved2) {
    const auto* file = static_cast<const uint8_t*>(data);
    if (!file || length < kHeaderBytes || Word(file, 4) != 124) return false;
    *height = int(Word(file, 12));
    *width = int(Word(file, 16));
    *mipCount = int(Word(file, 28));
    // Size and mip count are already written when this refuses, so callers should rely on the
    // outputs only after true.
    if (Word(file, 76) != 32 || Word(file, 80) != 4) return false;
    const uint32_t code = Word(file, 84);
    if (code == 0xFFFFFFFFu) {
        *format = 17;
        if (reserved1) *reserved1 = Word(file, 32);
        if (reserved2) *reserved2 = Word(file, 36);
        return true;
    }
    if (code == kDX10) {
        if (length < kDX10HeaderBytes) return false;
        if (Word(file, 128) == 98) *format = 16;
        return true;
    }
    if (code == kDXT5) {
        *format = 5;
        return true;
    }
    return false;
}

int DDSPayloadLength(const void* data, int length) {
    const int offset = PayloadOffset(static_cast<const uint8_t*>(data), length);
    return offset ? length - offset : 0;
}

uint8_t* ReadDDSFile(const void* data, int length, int*, int*, bool) {
    const auto* file = static_cast<const uint8_t*>(data);
    const int offset = PayloadOffset(file, length);
    if (offset == 0 || length == offset) return nullptr;
    auto* block = static_cast<uint8_t*>(MemoryManager::_Alloc(size_t(length - offset), __FILE__, __LINE__, true));
    if (block) std::memcpy(block, file + offset, size_t(length - offset));
    return block;
}

void FreeDDSFile(void* pixels) { MemoryManager::Free(pixels); }
