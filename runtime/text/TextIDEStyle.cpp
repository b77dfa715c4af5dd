// The IDE-style layout: paragraphs, words wrapped at a width (or cut into
// pieces in break mode 1), character, line and paragraph spacing, alignment
// in a box and justification; and its line drawer.
#include <algorithm>
#include <cstring>

#include "runtime/core/support/UTF8.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontSDF.h"
#include "runtime/text/FontTable.h"
#include "runtime/text/GraphicsText.h"

namespace {

constexpr uint32_t kCR = 13, kLF = 10, kSpace = 32;
// Stands for the previous code at the start of a cut piece, so the first code there has no
// neighbour to kern against.
constexpr uint32_t kNoCode = 0xFFFFFFFFu;

bool IsLineBreak(uint32_t c) { return c == kCR || c == kLF; }

// The buffer of one split, with insertions and removals in place.
struct Codes {
    uint32_t* b;
    // Counts the codes without the terminating zero, so b[len] is that zero and both edits below
    // must carry it along.
    int len;
    // Inserts a 0 at i (the room was reserved).
    void InsertZero(int i) {
        // The moved run includes the terminator: with len 5 and i 2, the four codes at 2 to 5 move
        // to 3 to 6.
        std::memmove(b + i + 1, b + i, sizeof(uint32_t) * size_t(len - i + 1));
        b[i] = 0;
        ++len;
    }
    void Remove(int i, int count) {
        // With len 6, i 2 and count 2, the codes at 4 to 6 move down to 2 to 4, terminator
        // included.
        std::memmove(b + i, b + i + count, sizeof(uint32_t) * size_t(len - i - count + 1));
        len -= count;
    }
};

// The line points into the split's buffer. Later insertions and removals must therefore happen
// behind the start of every line already added, which the left-to-right walk of the split ensures.
TStringList::Line* AddLine(TStringList& list, uint32_t* text, float width, int words, float y) {
    TStringList::Line* line = list.Add(text);
    line->width = width;
    line->words = words;
    line->y = y;
    return line;
}

}  // namespace

