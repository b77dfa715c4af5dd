// The vector shape cache and the shape drawer on the recording device:
// entries shared across nearby scales, keys, the frame-age rule that keeps
// recent entries through every freeing, the limit and the per-frame prune,
// and the colours, limits and vertex counts of what is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/FrameClock.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/VectorCache.h"
#include "runtime/sprites/VectorShapes.h"
#include "tests/support/RecordingGraphicsDevice.h"
#include "tests/support/SolidFillShape.h"
#include "tests/support/core/CapturedOutput.h"

namespace {

constexpr int32_t kMul[4] = {256, 256, 256, 256};
constexpr int32_t kAdd[4] = {0, 0, 0, 0};

// A right triangle of `points` points (the first three used), one solid
// fill with a fringe along one edge.
std::unique_ptr<Vector_Shape> Triangle(uint32_t colour = 0xFF0000FFu, size_t points = 3) {
    Vector_SubShape sub;
    sub.points.resize(points);
    sub.points[1] = {10, 0};
    sub.points[2] = {0, 10};
    sub.fillTriangles = {{0, 1, 2}};
    sub.fillFringeEdges = {{0, 1}};
    sub.fillFringeOffsets = {{0, -1}, {0, -1}, {-1, 0}};
    return SolidFillShape(colour, std::move(sub));
}

struct V16 {
    float x, y, z;
    uint32_t colour;
};

class VectorCache : public ::testing::Test, public CapturedOutput {
protected:
    void SetUp() override {
        VectorShapes_ResetForTest();
        m_vbos = g_SupportVBOs;
        g_SupportVBOs = 1;
        m_frame = g_GlobalGameFrame;
        g_GlobalGameFrame = 100;
        StartCapture();
    }
    void TearDown() override {
        Graphics::ResetVBuffers();
        VectorShapes_ResetForTest();
        g_SupportVBOs = m_vbos;
        g_GlobalGameFrame = m_frame;
        StopCapture();
    }
    int Draw(Vector_Shape* shape, float s, bool aa, uint32_t tint = 0xFFFFFFFFu, bool texcoords = false,
             const int32_t* mul = kMul, const int32_t* add = kAdd) {
        return sprite.DrawVectorShape(shape, zvMatrix(), s, aa, texcoords, nullptr, tint, mul, add, nullptr, 0, 0);
    }
    static int GroupEntries(Vector_Shape* shape, bool texcoords = false) {
        int32_t m[4] = {256, 256, 256, 256};  // a white tint times 256
        VectorShapeCacheGroup* g = VectorShapeCache_Find(shape, VectorShapeCacheGroupKey(texcoords, m, kAdd));
        return g ? g->numEntries : 0;
    }
    // The vertices of the batch's draws since the last clear.
    std::vector<V16> Drawn() {
        Graphics::Flush();
        std::vector<V16> out;
        for (const DeviceCall* d : device.Draws()) {
            if (d->format != 16) continue;
            const size_t n = d->vertices.size() / sizeof(V16);
            if (n == 0) continue;  // an empty vector's data may be null: no copy from it
            const size_t at = out.size();
            out.resize(at + n);
            std::memcpy(out.data() + at, d->vertices.data(), n * sizeof(V16));
        }
        return out;
    }

