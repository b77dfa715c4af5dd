// CBitmap32: words with alpha in the top byte; a word of at most 0xFFFFFF is transparent.
#include "runtime/graphics/images/Bitmap32.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/graphics/images/Bitmap.h"
#include "runtime/graphics/images/ImageLimits.h"

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;

uint32_t Alpha(uint32_t word) { return word >> 24; }

// Script colour (red lowest) to the word 0xFF000000 + red x 65536 + green x 256 + blue.
uint32_t OpaqueWord(uint32_t colour) {
    // Red and blue change places and the alpha becomes 0xFF: 0x112233 turns into 0xFF332211. Any
    // top byte in the input is dropped.
    return kAlphaMask | (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// Blends one byte of the two colours, t = 0 giving the first and t = 1 the second. A t outside
// that range is caught by the clamp. Mixing 0 and 255 at 0.5 gives 127.5, which the default
// rounding mode takes to the even 128.
uint8_t MixChannel(uint32_t first, uint32_t second, double t, int shift) {
    const double a = double((first >> shift) & 0xFF), b = double((second >> shift) & 0xFF);
    return uint8_t(std::clamp(std::nearbyint(a * (1.0 - t) + b * t), 0.0, 255.0));
}

}  // namespace

namespace Graphics_Bitmap32 {

// Each channel keeps its position and the top byte comes out 0, so the result is still a colour in
// the order of its inputs and needs OpaqueWord before it can be stored as a pixel.
uint32_t Color_Merge(uint32_t first, uint32_t second, double t) {
    return uint32_t(MixChannel(first, second, t, 0)) | uint32_t(MixChannel(first, second, t, 8)) << 8 |
           uint32_t(MixChannel(first, second, t, 16)) << 16;
}

}  // namespace Graphics_Bitmap32

// The old pixels go first, so a refused size or a failed allocation leaves an invalid 0 x 0
// bitmap, not the former image. On success m_Valid, the length and the sizes are set together; the
// other methods rely on that agreement when they index the pixels.
bool CBitmap32::Allocate(int64_t width, int64_t height) {
    __Free();
    m_Width = m_Height = 0;
    if (!ImageSizeAcceptable(width, height)) return false;
    m_Data.pixels = static_cast<uint32_t*>(MemoryManager::_Alloc(ImageBytes(width, height), __FILE__, __LINE__, true));
    if (!m_Data.pixels) return false;
    m_Data.length = int32_t(ImageBytes(width, height));
    m_Width = int32_t(width);
    m_Height = int32_t(height);
    m_Valid = true;
    return true;
}

// Width and height are left alone; a caller that wants an empty bitmap must zero them itself, as
// Allocate does.
void CBitmap32::__Free() {
    MemoryManager::Free(m_Data.pixels);
    m_Data.pixels = nullptr;
    m_Data.length = 0;
    m_Valid = false;
}

CBitmap32::~CBitmap32() { MemoryManager::Free(m_Data.pixels); }

CBitmap32::CBitmap32(CBitmap32* source) {
    if (!source) return;
    // An invalid source passes on its size but no pixels, so a nonzero size alone does not show
    // that there are pixels: m_Valid does.
    if (!source->m_Valid) {
        m_Width = source->m_Width;
        m_Height = source->m_Height;
        return;
    }
    if (Allocate(source->m_Width, source->m_Height))
        std::memcpy(m_Data.pixels, source->m_Data.pixels, size_t(m_Data.length));
}

CBitmap32::CBitmap32(CBitmap32* source, int x, int y, int width, int height) {
    // The rectangle must lie wholly inside the source: a negative origin
    // would read before it.
    if (!source || !source->m_Valid || x < 0 || y < 0 || width < 1 || height < 1 ||
        int64_t(x) + width > source->m_Width || int64_t(y) + height > source->m_Height)
        return;
    if (!Allocate(width, height)) return;
    for (int row = 0; row < height; ++row)
        std::memcpy(m_Data.pixels + size_t(row) * width,
                    source->m_Data.pixels + (size_t(y) + row) * source->m_Width + x, size_t(width) * 4);
}

CBitmap32::CBitmap32(int width, int height, unsigned int colour) {
    // Sizes below 1 are raised to 1, so asking for 0 x 0 gives a single pixel.
    if (!Allocate(std::max(width, 1), std::max(height, 1))) return;
    std::fill(m_Data.pixels, m_Data.pixels + size_t(m_Width) * m_Height, OpaqueWord(colour));
}

// Fills with a gradient from first to second. By kind it runs 0 left to right, 1 top to bottom, 2
// from the nearest edge inwards, 3 in nested ellipses, 4 from both sides to the middle, 5 from top
// and bottom to the middle. Other kinds give opaque black.
CBitmap32::CBitmap32(int width, int height, unsigned int first, unsigned int second, int kind) {
    if (!Allocate(std::max(width, 1), std::max(height, 1))) return;
    const int w = m_Width, h = m_Height;
    const double half = std::min(w, h) / 2.0;
    auto mix = [first, second](double t) {
        // The merge happens in script order, and only the result is turned into a pixel word, so
        // red and blue change places exactly once.
        const uint32_t merged = Graphics_Bitmap32::Color_Merge(first, second, t);
        return OpaqueWord(merged);
    };
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    uint32_t* p = m_Data.pixels;
    if (kind == 3) {
        // The corners outside the largest ellipse keep this plain first colour.
        std::fill(p, p + size_t(w) * h, mix(0.0));
        // Ellipses are painted from the largest to the smallest, each over the middle of the one
        // before, so the order must stay. For 8 x 8, half is 4 and r = 0 to 3 gives ratios 0,
        // 0.25, 0.5 and 0.75.
        for (int r = 0; r < half; ++r) {
            const uint32_t word = mix(ratio(r, half));
            const double rx = (w - 2.0 * r) / 2.0, ry = (h - 2.0 * r) / 2.0;
            if (rx <= 0 || ry <= 0) break;
            for (int y = r; y <= h - 1 - r; ++y)
                for (int x = r; x <= w - 1 - r; ++x) {
                    // The offsets from the centre are divided by the radii, which makes the
                    // ellipse a unit circle: a sum of squares up to 1 lies inside.
                    const double dx = (x - w / 2.0) / rx, dy = (y - h / 2.0) / ry;
                    if (dx * dx + dy * dy <= 1.0) p[size_t(y) * w + x] = word;
                }
        }
        return;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double t;
            switch (kind) {
                case 0:
                    // The divisor is the width, not the width less one, so the second colour is
                    // approached but not reached: a width of 4 gives 0, 0.25, 0.5 and 0.75.
                    t = ratio(x, w);
                    break;
                case 1:
                    t = ratio(y, h);
                    break;
                case 2:
                    // The distance to the nearest edge over half the shorter side: in 8 x 8 the
                    // pixel (2, 5) is 2 from the left and the bottom, giving 2 / 4 = 0.5.
                    t = ratio(std::min({x, w - 1 - x, y, h - 1 - y}), half);
                    break;
                case 4:
                    // The same from both sides: at width 8, x = 3 and x = 4 both give 3 / 4 =
                    // 0.75.
                    t = ratio(std::min(x, w - 1 - x), w / 2.0);
                    break;
                case 5:
                    t = ratio(std::min(y, h - 1 - y), h / 2.0);
                    break;
                default:
                    p[size_t(y) * w + x] = kAlphaMask;
                    // This goes on to the next pixel, past the mix below, because t has no value
                    // here.
                    continue;
            }
            p[size_t(y) * w + x] = mix(t);
        }
}

// Shared by the constructors that take a platform bitmap. With keepAlpha only 32-bit sources are
// accepted and their words are copied unchanged; otherwise 24-bit and 32-bit sources are read and
// every pixel is made opaque. When it gives up, the object stays invalid.
void CBitmap32::FromPlatform(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha) {
    if (!bitmap) return;
    TBitmap converted;
    IBitmap* source = bitmap;
    const TPixelFormat format = bitmap->GetPixelFormat();
    if (keepAlpha ? format != PF_32BIT : (format != PF_24BIT && format != PF_32BIT)) {
        if (keepAlpha) return;
        converted.FromBitmap(bitmap);
        source = &converted;
        if (source->GetPixelFormat() != PF_24BIT && source->GetPixelFormat() != PF_32BIT) return;
    }
    const int w = source->GetWidth(), h = source->GetHeight();
    if (!Allocate(w, h)) return;
    int stride = 0;
    uint8_t* rows = source->LockBits(0, nullptr, &stride);
    const bool wide = source->GetPixelFormat() == PF_32BIT;
    // Each row must hold w whole pixels, or the loops below would read past it. This also catches
    // the stride of 0 that TBitmap uses for a width that does not fit.
    if (!rows || stride < (wide ? w * 4 : w * 3)) {
        // Allocate has already succeeded here, so its pixels and sizes are undone to leave an
        // empty bitmap.
        __Free();
        m_Width = m_Height = 0;
        return;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = rows + int64_t(stride) * y;
        uint32_t* out = m_Data.pixels + size_t(y) * w;
        if (keepAlpha) {
            std::memcpy(out, in, size_t(w) * 4);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = in + (wide ? x * 4 : x * 3);
            // The first byte becomes the lowest, so bytes 10 20 30 (hex) give 0xFF302010. A fourth
            // byte in the source is ignored.
            out[x] = uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16 | kAlphaMask;
        }
    }
    source->UnlockBits(rows);
    // Removal must come before smoothing, which works outwards from transparent pixels. Without
    // removeBackground, smooth has no effect.
    if (removeBackground) {
        RemoveBackground();
        if (smooth) SmoothEdges();
    }
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth) {
    FromPlatform(bitmap, removeBackground, smooth, false);
}

CBitmap32::CBitmap32(int, IBitmap* bitmap, bool removeBackground, bool smooth) {
    FromPlatform(bitmap, removeBackground, smooth, false);
}

// The unnamed int only selects this overload and its value is not read. A fourth argument of 0
// therefore keeps the alpha, while false picks the next constructor and does not.
CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth, int) {
    FromPlatform(bitmap, removeBackground, smooth, true);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha) {
    FromPlatform(bitmap, removeBackground, smooth, keepAlpha);
}

