// Writer of the tileset chunk.
#include "tools/gamedata/TilesetChunk.h"

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

// Writes the slot offsets first, then each present tileset with its own page entry behind it. The
// record refers to that entry by a label placed once the version-dependent layout is out.
void writeTilesetChunk(GameDataWriter& w, const std::vector<TilesetRecord>& tilesets) {
    w.beginChunk("BGND");
    const std::vector<Label> records = writeRecordOffsets(w, tilesets);
    for (size_t i = 0; i < tilesets.size(); ++i) {
        const TilesetRecord& t = tilesets[i];
        if (!t.present) continue;
        Label entry = w.newLabel();
        w.place(records[i]);
        w.stringOffset(t.name);
        w.i32(t.transparent);
        w.i32(t.smooth);
        w.i32(t.preload);
        w.offset(entry);
        w.i32(t.version);
        if (t.version >= 2) {
            for (int32_t v : {t.tileWidth, t.tileHeight, t.separatorX, t.separatorY, t.borderX, t.borderY, t.columns,
                              t.frameCount, t.tileCount, t.spriteIndex})
                w.i32(v);
            w.i64(t.frameLength);
            // No count is written here, so the list must hold tileCount x frameCount values.
            for (uint32_t f : t.frames) w.u32(f);
        }
        w.place(entry);
        // The crop offsets are 0, and one width and height serve as page, crop and original size.
        for (int16_t v :
             {t.x, t.y, t.width, t.height, int16_t(0), int16_t(0), t.width, t.height, t.width, t.height, t.texture})
            w.u16(static_cast<uint16_t>(v));
        w.align(4);
    }
    w.endChunk();
}

}  // namespace gamedata
