// SWF and vector sprites built from their payloads: the layout of each
// payload version, sizes, boxes and cull radii, gradients, embedded bitmaps,
// run-length-coded masks, and payloads that do not fit being refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>

#include "runtime/data/LoadSave.h"
#include "runtime/graphics/Texture.h"
#include "runtime/platform/Platform.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteAdd.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/sprites/VectorShapes.h"
#include "tests/runtime/sprites/SpriteFixture.h"
#include "tests/support/core/TestEnvironment.h"
#include "tools/gamedata/VectorPayload.h"

namespace {

using gamedata::SWFData;
using gamedata::VectorData;
using gamedata::VectorShapeData;
using gamedata::VectorSubShapeData;

// A square of two triangles from (x0, y0) to (x1, y1) in one solid colour,
// with an outline fringe and a stroke along its top edge.
VectorShapeData Square(float x0, float y0, float x1, float y1, uint32_t colour) {
    VectorShapeData shape;
    shape.xmin = x0;
    shape.xmax = x1;
    shape.ymin = y0;
    shape.ymax = y1;
    gamedata::VectorStyleGroupData g;
    gamedata::VectorFillStyle fill;
    fill.colour = colour;
    g.fills.push_back(fill);
    g.lineColours.push_back(0xFF000000u);
    VectorSubShapeData s;
    s.fillStyle = 0;
    s.lineStyle = 0;
    // Coordinates are flat x, y pairs, here the corners in order round the square. The two
    // triangles 0-1-2 and 0-2-3 share the diagonal from the first corner to the third.
    s.points = {x0, y0, x1, y0, x1, y1, x0, y1};
    s.fillTriangles = {0, 1, 2, 0, 2, 3};
    // Edges are pairs of point indices, and these four close the loop round the square. The
    // offsets hold one x, y pair per point, each pointing outwards from its corner, so there must
    // be as many pairs as the highest index used needs.
    s.fillFringeEdges = {0, 1, 1, 2, 2, 3, 3, 0};
    s.fillFringeOffsets = {-1, -1, 1, -1, 1, 1, -1, 1};
    // The stroke is a band of its own, one unit high below the top edge, with its own points and
    // triangles. Its indices count in linePoints, not in points.
    s.linePoints = {x0, y0, x1, y0, x1, y0 + 1, x0, y0 + 1};
    s.lineTriangles = {0, 1, 2, 0, 2, 3};
    s.lineFringeEdges = {0, 1};
    s.lineFringeOffsets = {0, -1, 0, -1, 0, 1, 0, 1};
    g.subShapes.push_back(s);
    shape.groups.push_back(g);
    return shape;
}

// An SWF with one shape item (id 1) and one frame placing it at depth 1.
SWFData OneShapeSWF(int version) {
    SWFData swf;
    swf.version = version;
    gamedata::SWFItemData item;
    // The id is not the place in the dictionary. Objects refer to items by position, and this item
    // is at position 0, where an object points when a test does not say otherwise.
    item.id = 1;
    item.shape = Square(0, 0, 200, 200, 0xFF0000FFu);
    swf.items.push_back(item);
    swf.bounds[0] = 100;  // twips: 5 to 30.7 px across, 0 to 40.9 px down
    swf.bounds[1] = 614;
    swf.bounds[2] = 0;
    swf.bounds[3] = 818;
    gamedata::SWFFrameData frame;
    gamedata::SWFObjectData object;
    object.matrix[2] = 40;  // moved 40 twips right
    frame.objects.push_back(object);
    swf.frames.push_back(frame);
    return swf;
}

// The tests encode a payload, build it straight into a loose sprite and look at the result,
// without the sprite table. Textures and the shared shape state are set up fresh for each test. On
// the way out the sprite is destroyed first, so its destructor runs while the textures made during
// its build still exist.
class VectorBuild : public ::testing::Test {
protected:
    void SetUp() override {
        GR_Texture_Init();
        VectorShapes_ResetForTest();
    }
    void TearDown() override {
        sprite.reset();
        VectorShapes_ResetForTest();
        GR_Texture_End();
    }
    bool Build(const std::vector<uint8_t>& payload, int xo = 0, int yo = 0) {
        return sprite->BuildSWFData(payload.data(), uint32_t(payload.size()), xo, yo);
    }
    // An SWF payload carries its version inside, a vector payload does not. The version given here
    // must therefore match the one the payload was encoded with.
    bool BuildVector(const std::vector<uint8_t>& payload, int version, int xo = 0, int yo = 0) {
        return sprite->BuildVectorData(payload.data(), uint32_t(payload.size()), xo, yo, version);
    }
    // The cast is not checked: item 0 of the dictionary has to be a shape with at least one group
    // and one subshape, as in OneShapeSWF after a successful build. The reference lasts as long as
    // the current sprite.
    const Vector_SubShape& FirstSubShape() {
        auto* item = static_cast<SWF_ShapeItem*>(SWF_Item(sprite.get(), 0));
        return item->shape.styleGroups[0].subShapes[0];
    }
    std::unique_ptr<CSprite> sprite = std::make_unique<CSprite>();
};

TEST_F(VectorBuild, EachVersionReadsItsOwnSubshapeHeaderAndBitmapLayout) {
    struct Case {
        int version;
        bool fillFringe, lineFringe;
    };
    // Version 4 has no fringes, version 5 adds those of fills and version 6 those of lines. From
    // version 8 a bitmap is a page entry instead of embedded pixels.
    for (const Case& c : {Case{4, false, false}, Case{5, true, false}, Case{6, true, true}, Case{8, true, true}}) {
        SWFData swf = OneShapeSWF(c.version);
        gamedata::SWFItemData bitmap;
        bitmap.kind = 2;
        bitmap.id = 7;
        bitmap.format = 6;
        bitmap.width = bitmap.height = 2;
        bitmap.data.assign(16, 0xFF);
        bitmap.pageEntry = 3;
        // The bitmap goes in front of the shape so that a bitmap read with the wrong layout throws
        // off the shape and the timeline behind it. The shape moves to position 1, and the frame's
        // object has to follow it there.
        swf.items.insert(swf.items.begin(), bitmap);
        swf.frames[0].objects[0].dictIndex = 1;
        sprite = std::make_unique<CSprite>();
        ASSERT_TRUE(Build(gamedata::EncodeSWFPayload(swf))) << c.version << ": " << Vector_LastError();
        auto* item = static_cast<SWF_ShapeItem*>(SWF_Item(sprite.get(), 1));
        ASSERT_EQ(item->kind, SWF_ITEM_SHAPE);
        const Vector_SubShape& s = item->shape.styleGroups[0].subShapes[0];
        EXPECT_EQ(s.fillTriangles.size(), 2u) << c.version;
        // The 8 indices of the square's fill fringe make 4 edges, the 2 of its line fringe make 1.
        // For versions without a fringe the list must come out empty, not filled with the words
        // that follow.
        EXPECT_EQ(s.fillFringeEdges.size(), c.fillFringe ? 4u : 0u) << c.version;
        EXPECT_EQ(s.lineFringeEdges.size(), c.lineFringe ? 1u : 0u) << c.version;
        // Everything after the dictionary still lines up.
        const SWF_Timeline* tl = SWF_GetTimeline(sprite.get());
        ASSERT_EQ(tl->frames.size(), 1u) << c.version;
        EXPECT_EQ(tl->frames[0].objects[0].dictIndex, 1) << c.version;
        // The payload's matrix has its x translation in element 2, while the loaded 4 x 4 matrix
        // has it in element 12. The value is still in twips.
        EXPECT_FLOAT_EQ(tl->frames[0].objects[0].matrix.m[12], 40) << c.version;
        auto* b = static_cast<SWF_Bitmap*>(SWF_Item(sprite.get(), 0));
        // A bitmap has either a page entry or a texture of its own, and the other one is -1. Code
        // that draws it can tell by that which to use.
        if (c.version >= 8) {
            EXPECT_EQ(b->tpeIndex, 3);
            EXPECT_EQ(b->texture, -1);
        } else {
            EXPECT_EQ(b->tpeIndex, -1) << c.version;
            EXPECT_GE(b->texture, 0) << c.version;
            EXPECT_EQ(b->width, 2) << c.version;
        }
    }
}

TEST_F(VectorBuild, GradientsCarryAPageEntryOnlyFromVersionEight) {
    for (const int version : {4, 8}) {
        SWFData swf = OneShapeSWF(version);
        gamedata::VectorFillStyle gradient;
        gradient.type = 2;
        gradient.pageEntry = 5;
        gradient.entries = {{0, 0xFF0000FFu}, {255, 0xFFFF0000u}};
        // The gradient comes after the solid fill, so it is fill style 1. The cast further down
        // relies on that position.
        swf.items[0].shape.groups[0].fills.push_back(gradient);
        sprite = std::make_unique<CSprite>();
        ASSERT_TRUE(Build(gamedata::EncodeSWFPayload(swf))) << version;
        auto* item = static_cast<SWF_ShapeItem*>(SWF_Item(sprite.get(), 0));
        const auto* g = static_cast<const Vector_GradientFillStyleData*>(item->shape.styleGroups[0].fillStyles[1]);
        // The entry is 5 in both payload descriptions, but version 4 has no word for it and the
        // loaded value must be -1, not a word taken from the gradient's entries.
        EXPECT_EQ(g->tpeIndex, version >= 8 ? 5 : -1);
        EXPECT_EQ(g->entries.size(), 2u);
        EXPECT_GE(g->texture, 0) << "an SWF gradient makes its texture";
    }
}

// The old layout has no list of frames, so v.frameShapes stays empty and the builder supplies one
// frame that shows shape 0. The size is the shape's extent cut to whole pixels: 10.9 gives 10 and
// 5.5 gives 5.
TEST_F(VectorBuild, AVectorPayloadBelowVersionFourIsOneFrameOfShapeZero) {
    VectorData v;
    v.version = 3;
    v.shapes.push_back(Square(2, 3, 12.9f, 8.5f, 0xFF00FF00u));
    ASSERT_TRUE(BuildVector(gamedata::EncodeVectorPayload(v), 3)) << Vector_LastError();
    EXPECT_EQ(sprite->m_numFrames, 1);
    EXPECT_EQ(sprite->m_numVectorShapes, 1);
    EXPECT_EQ(sprite->m_pVectorFrameShapes[0], 0);
    EXPECT_EQ(sprite->m_width, 10);  // trunc(12.9 - 2)
    EXPECT_EQ(sprite->m_height, 5);  // trunc(8.5 - 3)
}

TEST_F(VectorBuild, IndexWordsKeepTheirLowSixteenBits) {
    SWFData swf = OneShapeSWF(8);
    // 65537 and 131074 become 1 and 2 once the upper half is dropped. Both are then valid among
    // the square's four points, so the range check has to look at the shortened index, not at the
    // word in the payload.
    swf.items[0].shape.groups[0].subShapes[0].fillTriangles = {0, 65536 + 1, 131072 + 2};
    ASSERT_TRUE(Build(gamedata::EncodeSWFPayload(swf))) << Vector_LastError();
    const VectorTriangle t = FirstSubShape().fillTriangles[0];
    EXPECT_EQ(t.b, 1);
    EXPECT_EQ(t.c, 2);
}

TEST_F(VectorBuild, SizesAndCullRadii) {
    // SWF without masks: the timeline's truncated right and bottom, not the
    // extents; the cull radius truncated.
    ASSERT_TRUE(Build(gamedata::EncodeSWFPayload(OneShapeSWF(8))));
    // The right edge alone decides: 614 twips are 30.7 px and give 30. The extent from the left
    // edge at 5 would have given 25.
    EXPECT_EQ(sprite->m_width, 30);
    EXPECT_EQ(sprite->m_height, 40);
    EXPECT_FLOAT_EQ(sprite->m_bbox.left, 5);
    EXPECT_FLOAT_EQ(sprite->m_bbox.bottom, 818 * 0.05f);
    EXPECT_EQ(sprite->m_cullRadius, 51);  // |(30.7, 40.9)| = 51.14, truncated
    EXPECT_EQ(sprite->m_collisionKind, 0);

    // Vector: the largest truncated extents, each maximum on its own; the box
    // the union; the cull radius the ceiling per shape.
    VectorData v;
    v.frameShapes = {1, 0};
    v.shapes.push_back(Square(0, 0, 10.5f, 3.2f, 0xFFFFFFFFu));
    v.shapes.push_back(Square(-2, -1, 1.7f, 6.9f, 0xFFFFFFFFu));
    sprite = std::make_unique<CSprite>();
    ASSERT_TRUE(BuildVector(gamedata::EncodeVectorPayload(v), 4)) << Vector_LastError();
    EXPECT_EQ(sprite->m_numFrames, 2);
    EXPECT_EQ(sprite->m_pVectorFrameShapes[0], 1);
    // Shape 0 measures 10 x 3 and shape 1 measures 3 x 7 after truncation. The sprite is 10 x 7, a
    // size neither shape has.
    EXPECT_EQ(sprite->m_width, 10);
    EXPECT_EQ(sprite->m_height, 7);
    EXPECT_FLOAT_EQ(sprite->m_bbox.left, -2);
    EXPECT_FLOAT_EQ(sprite->m_bbox.top, -1);
    EXPECT_FLOAT_EQ(sprite->m_bbox.right, 10.5f);
    EXPECT_FLOAT_EQ(sprite->m_bbox.bottom, 6.9f);
    // Shape 1 reaches farthest at (-2, 6.9), 7.2 rounded up to 8, so shape 0 decides. Taking the
    // corner (10.5, 6.9) of the common box instead would give 13.
    EXPECT_EQ(sprite->m_cullRadius, 11);  // ceil(|(10.5, 3.2)|) = ceil(10.98)
}

// The checks are EXPECTs, so one wrong edge does not hide the other three.
void ExpectRect(const tagZVRECT& r, float left, float top, float right, float bottom) {
    EXPECT_FLOAT_EQ(r.left, left);
    EXPECT_FLOAT_EQ(r.top, top);
    EXPECT_FLOAT_EQ(r.right, right);
    EXPECT_FLOAT_EQ(r.bottom, bottom);
}

TEST_F(VectorBuild, AFramesImageIsItsTimelineFramesOrItsShapesBounds) {
    SWFData swf = OneShapeSWF(8);
    swf.frames[0].bounds[0] = 20;  // twips: 1 to 6 px across, 2 to 9 px down
    swf.frames[0].bounds[1] = 120;
    swf.frames[0].bounds[2] = 40;
    swf.frames[0].bounds[3] = 180;
    sprite->m_type = SPRITE_KIND_SWF;  // as the record's kind sets it
    ASSERT_TRUE(Build(gamedata::EncodeSWFPayload(swf)));
    // The rectangle starts at -1 so that the zeros expected past the last frame prove it was
    // written and not just left alone.
    tagZVRECT r{-1, -1, -1, -1};
    sprite->GetBoundingBoxImg(&r, 0);
    ExpectRect(r, 1, 2, 6, 9);
    sprite->GetBoundingBoxImg(&r, 1);  // past the last frame
    ExpectRect(r, 0, 0, 0, 0);

    // A vector frame shows the shape its frame names.
    VectorData v;
    // The order is swapped so that the frame number and the shape number differ. Using the frame
    // as the shape index would return the two boxes the wrong way round.
    v.frameShapes = {1, 0};
    v.shapes.push_back(Square(0, 0, 10.5f, 3.2f, 0xFFFFFFFFu));
    v.shapes.push_back(Square(-2, -1, 1.7f, 6.9f, 0xFFFFFFFFu));
    sprite = std::make_unique<CSprite>();
    sprite->m_type = SPRITE_KIND_VECTOR;
    ASSERT_TRUE(BuildVector(gamedata::EncodeVectorPayload(v), 4)) << Vector_LastError();
    sprite->GetBoundingBoxImg(&r, 0);
    ExpectRect(r, -2, -1, 1.7f, 6.9f);
    sprite->GetBoundingBoxImg(&r, 1);
    ExpectRect(r, 0, 0, 10.5f, 3.2f);
}

TEST_F(VectorBuild, AnyBoxModeOfAVectorOrSWFSpriteIsItsShapesOrTimelinesBounds) {
    VectorData v;
    v.frameShapes = {1, 0};
    v.shapes.push_back(Square(0, 0, 10.5f, 3.2f, 0xFFFFFFFFu));
    v.shapes.push_back(Square(-2, -1, 1.7f, 6.9f, 0xFFFFFFFFu));
    sprite->m_type = SPRITE_KIND_VECTOR;
    ASSERT_TRUE(BuildVector(gamedata::EncodeVectorPayload(v), 4)) << Vector_LastError();
    for (const int mode : {BBOX_MODE_FULL_IMAGE, BBOX_MODE_AUTOMATIC}) {
        // The build has already set the box, so it is cleared first. What is found afterwards can
        // only come from SetBoundingBoxMode.
        sprite->m_bbox = {0, 0, 0, 0};
        sprite->SetBoundingBoxMode(mode);
        ExpectRect(sprite->m_bbox, -2, -1, 10.5f, 6.9f);
    }

    sprite = std::make_unique<CSprite>();
    sprite->m_type = SPRITE_KIND_SWF;
    ASSERT_TRUE(Build(gamedata::EncodeSWFPayload(OneShapeSWF(8))));
    sprite->m_bTransparent = false;  // would make it the full image for a bitmap
    sprite->m_bbox = {0, 0, 0, 0};
    sprite->SetBoundingBoxMode(BBOX_MODE_FULL_IMAGE);
    ExpectRect(sprite->m_bbox, 5, 0, 614 * 0.05f, 818 * 0.05f);
}

TEST_F(VectorBuild, GradientSamples) {
    Vector_GradientFillStyleData one;
    one.entries = {{128, 0xFF112233u}};
    // With a single entry there is nothing to blend, and its colour holds before, at and after its
    // ratio.
    for (const int p : {0, 127, 128, 255}) EXPECT_EQ(CSprite::SampleGradient(&one, p), 0xFF112233u) << p;

    Vector_GradientFillStyleData steps;
    steps.entries = {{0, 0xFF000000u}, {100, 0xFF0000FFu}, {100, 0xFF00FF00u}, {200, 0xFFFF0000u}};
    EXPECT_EQ(CSprite::SampleGradient(&steps, 100), 0xFF0000FFu) << "equal ratios: the earlier colour";
    // Halfway from ratio 0 to 100 each colour counts half. 255 x 0.5 = 127.5 is cut to 127 on both
    // sides, so alpha is 127 + 127 = 0xFE and not 0xFF, and the low channel is 0 + 127 = 0x7F.
    EXPECT_EQ(CSprite::SampleGradient(&steps, 50), 0xFE00007Fu) << "each half truncated on its own";
    EXPECT_EQ(CSprite::SampleGradient(&steps, 255), 0xFFFF0000u);
    EXPECT_EQ(CSprite::SampleGradient(&steps, -4), 0xFF000000u);
    EXPECT_EQ(CSprite::SampleGradient(nullptr, 4), 0u);

    // Ratios from a damaged file, far outside 0-255: the weight stays within
    // the two colours and nothing overflows.
    Vector_GradientFillStyleData wild;
    // The distance between these ratios is 2^32 - 1, too much for a 32-bit int, so it has to be
    // taken in a wider type.
    wild.entries = {{INT32_MIN, 0xFF000000u}, {INT32_MAX, 0xFFFFFFFFu}};
    const uint32_t mid = CSprite::SampleGradient(&wild, 128);
    // Both entries have equal lower channels, so any weight between 0 and 1 leaves them equal. The
    // exact value is not fixed here.
    EXPECT_EQ(mid & 0xFF, (mid >> 8) & 0xFF);
    EXPECT_GE(CSprite::SampleGradient(&wild, 0) >> 24, 0xFEu);  // each half truncated
    Vector_GradientFillStyleData backwards;
    backwards.entries = {{200, 0xFF0000FFu}, {100, 0xFFFF0000u}};
    // The ratios fall instead of rising. Position 150 lies before the first entry's 200, and the
    // answer is that entry's colour.
    EXPECT_EQ(CSprite::SampleGradient(&backwards, 150), 0xFF0000FFu);

    Vector_GradientFillStyleData radial;
    radial.gradientKind = 1;
    // The last step, from 254 to 255, changes the colour completely. A pixel outside the circle
    // that came out even slightly below 255 would therefore fail the comparison.
    radial.entries = {{0, 0xFFFFFFFFu}, {254, 0xFF808080u}, {255, 0xFF0000FFu}};
    int w = 0, h = 0;
    const std::vector<uint32_t> px = Vector_GradientPixels(&radial, &w, &h);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    EXPECT_EQ(px[31 * 64 + 31], 0xFFFFFFFFu);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) {
            // The centre is pixel (31, 31) and the radius 31. Pixels farther out, such as the
            // corner with 2 x 961 = 1922, must have the last colour exactly.
            const int d2 = (c - 31) * (c - 31) + (r - 31) * (r - 31);
            if (d2 > 31 * 31) {
                ASSERT_EQ(px[size_t(r) * 64 + size_t(c)], 0xFF0000FFu) << r << "," << c;
            }
        }
}

