// Fonts: construction, the data file's records, glyph and kerning lookup,
// measuring, and drawing one line of text as textured quads.
#include "runtime/text/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Colour.h"
#include "runtime/core/support/SupportFunctions.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RValue.h"
#include "runtime/data/DataFileView.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/text/FontGlyphCache.h"

int g_Font_SDF_Spread = 8;

namespace {

constexpr uint32_t kMissingGlyph = 0x25AF;
constexpr uint32_t kNoCode = 0xFFFFFFFFu;
static_assert(CFontKT::kLineStart == kNoCode, "measuring a line by steps starts as TextWidth does");
constexpr int kTexturedFormat = 24;

char* DupText(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

// The four corner colours (TL, TR, BR, BL) with the corner ids when marking is on.
void MarkCorners(uint32_t c[4]) {
    if (!g_MarkVerts) return;
    c[0] &= ~0x10001u;
    c[1] = (c[1] & ~0x10001u) | 0x1u;
    c[2] = (c[2] & ~0x10001u) | 0x10000u;
    c[3] = c[3] | 0x10001u;
}

// Where a font's glyphs are drawn from.
struct GlyphPage {
    RTexture* slot = nullptr;
    float x = 0, y = 0;  // the page entry's place on its texture (0 for an own texture)
};

bool PageOf(const CFontKT& font, GlyphPage* page) {
    if (font.m_pTPE) {
        page->slot = GR_Texture_Get(font.m_pTPE->texture, false, false, false, true);
        page->x = font.m_pTPE->x;
        page->y = font.m_pTPE->y;
    } else if (font.m_ownTexture >= 0) {
        page->slot = GR_Texture_Get(font.m_ownTexture, false, false, false, true);
    }
    return page->slot != nullptr;
}

// Six vertices of one quad: corners TL, TR, BR, BL; texture rectangle; colours TL, TR, BR, BL.
void PutQuad(TexturedVertex* v, const float (&px)[4], const float (&py)[4], float u0, float v0, float u1, float v1,
             const uint32_t (&c)[4]) {
    const float z = GR_Depth;
    const TexturedVertex tl{px[0], py[0], z, c[0], u0, v0};
    const TexturedVertex tr{px[1], py[1], z, c[1], u1, v0};
    const TexturedVertex br{px[2], py[2], z, c[2], u1, v1};
    const TexturedVertex bl{px[3], py[3], z, c[3], u0, v1};
    v[0] = tl;
    v[1] = tr;
    v[2] = br;
    v[3] = br;
    v[4] = bl;
    v[5] = tl;
}

// The batch's room for a line's glyph quads, reserved a run of glyphs at a
// time rather than glyph by glyph: the batch's checks are made once a run,
// and what a run leaves unused (codes that draw nothing) is given back when
// the line ends. A font rendered at run time reserves glyph by glyph, as a
// glyph it draws may have been rendered into its cache only just before.
class GlyphQuads {
public:
    GlyphQuads(void* texture, bool glyphByGlyph) : m_texture(texture), m_run(glyphByGlyph ? 1 : kRunGlyphs) {}
    ~GlyphQuads() {
        if (m_left > 0) Graphics::FreeVerts(m_left * kQuadVertices);
    }
    GlyphQuads(const GlyphQuads&) = delete;
    GlyphQuads& operator=(const GlyphQuads&) = delete;

    // Room for the quad of the code at `at` (and a run after it when none is
    // left); null when the batch has none.
    TexturedVertex* Next(const uint32_t* at) {
        if (m_left == 0) {
            int glyphs = 1;
            while (glyphs < m_run && at[glyphs]) ++glyphs;
            return Reserve(glyphs);
        }
        return Take();
    }
    // The same for a line whose codes are counted: `codes` from this one to its end.
    TexturedVertex* NextOf(int codes) { return m_left == 0 ? Reserve(std::min(codes, m_run)) : Take(); }
    // The reservations made, and where the first began with how many quads.
    int Runs() const { return m_runs; }
    TexturedVertex* FirstRun() const { return m_first; }
    int FirstRunGlyphs() const { return m_firstGlyphs; }

private:
    TexturedVertex* Reserve(int glyphs) {
        m_next = static_cast<TexturedVertex*>(
            Graphics::AllocVerts(PRIM_TRIANGLELIST, m_texture, kTexturedFormat, glyphs * kQuadVertices));
        if (!m_next) return nullptr;
        m_left = glyphs;
        if (m_runs++ == 0) {
            m_first = m_next;
            m_firstGlyphs = glyphs;
        }
        return Take();
    }
    TexturedVertex* Take() {
        --m_left;
        TexturedVertex* v = m_next;
        m_next += kQuadVertices;
        return v;
    }

    static constexpr int kQuadVertices = 6;
    static constexpr int kRunGlyphs = 64;
    void* m_texture;
    int m_run;
    int m_left = 0;
    TexturedVertex* m_next = nullptr;
    int m_runs = 0;
    TexturedVertex* m_first = nullptr;
    int m_firstGlyphs = 0;
};

// Colours of a horizontal gradient over a line of `width` pixels.
struct Gradient {
    uint32_t c1, c2, c3, c4;
    float width;
    uint32_t alpha;
    void At(float from, float to, uint32_t (&out)[4]) const {
        const double a = width > 0 ? double(from) / width : 0.0, b = width > 0 ? double(to) / width : 0.0;
        out[0] = Color_Merge(c1, c2, a);
        out[1] = Color_Merge(c1, c2, b);
        out[2] = Color_Merge(c4, c3, b);
        out[3] = Color_Merge(c4, c3, a);
        for (uint32_t& c : out) c = (c & 0xFFFFFFu) | (alpha << 24);
        MarkCorners(out);
    }
};

}  // namespace

int zvwcslen(const uint32_t* text) {
    int n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

CFontKT::CFontKT() {
    m_sdfSpread = g_Font_SDF_Spread;
    Clear();
}

CFontKT::CFontKT(const ZVEmbeddedFont& data) : CFontKT() {
    const int id = GR_Texture_Create_From_File(data.image, data.imageLength);
    RTexture* t = id >= 0 ? GR_Texture_Get_NoLoad(id) : nullptr;
    const int16_t w = t ? t->width : 0, h = t ? t->height : 0;
    if (id >= 0) {
        m_pOwnTPE = new ZVTPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(id)};
        TexturePageEntry_Register(m_pOwnTPE);
        m_pTPE = m_pOwnTPE;
    }
    m_size = float(data.size);
    m_bold = data.bold != 0;
    m_italic = data.italic != 0;
    m_first = int(data.range & 0xFFFF);
    if ((data.range >> 16) & 0xFF) m_charset = int((data.range >> 16) & 0xFF);
    if (data.range >= 0x1000000u) m_antialias = int(data.range >> 24) - 1;
    m_last = data.last;
    m_texWidth = w;
    m_texHeight = h;
    m_scaleX = data.scaleX;
    m_scaleY = data.scaleY;
    m_lineHeight = 0;
    // One block: the pointers, then each glyph's header and its pairs.
    const size_t n = size_t(std::max(0, data.glyphCount));
    size_t bytes = n * sizeof(ZVGlyph2*);
    for (size_t i = 0; i < n; ++i)
        bytes += sizeof(ZVGlyph2) + 4 * size_t(std::max<int16_t>(0, data.glyphs[i].kerningCount));
    m_pGlyphBlock = static_cast<uint8_t*>(std::calloc(1, std::max<size_t>(bytes, 1)));
    m_pGlyphs = reinterpret_cast<ZVGlyph2**>(m_pGlyphBlock);
    ForgetGlyphIndex();
    uint8_t* at = m_pGlyphBlock + n * sizeof(ZVGlyph2*);
    for (size_t i = 0; i < n; ++i) {
        const ZVEmbeddedGlyph& e = data.glyphs[i];
        auto* g = reinterpret_cast<ZVGlyph2*>(at);
        *g = ZVGlyph2{e.code, e.x, e.y, e.w, e.h, e.shift, e.offset, 0, std::max<int16_t>(0, e.kerningCount)};
        if (g->kerningCount > 0) std::memcpy(g + 1, e.pairs, 4 * size_t(g->kerningCount));
        m_pGlyphs[i] = g;
        at += sizeof(ZVGlyph2) + 4 * size_t(g->kerningCount);
    }
    m_numGlyphs = int(n);
    m_pName = DupText(data.faceName);
    LineHeightFromGlyphs();
}

CFontKT::~CFontKT() {
    Clear();
    if (m_pOwnTPE) {
        TexturePageEntry_Unregister(m_pOwnTPE);
        GR_Texture_Free(m_pOwnTPE->texture);
        delete m_pOwnTPE;
    }
}

void CFontKT::Clear() {
    m_scaleX = m_scaleY = 1.0f;
    m_size = 12.0f;
    m_ascenderOffset = m_ascender = 0;
    m_bold = m_italic = false;
    m_first = 32;
    m_last = 128;
    m_valid = true;
    m_spriteIndex = -1;
    m_lineHeight = 0;
    m_effectParams.outlineColour = 0xFFFFFFFFu;
    FontCache_Release(*this);
    std::free(m_pName);
    m_pName = nullptr;
    // The pointer array (with the built-in font's records after it); data-file
    // glyph records stay in the file.
    std::free(m_pGlyphBlock);
    m_pGlyphBlock = nullptr;
    m_pGlyphs = nullptr;
    m_numGlyphs = 0;
    ForgetGlyphIndex();
    delete[] m_pGlyphSlots;
    m_pGlyphSlots = nullptr;
    delete[] m_pOwnPixels;
    m_pOwnPixels = nullptr;
    m_ownPixelsLength = 0;
    FreeTexture();
}

void CFontKT::ReadCommon(const DataFileView& f, uint32_t record, uint32_t chunkStart, uint32_t chunkEnd, bool prev) {
    const uint32_t header = prev ? 44 : 60;
    if (record < chunkStart || record > chunkEnd || chunkEnd - record < header)
        throw DataFileError("font record at offset " + std::to_string(record) + " lies outside the font chunk");
    Clear();
    const uint32_t entry = f.U32(record + 28, "font texture entry");
    m_pTPE = reinterpret_cast<const ZVTPageEntry*>(f.At(entry, sizeof(ZVTPageEntry), "font texture entry"));
    m_texWidth = m_pTPE ? m_pTPE->w : 0;
    m_texHeight = m_pTPE ? m_pTPE->h : 0;
    if (prev) {
        m_size = float(f.I32(record + 8));
    } else {
        float size;
        const uint32_t bits = f.U32(record + 8);
        std::memcpy(&size, &bits, 4);
        m_size = std::fabs(size);
    }
    m_bold = f.U32(record + 12) != 0;
    m_italic = f.U32(record + 16) != 0;
    const uint32_t range = f.U32(record + 20);
    m_first = int(range & 0xFFFF);
    if ((range >> 16) & 0xFF) m_charset = int((range >> 16) & 0xFF);
    if (range >= 0x1000000u) m_antialias = int(range >> 24) - 1;
    m_last = f.I32(record + 24);
    uint32_t sx = f.U32(record + 32), sy = f.U32(record + 36);
    std::memcpy(&m_scaleX, &sx, 4);
    std::memcpy(&m_scaleY, &sy, 4);
    uint32_t countAt, listAt;
    if (prev) {
        countAt = record + 40;
        listAt = record + 44;
    } else {
        m_ascenderOffset = f.I32(record + 40);
        m_ascender = f.I32(record + 44);
        m_sdfSpread = f.I32(record + 48);
        m_sdfEnabled = m_sdfSpread > 0;
        m_lineHeight = f.I32(record + 52);
        countAt = record + 56;
        listAt = record + 60;
    }
    const int32_t count = f.I32(countAt, "glyph count");
    if (count < 0 || uint64_t(count) * 4 > uint64_t(chunkEnd - listAt))
        throw DataFileError("glyph count " + std::to_string(count) + " of font record at offset " +
                            std::to_string(record) + " runs past the font chunk");
    auto** glyphs = static_cast<ZVGlyph2**>(std::malloc(sizeof(ZVGlyph2*) * size_t(std::max(count, 1))));
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t g = f.U32(listAt + 4 * uint32_t(i));
        bool ok = g >= chunkStart && g <= chunkEnd && chunkEnd - g >= sizeof(ZVGlyph2) && g % 2 == 0;
        if (ok) {
            const auto* glyph = reinterpret_cast<ZVGlyph2*>(f.base() + g);
            ok = glyph->kerningCount >= 0 &&
                 uint64_t(chunkEnd - g) >= sizeof(ZVGlyph2) + 4 * uint64_t(uint16_t(glyph->kerningCount));
        }
        if (!ok) {
            std::free(glyphs);
            throw DataFileError("glyph record " + std::to_string(i) + " of font record at offset " +
                                std::to_string(record) + " lies outside the font chunk");
        }
        glyphs[i] = reinterpret_cast<ZVGlyph2*>(f.base() + g);
    }
    // The table is a plain array of pointers into the file.
    m_pGlyphBlock = reinterpret_cast<uint8_t*>(glyphs);
    m_pGlyphs = glyphs;
    m_numGlyphs = count;
    ForgetGlyphIndex();
    const char* face = f.Text(f.U32(record + 4), "font face name");
    m_pName = DupText(face ? face : "");
    if (m_lineHeight == 0) LineHeightFromGlyphs();
}