void CBitmap32::Assign(CBitmap32* other) {
    // Assigning to itself has to stop here, since __Free would release the very pixels to be
    // copied.
    if (!other || other == this) return;
    __Free();
    m_Width = other->m_Width;
    m_Height = other->m_Height;
    if (!other->m_Valid || !other->m_Data.pixels) return;
    m_Data.pixels =
        static_cast<uint32_t*>(MemoryManager::_Alloc(size_t(other->m_Data.length), __FILE__, __LINE__, false));
    // The size has been copied by now but m_Valid is still false, so the methods that check it
    // leave the missing pixels alone.
    if (!m_Data.pixels) return;
    std::memcpy(m_Data.pixels, other->m_Data.pixels, size_t(other->m_Data.length));
    m_Data.length = other->m_Data.length;
    m_Valid = true;
}

void CBitmap32::RemoveBackground() {
    if (!m_Valid || m_Width == 0 || m_Height == 0) return;
    uint32_t* p = m_Data.pixels;
    // The first pixel of the last row decides the background colour. The comparison ignores alpha,
    // and storing the bare colour clears it: with 0xFF00FF00 there, every pixel of that colour
    // becomes 0x0000FF00, wherever it lies in the image.
    const uint32_t background = p[size_t(m_Height - 1) * m_Width] & 0xFFFFFF;
    for (size_t i = 0; i < size_t(m_Width) * m_Height; ++i)
        if ((p[i] & 0xFFFFFF) == background) p[i] = background;
    ImproveBoundary();
}

