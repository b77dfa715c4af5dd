// The tile pieces of the tilemap tests: which tile a cell shows under the
// masks and the animation table, the texture quad under mirror, flip and
// rotation, and the snapped-edge box overlap.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/collision/TilemapCollision.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/Tileset.h"

namespace {
namespace TilemapCollisionTestLocal {

struct TileWorld {
    TileWorld() {
        tileset.tile_width = tileset.tile_height = 16;
        tileset.tile_count = 4;
        tileset.frame_count = 2;
        tileset.frames = frames.data();
        element.m_mapWidth = 2;
        element.m_mapHeight = 1;
        element.m_pTiles = tiles;
    }
    ~TileWorld() {
        tileset.frames = nullptr;
        element.m_pTiles = nullptr;
        CLayerManager::m_TiledataMask = 0x7FFFFFFFu;
    }
    // Tile 1 shows 1 then 2; tile 2 shows 3 then nothing.
    std::vector<uint32_t> frames = {0, 0, 1, 2, 3, 0, 0, 0};
    uint32_t tiles[2] = {0, 0};
    CTileset tileset;
    CLayerTilemapElement element;
};

TEST(TilemapTiles, EmptyCellsMasksAndAnimationFrames) {
    TileWorld w;
    w.tiles[0] = TILE_MIRROR | TILE_FLIP | TILE_ROTATE;  // index 0 with every bit
    w.tiles[1] = 2 | TILE_MIRROR;
    EXPECT_EQ(TilemapDisplayedTile(&w.element, &w.tileset, TilemapCellWord(&w.element, 0, 0)), 0u);
    EXPECT_EQ(TilemapDisplayedTile(&w.element, &w.tileset, TilemapCellWord(&w.element, 1, 0)), 3u);
    // Frame 1 of tile 2 is 0: empty in that frame.
    w.element.m_animationFrame = 1.5f;
    EXPECT_EQ(TilemapDisplayedTile(&w.element, &w.tileset, TilemapCellWord(&w.element, 1, 0)), 0u);
    w.element.m_animationFrame = 0;
    // A global mask without the index bits hides every tile.
    CLayerManager::m_TiledataMask = 0x7FF80000u;
    EXPECT_EQ(TilemapDisplayedTile(&w.element, &w.tileset, TilemapCellWord(&w.element, 1, 0)), 0u);
    CLayerManager::m_TiledataMask = 0x7FFFFFFFu;
    // Cells outside the map read as empty words.
    EXPECT_EQ(TilemapCellWord(&w.element, 2, 0), 0u);
    EXPECT_EQ(TilemapCellWord(&w.element, 0, 1), 0u);
    EXPECT_EQ(TilemapCellWord(&w.element, -1, 0), 0u);
}

TEST(TilemapTiles, TilesPerRowGuardsZeroSizes) {
    TileWorld w;
    EXPECT_EQ(TilesPerRow(&w.tileset, 64), 4);
    w.tileset.tile_horizontal_separator = 2;
    EXPECT_EQ(TilesPerRow(&w.tileset, 64), 3);
    EXPECT_EQ(TilesPerRow(&w.tileset, 10), 0);
    w.tileset.tile_width = 0;
    EXPECT_EQ(TilesPerRow(&w.tileset, 64), 0);
}

TEST(TilemapTiles, TextureQuadUnderMirrorFlipAndRotate) {
    TileWorld w;
    struct Case {
        uint32_t bits;
        float x[4], y[4];
    };
    const Case cases[] = {
        {0, {16, 32, 32, 16}, {0, 0, 16, 16}},
        {TILE_MIRROR, {32, 16, 16, 32}, {0, 0, 16, 16}},
        {TILE_FLIP, {16, 32, 32, 16}, {16, 16, 0, 0}},
        {TILE_ROTATE, {16, 16, 32, 32}, {16, 0, 0, 16}},
    };
    for (const Case& c : cases) {
        TileQuad q;
        // Displayed tile 1 of a 64-px-wide tileset: column 1, row 0.
        GenerateTileMapUVs(&q, 0, 1, 16, 16, 1 | c.bits, &w.tileset);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(q.x[i], c.x[i]) << "bits " << c.bits << " corner " << i;
            EXPECT_EQ(q.y[i], c.y[i]) << "bits " << c.bits << " corner " << i;
        }
    }
    // Spacing moves the cell.
    w.tileset.tile_horizontal_separator = 2;
    w.tileset.tile_vertical_separator = 4;
    TileQuad q;
    GenerateTileMapUVs(&q, 1, 1, 16, 16, 1, &w.tileset);
    EXPECT_EQ(q.x[0], 18.0f);
    EXPECT_EQ(q.y[0], 20.0f);
}

TEST(TilemapTiles, SnappedEdgeOverlap) {
    // A tile at (16,0)-(32,16) against a box reaching into it by a few tenths.
    struct Case {
        float right;
        bool hit;
    };
    for (const Case c : {Case{16.0f, false}, Case{16.4f, false}, Case{16.6f, true}, Case{20.0f, true}})
        EXPECT_EQ(ValidBBoxOverlap(0, c.right, 0, 16, 16, 32, 0, 16), c.hit) << c.right;
    // Touching along the bottom edge only.
    EXPECT_FALSE(ValidBBoxOverlap(16, 32, -16, 0, 16, 32, 0, 16));
    EXPECT_TRUE(ValidBBoxOverlap(16, 32, -16, 0.6f, 16, 32, 0, 16));
}

}  // namespace TilemapCollisionTestLocal
}  // namespace

