// Tilemap and single-tile drawing into the recording back end: the quads'
// corners, texture coordinates and colours, what draws nothing, culling and
// the vertices given back at the end of a run.
#include <cstring>
#include <vector>

#include "runtime/builtins/layers/TilemapFunctions.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerDraw.h"
#include "runtime/layers/TilemapDraw.h"
#include "runtime/layers/Tileset.h"
#include "runtime/layers/TilesetGraphics.h"
#include "runtime/world/Instance.h"
#include "tests/runtime/layers/draw/DrawFixture.h"

namespace {

int g_fakeTexture;
constexpr float kTexel = 1.0f / 256.0f;

bool FakeLookup(const TilesetPageEntry*, int, TilesetTexture* out) {
    out->texture = &g_fakeTexture;
    out->texelWidth = kTexel;
    out->texelHeight = kTexel;
    return true;
}

// A number argument for the drawing built-ins.
RValue Num(double d) {
    RValue v;
    v.kind = KIND_NUMBER;
    v.flags = 0;
    v.val = d;
    return v;
}

// The room's extents set to 0 to 640 each way while it lives, so the
// built-ins' tiles are not culled; the extents it found are put back after.
class RoomExtents640 {
public:
    RoomExtents640() {
        for (int i = 0; i < 4; ++i) m_saved[i] = g_roomExtents[i];
        g_roomExtents[0] = g_roomExtents[1] = 0;
        g_roomExtents[2] = g_roomExtents[3] = 640;
    }
    ~RoomExtents640() {
        for (int i = 0; i < 4; ++i) g_roomExtents[i] = m_saved[i];
    }
    RoomExtents640(const RoomExtents640&) = delete;
    RoomExtents640& operator=(const RoomExtents640&) = delete;

private:
    float m_saved[4];
};

class TilemapDrawTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        m_chunk = OneTilesetChunk();
        Tileset_Init();
        Tileset_Load(m_chunk.data() + 8, uint32_t(m_chunk.size() - 8), m_chunk.data());
        Tileset_SetTextureLookup(FakeLookup);
        ts = Tileset_Data(0);
        ASSERT_NE(ts, nullptr);
        // A 64 x 64 image of 16 x 16 tiles with no border, untrimmed at (32, 64) of a page.
        m_entry = TilesetPageEntry{32, 64, 64, 64, 0, 0, 64, 64, 64, 64, 0};
        ts->m_pTPE = &m_entry;
        ts->m_ownsTPE = false;
        ts->m_texture = -1;
        ts->tile_width = ts->tile_height = 16;
        ts->tile_columns = 4;
        ts->tile_count = 16;
        ts->frame_count = 1;
        m_frames.resize(16);
        for (uint32_t i = 0; i < 16; ++i) m_frames[i] = i;
        ts->frames = m_frames.data();
        m_savedCull = g_SpriteIgnoreCull;
        g_SpriteIgnoreCull = false;
        m_savedMask = CLayerManager::m_TiledataMask;
        Graphics::ResetVBuffers();
        m_device->Clear();
    }
    void TearDown() override {
        g_SpriteIgnoreCull = m_savedCull;
        CLayerManager::m_TiledataMask = m_savedMask;
        Tileset_LinkGraphics();
        FINALIZE_Tileset();
        DrawTest::TearDown();
    }
    // The vertices drawn since the set-up.
    std::vector<TexturedVertex> Drawn() {
        Graphics::Flush();
        std::vector<TexturedVertex> out;
        for (const DeviceCall* d : m_device->Draws()) {
            const auto* v = reinterpret_cast<const TexturedVertex*>(d->vertices.data());
            out.insert(out.end(), v, v + d->vertices.size() / sizeof(TexturedVertex));
        }
        return out;
    }
    void Map(int w, int h, std::vector<uint32_t> cells) {
        m_cells = std::move(cells);
        el.m_backgroundIndex = 0;
        el.m_mapWidth = w;
        el.m_mapHeight = h;
        el.m_pTiles = m_cells.data();
    }

    CTileset* ts = nullptr;
    CLayerTilemapElement el;
    TilesetPageEntry m_entry{};
    std::vector<uint32_t> m_frames, m_cells;
    std::vector<uint8_t> m_chunk;
    bool m_savedCull = false;
    uint32_t m_savedMask = 0;
};