void CFontKT::LoadFromChunk(const DataFileView& f, uint32_t record, uint32_t chunkStart, uint32_t chunkEnd) {
    ReadCommon(f, record, chunkStart, chunkEnd, false);
}

void CFontKT::LoadFromChunk_Prev(const DataFileView& f, uint32_t record, uint32_t chunkStart, uint32_t chunkEnd) {
    ReadCommon(f, record, chunkStart, chunkEnd, true);
}

void CFontKT::LineHeightFromGlyphs() {
    int h = 0;
    for (int i = 0; i < m_numGlyphs; ++i) h = std::max<int>(h, m_pGlyphs[i]->h);
    m_lineHeight = h;
}

void CFontKT::Assign(const CFontKT& other) {
    Clear();
    m_pName = DupText(other.m_pName);
    m_size = other.m_size;
    m_ascenderOffset = other.m_ascenderOffset;
    m_ascender = other.m_ascender;
    m_bold = other.m_bold;
    m_italic = other.m_italic;
    m_spriteIndex = other.m_spriteIndex;
    m_charset = other.m_charset;
    m_antialias = other.m_antialias;
    m_first = other.m_first;
    m_last = other.m_last;
    m_lineHeight = other.m_lineHeight;
    m_numGlyphs = other.m_numGlyphs;
    // Our own array of pointers; the glyph records are shared.
    auto** glyphs = static_cast<ZVGlyph2**>(std::malloc(sizeof(ZVGlyph2*) * size_t(std::max(m_numGlyphs, 1))));
    std::copy(other.m_pGlyphs, other.m_pGlyphs + m_numGlyphs, glyphs);
    m_pGlyphBlock = reinterpret_cast<uint8_t*>(glyphs);
    m_pGlyphs = glyphs;
    ForgetGlyphIndex();
    if (other.m_spriteIndex < 0) {
        m_texWidth = other.m_texWidth;
        m_texHeight = other.m_texHeight;
        if (other.m_pOwnPixels) {
            m_pOwnPixels = new uint8_t[size_t(other.m_ownPixelsLength)];
            std::memcpy(m_pOwnPixels, other.m_pOwnPixels, size_t(other.m_ownPixelsLength));
            m_ownPixelsLength = other.m_ownPixelsLength;
        }
        if (m_pName && *m_pName) InitTexture();
    }
}

