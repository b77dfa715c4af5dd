// PNG writing with libpng: 32-bit pixels to a file of the save area (through a
// temporary file renamed over the target) or into a buffer.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/graphics/ColourConversions.h"

namespace {

// The output functions: each does nothing without a destination, and a write
// that fails is an error of the library (which returns to the error point).
void WriteToFile(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (!file) return;
    if (std::fwrite(data, 1, length, file) != length) png_error(png, "write to file failed");
}

void WriteToBuffer(png_structp png, png_bytep data, png_size_t length) {
    auto* buffer = static_cast<IBuffer*>(png_get_io_ptr(png));
    if (!buffer) return;
    if (length > png_size_t(INT_MAX) || buffer->WriteBytes(data, int(length)) != 0)
        png_error(png, "write to buffer failed");
}

void FlushNothing(png_structp) {}

// The libpng part. Errors come back here by longjmp, so this frame holds no
// object with a destructor; the stage says which error point is in force.
bool EncodePNG(std::FILE* file, IBuffer* buffer, const uint8_t* pixels, int width, int height) {
    static const char* const kStageMessages[] = {
        "[write_png_file] Error during init_io\n",
        "[write_png_file] Error during writing header\n",
        "[write_png_file] Error during writing bytes",
        "[write_png_file] Error during end of write",
    };
    png_bytep* volatile rows = nullptr;
    if (height > 0) {
        rows = static_cast<png_bytep*>(
            MemoryManager::Alloc(sizeof(png_bytep) * size_t(height), __FILE__, __LINE__, false));
        if (!rows) return false;
        for (int r = 0; r < height; ++r)
            rows[r] = const_cast<png_bytep>(pixels + size_t(r) * size_t(width > 0 ? width : 0) * 4);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        dbg_csol.Output("[write_png_file] png_create_write_struct failed\n");
        MemoryManager::Free(rows);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        dbg_csol.Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        MemoryManager::Free(rows);
        return false;
    }
    volatile int stage = 0;
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        if (file)
            png_set_write_fn(png, file, WriteToFile, FlushNothing);
        else
            png_set_write_fn(png, buffer, WriteToBuffer, FlushNothing);
        stage = 1;
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        stage = 2;
        png_write_image(png, rows);
        stage = 3;
        png_write_end(png, nullptr);
        ok = true;
    } else {
        dbg_csol.Output("%s", kStageMessages[stage]);
    }
    png_destroy_write_struct(&png, &info);
    MemoryManager::Free(rows);
    return ok;
}

// Writes the image to a new temporary file beside path and renames it over
// path once it is complete and on disk; on failure the temporary goes and
// whatever was at path stays.
bool WritePNGFile(const std::string& path, const uint8_t* pixels, int width, int height) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::fchmod(fd, 0644);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    bool ok = EncodePNG(file, nullptr, pixels, width, height);
    if (ok && std::fflush(file) != 0) ok = false;
    if (ok && ::fsync(::fileno(file)) != 0) ok = false;
    if (std::fclose(file) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

bool WritePNG32(const char* name, const uint8_t* pixels, int width, int height, int bufferIndex) {
    if (!name) {
        IBuffer* buffer = GetIBuffer(bufferIndex);
        if (!buffer) {
            ZVError("Illegal Buffer Index %d", bufferIndex);
            return false;
        }
        return EncodePNG(nullptr, buffer, pixels, width, height);
    }
    const std::string path = LoadSave::_GetSaveFileName(name);
    if (path.empty()) return false;
    return WritePNGFile(path, pixels, width, height);
}