// Gives transparent pixels beside visible ones the neighbour's colour while their alpha stays 0.
// They remain invisible, but filtering across the edge then blends in the neighbour's colour
// instead of the background's.
void CBitmap32::ImproveBoundary() {
    if (!m_Valid) return;
    uint32_t* p = m_Data.pixels;
    const int w = m_Width, h = m_Height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t& px = p[size_t(y) * w + x];
            if (Alpha(px) != 0) continue;
            // Left, right, above, below: the first visible neighbour wins. A recoloured pixel
            // still has alpha 0 and is never taken as a source, so working in place spreads colour
            // by one pixel only.
            const int nx[] = {x - 1, x + 1, x, x};
            const int ny[] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || nx[k] >= w || ny[k] < 0 || ny[k] >= h) continue;
                const uint32_t n = p[size_t(ny[k]) * w + nx[k]];
                if (Alpha(n) == 0) continue;
                px = n & 0xFFFFFF;
                break;
            }
        }
}

// Every transparent pixel takes 32 from the alpha of each of its up to eight neighbours, so a
// pixel touching three of them goes from 255 to 159.
void CBitmap32::SmoothEdges() {
    if (!m_Valid) return;
    uint32_t* p = m_Data.pixels;
    const int w = m_Width, h = m_Height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (Alpha(p[size_t(y) * w + x]) != 0) continue;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny)
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
                    uint32_t& n = p[size_t(ny) * w + nx];
                    // With alpha at least 32 the subtraction cannot borrow, so the colour bits
                    // stay as they are. From 255 seven steps lead to 31 and the eighth is skipped,
                    // so a fully opaque pixel never becomes transparent and cannot eat into its
                    // own neighbours later in the scan.
                    if (Alpha(n) >= 32) n -= uint32_t(32) << 24;
                }
        }
}

