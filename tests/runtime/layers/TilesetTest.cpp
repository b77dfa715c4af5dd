// Tilesets: the "BGND" reader and the table, tile layout and animation, and
// the vertices a part of a tileset hands to the batch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/data/DataFileView.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/layers/Tileset.h"
#include "tests/support/RecordingGraphicsDevice.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/TilesetChunk.h"

namespace {

// A small data file: 8 bytes of header, then the chunk with every record,
// page entry, name and table inside it.
class BgndFile {
public:
    // Offsets stored in the records count from the start of m_bytes, not from the chunk, so these
    // 8 bytes make the two bases differ; a reader that mixed them up would miss every record by 8.
    static constexpr uint32_t kChunk = 8;

    // Lays down the record count and one zero slot for each index. Slot i sits at kChunk + 4 + 4 *
    // i, and a slot that Record never fills stays 0, which the reader takes as an absent record.
    explicit BgndFile(int count) {
        m_bytes.resize(kChunk);
        Word(uint32_t(count));
        for (int i = 0; i < count; ++i) Word(0);
    }
    // Appends the text with its terminating zero, pads to a multiple of 4 and returns its offset
    // from the start of the file. "ts" takes 3 bytes and one of padding, so whatever is appended
    // next is aligned again.
    uint32_t Text(const char* text) {
        const uint32_t at = uint32_t(m_bytes.size());
        m_bytes.insert(m_bytes.end(), text, text + std::strlen(text) + 1);
        while (m_bytes.size() % 4) m_bytes.push_back(0);
        return at;
    }
    uint32_t PageEntry(int16_t x, int16_t y, int16_t w, int16_t h) {
        const uint32_t at = uint32_t(m_bytes.size());
        // Eleven 16-bit words make 22 bytes; the two zero bytes pushed afterwards bring the entry
        // to 24 and keep the buffer aligned to 4.
        const int16_t words[11] = {x, y, w, h, 0, 0, w, h, w, h, 0};
        const auto* p = reinterpret_cast<const uint8_t*>(words);
        m_bytes.insert(m_bytes.end(), p, p + 22);
        m_bytes.push_back(0);
        m_bytes.push_back(0);
        return at;
    }
    struct Layout {
        int32_t tileWidth, tileHeight, borderX, borderY, columns, frameCount, tileCount;
        std::vector<uint32_t> frames;
    };
    // A record at an index; version 1 has no layout.
    void Record(int index, const char* name, int version, const Layout& layout = {}) {
        // The name and the page entry are appended before the record's own offset is taken. Taken
        // earlier, that offset would point the slot at the name's text instead of the record.
        const uint32_t nameAt = Text(name);
        // Every record gets the same place and size, which is where the tests' width of 256 and
        // the 64 and 32 in the texture coordinates come from.
        const uint32_t tpe = PageEntry(64, 32, 256, 128);
        const uint32_t at = uint32_t(m_bytes.size());
        Word(nameAt);
        Word(1);  // transparent
        Word(0);
        Word(0);
        Word(tpe);
        Word(uint32_t(version));
        if (version >= 2) {
            // The order of these words is the format the reader expects. The closing 7 is a fixed
            // value that the first test reads back as sprite_index.
            for (int32_t v : {layout.tileWidth, layout.tileHeight, 0, 0, layout.borderX, layout.borderY, layout.columns,
                              layout.frameCount, layout.tileCount, 7})
                Word(uint32_t(v));
            Word(100000);  // frame length, low word
            Word(0);
            // Only the frames given are written, whatever tileCount and frameCount claim, so a
            // test can describe a table larger than the file holds.
            for (uint32_t f : layout.frames) Word(f);
        }
        // The slot is patched last, through a fresh data() pointer, because the appends above may
        // have moved the buffer. Index 1 is written at 8 + 4 + 4 = 16.
        std::memcpy(m_bytes.data() + kChunk + 4 + 4 * index, &at, 4);
    }
    // Passes the chunk's data, its length up to the end of the buffer, and the file base that the
    // stored offsets are added to.
    void Load() { Tileset_Load(m_bytes.data() + kChunk, uint32_t(m_bytes.size() - kChunk), m_bytes.data()); }
    std::vector<uint8_t> m_bytes;

private:
    void Word(uint32_t v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        m_bytes.insert(m_bytes.end(), p, p + 4);
    }
};

class Tilesets : public ::testing::Test {
protected:
    // The tileset table is global, so it is torn down after each test; a destructor does this even
    // when an ASSERT leaves the test body early.
    ~Tilesets() override { FINALIZE_Tileset(); }
};

TEST_F(Tilesets, AbsentRecordsNamesAndVersions) {
    BgndFile f(5);
    f.Record(0, "ts_old", 1);
    f.Record(1, "ts_one", 2, {16, 16, 0, 0, 4, 0, 8, {}});
    f.Record(2, "ts_two", 2, {16, 16, 0, 0, 4, 0, 8, {}});
    f.Record(4, "ts_four", 2, {16, 16, 0, 0, 4, 0, 8, {}});
    f.Load();
    // Slot 3 was never filled, yet it counts: the number is the size of the table, not the number
    // of tilesets present.
    EXPECT_EQ(Tileset_Number(), 5);
    EXPECT_EQ(Tileset_Original_Number(), 5);
    EXPECT_FALSE(Tileset_Exists(3));
    EXPECT_STREQ(Tileset_Name(3), "<undefined>");
    EXPECT_EQ(Tileset_Data(3), nullptr);
    EXPECT_TRUE(Tileset_Exists(4));
    EXPECT_STREQ(Tileset_Name(4), "ts_four");
    // Index 5 is one past the last slot. It and -1 give the same placeholder name as the absent
    // record does.
    EXPECT_STREQ(Tileset_Name(5), "<undefined>");
    EXPECT_STREQ(Tileset_Name(-1), "<undefined>");
    EXPECT_EQ(Tileset_Find("ts_four"), 4);
    EXPECT_EQ(Tileset_Find("TS_Four"), -1);  // letter case matters

    const CTileset* old = Tileset_Data(0);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->tile_width, 0);
    EXPECT_EQ(old->tile_columns, 0);
    EXPECT_EQ(old->frames, nullptr);
    EXPECT_EQ(old->GetWidth(), 256);  // the page entry's original size
    EXPECT_TRUE(old->GetTransparent());
    const CTileset* one = Tileset_Data(1);
    EXPECT_EQ(one->tile_count, 8);
    EXPECT_EQ(one->sprite_index, 7);
    EXPECT_EQ(one->frame_length, 100000);
}

