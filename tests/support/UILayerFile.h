// A data file of one "UILR" chunk and its strings, written with the
// data-file writer, whose UI layers are loaded as the game data's own (the
// file must outlive them: their names point into it).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/flex/UILayers.h"
#include "tests/support/DataFileChunk.h"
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
    const auto chunk = ChunkOf(file, "UILR");
    if (!chunk) return false;
    const uint32_t at = chunk->offset, length = chunk->length;
    uint8_t* const base = g_pWADBaseAddress;
    uint8_t* const end = g_pWADEndAddress;
    g_pWADBaseAddress = file.data();
    g_pWADEndAddress = file.data() + file.size();
    const bool loaded = UILayers_Load(file.data() + at, length, file.data());
    g_pWADBaseAddress = base;
    g_pWADEndAddress = end;
    return loaded;
}
