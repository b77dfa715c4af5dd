// Platform bitmaps and the image loader over memory-manager blocks.
#include "runtime/graphics/images/Bitmap.h"

#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/graphics/images/ImageLimits.h"

namespace {

// Puts the bytes together lowest first, so neither the machine's byte order nor the alignment of
// the offset matters: 34 00 00 00 (hex) reads as 52.
uint32_t Word(const uint8_t* block, int offset) {
    const uint8_t* p = block + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The inverse of Word, lowest byte first.
void PutWord(uint8_t* block, int offset, uint32_t value) {
    for (int k = 0; k < 4; ++k) block[offset + k] = uint8_t(value >> (8 * k));
}

// A block with the header fields the loader writes, and room for the rows.
uint8_t* NewBlock(int width, int height, int64_t* length) {
    // The size is checked before the length is worked out; a null return leaves *length without a
    // usable value.
    if (!ImageSizeAcceptable(width, height)) return nullptr;
    *length = kSDIBHeaderBytes + int64_t(ImageBytes(width, height));
    auto* block = static_cast<uint8_t*>(MemoryManager::_Alloc(size_t(*length), __FILE__, __LINE__, true));
    if (!block) return nullptr;
    // The offsets are those of a BMP file less the two signature bytes: pixel offset at 8,
    // information header size at 12, width at 16, height at 20. The 40-byte header starting at 12
    // ends at 52, where the rows begin.
    PutWord(block, 8, kSDIBHeaderBytes);
    PutWord(block, 12, 40);
    PutWord(block, 16, uint32_t(width));
    PutWord(block, 20, uint32_t(height));
    block[24] = 1;   // planes
    block[26] = 32;  // bits per pixel
    // Compression 0 marks plain uncompressed rows.
    PutWord(block, 28, 0);
    return block;
}

}  // namespace

TPixelFormat GetTPixelFormat(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
            return PF_1BIT;
        case 4:
            return PF_4BIT;
        case 8:
            return PF_8BIT;
        case 15:
            return PF_15BIT;
        case 16:
            return PF_16BIT;
        case 24:
            return PF_24BIT;
        default:
            return PF_32BIT;
    }
}

// The result is 64 bits wide so that a large width cannot overflow the multiplication;
// RecomputeStride and ReadHeader compare it with INT32_MAX before they rely on it.
int64_t TPixelFormatStride(TPixelFormat format, int64_t width) {
    switch (format) {
        case PF_1BIT:
            return width / 8;
        case PF_4BIT:
            return width / 2;
        case PF_8BIT:
            return width;
        case PF_15BIT:
        case PF_16BIT:
            return width * 2;
        case PF_24BIT:
            return width * 3;
        default:
            return width * 4;
    }
}

IBitmap* IBitmap::Create() { return new TBitmap(); }

TBitmap::~TBitmap() {
    MemoryManager::Free(m_pBlock);
    ++m_Modifications;
}

void TBitmap::RecomputeStride() {
    const int64_t stride = TPixelFormatStride(m_Format, m_Width);
    // A stride that is negative or does not fit becomes 0. At 32 bits a width of 100 gives 400,
    // while 600000000 would give 2400000000 and so gives 0.
    m_Stride = stride > 0 && stride <= INT32_MAX ? int32_t(stride) : 0;
}

// Only the description changes; a block that exists already is neither resized nor converted. Set
// the size and format before the first LockBits, which makes the block from them.
void TBitmap::SetWidth(int width) {
    m_Width = width;
    RecomputeStride();
    ++m_Modifications;
}

void TBitmap::SetHeight(int height) {
    m_Height = height;
    RecomputeStride();
    ++m_Modifications;
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    m_Format = format;
    ++m_Modifications;
    RecomputeStride();
}

int TBitmap::Create() {
    RecomputeStride();
    return m_Stride;
}

uint8_t* TBitmap::LockBits(int row, uint8_t** rowPointer, int* stride) {
    if (!m_pBlock) {
        // For 100 x 50 at 32 bits this is 400 * 50 + 52 = 20052 bytes. A negative height counts as
        // 0 here and is refused on the next line.
        const int64_t bytes = int64_t(m_Stride) * (m_Height > 0 ? m_Height : 0) + kSDIBHeaderBytes;
        if (m_Height < 0 || bytes > int64_t(kSDIBHeaderBytes) + int64_t(kMaxImagePixels) * 4) return nullptr;
        m_pBlock = static_cast<uint8_t*>(MemoryManager::_Alloc(size_t(bytes), __FILE__, __LINE__, true));
        if (!m_pBlock) return nullptr;
        m_BlockLength = int32_t(bytes);
        PutWord(m_pBlock, 8, kSDIBHeaderBytes);
        m_pPixels = m_pBlock + kSDIBHeaderBytes;
    }
    if (stride) *stride = m_Stride;
    // Plain arithmetic without a range check: row must lie between 0 and the height less one.
    if (rowPointer) *rowPointer = m_pPixels + int64_t(m_Stride) * row;
    return m_pPixels;
}

// Width, height, format and stride stay, so the next LockBits makes a new block of the same shape.
void TBitmap::Clear() {
    MemoryManager::Free(m_pBlock);
    m_pBlock = nullptr;
    m_pPixels = nullptr;
    m_BlockLength = 0;
    ++m_Modifications;
}