int CFontKT::FindGlyph(uint32_t code) const {
    int low = 0, high = m_numGlyphs - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const uint32_t c = m_pGlyphs[mid]->ch;
        if (c == code) return mid;
        if (c < code)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

void CFontKT::MakeDirectIndex() {
    // Each entry is what the search gives, so that a table holding a code
    // twice answers as the search does.
    for (uint32_t code = 0; code < kDirectCodes; ++code) m_directIndex[code] = int16_t(FindGlyph(code));
    m_directFor = m_pGlyphs;
    m_directCount = m_numGlyphs;
}

const ZVGlyph2* CFontKT::GetGlyphSearched(uint32_t code, bool cache) {
    // Codes below kDirectCodes are found by index. The index is made again
    // whenever the table or its length changed (fonts rendered at run time
    // add glyphs), and an entry whose glyph no longer has the code falls to
    // the search.
    int at = -1;
    if (code < kDirectCodes && m_numGlyphs <= INT16_MAX) {
        if (m_directFor != m_pGlyphs || m_directCount != m_numGlyphs) [[unlikely]]
            MakeDirectIndex();
        at = m_directIndex[code];
        if (at >= 0 && (at >= m_numGlyphs || m_pGlyphs[at]->ch != code)) at = FindGlyph(code);
    } else {
        at = FindGlyph(code);
    }
    if (at < 0) return code == kMissingGlyph ? nullptr : GetGlyph(kMissingGlyph, cache);
    // Glyph slots exist only for fonts rendered at run time; the data file's
    // and the built-in glyphs are always on their page.
    const ZVGlyph2* g = m_pGlyphs[at];
    if (cache && m_pGlyphSlots && g->w > 0 && g->h > 0) FontCache_Touch(*this, at);
    return g;
}

float CFontKT::GetKerning(uint32_t previous, const ZVGlyph2* glyph) const {
    if (!glyph || glyph->kerningCount <= 0) return 0.0f;
    const int16_t* pairs = glyph->Kerning();
    int low = 0, high = glyph->kerningCount - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const uint32_t c = uint16_t(pairs[2 * mid]);
        if (c == previous) return float(pairs[2 * mid + 1]);
        if (c < previous)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return 0.0f;
}

int CFontKT::GetShift(uint32_t code) {
    const ZVGlyph2* g = GetGlyph(code, false);
    return g ? g->shift : 0;
}

int CFontKT::GetShiftWithKerning(uint32_t previous, uint32_t code) {
    const ZVGlyph2* g = GetGlyph(code, false);
    return g ? g->shift + int(GetKerning(previous, g)) : 0;
}

int64_t CFontKT::GetTexture() const {
    if (m_pTPE) return int64_t(reinterpret_cast<intptr_t>(m_pTPE));
    return m_ownTexture;
}

int CFontKT::TextureId() const { return m_pTPE ? m_pTPE->texture : m_ownTexture; }

void CFontKT::FreeTexture() {
    if (m_ownTexture >= 0) GR_Texture_Free(m_ownTexture);
    m_ownTexture = -1;
}

void CFontKT::InitTexture() {
    FreeTexture();
    if (m_spriteIndex < 0 && m_pName && *m_pName && m_pOwnPixels &&
        int64_t(m_texWidth) * m_texHeight <= m_ownPixelsLength)
        m_ownTexture = GR_Texture_Create_Bytes(m_texWidth, m_texHeight, m_pOwnPixels);
}

int CFontKT::TextWidth(const uint32_t* text, int spacing) {
    if (!text) return 0;
    int total = 0;
    uint32_t previous = kNoCode;
    for (const uint32_t* p = text; *p; ++p) {
        const int width = TextWidthStep(total, previous, GetGlyph(*p, false));
        if (p[1] == 0) return width;
        total = int(float(width) + float(spacing));
        previous = *p;
    }
    return total;
}

float CFontKT::TextWidthN(const uint32_t* text, int n, int spacing) {
    if (!text) return 0.0f;
    float total = 0.0f;
    uint32_t previous = kNoCode;
    for (int i = 0; i < n && text[i]; ++i) {
        const ZVGlyph2* g = GetGlyph(text[i], false);
        if (g) total += (float(g->shift) + GetKerning(previous, g)) * m_scaleX;
        if (i + 1 < n && text[i + 1]) total += float(spacing);
        previous = text[i];
    }
    return total;
}

bool CFontKT::DrawSpriteGlyphs(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                               uint32_t colour, float alpha) {
    if (m_spriteIndex < 0) return false;
    const CSprite* sprite = Sprite_Data(m_spriteIndex);
    if (!sprite) return true;
    const double rad = double(angle) * M_PI / 180.0;
    const float c = float(std::cos(rad)), s = float(std::sin(rad));
    float pen = 0.0f;
    for (const uint32_t* p = text; *p; ++p) {
        const ZVGlyph2* g = GetGlyph(*p, true);
        if (!g) continue;
        if (*p != 32) {
            const float dx = pen + float(g->offset) * xscale, dy = float(g->yoffset) * yscale;
            sprite->Draw(float(g->w), x + dx * c + dy * s, y - dx * s + dy * c, xscale, yscale, angle, colour, alpha);
        }
        pen += float(g->shift) * xscale;
    }
    return true;
}

void CFontKT::Draw_String(float x, float y, const uint32_t* text, uint32_t colour, float alpha) {
    if (!text) return;
    float penY = y - float(m_ascenderOffset) * m_scaleY;
    if (DrawSpriteGlyphs(x, penY, text, m_scaleX, m_scaleY, 0.0f, colour, alpha)) return;
    GlyphPage page;
    if (!PageOf(*this, &page)) return;
    uint32_t colours[4];
    colours[0] = colours[1] = colours[2] = colours[3] = (colour & 0xFFFFFFu) | (uint32_t(ConvertAlpha(alpha)) << 24);
    MarkCorners(colours);
    const float pad = m_sdfEnabled ? float(m_sdfSpread) : 0.0f;
    penY -= pad;
    // What every glyph of the line shares, read once.
    const float scaleX = m_scaleX, scaleY = m_scaleY;
    const float texelW = page.slot->texelW, texelH = page.slot->texelH;
    GlyphQuads quads(page.slot->pTexture, m_pGlyphSlots != nullptr);
    float penX = x;
    const ZVGlyph2* previous = nullptr;
    for (const uint32_t* p = text; *p; ++p) {
        const ZVGlyph2* g = GetGlyph(*p, true);
        if (!g) {
            previous = nullptr;
            continue;
        }
        if (previous) penX += (g->kerningCount > 0 ? GetKerning(previous->ch, g) : 0.0f) * scaleX;
        if (int(g->w) * int(g->h) > 0) {
            TexturedVertex* v = quads.Next(p);
            if (!v) return;
            const float left = penX + (float(g->offset) - pad) * scaleX - 1.0f;
            const float top = penY + float(g->yoffset) * scaleY - 1.0f;
            const float right = left + float(g->w + 2) * scaleX, bottom = top + float(g->h + 2) * scaleY;
            const float u0 = page.x + g->x - 1.0f, v0 = page.y + g->y - 1.0f;
            const float s0 = u0 * texelW, t0 = v0 * texelH;
            const float s1 = (u0 + float(g->w + 2)) * texelW, t1 = (v0 + float(g->h + 2)) * texelH;
            PutQuad(v, {left, right, right, left}, {top, top, bottom, bottom}, s0, t0, s1, t1, colours);
        }
        penX += float(g->shift) * scaleX;
        previous = g;
    }
}

bool CFontKT::LayoutKey(GlyphLayoutKey* key, void** texture) const {
    if (m_spriteIndex >= 0 || m_pGlyphSlots || m_sdfEnabled) return false;
    GlyphPage page;
    if (!PageOf(*this, &page)) return false;
    *key = GlyphLayoutKey{this,     m_pGlyphs, m_numGlyphs, s_layoutEpoch,     m_scaleX,
                          m_scaleY, page.x,    page.y,      page.slot->texelW, page.slot->texelH};
    *texture = page.slot->pTexture;
    return true;
}

void CFontKT::PrepareLine(const uint32_t* text, PreparedGlyph* out) {
    GlyphPage page;
    PageOf(*this, &page);
    const float texelW = page.slot ? page.slot->texelW : 0.0f, texelH = page.slot ? page.slot->texelH : 0.0f;
    // Draw_String's expressions, operand for operand: a line drawn from these
    // records rounds as one drawn from its codes.
    const ZVGlyph2* previous = nullptr;
    for (const uint32_t* p = text; *p; ++p, ++out) {
        const ZVGlyph2* g = GetGlyph(*p, true);
        *out = PreparedGlyph{};
        if (!g) {
            out->kind = PreparedGlyph::kNoGlyph;
            previous = nullptr;
            continue;
        }
        if (previous) out->kerning = (g->kerningCount > 0 ? GetKerning(previous->ch, g) : 0.0f) * m_scaleX;
        out->kind = PreparedGlyph::kAdvanceOnly;
        if (int(g->w) * int(g->h) > 0) {
            out->kind = PreparedGlyph::kQuad;
            out->left = float(g->offset) * m_scaleX;
            out->top = float(g->yoffset) * m_scaleY;
            out->width = float(g->w + 2) * m_scaleX;
            out->height = float(g->h + 2) * m_scaleY;
            const float u0 = page.x + g->x - 1.0f, v0 = page.y + g->y - 1.0f;
            out->s0 = u0 * texelW;
            out->t0 = v0 * texelH;
            out->s1 = (u0 + float(g->w + 2)) * texelW;
            out->t1 = (v0 + float(g->h + 2)) * texelH;
        }
        out->advance = float(g->shift) * m_scaleX;
        previous = g;
    }
}

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool DrawnFrom(const DrawnLine& d, float x, float y, float z, float alpha, uint32_t colour, int ascender, bool marked) {
    return d.kept && SameBits(d.x, x) && SameBits(d.y, y) && SameBits(d.z, z) && SameBits(d.alpha, alpha) &&
           d.colour == colour && d.ascender == ascender && d.marked == marked;
}

}  // namespace

