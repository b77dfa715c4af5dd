// PNG decoding through libpng. The functions that set libpng's jump point
// hold no C++ object with a destructor: a long jump out of libpng skips them.
#include "runtime/graphics/images/PngReader.h"

#include <csetjmp>
#include <cstring>
#include <new>

#include "runtime/core/support/Console.h"
#include "runtime/graphics/images/HalfTexture.h"
#include "runtime/graphics/images/ImageLimits.h"

// Turns PNG bytes in memory into RGBA pixels or just a size, with a zvPNGFile record carrying
// input, read cursor, libpng structures, rows and result through each step. A read checks the
// signature, creates the structures, sets the transforms and then, for a full decode, reads the
// rows. Errors raised inside libpng or by these helpers long-jump back to Decode or DecodeHeader,
// which return false and leave the cleanup to their callers. ReadPNGFile and
// ReadPNGFilePreallocated share one held record, g_pPNGFile, while the other entry points work on
// a caller's or a stack record.
zvPNGFile* g_pPNGFile = nullptr;
int32_t g_TextureScale = 1;

namespace {

constexpr int kSignatureBytes = 8;

// Copies from the cursor; a read past the input's end is an error of the
// library, which returns to the jump point.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* file = static_cast<zvPNGFile*>(png_get_io_ptr(png));
    // The cursor starts at 8 on input of at least 8 bytes and never passes length, so the
    // subtraction cannot go negative. With length 100 and cursor 90, a request for 11 bytes is
    // refused and one for 10 succeeds.
    if (!file || count > png_size_t(file->length - file->cursor)) png_error(png, "read past the end of the data");
    std::memcpy(out, file->data + file->cursor, count);
    file->cursor += static_cast<int32_t>(count);
}

// libpng requires its error handler not to return. The value 1 makes setjmp return again as
// nonzero, which takes the failure branch of the decode; the message text is dropped.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

// The length test comes before png_sig_cmp, which reads eight bytes, so shorter input is rejected
// without being read.
bool SignatureOk(const zvPNGFile* file) {
    return file->data && file->length >= kSignatureBytes && png_sig_cmp(file->data, 0, kSignatureBytes) == 0;
}

// Clearing the pointers makes a second call do nothing, which matters because failure paths
// destroy the structures and the callers' general cleanup does so again.
void DestroyStructures(zvPNGFile* file) {
    if (file->png)
        png_destroy_read_struct(&file->png, file->info ? &file->info : nullptr,
                                file->endInfo ? &file->endInfo : nullptr);
    file->png = nullptr;
    file->info = nullptr;
    file->endInfo = nullptr;
}

bool CreateStructures(zvPNGFile* file) {
    file->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    if (!file->png) return false;
    file->info = png_create_info_struct(file->png);
    file->endInfo = file->info ? png_create_info_struct(file->png) : nullptr;
    // A partly built set is torn down here, so on false the record holds no libpng structures.
    if (!file->info || !file->endInfo) {
        DestroyStructures(file);
        return false;
    }
    png_set_user_limits(file->png, kMaxImageSide, kMaxImageSide);
    png_set_read_fn(file->png, file, ReadFromMemory);
    // The cursor and png_set_sig_bytes must agree: the signature was already checked, so libpng is
    // told it is consumed and its first read has to begin at the first chunk.
    file->cursor = kSignatureBytes;
    png_set_sig_bytes(file->png, kSignatureBytes);
    return true;
}

// The colour transforms that make any PNG 8-bit RGBA (16-bit strip optional).
void SetTransforms(zvPNGFile* file, bool strip16) {
    png_structp png = file->png;
    png_infop info = file->info;
    const int type = png_get_color_type(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_PALETTE) {
        // A transparency chunk of a grey or RGB image becomes the alpha
        // channel, so every image comes out with four channels.
        if (!transparency)
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        else if (type != PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS_to_alpha(png);
    }
    // This also expands a palette's transparency chunk into alpha, which is why the branch above
    // adds nothing for a palette that has one.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (png_get_bit_depth(png, info) == 16) {
        // Kept 16-bit samples come in the machine's byte order, as OpenGL reads them.
        if (strip16)
            png_set_strip_16(png);
        else
            png_set_swap(png);
    }
    file->width = static_cast<int32_t>(png_get_image_width(png, info));
    file->height = static_cast<int32_t>(png_get_image_height(png, info));
    // Checked before Decode allocates anything, so an oversized header costs no pixel memory.
    if (!ImageSizeAcceptable(file->width, file->height)) png_error(png, "image too large");
}