const float kWide[4] = {0, 0, 640, 480};

TEST_F(TilemapDrawTest, RotatedMirroredAndFlippedCellsTakeTheirCorners) {
    // Image tile 5 is column 1, row 1: u from (32 + 16) / 256, v from (64 + 16) / 256.
    const float l = 48 * kTexel, r = 64 * kTexel, t = 80 * kTexel, b = 96 * kTexel;
    struct Case {
        uint32_t bits;
        float uv[4][2];  // top-left, top-right, bottom-left, bottom-right
    };
    const Case cases[] = {
        {0, {{l, t}, {r, t}, {l, b}, {r, b}}},
        {TILE_ROTATE_BIT, {{l, b}, {l, t}, {r, b}, {r, t}}},
        {TILE_MIRROR_BIT, {{r, t}, {l, t}, {r, b}, {l, b}}},
        {TILE_FLIP_BIT, {{l, b}, {r, b}, {l, t}, {r, t}}},
        // Mirrored and flipped first, then turned.
        {TILE_ROTATE_BIT | TILE_MIRROR_BIT | TILE_FLIP_BIT, {{r, t}, {r, b}, {l, t}, {l, b}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Graphics::ResetVBuffers();
        m_device->Clear();
        Map(1, 1, {5u | c.bits});
        DrawLayerTilemapElement(kWide, nullptr, &el, 10, 20, 7);
        const auto v = Drawn();
        ASSERT_EQ(v.size(), 6u);
        // Written top-left, top-right, bottom-left, bottom-left, top-right, bottom-right.
        const int corner[6] = {0, 1, 2, 2, 1, 3};
        const float px[4] = {10, 26, 10, 26}, py[4] = {20, 20, 36, 36};
        for (int i = 0; i < 6; ++i) {
            const int k = corner[i];
            EXPECT_FLOAT_EQ(v[i].x, px[k]) << i;
            EXPECT_FLOAT_EQ(v[i].y, py[k]) << i;
            EXPECT_FLOAT_EQ(v[i].z, 7) << i;
            EXPECT_FLOAT_EQ(v[i].u, c.uv[k][0]) << i;
            EXPECT_FLOAT_EQ(v[i].v, c.uv[k][1]) << i;
            EXPECT_EQ(v[i].colour, 0xFFFFFFFFu) << i;
        }
    }
}

TEST_F(TilemapDrawTest, CellsThatShowNothingCostNoVertices) {
    // With the global mask 0x7FFFF0: 2 is cleared to empty, 0x13 and 0x7FFFF
    // keep indices past the tileset's 16 tiles.
    CLayerManager::m_TiledataMask = 0x7FFFF0u;
    Map(4, 1, {2, 0x13, 0, 0x7FFFF});
    DrawLayerTilemapElement(kWide, nullptr, &el, 0, 0, 0);
    EXPECT_TRUE(Drawn().empty());
    // A frame-table entry of 0 shows nothing in that frame.
    CLayerManager::m_TiledataMask = 0x7FFFFFFFu;
    m_frames[3] = 0;
    Map(1, 1, {3});
    DrawLayerTilemapElement(kWide, nullptr, &el, 0, 0, 0);
    EXPECT_TRUE(Drawn().empty());
    // The element's own mask takes part as well.
    Map(2, 1, {6, 7});
    el.m_tiledataMask = 0x7FFFFFFEu;  // 7 draws as 6, 6 as 6
    DrawLayerTilemapElement(kWide, nullptr, &el, 0, 0, 0);
    const auto v = Drawn();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].u, v[6].u);  // the same image tile
    EXPECT_EQ(m_cells[1], 7u);        // masks never change the stored words
}