void CFontKT::Draw_Prepared(float x, float y, const PreparedGlyph* line, int count, void* texture, uint32_t colour,
                            float alpha, DrawnLine* drawn) const {
    const float z = GR_Depth;
    const bool marked = g_MarkVerts != 0;
    if (drawn && DrawnFrom(*drawn, x, y, z, alpha, colour, m_ascenderOffset, marked)) {
        // The reservation the line made, filled as it was, and what was left given back.
        if (drawn->reserved == 0) return;
        auto* v = static_cast<TexturedVertex*>(
            Graphics::AllocVerts(PRIM_TRIANGLELIST, texture, kTexturedFormat, drawn->reserved * 6));
        if (!v) return;
        const int quads = int(drawn->vertices.size()) / 6;
        std::memcpy(v, drawn->vertices.data(), drawn->vertices.size() * sizeof(TexturedVertex));
        if (drawn->reserved > quads) Graphics::FreeVerts((drawn->reserved - quads) * 6);
        return;
    }
    const float penY = y - float(m_ascenderOffset) * m_scaleY;
    uint32_t colours[4];
    colours[0] = colours[1] = colours[2] = colours[3] = (colour & 0xFFFFFFu) | (uint32_t(ConvertAlpha(alpha)) << 24);
    MarkCorners(colours);
    GlyphQuads quads(texture, false);
    float penX = x;
    bool previous = false;
    int drawnQuads = 0;
    if (drawn) drawn->kept = false;
    for (int i = 0; i < count; ++i) {
        const PreparedGlyph& g = line[i];
        if (g.kind == PreparedGlyph::kNoGlyph) {
            previous = false;
            continue;
        }
        if (previous) penX += g.kerning;
        if (g.kind == PreparedGlyph::kQuad) {
            TexturedVertex* v = quads.NextOf(count - i);
            if (!v) return;
            ++drawnQuads;
            const float left = penX + g.left - 1.0f;
            const float top = penY + g.top - 1.0f;
            const float right = left + g.width, bottom = top + g.height;
            // PutQuad's six vertices, written in place.
            v[0] = TexturedVertex{left, top, z, colours[0], g.s0, g.t0};
            v[1] = TexturedVertex{right, top, z, colours[1], g.s1, g.t0};
            v[2] = TexturedVertex{right, bottom, z, colours[2], g.s1, g.t1};
            v[3] = v[2];
            v[4] = TexturedVertex{left, bottom, z, colours[3], g.s0, g.t1};
            v[5] = v[0];
        }
        penX += g.advance;
        previous = true;
    }
    // Kept when the line took at most one reservation, of a few quads.
    if (!drawn || quads.Runs() > 1 || drawnQuads > DrawnLine::kMostQuads) return;
    drawn->vertices.assign(quads.FirstRun(), quads.FirstRun() + drawnQuads * 6);
    drawn->reserved = quads.Runs() == 1 ? quads.FirstRunGlyphs() : 0;
    drawn->x = x, drawn->y = y, drawn->z = z, drawn->alpha = alpha;
    drawn->colour = colour;
    drawn->ascender = m_ascenderOffset;
    drawn->marked = marked;
    drawn->kept = true;
}