TEST_F(VectorBuild, MaskRunsDecodeOverTheBoxSetFirst) {
    // A run byte whose low bits are 0 is exactly one bit.
    sprite->m_bbox = {0, 0, 7, 0};
    sprite->m_collisionKind = 1;
    // The top bit of a run byte is the value and the low seven bits are the length less one. 0x80
    // is one set bit, 0x00 one clear bit and 0x85 six set bits: 10111111, which is 0xBF. Together
    // they fill the 8 columns of the box.
    const uint8_t stream[] = {0x80, 0x00, 0x85};
    const uint8_t* streams[] = {stream};
    const int32_t lengths[] = {3};
    ASSERT_TRUE(sprite->SetupSWFCollisionMasks(streams, lengths, 1));
    EXPECT_EQ(sprite->m_pMasks[0].m_pMaskData[0], 0xBF);
    // One bit short of the byte: refused.
    const int32_t shorter[] = {2};
    EXPECT_FALSE(sprite->SetupSWFCollisionMasks(streams, shorter, 1));

    // A sprite made at run time takes the timeline's box before its masks.
    SWFData swf = OneShapeSWF(8);
    swf.bounds[0] = 0;
    swf.bounds[1] = 20 * 11;  // 0-11 px: 12 columns
    swf.bounds[3] = 20 * 2;   // 0-2 px: 3 rows
    swf.maskWidth = 12;
    swf.maskHeight = 3;
    // 12 columns take 2 bytes a row with the last 4 bits unused, and 3 rows make 6 bytes. The box
    // comes from the timeline's bounds, so it must be set before the runs are decoded against it.
    swf.masks.push_back({0xF0, 0x10, 0x00, 0x00, 0xFF, 0xF0});
    sprite = std::make_unique<CSprite>();
    ASSERT_TRUE(Build(gamedata::EncodeSWFPayload(swf))) << Vector_LastError();
    EXPECT_EQ(sprite->m_collisionKind, 1);
    // With masks the width is the mask's 12, not the 11 that the truncated right edge would give.
    EXPECT_EQ(sprite->m_width, 12);
    ASSERT_EQ(sprite->m_numMasks, 1);
    ASSERT_EQ(sprite->m_pMasks[0].m_size, 6);
    EXPECT_EQ(std::memcmp(sprite->m_pMasks[0].m_pMaskData, swf.masks[0].data(), 6), 0);

    // Runs longer than one byte holds (128 bits) and across row ends.
    swf.bounds[1] = 20 * 39;  // 40 columns: 5 bytes a row
    swf.bounds[3] = 20 * 9;   // 10 rows
    swf.masks[0].assign(50, 0xFF);
    // Bytes 30 to 34 are one whole row, the seventh. The 240 set bits before it need two runs, 128
    // and 112, then come 40 clear bits, and the last byte, 0x01, ends the stream with a single set
    // bit after seven clear ones.
    for (size_t i = 30; i < 35; ++i) swf.masks[0][i] = 0;
    swf.masks[0][49] = 0x01;
    const std::vector<uint8_t> rle = gamedata::EncodeMaskRLE(swf.masks[0]);
    EXPECT_EQ(rle[0], 0xFF) << "a full run of 128 set bits";
    sprite = std::make_unique<CSprite>();
    ASSERT_TRUE(Build(gamedata::EncodeSWFPayload(swf))) << Vector_LastError();
    ASSERT_EQ(sprite->m_pMasks[0].m_size, 50);
    EXPECT_EQ(std::memcmp(sprite->m_pMasks[0].m_pMaskData, swf.masks[0].data(), 50), 0);
}

