// SWF and vector sprites drawn on the headless context and read back: clip
// masks kept in the stencil buffer (and the buffer left as found), gradient
// fills from their own textures, anti-aliased fringes, and cached shapes
// drawn again elsewhere (each frame is written as PNG).
#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/VectorCache.h"
#include "runtime/sprites/VectorShapes.h"
#include "tests/runtime/graphics/images/ImageFixtures.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"
#include "tools/gamedata/VectorPayload.h"

namespace {

// As read back: red lowest.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A unit square of `side` units (twips for SWF, pixels for vector shapes)
// filled with one style.
gamedata::VectorShapeData Square(float side, const gamedata::VectorFillStyle& fill) {
    gamedata::VectorShapeData shape;
    shape.xmax = shape.ymax = side;
    gamedata::VectorStyleGroupData g;
    g.fills.push_back(fill);
    gamedata::VectorSubShapeData s;
    s.fillStyle = 0;
    s.points = {0, 0, side, 0, side, side, 0, side};
    s.fillTriangles = {0, 1, 2, 0, 2, 3};
    s.fillFringeEdges = {0, 1, 1, 2, 2, 3, 3, 0};
    s.fillFringeOffsets = {-1, -1, 1, -1, 1, 1, -1, 1};
    g.subShapes.push_back(s);
    shape.groups.push_back(g);
    return shape;
}
gamedata::VectorFillStyle Solid(uint32_t colour) {
    gamedata::VectorFillStyle f;
    f.colour = colour;
    return f;
}

// A timeline object showing item `item` scaled to w x h pixels at (x, y).
gamedata::SWFObjectData Place(int item, int depth, int clip, float x, float y, float w, float h) {
    gamedata::SWFObjectData o;
    o.dictIndex = item;
    o.depth = depth;
    o.clipDepth = clip;
    // The squares are 800 twips (40 pixels) wide; positions are in twips.
    o.matrix[0] = w / 40;
    o.matrix[4] = h / 40;
    o.matrix[2] = x * 20;
    o.matrix[5] = y * 20;
    return o;
}

class VectorDrawTest : public DrawingGLTest {
protected:
    void SetUp() override {
        DrawingGLTest::SetUp();
        if (IsSkipped()) return;
        VectorShapes_ResetForTest();
        GR_Draw_Clear(kBlack);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
    }
    void TearDown() override {
        if (s_context) {
            sprites.clear();
            VectorShapes_ResetForTest();
        }
        DrawingGLTest::TearDown();
    }
    CSprite* SWF(const gamedata::SWFData& swf) {
        sprites.push_back(std::make_unique<CSprite>());
        CSprite* s = sprites.back().get();
        const std::vector<uint8_t> bytes = gamedata::EncodeSWFPayload(swf);
        EXPECT_TRUE(s->BuildSWFData(bytes.data(), uint32_t(bytes.size()), 0, 0)) << Vector_LastError();
        s->m_type = SPRITE_KIND_SWF;
        return s;
    }
    CSprite* Vector(const gamedata::VectorData& v) {
        sprites.push_back(std::make_unique<CSprite>());
        CSprite* s = sprites.back().get();
        const std::vector<uint8_t> bytes = gamedata::EncodeVectorPayload(v);
        EXPECT_TRUE(s->BuildVectorData(bytes.data(), uint32_t(bytes.size()), 0, 0, v.version)) << Vector_LastError();
        s->m_type = SPRITE_KIND_VECTOR;
        return s;
    }
    static ::testing::AssertionResult Near(uint32_t got, uint32_t want) { return NearColour(got, want, 24); }
    void Save(const char* name, const std::vector<uint8_t>& pixels, int w, int h) {
        EXPECT_TRUE(WriteCornerPNG(name, pixels, kWidth, w, h));
    }
    std::vector<std::unique_ptr<CSprite>> sprites;
};

TEST_F(VectorDrawTest, AClipMaskHidesTheDepthsItCoversOnly) {
    gamedata::SWFData swf;
    for (const uint32_t colour : {kWhite, kRed, kGreen, kBlue}) {
        gamedata::SWFItemData item;
        item.id = int32_t(swf.items.size()) + 1;
        item.shape = Square(800, Solid(colour));
        swf.items.push_back(item);
    }
    swf.bounds[1] = swf.bounds[3] = 20 * 80;
    gamedata::SWFFrameData frame;
    frame.objects = {
        Place(0, 1, 3, 0, 0, 40, 80),   // the mask: the left half, clipping depths 2-3
        Place(1, 2, 0, 0, 0, 80, 40),   // red across the top
        Place(2, 3, 0, 0, 40, 80, 40),  // green across the bottom
        Place(3, 4, 0, 60, 0, 20, 80),  // blue at the right, not clipped
    };
    swf.frames.push_back(frame);
    CSprite* s = SWF(swf);
    s->Draw(0, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    Graphics::Flush();
    const auto pixels = Pixels();
    Save("vector-swf-clip.png", pixels, 200, 200);
    struct Probe {
        int x, y;
        uint32_t colour;
        const char* what;
    };
    for (const Probe& p : {Probe{120, 120, kRed, "red inside the mask"}, Probe{150, 120, kBlack, "red outside"},
                           Probe{120, 160, kGreen, "green inside"}, Probe{150, 160, kBlack, "green outside"},
                           Probe{170, 120, kBlue, "blue is not clipped"}, Probe{170, 160, kBlue, "blue below"},
                           Probe{30, 30, kBlack, "the mask itself draws no colour"}})
        EXPECT_TRUE(Near(PixelAt(pixels, p.x, p.y), p.colour)) << p.what;
    // The stencil buffer is as it was: zero everywhere.
    std::vector<uint8_t> stencil(size_t(kWidth) * kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    size_t set = 0;
    for (uint8_t b : stencil) set += b != 0;
    EXPECT_EQ(set, 0u);
    EXPECT_EQ(Integer(GL_STENCIL_BITS), 8);
}

TEST_F(VectorDrawTest, GradientFillsDrawFromTheirOwnTexture) {
    gamedata::VectorFillStyle gradient;
    gradient.type = 2;
    gradient.entries = {{0, kRed}, {255, kBlue}};
    // Shape x 0..800 twips onto gradient space -16384..16384.
    gradient.matrix[0] = 32768.0f / 800.0f;
    gradient.matrix[2] = -16384;
    gamedata::SWFData swf;
    gamedata::SWFItemData item;
    item.id = 1;
    item.shape = Square(800, gradient);
    swf.items.push_back(item);
    swf.bounds[1] = swf.bounds[3] = 20 * 160;
    gamedata::SWFFrameData frame;
    frame.objects = {Place(0, 1, 0, 0, 0, 160, 40)};
    swf.frames.push_back(frame);
    CSprite* s = SWF(swf);
    s->Draw(0, 20, 20, 1, 1, 0, 0xFFFFFF, 1);
    Graphics::Flush();
    const auto pixels = Pixels();
    Save("vector-swf-gradient.png", pixels, 200, 80);
    const uint32_t left = PixelAt(pixels, 22, 40), middle = PixelAt(pixels, 100, 40), right = PixelAt(pixels, 177, 40);
    EXPECT_TRUE(Near(left, kRed));
    EXPECT_TRUE(Near(right, kBlue));
    EXPECT_TRUE(Near(middle, 0xFF800080u));
    EXPECT_TRUE(Near(PixelAt(pixels, 100, 70), kBlack)) << "nothing below the shape";
}

TEST_F(VectorDrawTest, CachedShapesDrawAtEveryPlaceAndFringesSoftenEdges) {
    gamedata::VectorData v;
    v.frameShapes = {0};
    v.shapes.push_back(Square(40, Solid(kGreen)));
    CSprite* s = Vector(v);
    g_SVG_AA = true;
    s->Draw(0, 300, 100, 1, 1, 0, 0xFFFFFF, 1);
    s->Draw(0, 400, 100, 2, 2, 45, 0xFFFFFF, 1);  // twice the size: a second entry
    GR_3D_Set_Depth(50);
    s->Draw(0, 500, 100, 1, 1, 0, 0xFFFFFF, 0.5f);  // another alpha, at another depth
    GR_3D_Set_Depth(0);
    s->Draw(0, 300, 200, 1, 1, 0, 0xFFFFFF, 1);  // the first entry again
    Graphics::Flush();
    EXPECT_EQ(g_VectorShapeLRUNumEntries, 3);
    const auto pixels = Pixels();
    Save("vector-cached.png", pixels, 600, 260);
    EXPECT_TRUE(Near(PixelAt(pixels, 320, 120), kGreen));
    EXPECT_TRUE(Near(PixelAt(pixels, 320, 220), kGreen));
    EXPECT_TRUE(Near(PixelAt(pixels, 455, 100), kGreen)) << "the rotated copy";
    EXPECT_TRUE(Near(PixelAt(pixels, 520, 120) | 0xFF000000u, 0xFF008000u)) << "half-alpha green over black";
    // The fringe: the pixel just outside the square's edge is partly covered.
    const uint32_t edge = PixelAt(pixels, 340, 120);
    const int g = int((edge >> 8) & 0xFF);
    EXPECT_GT(g, 0);
    EXPECT_LT(g, 255);
    EXPECT_TRUE(Near(PixelAt(pixels, 343, 120), kBlack));
}

TEST_F(VectorDrawTest, TiledVectorFramesRepeatAcrossTheArea) {
    // A 10-pixel square in a 20-pixel frame: the tiles show gaps between them.
    gamedata::VectorData v;
    v.frameShapes = {0};
    v.shapes.push_back(Square(10, Solid(kGreen)));
    v.shapes[0].xmax = v.shapes[0].ymax = 20;
    CSprite* s = Vector(v);
    ASSERT_EQ(s->m_width, 20);
    s->DrawTiled(0, 5, 300, 1, 1, true, false, 0, 300, 200, 100, 0xFFFFFF, 1);
    s->DrawTiled(0, 5, 400, 0, 1, true, false, 0, 400, 200, 100, 0xFFFFFF, 1);  // a scale of 0: nothing
    Graphics::Flush();
    const auto pixels = Pixels();
    std::vector<uint8_t> band(pixels.begin() + std::ptrdiff_t(size_t(290) * kWidth * 4), pixels.end());
    Save("vector-tiled.png", band, 240, 130);
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    for (const Probe& p :
         {Probe{10, 305, kGreen}, Probe{20, 305, kBlack}, Probe{30, 305, kGreen}, Probe{190, 305, kGreen},
          Probe{210, 305, kBlack}, Probe{10, 325, kBlack}, Probe{10, 405, kBlack}})
        EXPECT_TRUE(Near(PixelAt(pixels, p.x, p.y), p.colour)) << p.x << "," << p.y;
}

TEST_F(VectorDrawTest, StretchedAndTiledSWFFramesCutTheImageIndexTowardZero) {
    // Two timeline frames: a red square, then a green one.
    gamedata::SWFData swf;
    for (const uint32_t colour : {kRed, kGreen}) {
        gamedata::SWFItemData item;
        item.id = int32_t(swf.items.size()) + 1;
        item.shape = Square(800, Solid(colour));
        swf.items.push_back(item);
        gamedata::SWFFrameData frame;
        frame.objects = {Place(int(swf.items.size()) - 1, 1, 0, 0, 0, 40, 40)};
        swf.frames.push_back(frame);
    }
    swf.bounds[1] = swf.bounds[3] = 20 * 40;
    CSprite* s = SWF(swf);
    ASSERT_EQ(s->m_numFrames, 2);
    ASSERT_EQ(s->m_width, 40);
    // -0.5 is frame 0 (rounding down and wrapping would show frame 1).
    s->DrawStretched(-0.5f, 0, 0, 40, 40, 0xFFFFFF, 1);
    s->DrawTiled(-0.5f, 50, 0, 1, 1, false, false, 0, 0, 200, 200, 0xFFFFFF, 1);
    s->DrawStretched(3.9f, 100, 0, 40, 40, 0xFFFFFF, 1);  // 3, wrapped by the timeline: frame 1
    Graphics::Flush();
    const auto pixels = Pixels();
    Save("vector-swf-stretched-frames.png", pixels, 150, 50);
    EXPECT_TRUE(Near(PixelAt(pixels, 20, 20), kRed));
    EXPECT_TRUE(Near(PixelAt(pixels, 70, 20), kRed));
    EXPECT_TRUE(Near(PixelAt(pixels, 120, 20), kGreen));
}

TEST_F(VectorDrawTest, CachedShapesTakeTheDepthOfEachDraw) {
    // A red rectangle at depth 0 with the depth test on, then one shape at
    // depths 100 and -100: one of the two is behind the rectangle. The
    // cached path must hide the same one as the batch does.
    gamedata::VectorData v;
    v.frameShapes = {0};
    v.shapes.push_back(Square(20, Solid(kGreen)));
    CSprite* s = Vector(v);
    std::vector<uint32_t> seen[2];
    for (const int cached : {1, 0}) {
        VectorShapes_ResetForTest();
        if (!cached) SetVectorShapeLRUSize(0);
        GR_Draw_Clear(kBlack);
        GR_Draw_Clear_Depth(1);
        g_States.SetRenderState(eRS_ZEnable, 1);
        g_States.SetRenderState(eRS_ZWriteEnable, 1);
        g_States.SetRenderState(eRS_ZFunc, 4);
        GR_3D_Set_Depth(0);
        GR_Draw_Rectangle_Ext(0, 0, 200, 100, kRed, kRed, kRed, kRed, false);
        for (const float depth : {100.0f, -100.0f}) {
            GR_3D_Set_Depth(depth);
            s->Draw(0, depth > 0 ? 40 : 120, 40, 1, 1, 0, 0xFFFFFF, 1);
        }
        GR_3D_Set_Depth(0);
        Graphics::Flush();
        g_States.SetRenderState(eRS_ZEnable, 0);
        const auto pixels = Pixels();
        seen[cached] = {PixelAt(pixels, 50, 50), PixelAt(pixels, 130, 50)};
        if (cached) {
            EXPECT_EQ(g_VectorShapeLRUNumEntries, 1) << "both draws use one buffer";
            Save("vector-depth.png", pixels, 200, 100);
        }
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_NE(seen[1][0], seen[1][1]) << "one shape in front of the rectangle, one behind";
}

TEST_F(VectorDrawTest, BitmapFillsShowEmbeddedImages) {
    // Two 4 x 4 images filling 40-pixel squares: a PNG whose left half is
    // opaque yellow, and a grey JPEG with a zlib alpha plane opaque on the left.
    Bytes rgba(4 * 4 * 4);
    for (int i = 0; i < 16; ++i) {
        const bool left = i % 4 < 2;
        rgba[size_t(i) * 4 + 0] = 255;
        rgba[size_t(i) * 4 + 1] = 255;
        rgba[size_t(i) * 4 + 2] = 0;
        rgba[size_t(i) * 4 + 3] = left ? 255 : 0;
    }
    Bytes alpha(16);
    for (int i = 0; i < 16; ++i) alpha[size_t(i)] = i % 4 < 2 ? 255 : 0;
    uLongf packedSize = compressBound(16);
    Bytes packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, alpha.data(), 16), Z_OK);
    packed.resize(packedSize);

    gamedata::SWFData swf;
    swf.version = 6;
    gamedata::SWFItemData png;
    png.kind = 2;
    png.id = 10;
    png.format = 3;
    png.data = EncodePngRgba(4, 4, rgba);
    gamedata::SWFItemData jpeg;
    jpeg.kind = 2;
    jpeg.id = 11;
    jpeg.format = 2;
    jpeg.data = EncodeJpeg(4, 4, 1, Bytes(16, 200));
    jpeg.alpha = packed;
    swf.items = {png, jpeg};
    for (const int id : {10, 11}) {
        gamedata::VectorFillStyle fill;
        fill.type = 3;
        fill.bitmapId = id;
        fill.mode = 1;                                    // clamped
        fill.matrix[0] = fill.matrix[4] = 4.0f / 800.0f;  // 800 twips onto 4 pixels
        gamedata::SWFItemData shape;
        shape.id = id + 10;
        shape.shape = Square(800, fill);
        swf.items.push_back(shape);
    }
    swf.bounds[1] = swf.bounds[3] = 20 * 100;
    gamedata::SWFFrameData frame;
    frame.objects = {Place(2, 1, 0, 0, 0, 40, 40), Place(3, 2, 0, 60, 0, 40, 40)};
    swf.frames.push_back(frame);
    CSprite* s = SWF(swf);
    ASSERT_GE(static_cast<SWF_Bitmap*>(SWF_Item(s, 0))->texture, 0);
    ASSERT_GE(static_cast<SWF_Bitmap*>(SWF_Item(s, 1))->texture, 0);
    s->Draw(0, 20, 20, 1, 1, 0, 0xFFFFFF, 1);
    Graphics::Flush();
    const auto pixels = Pixels();
    Save("vector-swf-bitmaps.png", pixels, 140, 80);
    EXPECT_TRUE(Near(PixelAt(pixels, 24, 30), 0xFF00FFFFu)) << "the PNG's opaque half";
    EXPECT_TRUE(Near(PixelAt(pixels, 56, 30), kBlack)) << "the PNG's clear half";
    EXPECT_TRUE(Near(PixelAt(pixels, 84, 30), 0xFFC8C8C8u)) << "the JPEG where the plane is opaque";
    EXPECT_TRUE(Near(PixelAt(pixels, 116, 30), kBlack)) << "the JPEG where the plane is clear";
}

}  // namespace