TEST_F(TilemapDrawTest, BrokenLayoutsDrawNothing) {
    Map(2, 1, {1, 2});
    ts->tile_columns = 0;
    DrawLayerTilemapElement(kWide, nullptr, &el, 0, 0, 0);
    DrawTile(kWide, ts, 1, 0, 0, 0, 0);
    EXPECT_TRUE(Drawn().empty());
    // No frames: drawn unanimated from the word's own index.
    ts->tile_columns = 4;
    ts->frame_count = 0;
    el.m_animationFrame = 3;
    DrawLayerTilemapElement(kWide, nullptr, &el, 0, 0, 0);
    EXPECT_EQ(Drawn().size(), 12u);
}

TEST_F(TilemapDrawTest, AnimationFramesPickTheImage) {
    ts->frame_count = 2;
    m_frames.assign(32, 0);
    m_frames[1 * 2 + 0] = 1;
    m_frames[1 * 2 + 1] = 2;  // tile 1 shows image 2 in frame 1
    ts->frames = m_frames.data();
    Map(1, 1, {1});
    el.m_animationFrame = 1.9f;
    DrawLayerTilemapElement(kWide, nullptr, &el, 0, 0, 0);
    auto v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].u, (32 + 32) * kTexel);  // column 2
}

TEST_F(TilemapDrawTest, CulledFromTheTruncatedOriginDrawnFromThePosition) {
    Map(8, 2, std::vector<uint32_t>(16, 1));
    // A rectangle from x 15.5: from origin 0 column 0 still reaches it; from
    // -0.5 itself it would not. Right edge 40: columns up to (40 + 16) / 16 = 3.
    const float rect[4] = {15.5f, 0, 40, 20};
    DrawLayerTilemapElement(rect, nullptr, &el, -0.5f, 0, 0);
    const auto v = Drawn();
    ASSERT_EQ(v.size(), 3u * 2u * 6u);
    EXPECT_FLOAT_EQ(v[0].x, -0.5f);
    EXPECT_FLOAT_EQ(v[6 * 2 + 1].x, -0.5f + 48);  // third column's right edge
    // With culling off every cell is drawn.
    g_SpriteIgnoreCull = true;
    DrawLayerTilemapElement(rect, nullptr, &el, -0.5f, 0, 0);
    EXPECT_EQ(Drawn().size(), (3u * 2u + 16u) * 6u);
    // Entirely outside: nothing.
    g_SpriteIgnoreCull = false;
    const float away[4] = {1000, 1000, 1100, 1100};
    DrawLayerTilemapElement(away, nullptr, &el, 0, 0, 0);
    EXPECT_EQ(Drawn().size(), (3u * 2u + 16u) * 6u);
}

TEST_F(TilemapDrawTest, EmptyCellsOfTheLastRunAreGivenBack) {
    Map(4, 1, {1, 0, 0, 2});
    DrawLayerTilemapElement(kWide, nullptr, &el, 0, 0, 0);
    EXPECT_EQ(g_CurrentVertexCount, 12);  // a run of 4 quads, 2 given back
    EXPECT_EQ(Drawn().size(), 12u);
}

TEST_F(TilemapDrawTest, ALayerPlacesTheElementAtItsOffsetAndTheCurrentDepth) {
    MakeRoom();
    CLayer* layer = AddLayer(0, LAYER_SPACE_ROOM);
    layer->m_xoffset = 100;
    layer->m_yoffset = 50;
    el.m_x = 3;
    el.m_y = 4;
    Map(1, 1, {1});
    const float saved = GR_Depth;
    GR_Depth = 12;
    DrawLayerTilemapElement(kWide, layer, &el, 999, 999, 999);
    GR_Depth = saved;
    const auto v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 103);
    EXPECT_FLOAT_EQ(v[0].y, 54);
    EXPECT_FLOAT_EQ(v[0].z, 12);
}