TEST_F(VectorBuild, ShapesWithoutStyleGroupsAreSixWordsEach) {
    // Three frames, each showing a shape with nothing to draw, and no masks:
    // 1 + 3 + 1 + 3 x 6 + 1 words in all.
    VectorData v;
    v.frameShapes = {0, 1, 2};
    for (int i = 0; i < 3; ++i) {
        gamedata::VectorShapeData empty;
        // The extents are 4, 5 and 6, so the width of 6 at the end shows that the last shape was
        // read from its right place.
        empty.xmax = empty.ymax = float(4 + i);
        v.shapes.push_back(empty);
    }
    const std::vector<uint8_t> payload = gamedata::EncodeVectorPayload(v);
    ASSERT_EQ(payload.size(), size_t(24 * 4));
    sprite->m_type = SPRITE_KIND_VECTOR;
    ASSERT_TRUE(BuildVector(payload, 4)) << Vector_LastError();
    EXPECT_EQ(sprite->m_numVectorShapes, 3);
    EXPECT_EQ(sprite->m_width, 6);
}

TEST_F(VectorBuild, PayloadsThatDoNotFitAreRefused) {
    const std::vector<uint8_t> good = gamedata::EncodeSWFPayload(OneShapeSWF(8));
    // Every shorter payload is refused, and nothing is left behind.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        sprite = std::make_unique<CSprite>();
        ASSERT_FALSE(Build(cut)) << n;
        // A failed build has to clear what it had already read. Neither the dictionary nor the
        // timeline may remain half filled on the sprite.
        EXPECT_EQ(sprite->m_ppSWFDictionary, nullptr) << n;
        EXPECT_EQ(sprite->m_pSWFTimeline, nullptr) << n;
    }

    struct Case {
        const char* what;
        // The damage is done to the description before it is encoded, so the payload itself is
        // complete and just its contents contradict each other. Cut payloads are covered by the
        // loop above.
        std::function<void(SWFData&)> damage;
    };
    // The limits are mostly missed by one step. The square's points are 0 to 3, so index 4 is the
    // first one outside; 4 x 4 raw pixels need 64 bytes and get 60. The two bitmap cases go back
    // to version 6, because version 8 would use a page entry in place of the pixels.
    const Case cases[] = {
        {"a triangle beyond its points",
         [](SWFData& s) { s.items[0].shape.groups[0].subShapes[0].fillTriangles[5] = 4; }},
        {"a line triangle beyond the line points",
         [](SWFData& s) { s.items[0].shape.groups[0].subShapes[0].lineTriangles[0] = 9; }},
        {"a fringe edge beyond its offsets",
         [](SWFData& s) {
             s.items[0].shape.groups[0].subShapes[0].fillFringeOffsets.resize(4);  // two points' offsets
             s.items[0].shape.groups[0].subShapes[0].fillFringeEdges = {0, 2};
         }},
        {"fewer point colours than points",
         [](SWFData& s) {
             s.items[0].shape.groups[0].subShapes[0].pointColours = {1, 2};
         }},
        {"a colour-table index beyond the table",
         [](SWFData& s) {
             s.version = 6;
             gamedata::SWFItemData b;
             b.kind = 2;
             b.format = 5;
             b.width = b.height = 2;
             b.data = {0, 1, 0, 0, 1, 2, 0, 0};  // rows padded to 4; index 2 of a 2-colour table
             b.colourTable.assign(8, 0xFF);
             s.items.push_back(b);
         }},
        {"raw pixels short of width x height",
         [](SWFData& s) {
             s.version = 6;
             gamedata::SWFItemData b;
             b.kind = 2;
             b.format = 9;
             b.width = b.height = 4;
             b.data.assign(60, 0xFF);
             s.items.push_back(b);
         }},
        // Bounds no game holds: the sizes and radii made from them would overflow.
        {"a shape bound that is not a number",
         [](SWFData& s) { s.items[0].shape.xmax = std::numeric_limits<float>::quiet_NaN(); }},
        {"an infinite shape bound",
         [](SWFData& s) { s.items[0].shape.ymin = -std::numeric_limits<float>::infinity(); }},
        {"a timeline bound of 1e30 twips", [](SWFData& s) { s.bounds[1] = 1e30f; }},
        {"a frame bound of -1e12 twips", [](SWFData& s) { s.frames[0].bounds[2] = -1e12f; }},
        {"an object bound that is not a number",
         [](SWFData& s) { s.frames[0].objects[0].bounds[3] = std::numeric_limits<float>::quiet_NaN(); }},
        {"a mask shorter than the box",
         [](SWFData& s) {
             s.masks.push_back({0xFF});
             s.maskWidth = 30;
             s.maskHeight = 40;
         }},
    };
    for (const Case& c : cases) {
        SWFData swf = OneShapeSWF(8);
        c.damage(swf);
        sprite = std::make_unique<CSprite>();
        EXPECT_FALSE(Build(gamedata::EncodeSWFPayload(swf))) << c.what;
        // No frames are left on a refused sprite, so nothing can try to draw or step through it.
        EXPECT_EQ(sprite->m_numFrames, 0) << c.what;
    }
    // A huge count is refused before anything is allocated for it.
    std::vector<uint8_t> huge = good;
    const uint32_t count = 0x7FFFFFF0u;
    // The rest of the payload is intact, so the count alone must be found impossible by comparing
    // it with the bytes that remain.
    std::memcpy(huge.data() + 8, &count, 4);  // the dictionary count (after the tables word and version)
    EXPECT_FALSE(Build(huge));
}