// ---- the tests against a tilemap in a running room ----------------------------------

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "runtime/builtins/world/CollisionFunctions.h"
#include "runtime/builtins/world/InstanceFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/FakeSprites.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tests/support/TilesetChunk.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/builtins/WorldBuiltin.h"
#include "tests/support/core/ErrorOf.h"

namespace {
namespace TilemapCollisionTestLocal {

// One tileset record (16-px tiles, 4 a row, 8 tiles, sprite 0) in a data chunk.
std::vector<uint8_t> TilesetChunk() { return SixteenPixelTilesetChunk(0); }

class TilemapTests : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        tilesetSprite = sprites.Add(64, 32, 0, 0);
        FakeSprites::s_shapes[size_t(tilesetSprite)].width = 64;
        gamedata::ObjectRecord box = Obj("Box");
        box.sprite = sprites.Add(16, 16, 0, 0);
        Load({box});
        chunk = TilesetChunk();
        Tileset_Load(chunk.data() + 8, uint32_t(chunk.size() - 8), chunk.data());
        Run_Room = new CRoom();
        CLayer* layer = CLayerManager::AddLayer(Run_Room, 0, false, "tiles");
        element = CLayerManager::GetNewTilemapElement();
        element->m_backgroundIndex = 0;
        element->m_mapWidth = 4;
        element->m_mapHeight = 2;
        element->m_pTiles = new uint32_t[8]{0, 1, 0, 0, 0, 0, 0, 0};  // cell (1, 0) solid
        id = CLayerManager::AddNewElement(Run_Room, layer, element, false);
        ref = int64_t((uint64_t(0x100000C) << 32) | uint32_t(id));
    }
    void TearDown() override {
        WorldTest::TearDown();
        FINALIZE_Tileset();
    }
    FakeSprites sprites;
    int tilesetSprite = -1;
    std::vector<uint8_t> chunk;
    CLayerTilemapElement* element = nullptr;
    int id = -1;
    int64_t ref = 0;
};

TEST_F(TilemapTests, PointAndRectangleFindTheSolidCell) {
    std::vector<int64_t> hits;
    EXPECT_TRUE(Tilemap_PointPlace(20, 5, ref, &hits));
    EXPECT_EQ(hits, std::vector<int64_t>{ref});
    EXPECT_FALSE(Tilemap_PointPlace(5, 5, ref, nullptr));
    EXPECT_FALSE(Tilemap_PointPlace(64, 5, ref, nullptr));  // on the right edge: outside
    EXPECT_TRUE(Tilemap_CollisionRect(30, 10, 40, 20, ref, nullptr));
    EXPECT_FALSE(Tilemap_CollisionRect(-40, 0, -20, 10, ref, nullptr));  // wholly left of the map
    EXPECT_FALSE(Tilemap_CollisionRect(40, 0, 60, 30, ref, nullptr));
    // A reference to no element: no hit, no error.
    EXPECT_FALSE(Tilemap_PointPlace(20, 5, ref + 100, nullptr));
}