// Works in two stages. The first walks the decoded codes paragraph by paragraph, ends lines by
// writing zeros into the buffer and stacks them downwards in total. The second, once the widest
// line and the full height are known, shifts the lines for alignment and sets the justification.
void Split_TextBlock_IDEstyle(const char* text, TStringList& list, int wrapWidth, int boxHeight, int alignment,
                              bool wrap, int charSpacing, int lineSpacing, int paragraphSpacing, int breakMode,
                              float* outWidth, float* outHeight) {
    // The list is emptied and the sizes are zeroed before the early return, so a null or empty
    // text yields no lines and a size of 0 by 0.
    list.Clear();
    if (outWidth) *outWidth = 0;
    if (outHeight) *outHeight = 0;
    if (!text || !*text) return;
    CFontKT* font = SetFont();
    const int n = utf8_strlen(text);
    const bool cutting = breakMode == 1 && wrap;
    // Cutting inserts a zero between pieces, and a piece has at least one code, so n codes need
    // fewer than n extra zeros. Without cutting, zeros only replace existing codes and n is
    // enough.
    Codes c{list.Reserve(cutting ? 2 * n + 1 : n), n};
    const char* src = text;
    for (int i = 0; i < n; ++i) c.b[i] = utf8_extract_char(&src);
    c.b[n] = 0;

    const float h = float(font->m_lineHeight);
    const float gap = float(font->GetShift(kSpace)) * font->m_scaleX;
    const float wrapAt = float(wrapWidth);
    float total = 0;
    int pos = 0;
    bool first = true;
    for (;;) {
        // For "ab" and a line feed, the second pass starts at the end of the buffer and stops
        // here, so the final break adds no empty line.
        if (pos >= c.len && !first) break;  // nothing after a final break
        first = false;
        int end = pos;
        while (end < c.len && !IsLineBreak(c.b[end])) ++end;
        const bool last = end >= c.len;
        // Start of the next paragraph, past its break. Two equal breaks in a row are not a pair,
        // so they leave an empty paragraph between them.
        int next = end;
        if (!last) {
            const uint32_t brk = c.b[end];
            c.b[end] = 0;
            next = end + 1;
            // A CR LF or LF CR pair ends one paragraph.
            if (next < c.len && IsLineBreak(c.b[next]) && c.b[next] != brk) c.b[next++] = 0;
        }
        const int endBefore = end;
        // Unwrapped, a paragraph becomes one line with its spaces kept, even when empty. Its word
        // count of 0 keeps it out of justification.
        if (!wrap) {
            AddLine(list, c.b + pos, float(font->TextWidth(c.b + pos, charSpacing)), 0, total);
            total += h + float(lineSpacing);
        } else {
            int p = pos;
            while (p < end && c.b[p] == kSpace) ++p;
            // A blank paragraph adds no line to the list but still takes up its height and
            // spacing.
            if (p >= end) {
                total += h + float(lineSpacing) + float(paragraphSpacing);
            } else {
                int lineStart = p, words = 0, afterWord = -1;
                float lineW = 0;
                while (p < end) {
                    int we = p;
                    while (we < end && c.b[we] != kSpace) ++we;
                    if (we == p) we = p + 1;
                    const float ww = font->TextWidthN(c.b + p, we - p, charSpacing);
                    // A line's first word is accepted whatever its width. With words 30 wide, a
                    // gap of 5, no character spacing and a wrap width of 70, two words make 65; a
                    // third would make 100, so the line closes with two words.
                    if (words > 0 && lineW + gap + ww > wrapAt) {
                        // afterWord is the single space before the current word; overwriting it
                        // ends the line without moving any codes.
                        c.b[afterWord] = 0;
                        AddLine(list, c.b + lineStart, lineW, words, total);
                        total += h + float(lineSpacing);
                        words = 0;
                        lineW = 0;
                        lineStart = p;
                    }
                    // A word this wide has just forced any open line to close, so the pieces begin
                    // on a fresh line and the last one can set lineW instead of adding to it.
                    if (cutting && ww > wrapAt) {
                        int i = p;
                        for (;;) {
                            float pw = 0;
                            uint32_t previous = kNoCode;
                            int k = i;
                            while (k < we) {
                                float step = float(font->GetShiftWithKerning(previous, c.b[k])) * font->m_scaleX;
                                if (c.b[k]) step += float(charSpacing);
                                // The k > i test gives each piece at least one code, even when a
                                // single glyph exceeds the wrap width; without it the loop would
                                // never advance. With steps of 10 and a width of 25, five codes
                                // split into 2, 2 and 1.
                                if (k > i && pw + step > wrapAt) break;
                                pw += step;
                                previous = c.b[k];
                                ++k;
                            }
                            if (k >= we) {
                                // The last piece stays on the open line.
                                lineStart = i;
                                lineW = pw;
                                words = 1;
                                break;
                            }
                            c.InsertZero(k);
                            // The inserted zero pushed the rest of the word and the paragraph one
                            // place on, so both limits follow, and the next piece starts behind
                            // the zero.
                            ++end;
                            ++we;
                            AddLine(list, c.b + i, pw, 1, total);
                            total += h + float(lineSpacing);
                            i = k + 1;
                        }
                    } else {
                        lineW += ww + (words > 0 ? gap + float(charSpacing) : 0.0f);
                        ++words;
                    }
                    p = we;
                    afterWord = p;
                    if (p < end && c.b[p] == kSpace) {
                        int q = p + 1;
                        while (q < end && c.b[q] == kSpace) ++q;
                        // Runs of spaces shrink to one, so the drawn text matches the single gap
                        // counted per word. In "a   b" two spaces go and end drops by 2.
                        if (q - p > 1) {
                            c.Remove(p + 1, q - p - 1);
                            end -= q - p - 1;
                        }
                        ++p;
                    }
                }
                if (words > 0) {
                    // The paragraph's closing line is measured afresh from its codes up to end,
                    // and is marked so that justification leaves it alone.
                    TStringList::Line* line =
                        AddLine(list, c.b + lineStart, font->TextWidthN(c.b + lineStart, end - lineStart, charSpacing),
                                words, total);
                    line->lastOfParagraph = true;
                    total += h + float(lineSpacing) + float(paragraphSpacing);
                } else if (list.tail) {
                    list.tail->lastOfParagraph = true;
                    total += float(paragraphSpacing);
                }
            }
        }
        if (last) break;
        // Cutting and shortening moved the paragraph's end; continue after its break.
        pos = next + (end - endBefore);
    }
    if (!wrap && list.tail) {
        list.tail->lastOfParagraph = true;
        total += float(paragraphSpacing);
    }

    // Takes off the spacing added below the last line. Two one-line paragraphs of height 20, line
    // spacing 4 and paragraph spacing 6 total 60, giving 50.
    const float height = total - float(lineSpacing) - float(paragraphSpacing);
    float widest = 0;
    for (TStringList::Line* l = list.head; l; l = l->next) widest = std::max(widest, l->width);
    if (wrap) {
        // Text taller than the box gives a negative shift, so it rises above the top edge. Height
        // 44 in a box of 100 moves down by 28 for middle and 56 for bottom.
        const int v = alignment >> 8;
        float shift = 0;
        if (v == 1) shift = (float(boxHeight) - height) / 2;
        if (v == 2) shift = float(boxHeight) - height;
        if (shift != 0)
            for (TStringList::Line* l = list.head; l; l = l->next) l->y += shift;
    }
    // Unwrapped text has no box width, so its lines are aligned against the widest of them.
    const float reference = wrap ? wrapAt : widest;
    const int h2 = alignment & 0xFF;
    for (TStringList::Line* l = list.head; l; l = l->next) {
        if (h2 == 1) l->x = (reference - l->width) / 2;
        if (h2 == 2) l->x = reference - l->width;
        if (h2 == 3 && !l->lastOfParagraph && l->words > 1) l->justify = (reference - l->width) / float(l->words - 1);
    }
    if (outWidth) *outWidth = widest;
    if (outHeight) *outHeight = height;
}