void CBitmap32::SetAlpha(int alpha) {
    if (!m_Valid) return;
    // Only the low eight bits count: 256 gives 0 and -1 gives 255.
    const uint32_t top = uint32_t(alpha & 0xFF) << 24;
    for (size_t i = 0; i < size_t(m_Width) * m_Height; ++i) m_Data.pixels[i] = (m_Data.pixels[i] & 0xFFFFFF) | top;
}

void CBitmap32::SetAlphaFromBitmap(CBitmap32* other) {
    if (!other || !m_Valid || !other->m_Valid) return;
    // Only the area both bitmaps cover, measured from the top left, is changed; the rest keeps its
    // alpha.
    const int w = std::min(m_Width, other->m_Width), h = std::min(m_Height, other->m_Height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t o = other->m_Data.pixels[size_t(y) * other->m_Width + x];
            // The plain average of the three channels, with the other bitmap's alpha ignored:
            // white gives 255, pure blue 85.
            const uint32_t brightness = ((o & 0xFF) + ((o >> 8) & 0xFF) + ((o >> 16) & 0xFF)) / 3;
            uint32_t& px = m_Data.pixels[size_t(y) * m_Width + x];
            // Taking the smaller value means a mask can lower the alpha but never raise it, so
            // transparent pixels stay transparent.
            px = (px & 0xFFFFFF) | std::min(Alpha(px), brightness) << 24;
        }
}

// Resizes by picking the nearest source pixel, without blending. A refused size or a failed
// allocation leaves the image as it was.
void CBitmap32::Stretch(int width, int height) {
    if (!m_Valid || (width == m_Width && height == m_Height)) return;
    if (!ImageSizeAcceptable(width, height)) return;
    auto* block = static_cast<uint32_t*>(MemoryManager::_Alloc(ImageBytes(width, height), __FILE__, __LINE__, true));
    if (!block) return;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rounding down keeps sx below m_Width and sy below m_Height. Going from width 4 to 8,
            // x = 5 reads column 4 * 5 / 8 = 2.
            const int64_t sx = int64_t(m_Width) * x / width, sy = int64_t(m_Height) * y / height;
            block[size_t(y) * width + x] = m_Data.pixels[size_t(sy) * m_Width + size_t(sx)];
        }
    // The old pixels are the source of the loop above, so they can be released only now.
    MemoryManager::Free(m_Data.pixels);
    m_Data.pixels = block;
    m_Data.length = int32_t(ImageBytes(width, height));
    m_Width = width;
    m_Height = height;
}