TEST_F(TilemapTests, InstancePlaceSnapsEdgesAndPutsTheInstanceBack) {
    CInstance* inst = Command_Create(0, 0, 20);
    ASSERT_NE(inst, nullptr);
    inst->Compute_BoundingBox(true);
    const float reach = inst->i_bbox.right - inst->i_x;  // box right relative to x
    struct Case {
        float overlap;
        bool hit;
    };
    for (const Case c : {Case{0.4f, false}, Case{0.6f, true}}) {
        const float x = 16.0f + c.overlap - reach;
        const SBBox before = inst->i_bbox;
        const float bx = inst->i_x, by = inst->i_y;
        EXPECT_EQ(Tilemap_InstancePlace(inst, x, 0, ref, nullptr), c.hit) << c.overlap;
        EXPECT_EQ(std::memcmp(&before, &inst->i_bbox, sizeof before), 0);
        EXPECT_EQ(inst->i_x, bx);
        EXPECT_EQ(inst->i_y, by);
    }
    // A missing tileset: the error, with the instance put back first.
    element->m_backgroundIndex = 5;
    const SBBox before = inst->i_bbox;
    EXPECT_EQ(ErrorOf([&] { Tilemap_InstancePlace(inst, 16, 0, ref, nullptr); }),
              "Tilemap_InstancePlace() - could not find tileset for this map");
    EXPECT_EQ(std::memcmp(&before, &inst->i_bbox, sizeof before), 0);
    EXPECT_EQ(inst->i_y, 20.0f);
}

using worldbuiltin::Builtin;
using worldbuiltin::Real;

RValue RefValue(int64_t payload) {
    RValue v = Undef();
    v.kind = KIND_REF;
    v.v64 = payload;
    return v;
}

// A path reference after the tilemap in the array: reached only when the
// tilemap misses, and then it raises the built-in's error.
TEST_F(TilemapTests, ArrayTargetAnswersTheTilemapBeforeLaterTargets) {
    const int64_t path = int64_t(uint64_t(0x1000004) << 32);
    using builtincall::Bool;
    using builtincall::Call;
    RValue r = Call(Builtin("collision_point"),
                    {Real(20), Real(5), builtincall::Array({RefValue(ref), RefValue(path)}), Bool(true), Bool(false)});
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_REF));
    EXPECT_EQ(r.v64, ref);
    EXPECT_EQ(ErrorOf([&] {
                  Call(
                      Builtin("collision_point"),
                      {Real(5), Real(5), builtincall::Array({RefValue(ref), RefValue(path)}), Bool(true), Bool(false)});
              }),
              "collision_point being called with handle that isn't a tilemap, instance or object 16777220\n");
    RValue m = Call(Builtin("position_meeting"), {Real(20), Real(5), RefValue(ref)});
    EXPECT_EQ(m.val, 1.0);
    RValue rect = Call(Builtin("collision_rectangle"),
                       {Real(30), Real(10), Real(40), Real(20), RefValue(ref), Bool(true), Bool(false)});
    EXPECT_EQ(rect.v64, ref);
    // The line and circle queries reach the tilemap's own tests.
    RValue line = Call(Builtin("collision_line"),
                       {Real(0), Real(0), Real(40), Real(10), RefValue(ref), Bool(false), Bool(false)});
    EXPECT_EQ(line.v64, ref);
    RValue below = Call(Builtin("collision_line"),
                        {Real(0), Real(20), Real(40), Real(20), RefValue(ref), Bool(false), Bool(false)});
    EXPECT_EQ(below.v32, -4);
    RValue circle =
        Call(Builtin("collision_circle"), {Real(24), Real(8), Real(3), RefValue(ref), Bool(false), Bool(false)});
    EXPECT_EQ(circle.v64, ref);
    CInstance* inst = Command_Create(0, 100, 100);
    RValue place = Call(Builtin("instance_place"), {Real(10), Real(0), RefValue(ref)}, inst);
    EXPECT_EQ(place.v64, ref);
    RValue pos = Call(Builtin("instance_position"), {Real(5), Real(5), RefValue(ref)});
    EXPECT_EQ(pos.v32, -4);
}