void CFontKT::Draw_String_Color(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha) {
    if (!text) return;
    const float penY = y - float(m_ascenderOffset) * m_scaleY;
    const Gradient gradient{c1, c2, c3, c4, float(TextWidth(text, 0)), uint32_t(ConvertAlpha(alpha))};
    if (m_spriteIndex >= 0) {
        // Each frame drawn whole through the general form, its origin compensated.
        const CSprite* sprite = Sprite_Data(m_spriteIndex);
        if (!sprite) return;
        float pen = 0.0f;
        for (const uint32_t* p = text; *p; ++p) {
            const ZVGlyph2* g = GetGlyph(*p, true);
            if (!g) continue;
            const float advance = float(g->shift) * m_scaleX;
            if (*p != 32) {
                uint32_t c[4];
                gradient.At(pen, pen + advance, c);
                sprite->DrawGeneral(float(g->w), 0, 0, float(sprite->m_width), float(sprite->m_height),
                                    x + pen + float(g->offset) * m_scaleX - float(sprite->m_xOrigin) * m_scaleX,
                                    penY + float(g->yoffset) * m_scaleY - float(sprite->m_yOrigin) * m_scaleY, m_scaleX,
                                    m_scaleY, 0, c[0] & 0xFFFFFFu, c[1] & 0xFFFFFFu, c[2] & 0xFFFFFFu, c[3] & 0xFFFFFFu,
                                    alpha);
            }
            pen += advance;
        }
        return;
    }
    GlyphPage page;
    if (!PageOf(*this, &page)) return;
    const float pad = m_sdfEnabled ? float(m_sdfSpread) : 0.0f;
    GlyphQuads quads(page.slot->pTexture, m_pGlyphSlots != nullptr);
    float penX = x, done = 0.0f;
    const ZVGlyph2* previous = nullptr;
    for (const uint32_t* p = text; *p; ++p) {
        const ZVGlyph2* g = GetGlyph(*p, true);
        if (!g) {
            previous = nullptr;
            continue;
        }
        float advance = float(g->shift) * m_scaleX;
        if (previous) {
            const float k = GetKerning(previous->ch, g) * m_scaleX;
            penX += k;
            advance += k;
        }
        if (int(g->w) * int(g->h) > 0) {
            TexturedVertex* v = quads.Next(p);
            if (!v) return;
            uint32_t colours[4];
            gradient.At(done, done + advance, colours);
            const float left = penX + float(g->offset) - pad - 1.0f;
            const float top = penY - 1.0f - pad + float(g->yoffset);
            const float right = left + float(g->w + 2) * m_scaleX, bottom = top + float(g->h + 2) * m_scaleY;
            const float u0 = page.x + g->x - 1.0f, v0 = page.y + g->y - 1.0f;
            PutQuad(v, {left, right, right, left}, {top, top, bottom, bottom}, u0 * page.slot->texelW,
                    v0 * page.slot->texelH, (u0 + float(g->w + 2)) * page.slot->texelW,
                    (v0 + float(g->h + 2)) * page.slot->texelH, colours);
        }
        penX += float(g->shift) * m_scaleX;
        done += advance;
        previous = g;
    }
}

