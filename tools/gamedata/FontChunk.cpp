// Writer of the font chunk.
#include "tools/gamedata/FontChunk.h"

#include <cstring>

namespace gamedata {

// Writes the font chunk in one pass: a list of font offsets, then each present font's record with
// its glyph offsets and glyphs. The version selects between two record layouts, which differ in
// the type of the size and in four extra words. The page entry labels come from the caller and
// must be placed by the time the writer's finish() runs.
void WriteFont(GameDataWriter& w, const std::vector<FontRecord>& fonts, const std::vector<Label>& pageEntries,
               int version) {
    const bool current = version > 16;
    w.beginChunk("FONT");
    w.u32(static_cast<uint32_t>(fonts.size()));
    std::vector<Label> records;
    for (const FontRecord& f : fonts) {
        // An absent font gets an invalid label so that labels and fonts share an index; passing
        // that label to offset() would throw.
        records.push_back(f.present ? w.newLabel() : Label{});
        if (f.present)
            w.offset(records.back());
        else
            w.u32(0);
    }
    for (size_t i = 0; i < fonts.size(); ++i) {
        const FontRecord& f = fonts[i];
        if (!f.present) continue;
        w.place(records[i]);
        w.stringOffset(f.name);
        w.stringOffset(f.faceName);
        // The older layout cuts off the fraction, so a size of 12.5 is stored as 12.
        if (current)
            w.f32(f.size);
        else
            w.i32(static_cast<int32_t>(f.size));
        w.u32(f.bold);
        w.u32(f.italic);
        w.u32(f.range);
        w.u32(f.last);
        // An index past the end of pageEntries makes at() throw std::out_of_range.
        if (f.pageEntry >= 0)
            w.offset(pageEntries.at(size_t(f.pageEntry)));
        else
            w.u32(0);
        w.f32(f.scaleX);
        w.f32(f.scaleY);
        if (current) {
            w.i32(f.ascenderOffset);
            w.i32(f.ascender);
            w.i32(f.sdfSpread);
            w.i32(f.lineHeight);
        }
        w.u32(static_cast<uint32_t>(f.glyphs.size()));
        std::vector<Label> glyphs;
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            glyphs.push_back(w.newLabel());
            w.offset(glyphs.back());
        }
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const FontGlyph& glyph = f.glyphs[g];
            w.place(glyphs[g]);
            w.u16(glyph.code);
            for (int16_t v : {glyph.x, glyph.y, glyph.w, glyph.h, glyph.shift, glyph.offset, glyph.yoffset,
                              static_cast<int16_t>(glyph.kerning.size())})
                w.u16(static_cast<uint16_t>(v));
            for (const auto& [previous, amount] : glyph.kerning) {
                w.u16(static_cast<uint16_t>(previous));
                w.u16(static_cast<uint16_t>(amount));
            }
            // A glyph takes 18 bytes plus 4 per kerning pair, so two zero bytes are added: with
            // one pair, 22 bytes become 24.
            w.align(4);
        }
    }
    w.endChunk();
}

}  // namespace gamedata
