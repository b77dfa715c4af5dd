// The engine's own 32-bit bitmap and the image operations of sprite creation:
// background removal, boundary colour repair, edge smoothing, alpha from
// another bitmap, stretching, the bounding box of the visible pixels,
// conversion back to a platform bitmap and writing a PNG file.
#pragma once

#include <cstdint>

#include "runtime/graphics/ColourConversions.h"

class IBitmap;

class CBitmap32 {
public:
    // Length in bytes and the memory-manager block of width x height words.
    struct PixelData {
        int32_t length = 0;
        uint32_t* pixels = nullptr;
    };

    CBitmap32() = default;
    // A copy.
    explicit CBitmap32(CBitmap32* source);
    // The rectangle (x, y, width, height) of the source; invalid unless it
    // lies wholly inside a valid source.
    CBitmap32(CBitmap32* source, int x, int y, int width, int height);
    // Width and height raised to at least 1, every pixel the opaque colour
    // (script form: blue x 65536 + green x 256 + red).
    CBitmap32(int width, int height, unsigned int colour);
    // A gradient from the first colour to the second of a kind 0 to 5.
    CBitmap32(int width, int height, unsigned int first, unsigned int second, int kind);
    // A platform bitmap's pixels made opaque.
    CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth);
    CBitmap32(int, IBitmap* bitmap, bool removeBackground, bool smooth);
    // A 32-bit platform bitmap's pixels with their alpha.
    CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth, int);
    CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    virtual ~CBitmap32();
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    void Assign(CBitmap32* other);
    void RemoveBackground();
    void ImproveBoundary();
    void SmoothEdges();
    void SetAlpha(int alpha);
    void SetAlphaFromBitmap(CBitmap32* other);
    void Stretch(int width, int height);
    void BoundingBox(tagZVRECT* rect);
    // A new 32-bit platform bitmap with the same pixels (caller owns it), or null.
    IBitmap* CreateBitmap32();
    bool SaveToFile(const char* fileName);
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    PixelData* GetData() { return &m_Data; }
    bool IsValid() const { return m_Valid; }
    void __Free();

private:
    // width x height zero words; false (invalid, empty) when the size is refused.
    bool Allocate(int64_t width, int64_t height);
    void FromPlatform(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);

    bool m_Valid = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    PixelData m_Data;
};

namespace Graphics_Bitmap32 {
// Each of the three low bytes first x (1 - t) + second x t, rounded half to
// even; top byte 0.
uint32_t Color_Merge(uint32_t first, uint32_t second, double t);
}  // namespace Graphics_Bitmap32