TEST_F(Tilesets, TileLayoutAndAnimation) {
    BgndFile f(1);
    // Tile 1 animates through 5, 6, 7, 8; tiles 0 and 2 stand still.
    f.Record(0, "ts", 2, {16, 16, 2, 1, 8, 4, 3, {0, 0, 0, 0, 5, 6, 7, 8, 2, 2, 2, 2}});
    f.Load();
    const CTileset* t = Tileset_Data(0);
    ASSERT_NE(t, nullptr);
    int left = 0, top = 0;
    // With 8 columns, tile 9 is at column 9 % 8 = 1 and row 9 / 8 = 1. A border lies on both sides
    // of a tile, so the pitch adds it twice while the origin adds it once more.
    ASSERT_TRUE(t->TileOrigin(9, &left, &top));
    EXPECT_EQ(left, 22);                    // column 1: 1 x (16 + 4) + 2
    EXPECT_EQ(top, 19);                     // row 1: 1 x (16 + 2) + 1
    // Frame 6 wraps to 6 % 4 = 2, so entry 6 of the table is read, which holds 7.
    EXPECT_EQ(t->AnimatedTile(1, 6), 7u);   // entry 1 x 4 + 2
    // Frame -1 wraps to 3, the last of the four: entry 1 x 4 + 3 holds 8. A plain C++ remainder
    // would give -1 here and read tile 0's row.
    EXPECT_EQ(t->AnimatedTile(1, -1), 8u);  // frames wrap both ways
    EXPECT_EQ(t->AnimatedTile(0, 3), 0u);   // the empty tile
    // Tile 3 would begin at entry 3 x 4 = 12, just past the table's 12 entries.
    EXPECT_EQ(t->AnimatedTile(3, 0), 0u);   // past the table: nothing, no read beyond it
    EXPECT_EQ(t->AnimatedTile(524287, 0), 0u);
}

