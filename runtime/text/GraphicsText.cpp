// The text module: current font and alignment, line splitting and the block
// drawers and measurers behind draw_text and string_width, with the kept
// layouts of the texts drawn again and again.
#include "runtime/text/GraphicsText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/UTF8.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/TextDraw.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontSDF.h"
#include "runtime/text/FontTable.h"

namespace Graphics_Text {
// The font chosen by index, -1 for the built-in default. The index is resolved anew at each
// operation, so it may outlive the font it names.
int fontid = -1;
// The font ActiveFont resolved last, not an owner; the font table clears it when that font is
// freed.
CFontKT* thefont = nullptr;
CFontKT* deffont = nullptr;
// 0 draws from the left, 1 centres and 2 ends at the given x; valign does the same for top, middle
// and bottom.
int halign = 0;
int valign = 0;
}  // namespace Graphics_Text

namespace {

constexpr uint32_t kCR = 13, kLF = 10, kSpace = 32;
// Stands for the missing previous code at the start of a line, where there is no kerning pair yet.
constexpr uint32_t kNoCode = 0xFFFFFFFFu;

bool IsLineBreak(uint32_t c) { return c == kCR || c == kLF; }
// True for CR LF and LF CR but not for two equal codes, so a doubled LF still yields an empty
// line.
bool Pairs(uint32_t c, uint32_t remembered) {
    return (c == kCR && remembered == kLF) || (c == kLF && remembered == kCR);
}

// An index whose font has been deleted falls back to the default font here, without changing
// fontid.
CFontKT* ActiveFont() {
    CFontKT* f = Font_Data(Graphics_Text::fontid);
    if (!f) f = MakeDefaultFont();
    Graphics_Text::thefont = f;
    return f;
}

// The script call stack, innermost first, for the unable-to-fit message.
std::string CallStack() {
    std::string out;
    const SZVStackTrace* frame = g_ppZVStackTrace ? *g_ppZVStackTrace : SZVStackTrace::s_pStart;
    for (; frame; frame = frame->pNext) {
        out += frame->pName ? frame->pName : "<unknown>";
        if (frame->line >= 0) out += " (line " + std::to_string(frame->line) + ")";
        out += "\n";
    }
    return out;
}

// Every operation splits into this one list (main thread only); its nodes and
// buffer are kept between calls.
TStringList& Lines() {
    // Each split overwrites the lines of the one before, so a caller must be done with them before
    // anything splits another text.
    static TStringList list;
    return list;
}

// Decodes the text into the list's buffer; answers whether it holds a line
// break. A text has as many codes as bytes that continue no sequence, which
// the leading ASCII bytes are, one each: the decoder takes over at the
// first other byte.
bool DecodeInto(const char* text, TStringList& list) {
    // A code takes at least one byte, so the byte length is always room enough; Reserve adds the
    // terminator's place.
    uint32_t* out = list.Reserve(int(std::strlen(text)));
    const char* p = text;
    bool breaks = false;
    for (auto b = static_cast<unsigned char>(*p); b != 0 && b < 0x80; b = static_cast<unsigned char>(*++p)) {
        breaks |= IsLineBreak(b);
        *out++ = b;
    }
    // The codes left are counted first, because the decoder moves the pointer by itself; the test
    // skips the count when ASCII reached the end.
    for (int rest = *p ? utf8_strlen(p) : 0; rest > 0; --rest) {
        const uint32_t c = utf8_extract_char(&p);
        breaks |= IsLineBreak(c);  // an over-long form can spell one too
        *out++ = c;
    }
    *out = 0;
    return breaks;
}

// Cuts the lines in place by writing 0 over each break. "a", CR, LF, "b" gives "a" at the CR; the
// LF then pairs with the remembered CR and is skipped, and "b" follows. A text ending in a break
// gets an empty last line.
void SplitPlain(uint32_t* b, TStringList& list) {
    // A code never pairs with itself, so the first code cannot be skipped as the second half of a
    // break.
    uint32_t remembered = b[0];
    uint32_t* start = b;
    uint32_t* p = b;
    for (;;) {
        if (Pairs(*p, remembered)) {
            start = ++p;
            continue;
        }
        while (*p && !IsLineBreak(*p)) ++p;
        if (*p == 0) {
            list.Add(start);
            return;
        }
        // Has to be saved before the break is overwritten, or the next round could not recognise
        // its partner.
        remembered = *p;
        *p++ = 0;
        list.Add(start);
        start = p;
    }
}

// Each round measures forward from `start` until the width is reached, then ends the line at a
// break in the text or at the nearest breakable code. Lines are cut in place, as in SplitPlain,
// and kerning counts towards the width.
void SplitWrapped(const char* text, uint32_t* b, int width, CFontKT* font, TStringList& list) {
    uint32_t remembered = b[0];
    uint32_t* start = b;
    bool afterBreak = false;
    for (;;) {
        // An empty last line is added only after a real line break, which matches SplitPlain; a
        // wrap that used up the last space adds none.
        if (*start == 0) {
            if (afterBreak) list.Add(start);
            return;
        }
        uint32_t* p = start;
        int w = 0;
        uint32_t previous = kNoCode;
        if (width != 0)
            while (*p == kSpace && w < width) {
                w += font->GetShiftWithKerning(previous, kSpace);
                previous = kSpace;
                ++p;
            }
        while (w < width && *p && !IsLineBreak(*p)) {
            w += font->GetShiftWithKerning(previous, *p);
            previous = *p;
            ++p;
        }
        // Must come before the line break test below, or the LF of a CR LF would give an empty
        // line.
        if (p == start && Pairs(*p, remembered)) {
            start = p + 1;
            continue;
        }
        // The loop stops after the code that crossed the limit, so that one is given back. With
        // width 20 and advances of 8, three codes measure 24 and two are kept. A line of exactly
        // the width keeps them all.
        if (w > width && p > start) --p;
        if (IsLineBreak(*p)) {
            remembered = *p;
            *p = 0;
            list.Add(start);
            start = p + 1;
            afterBreak = true;
            continue;
        }
        // Either the width is 0 or the first code alone is too wide. No progress is possible, so
        // the split stops: lines found so far stay, and the rest of the text is not added.
        if (p == start) {
            rel_csol.Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text, width,
                            CallStack().c_str());
            return;
        }
        uint32_t* bp = nullptr;
        if (*p == 0 || IsBreakableCharacter(*p)) {
            bp = p;
        } else {
            // Looks back for the last place to break. With "hello world" and room for 8 codes, it
            // goes from the "r" back to the space, giving "hello" and "world". The code at `start`
            // is not tried, since breaking there would give an empty line.
            for (uint32_t* q = p - 1; q > start; --q)
                if (IsBreakableCharacter(*q)) {
                    bp = q;
                    break;
                }
            if (!bp) {
                // A word longer than the width is not cut: the line runs on past the width to the
                // word's end. The search cannot leave the buffer, as the terminating 0 counts as
                // breakable.
                bp = p;
                while (!IsBreakableCharacter(*bp)) ++bp;
            }
        }
        // Read now, because the writes below put a 0 at this place in any case.
        const bool atEnd = *bp == 0;
        // Drops the whole run of breakable codes before the cut, so trailing spaces do not count
        // in the line's measured width.
        uint32_t* last = bp;
        while (last > start && IsBreakableCharacter(last[-1])) --last;
        *last = 0;
        *bp = 0;
        list.Add(start);
        if (atEnd) return;
        // Just one code is consumed by the wrap; further spaces begin the next line.
        start = bp + 1;
        afterBreak = false;
    }
}

