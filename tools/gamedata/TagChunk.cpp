// Writer of the asset-tag chunk.
#include "tools/gamedata/TagChunk.h"

#include <algorithm>

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

// Collects the tag texts in order of first appearance, then writes them, a table of record offsets
// and the records themselves. The chunk's own tags are copied as given; only tags found on assets
// are checked for duplicates.
void writeTagChunk(GameDataWriter& w, const TagChunk& chunk) {
    std::vector<std::string> tags = chunk.tags;
    for (const TaggedAsset& a : chunk.assets)
        for (const std::string& t : a.tags)
            if (std::find(tags.begin(), tags.end(), t) == tags.end()) tags.push_back(t);
    w.beginChunk("TAGS");
    w.u32(chunk.version);
    w.u32(static_cast<uint32_t>(tags.size()));
    for (const std::string& t : tags) w.stringOffset(t);
    w.u32(static_cast<uint32_t>(chunk.assets.size()));
    std::vector<Label> records;
    for (size_t i = 0; i < chunk.assets.size(); ++i) {
        records.push_back(w.newLabel());
        w.offset(records.back());
    }
    for (size_t i = 0; i < chunk.assets.size(); ++i) {
        const TaggedAsset& a = chunk.assets[i];
        w.place(records[i]);
        // Type 5 with index 3 gives the key 0x05000003; index bits above the low 24 are cut off.
        w.u32(tagAssetKey(a.type, a.index));
        w.u32(static_cast<uint32_t>(a.tags.size()));
        for (const std::string& t : a.tags) w.stringOffset(t);
    }
    w.endChunk();
}

}  // namespace gamedata