// draw_tile's frame is the counter's remainder with the counter's sign: a
// negative counter reads the entries before the tile's own (frame -1 of tile
// 2 is the last frame of tile 1), where it was wrapped to a positive frame.
TEST_F(TilemapDrawTest, DrawTileKeepsTheSignOfItsFrameCounter) {
    ts->frame_count = 4;
    m_frames.assign(16 * 4, 0);
    for (uint32_t f = 0; f < 4; ++f) {
        m_frames[1 * 4 + f] = 4 + f;  // tile 1: images 4 to 7
        m_frames[2 * 4 + f] = 8 + f;  // tile 2: images 8 to 11
    }
    ts->frames = m_frames.data();
    CLayerManager::m_TiledataMask = 0x7FFFFFFFu;
    struct Case {
        int counter;
        uint32_t image;
    };
    for (const Case& c : {Case{1, 9}, Case{6, 10}, Case{-1, 7}, Case{-4, 8}, Case{-6, 6}}) {
        DrawTile(kWide, ts, 2, c.counter, 0, 0, 0);
        const auto v = Drawn();
        ASSERT_EQ(v.size(), 6u) << c.counter;
        // Image n is column n mod 4, row n div 4 of the 64 x 64 image at (32, 64).
        EXPECT_FLOAT_EQ(v[0].u, (32 + 16 * (c.image % 4)) * kTexel) << c.counter;
        EXPECT_FLOAT_EQ(v[0].v, (64 + 16 * (c.image / 4)) * kTexel) << c.counter;
        Graphics::ResetVBuffers();
        m_device->Clear();
    }
    // Tile 1 at frame -1 reads the empty tile's last entry: nothing is drawn.
    DrawTile(kWide, ts, 1, -1, 0, 0, 0);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(TilemapDrawTest, TheLinkFillsOnlyTheTilemapSlot) {
    LayerDrawHooks hooks;
    hooks.layoutUILayers = [](const float*, int32_t) {};
    LayerDraw_SetHooks(hooks);
    TilemapDraw_Link();
    EXPECT_EQ(LayerDraw_Hooks().drawTilemap, &DrawLayerTilemapElement);
    EXPECT_NE(LayerDraw_Hooks().layoutUILayers, nullptr);
}

TEST_F(TilemapDrawTest, DrawTileUsesTheDrawColourAndOnlyTheGlobalMask) {
    const uint32_t savedColour = Draw_Color, savedAlpha = Draw_Alpha;
    Draw_Color = 0x00123456u;
    Draw_Alpha = 255;
    CLayerManager::m_TiledataMask = 0x7FFFFFFEu;
    DrawTile(kWide, ts, 3 | TILE_ROTATE_BIT, 0, 5, 6, -3);  // drawn as tile 2
    DrawTile(kWide, ts, 1, 0, 5, 6, -3);                    // masked to empty
    DrawTile(nullptr, ts, 2, 0, 5, 6, -3);
    DrawTile(kWide, nullptr, 2, 0, 5, 6, -3);
    Draw_Color = savedColour;
    Draw_Alpha = savedAlpha;
    const auto v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].colour, 0xFF123456u);
    EXPECT_FLOAT_EQ(v[0].x, 5);
    EXPECT_FLOAT_EQ(v[0].z, -3);
    EXPECT_FLOAT_EQ(v[0].u, (32 + 32) * kTexel);  // rotated: top-left takes (left, bottom)
    EXPECT_FLOAT_EQ(v[0].v, (64 + 16) * kTexel);
}