float DrawAlpha() { return GR_Draw_Get_Alpha(); }
// Only the three colour bytes; opacity travels separately as the alpha.
uint32_t DrawColour() { return GR_Draw_Get_Color() & 0xFFFFFFu; }

// The shadow pass comes first so that the text lies on top of it. Each pass has its own start and
// end, because the two may need different shaders.
template <typename DrawLine>
void DrawPasses(CFontKT* font, DrawLine&& pass) {
    if (Font_Should_Render_Drop_Shadow(font, nullptr)) {
        if (font->m_sdfEnabled) Font_Start_Rendering_SDF(font, true, nullptr);
        pass(true);
        if (font->m_sdfEnabled) Font_End_Rendering_SDF();
    }
    if (font->m_sdfEnabled) Font_Start_Rendering_SDF(font, false, nullptr);
    pass(false);
    if (font->m_sdfEnabled) Font_End_Rendering_SDF();
}

// The plain and colour block drawers; they differ in the vertical alignment
// and the line drawer.
template <typename DrawLine>
void DrawBlock(float x, float y, const char* text, int separation, int width, bool colourForm, DrawLine&& drawLine) {
    // Splits the text, shifts y once for the whole block, then walks the lines for each pass.
    // Horizontal alignment is worked out line by line from its measured width.
    if (!text) return;
    CFontKT* font = ActiveFont();
    TStringList& list = Lines();
    Split_TextBlock(text, width, list);
    if (list.count == 0) return;
    const int h = font->TextHeight();
    // A negative separation asks for the font's own line height.
    if (separation < 0) separation = h;
    const int lines = list.count;
    if (colourForm) {
        // The colour form counts a full separation for every line, the plain form only those
        // between lines plus one text height. For 3 lines, separation 20 and height 16, bottom
        // alignment moves up by 60 here and by 56 in the plain form.
        if (Graphics_Text::valign == 1) y -= float((lines * separation) / 2);
        if (Graphics_Text::valign == 2) y -= float(lines * separation);
    } else {
        if (Graphics_Text::valign == 1) y -= float(h / 2 + ((lines - 1) * separation) / 2);
        if (Graphics_Text::valign == 2) y -= float(h + (lines - 1) * separation);
    }
    DrawPasses(font, [&](bool shadow) {
        float ly = y, lx = x;
        if (shadow) {
            lx += font->m_effectParams.dropShadowOffsetX;
            ly += font->m_effectParams.dropShadowOffsetY;
        }
        for (TStringList::Line* line = list.head; line; line = line->next) {
            // An empty line draws nothing but still moves the position down.
            if (line->text[0]) {
                // A line drawn from the left needs no measure.
                int offset = 0;
                if (Graphics_Text::halign != 0) {
                    const int w = font->TextWidth(line->text, 0);
                    // Integer halves keep the shift in whole pixels: a width of 15 moves the line
                    // left by 7.
                    offset = Graphics_Text::halign == 1 ? -(w / 2) : -w;
                }
                drawLine(font, lx + float(offset), ly, line->text);
            }
            ly += float(separation);
        }
    });
}

