// A font: its glyph records sorted by character code, each naming a rectangle
// on a texture with its advance, offsets and kerning, and the font's size,
// style, range, line height, scale, texture and SDF effect settings.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/graphics/BatchVertices.h"

struct ZVTPageEntry;
class ZVObjectBase;
struct RValue;
class DataFileView;
struct ZVFTGlyphCache;

// A glyph record: the same 18-byte layout in the data file (used in place)
// and in memory, followed by `kerningCount` pairs of (previous code,
// adjustment), sorted by previous code.
struct ZVGlyph2 {
    uint16_t ch;
    int16_t x, y;  // on the page entry's rectangle
    int16_t w, h;  // for sprite fonts, w is the sprite frame that draws the glyph
    int16_t shift;
    int16_t offset;
    int16_t yoffset;
    int16_t kerningCount;
    const int16_t* Kerning() const { return reinterpret_cast<const int16_t*>(this + 1); }
};
static_assert(sizeof(ZVGlyph2) == 18, "glyph records are 18 bytes before their kerning pairs");

// The SDF effect settings of a font.
struct FontEffectParams {
    bool enabled = false;
    float thickness = 0.0f;
    uint32_t coreColour = 0xFFFFFFFFu;
    float coreAlpha = 1.0f;
    bool glowEnabled = false;
    float glowStart = 0.0f;
    float glowEnd = 32.0f;
    uint32_t glowColour = 0xFFFFFFFFu;
    float glowAlpha = 1.0f;
    bool outlineEnabled = false;
    float outlineDistance = 1.0f;
    uint32_t outlineColour = 0xFFFFFFFFu;
    float outlineAlpha = 1.0f;
    bool dropShadowEnabled = false;
    float dropShadowSoftness = 0.0f;
    float dropShadowOffsetX = 0.0f, dropShadowOffsetY = 0.0f;
    uint32_t dropShadowColour = 0xFF000000u;
    float dropShadowAlpha = 1.0f;
};

// One code of a line laid out for drawing again (CFontKT::PrepareLine): what
// drawing the line looks up and converts glyph by glyph, kept in the form
// the quads are computed from, so that a line drawn from it has the same
// vertices as one drawn from its codes.
struct PreparedGlyph {
    enum Kind : uint8_t { kNoGlyph, kAdvanceOnly, kQuad };
    float kerning;    // added to the pen before the glyph when a glyph came before
    float left, top;  // the quad's offsets from the pen
    float width, height;
    float s0, t0, s1, t1;
    float advance;
    Kind kind;
};

// What a prepared line depends on besides its codes: the font, its glyph
// table (any new table changes the epoch), scale and page. Lines prepared
// under one key are drawn only under an equal key.
struct GlyphLayoutKey {
    const void* font = nullptr;
    const void* glyphs = nullptr;
    int glyphCount = 0;
    uint32_t epoch = 0;
    float scaleX = 0, scaleY = 0;
    float pageX = 0, pageY = 0;
    float texelW = 0, texelH = 0;
    bool operator==(const GlyphLayoutKey&) const = default;
};

// The vertices a prepared line was last drawn with and what they were drawn
// from: a line drawn again from the same place, colour, alpha, depth and
// marking has the same vertices, which are copied rather than computed.
struct DrawnLine {
    static constexpr int kMostQuads = 32;  // longer lines are computed each time
    bool kept = false;
    bool marked = false;
    float x = 0, y = 0, z = 0, alpha = 0;
    uint32_t colour = 0;
    int ascender = 0;
    int reserved = 0;  // the quads the line's one reservation asked for
    std::vector<TexturedVertex> vertices;
};

// A font compiled into the program.
struct ZVEmbeddedGlyph {
    uint16_t code;
    int16_t x, y, w, h, shift, offset;
    int16_t kerningCount;
    const int16_t* pairs;
};
struct ZVEmbeddedFont {
    const char* name;
    const char* faceName;
    int size, bold, italic;
    uint32_t range;  // packed as in the data file's record
    int last;
    float scaleX, scaleY;
    int glyphCount;
    const ZVEmbeddedGlyph* glyphs;
    int totalKerning;
    int imageLength;
    const uint8_t* image;  // an encoded PNG
};
// The built-in default font.
extern const ZVEmbeddedFont Font_builtin;

// The SDF spread currently set in the distance-field renderer.
extern int g_Font_SDF_Spread;

