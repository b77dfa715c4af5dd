// Sprite fixtures: a data file of page entries and sprite records written
// with the data-file writer and read by the sprite table, bitmaps drawn
// pixel by pixel, and a recorder of the texture draws sprites hand on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/graphics/TexturePageEntry.h"
#include "tools/gamedata/SpriteChunk.h"
#include "tools/gamedata/StartupChunks.h"

class CBitmap32;

// A written data file kept in memory for as long as its sprites are used.
class SpriteFile {
public:
    SpriteFile(const std::vector<gamedata::TexturePageEntry>& pages,
               const std::vector<gamedata::SpriteRecord>& sprites);
    // Hands the "SPRT" chunk to the table's loader.
    void Load();
    // The address of page entry i inside the file.
    ZVTPageEntry* Entry(size_t i);
    std::vector<uint8_t> bytes;
    uint32_t chunkOffset = 0, chunkLength = 0;

private:
    std::vector<uint32_t> m_entryOffsets;
};

// A bitmap sprite record with `frames` frames on page entry 0 (no masks).
gamedata::SpriteRecord BitmapRecord(const std::string& name, int width, int height, int frames);

// A w x h bitmap of transparent black with the given pixels set to `colour`.
CBitmap32* MakeBitmap(int w, int h, const std::vector<std::pair<int, int>>& opaque, uint32_t colour = 0xFF0000FFu);

// The script error `run` raised, thrown or (outside running code) reported.
std::string RaisedError(const std::function<void()>& run);

// Every texture draw a sprite hands on.
struct RecordedDraw {
    std::string form;  // "draw", "simple", "pos", "part", "general", "tiled", "nineslice"
    const ZVTPageEntry* entry = nullptr;
    int texture = -1;
    float a[8] = {};  // the form's leading numbers (origin, position, scales ...)
    bool stretched = false;
    int frame = -1;
};
// Installs the recorder for its lifetime; draws report `result`.
class DrawRecorder {
public:
    DrawRecorder();
    ~DrawRecorder();
    std::vector<RecordedDraw>& draws();
    static bool result;
};