TEST_F(VectorBuild, EmbeddedPalettedBitmapsLookUpTheirColours) {
    SWFData swf = OneShapeSWF(6);
    gamedata::SWFItemData b;
    b.kind = 2;
    b.id = 9;
    b.format = 5;
    b.width = 3;
    b.height = 2;
    // Three indices a row are padded to 4 bytes, so the rows are 0 1 1 and 1 0 0. The table holds
    // two colours of 4 bytes, which makes 1 the highest index allowed. The bitmap's width stays 3,
    // without the padding.
    b.data = {0, 1, 1, 0, 1, 0, 0, 0};
    b.colourTable = {255, 0, 0, 255, 0, 0, 255, 255};
    swf.items.push_back(b);
    ASSERT_TRUE(Build(gamedata::EncodeSWFPayload(swf))) << Vector_LastError();
    auto* bitmap = static_cast<SWF_Bitmap*>(SWF_Item(sprite.get(), 1));
    ASSERT_GE(bitmap->texture, 0);
    EXPECT_EQ(bitmap->width, 3);
    EXPECT_EQ(bitmap->height, 2);
}

// These tests go through the sprite table as well. It is emptied before the base class shuts the
// textures down, so that table sprites are also destroyed while their textures exist.
class VectorSpriteFiles : public VectorBuild {
protected:
    void SetUp() override {
        VectorBuild::SetUp();
        Sprite_Init();
    }
    void TearDown() override {
        Sprite_Init();
        VectorBuild::TearDown();
    }
};

