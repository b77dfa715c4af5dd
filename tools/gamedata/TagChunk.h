// Writer of the asset-tag chunk ("TAGS"): a version, the tag texts, then one
// record per tagged asset with its key and the offsets of its tags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamedata {

class GameDataWriter;

struct TaggedAsset {
    int32_t type = 0;  // the asset kind (5: scripts)
    int32_t index = 0;
    std::vector<std::string> tags;
};

struct TagChunk {
    uint32_t version = 1;
    // The chunk's tag list; tags of the assets that are missing here are added
    // after these, so each text is listed once.
    std::vector<std::string> tags;
    std::vector<TaggedAsset> assets;
};

// The asset key the chunk and the tag store use: kind in the top byte.
inline uint32_t tagAssetKey(int32_t type, int32_t index) {
    return (uint32_t(type) << 24) | (uint32_t(index) & 0xFFFFFFu);
}

// Writes the whole "TAGS" chunk; the texts go to the string chunk, each text
// at one offset wherever it is referred to.
void writeTagChunk(GameDataWriter& w, const TagChunk& chunk);

}  // namespace gamedata
