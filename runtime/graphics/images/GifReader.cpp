// GIF decoding: the records are walked up to the first image, whose size is
// checked before its indices are read, and whose rows are read within its
// own size whatever the logical screen says.
#include "runtime/graphics/images/GifReader.h"

#include <cstring>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/graphics/images/ImageLimits.h"

namespace {

// Decodes the first image of a GIF in memory onto a canvas of the logical screen's size. Open ties
// a GifCursor to giflib, which pulls its bytes through ReadGifData; ReadUpToFirstImage then
// collects palette indices, which ReadGIFFile turns into colours before Bleed optionally recolours
// transparent pixels. The cursor must outlive the giflib handle, which keeps its address. Close
// must come after the last use of gif->Image and the colour map, since the handle owns them.
struct GifCursor {
    const uint8_t* at;
    const uint8_t* end;
};

GifFileType* Open(const void* data, int length, GifCursor* cursor) {
    if (!data || length <= 0) return nullptr;
    // The cursor is filled before DGifOpen because that call already reads the signature and
    // screen descriptor through ReadGifData.
    cursor->at = static_cast<const uint8_t*>(data);
    cursor->end = cursor->at + length;
    int error = 0;
    return DGifOpen(cursor, ReadGifData, &error);
}

void Close(GifFileType* gif) {
    int error = 0;
    DGifCloseFile(gif, &error);
}

// The first image: its descriptor (in gif->Image) and its indices in row
// order; the transparent index of the graphic control blocks before it.
struct FirstImage {
    // Still false after a successful walk when the file ends without an image.
    bool found = false;
    // Indices run from 0 to 255, so -1 matches none and every drawn pixel stays opaque.
    int transparent = -1;
    std::vector<uint8_t> indices;
};

bool ReadImageRows(GifFileType* gif, FirstImage* image) {
    const int w = gif->Image.Width, h = gif->Image.Height;
    if (!ImageSizeAcceptable(w, h)) return false;
    image->indices.assign(size_t(w) * size_t(h), 0);
    // Interlaced rows arrive in four passes and are stored straight at their final place. For a
    // height of 10 the passes bring rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
    if (gif->Image.Interlace) {
        static const int kOffsets[] = {0, 4, 2, 1};
        static const int kSteps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kOffsets[pass]; y < h; y += kSteps[pass])
                if (DGifGetLine(gif, &image->indices[size_t(y) * size_t(w)], w) != GIF_OK) return false;
    } else {
        for (int y = 0; y < h; ++y)
            if (DGifGetLine(gif, &image->indices[size_t(y) * size_t(w)], w) != GIF_OK) return false;
    }
    image->found = true;
    return true;
}

bool ReadUpToFirstImage(GifFileType* gif, FirstImage* image) {
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
        if (type == TERMINATE_RECORD_TYPE) return true;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) == GIF_OK && ReadImageRows(gif, image);
        if (type != EXTENSION_RECORD_TYPE) continue;
        int code = 0;
        GifByteType* block = nullptr;
        // giflib hands over a block with its length in byte 0 and its data from byte 1, so
        // block[4] below is the fourth data byte.
        if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
        // A graphic control block of four bytes: bit 0 of the first says
        // whether the fourth is the transparent index. The last one wins.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4) {
            if (block[1] & 1) image->transparent = block[4];
        }
        // The remaining sub-blocks must be drained, until giflib gives a null block, before the
        // next record type can be read.
        while (block)
            if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
}

