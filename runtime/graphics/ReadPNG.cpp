// PNG decoding through libpng's simplified reader.
#include "runtime/graphics/ReadPNG.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

namespace {

// Images larger than this many pixels are refused rather than allocated.
constexpr uint64_t kMaxPixels = uint64_t(16384) * 16384;

}  // namespace

// Decoding runs in two libpng steps: the begin call parses only the header, so the size can be
// checked before a buffer exists, and the finish call decodes into it. Either size pointer may be
// null.
uint8_t* ReadPNGFile(const void* bytes, int length, int* width, int* height, bool flip) {
    // Zeroed first, so every failure path below leaves the caller with 0 x 0.
    if (width) *width = 0;
    if (height) *height = 0;
    if (!bytes || length <= 0) return nullptr;
    png_image image;
    // The simplified reader requires a cleared struct with the version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, static_cast<size_t>(length))) return nullptr;
    if (image.width == 0 || image.height == 0 || uint64_t(image.width) * image.height > kMaxPixels) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;
    // The pixel limit is 2^28, so even a one-row image has a stride of at most 2^30 bytes, which
    // fits the signed 32-bit row stride below.
    const size_t stride = size_t(image.width) * 4;
    auto* pixels = static_cast<uint8_t*>(std::malloc(stride * image.height));
    if (!pixels) {
        png_image_free(&image);
        return nullptr;
    }
    // A negative row stride stores the rows bottom to top.
    const png_int_32 rowStride = flip ? -static_cast<png_int_32>(stride) : static_cast<png_int_32>(stride);
    // A successful finish releases libpng's own state, so only the failure paths call
    // png_image_free.
    if (!png_image_finish_read(&image, nullptr, pixels, rowStride, nullptr)) {
        std::free(pixels);
        png_image_free(&image);
        return nullptr;
    }
    if (width) *width = static_cast<int>(image.width);
    if (height) *height = static_cast<int>(image.height);
    return pixels;
}

void FreePNGFile(uint8_t* pixels) { std::free(pixels); }