// Ordered lists place the tilemap at the distance of its element's position.
TEST_F(TilemapTests, ListFormsHoldTilemapsAmongInstances) {
    using builtincall::Bool;
    using builtincall::Call;
    CInstance* inst = Command_Create(0, 25, 14);
    ASSERT_NE(inst, nullptr);
    const int list = CreateDsList();
    auto rectList = [&](bool ordered) {
        RValue r = Call(Builtin("collision_rectangle_list"),
                        {Real(0), Real(0), Real(40), Real(30), builtincall::Array({RefValue(ref), Real(0)}), Bool(true),
                         Bool(false), Real(list), Bool(ordered)});
        return r.val;
    };
    auto entry = [&](int i) { return GetDsList(list)->GetValue(i)->v64; };
    const int64_t instRef = int64_t((uint64_t(0x4000001) << 32) | uint32_t(inst->i_id));
    EXPECT_EQ(rectList(false), 2.0);
    EXPECT_EQ(entry(0), ref);
    EXPECT_EQ(entry(1), instRef);
    // Sort point (20, 15): the instance at (25, 14) before the element at (0, 0).
    EXPECT_EQ(rectList(true), 2.0);
    ASSERT_EQ(GetDsList(list)->Size(), 4);
    EXPECT_EQ(entry(2), instRef);
    EXPECT_EQ(entry(3), ref);
    // No hit: 0 and the list untouched.
    RValue none = Call(Builtin("instance_position_list"), {Real(5), Real(5), RefValue(ref), Real(list), Bool(true)});
    EXPECT_EQ(none.val, 0.0);
    EXPECT_EQ(GetDsList(list)->Size(), 4);
    RValue placed =
        Call(Builtin("instance_place_list"), {Real(10), Real(0), RefValue(ref), Real(list), Bool(false)}, inst);
    EXPECT_EQ(placed.val, 1.0);
    EXPECT_EQ(entry(4), ref);
    DestroyDsList(list);
}

}  // namespace TilemapCollisionTestLocal
}  // namespace

// ---- ellipse and line by cell, and the per-pixel tests of a precise tileset ----

