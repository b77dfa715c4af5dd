/*
 * Answers both questions from two small tables in file-level state, and makes the general call
 * only when no entry matches. The widths share one ground, checked before each search, and are
 * dropped together once it has moved. A colour entry carries its three input numbers as its key,
 * so a changed theme simply stops matching and no reset is needed.
 */
#include "app/core/KeptMeasures.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/Scripts.h"
#include "runtime/builtins/drawing/TextFunctions.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/values/String.h"
#include "runtime/graphics/Texture.h"
#include "runtime/text/FontTable.h"
#include "runtime/text/GraphicsText.h"

namespace tovarin::rt {
namespace {

// The labels of a screen's bars and their fonts, a few dozen at most; the
// oldest entry gives way to a new one.
constexpr size_t kKeptWidths = 32;
constexpr size_t kKeptColours = 8;

// What every kept width stands on beside its own text and font: while either
// moves, nothing kept is taken.
struct Ground {
    uint64_t pixels = 0;
    uint32_t run = 0;
    bool operator==(const Ground&) const = default;
};
Ground GroundNow() { return {Texture_PixelGeneration(), g_variableNamesEpoch}; }

struct KeptWidth {
    std::string text;
    int fontId = 0;
    // Only compared here, never followed. Held beside the id so that an id that now leads to
    // another font object misses.
    const CFontKT* font = nullptr;
    double width = 0;
};

struct Widths {
    Ground ground;
    std::array<KeptWidth, kKeptWidths> entries;
    // `used` bounds the search and stops at the array's size, while `next` is the slot to write
    // and wraps. After 32 widths `next` is 0 again, so the 33rd replaces the first.
    size_t used = 0, next = 0;
};
Widths g_widths;

// A plain number's bits, else false.
bool NumberBits(const ZVRValue& v, uint64_t* bits) {
    if (KIND_OF(&v) != KIND_NUMBER) return false;
    *bits = uint64_t(v.v64);
    // Compared as bits, 0.0 and -0.0 are different inputs, which costs one more call at most.
    return true;
}

struct KeptColour {
    uint64_t background = 0, primary = 0, inverse = 0;
    ZVRValue colour;
};
struct Colours {
    std::array<KeptColour, kKeptColours> entries;
    size_t used = 0, next = 0;
};
Colours g_colours;

double AskedWidth(const ZVRValue& text, CInstance* self) { return Number(Call(g_Func_string_width, {text}, self)); }

}  // namespace

double KeptStringWidth(const ZVRValue& text, CInstance* self) {
    if (KIND_OF(&text) != KIND_STRING || !CallsRoutine(g_Func_string_width, F_StringWidth))
        return AskedWidth(text, self);
    const Ground ground = GroundNow();
    if (!(ground == g_widths.ground)) {
        // Old entries stay in the array, but a search stops at `used`, so none is reached before
        // it is overwritten.
        g_widths.used = g_widths.next = 0;
        g_widths.ground = ground;
    }
    const std::string_view bytes = RValueStringText(&text);
    const int fontId = Graphics_Text::fontid;
    const CFontKT* font = Font_Data(fontId);
    for (size_t i = 0; i < g_widths.used; ++i) {
        const KeptWidth& kept = g_widths.entries[i];
        // The id and the pointer are compared first, so the text is read only for entries in the
        // same font.
        if (kept.fontId == fontId && kept.font == font && kept.text == bytes) return kept.width;
    }
    const double width = AskedWidth(text, self);
    // The measuring may have loaded a glyph page: what it gave stands on the
    // ground after it.
    if (!(GroundNow() == g_widths.ground)) return width;
    KeptWidth& slot = g_widths.entries[g_widths.next];
    slot.text.assign(bytes);
    slot.fontId = fontId, slot.font = font, slot.width = width;
    g_widths.next = (g_widths.next + 1) % kKeptWidths;
    if (g_widths.used < kKeptWidths) ++g_widths.used;
    return width;
}

ZVRValue KeptTextColour(const ZVRValue& background, CInstance* self) {
    uint64_t back = 0, primary = 0, inverse = 0;
    if (!NumberBits(background, &back) || !NumberBits(Global("primary"_held), &primary) ||
        !NumberBits(Global("primary_inverse"_held), &inverse))
        return RunScript(ktl_Script_sc_text_color, self, {background});
    for (size_t i = 0; i < g_colours.used; ++i) {
        const KeptColour& kept = g_colours.entries[i];
        if (kept.background == back && kept.primary == primary && kept.inverse == inverse) return kept.colour;
    }
    const ZVRValue colour = RunScript(ktl_Script_sc_text_color, self, {background});
    uint64_t bits = 0;
    // A result of another kind goes back to the caller unkept, so the table holds plain numbers
    // only.
    if (!NumberBits(colour, &bits)) return colour;
    g_colours.entries[g_colours.next] = {back, primary, inverse, colour};
    g_colours.next = (g_colours.next + 1) % kKeptColours;
    if (g_colours.used < kKeptColours) ++g_colours.used;
    return colour;
}

void ForgetKeptMeasures() {
    // The ground returns to zeros too; even if the current one equals that, `used` is 0 and the
    // next width is asked.
    g_widths = Widths{};
    g_colours = Colours{};
}

}  // namespace tovarin::rt