template <typename DrawLine>
void DrawBlockTransformed(float x, float y, const char* text, int separation, int width, float xscale, float yscale,
                          float angle, DrawLine&& drawLine) {
    // Works like DrawBlock, but steps from line to line along the rotated vertical axis. At angle
    // 0 that is straight down; at 90 degrees the next line lies to the right and the text runs
    // upwards.
    if (!text) return;
    CFontKT* font = ActiveFont();
    TStringList& list = Lines();
    Split_TextBlock(text, width, list);
    if (list.count == 0) return;
    if (separation < 0) separation = font->TextHeight();
    const double rad = double(angle) * M_PI / 180.0;
    const float s = float(std::sin(rad)), c = float(std::cos(rad));
    const float step = float(separation) * yscale;
    const float lines = float(list.count);
    if (Graphics_Text::valign == 1) {
        // Moves back along the same axis the lines advance on. For 2 lines, a step of 20 and 90
        // degrees, the middle alignment moves x by -20 and leaves y as it is.
        x -= lines * step / 2 * s;
        y -= lines * step / 2 * c;
    } else if (Graphics_Text::valign == 2) {
        x -= lines * step * s;
        y -= lines * step * c;
    }
    // The font's own scale goes into the glyph drawing only; the line step and the alignment use
    // the caller's scales.
    const float sx = xscale * font->m_scaleX, sy = yscale * font->m_scaleY;
    DrawPasses(font, [&](bool shadow) {
        float px = x, py = y;
        if (shadow) {
            const float ox = font->m_effectParams.dropShadowOffsetX, oy = font->m_effectParams.dropShadowOffsetY;
            // The shadow's offset is scaled and turned with the text, so it keeps its place
            // relative to the letters.
            px += ox * sx * c + oy * sy * s;
            py += -ox * sx * s + oy * sy * c;
        }
        for (TStringList::Line* line = list.head; line; line = line->next) {
            if (line->text[0]) {
                float d = 0;
                if (Graphics_Text::halign != 0) {
                    const float w = float(font->TextWidth(line->text, 0));
                    d = Graphics_Text::halign == 1 ? -0.5f * w * xscale : -w * xscale;
                }
                // The alignment shift runs along the baseline, hence the cosine for x and the
                // negative sine for y.
                drawLine(font, px + d * c, py - d * s, line->text, sx, sy);
            }
            px += step * s;
            py += step * c;
        }
    });
}