class CFontKT {
public:
    CFontKT();
    explicit CFontKT(const ZVEmbeddedFont& data);
    // A font rendered from a TrueType or OpenType file (save area first, then
    // the bundle); glyphs are rendered into its cache as they are first drawn.
    // Invalid (m_valid false) when the file cannot be read or opened.
    CFontKT(const char* file, float size, bool bold, bool italic, int first, int last);
    // A font whose glyphs are the frames of a sprite, frame i drawing the
    // i-th code of the UTF-8 `map`. Invalid when the sprite is missing or has
    // no first page entry.
    CFontKT(int sprite, const char* map, bool proportional, int separation);
    // A fixed-cell font on a 256 x 128 texture: four bytes per character
    // (x, y, width and height of its cell), advancing by the cell width. The
    // font takes the texture over: it is freed with the font.
    CFontKT(const uint8_t* cells, int first, int last, int texture);
    virtual ~CFontKT();
    CFontKT(const CFontKT&) = delete;
    CFontKT& operator=(const CFontKT&) = delete;
    static void Free(CFontKT* font) { delete font; }

    void Clear();
    void CreateIt(const char* file, float size, bool bold, bool italic, int first, int last);
    // The sprite-font constructor's work, frame i drawing codes[i].
    void InitFromSprite(int sprite, const uint32_t* codes, int count, bool proportional, int separation);
    // Fills the font from the record at file offset `record`; the record and
    // its glyphs must lie inside [chunkStart, chunkEnd) of the file. Throws
    // DataFileError for a damaged record.
    void LoadFromChunk(const DataFileView& file, uint32_t record, uint32_t chunkStart, uint32_t chunkEnd);
    void LoadFromChunk_Prev(const DataFileView& file, uint32_t record, uint32_t chunkStart, uint32_t chunkEnd);
    void Assign(const CFontKT& other);

    // The glyph of `code`, else the U+25AF glyph, else null. Measuring and
    // drawing ask for every code of a line, mostly ASCII: a code the index
    // holds, of a font whose glyphs are all on their page, is answered here.
    const ZVGlyph2* GetGlyph(uint32_t code, bool cache) {
        if (code < kDirectCodes && m_directFor == m_pGlyphs && m_directCount == m_numGlyphs && !m_pGlyphSlots) {
            const int at = m_directIndex[code];
            if (at >= 0 && m_pGlyphs[at]->ch == code) return m_pGlyphs[at];
        }
        return GetGlyphSearched(code, cache);
    }
    // To be called by whatever puts another glyph table in place (a new
    // table may lie where the old one lay, with as many glyphs); lines laid
    // out from any earlier table are laid out again.
    void ForgetGlyphIndex() {
        m_directCount = -1;
        ++s_layoutEpoch;
    }
    float GetKerning(uint32_t previous, const ZVGlyph2* glyph) const;
    int GetShift(uint32_t code);
    int GetShiftWithKerning(uint32_t previous, uint32_t code);

    const char* GetName() const { return m_pName; }
    float GetSize() const { return m_size; }
    bool GetBold() const { return m_bold; }
    bool GetItalic() const { return m_italic; }
    int GetFirst() const { return m_first; }
    int GetLast() const { return m_last; }
    int GetSDFSpread() const { return m_sdfSpread; }
    bool IsSDFRenderingEnabled() const { return m_sdfEnabled; }
    bool IsUsingFreetype() const { return m_pGlyphSlots != nullptr; }
    // The page entry's address when there is one, else the own texture id.
    int64_t GetTexture() const;
    // The texture id glyphs are drawn from (-1 for none).
    int TextureId() const;

    void FreeTexture();
    void InitTexture();

    // Measuring: integer width (each step truncated), the float width of the
    // first n codes, and the line height times scale y.
    int TextWidth(const uint32_t* text, int spacing);
    // One step of TextWidth without spacing: the width of a line followed by
    // a code whose glyph is `glyph` (GetGlyph's, null for none), from the
    // line's width and its last code (kLineStart for an empty line).
    // Measuring a line code by code this way gives TextWidth's width after
    // every code.
    static constexpr uint32_t kLineStart = 0xFFFFFFFFu;
    int TextWidthStep(int width, uint32_t previous, const ZVGlyph2* glyph) const {
        const float kerning = glyph && glyph->kerningCount > 0 ? GetKerning(previous, glyph) : 0.0f;
        const float advance = glyph ? float(glyph->shift) + kerning : 0.0f;
        return static_cast<int>(advance * m_scaleX + float(width));
    }
    float TextWidthN(const uint32_t* text, int n, int spacing);
    int TextHeight() const { return static_cast<int>(float(m_lineHeight) * m_scaleY); }