TEST_F(Tilesets, ALayoutWithoutColumnsOrFramesIsSafe) {
    BgndFile f(1);
    f.Record(0, "ts", 2, {16, 16, 0, 0, 0, 0, 4, {}});
    f.Load();
    const CTileset* t = Tileset_Data(0);
    // With 0 columns there is no row or column to divide out, so the call reports false and leaves
    // the outputs alone, which is why null pointers will do here.
    EXPECT_FALSE(t->TileOrigin(3, nullptr, nullptr));
    EXPECT_EQ(t->AnimatedTile(3, 9), 3u);  // no frames: unanimated
}

TEST_F(Tilesets, DeletingAnOriginalKeepsItForAReset) {
    BgndFile f(2);
    f.Record(0, "ts_a", 1);
    f.Record(1, "ts_b", 1);
    f.Load();
    // Kept from before the deletion, so that the reset can be shown to bring back this very object
    // and not a new one built from the data.
    CTileset* b = Tileset_Data(1);
    EXPECT_TRUE(Tileset_Delete(1));
    // Only the first deletion succeeds: the second finds the slot already empty, and 7 lies
    // outside the table.
    EXPECT_FALSE(Tileset_Delete(1));
    EXPECT_FALSE(Tileset_Delete(7));
    EXPECT_FALSE(Tileset_Exists(1));
    EXPECT_EQ(Tileset_Find("ts_b"), -1);
    std::vector<int> list;
    Tileset_List(list);
    EXPECT_EQ(list, std::vector<int>{0});
    Tileset_Reset_to_Original(1);
    EXPECT_EQ(Tileset_Data(1), b);  // the same, still alive
    EXPECT_EQ(Tileset_Find("ts_b"), 1);
    EXPECT_EQ(b->GetWidth(), 256);
}

TEST_F(Tilesets, DamagedChunksAreRefused) {
    {
        BgndFile f(2);
        f.Record(0, "ts", 1);
        const uint32_t wild = 0x7FFFFF00u;
        // Overwrites the slot of record 1, at kChunk + 4 + 4, with an offset far beyond the end of
        // the file.
        std::memcpy(f.m_bytes.data() + BgndFile::kChunk + 8, &wild, 4);
        EXPECT_THROW(f.Load(), DataFileError);
    }
    {
        BgndFile f(1);
        const uint32_t many = 1000000;
        // The count is the chunk's first word. A million slots would need 4,000,000 bytes, while
        // this buffer has room for one.
        std::memcpy(f.m_bytes.data() + BgndFile::kChunk, &many, 4);
        EXPECT_THROW(f.Load(), DataFileError);
    }
    {
        // An animation table longer than the file.
        BgndFile f(1);
        // 1000 tiles of 1000 frames call for a million table entries, but the frame list is empty,
        // so none follow the record.
        f.Record(0, "ts", 2, {16, 16, 0, 0, 4, 1000, 1000, {}});
        EXPECT_THROW(f.Load(), DataFileError);
    }
}

// Must match the batch's vertex byte for byte, since recorded bytes are cast to it: three floats,
// a colour and two floats make the 24 bytes checked as the format.
struct DrawnVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

int g_fakeTexture;
// Stands for a 512 x 256 texture. The texel sizes turn page pixels into coordinates from 0 to 1;
// only the address of g_fakeTexture matters, never its value.
bool FakeLookup(const TilesetPageEntry* entry, int, TilesetTexture* out) {
    if (!entry) return false;
    out->texture = &g_fakeTexture;
    out->texelWidth = 1.0f / 512;
    out->texelHeight = 1.0f / 256;
    return true;
}