TEST_F(TilemapDrawTest, ParamsOfPageEntriesAndOwnTextures) {
    ts->tile_border_x = 2;
    ts->tile_border_y = 1;
    // A page entry stored at half size.
    m_entry = TilesetPageEntry{32, 64, 40, 36, 0, 0, 80, 72, 80, 72, 0};
    TilemapParams p;
    CalcLayerTilemapParams(ts, &p);
    EXPECT_TRUE(p.batchable);
    EXPECT_EQ(p.texture, &g_fakeTexture);
    EXPECT_FLOAT_EQ(p.xs, 0.5f);
    EXPECT_FLOAT_EQ(p.du, 16 * kTexel * 0.5f);
    EXPECT_FLOAT_EQ(p.ub, 32 * kTexel + 2 * kTexel * 0.5f);
    EXPECT_FLOAT_EQ(p.vb, 64 * kTexel + 1 * kTexel * 0.5f);
    EXPECT_FLOAT_EQ(p.su, 2 * 2 * kTexel * 0.5f + p.du);
    // A trimmed entry goes through part drawing.
    m_entry = TilesetPageEntry{32, 64, 40, 36, 1, 0, 80, 72, 82, 72, 0};
    CalcLayerTilemapParams(ts, &p);
    EXPECT_FALSE(p.batchable);
    EXPECT_FLOAT_EQ(p.xs, 40.0f / 82.0f);
    // An own texture: its coordinates from the image size.
    ts->m_texture = 3;
    ts->m_width = 128;
    ts->m_height = 64;
    CalcLayerTilemapParams(ts, &p);
    EXPECT_TRUE(p.batchable);
    EXPECT_FLOAT_EQ(p.ub, 2.0f / 128);
    EXPECT_FLOAT_EQ(p.dv, 16.0f / 64);
    EXPECT_FLOAT_EQ(p.sv, 2.0f / 64 + 16.0f / 64);
    ts->m_texture = -1;
    CalcLayerTilemapParams(nullptr, &p);
    EXPECT_EQ(p.texture, nullptr);
}

TEST_F(TilemapDrawTest, TheBuiltinsDrawAtTheForcedDepth) {
    const RoomExtents640 extents;
    CLayerManager::m_ForceDepth = true;
    CLayerManager::m_ForcedDepth = 77;
    RValue result;
    result.kind = KIND_UNDEFINED;
    RValue tile[5] = {Num(0), Num(1), Num(0), Num(4), Num(5)};
    F_DrawTile(result, nullptr, nullptr, 5, tile);
    RValue past[5] = {Num(0), Num(16), Num(0), Num(4), Num(5)};  // index 16 of 16 tiles: refused
    F_DrawTile(result, nullptr, nullptr, 5, past);
    CLayerManager::m_ForceDepth = false;
    CLayerManager::m_ForcedDepth = 0;
    const auto v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 4);
    EXPECT_FLOAT_EQ(v[0].z, 77);
}

TEST_F(TilemapDrawTest, DrawTileDrawsAtItsInstancesDepthOrTheDrawingDepth) {
    const RoomExtents640 extents;
    const float savedDepth = GR_Depth;
    GR_Depth = 33;
    auto* inst = new CInstance(100001, -1);
    inst->i_depth = 12;
    // A method's self may be a plain struct, which has no depth of its own.
    ZVObjectBase* plain = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    struct Case {
        const char* what;
        CInstance* self;
        float z;
    };
    const Case cases[] = {
        {"an instance", inst, 12},
        {"a struct", reinterpret_cast<CInstance*>(plain), 33},
        {"no self", nullptr, 33},
    };
    for (const Case& c : cases) {
        RValue result;
        result.kind = KIND_UNDEFINED;
        RValue tile[5] = {Num(0), Num(1), Num(0), Num(4), Num(5)};
        F_DrawTile(result, c.self, nullptr, 5, tile);
        const auto v = Drawn();
        ASSERT_EQ(v.size(), 6u) << c.what;
        EXPECT_FLOAT_EQ(v[0].z, c.z) << c.what;
        Graphics::ResetVBuffers();
        m_device->Clear();
    }
    delete inst;
    ZVObjectBase::Free(plain, false);
    GR_Depth = savedDepth;
}

}  // namespace