void Fail(zvPNGFile* file, bool badSignature) {
    if (badSignature) dbg_csol.Output("Not a PNG\n");
    file->error = 1;
    dbg_csol.Output("ReadPNG :: a PNG error occured\n");
}

// The decode proper (16-bit samples stripped unless keepDepth); the caller
// releases the structures.
bool Decode(zvPNGFile* file, bool keepDepth = false) {
    if (!CreateStructures(file)) return false;
    // The jump point lives in this call's stack frame, so every libpng step that can fail must run
    // before Decode returns.
    if (setjmp(png_jmpbuf(file->png))) return false;
    png_read_info(file->png, file->info);
    SetTransforms(file, !keepDepth);
    // Must precede png_read_update_info; it lets png_read_image make all the passes of an
    // interlaced image.
    png_set_interlace_handling(file->png);
    png_read_update_info(file->png, file->info);
    const png_size_t rowBytes = png_get_rowbytes(file->png, file->info);
    // The depth is read after the transforms, so 16 appears here only when the samples were kept:
    // four channels of two bytes make 8, otherwise 4.
    const png_size_t pixelBytes = keepDepth && png_get_bit_depth(file->png, file->info) == 16 ? 8 : 4;
    // The row table and the buffer size both assume this row length. At width 100 a row must be
    // 400 bytes, or 800 with 16-bit samples; anything else would write outside its row.
    if (rowBytes != png_size_t(file->width) * pixelBytes) png_error(file->png, "unexpected row size");
    if (!file->pixels) {
        // The factor is 1 for 8-bit samples and 2 for kept 16-bit ones.
        file->pixels = new (std::nothrow) uint8_t[ImageBytes(file->width, file->height) * (pixelBytes / 4)];
        if (!file->pixels) png_error(file->png, "out of memory");
        // Set straight after the allocation, so that a later error still leaves the cleanup
        // knowing that the block must be deleted.
        file->ownsPixels = true;
    }
    file->rows = new (std::nothrow) uint8_t*[size_t(file->height)];
    if (!file->rows) png_error(file->png, "out of memory");
    for (int32_t y = 0; y < file->height; ++y) file->rows[y] = file->pixels + size_t(y) * rowBytes;
    png_read_image(file->png, file->rows);
    return true;
}

bool DecodeHeader(zvPNGFile* file) {
    if (!CreateStructures(file)) return false;
    if (setjmp(png_jmpbuf(file->png))) return false;
    png_read_info(file->png, file->info);
    // Only sizes are wanted, so no interlace handling or row table is set up; the transforms run
    // for the size they store and check.
    SetTransforms(file, false);
    png_read_update_info(file->png, file->info);
    return true;
}

void ReleaseRecord(zvPNGFile* file) {
    FreePNG(file, file->ownsPixels);
    delete file;
}

uint8_t* ReadIntoNewRecord(const void* data, int length, int* width, int* height, uint8_t* buffer, bool scaleAllowed) {
    // The image held since the last decode answers only for the same bytes:
    // other data (a caller that missed its FreePNGFile) is decoded anew
    // rather than given another image's pixels.
    if (g_pPNGFile) {
        if (g_pPNGFile->data == data && g_pPNGFile->length == length) {
            *width = g_pPNGFile->width;
            *height = g_pPNGFile->height;
            // These pixels and sizes already include any halving done when the image was decoded.
            return g_pPNGFile->pixels;
        }
        FreePNGFile();
    }
    auto* file = new zvPNGFile;
    file->data = static_cast<const uint8_t*>(data);
    file->length = length;
    file->pixels = buffer;
    if (!ReadPNG(file)) {
        // A failed record is never held, and a caller's buffer survives because ownsPixels stayed
        // false.
        ReleaseRecord(file);
        *width = *height = -1;
        return nullptr;
    }
    if (scaleAllowed) ApplyTextureScale(file->pixels, &file->width, &file->height);
    g_pPNGFile = file;
    *width = file->width;
    *height = file->height;
    return file->pixels;
}

}  // namespace

bool ReadPNG(zvPNGFile* file) {
    if (!file) return false;
    if (!SignatureOk(file)) {
        Fail(file, true);
        return false;
    }
    // On success the libpng structures and row table stay in the record until FreePNG.
    const bool ok = Decode(file);
    if (!ok) {
        DestroyStructures(file);
        Fail(file, false);
    }
    return ok;
}

bool ReadPNGHeader(zvPNGFile* file) {
    if (!file) return false;
    if (!SignatureOk(file)) {
        Fail(file, true);
        return false;
    }
    const bool ok = DecodeHeader(file);
    if (!ok) {
        DestroyStructures(file);
        Fail(file, false);
    }
    return ok;
}

