// Writer of the font chunk ("FONT"): font records in the current layout (data
// file versions above 16) or the older one, each with its glyph records and
// their kerning pairs, and a texture page entry of the "TPAG" chunk.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

struct FontGlyph {
    uint16_t code = 0;
    int16_t x = 0, y = 0, w = 0, h = 0;
    int16_t shift = 0, offset = 0, yoffset = 0;
    // (previous code, adjustment), sorted by previous code.
    std::vector<std::pair<int16_t, int16_t>> kerning;
};

struct FontRecord {
    bool present = true;  // false: an empty slot (offset 0)
    std::string name;     // the resource name
    std::string faceName;
    float size = 12.0f;  // the older layout stores it as an integer
    bool bold = false, italic = false;
    // Bits 0-15 first character, 16-23 charset, 24-31 antialias + 1.
    uint32_t range = 32;
    uint32_t last = 127;
    int pageEntry = -1;  // index into the page entries handed to WriteFont; -1: none
    float scaleX = 1.0f, scaleY = 1.0f;
    // The current layout only.
    int32_t ascenderOffset = 0, ascender = 0, sdfSpread = 0, lineHeight = 0;
    // Sorted by code.
    std::vector<FontGlyph> glyphs;
};

// Writes the whole "FONT" chunk for a data file of format `version`
// (above 16: the current layout).
void WriteFont(GameDataWriter& w, const std::vector<FontRecord>& fonts, const std::vector<Label>& pageEntries,
               int version = 17);

}  // namespace gamedata