// Blocks of text drawn without a wrap width, kept laid out: each line's codes
// prepared for drawing, with its width. A window at rest draws the same
// texts frame after frame; a kept block is found by its bytes and the font's
// layout key, in a set of two chosen by the bytes' hash, the one used less
// lately giving way. Long texts are laid out at each draw.
class KeptBlocks {
public:
    struct Line {
        // An offset and not a pointer, because `glyphs` may move in memory while later lines are
        // added.
        int first = 0, count = 0;  // its codes' records in `glyphs`
        int width = 0;
        DrawnLine drawn;
    };
    struct Block {
        std::string text;
        GlyphLayoutKey key;
        uint32_t hash = 0;
        // Clock value of the last use; 0 marks a block that was never filled.
        uint32_t used = 0;
        std::vector<Line> lines;
        std::vector<PreparedGlyph> glyphs;
    };
    static constexpr size_t kLongest = 128;  // bytes

    // The bytes' hash and length; false for a text longer than kLongest.
    static bool Measure(const char* text, uint32_t* hash, size_t* length) {
        uint32_t h = 2166136261u;
        size_t n = 0;
        for (; text[n]; ++n) {
            // A text of exactly 128 bytes still passes; the 129th byte refuses it, and the outputs
            // are then left unset.
            if (n == kLongest) return false;
            h = (h ^ static_cast<unsigned char>(text[n])) * 16777619u;
        }
        *hash = h;
        *length = n;
        return true;
    }

    // The block of `text` (`length` bytes, hashed as Measure does) for
    // `font` under `key`, laid out when it is not kept.
    Block& Find(const char* text, uint32_t hash, size_t length, CFontKT* font, const GlyphLayoutKey& key) {
        Block* set = m_blocks[hash % kSets];
        // Advanced before use, so a filled block gets at least 1 and differs from an empty one.
        ++m_clock;
        for (int way = 0; way < kWays; ++way) {
            Block& b = set[way];
            // The cheap tests come first, and the bytes are compared last because different texts
            // can share a hash. A changed layout key makes the block a miss, so its old layout is
            // not drawn.
            if (b.hash == hash && b.text.size() == length && b.used != 0 && b.key == key &&
                std::memcmp(b.text.data(), text, length) == 0) {
                b.used = m_clock;
                return b;
            }
        }
        // An empty block has 0 here and is therefore taken before a filled one.
        Block& b = set[0].used <= set[1].used ? set[0] : set[1];
        Layout(b, text, length, font);
        b.hash = hash;
        b.key = key;
        b.used = m_clock;
        return b;
    }
    // Assigning fresh blocks also gives back the memory of their strings and vectors, which Layout
    // would keep for reuse.
    void Forget() {
        for (auto& set : m_blocks)
            for (Block& b : set) b = Block{};
    }

private:
    static constexpr int kSets = 128, kWays = 2;