TEST_F(Tilesets, DrawingAPartHandsTexturedQuadsToTheBatch) {
    BgndFile f(1);
    f.Record(0, "ts", 2, {16, 16, 2, 1, 8, 0, 16, {}});
    f.Load();
    ResetGraphicsForTest();
    RecordingGraphicsDevice device;
    const CTileset* t = Tileset_Data(0);

    t->DrawGeneral(22, 19, 16, 16, 100, 50, 1, 1, 0, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 0.5f);
    // Flushing first makes the empty list meaningful: vertices still waiting in the batch would
    // not show up in the recorder.
    Graphics::Flush();
    EXPECT_TRUE(device.Draws().empty());  // no texture lookup installed: nothing drawn

    Tileset_SetTextureLookup(FakeLookup);
    t->DrawGeneral(22, 19, 16, 16, 100, 50, 2, 1, 0, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 0.5f);
    t->DrawGeneral(0, 0, 16, 16, 10, 10, 1, 1, 90, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    Graphics::Flush();
    std::vector<uint8_t> bytes;
    int count = 0;
    // Sums over the draws, so the test holds whether the two quads reach the device as one call or
    // as two.
    for (const DeviceCall* d : device.Draws()) {
        EXPECT_EQ(d->format, 24);
        EXPECT_EQ(d->prim, PRIM_TRIANGLELIST);
        EXPECT_EQ(d->texture, &g_fakeTexture);
        count += d->count;
        bytes.insert(bytes.end(), d->vertices.begin(), d->vertices.end());
    }
    // Two quads of two triangles, three vertices each. Both checks must stop the test on failure,
    // because the cast and the indexing below rely on them.
    ASSERT_EQ(count, 12);
    ASSERT_EQ(bytes.size(), 12 * sizeof(DrawnVertex));
    const auto* v = reinterpret_cast<const DrawnVertex*>(bytes.data());
    // Triangles 0-1-2 and 2-3-0 over the corners, top left clockwise.
    EXPECT_FLOAT_EQ(v[0].x, 100);
    EXPECT_FLOAT_EQ(v[0].y, 50);
    EXPECT_FLOAT_EQ(v[1].x, 132);  // 16 wide at x scale 2
    EXPECT_FLOAT_EQ(v[2].y, 66);
    EXPECT_FLOAT_EQ(v[0].u, (64 + 22) / 512.0f);  // the page entry's place plus the part
    EXPECT_FLOAT_EQ(v[0].v, (32 + 19) / 256.0f);
    EXPECT_FLOAT_EQ(v[2].u, (64 + 38) / 512.0f);
    // The colour arguments hold red in the lowest byte, and alpha goes in the top one: 0.5 of 255
    // is 127.5, rounded to 0x80.
    EXPECT_EQ(v[0].colour, 0x800000FFu);  // red, alpha 0.5
    EXPECT_EQ(v[1].colour, 0x8000FF00u);
    EXPECT_EQ(v[2].colour, 0x80FF0000u);
    // In the order 0-1-2, 2-3-0, vertex 4 is corner 3 (bottom left), and vertex 5 returns to
    // corner 0.
    EXPECT_EQ(v[4].colour, 0x80FFFFFFu);
    EXPECT_EQ(v[5].x, v[0].x);
    // Turned 90 degrees counter-clockwise: the top right corner goes up.
    EXPECT_NEAR(v[7].x, 10, 1e-4);
    // Vertex 7 is the second quad's top right corner, 16 to the right of (10, 10) before turning.
    // With y growing downwards it ends 16 above, at 10 - 16 = -6; the tolerance absorbs rounding
    // in the sine and cosine.
    EXPECT_NEAR(v[7].y, -6, 1e-4);
    Tileset_SetTextureLookup(nullptr);
    ResetGraphicsForTest();
}

}  // namespace

