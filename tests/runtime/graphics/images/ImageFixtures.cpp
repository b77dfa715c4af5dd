/*
 * Builds complete encoded image files in memory from plain samples and small descriptions, so that
 * a test can hand them to a reader or damage chosen bytes. The encoders share no state, and each
 * returns a buffer of its own. PNG output arrives piecewise through a write callback, JPEG output
 * collects in a malloc'ed block that is copied out, and bzip2 output fills a vector sized in
 * advance. GIF output is appended field by field, with Put16 supplying the byte order, which the
 * tests also use for headers they write by hand.
 */
#include "tests/runtime/graphics/images/ImageFixtures.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <bzlib.h>
#include <png.h>

// Low byte first; bits above 15 are dropped, so 0x12345 appends 45 23.
void Put16(Bytes& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// The low half goes first, which makes the four bytes little-endian: 0x12345678 becomes 78 56 34
// 12.
void Put32(Bytes& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

namespace {

// libpng hands over its output in pieces; the io pointer is the vector given to png_set_write_fn,
// so the pieces line up in file order.
void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered here. It still has to be passed, because for a null flush function libpng
// falls back to one that treats the io pointer as a FILE.
void FlushPng(png_structp) {}

}  // namespace

Bytes EncodePng(const PngDescription& desc) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendPng, FlushPng);
    png_set_IHDR(png, info, desc.width, desc.height, desc.bitDepth, desc.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // A trailing group of fewer than three bytes is ignored: 10 bytes give 3 entries.
    for (size_t i = 0; i + 2 < desc.palette.size(); i += 3)
        palette.push_back({desc.palette[i], desc.palette[i + 1], desc.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!desc.transparency.empty())
        png_set_tRNS(png, info, desc.transparency.data(), int(desc.transparency.size()), nullptr);
    png_write_info(png, info);
    // The row length follows from the data, so rows must divide evenly by a non-zero height: 16384
    // bytes at height 64 give 256 per row.
    const size_t rowBytes = desc.rows.size() / size_t(desc.height);
    for (int y = 0; y < desc.height; ++y) png_write_row(png, desc.rows.data() + size_t(y) * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes EncodePngRgba(int width, int height, const Bytes& rgba) {
    PngDescription desc;
    desc.width = width;
    desc.height = height;
    desc.rows = rgba;
    return EncodePng(desc);
}

Bytes EncodeJpeg(int width, int height, int components, const Bytes& samples) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates and grows the block itself; releasing it is
    // left to this function.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&samples[size_t(cinfo.next_scanline) * width * components]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Pointer and size are final after jpeg_finish_compress, and destroying the compressor does
    // not release the block.
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

Bytes EncodeGif(const GifDescription& desc) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, uint32_t(desc.width));
    Put16(out, uint32_t(desc.height));
    // Colour tables of 256 entries (size field 7), padded with black.
    const bool global = !desc.globalMap.empty();
    out.push_back(global ? 0xF7 : 0x70);
    out.push_back(0);
    out.push_back(0);
    if (global) {
        Bytes table = desc.globalMap;
        // 256 entries of 3 bytes; a shorter map is filled up and a longer one is cut.
        table.resize(768, 0);
        out.insert(out.end(), table.begin(), table.end());
    }
    if (desc.controlBlock) {
        const uint8_t block[] = {0x21, 0xF9, 4, desc.controlFlags, 0, 0, desc.transparentIndex, 0};
        out.insert(out.end(), block, block + sizeof block);
    }
    const int iw = desc.imageWidth < 0 ? desc.width : desc.imageWidth;
    const int ih = desc.imageHeight < 0 ? desc.height : desc.imageHeight;
    out.push_back(0x2C);
    Put16(out, uint32_t(desc.imageLeft));
    Put16(out, uint32_t(desc.imageTop));
    Put16(out, uint32_t(iw));
    Put16(out, uint32_t(ih));
    out.push_back(0);
    // LZW with minimum code size 8: every index a literal 9-bit code, a clear
    // code before the table would grow past 9 bits.
    out.push_back(8);
    Bytes packed;
    uint32_t bits = 0, bitCount = 0;
    // Codes are packed from the low bit up: the first 256 yields byte 0x00 and leaves one set bit
    // for the next byte.
    auto emit = [&](uint32_t code) {
        bits |= code << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            packed.push_back(uint8_t(bits));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    int sinceClear = 0;
    emit(256);
    for (uint8_t index : desc.indices) {
        // A decoder adds an entry per code after the first, so 250 literals fill 258 to 506, still
        // below the 512 where codes widen.
        if (sinceClear == 250) {
            emit(256);
            sinceClear = 0;
        }
        emit(index);
        ++sinceClear;
    }
    emit(257);
    if (bitCount) packed.push_back(uint8_t(bits));
    // A sub-block's length is one byte, so 292 packed bytes are split into 255 and 37.
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t n = packed.size() - at < 255 ? packed.size() - at : 255;
        out.push_back(uint8_t(n));
        out.insert(out.end(), packed.begin() + long(at), packed.begin() + long(at + n));
    }
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

Bytes Bzip2(const Bytes& plain) {
    Bytes out(plain.size() * 2 + 600);
    // Goes in as the capacity and comes back as the compressed length, to which the vector is then
    // cut.
    unsigned int length = unsigned(out.size());
    BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length,
                             const_cast<char*>(reinterpret_cast<const char*>(plain.data())), unsigned(plain.size()), 9,
                             0, 0);
    out.resize(length);
    return out;
}