void Bleed(uint8_t* pixels, int w, int h) {
    // Neighbours are read from this copy, so a colour just filled in isn't picked up by the next
    // pixel and the bleed stays one pixel deep.
    const std::vector<uint8_t> source(pixels, pixels + ImageBytes(w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = pixels + (size_t(y) * w + x) * 4;
            if (p[3] != 0) continue;
            int sum[3] = {0, 0, 0}, count = 0;
            for (int ny = (y > 0 ? y - 1 : 0); ny <= (y + 1 < h ? y + 1 : h - 1); ++ny)
                for (int nx = (x > 0 ? x - 1 : 0); nx <= (x + 1 < w ? x + 1 : w - 1); ++nx) {
                    const uint8_t* q = &source[(size_t(ny) * w + nx) * 4];
                    // Skips transparent neighbours and also the centre pixel, which is transparent
                    // itself.
                    if (q[3] == 0) continue;
                    for (int k = 0; k < 3; ++k) sum[k] += q[k];
                    ++count;
                }
            // Without a visible neighbour the pixel keeps its colour, and the division below never
            // meets zero.
            if (count == 0) continue;
            // Reds of 200 and 101 give 301 / 2 = 150. Alpha is left at 0, so the pixel stays
            // invisible and only its hidden colour changes.
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(sum[k] / count);
        }
    }
}

}  // namespace

int ReadGifData(GifFileType* gif, GifByteType* destination, int count) {
    auto* cursor = static_cast<GifCursor*>(gif->UserData);
    // Compares with the bytes left rather than moving the pointer first. giflib takes the 0 as a
    // failed read, so truncated data ends in an error.
    if (!cursor || count < 0 || count > cursor->end - cursor->at) return 0;
    std::memcpy(destination, cursor->at, size_t(count));
    cursor->at += count;
    return count;
}

uint8_t* ReadGIFFile(const void* data, int length, int* width, int* height, bool, bool bleed) {
    GifCursor cursor;
    GifFileType* gif = Open(data, length, &cursor);
    if (!gif) return nullptr;
    FirstImage image;
    const int w = gif->SWidth, h = gif->SHeight;
    // The screen size is tested first, so an oversized screen is refused before any image is
    // decoded. The outputs are still untouched here.
    if (!ImageSizeAcceptable(w, h) || !ReadUpToFirstImage(gif, &image)) {
        Close(gif);
        dbg_csol.Output("ReadGIF :: a GIF error occured\n");
        return nullptr;
    }
    auto* pixels = static_cast<uint8_t*>(MemoryManager::_Alloc(ImageBytes(w, h), __FILE__, __LINE__, true));
    if (!pixels) {
        Close(gif);
        return nullptr;
    }
    *width = w;
    *height = h;
    const ColorMapObject* map = gif->SColorMap ? gif->SColorMap : (image.found ? gif->Image.ColorMap : nullptr);
    // A file without an image or palette still succeeds, with the zero-filled, fully transparent
    // canvas.
    if (!map || !image.found) {
        Close(gif);
        return pixels;
    }
    // The image at its place on the screen, cut at the screen's edges.
    const int iw = gif->Image.Width, ih = gif->Image.Height, left = gif->Image.Left, top = gif->Image.Top;
    // GIF offsets are unsigned, so only the right and bottom edges need a test. An image 6 wide at
    // left 7 on a screen 10 wide draws columns 7 to 9.
    for (int iy = 0; iy < ih; ++iy) {
        const int y = top + iy;
        if (y >= h) break;
        for (int ix = 0; ix < iw; ++ix) {
            const int x = left + ix;
            if (x >= w) break;
            const int index = image.indices[size_t(iy) * iw + ix];
            uint8_t* p = pixels + (size_t(y) * w + x) * 4;
            // An index beyond the palette leaves the colour at zero, while alpha is still set
            // below.
            if (index < map->ColorCount) {
                p[0] = map->Colors[index].Red;
                p[1] = map->Colors[index].Green;
                p[2] = map->Colors[index].Blue;
            }
            p[3] = index == image.transparent ? 0 : 255;
        }
    }
    if (bleed) Bleed(pixels, w, h);
    Close(gif);
    return pixels;
}

bool ReadGIFFileHeader(const void* data, int length, int* width, int* height, bool) {
    GifCursor cursor;
    GifFileType* gif = Open(data, length, &cursor);
    if (!gif) return false;
    *width = gif->SWidth;
    *height = gif->SHeight;
    // Opening has already parsed the screen descriptor, so no record needs to be walked for the
    // size.
    Close(gif);
    return true;
}

void FreeGIFFile(void* pixels) { MemoryManager::Free(pixels); }