namespace {

TEST_F(Tilesets, AWrittenDataFileLoadsThroughTheReader) {
    gamedata::GameDataWriter w;
    gamedata::WriteGen8(w, gamedata::Gen8Header{});
    gamedata::TilesetRecord plain;
    plain.name = "ts_plain";
    plain.version = 1;
    plain.width = 32;
    plain.height = 16;
    gamedata::TilesetRecord animated;
    animated.name = "ts_water";
    animated.x = 4;
    animated.y = 8;
    animated.width = 64;
    animated.height = 64;
    animated.tileWidth = animated.tileHeight = 16;
    animated.columns = 4;
    animated.frameCount = 2;
    animated.tileCount = 2;
    // Two tiles of two frames, tile by tile: tile 1 has {1, 3}, so its frame 1 is entry 1 x 2 + 1,
    // which holds 3.
    animated.frames = {0, 0, 1, 3};
    animated.frameLength = 250000;
    gamedata::TilesetRecord empty;
    // Still takes up index 1, so ts_water is found at 2.
    empty.present = false;
    gamedata::writeTilesetChunk(w, {plain, empty, animated});
    w.stringChunk();
    std::vector<uint8_t> file = w.finish();
    uint8_t* const savedBase = g_pWADBaseAddress;
    uint8_t* const savedEnd = g_pWADEndAddress;
    g_pWADBaseAddress = file.data();
    g_pWADEndAddress = file.data() + file.size();
    // The chunk: its tag and length, then the data.
    size_t at = 8;
    // Walks from chunk to chunk, each step being the 8 bytes of tag and length plus the data.
    // Without a match the loop ends near the end of the file, and the assertion after it catches
    // that.
    while (at + 8 <= file.size() && std::memcmp(file.data() + at, "BGND", 4) != 0) {
        uint32_t len = 0;
        std::memcpy(&len, file.data() + at + 4, 4);
        at += 8 + len;
    }
    ASSERT_LT(at + 8, file.size());
    uint32_t length = 0;
    std::memcpy(&length, file.data() + at + 4, 4);
    // The base is the start of the whole file, not of the chunk, just as in BgndFile::Load.
    Tileset_Load(file.data() + at + 8, length, file.data());
    EXPECT_EQ(Tileset_Number(), 3);
    EXPECT_EQ(Tileset_Find("ts_water"), 2);
    EXPECT_FALSE(Tileset_Exists(1));
    const CTileset* water = Tileset_Data(2);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->GetWidth(), 64);
    EXPECT_EQ(water->frame_length, 250000);
    EXPECT_EQ(water->AnimatedTile(1, 1), 3u);
    EXPECT_EQ(water->m_pTPE->x, 4);
    EXPECT_EQ(Tileset_Data(0)->tile_count, 0);
    g_pWADBaseAddress = savedBase;
    g_pWADEndAddress = savedEnd;
}

}  // namespace

namespace {

int g_created = 0;
int g_freed = 0;
// Returns the running count as the handle, so a texture made here would be 1 or more and could not
// be mistaken for the -1 expected below.
int CountingCreate(CBitmap32*, bool) { return ++g_created; }
void CountingFree(int) { ++g_freed; }

TEST_F(Tilesets, TexturesOfDataFileTilesetsStayOnTheirPageEntries) {
    BgndFile f(2);
    f.Record(1, "ts", 1);
    f.Load();
    TilesetImageFunctions functions;
    functions.createTexture = CountingCreate;
    functions.freeTexture = CountingFree;
    Tileset_SetImageFunctions(functions);
    g_created = g_freed = 0;
    const TilesetPageEntry* entry = Tileset_Data(1)->m_pTPE;
    // The result is 2 although slot 0 is absent and no texture is made, so it does not count
    // textures created.
    EXPECT_EQ(Tileset_InitTextures(), 2);
    // No bitmap of its own: no texture, and the data file's entry is kept.
    EXPECT_EQ(g_created, 0);
    EXPECT_EQ(Tileset_Data(1)->m_texture, -1);
    EXPECT_EQ(Tileset_Data(1)->m_pTPE, entry);
    EXPECT_FALSE(Tileset_Data(1)->m_ownsTPE);
    // These functions are global like the tileset table, so empty ones are put back for later
    // tests.
    Tileset_SetImageFunctions(TilesetImageFunctions{});
}

}  // namespace