namespace {

// The transformed forms: glyph corners relative to the pen start, scaled,
// then rotated about (x, y).
void DrawTransformed(CFontKT& font, float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                     const Gradient* gradient, uint32_t colour, float alpha) {
    GlyphPage page;
    if (!PageOf(font, &page)) return;
    const float pad = font.m_sdfEnabled ? float(font.m_sdfSpread) : 0.0f;
    const bool rotated = std::fabs(angle) >= 0.001f;
    const double rad = double(angle) * M_PI / 180.0;
    const float c = rotated ? float(std::cos(rad)) : 1.0f, s = rotated ? float(std::sin(rad)) : 0.0f;
    uint32_t plain[4];
    plain[0] = plain[1] = plain[2] = plain[3] = (colour & 0xFFFFFFu) | (uint32_t(ConvertAlpha(alpha)) << 24);
    MarkCorners(plain);
    const float baseY = -float(font.m_ascenderOffset) * yscale - pad * yscale;
    GlyphQuads quads(page.slot->pTexture, font.m_pGlyphSlots != nullptr);
    float pen = 0.0f, done = 0.0f;
    const ZVGlyph2* previous = nullptr;
    for (const uint32_t* p = text; *p; ++p) {
        const ZVGlyph2* g = font.GetGlyph(*p, true);
        if (!g) {
            previous = nullptr;
            continue;
        }
        float advance = float(g->shift) * xscale;
        if (previous) {
            const float k = font.GetKerning(previous->ch, g) * xscale;
            pen += k;
            advance += k;
        }
        if (int(g->w) * int(g->h) > 0) {
            TexturedVertex* v = quads.Next(p);
            if (!v) return;
            uint32_t colours[4];
            if (gradient)
                gradient->At(done, done + advance, colours);
            else
                std::copy(plain, plain + 4, colours);
            const float l = pen + (float(g->offset) - pad - 1.0f) * xscale;
            const float t = baseY + (float(g->yoffset) - 1.0f) * yscale;
            const float r = l + float(g->w + 2) * xscale, b = t + float(g->h + 2) * yscale;
            const float dx[4] = {l, r, r, l}, dy[4] = {t, t, b, b};
            float px[4], py[4];
            for (int i = 0; i < 4; ++i) {
                px[i] = x + dx[i] * c + dy[i] * s;
                py[i] = y - dx[i] * s + dy[i] * c;
            }
            const float u0 = page.x + g->x - 1.0f, v0 = page.y + g->y - 1.0f;
            PutQuad(v, {px[0], px[1], px[2], px[3]}, {py[0], py[1], py[2], py[3]}, u0 * page.slot->texelW,
                    v0 * page.slot->texelH, (u0 + float(g->w + 2)) * page.slot->texelW,
                    (v0 + float(g->h + 2)) * page.slot->texelH, colours);
        }
        pen += float(g->shift) * xscale;
        done += advance;
        previous = g;
    }
}

}  // namespace