void ApplyTextureScale(uint8_t* pixels, int* width, int* height) {
    // Scale 4 takes 256 x 128 to 128 x 64 and then 64 x 32, as factor goes 4, 2, 1. Odd sides
    // round down: 5 x 3 becomes 2 x 1 and stops there. The block keeps its allocated size, with
    // the smaller image at its start.
    for (int factor = g_TextureScale; factor > 1 && *width >= 2 && *height >= 2; factor /= 2) {
        const int w = *width / 2, h = *height / 2;
        HalfTextureRGBA(w, h, pixels, *width, *height, pixels);
        *width = w;
        *height = h;
    }
}

uint8_t* ReadPNGFile(const void* data, int length, int* width, int* height, bool scaleAllowed) {
    return ReadIntoNewRecord(data, length, width, height, nullptr, scaleAllowed);
}

uint8_t* ReadPNGFilePreallocated(const void* data, int length, int* width, int* height, uint8_t* buffer,
                                 bool scaleAllowed) {
    return ReadIntoNewRecord(data, length, width, height, buffer, scaleAllowed);
}

void FreePNGFile() {
    if (!g_pPNGFile) return;
    ReleaseRecord(g_pPNGFile);
    g_pPNGFile = nullptr;
}

uint8_t* ReadPNGFileCustomContext(zvPNGFile* file, const void* data, int length, int* width, int* height,
                                  bool scaleAllowed) {
    // This early return leaves the sizes unwritten, unlike a failed decode, which sets both to -1.
    if (!file || !data) return nullptr;
    file->data = static_cast<const uint8_t*>(data);
    file->length = length;
    if (!ReadPNG(file)) {
        *width = *height = -1;
        return nullptr;
    }
    if (scaleAllowed) ApplyTextureScale(file->pixels, &file->width, &file->height);
    *width = file->width;
    *height = file->height;
    return file->pixels;
}

// Without releasePixels the pixels and their ownership flag stay, so a later call can still
// release them. Repeated calls are harmless because released pointers are cleared.
void FreePNG(zvPNGFile* file, bool releasePixels) {
    if (!file) return;
    DestroyStructures(file);
    if (releasePixels) {
        // A buffer the caller placed in the record stays the caller's.
        if (file->ownsPixels) delete[] file->pixels;
        file->pixels = nullptr;
        file->ownsPixels = false;
    }
    delete[] file->rows;
    file->rows = nullptr;
}

bool ReadPNGFileHeader(const void* data, int length, int* width, int* height, bool) {
    zvPNGFile file;
    file.data = static_cast<const uint8_t*>(data);
    file.length = length;
    const bool ok = ReadPNGHeader(&file);
    *width = ok ? file.width : -1;
    *height = ok ? file.height : -1;
    DestroyStructures(&file);
    return ok;
}

bool ReadPNGSize(const void* data, int length, int* width, int* height, bool* badSignature) {
    zvPNGFile file;
    file.data = static_cast<const uint8_t*>(data);
    file.length = length;
    *badSignature = !SignatureOk(&file);
    if (*badSignature) return false;
    // Calls DecodeHeader directly because ReadPNGHeader would print on failure. The sizes are
    // written only on success.
    const bool ok = DecodeHeader(&file);
    DestroyStructures(&file);
    if (ok) {
        *width = file.width;
        *height = file.height;
    }
    return ok;
}

uint8_t* ReadPNGKeepingDepth(const void* data, int length, int* width, int* height, int* rowBytes, int* bitDepth,
                             bool* badSignature) {
    zvPNGFile file;
    file.data = static_cast<const uint8_t*>(data);
    file.length = length;
    *badSignature = !SignatureOk(&file);
    if (*badSignature) return nullptr;
    // Depth and row size must be fetched before DestroyStructures, as they come from the info
    // structure; the pixels are a separate block and outlive it.
    const bool ok = Decode(&file, true);
    if (ok) {
        *width = file.width;
        *height = file.height;
        *bitDepth = png_get_bit_depth(file.png, file.info);
        *rowBytes = int(png_get_rowbytes(file.png, file.info));
    }
    uint8_t* pixels = ok ? file.pixels : nullptr;
    // A decode can fail after allocating, for example on data cut off among the rows, and nobody
    // else would hold that block.
    if (!ok && file.ownsPixels) delete[] file.pixels;
    DestroyStructures(&file);
    delete[] file.rows;
    return pixels;
}
