// The platform bitmap (IBitmap, TBitmap): pixels of a pixel format in one
// block laid out like a device-independent bitmap; and the image loader
// (IBitmapLoader, BitmapLoader), which hands out already decoded 32-bit
// pixels as platform bitmaps.
#pragma once

#include <cstdint>

// Pixel formats: 1, 4, 8, 15, 16, 24 and 32 bits a pixel.
enum TPixelFormat : int32_t {
    PF_1BIT = 1,
    PF_4BIT = 2,
    PF_8BIT = 3,
    PF_15BIT = 4,
    PF_16BIT = 5,
    PF_24BIT = 6,
    PF_32BIT = 7,
};

// The format of a bit count (any count not in the table is 32 bits).
TPixelFormat GetTPixelFormat(int bitsPerPixel);
// Bytes a row of width pixels takes (rows are not padded).
int64_t TPixelFormatStride(TPixelFormat format, int64_t width);

// The block: a BMP file header without its two signature bytes, the 40-byte
// information header, then the rows (first row first) at the pixel offset.
inline constexpr int kSDIBHeaderBytes = 52;
struct SDIB;

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void SetWidth(int width) = 0;
    virtual int GetWidth() = 0;
    virtual void SetHeight(int height) = 0;
    virtual int GetHeight() = 0;
    virtual void SetPixelFormat(TPixelFormat format) = 0;
    virtual TPixelFormat GetPixelFormat() = 0;
    // The first row; *row (when asked) the given row and *stride the stride.
    virtual uint8_t* LockBits(int row, uint8_t** rowPointer, int* stride) = 0;
    virtual void UnlockBits(uint8_t* pointer) = 0;
    virtual void FromBitmap(IBitmap* other) = 0;
    virtual void Clear() = 0;
    virtual void* GetNative() = 0;
    virtual void SetDIB(SDIB* block, int length) = 0;

    // A new empty platform bitmap (no block, 32 bits, 0 x 0).
    static IBitmap* Create();
};

class TBitmap : public IBitmap {
public:
    TBitmap() = default;
    explicit TBitmap(void*) {}
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void SetWidth(int width) override;
    int GetWidth() override { return m_Width; }
    void SetHeight(int height) override;
    int GetHeight() override { return m_Height; }
    void SetPixelFormat(TPixelFormat format) override;
    TPixelFormat GetPixelFormat() override { return m_Format; }
    // Recomputes and returns the stride; allocates nothing.
    int Create();
    // Makes a zero-filled block on first use.
    uint8_t* LockBits(int row, uint8_t** rowPointer, int* stride) override;
    void UnlockBits(uint8_t*) override {}
    void Clear() override;
    void FromBitmap(IBitmap* other) override;
    // Reads width, height, format and pixels from the block's own header.
    void Setup();
    // Takes the block (a memory-manager block) as its pixels, releasing the one it held.
    void SetDIB(SDIB* block, int length) override;
    void* GetNative() override { return m_pNative; }

    const uint8_t* Block() const { return m_pBlock; }
    int BlockLength() const { return m_BlockLength; }
    int Stride() const { return m_Stride; }
    int Modifications() const { return m_Modifications; }

private:
    void RecomputeStride();
    // Takes width, height, format and pixels from the block's header; false
    // (and no block) when the header does not fit the block.
    bool ReadHeader(bool fixedFormat);

    uint8_t* m_pBlock = nullptr;
    void* m_pNative = nullptr;
    uint8_t* m_pPixels = nullptr;
    int32_t m_BlockLength = 0;
    TPixelFormat m_Format = PF_32BIT;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Stride = 0;
    int32_t m_Modifications = -1;
};

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool Animated() = 0;
    virtual int GetFrameCount() = 0;
    // The platform bitmap of a frame (the caller owns it), or null.
    virtual IBitmap* Create(int frame) = 0;

    // One frame holding a copy of 32-bit pixels (width x 4 bytes a row).
    static IBitmapLoader* Create(const void* pixels, int width, int height);
    // No frames: this loader decodes nothing itself.
    static IBitmapLoader* Create(const char* fileName);
    static IBitmapLoader* Create(const void* data, int length);
};

class BitmapLoader : public IBitmapLoader {
public:
    BitmapLoader(const void* pixels, int width, int height);
    explicit BitmapLoader(const char*) {}
    BitmapLoader(const void*, int) {}
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    bool Animated() override { return false; }
    int GetFrameCount() override { return m_FrameCount; }
    IBitmap* Create(int frame) override;

private:
    uint8_t* m_pBlock = nullptr;
    int32_t m_BlockLength = 0;
    int32_t m_FrameCount = 0;
    int32_t m_HasPixels = 0;
};