    static void Layout(Block& b, const char* text, size_t length, CFontKT* font) {
        b.text.assign(text, length);
        b.lines.clear();
        b.glyphs.clear();
        TStringList& list = Lines();
        // Uses the shared line list, so a caller must not be walking lines of its own when Find is
        // called.
        Split_TextBlock(b.text.c_str(), -1, list);
        for (TStringList::Line* line = list.head; line; line = line->next) {
            const int count = zvwcslen(line->text);
            const int first = int(b.glyphs.size());
            b.lines.push_back(Line{first, count, count > 0 ? font->TextWidth(line->text, 0) : 0, DrawnLine{}});
            // Resized before the pointer is taken in the next statement, as growing may move the
            // records.
            b.glyphs.resize(size_t(first + count));
            font->PrepareLine(line->text, b.glyphs.data() + first);
        }
    }

    Block m_blocks[kSets][kWays];
    uint32_t m_clock = 0;
};

KeptBlocks g_kept;

// DrawBlock's plain form from a kept block; false when the text or the font
// is not kept, for DrawBlock to draw.
bool DrawKept(float x, float y, const char* text, int separation, uint32_t colour, float alpha) {
    // Hash and length are set only when Measure succeeds, so they must not be read after a
    // refusal.
    uint32_t hash;
    size_t length;
    if (!KeptBlocks::Measure(text, &hash, &length)) return false;
    CFontKT* font = ActiveFont();
    GlyphLayoutKey key;
    void* texture = nullptr;
    // A font that gives no layout key cannot be kept, and the caller takes the ordinary path.
    if (!font->LayoutKey(&key, &texture)) return false;
    KeptBlocks::Block& block = g_kept.Find(text, hash, length, font, key);
    // Answers true for an empty text: there is nothing left for DrawBlock to do.
    if (block.lines.empty()) return true;
    const int h = font->TextHeight();
    if (separation < 0) separation = h;
    const int lines = int(block.lines.size());
    // The same sums as the plain form of DrawBlock. Both must change together, or a text would
    // shift when it moves from one path to the other.
    if (Graphics_Text::valign == 1) y -= float(h / 2 + ((lines - 1) * separation) / 2);
    if (Graphics_Text::valign == 2) y -= float(h + (lines - 1) * separation);
    // A font whose lines are kept has no distance field and so no shadow.
    float ly = y;
    for (KeptBlocks::Line& line : block.lines) {
        if (line.count > 0) {
            int offset = 0;
            if (Graphics_Text::halign != 0) offset = Graphics_Text::halign == 1 ? -(line.width / 2) : -line.width;
            // The line's `drawn` record stays in the block, so the font meets it again at the next
            // draw of the same text.
            font->Draw_Prepared(x + float(offset), ly, block.glyphs.data() + line.first, line.count, texture, colour,
                                alpha, &line.drawn);
        }
        ly += float(separation);
    }
    return true;
}

void DrawPlain(float x, float y, const char* text, int separation, int width) {
    const uint32_t colour = DrawColour();
    const float alpha = DrawAlpha();
    // Only unwrapped text can be kept, as Layout splits without a width and the width is no part
    // of the lookup.
    if (text && width < 0 && DrawKept(x, y, text, separation, colour, alpha)) return;
    DrawBlock(x, y, text, separation, width, false, [&](CFontKT* font, float lx, float ly, const uint32_t* line) {
        font->Draw_String(lx, ly, line, colour, alpha);
    });
}

