// A data file of one "UILR" chunk and its strings, written with the
// data-file writer, whose UI layers are loaded as the game data's own (the
// file must outlive them: their names point into it).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/flex/UILayers.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/UILayerChunk.h"

inline std::vector<uint8_t> WriteUILayerFile(const gamedata::UILayerChunk& chunk) {
    gamedata::GameDataWriter w;
    gamedata::writeUILayerChunk(w, chunk);
    w.stringChunk();
    return w.finish();
}

// Loads the file's "UILR" chunk; the loaded image is the file while it loads.
inline bool LoadUILayerFile(std::vector<uint8_t>& file) {
    uint32_t at = 0, length = 0;
    for (size_t pos = 8; pos + 8 <= file.size(); pos += 8 + length) {
        std::memcpy(&length, file.data() + pos + 4, 4);
        if (std::memcmp(file.data() + pos, "UILR", 4) == 0) {
            at = uint32_t(pos + 8);
            break;
        }
    }
    if (at == 0) return false;
    uint8_t* const base = g_pWADBaseAddress;
    uint8_t* const end = g_pWADEndAddress;
    g_pWADBaseAddress = file.data();
    g_pWADEndAddress = file.data() + file.size();
    const bool loaded = UILayers_Load(file.data() + at, length, file.data());
    g_pWADBaseAddress = base;
    g_pWADEndAddress = end;
    return loaded;
}
