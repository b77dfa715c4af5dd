// Font fixtures: a data file with a "FONT" chunk (and the page entries its
// fonts name) written with the data-file writer and read by the font table.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/gamedata/FontChunk.h"
#include "tools/gamedata/StartupChunks.h"

class FontFile {
public:
    FontFile(const std::vector<gamedata::FontRecord>& fonts, const std::vector<gamedata::TexturePageEntry>& pages = {},
             int version = 17);
    // Hands the "FONT" chunk to the table's loader with the file's format version.
    void Load();
    // The file offset of font record i (read from the chunk's list).
    uint32_t RecordOffset(size_t i) const;
    void PutU32(uint32_t offset, uint32_t value);
    std::vector<uint8_t> bytes;
    uint32_t chunkOffset = 0, chunkLength = 0;
    int version;
};

gamedata::FontGlyph Glyph(uint16_t code, int16_t w, int16_t h, int16_t shift, int16_t offset = 0, int16_t x = 0,
                          int16_t y = 0, std::vector<std::pair<int16_t, int16_t>> kerning = {});
// A record named `name` with the glyphs and page entry 0 when `withPage`.
gamedata::FontRecord Record(const std::string& name, std::vector<gamedata::FontGlyph> glyphs, bool withPage = true);
