/*
 * Renders one font face into a single PNG glyph page together with the record that locates each
 * glyph on it. RenderFont first rasterises the codes the face has into Bitmap values, then assigns
 * each a cell in rows on a page of fixed width, and only then knows the page height and draws. The
 * bitmap list and the record's glyph list run in parallel, so a glyph's index means the same in
 * both. EncodePNG turns the finished pixels into bytes in memory, and failures leave as PackError
 * with the caller's `where` in front.
 */
#include "tools/packer/PackerFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "tools/packer/Packer.h"

namespace packer {

namespace {

constexpr int kPageWidth = 512;
// The gap is kept on all sides of a cell, page borders included, so that extra pixel is blank.
constexpr int kGap = 2;  // glyph quads sample one pixel beyond their rectangle

// libpng calls this repeatedly with consecutive pieces of the file; the io pointer is the vector
// given to png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}

// `rgba` must hold width * height * 4 bytes, rows from the top without padding.
std::vector<uint8_t> EncodePNG(const std::vector<uint8_t>& rgba, int width, int height, const std::string& where) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) throw PackError(where + ": cannot encode the glyph page");
    // libpng reports an error by jumping back here, where setjmp then returns nonzero; the handler
    // frees both structs before throwing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw PackError(where + ": cannot encode the glyph page");
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * size_t(width) * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The destructor also runs when RenderFont throws. The face goes first because it belongs to the
// library.
struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// One rendered glyph in whole pixels. `left` and `top` place its bitmap relative to the pen
// position on the baseline, with `top` counted upwards; `coverage` has width * rows bytes.
struct Bitmap {
    int code = 0, left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> coverage;
};

}  // namespace

RenderedFont RenderFont(const std::string& facePath, const std::string& name, float points, bool bold,
                        const std::string& where) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(points >= 4.0f && points <= 200.0f)) throw PackError(where + ": the size must be 4 to 200 points");
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) || FT_New_Face(ft.library, facePath.c_str(), 0, &ft.face))
        throw PackError(where + ": cannot read the face \"" + facePath + "\"");
    // FreeType takes sizes in 64ths of a point: 12 points become 768, which at 96 dots per inch is
    // 16 pixels per em.
    FT_Set_Char_Size(ft.face, FT_F26Dot6(std::lround(points * 64)), 0, 96, 96);
    // Both metrics are in 64ths of a pixel and are rounded outwards. An ascender of 14.2 and a
    // descender of -3.3 give 15 and -4, so a cell is 19 high.
    const int ascender = int(std::ceil(double(ft.face->size->metrics.ascender) / 64.0));
    const int descender = int(std::floor(double(ft.face->size->metrics.descender) / 64.0));
    const int cellHeight = ascender - descender;  // every glyph cell is a whole line high

    std::vector<int> codes;
    for (int c = 32; c <= 126; ++c) codes.push_back(c);
    for (int c = 160; c <= 255; ++c) codes.push_back(c);
    std::vector<Bitmap> bitmaps;
    for (int code : codes) {
        if (FT_Get_Char_Index(ft.face, FT_ULong(code)) == 0) continue;  // the face has no such glyph
        if (FT_Load_Char(ft.face, FT_ULong(code), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
            throw PackError(where + ": cannot render code " + std::to_string(code));
        const FT_GlyphSlot slot = ft.face->glyph;
        Bitmap b;
        b.code = code;
        b.left = slot->bitmap_left;
        b.top = slot->bitmap_top;
        b.width = int(slot->bitmap.width);
        b.rows = int(slot->bitmap.rows);
        b.advance = int(std::lround(double(slot->advance.x) / 64.0));
        // The next FT_Load_Char overwrites the slot, so the pixels are copied now. Source rows lie
        // `pitch` bytes apart; the copy is packed to `width`.
        for (int r = 0; r < b.rows; ++r)
            for (int x = 0; x < b.width; ++x) b.coverage.push_back(slot->bitmap.buffer[r * slot->bitmap.pitch + x]);
        bitmaps.push_back(std::move(b));
    }

    // Lay the cells out in rows, then draw them.
    RenderedFont out;
    gamedata::FontRecord& rec = out.record;
    rec.name = name;
    rec.faceName = bold ? "DejaVu Sans Bold" : "DejaVu Sans";
    rec.size = points;
    rec.bold = bold;
    rec.range = 32u | (1u << 16) | (2u << 24);  // first code, charset, antialiasing on
    rec.last = 255;
    rec.ascender = ascender;
    rec.lineHeight = cellHeight;
    int penX = kGap, penY = kGap;
    for (const Bitmap& b : bitmaps) {
        gamedata::FontGlyph g;
        g.code = uint16_t(b.code);
        g.shift = int16_t(b.advance);
        // The cell spans both the ink and the advance. With left -1, width 6 and advance 5 it runs
        // from -1 to 5, so w is 6 and offset -1. The 1 keeps an empty glyph without advance from
        // getting a zero width.
        const int x0 = std::min(0, b.left), x1 = std::max({b.left + b.width, b.advance, 1});
        g.w = int16_t(x1 - x0);
        g.h = int16_t(cellHeight);
        g.offset = int16_t(x0);
        if (penX + g.w + kGap > kPageWidth) {
            penX = kGap;
            penY += cellHeight + kGap;
        }
        g.x = int16_t(penX);
        g.y = int16_t(penY);
        penX += g.w + kGap;
        rec.glyphs.push_back(g);
    }
    const int pageHeight = penY + cellHeight + kGap;
    std::vector<uint8_t> rgba(size_t(kPageWidth) * size_t(pageHeight) * 4, 0);
    // Colour is white everywhere and only alpha varies, so blending a glyph's edge with its
    // surroundings brings in no dark fringe.
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitmap& b = bitmaps[i];
        const gamedata::FontGlyph& g = rec.glyphs[i];
        // Subtracting the offset puts ink that starts left of the pen inside the cell. With
        // ascender 15 and top 11 the bitmap starts 4 rows below the cell's top, which sets all
        // glyphs on one baseline.
        const int ox = g.x + (b.left - g.offset), oy = g.y + (ascender - b.top);
        for (int r = 0; r < b.rows; ++r)
            for (int x = 0; x < b.width; ++x) {
                const int px = ox + x, py = oy + r;
                // A glyph reaching past the line is cut at its cell, never into a neighbour.
                if (px < 0 || py < g.y || px >= kPageWidth || py >= g.y + cellHeight) continue;
                rgba[(size_t(py) * kPageWidth + size_t(px)) * 4 + 3] = b.coverage[size_t(r * b.width + x)];
            }
    }
    out.texture.width = uint32_t(kPageWidth);
    out.texture.height = uint32_t(pageHeight);
    out.texture.data = EncodePNG(rgba, kPageWidth, pageHeight, where);
    out.page.w = out.page.cropWidth = out.page.originalWidth = int16_t(kPageWidth);
    out.page.h = out.page.cropHeight = out.page.originalHeight = int16_t(pageHeight);
    return out;
}

}  // namespace packer
