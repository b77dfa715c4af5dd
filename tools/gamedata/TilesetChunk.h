// Writer of the tileset chunk ("BGND"): slots with a name, flags, a texture
// page entry and, from version 2, the tile layout and animation table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamedata {

class GameDataWriter;

struct TilesetRecord {
    bool present = true;  // false: an empty slot (offset 0)
    std::string name;
    bool transparent = false, smooth = false, preload = false;
    // The page entry: place and size in its texture page.
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t texture = 0;
    int32_t version = 2;  // 1: no layout
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t separatorX = 0, separatorY = 0;
    int32_t borderX = 0, borderY = 0;
    int32_t columns = 0;
    int32_t frameCount = 0;
    int32_t tileCount = 0;
    int32_t spriteIndex = -1;
    int64_t frameLength = 0;       // microseconds
    std::vector<uint32_t> frames;  // tileCount x frameCount entries
};

// Writes the whole "BGND" chunk.
void writeTilesetChunk(GameDataWriter& w, const std::vector<TilesetRecord>& tilesets);

}  // namespace gamedata