// The header is read into locals and checked first, and the fields change only when everything
// fits. On failure the block is released, while the earlier width, height and format remain.
bool TBitmap::ReadHeader(bool fixedFormat) {
    // Every block this system makes holds its rows at the pixel offset itself
    // (the loader, LockBits and SetDIB alike), so that is where they are taken.
    bool ok = m_pBlock && m_BlockLength >= kSDIBHeaderBytes;
    // 64-bit values keep the sum of offset and rows below from wrapping.
    int64_t offset = 0, width = 0, height = 0;
    TPixelFormat format = PF_32BIT;
    if (ok) {
        offset = Word(m_pBlock, 8);
        // The cast brings back the sign, so a negative size, which BMP uses for rows stored top
        // down, is seen and refused.
        width = int32_t(Word(m_pBlock, 16));
        height = int32_t(Word(m_pBlock, 20));
        format = fixedFormat ? PF_32BIT : GetTPixelFormat(m_pBlock[26] | m_pBlock[27] << 8);
        const int64_t stride = TPixelFormatStride(format, width);
        // The last row must end within the block: 10 x 5 at 32 bits with offset 52 needs 52 + 40 *
        // 5 = 252 bytes.
        ok = width >= 0 && height >= 0 && offset >= kSDIBHeaderBytes && stride <= INT32_MAX &&
             offset + stride * height <= m_BlockLength;
    }
    if (!ok) {
        MemoryManager::Free(m_pBlock);
        m_pBlock = m_pPixels = nullptr;
        m_BlockLength = 0;
        return false;
    }
    m_Width = int32_t(width);
    m_Height = int32_t(height);
    m_Format = format;
    RecomputeStride();
    m_pPixels = m_pBlock + offset;
    return true;
}

void TBitmap::FromBitmap(IBitmap* other) {
    Clear();
    // A null source therefore leaves this bitmap without a block.
    if (!other) return;
    m_Width = other->GetWidth();
    m_Height = other->GetHeight();
    RecomputeStride();
    // The block can be reached only through TBitmap; from another kind of IBitmap just the width
    // and height are taken.
    auto* source = dynamic_cast<TBitmap*>(other);
    if (!source || !source->m_pBlock || source->m_BlockLength <= 0) return;
    // A copy of the whole block, read the way the source reads it: blocks of
    // LockBits carry no header, so its fields, not the header, describe it.
    m_pBlock = static_cast<uint8_t*>(MemoryManager::_Alloc(size_t(source->m_BlockLength), __FILE__, __LINE__, false));
    if (!m_pBlock) return;
    std::memcpy(m_pBlock, source->m_pBlock, size_t(source->m_BlockLength));
    m_BlockLength = source->m_BlockLength;
    m_Format = source->m_Format;
    // The stride was first worked out with this bitmap's own format, so it is done again now that
    // the source's format is in place.
    RecomputeStride();
    // The source's pointer leads into its own block, so only its distance from the start is
    // carried over.
    m_pPixels = m_pBlock + (source->m_pPixels - source->m_pBlock);
}

// Takes the format from the header's bit count, where SetDIB always assumes 32 bits.
void TBitmap::Setup() { ReadHeader(false); }

void TBitmap::SetDIB(SDIB* block, int length) {
    // Handing back the block already held must not release it, since it is read again just below.
    if (reinterpret_cast<uint8_t*>(block) != m_pBlock) MemoryManager::Free(m_pBlock);
    m_pBlock = reinterpret_cast<uint8_t*>(block);
    m_BlockLength = length;
    // If the header does not fit the length, this releases the block just taken, so the caller
    // must not use or free it after SetDIB either way.
    ReadHeader(true);
}

IBitmapLoader* IBitmapLoader::Create(const void* pixels, int width, int height) {
    return new BitmapLoader(pixels, width, height);
}

IBitmapLoader* IBitmapLoader::Create(const char* fileName) { return new BitmapLoader(fileName); }

IBitmapLoader* IBitmapLoader::Create(const void* data, int length) { return new BitmapLoader(data, length); }

// The caller must supply width * height * 4 bytes. If anything fails the frame count stays 0, and
// Create(0) then returns null.
BitmapLoader::BitmapLoader(const void* pixels, int width, int height) {
    int64_t length = 0;
    if (!pixels) return;
    m_pBlock = NewBlock(width, height, &length);
    if (!m_pBlock) return;
    std::memcpy(m_pBlock + kSDIBHeaderBytes, pixels, size_t(length - kSDIBHeaderBytes));
    m_BlockLength = int32_t(length);
    m_FrameCount = 1;
    m_HasPixels = 1;
}

BitmapLoader::~BitmapLoader() { MemoryManager::Free(m_pBlock); }

IBitmap* BitmapLoader::Create(int frame) {
    // The frame count is 0 or 1, so only frame 0 can pass.
    if (frame < 0 || frame >= m_FrameCount || !m_pBlock) return nullptr;
    // Each bitmap gets its own copy, because SetDIB takes ownership of what it is given; the
    // bitmap can then outlive the loader.
    auto* copy = static_cast<uint8_t*>(MemoryManager::_Alloc(size_t(m_BlockLength), __FILE__, __LINE__, false));
    if (!copy) return nullptr;
    std::memcpy(copy, m_pBlock, size_t(m_BlockLength));
    auto* bitmap = new TBitmap();
    bitmap->SetDIB(reinterpret_cast<SDIB*>(copy), m_BlockLength);
    return bitmap;
}
