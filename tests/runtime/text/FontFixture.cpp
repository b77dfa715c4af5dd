/*
 * Builds a small data file in memory and gives only its font chunk to Font_Load, so that tests can
 * change bytes between writing and loading. The constructor writes the file and notes where the
 * chunk lies; RecordOffset and PutU32 then work on those bytes. Loading depends on the global
 * base, end and version, which are switched to this file for the length of the call.
 */
#include "tests/runtime/text/FontFixture.h"

#include <cstring>
#include <stdexcept>

#include "runtime/core/code/CodeSources.h"
#include "runtime/data/GameHeader.h"
#include "runtime/text/FontTable.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/GameDataWriter.h"

using namespace gamedata;

FontFile::FontFile(const std::vector<FontRecord>& fonts, const std::vector<TexturePageEntry>& pages, int v)
    : version(v) {
    GameDataWriter w;
    std::vector<Label> labels;
    // An empty page list writes no page chunk and leaves the labels empty.
    if (!pages.empty()) WriteTpag(w, pages, &labels);
    WriteFont(w, fonts, labels, version);
    w.stringChunk();
    bytes = w.finish();
    for (const ChunkInfo& c : WalkChunks(bytes).chunks)
        if (c.tag == "FONT") {
            chunkOffset = c.offset;
            chunkLength = c.length;
        }
    // Zero can mean "not found" because a chunk's data never starts at the first byte of the file.
    if (chunkOffset == 0) throw std::logic_error("no font chunk written");
}

void FontFile::Load() {
    uint8_t* const oldBase = g_pWADBaseAddress;
    uint8_t* const oldEnd = g_pWADEndAddress;
    const int oldVersion = g_wadVersion;
    g_pWADBaseAddress = bytes.data();
    g_pWADEndAddress = bytes.data() + bytes.size();
    g_wadVersion = version;
    try {
        Font_Load(bytes.data() + chunkOffset, chunkLength, bytes.data());
    } catch (...) {
        // Tests expect damaged files to throw, so the globals are put back here too before the
        // exception goes on; otherwise they would still point into this file's bytes.
        g_pWADBaseAddress = oldBase;
        g_pWADEndAddress = oldEnd;
        g_wadVersion = oldVersion;
        throw;
    }
    g_pWADBaseAddress = oldBase;
    g_pWADEndAddress = oldEnd;
    g_wadVersion = oldVersion;
}

uint32_t FontFile::RecordOffset(size_t i) const {
    uint32_t v;
    // The chunk starts with a 4-byte count, followed by one 4-byte offset per record: the entry
    // for record 2 is at 12.
    std::memcpy(&v, bytes.data() + chunkOffset + 4 + 4 * i, 4);
    return v;
}

void FontFile::PutU32(uint32_t offset, uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }

FontGlyph Glyph(uint16_t code, int16_t w, int16_t h, int16_t shift, int16_t offset, int16_t x, int16_t y,
                std::vector<std::pair<int16_t, int16_t>> kerning) {
    FontGlyph g;
    g.code = code;
    g.w = w;
    g.h = h;
    g.shift = shift;
    g.offset = offset;
    g.x = x;
    g.y = y;
    g.kerning = std::move(kerning);
    return g;
}

FontRecord Record(const std::string& name, std::vector<FontGlyph> glyphs, bool withPage) {
    FontRecord r;
    r.name = name;
    r.faceName = name + " face";
    // Page entry 0 is the first page passed to FontFile, and -1 means the font names none.
    r.pageEntry = withPage ? 0 : -1;
    r.glyphs = std::move(glyphs);
    return r;
}