void CFontKT::Draw_String_Transformed(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                                      uint32_t colour, float alpha) {
    if (!text) return;
    if (m_spriteIndex >= 0) {
        DrawSpriteGlyphs(x, y - float(m_ascenderOffset) * yscale, text, xscale, yscale, angle, colour, alpha);
        return;
    }
    DrawTransformed(*this, x, y, text, xscale, yscale, angle, nullptr, colour, alpha);
}

void CFontKT::Draw_String_Transformed_Color(float x, float y, const uint32_t* text, float xscale, float yscale,
                                            float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                            float alpha) {
    if (!text) return;
    if (m_spriteIndex >= 0) {
        DrawSpriteGlyphs(x, y - float(m_ascenderOffset) * yscale, text, xscale, yscale, angle, c1, alpha);
        return;
    }
    // The line width in whole steps, at the scale the glyphs are drawn.
    const Gradient gradient{c1,
                            c2,
                            c3,
                            c4,
                            float(TextWidth(text, 0)) * (m_scaleX != 0 ? xscale / m_scaleX : 1.0f),
                            uint32_t(ConvertAlpha(alpha))};
    DrawTransformed(*this, x, y, text, xscale, yscale, angle, &gradient, 0, alpha);
}

void CFontKT::EnableSDFRendering(bool on) {
    if (!IsUsingFreetype()) return;
    m_sdfEnabled = on;
    if (m_pGlyphCache) m_pGlyphCache->SetSDF(m_sdfEnabled, m_sdfSpread);
}