TEST_F(VectorSpriteFiles, DataFileRecordsOfBothKindsLoad) {
    gamedata::SpriteRecord swf = BitmapRecord("spr_swf", 1, 1, 0);
    swf.kind = 1;
    // The record's own format version has to agree with the version the payload is encoded for,
    // here and for the vector record below.
    swf.formatVersion = 8;
    swf.frames = {};
    swf.left = 1;
    swf.right = 4;
    swf.payload = gamedata::EncodeSWFPayload(OneShapeSWF(8));
    gamedata::SpriteRecord vec = BitmapRecord("spr_vector", 1, 1, 0);
    vec.kind = 3;
    vec.formatVersion = 4;
    vec.frames = {};
    VectorData v;
    v.frameShapes = {0};
    v.shapes.push_back(Square(0, 0, 8, 8, 0xFFFFFFFFu));
    vec.payload = gamedata::EncodeVectorPayload(v);
    SpriteFile file({}, {swf, vec});
    file.Load();
    const CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_type, SPRITE_KIND_SWF);
    EXPECT_EQ(s->m_numFrames, 1);
    // The record says 1 x 1, but the width comes from the timeline's bounds. Just the box is kept
    // from the record: right edge 4, not 30.7.
    EXPECT_EQ(s->m_width, 30);
    EXPECT_FLOAT_EQ(s->m_bbox.right, 4) << "a data-file sprite keeps its record's box";
    const CSprite* t = Sprite_Data(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_type, SPRITE_KIND_VECTOR);
    EXPECT_EQ(t->m_numVectorShapes, 1);
}