// Right and bottom are the last visible column and row themselves, not one past them. A single
// visible pixel at (0, 0) therefore gives the same all-zero rectangle as an image with none.
void CBitmap32::BoundingBox(tagZVRECT* rect) {
    if (!rect) return;
    *rect = {0, 0, 0, 0};
    if (!m_Valid || m_Width == 0 || m_Height == 0) return;
    // The start values are turned inside out so that the first visible pixel sets all four; the
    // flag keeps them from being returned when there is none.
    int left = m_Width - 1, top = m_Height - 1, right = 0, bottom = 0;
    bool any = false;
    for (int y = 0; y < m_Height; ++y)
        for (int x = 0; x < m_Width; ++x) {
            if (Alpha(m_Data.pixels[size_t(y) * m_Width + x]) == 0) continue;
            any = true;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (any) *rect = {float(left), float(top), float(right), float(bottom)};
}

// The caller owns the returned bitmap; null means there were no pixels or no block could be made.
IBitmap* CBitmap32::CreateBitmap32() {
    if (!m_Valid) return nullptr;
    IBitmap* bitmap = IBitmap::Create();
    // Format and size must be set before LockBits, which makes the block from the stride and
    // height they give.
    bitmap->SetPixelFormat(PF_32BIT);
    bitmap->SetWidth(m_Width);
    bitmap->SetHeight(m_Height);
    int stride = 0;
    uint8_t* rows = bitmap->LockBits(0, nullptr, &stride);
    if (!rows) {
        delete bitmap;
        return nullptr;
    }
    // Rows are copied one by one because the target steps by its own stride. The alpha goes along
    // unchanged.
    for (int y = 0; y < m_Height; ++y)
        std::memcpy(rows + int64_t(stride) * y, m_Data.pixels + size_t(y) * m_Width, size_t(m_Width) * 4);
    bitmap->UnlockBits(rows);
    return bitmap;
}

namespace {

// Writes the rows with libpng; the jump points guard each step. Holds no C++
// object with a destructor: libpng's errors jump out of it.
bool WriteRows(std::FILE* file, const uint32_t* pixels, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        dbg_csol.Output("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        dbg_csol.Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Volatile because it changes after setjmp and is read after the jump back; an ordinary local
    // would have an indeterminate value there.
    const char* volatile failure = "[write_png_file] Error during init_io\n";
    // A libpng error in any call below returns here with a nonzero value, so this must be in place
    // before png_init_io.
    if (setjmp(png_jmpbuf(png))) {
        dbg_csol.Output("%s", failure);
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    failure = "[write_png_file] Error during writing header\n";
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    failure = "[write_png_file] Error during writing bytes\n";
    for (int y = 0; y < height; ++y) png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + size_t(y) * width));
    failure = "[write_png_file] Error during end of write\n";
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool CBitmap32::SaveToFile(const char* fileName) {
    if (!m_Valid || !fileName) return false;
    std::FILE* file = std::fopen(fileName, "wb");
    if (!file) {
        dbg_csol.Output("[write_png_file] File %s could not be opened for writing\n", fileName);
        return false;
    }
    const bool ok = WriteRows(file, m_Data.pixels, m_Width, m_Height);
    // The file is closed even when writing failed, and the result counts, because buffered data
    // may reach the file only at this point.
    const bool closed = std::fclose(file) == 0;
    return ok && closed;
}