void CFontKT::SetSDFSpread(int spread) {
    if (!IsUsingFreetype()) return;
    m_sdfSpread = spread;
    if (m_pGlyphCache) m_pGlyphCache->SetSDF(m_sdfEnabled, m_sdfSpread);
}

namespace {

struct EffectField {
    const char* name;
    const char* american;  // the colour's other spelling, or null
    enum Kind { kBool, kFloat, kColour } kind;
    float low, high;  // clamping (low > high: none)
    size_t offset;
};

#define FIELD(name, us, kind, lo, hi, member) \
    EffectField { name, us, EffectField::kind, lo, hi, offsetof(FontEffectParams, member) }
const EffectField kEffectFields[] = {
    FIELD("thickness", nullptr, kFloat, -32, 32, thickness),
    FIELD("coreColour", "coreColor", kColour, 1, 0, coreColour),
    FIELD("coreAlpha", nullptr, kFloat, 0, 1, coreAlpha),
    FIELD("glowEnable", nullptr, kBool, 1, 0, glowEnabled),
    FIELD("glowStart", nullptr, kFloat, 0, 64, glowStart),
    FIELD("glowEnd", nullptr, kFloat, 0, 64, glowEnd),
    FIELD("glowColour", "glowColor", kColour, 1, 0, glowColour),
    FIELD("glowAlpha", nullptr, kFloat, 0, 1, glowAlpha),
    FIELD("outlineEnable", nullptr, kBool, 1, 0, outlineEnabled),
    FIELD("outlineDistance", nullptr, kFloat, 0, 64, outlineDistance),
    FIELD("outlineColour", "outlineColor", kColour, 1, 0, outlineColour),
    FIELD("outlineAlpha", nullptr, kFloat, 0, 1, outlineAlpha),
    FIELD("dropShadowEnable", nullptr, kBool, 1, 0, dropShadowEnabled),
    FIELD("dropShadowSoftness", nullptr, kFloat, 0, 64, dropShadowSoftness),
    FIELD("dropShadowOffsetX", nullptr, kFloat, 1, 0, dropShadowOffsetX),
    FIELD("dropShadowOffsetY", nullptr, kFloat, 1, 0, dropShadowOffsetY),
    FIELD("dropShadowColour", "dropShadowColor", kColour, 1, 0, dropShadowColour),
    FIELD("dropShadowAlpha", nullptr, kFloat, 0, 1, dropShadowAlpha),
};
#undef FIELD

}  // namespace

void CFontKT::SetEffectParams(ZVObjectBase* params) {
    if (!params) return;
    auto* base = reinterpret_cast<uint8_t*>(&m_effectParams);
    for (const EffectField& f : kEffectFields) {
        RValue* v = params->HasValue(f.name) ? params->FindValue(f.name) : nullptr;
        if (!v && f.american && params->HasValue(f.american)) v = params->FindValue(f.american);
        if (!v) continue;
        switch (f.kind) {
            case EffectField::kBool:
                *reinterpret_cast<bool*>(base + f.offset) = ZVGetBool(v, 0);
                break;
            case EffectField::kColour:
                *reinterpret_cast<uint32_t*>(base + f.offset) = ZVGetUint32(v, 0);
                break;
            case EffectField::kFloat: {
                float n = ZVGetFloat(v, 0);
                if (f.low <= f.high) n = std::clamp(n, f.low, f.high);
                *reinterpret_cast<float*>(base + f.offset) = n;
                break;
            }
        }
    }
}

void CFontKT::GetEffectParams(RValue* result) const {
    JS_StandardBuiltInObjectConstructor(*result, nullptr, nullptr, 0, nullptr);
    ZVObjectBase* obj = result->pObj;
    if (!obj) return;
    const auto* base = reinterpret_cast<const uint8_t*>(&m_effectParams);
    for (const EffectField& f : kEffectFields) {
        switch (f.kind) {
            case EffectField::kBool:
                obj->Add(f.name, *reinterpret_cast<const bool*>(base + f.offset), 0);
                break;
            case EffectField::kColour:
                obj->Add(f.name, double(*reinterpret_cast<const uint32_t*>(base + f.offset)), 0);
                break;
            case EffectField::kFloat:
                obj->Add(f.name, double(*reinterpret_cast<const float*>(base + f.offset)), 0);
                break;
        }
    }
}