namespace {

// Measures in `font` (an index that is no font: the built-in font), then puts the current font back.
template <typename Measure>
void InFont(int font, Measure&& measure) {
    const int saved = Graphics_Text::fontid;
    Graphics_Text::fontid = Font_Exists(font) ? font : -1;
    measure();
    Graphics_Text::fontid = saved;
    SetFont();
}

}  // namespace

void GR_Text_Measure_IDEStyle(const char* text, int font, int charSpacing, int lineSpacing, int paragraphSpacing,
                              float* outWidth, float* outHeight) {
    InFont(font, [&] {
        TStringList list;
        // With wrap off the wrap width and box height of 0 play no part, and the list serves only
        // to obtain the two sizes.
        Split_TextBlock_IDEstyle(text, list, 0, 0, 0, false, charSpacing, lineSpacing, paragraphSpacing, 0, outWidth,
                                 outHeight);
    });
}

void GR_Text_Measure_IDEStyleW(const char* text, int font, int wrapWidth, bool wrap, int breakMode, float* outWidth,
                               int charSpacing, int lineSpacing, int paragraphSpacing, float* outHeight) {
    InFont(font, [&] {
        TStringList list;
        Split_TextBlock_IDEstyle(text, list, wrapWidth, 0, 0, wrap, charSpacing, lineSpacing, paragraphSpacing,
                                 breakMode, outWidth, outHeight);
    });
}

// Expects the font that was current for the split to be current still, since the line offsets and
// justification were computed from its metrics.
void GR_StringList_Draw_IDEstyle(float x, float y, TStringList& list, int charSpacing, float unused1, float unused2,
                                 const FontEffectParams* params, bool baseline) {
    CFontKT* font = SetFont();
    const uint32_t colour = GR_Draw_Get_Color() & 0xFFFFFFu;
    const float alpha = GR_Draw_Get_Alpha();
    // Without explicit parameters the shadow offsets come from the font's own effect settings.
    const FontEffectParams& p = params ? *params : font->m_effectParams;
    auto pass = [&](bool shadow) {
        if (font->m_sdfEnabled) Font_Start_Rendering_SDF(font, shadow, params);
        const float ox = shadow ? p.dropShadowOffsetX : 0.0f, oy = shadow ? p.dropShadowOffsetY : 0.0f;
        for (TStringList::Line* l = list.head; l; l = l->next)
            if (l->text[0])
                font->Draw_String_IDEstyle(x + l->x + ox, y + l->y + oy, l->text, colour, alpha, charSpacing,
                                           l->justify, unused1, unused2, params, baseline);
        if (font->m_sdfEnabled) Font_End_Rendering_SDF();
    };
    // The shadow pass runs first so that the text is drawn over it.
    if (Font_Should_Render_Drop_Shadow(font, params)) pass(true);
    pass(false);
}