float WidthForHook(const char* text, int separation, int width) {
    return float(GR_Text_Width(text, separation, width, 0));
}

}  // namespace

// Clear first moves the used nodes to the spare chain, so the one loop below deletes them all.
TStringList::~TStringList() {
    Clear();
    std::free(buffer);
    buffer = nullptr;
    capacity = 0;
    while (Line* n = spare) {
        spare = n->next;
        delete n;
    }
}

void TStringList::Clear() {
    // Nodes are kept for the next split of this list.
    if (tail) {
        // Hooks the whole list in front of the spare chain in one step, without visiting the
        // nodes.
        tail->next = spare;
        spare = head;
    }
    head = tail = nullptr;
    count = 0;
}

// Stores the pointer without copying the codes: a line is valid only as long as the buffer it
// points into.
TStringList::Line* TStringList::Add(uint32_t* text) {
    Line* n = spare;
    if (n)
        spare = n->next;
    else
        n = new Line;
    *n = Line{};
    n->text = text;
    if (tail)
        tail->next = n;
    else
        head = n;
    tail = n;
    ++count;
    return n;
}

// Growing discards the old contents, so lines added earlier would dangle; Split_TextBlock clears
// the list before it decodes. The buffer never shrinks, and 10 codes need a capacity of 11 with
// the terminator.
uint32_t* TStringList::Reserve(int codes) {
    if (codes + 1 > capacity) {
        std::free(buffer);
        capacity = codes + 1;
        buffer = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * size_t(capacity)));
    }
    return buffer;
}

void GR_Text_Set_Font(int font) {
    // An index without a font is stored as -1, so the getter reports the default and not the
    // number that was asked for.
    if (!Font_Exists(font)) {
        MakeDefaultFont();
        font = -1;
    }
    Graphics_Text::fontid = font;
}

int GR_Text_Get_Font() { return Graphics_Text::fontid; }
// Any value other than 1 or 2 means left.
void GR_Text_Set_HAlign(int h) { Graphics_Text::halign = (h == 1 || h == 2) ? h : 0; }
void GR_Text_Set_VAlign(int v) { Graphics_Text::valign = (v == 1 || v == 2) ? v : 0; }
int GR_Text_Get_HAlign() { return Graphics_Text::halign; }
int GR_Text_Get_VAlign() { return Graphics_Text::valign; }

CFontKT* SetFont() { return ActiveFont(); }

void GR_Text_ResetToDefault() {
    Graphics_Text::fontid = -1;
    Graphics_Text::halign = 0;
    Graphics_Text::valign = 0;
    Draw_Color = 0xFF000000u;
    Draw_Alpha = 255;
}

void FINALIZE_Graphics_Text() {
    // Kept layouts are dropped along with the font state, so none of them carries over into what
    // is drawn afterwards.
    g_kept.Forget();
    Font_DeleteDefault();
    Graphics_Text::thefont = nullptr;
    GR_Text_ResetToDefault();
}

// The terminator counts as breakable, which lets the wrapping loops stop at the end without a test
// of their own. The no-break space 160 and the figure space 8199 are left out, so text is not
// wrapped at them.
bool IsBreakableCharacter(uint32_t c) {
    if (c == 0 || (c >= 9 && c <= 13) || c == 32 || c == 133 || c == 5760 || c == 6158) return true;
    if ((c >= 8192 && c <= 8198) || (c >= 8200 && c <= 8205)) return true;
    return c == 8232 || c == 8233 || c == 8287 || c == 12288;
}

void Split_TextBlock(const char* text, int width, TStringList& list) {
    // Null returns before the list is cleared, so it would still hold the previous lines; callers
    // test for null first. An empty text leaves a list of no lines.
    if (!text) return;
    list.Clear();
    if (!*text) return;
    const bool breaks = DecodeInto(text, list);
    if (width < 0) {
        // Without a break the text is its one line.
        if (breaks)
            SplitPlain(list.buffer, list);
        else
            list.Add(list.buffer);
        return;
    }
    // Always the current font: a font set or deleted since the last measure
    // must not be measured with.
    SplitWrapped(text, list.buffer, width, ActiveFont(), list);
}