TEST_F(VectorSpriteFiles, SpriteAddReadsZvsFilesOfTheSaveArea) {
    // A save area of our own under the temporary folder.
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "kestova-vector-save";
    std::filesystem::create_directories(folder);
    // The variable must be set before Platform_ResetPrePends, so that the save path is worked out
    // again from this folder. The end of the test undoes both in the same order.
    test_env::Set("XDG_DATA_HOME", folder.c_str());
    Platform_ResetPrePends();
    const std::vector<uint8_t> bytes = gamedata::EncodeSWFPayload(OneShapeSWF(8));
    ASSERT_TRUE(LoadSave::WriteFile("shape.zvs", bytes.data(), bytes.size()));
    // The 3 and 4 become the sprite's origin. The record-free file holds nothing but the payload,
    // so the kind, the size and the frames have to come from its contents.
    const int id = Sprite_Add("shape.zvs", 1, false, false, false, false, 3, 4, false);
    ASSERT_GE(id, 0);
    const CSprite* s = Sprite_Data(id);
    EXPECT_EQ(s->m_type, SPRITE_KIND_SWF);
    EXPECT_EQ(s->m_xOrigin, 3);
    EXPECT_EQ(s->m_yOrigin, 4);
    EXPECT_EQ(s->m_numFrames, 1);

    // A damaged file adds nothing, nor does a missing one.
    ASSERT_TRUE(LoadSave::WriteFile("shape.zvs", bytes.data(), bytes.size() / 2));
    EXPECT_EQ(Sprite_Add("shape.zvs", 1, false, false, false, false, 0, 0, false), -1);
    EXPECT_EQ(Sprite_Add("missing.zvs", 1, false, false, false, false, 0, 0, false), -1);
    // The file is removed while the save area still points to the test's folder; after the reset
    // the same name would mean a file somewhere else.
    LoadSave::RemoveSaveFile("shape.zvs");
    test_env::Unset("XDG_DATA_HOME");
    Platform_ResetPrePends();
}

}  // namespace