// Draws one zero-terminated line, moving a pen along it. Sprite fonts draw each glyph through the
// sprite; other fonts emit textured quads from a texture page entry or the font's own texture.
void CFontKT::Draw_String_IDEstyle(float x, float y, const uint32_t* text, uint32_t colour, float alpha, int spacing,
                                   float justify, float, float, const FontEffectParams*, bool baseline) {
    if (!text) return;
    float penY = y;
    if (baseline) penY += float(m_lineHeight - (m_ascenderOffset + m_ascender)) * m_scaleY;
    float penX = x;
    if (m_spriteIndex >= 0) {
        const CSprite* sprite = Sprite_Data(m_spriteIndex);
        if (!sprite) return;
        for (const uint32_t* p = text; *p; ++p) {
            // A space moves the pen but draws nothing. A code without a glyph still advances by
            // the character spacing.
            const ZVGlyph2* g = GetGlyph(*p, true);
            if (g && *p != kSpace)
                sprite->Draw(float(g->w), penX + float(g->offset) * m_scaleX + sprite->m_xOrigin * m_scaleX,
                             penY + float(g->yoffset) + sprite->m_yOrigin * m_scaleY, m_scaleX, m_scaleY, 0, colour,
                             alpha);
            if (g) penX += float(g->shift) * m_scaleX;
            penX += float(spacing);
            if (*p == kSpace) penX += justify;
        }
        return;
    }
    RTexture* slot = nullptr;
    float pageX = 0, pageY = 0;
    if (m_pTPE) {
        slot = GR_Texture_Get(m_pTPE->texture, false, false, false, true);
        pageX = m_pTPE->x;
        pageY = m_pTPE->y;
    } else if (m_ownTexture >= 0) {
        slot = GR_Texture_Get(m_ownTexture, false, false, false, true);
    }
    if (!slot) return;
    uint32_t c[4];
    c[0] = c[1] = c[2] = c[3] = (colour & 0xFFFFFFu) | (uint32_t(ConvertAlpha(alpha)) << 24);
    // Tags each corner in bits 0 and 16 of its colour: neither at top left, bit 0 at top right,
    // bit 16 at bottom right, both at bottom left. The colour channels holding them change by at
    // most one step.
    if (g_MarkVerts) {
        c[0] &= ~0x10001u;
        c[1] = (c[1] & ~0x10001u) | 0x1u;
        c[2] = (c[2] & ~0x10001u) | 0x10000u;
        c[3] |= 0x10001u;
    }
    // Distance field glyphs start further left and up by their spread; other fonts have no
    // padding.
    const float pad = m_sdfEnabled ? float(m_sdfSpread) : 0.0f;
    penY -= pad;
    const ZVGlyph2* previous = nullptr;
    for (const uint32_t* p = text; *p; ++p) {
        const ZVGlyph2* g = GetGlyph(*p, true);
        if (g) {
            // Kerning applies only between neighbours that both have glyphs, as previous becomes
            // null after a missing one.
            if (previous) penX += GetKerning(previous->ch, g) * m_scaleX;
            // A glyph without area needs no quad but still advances the pen below.
            if (int(g->w) * int(g->h) > 0) {
                auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, slot->pTexture, 24, 6));
                if (!v) return;
                // The quad and its texture area both take in a one-texel border. At scale 1 a
                // glyph 8 wide gets a quad 10 wide, starting one pixel to its left.
                const float l = penX + (float(g->offset) - pad) * m_scaleX - 1.0f;
                const float t = penY + float(g->yoffset) - 1.0f;
                const float r = l + float(g->w + 2) * m_scaleX, b = t + float(g->h + 2) * m_scaleY;
                const float u0 = (pageX + g->x - 1.0f) * slot->texelW, v0 = (pageY + g->y - 1.0f) * slot->texelH;
                const float u1 = u0 + float(g->w + 2) * slot->texelW, v1 = v0 + float(g->h + 2) * slot->texelH;
                const float z = GR_Depth;
                const TexturedVertex tl{l, t, z, c[0], u0, v0}, tr{r, t, z, c[1], u1, v0}, br{r, b, z, c[2], u1, v1},
                    bl{l, b, z, c[3], u0, v1};
                // Two triangles share the diagonal from top left to bottom right, which makes the
                // six vertices allocated.
                v[0] = tl;
                v[1] = tr;
                v[2] = br;
                v[3] = br;
                v[4] = bl;
                v[5] = tl;
            }
            penX += float(g->shift) * m_scaleX;
        }
        previous = g;
        penX += float(spacing);
        // The split computed justify per gap between words, so it is added at each space, on top
        // of the space's own advance.
        if (*p == kSpace) penX += justify;
    }
}
