// JPEG decoding through libjpeg. A fatal error of the library jumps back to
// the reader (the library's own handler would end the process), so the
// functions that set the jump point hold no C++ object with a destructor.
#include "runtime/graphics/images/JpegReader.h"

// clang-format off
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/graphics/images/ImageLimits.h"

namespace {

// Decodes a JPEG in memory to 32-bit pixels, or finds just its size. Both readers keep one order:
// PrepareErrors, setjmp, create, jpeg_memory_src, ReadHeader. Handlers and jump point come first
// because creating the decompressor can already fail. From then on a fatal library error, or an
// ERREXIT raised here, passes through ExitByJump to the running reader's setjmp branch, which
// releases what was made. The jump buffer lives on that reader's stack, so it is valid only while
// the reader runs.
struct JumpingErrorManager {
    // Must stay the first member: ExitByJump casts the library's pointer to this part back to the
    // whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// libjpeg requires that this handler never returns. The 1 makes setjmp answer nonzero, which
// selects the cleanup branch.
void ExitByJump(j_common_ptr cinfo) { longjmp(reinterpret_cast<JumpingErrorManager*>(cinfo->err)->jump, 1); }
// Replaces the default handler, which prints messages to stderr.
void Quiet(j_common_ptr) {}

void SourceNothing(j_decompress_ptr) {}

// The whole input was the buffer from the start: asking for more means the
// stream ran out, which ends the decode through the error handler.
boolean SourceFill(j_decompress_ptr cinfo) {
    ERREXIT(cinfo, JERR_INPUT_EOF);
    // Not reached, since ERREXIT jumps away; it only satisfies the signature.
    return FALSE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    // A skip beyond the end is cut to what is left: 500 with 120 bytes remaining skips 120. The
    // next read then finds the buffer empty and ends in SourceFill.
    const size_t n = size_t(count) < src->bytes_in_buffer ? size_t(count) : src->bytes_in_buffer;
    src->next_input_byte += n;
    src->bytes_in_buffer -= n;
}

void PrepareErrors(jpeg_decompress_struct* cinfo, JumpingErrorManager* err) {
    // jpeg_std_error fills in every handler, so the two replacements have to follow it.
    cinfo->err = jpeg_std_error(&err->pub);
    err->pub.error_exit = ExitByJump;
    err->pub.output_message = Quiet;
}

// Reads the header, again while the library found only tables; false when
// suspended or when the image is larger than the readers accept.
bool ReadHeader(jpeg_decompress_struct* cinfo) {
    int result;
    // The loop can't run on forever: each round consumes input, and running out raises an error
    // through SourceFill.
    while ((result = jpeg_read_header(cinfo, FALSE)) == JPEG_HEADER_TABLES_ONLY) {
    }
    return result == JPEG_HEADER_OK && ImageSizeAcceptable(cinfo->image_width, cinfo->image_height);
}

void ConvertRow(const uint8_t* in, uint8_t* out, int width, int components) {
    for (int x = 0; x < width; ++x, out += 4) {
        switch (components) {
            case 1:
                // Grey 90 becomes 90, 90, 90 with alpha 255.
                out[0] = out[1] = out[2] = in[x];
                out[3] = 255;
                break;
            case 3:
                out[0] = in[x * 3], out[1] = in[x * 3 + 1], out[2] = in[x * 3 + 2];
                out[3] = 255;
                break;
            case 4:
                for (int k = 0; k < 4; ++k) out[k] = in[x * 4 + k];
                break;
            default:
                break;
        }
    }
}

}  // namespace

void jpeg_memory_src(jpeg_decompress_struct* cinfo, const void* data, int length) {
    // Needs a created decompressor, whose permanent pool supplies the struct;
    // jpeg_destroy_decompress therefore frees it. An existing source manager is reused.
    if (!cinfo->src)
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    jpeg_source_mgr* src = cinfo->src;
    src->init_source = SourceNothing;
    src->fill_input_buffer = SourceFill;
    src->skip_input_data = SourceSkip;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = SourceNothing;
    // The bytes are not copied, so the input must stay valid until decoding ends.
    src->next_input_byte = static_cast<const JOCTET*>(data);
    src->bytes_in_buffer = length > 0 ? size_t(length) : 0;
}

uint8_t* ReadJPEGFile(const void* data, int length, int* width, int* height, bool) {
    if (!data || length <= 0) return nullptr;
    jpeg_decompress_struct cinfo;
    JumpingErrorManager err;
    // Both pointers change after setjmp; without volatile their values would be indeterminate
    // after the jump, and the cleanup could free the wrong address.
    uint8_t* volatile pixels = nullptr;
    uint8_t* volatile row = nullptr;
    PrepareErrors(&cinfo, &err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        MemoryManager::Free(row);
        MemoryManager::Free(pixels);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_memory_src(&cinfo, data, length);
    if (!ReadHeader(&cinfo)) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    jpeg_start_decompress(&cinfo);
    const int w = int(cinfo.output_width), h = int(cinfo.output_height), components = cinfo.output_components;
    // The output size is known only once decompression has started, so it is checked again before
    // it sizes the buffers.
    if (!ImageSizeAcceptable(w, h)) ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
    row = static_cast<uint8_t*>(MemoryManager::_Alloc(size_t(w) * size_t(components), __FILE__, __LINE__, true));
    pixels = static_cast<uint8_t*>(MemoryManager::_Alloc(ImageBytes(w, h), __FILE__, __LINE__, true));
    if (!row || !pixels) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const size_t y = cinfo.output_scanline;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EOF);
        ConvertRow(row, pixels + y * size_t(w) * 4, w, components);
    }
    // This still reads up to the end marker, so an error here also reaches the setjmp branch and
    // discards the finished pixels.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    MemoryManager::Free(row);
    *width = w;
    *height = h;
    return pixels;
}

bool ReadJPEGFileHeader(const void* data, int length, int* width, int* height, bool) {
    if (!data || length <= 0) return false;
    jpeg_decompress_struct cinfo;
    JumpingErrorManager err;
    PrepareErrors(&cinfo, &err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_memory_src(&cinfo, data, length);
    if (!ReadHeader(&cinfo)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Works out the output size from the header without starting decompression, so no pixel buffer
    // is needed.
    jpeg_calc_output_dimensions(&cinfo);
    *width = int(cinfo.output_width);
    *height = int(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

void FreeJPEGFile(void* pixels) { MemoryManager::Free(pixels); }