    RecordingGraphicsDevice device;
    CSprite sprite;
    uint8_t m_vbos = 0;
    int64_t m_frame = 0;
};

TEST_F(VectorCache, AnEntryServesScalesWithinAQuarterOfItsOwn) {
    auto shape = Triangle();
    EXPECT_EQ(Draw(shape.get(), 1.0f, true), 3);  // the triangle and the fringe quad
    EXPECT_EQ(GroupEntries(shape.get()), 1);
    Draw(shape.get(), 1.2f, true);
    EXPECT_EQ(GroupEntries(shape.get()), 1);
    Draw(shape.get(), 1.3f, true);
    EXPECT_EQ(GroupEntries(shape.get()), 2);
    EXPECT_EQ(VectorShapeCache_GroupCount(shape.get()), 1);
    EXPECT_EQ(g_VectorShapeLRUNumEntries, 2);
    EXPECT_EQ(g_VectorShapeLRUCurrSize, 2 * (9 * 16 + kVectorShapeCacheEntryBytes));

    // Without anti-aliasing the scale is 0, whatever s is.
    auto plain = Triangle();
    Draw(plain.get(), 1.0f, false);
    Draw(plain.get(), 7.0f, false);
    EXPECT_EQ(GroupEntries(plain.get()), 1);
    EXPECT_EQ(g_VectorShapeLRUHead->scale, 0.0f);
    EXPECT_EQ(g_VectorShapeLRUHead->numVerts, 3);
}

TEST_F(VectorCache, KeysDifferingOnlyInTheTextureFlagNeverMatch) {
    const int32_t m[4] = {1, 2, 3, 4}, a[4] = {5, 6, 7, 8};
    const VectorShapeCacheGroupKey plain(false, m, a), textured(true, m, a);
    EXPECT_TRUE(CHashMapCompareKeys(&plain, &textured)) << "the values alone are equal";
    EXPECT_NE(CHashMapCalculateHash(&plain), CHashMapCalculateHash(&textured));
    auto shape = Triangle();
    Draw(shape.get(), 1, false, 0xFFFFFFFFu, false);
    Draw(shape.get(), 1, false, 0xFFFFFFFFu, true);
    EXPECT_EQ(VectorShapeCache_GroupCount(shape.get()), 2);
    Draw(shape.get(), 1, false, 0xFF00FFFFu, false);
    EXPECT_EQ(VectorShapeCache_GroupCount(shape.get()), 3) << "another tint is another group";
}

TEST_F(VectorCache, EntriesOfTheLastThreeFramesSurviveEveryFreeing) {
    auto a = Triangle(), b = Triangle();
    g_GlobalGameFrame = 100;
    Draw(a.get(), 1, false);
    g_GlobalGameFrame = 102;
    Draw(b.get(), 1, false);
    const int used = g_VectorShapeLRUCurrSize;
    // Frame 102: a (frame 100) and b are both too recent.
    EXPECT_FALSE(FreeSpaceFromVectorShapeLRU(g_VectorShapeLRUSizeLimit, nullptr, true, -1, -1));
    EXPECT_EQ(g_VectorShapeLRUCurrSize, used);
    SetVectorShapeLRUSize(0);
    EXPECT_EQ(g_VectorShapeLRUNumEntries, 2) << "too new to free, only detached";
    EXPECT_EQ(VectorShapeCache_GroupCount(a.get()), 0);
    g_GlobalGameFrame = 103;
    PruneVectorShapeLRUCache();
    EXPECT_EQ(g_VectorShapeLRUNumEntries, 1) << "a is three frames old";
    g_GlobalGameFrame = 105;
    PruneVectorShapeLRUCache();
    EXPECT_EQ(g_VectorShapeLRUNumEntries, 0);
    EXPECT_EQ(g_VectorShapeLRUCurrSize, 0);
    EXPECT_EQ(g_VectorShapeLRUHead, nullptr);

    // With the limit at 0 nothing is cached: the shape goes to the batch.
    device.Clear();
    EXPECT_EQ(Draw(a.get(), 1, false), 1);
    EXPECT_EQ(g_VectorShapeLRUNumEntries, 0);
    EXPECT_EQ(Drawn().size(), 3u);
}

TEST_F(VectorCache, ALimitBelowTheRecentEntriesDrawsImmediately) {
    auto a = Triangle(), b = Triangle();
    SetVectorShapeLRUSize(3 * 16 + kVectorShapeCacheEntryBytes);  // room for one entry
    Draw(a.get(), 1, false);
    Draw(b.get(), 1, false);  // a is this frame's: b cannot be cached
    EXPECT_EQ(g_VectorShapeLRUNumEntries, 1);
    EXPECT_EQ(Drawn().size(), 3u) << "b was drawn through the batch";
    g_GlobalGameFrame += 3;
    Draw(b.get(), 1, false);  // a is old enough now and makes room
    EXPECT_EQ(g_VectorShapeLRUNumEntries, 1);
    EXPECT_EQ(GroupEntries(b.get()), 1);
    EXPECT_EQ(VectorShapeCache_GroupCount(a.get()), 0) << "a's emptied group left its map";
}

TEST_F(VectorCache, TheHighWaterMarkRestartsOnlyWhenTheLimitChanges) {
    auto a = Triangle();
    Draw(a.get(), 1, false);
    const int high = g_VectorShapeLRUMaxSize;
    EXPECT_GT(high, 0);
    SetVectorShapeLRUSize(g_VectorShapeLRUSizeLimit);
    EXPECT_EQ(g_VectorShapeLRUMaxSize, high);
    SetVectorShapeLRUSize(g_VectorShapeLRUSizeLimit + 1);
    EXPECT_EQ(g_VectorShapeLRUMaxSize, 0);
}

TEST_F(VectorCache, PruningFreesStaleEntriesAFractionAtATime) {
    EXPECT_EQ(GetVectorShapeLRUOldestEntryAge(), -1);
    auto a = Triangle(), b = Triangle(), c = Triangle();
    g_GlobalGameFrame = 10;
    Draw(a.get(), 1, false);
    Draw(b.get(), 1, false);
    Draw(c.get(), 1, false);
    g_VectorShapeLRUPruneAge = 5;
    g_VectorShapeLRUPruneFraction = 0;  // one byte a frame: one entry at most
    g_GlobalGameFrame = 14;
    PruneVectorShapeLRUCache();
    EXPECT_EQ(g_VectorShapeLRUNumEntries, 3) << "not yet stale";
    EXPECT_EQ(GetVectorShapeLRUOldestEntryAge(), 4);
    g_GlobalGameFrame = 15;
    PruneVectorShapeLRUCache();
    EXPECT_EQ(g_VectorShapeLRUNumEntries, 2);
    EXPECT_LT(g_VectorShapeLRUPruneAmountError, 0) << "a whole entry overdraws the budget";
    // The overdraft is repaid a byte a frame before the next entry goes.
    for (int frame = 16; frame < 400 && g_VectorShapeLRUNumEntries > 0; ++frame) {
        const int before = g_VectorShapeLRUNumEntries;
        g_GlobalGameFrame = frame;
        PruneVectorShapeLRUCache();
        EXPECT_GE(g_VectorShapeLRUNumEntries, before - 1) << frame;
    }
    EXPECT_EQ(g_VectorShapeLRUNumEntries, 0);

    // The default fraction frees every stale entry of a small cache at once.
    VectorShapes_ResetForTest();
    g_GlobalGameFrame = 10;
    Draw(a.get(), 1, false);
    Draw(b.get(), 1, false);
    g_GlobalGameFrame = 10 + g_VectorShapeLRUPruneAge;
    PruneVectorShapeLRUCache();
    EXPECT_EQ(g_VectorShapeLRUNumEntries, 0);
}

TEST_F(VectorCache, AFreedShapeLeavesItsEntriesForPruning) {
    auto a = Triangle();
    Draw(a.get(), 1, false);
    Draw(a.get(), 1, false, 0xFF0000FFu);
    ASSERT_EQ(g_VectorShapeLRUNumEntries, 2);
    a.reset();  // its cache goes with it
    EXPECT_EQ(g_VectorShapeLRUNumEntries, 2);
    EXPECT_EQ(g_VectorShapeLRUTail->group, nullptr);
    SetVectorShapeLRUSize(0);
    g_GlobalGameFrame += 3;
    PruneVectorShapeLRUCache();
    EXPECT_EQ(g_VectorShapeLRUNumEntries, 0);
}

TEST_F(VectorCache, VertexColoursFollowTheColourTransform) {
    SetVectorShapeLRUSize(0);
    struct Case {
        const char* what;
        uint32_t style, tint;
        int32_t mul[4], add[4];
        uint32_t want;
    };
    const Case cases[] = {
        {"white tint, multiplier 256", 0xFFFFFFFFu, 0xFFFFFFFFu, {256, 256, 256, 256}, {0, 0, 0, 0}, 0xFFFFFFFFu},
        {"alpha multiplier 0: the addend alone",
         0xFF80FF40u,
         0xFFFFFFFFu,
         {256, 256, 256, 0},
         {0, 0, 0, 77},
         0x4D80FF40u},
        {"a red tint halves the other channels away",
         0xFFFFFFFFu,
         0xFF0000FFu,
         {256, 256, 256, 256},
         {0, 0, 0, 0},
         0xFF0000FFu},
        {"addends clamp at 255", 0x80808080u, 0xFFFFFFFFu, {256, 256, 256, 256}, {200, 0, 0, 0}, 0x808080FFu},
    };
    for (const Case& c : cases) {
        auto shape = Triangle(c.style);
        device.Clear();
        Draw(shape.get(), 1, false, c.tint, false, c.mul, c.add);
        const std::vector<V16> v = Drawn();
        ASSERT_EQ(v.size(), 3u) << c.what;
        EXPECT_EQ(v[0].colour, c.want) << std::hex << v[0].colour << " " << c.what;
    }
    // A fringe's outer copy has alpha 0.
    auto shape = Triangle(0xFF00FF00u);
    device.Clear();
    Draw(shape.get(), 1, true);
    const std::vector<V16> v = Drawn();
    ASSERT_EQ(v.size(), 9u);
    EXPECT_EQ(v[0].colour, 0xFF00FF00u);
    EXPECT_EQ(v[2].colour, 0x0000FF00u);
    EXPECT_FLOAT_EQ(v[2].y, -1.0f) << "moved by its offset times s";
}

// The shape's triangle and fringe stroked instead of filled.
std::unique_ptr<Vector_Shape> Stroked(std::unique_ptr<Vector_Shape> shape) {
    Vector_StyleGroup& g = shape->styleGroups[0];
    Vector_SubShape& sub = g.subShapes[0];
    sub.linePoints = std::move(sub.points);
    sub.lineTriangles = std::move(sub.fillTriangles);
    sub.lineFringeEdges = std::move(sub.fillFringeEdges);
    sub.lineFringeOffsets = std::move(sub.fillFringeOffsets);
    sub.points.clear();
    sub.fillTriangles.clear();
    sub.fillFringeEdges.clear();
    sub.fillFringeOffsets.clear();
    sub.lineStyle = 0;
    g.lineStyles.push_back(0xFF00FF00u);
    CSprite::CalculateVectorShapeNumVerts(shape.get());
    return shape;
}

// A triangle filled (or stroked) with a fringe along its first edge, its
// third point without a fringe offset: the loader takes shorter offset
// lists, bounding the fringe edges by them.
std::unique_ptr<Vector_Shape> FewerOffsetsThanPoints(bool stroke) {
    auto shape = Triangle(0xFF00FF00u);
    shape->styleGroups[0].subShapes[0].fillFringeOffsets = {{0, -1}, {0, -1}};
    return stroke ? Stroked(std::move(shape)) : std::move(shape);
}

TEST_F(VectorCache, FringesUseOnlyThePointsThatHaveOffsets) {
    struct Case {
        const char* what;
        bool stroke, cached;
    };
    const Case cases[] = {
        {"fill, drawn immediately", false, false},
        {"fill, from the cache", false, true},
        {"stroke, drawn immediately", true, false},
        {"stroke, from the cache", true, true},
    };
    for (const Case& c : cases) {
        VectorShapes_ResetForTest();
        SetVectorShapeLRUSize(c.cached ? 1 << 20 : 0);
        auto shape = FewerOffsetsThanPoints(c.stroke);
        device.Clear();
        EXPECT_EQ(Draw(shape.get(), 1, true), 3) << c.what;
        std::vector<V16> v;
        if (c.cached) {
            const std::vector<const DeviceCall*> uploads = device.Of(DeviceCall::kBufferData);
            ASSERT_EQ(uploads.size(), 1u) << c.what;
            v.resize(uploads[0]->vertices.size() / sizeof(V16));
            std::memcpy(v.data(), uploads[0]->vertices.data(), v.size() * sizeof(V16));
        } else {
            v = Drawn();
        }
        ASSERT_EQ(v.size(), 9u) << c.what;
        // The fringe quad of edge (0, 1): p0, p1, p0', p0', p1, p1'.
        EXPECT_FLOAT_EQ(v[2].x, 0.0f) << c.what;
        EXPECT_FLOAT_EQ(v[2].y, -1.0f) << c.what;
        EXPECT_FLOAT_EQ(v[5].x, 10.0f) << c.what;
        EXPECT_FLOAT_EQ(v[5].y, -1.0f) << c.what;
        EXPECT_EQ(v[5].colour, 0x0000FF00u) << c.what;
        EXPECT_FLOAT_EQ(v[8].y, 10.0f) << c.what << ": the point without an offset is drawn as it is";
        Graphics::ResetVBuffers();
    }
}

// The triangle of Triangle() filled with a gradient coloured per point.
std::unique_ptr<Vector_Shape> PointColoured(size_t points) {
    auto shape = Triangle(0xFFFFFFFFu, points);
    Vector_StyleGroup& g = shape->styleGroups[0];
    delete g.fillStyles[0];
    auto* gradient = new Vector_GradientFillStyleData();
    gradient->type = VECTOR_FILL_GRADIENT;
    g.fillStyles[0] = gradient;
    g.subShapes[0].pointColours.assign(points, 0xFF00FF00u);
    CSprite::CalculateVectorShapeNumVerts(shape.get());
    return shape;
}

// A stroked triangle among `points` line points, each with a fringe offset.
std::unique_ptr<Vector_Shape> LongStroke(size_t points) {
    auto shape = Stroked(Triangle(0xFFFFFFFFu, points));
    shape->styleGroups[0].subShapes[0].lineFringeOffsets.resize(points, {0, -1});
    return shape;
}

TEST_F(VectorCache, OnlyAnImmediateFillBeyondTheWorkBuffersIsSkipped) {
    const std::string tooMany = "SWF/Vector subshape has too many verts!!";
    struct Case {
        const char* what;
        std::unique_ptr<Vector_Shape> shape;
        bool cached, aa;
        int triangles;
        std::string message;
    };
    Case cases[] = {
        {"a fill of 65,536 points", Triangle(0xFFFFFFFFu, 65536), false, false, 1, ""},
        {"a fill of 65,537 points", Triangle(0xFFFFFFFFu, 65537), false, false, 0, tooMany},
        // Indices are 16-bit: the points past the buffers are never drawn.
        {"a stroke of 65,537 points", LongStroke(65537), false, false, 1, ""},
        {"a stroke and its fringe of 65,537 points", LongStroke(65537), false, true, 3, ""},
        {"a cached solid fill of 65,537 points", Triangle(0xFFFFFFFFu, 65537), true, false, 1, ""},
        {"a cached point-coloured fill of 65,537 points", PointColoured(65537), true, false, 1, ""},
        {"a cached stroke and its fringe of 65,537 points", LongStroke(65537), true, true, 3, ""},
    };
    for (Case& c : cases) {
        VectorShapes_ResetForTest();
        SetVectorShapeLRUSize(c.cached ? 1 << 20 : 0);
        device.Clear();
        Output().clear();
        EXPECT_EQ(Draw(c.shape.get(), 1, c.aa), c.triangles) << c.what;
        EXPECT_EQ(Output(), c.message) << c.what;
        if (c.cached) {
            ASSERT_NE(g_VectorShapeLRUHead, nullptr) << c.what;
            EXPECT_EQ(g_VectorShapeLRUHead->numVerts, 3 * c.triangles) << c.what;
        }
        Graphics::ResetVBuffers();
    }
}

TEST_F(VectorCache, ABufferHoldsOnlyTheVerticesWritten) {
    // The second subshape's fringe offsets exceed the work buffers, so the
    // buffer gets the first subshape alone and draws only that.
    auto shape = Triangle();
    Vector_SubShape big = shape->styleGroups[0].subShapes[0];
    big.fillFringeOffsets.resize(65537);
    shape->styleGroups[0].subShapes.push_back(big);
    CSprite::CalculateVectorShapeNumVerts(shape.get());
    ASSERT_EQ(shape->numVertsWithAA, 18u);
    VertexBuffer* vb = nullptr;
    int written = 0;
    ASSERT_TRUE(CSprite::ConstructVectorShapeVB(&vb, int(shape->numVertsWithAA), &written, shape.get(), 1, true, false,
                                                kMul, kAdd, 0, 0));
    EXPECT_EQ(written, 9);
    EXPECT_EQ(vb->m_VertexCount, 9);
    EXPECT_EQ(Output(), "SWF/Vector subshape has too many aa verts!!");
    delete vb;
    Output().clear();
    Draw(shape.get(), 1, true);
    ASSERT_NE(g_VectorShapeLRUHead, nullptr);
    EXPECT_EQ(g_VectorShapeLRUHead->numVerts, 9);
}

}  // namespace
