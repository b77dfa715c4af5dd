// Test support: where a chunk's data stands in a data file a test (or a
// bench) wrote, by the chunk's tag, found with the data-file reader's chunk
// walk.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tools/gamedata/GameDataFile.h"

// The first `tag` chunk of the file, where it has one.
inline std::optional<gamedata::ChunkInfo> ChunkOf(const std::vector<uint8_t>& file, const char* tag) {
    for (const gamedata::ChunkInfo& chunk : gamedata::WalkChunks(file).chunks)
        if (chunk.tag == tag) return chunk;
    return std::nullopt;
}

// The offset and length of the first `tag` chunk's data; {0, 0}, with a
// failure, where the file has none.
inline std::pair<uint32_t, uint32_t> FindChunk(const std::vector<uint8_t>& file, const char* tag) {
    if (const auto chunk = ChunkOf(file, tag)) return {chunk->offset, chunk->length};
    ADD_FAILURE() << "no chunk " << tag;
    return {0, 0};
}