    void Draw_String(float x, float y, const uint32_t* text, uint32_t colour, float alpha);
    // The key lines of this font are prepared and drawn under now, with the
    // texture its glyphs are drawn from; false for a font whose lines are not
    // prepared (sprite glyphs, glyphs rendered at run time, distance fields)
    // or that has no page to draw from.
    bool LayoutKey(GlyphLayoutKey* key, void** texture) const;
    // One record a code of `text` into `out` (its size the code count), for
    // the key LayoutKey answers now.
    void PrepareLine(const uint32_t* text, PreparedGlyph* out);
    // Draw_String of a line prepared under the current key, drawing from
    // `texture`; with `drawn`, the vertices are kept there, and copied from
    // there when drawn again from the same.
    void Draw_Prepared(float x, float y, const PreparedGlyph* line, int count, void* texture, uint32_t colour,
                       float alpha, DrawnLine* drawn) const;
    void Draw_String_Color(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                           float alpha);
    void Draw_String_Transformed(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                                 uint32_t colour, float alpha);
    void Draw_String_Transformed_Color(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                                       uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

    // The line drawer of the IDE-style layout: no ascender offset (with
    // `baseline`, the pen moves down to the font's baseline), unscaled y
    // offsets, `spacing` after every code and `justify` after every space.
    // `unused1`, `unused2` and `params` are taken and not used.
    void Draw_String_IDEstyle(float x, float y, const uint32_t* text, uint32_t colour, float alpha, int spacing,
                              float justify, float unused1, float unused2, const FontEffectParams* params,
                              bool baseline);

    void EnableSDFRendering(bool on);
    void SetSDFSpread(int spread);
    // Reads the properties present in `params` (nothing for null).
    void SetEffectParams(ZVObjectBase* params);
    // A new struct of the eighteen effect properties.
    void GetEffectParams(RValue* result) const;

    char* m_pName = nullptr;
    const ZVTPageEntry* m_pTPE = nullptr;
    ZVTPageEntry* m_pOwnTPE = nullptr;  // the entry the built-in font made for its texture
    uint8_t* m_pOwnPixels = nullptr;
    int m_ownPixelsLength = 0;
    ZVGlyph2** m_pGlyphs = nullptr;
    uint8_t* m_pGlyphBlock = nullptr;         // the built-in font's own glyph records
    void** m_pGlyphSlots = nullptr;           // parallel to the glyph table for fonts made from files
    ZVFTGlyphCache* m_pGlyphCache = nullptr;  // with the face it renders from
    uint8_t* m_pFontFile = nullptr;           // the file's bytes, which the face reads
    uint32_t m_fontFileLength = 0;
    float m_size = 0.0f;
    int m_ascenderOffset = 0;
    int m_ascender = 0;
    int m_sdfSpread = 0;
    FontEffectParams m_effectParams;
    int m_charset = 0;
    int m_antialias = 0;
    int m_first = 32;
    int m_last = 128;
    int m_spriteIndex = -1;
    int m_texWidth = 0, m_texHeight = 0;
    int m_lineHeight = 0;
    int m_ownTexture = -1;
    int m_numGlyphs = 0;
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    bool m_bold = false, m_italic = false;
    bool m_valid = true;
    bool m_sdfEnabled = false;

private:
    // Where the search of the glyph table finds each code below
    // kDirectCodes (-1: not there), for the table and count it was made
    // from; a hit is still checked against the glyph's own code.
    static constexpr uint32_t kDirectCodes = 128;
    const ZVGlyph2* GetGlyphSearched(uint32_t code, bool cache);
    int FindGlyph(uint32_t code) const;
    void MakeDirectIndex();
    int16_t m_directIndex[kDirectCodes] = {};
    // Counts the glyph tables put in place and fonts made or cleared.
    static inline uint32_t s_layoutEpoch = 0;
    ZVGlyph2** m_directFor = nullptr;
    int m_directCount = -1;

    void ReadCommon(const DataFileView& file, uint32_t record, uint32_t chunkStart, uint32_t chunkEnd, bool prev);
    void LineHeightFromGlyphs();
    bool DrawSpriteGlyphs(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                          uint32_t colour, float alpha);
};

// Number of 32-bit characters before the terminating zero.
int zvwcslen(const uint32_t* text);