// Counts the leading codes that fit. With steps of 10 and width 25 it answers 2 and a width of 20.
int MaxCharsToFitWidth(const uint32_t* codes, int count, float width, CFontKT* font, int spacing, float* outWidth) {
    float w = 0;
    uint32_t previous = kNoCode;
    for (int i = 0; i < count; ++i) {
        float step = float(font->GetShiftWithKerning(previous, codes[i])) * font->m_scaleX;
        if (codes[i]) step += float(spacing);
        if (w + step > width) {
            // One code is taken even when it is too wide, so a caller that consumes the answer
            // each time always moves on.
            if (i == 0) {
                if (outWidth) *outWidth = step;
                return 1;
            }
            if (outWidth) *outWidth = w;
            return i;
        }
        w += step;
        previous = codes[i];
    }
    if (outWidth) *outWidth = w;
    return count;
}

// The widest line decides. The separation has no influence on it, and an empty text measures 0.
int GR_Text_Width(const char* text, int /*separation*/, int width, int spacing) {
    if (!text) return 0;
    CFontKT* font = ActiveFont();
    TStringList& list = Lines();
    Split_TextBlock(text, width, list);
    int widest = 0;
    for (TStringList::Line* line = list.head; line; line = line->next)
        widest = std::max(widest, font->TextWidth(line->text, spacing));
    return widest;
}

int GR_Text_Height(const char* text, int separation, int width) {
    if (!text) return 0;
    CFontKT* font = ActiveFont();
    TStringList& list = Lines();
    Split_TextBlock(text, width, list);
    if (list.count == 0) return 0;
    const int h = font->TextHeight();
    if (separation < 0) separation = h;
    // A separation near the 32-bit limit must not overflow the sum.
    const int64_t height = int64_t(separation) * (list.count - 1) + h;
    return int(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
}

void GR_Text_Draw_Transformed(float x, float y, const char* text, int separation, int width, float xscale, float yscale,
                              float angle) {
    // Colour and alpha are read once for the block, so both passes and all lines use the same
    // values.
    const uint32_t colour = DrawColour();
    const float alpha = DrawAlpha();
    DrawBlockTransformed(x, y, text, separation, width, xscale, yscale, angle,
                         [&](CFontKT* font, float lx, float ly, const uint32_t* line, float sx, float sy) {
                             font->Draw_String_Transformed(lx, ly, line, sx, sy, angle, colour, alpha);
                         });
}

// Takes its colours and alpha from the caller and not from the draw state, and aligns vertically
// by the colour form of DrawBlock.
void GR_Text_Draw_Color(float x, float y, const char* text, int separation, int width, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha) {
    DrawBlock(x, y, text, separation, width, true, [&](CFontKT* font, float lx, float ly, const uint32_t* line) {
        font->Draw_String_Color(lx, ly, line, c1, c2, c3, c4, alpha);
    });
}

void GR_Text_Draw_Transformed_Color(float x, float y, const char* text, int separation, int width, float xscale,
                                    float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                    float alpha) {
    DrawBlockTransformed(x, y, text, separation, width, xscale, yscale, angle,
                         [&](CFontKT* font, float lx, float ly, const uint32_t* line, float sx, float sy) {
                             font->Draw_String_Transformed_Color(lx, ly, line, sx, sy, angle, c1, c2, c3, c4, alpha);
                         });
}

// DrawPlain and WidthForHook are local to this source, so the drawing layer can reach them only
// through these hooks.
void GraphicsText_Link() {
    TextDrawHooks hooks;
    hooks.draw = DrawPlain;
    hooks.width = WidthForHook;
    GR_Text_SetHooks(hooks);
}