namespace {
namespace TilemapCollisionTestLocal {

// A tileset mask set on the right half of every tile's texels (columns 8-15
// of each 16-px tile); it records which sprite was asked.
int g_maskSprite = -2;
bool RightHalfMask(int sprite, float x, float y) {
    g_maskSprite = sprite;
    return y >= 0 && (int(x) % 16) >= 8;
}

class PreciseTilemapTests : public TilemapTests {
protected:
    void SetUp() override {
        TilemapTests::SetUp();
        g_TileMasks.sample = RightHalfMask;
    }
    void TearDown() override {
        g_TileMasks = TileMaskHooks{};
        TilemapTests::TearDown();
    }
    void MakePrecise() { FakeSprites::s_shapes[size_t(tilesetSprite)].collisionKind = COLLISION_KIND_PRECISE; }
};

TEST_F(TilemapTests, EllipseMeetsTheCellOnlyInsideTheCurve) {
    // The solid cell is (16,0)-(32,16).
    struct Case {
        float x1, y1, x2, y2;
        bool hit;
    };
    const Case cases[] = {
        {0, 0, 17, 10, true},    // the right tip reaches into the cell
        {0, 14, 18, 32, false},  // the box overlaps the cell's corner, the curve does not
        {40, 0, 60, 30, false},  // beside it
        {18, 2, 30, 12, true},   // wholly inside
        {-40, 0, -20, 10, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tilemap_CollisionEllipse(c.x1, c.y1, c.x2, c.y2, ref, nullptr), c.hit)
            << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
        // The box itself meets the cell in the corner case.
        if (c.x1 == 0 && c.y1 == 14) {
            EXPECT_TRUE(Tilemap_CollisionRect(c.x1, c.y1, c.x2, c.y2, ref, nullptr));
        }
    }
    std::vector<int64_t> hits;
    EXPECT_TRUE(Tilemap_CollisionEllipse(17, 10, 0, 0, ref, &hits));  // corners in either order
    EXPECT_EQ(hits, std::vector<int64_t>{ref});
}

TEST_F(TilemapTests, LineMeetsTheCellItCrosses) {
    struct Case {
        float x1, y1, x2, y2;
        bool hit;
    };
    const Case cases[] = {
        {0, 20, 40, 20, false},                          // under the solid cell, over the empty row
        {0, 0, 40, 10, true},   {10, 20, 20, 10, true},  // enters the cell's corner from below-left
        {40, 10, 0, 0, true},                            // end points in either order
        {20, 30, 20, -5, true},                          // vertical through it
        {8, 30, 8, -5, false},                           // vertical beside it
        {20, 5, 20, 5, true},                            // a single point inside
        {5, 5, 5, 5, false},    {0, 12, 14, 40, false},  // steep, never reaching x 16
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tilemap_CollisionLine(c.x1, c.y1, c.x2, c.y2, ref, nullptr), c.hit)
            << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
}

// Cell ranges of shapes far off the map, or not numbers at all, are empty:
// none may wrap round onto the map's cells or walk without end. Shapes that
// reach across the whole map from far away still meet its solid cell.
TEST_F(TilemapTests, FarOrUndefinedShapesMeetNoCellButWideOnesStillDo) {
    constexpr float kFar = 1e11f;
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    using Test = bool (*)(float, float, float, float, int64_t, std::vector<int64_t>*, bool);
    struct Case {
        const char* what;
        Test test;
        float x1, y1, x2, y2;
        bool hit;
    };
    const Case cases[] = {
        {"rect far right", Tilemap_CollisionRect, kFar, 0, kFar + 16, 10, false},
        {"rect far left", Tilemap_CollisionRect, -kFar - 16, 0, -kFar, 10, false},
        {"rect far below", Tilemap_CollisionRect, 16, kFar, 32, kFar + 16, false},
        {"rect not a number", Tilemap_CollisionRect, nan, nan, nan, nan, false},
        {"rect infinite", Tilemap_CollisionRect, inf, inf, inf, inf, false},
        {"ellipse far off", Tilemap_CollisionEllipse, kFar, kFar, kFar + 16, kFar + 16, false},
        {"ellipse not a number", Tilemap_CollisionEllipse, nan, 0, 20, nan, false},
        {"line far off", Tilemap_CollisionLine, kFar, kFar, kFar + 16, kFar + 16, false},
        {"line not a number", Tilemap_CollisionLine, nan, nan, nan, nan, false},
        {"rect across", Tilemap_CollisionRect, -kFar, 0, kFar, 10, true},
        {"ellipse across", Tilemap_CollisionEllipse, -kFar, -kFar, kFar, kFar, true},
        {"line across", Tilemap_CollisionLine, -kFar, 5, kFar, 5, true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.test(c.x1, c.y1, c.x2, c.y2, ref, nullptr, false), c.hit) << c.what;
}

TEST_F(TilemapTests, MissingTilesetRaisesEachTestsError) {
    element->m_backgroundIndex = 5;
    EXPECT_EQ(ErrorOf([&] { Tilemap_CollisionEllipse(0, 0, 40, 40, ref, nullptr); }),
              "Tilemap_CollisionEllipse() - could not find tileset for this map");
    EXPECT_EQ(ErrorOf([&] { Tilemap_CollisionLine(0, 0, 40, 40, ref, nullptr); }),
              "Tilemap_CollisionLine() - could not find tileset for this map");
}

// Without a precise tileset sprite, or with precise off, the mask is never read.
TEST_F(PreciseTilemapTests, CellTestsIgnoreTheMaskUnlessTheTilesetIsPrecise) {
    EXPECT_TRUE(Tilemap_PointPlace(20, 5, ref, nullptr));
    EXPECT_TRUE(Tilemap_CollisionRect(16, 0, 20, 4, ref, nullptr, true));
    MakePrecise();
    EXPECT_TRUE(Tilemap_CollisionRect(16, 0, 20, 4, ref, nullptr, false));
    EXPECT_FALSE(Tilemap_CollisionRect(16, 0, 20, 4, ref, nullptr, true));
}

TEST_F(PreciseTilemapTests, PointFollowsTheMaskUnderMirrorAndFlip) {
    MakePrecise();
    // Tile 1 sits at texels (16..32, 0..16); the mask covers texels 24..31.
    EXPECT_FALSE(Tilemap_PointPlace(20, 5, ref, nullptr));
    EXPECT_TRUE(Tilemap_PointPlace(28, 5, ref, nullptr));
    EXPECT_EQ(g_maskSprite, tilesetSprite);
    // Mirrored: the pixel across the tile's vertical centre line decides.
    element->m_pTiles[1] = 1 | TILE_MIRROR;
    EXPECT_TRUE(Tilemap_PointPlace(20, 5, ref, nullptr));
    EXPECT_FALSE(Tilemap_PointPlace(28, 5, ref, nullptr));
    // Flipped only: left and right stay.
    element->m_pTiles[1] = 1 | TILE_FLIP;
    EXPECT_FALSE(Tilemap_PointPlace(20, 5, ref, nullptr));
    EXPECT_TRUE(Tilemap_PointPlace(28, 5, ref, nullptr));
    // Rotated a quarter: the tile's bottom half shows the mask's right half.
    element->m_pTiles[1] = 1 | TILE_ROTATE;
    EXPECT_FALSE(Tilemap_PointPlace(20, 3, ref, nullptr));
    EXPECT_TRUE(Tilemap_PointPlace(20, 12, ref, nullptr));
}

TEST_F(PreciseTilemapTests, TheMapsCollisionMaskSpriteTakesTheTilesetsPlace) {
    // A sprite of the tileset's size whose precise mask the map uses instead.
    const int colmask = sprites.Add(64, 32, 0, 0, COLLISION_KIND_PRECISE);
    FakeSprites::s_shapes[size_t(colmask)].width = 64;
    element->m_colmaskSprite = colmask;
    EXPECT_FALSE(Tilemap_PointPlace(20, 5, ref, nullptr));
    EXPECT_TRUE(Tilemap_PointPlace(28, 5, ref, nullptr));
    EXPECT_EQ(g_maskSprite, colmask);
    // Back to the tileset's own sprite, which has no per-pixel mask.
    element->m_colmaskSprite = -1;
    EXPECT_TRUE(Tilemap_PointPlace(20, 5, ref, nullptr));
}

TEST_F(PreciseTilemapTests, ShapesMeetOnlyMaskPixels) {
    MakePrecise();
    struct Case {
        const char* what;
        bool (*test)(float, float, float, float, int64_t, std::vector<int64_t>*, bool);
        float x1, y1, x2, y2;
        bool hit;
    };
    const Case cases[] = {
        {"rect up to the mask", Tilemap_CollisionRect, 10, 0, 23.4f, 16, false},
        {"rect into the mask", Tilemap_CollisionRect, 10, 0, 24.6f, 16, true},
        {"line up to the mask", Tilemap_CollisionLine, 0, 5, 23, 5, false},
        {"line into the mask", Tilemap_CollisionLine, 0, 5, 24, 5, true},
        {"steep line on the left half", Tilemap_CollisionLine, 20, -10, 22, 30, false},
        {"steep line on the right half", Tilemap_CollisionLine, 26, -10, 28, 30, true},
        {"ellipse on the left half", Tilemap_CollisionEllipse, 10, 0, 23, 16, false},
        {"ellipse reaching the mask", Tilemap_CollisionEllipse, 10, 0, 30, 16, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.test(c.x1, c.y1, c.x2, c.y2, ref, nullptr, true), c.hit) << c.what;
        // By cell every one of them meets the solid tile.
        EXPECT_TRUE(c.test(c.x1, c.y1, c.x2, c.y2, ref, nullptr, false)) << c.what;
    }
}

TEST_F(PreciseTilemapTests, InstancePlaceTestsThePixelsUnderItsBox) {
    MakePrecise();
    CInstance* inst = Command_Create(0, 0, 40);
    ASSERT_NE(inst, nullptr);
    inst->Compute_BoundingBox(true);
    const float reach = inst->i_bbox.right - inst->i_x;
    // The box reaching 7 px into the tile stays on the mask's empty half.
    EXPECT_FALSE(Tilemap_InstancePlace(inst, 23.0f - reach, 0, ref, nullptr, true));
    EXPECT_TRUE(Tilemap_InstancePlace(inst, 23.0f - reach, 0, ref, nullptr, false));
    EXPECT_TRUE(Tilemap_InstancePlace(inst, 25.0f - reach, 0, ref, nullptr, true));
    EXPECT_EQ(inst->i_y, 40.0f);
    // The place tests of the built-ins ask for the mask.
    RValue target = RefValue(ref);
    EXPECT_EQ(PerformColTest(inst, 23.0f - reach, 0, target), -1);
    EXPECT_EQ(PerformColTest(inst, 25.0f - reach, 0, target), ref);
}

// Past 2^24 a float cannot count up by ones, so a walk along a tile there
// must still move on and end, with the answer the same shape gets near the
// origin. Each far call runs in a child process that an alarm ends should
// the walk never finish: a walk that loops fails the case instead of
// hanging the whole run.
using FarTilemapDeathTest = PreciseTilemapTests;

constexpr int kMissStatus = 10;
constexpr int kHitStatus = 11;
constexpr unsigned kWalkGuardSeconds = 20;  // a guard against a walk without end, not a measure

TEST_F(FarTilemapDeathTest, WalksAlongATileEndWhereAFloatCannotCountByOnes) {
    constexpr float kFar = 3e7f;
    using Test = bool (*)(float, float, float, float, int64_t, std::vector<int64_t>*, bool);
    struct Case {
        const char* what;
        Test test;
        bool precise;
        float mapX, mapY;      // where the far map lies
        float x1, y1, x2, y2;  // relative to the map
        bool hit;
    };
    // The solid cell is (16,0)-(32,16); its mask covers the right half.
    const Case cases[] = {
        {"shallow line under the cell", Tilemap_CollisionLine, false, kFar, 0, 0, 30, 64, 10, false},
        {"shallow line rising into the cell", Tilemap_CollisionLine, false, kFar, 0, 0, 30, 64, 0, true},
        {"the same far to the left", Tilemap_CollisionLine, false, -kFar, 0, 0, 30, 64, 0, true},
        {"steep line beside the cell", Tilemap_CollisionLine, false, 0, kFar, 10, 0, 17, 40, false},
        {"steep line slanting into the cell", Tilemap_CollisionLine, false, 0, kFar, 12, 0, 18, 16, true},
        {"line up to the mask", Tilemap_CollisionLine, true, kFar, 0, 0, 5, 22, 5, false},
        {"line into the mask", Tilemap_CollisionLine, true, kFar, 0, 0, 5, 26, 5, true},
        {"steep line on the left half", Tilemap_CollisionLine, true, 0, kFar, 20, -10, 22, 30, false},
        {"steep line slanting into the mask", Tilemap_CollisionLine, true, 0, kFar, 20, 0, 28, 16, true},
        {"rect up to the mask", Tilemap_CollisionRect, true, kFar, 0, 10, 0, 22, 16, false},
        {"rect into the mask", Tilemap_CollisionRect, true, kFar, 0, 10, 0, 26, 16, true},
        {"ellipse reaching the mask", Tilemap_CollisionEllipse, true, kFar, 0, 10, 0, 30, 16, true},
    };
    MakePrecise();
    for (const Case& c : cases) {
        element->m_x = element->m_y = 0;
        ASSERT_EQ(c.test(c.x1, c.y1, c.x2, c.y2, ref, nullptr, c.precise), c.hit) << c.what << " near the origin";
        element->m_x = c.mapX;
        element->m_y = c.mapY;
        EXPECT_EXIT(
            {
                alarm(kWalkGuardSeconds);
                const bool hit =
                    c.test(c.mapX + c.x1, c.mapY + c.y1, c.mapX + c.x2, c.mapY + c.y2, ref, nullptr, c.precise);
                std::_Exit(hit ? kHitStatus : kMissStatus);
            },
            testing::ExitedWithCode(c.hit ? kHitStatus : kMissStatus), "")
            << c.what;
    }
}

// Past 2^31 the grid of samples over a tile lies beyond what an int holds:
// a map there is still tested, with the answer the same shape gets near the
// origin. There a float is spaced 256 apart, so each 16-px cell shrinks to
// a point; an ellipse around it meets it.
TEST_F(FarTilemapDeathTest, EllipsesMeetAMapPlacedBeyondWhatAnIntHolds) {
    constexpr float kBeyondInt = 3e9f;
    struct Case {
        const char* what;
        float mapX, mapY;      // where the far map lies
        float x1, y1, x2, y2;  // the ellipse's box, relative to the map
    };
    const Case cases[] = {
        {"far to the right", kBeyondInt, 0, -256, 0, 512, 16},
        {"far to the left", -kBeyondInt, 0, -256, 0, 512, 16},
        {"far down", 0, kBeyondInt, 0, -256, 48, 512},
    };
    for (const Case& c : cases) {
        element->m_x = element->m_y = 0;
        ASSERT_TRUE(Tilemap_CollisionEllipse(c.x1, c.y1, c.x2, c.y2, ref, nullptr, false))
            << c.what << " near the origin";
        element->m_x = c.mapX;
        element->m_y = c.mapY;
        EXPECT_EXIT(
            {
                alarm(kWalkGuardSeconds);
                const bool hit = Tilemap_CollisionEllipse(c.mapX + c.x1, c.mapY + c.y1, c.mapX + c.x2, c.mapY + c.y2,
                                                          ref, nullptr, false);
                std::_Exit(hit ? kHitStatus : kMissStatus);
            },
            testing::ExitedWithCode(kHitStatus), "")
            << c.what;
    }
}

}  // namespace TilemapCollisionTestLocal
}  // namespace
