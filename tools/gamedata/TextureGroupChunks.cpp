// Writers of the texture group and embedded image chunks.
#include "tools/gamedata/TextureGroupChunks.h"

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

namespace {

// Writes texture groups and embedded images, each as a table whose label offsets are resolved when
// the records are placed. A group's record points at four counted id lists that follow it
// directly, while an image's table row pairs its name with the offset of its page entry.
void List(GameDataWriter& w, const std::vector<int32_t>& ids) {
    w.u32(static_cast<uint32_t>(ids.size()));
    for (int32_t id : ids) w.i32(id);
}

}  // namespace

void WriteTgin(GameDataWriter& w, const std::vector<TextureGroupRecord>& groups, uint32_t version) {
    w.beginChunk("TGIN");
    w.u32(version);
    w.u32(static_cast<uint32_t>(groups.size()));
    std::vector<Label> records;
    for (size_t i = 0; i < groups.size(); ++i) {
        records.push_back(w.newLabel());
        w.offset(records.back());
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        const TextureGroupRecord& g = groups[i];
        // The lists need labels of their own because their offsets are written before their
        // positions are known.
        Label lists[4] = {w.newLabel(), w.newLabel(), w.newLabel(), w.newLabel()};
        w.place(records[i]);
        w.stringOffset(g.name);
        w.stringOffset(g.directory);
        w.stringOffset(g.extension);
        w.i32(g.type);
        for (Label l : lists) w.offset(l);
        // This order must match that of the offsets above: textures, sprites, fonts, tilesets. An
        // empty list still writes its count of 0, so its offset is valid.
        const std::vector<int32_t>* content[4] = {&g.textures, &g.sprites, &g.fonts, &g.tilesets};
        for (int k = 0; k < 4; ++k) {
            w.place(lists[k]);
            List(w, *content[k]);
        }
    }
    w.endChunk();
}

void WriteEmbi(GameDataWriter& w, const std::vector<EmbeddedImageRecord>& images, uint32_t version) {
    w.beginChunk("EMBI");
    w.u32(version);
    w.u32(static_cast<uint32_t>(images.size()));
    std::vector<Label> entries;
    for (const EmbeddedImageRecord& image : images) {
        w.stringOffset(image.name);
        entries.push_back(w.newLabel());
        w.offset(entries.back());
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const TexturePageEntry& e = images[i].entry;
        w.place(entries[i]);
        for (int16_t v : {e.x, e.y, e.w, e.h, e.xOffset, e.yOffset, e.cropWidth, e.cropHeight, e.originalWidth,
                          e.originalHeight, e.texture})
            w.u16(static_cast<uint16_t>(v));
        // The entry is 22 bytes long, so the next one needs padding to start on a 4-byte boundary.
        w.align(4);
    }
    w.endChunk();
}

}  // namespace gamedata
