// Bounding boxes and collision masks: automatic boxes from pixels, the
// mask kinds and manual boxes, boxes at an instance's scale, and frames read
// back from their texture pages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/support/Console.h"
#include "runtime/graphics/Frustum.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/sprites/Sprite.h"
#include "tests/runtime/sprites/SpriteFixture.h"

namespace {

// A run-time sprite of one w x h frame held in a bitmap.
void OneFrame(CSprite& s, int w, int h, const std::vector<std::pair<int, int>>& opaque) {
    s.m_width = w;
    s.m_height = h;
    s.m_numFrames = 1;
    s.m_numBitmaps = 1;
    s.m_ppBitmaps = new CBitmap32* [1] { MakeBitmap(w, h, opaque) };
}

std::vector<uint8_t> Mask(const CSprite& s, int frame) {
    const tagZVRECT b = s.m_bbox;
    const size_t bytes = size_t((int(b.right - b.left + 1) + 7) / 8 * int(b.bottom - b.top + 1));
    const uint8_t* m = s.GetMaskData(frame);
    return m ? std::vector<uint8_t>(m, m + bytes) : std::vector<uint8_t>{};
}

TEST(SpriteMasks, AnAutomaticBoxHoldsTheOpaquePixelsAndTheMaskCoversItOnly) {
    CSprite s;
    OneFrame(s, 10, 10, {{3, 4}});
    s.ComputeBoundingBox();
    EXPECT_FLOAT_EQ(s.m_bbox.left, 3);
    EXPECT_FLOAT_EQ(s.m_bbox.top, 4);
    EXPECT_FLOAT_EQ(s.m_bbox.right, 3);
    EXPECT_FLOAT_EQ(s.m_bbox.bottom, 4);
    s.CreateMask();
    EXPECT_EQ(Mask(s, 0), (std::vector<uint8_t>{0x80}));
}

TEST(SpriteMasks, PreciseMasksSpanRowsOfWholeBytes) {
    // A box 9 pixels wide: rows of 2 bytes, the ninth pixel in bit 7 of the second.
    CSprite s;
    OneFrame(s, 12, 3, {{1, 0}, {9, 0}, {5, 2}});
    s.ComputeBoundingBox();
    ASSERT_FLOAT_EQ(s.m_bbox.right - s.m_bbox.left + 1, 9);
    s.CreateMask();
    EXPECT_EQ(Mask(s, 0), (std::vector<uint8_t>{0x80, 0x80, 0x00, 0x00, 0x08, 0x00}));
}

TEST(SpriteMasks, EllipseAndDiamondMasksOverAManualBox) {
    struct Case {
        int kind;
        std::vector<uint8_t> rows;
    };
    for (const Case& c : {Case{2, {0x70, 0xF8, 0x70}}, Case{3, {0x20, 0xF8, 0x20}}}) {
        CSprite s;
        OneFrame(s, 5, 3, {});
        s.ComputeMask(true, BBOX_MODE_MANUAL, {0, 0, 4, 2}, c.kind, 0);
        EXPECT_EQ(Mask(s, 0), c.rows) << "kind " << c.kind;
    }
    // The edge pixels of a 4 x 4 box: the ellipse leaves the corners out,
    // the diamond keeps only the middle four (distance exactly 1 is outside).
    CSprite e;
    OneFrame(e, 4, 4, {});
    e.ComputeMask(true, BBOX_MODE_MANUAL, {0, 0, 3, 3}, 2, 0);
    EXPECT_EQ(Mask(e, 0), (std::vector<uint8_t>{0x60, 0xF0, 0xF0, 0x60}));
    e.ComputeMask(true, BBOX_MODE_MANUAL, {0, 0, 3, 3}, 3, 0);
    EXPECT_EQ(Mask(e, 0), (std::vector<uint8_t>{0x00, 0x60, 0x60, 0x00}));
}

TEST(SpriteMasks, AManualBoxIsClampedToTheFrameOnlyForPixelMasks) {
    CSprite s;
    OneFrame(s, 32, 32, {{0, 0}});
    s.ComputeMask(true, BBOX_MODE_MANUAL, {-5, -5, 100, 100}, 0, 0);
    EXPECT_FLOAT_EQ(s.m_bbox.left, 0);
    EXPECT_FLOAT_EQ(s.m_bbox.top, 0);
    EXPECT_FLOAT_EQ(s.m_bbox.right, 31);
    EXPECT_FLOAT_EQ(s.m_bbox.bottom, 31);
    EXPECT_EQ(s.m_bboxMode, BBOX_MODE_MANUAL);
    s.ComputeMask(true, BBOX_MODE_MANUAL, {-5, -5, 100, 100}, 2, 0);
    EXPECT_FLOAT_EQ(s.m_bbox.left, -5);
    EXPECT_FLOAT_EQ(s.m_bbox.right, 100);
    // A script's enormous ellipse box is limited instead of making a huge mask.
    s.ComputeMask(true, BBOX_MODE_MANUAL, {0, 0, 1e9f, 1e9f}, 2, 0);
    EXPECT_LT(s.m_bbox.right, 10000);
    // The rectangle kind builds no mask.
    s.ComputeMask(true, BBOX_MODE_FULL_IMAGE, {}, 1, 0);
    EXPECT_EQ(s.GetMaskData(0), nullptr);
    EXPECT_FLOAT_EQ(s.m_bbox.right, 31);
}

TEST(SpriteMasks, AutomaticBoxesUseTheToleranceAndOneMaskHoldsEveryFrame) {
    CSprite s;
    s.m_width = s.m_height = 8;
    s.m_numFrames = s.m_numBitmaps = 2;
    s.m_ppBitmaps = new CBitmap32* [2] { MakeBitmap(8, 8, {{1, 1}}), MakeBitmap(8, 8, {{6, 1}}, 0x40FFFFFFu) };
    // Alpha 0x40 lies below the tolerance 0x80: only frame 0's pixel counts.
    s.ComputeMask(true, BBOX_MODE_AUTOMATIC, {}, 0, 0x80000000u);
    EXPECT_FLOAT_EQ(s.m_bbox.left, 1);
    EXPECT_FLOAT_EQ(s.m_bbox.right, 1);
    // Without separate masks every frame uses mask 0, which holds both frames.
    s.ComputeMask(false, BBOX_MODE_AUTOMATIC, {}, 0, 0);
    s.m_bSepMasks = false;
    EXPECT_FLOAT_EQ(s.m_bbox.right, 6);
    EXPECT_EQ(Mask(s, 1), (std::vector<uint8_t>{0x84}));
    EXPECT_EQ(s.GetMaskData(1), s.GetMaskData(0));
    // No pixel at all: the box (0, 0, 0, 0).
    CSprite empty;
    OneFrame(empty, 4, 4, {});
    empty.ComputeMask(true, BBOX_MODE_AUTOMATIC, {}, 0, 0);
    EXPECT_FLOAT_EQ(empty.m_bbox.right, 0);
    EXPECT_FLOAT_EQ(empty.m_bbox.bottom, 0);
}

TEST(SpriteMasks, ModesAndManualBoxes) {
    CSprite s;
    OneFrame(s, 10, 6, {{2, 3}});
    s.SetBoundingBoxMode(BBOX_MODE_FULL_IMAGE);
    EXPECT_FLOAT_EQ(s.m_bbox.right, 9);
    EXPECT_FLOAT_EQ(s.m_bbox.bottom, 5);
    s.SetBoundingBoxMode(7);  // ignored
    EXPECT_EQ(s.m_bboxMode, BBOX_MODE_FULL_IMAGE);
    s.SetBoundingBox({1, 1, 2, 2});  // only in manual mode
    EXPECT_FLOAT_EQ(s.m_bbox.right, 9);
    s.SetBoundingBoxMode(BBOX_MODE_AUTOMATIC);
    EXPECT_FLOAT_EQ(s.m_bbox.left, 2);
    EXPECT_FLOAT_EQ(s.m_bbox.bottom, 3);
    s.SetBoundingBoxMode(BBOX_MODE_MANUAL);
    s.SetBoundingBox({0, 0, 7, 3});
    EXPECT_EQ(Mask(s, 0), (std::vector<uint8_t>{0, 0, 0, 0x20}));
}

TEST(SpriteMasks, ScaledBoxesFollowTheOriginScaleAndMirroring) {
    struct Case {
        float xscale, yscale;
        bool compat;
        tagZVRECT box;
        int ox, oy;
        float l, t, r, b;
    };
    const Case cases[] = {
        {3, -2, false, {1, 1, 8, 4}, 5, 2, -12, -6, 12, 2},   {3, -2, true, {1, 1, 8, 4}, 5, 2, -12, -6, 11, 1},
        {2, 1, false, {0, 0, 15, 15}, 8, 8, -16, -8, 16, 8},  {2, 1, true, {0, 0, 15, 15}, 8, 8, -16, -8, 15, 7},
        {-2, 1, false, {0, 0, 15, 15}, 8, 8, -16, -8, 16, 8},
    };
    for (const Case& c : cases) {
        CSprite s;
        s.m_width = s.m_height = 16;
        s.m_bbox = c.box;
        s.m_xOrigin = c.ox;
        s.m_yOrigin = c.oy;
        float l, t, r, b;
        s.GetScaledBoundingBox(c.xscale, c.yscale, c.compat, &l, &t, &r, &b);
        EXPECT_EQ((std::vector<float>{l, t, r, b}), (std::vector<float>{c.l, c.t, c.r, c.b}))
            << c.xscale << "," << c.yscale << (c.compat ? " compat" : "");
    }
}

TEST(SpriteMasks, NineSliceBoxesStretchOnlyTheCentre) {
    CSprite s;
    s.m_width = s.m_height = 10;
    s.m_bbox = {1, 1, 8, 8};
    auto* n = new CNineSliceData();
    n->left = n->right = n->top = n->bottom = 2;
    n->enabled = true;
    s.Set_NineSliceData(n);
    float l, t, r, b;
    // Drawn 30 wide: the borders stay 2 pixels, the centre takes 26.
    s.GetScaledBoundingBox(3, 1, false, &l, &t, &r, &b);
    EXPECT_FLOAT_EQ(l, 1);
    EXPECT_FLOAT_EQ(r, 29);
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_FLOAT_EQ(b, 9);
    // Borders that leave no centre never divide by zero.
    n->left = n->right = 5;
    s.GetScaledBoundingBox(3, 1, false, &l, &t, &r, &b);
    EXPECT_TRUE(l == l && r == r);
    EXPECT_LE(r, 30);
}

class SpritePages : public ::testing::Test {
protected:
    void SetUp() override { GR_Texture_Init(); }
    void TearDown() override { GR_Texture_End(); }
    // An 8 x 8 page: row y, column x holds 0xFF000000 | (y << 8) | x.
    static int Page() {
        std::vector<uint32_t> px(64);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) px[size_t(y * 8 + x)] = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
        return GR_Texture_Create_And_Fill(8, 8, px.data(), 256, 6, 0);
    }
};

TEST_F(SpritePages, AFrameIsReadBackAtItsUntrimmedSize) {
    // A 3 x 2 image at (2, 2) of the page, trimmed from a 6 x 5 frame at (1, 2).
    ZVTPageEntry entry{2, 2, 3, 2, 1, 2, 3, 2, 6, 5, int16_t(Page())};
    CSprite s;
    s.m_width = 6;
    s.m_height = 5;
    s.m_numFrames = 1;
    s.m_ppTPE = new ZVTPageEntry* [1] { &entry };
    s.m_numTPE = 1;
    CBitmap32* b = s.GenerateBitmapDataForFrame(0);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->GetWidth(), 6);
    ASSERT_EQ(b->GetHeight(), 5);
    const uint32_t* px = b->GetData()->pixels;
    EXPECT_EQ(px[0], 0u);                                  // transparent around the image
    EXPECT_EQ(px[2 * 6 + 1], 0xFF000000u | 2u << 8 | 2u);  // the page's (2, 2)
    EXPECT_EQ(px[3 * 6 + 3], 0xFF000000u | 3u << 8 | 4u);  // the page's (4, 3)
    EXPECT_EQ(px[4 * 6 + 1], 0u);
    delete b;
    EXPECT_EQ(s.GenerateBitmapDataForFrame(1), nullptr);
    EXPECT_EQ(s.GenerateBitmapDataForFrame(-1), nullptr);

    // The automatic box of frames that live only on pages comes from the read-back.
    s.ComputeBoundingBox();
    EXPECT_FLOAT_EQ(s.m_bbox.left, 1);
    EXPECT_FLOAT_EQ(s.m_bbox.top, 2);
    EXPECT_FLOAT_EQ(s.m_bbox.right, 3);
    EXPECT_FLOAT_EQ(s.m_bbox.bottom, 3);
    EXPECT_EQ(s.m_numBitmaps, 0);  // the read-back bitmaps are not kept
    s.m_ppTPE[0] = nullptr;        // the entry is the test's
}

TEST_F(SpritePages, APageInAnotherFormatIsAnError) {
    const int r8 = GR_Texture_Create_Empty(4, 4, false, false, eTextureFormat_R8);
    ASSERT_GE(r8, 0);
    ZVTPageEntry entry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(r8)};
    CSprite s;
    s.m_numFrames = 1;
    s.m_ppTPE = new ZVTPageEntry* [1] { &entry };
    s.m_numTPE = 1;
    const std::string raised = RaisedError([&] { EXPECT_EQ(s.GenerateBitmapDataForFrame(0), nullptr); });
    const std::string expected = std::string("GenerateBitmapDataForFrame() - can't use texture with format ") +
                                 TextureFormat_Name(eTextureFormat_R8) + ", must be " +
                                 TextureFormat_Name(eTextureFormat_A8R8G8B8);
    EXPECT_NE(raised.find(expected), std::string::npos) << raised;
    s.m_ppTPE[0] = nullptr;
}

TEST(SpriteCulling, ASphereTouchingAPlaneIsVisible) {
    zvMatrix identity;
    zvFrustum f;
    zvFrustum::FromViewProjMat(&f, identity.m);  // x and y -1..1, depth 0..1
    const float centre[3] = {3, 0, 0};
    EXPECT_TRUE(f.IntersectsSphere(centre, 2.0f));  // exactly touching x = 1
    EXPECT_FALSE(f.IntersectsSphere(centre, 1.99f));
    const float inside[3] = {0, 0, 0};
    EXPECT_TRUE(f.IntersectsSphere(inside, 0));
}

}  // namespace

namespace {

TEST_F(SpritePages, ARunTimeSpriteTrimsItsOwnPageEntriesToItsPixels) {
    CSprite s;
    s.m_width = 8;
    s.m_height = 6;
    s.m_numFrames = s.m_numBitmaps = 2;
    s.m_ppBitmaps = new CBitmap32* [2] { MakeBitmap(8, 6, {{2, 1}, {5, 3}}), MakeBitmap(8, 6, {}) };
    s.InitTexture(false, false);
    s.InitLocalTPE();
    ASSERT_TRUE(s.m_bLocalTPE);
    ASSERT_GE(s.m_pTextures[0], 0);
    EXPECT_EQ(s.m_ppTPE[1]->texture, s.m_pTextures[1]);
    s.ComputeMask(true, BBOX_MODE_AUTOMATIC, {}, 0, 0);
    const ZVTPageEntry* e = s.m_ppTPE[0];
    EXPECT_EQ((std::vector<int>{e->x, e->y, e->w, e->h, e->x_offset, e->y_offset}),
              (std::vector<int>{2, 1, 4, 3, 2, 1}));
    const ZVTPageEntry* blank = s.m_ppTPE[1];  // no opaque pixel: 1 x 1 at no offset
    EXPECT_EQ((std::vector<int>{blank->w, blank->h, blank->x_offset, blank->y_offset}), (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(Mask(s, 0), (std::vector<uint8_t>{0x80, 0x00, 0x10}));
}

TEST_F(SpritePages, CopiesOwnTheirTexturesAndEntries) {
    // Bitmap frames: the copy has its own bitmaps, textures and entries.
    CSprite a;
    a.m_width = a.m_height = 4;
    a.m_numFrames = a.m_numBitmaps = 1;
    a.m_ppBitmaps = new CBitmap32* [1] { MakeBitmap(4, 4, {{1, 2}}) };
    a.m_bbox = {0, 0, 3, 3};
    a.InitTexture(false, false);
    a.InitLocalTPE();
    CSprite copy;
    ASSERT_TRUE(copy.Assign(&a));
    EXPECT_NE(copy.m_ppBitmaps[0], a.m_ppBitmaps[0]);
    EXPECT_NE(copy.m_pTextures[0], a.m_pTextures[0]);
    EXPECT_EQ(copy.m_ppTPE[0]->texture, copy.m_pTextures[0]);
    EXPECT_EQ(Mask(copy, 0), (std::vector<uint8_t>{0, 0, 0x40, 0}));  // its own precise mask

    // Frames that live only in the source's textures: each texture is copied
    // and the entries point at the copies.
    CSprite b;
    b.m_width = b.m_height = 8;
    b.m_numFrames = 1;
    b.m_numTextures = 1;
    b.m_pTextures = new int32_t[1]{Page()};
    b.m_ppTPE = new ZVTPageEntry* [1] {
        new ZVTPageEntry { 2, 2, 3, 2, 0, 0, 3, 2, 3, 2, int16_t(b.m_pTextures[0]) }
    };
    b.m_numTPE = b.m_numLocalTPE = 1;
    b.m_bLocalTPE = true;
    CSprite fromTextures;
    ASSERT_TRUE(fromTextures.Assign(&b));
    ASSERT_GE(fromTextures.m_pTextures[0], 0);
    EXPECT_NE(fromTextures.m_pTextures[0], b.m_pTextures[0]);
    EXPECT_EQ(fromTextures.m_ppTPE[0]->texture, fromTextures.m_pTextures[0]);
    EXPECT_EQ(fromTextures.m_ppTPE[0]->x, 2);
    CBitmap32* frame = fromTextures.GenerateBitmapDataForFrame(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetData()->pixels[0], 0xFF000000u | 2u << 8 | 2u);  // the copied page's pixel (2, 2)
    delete frame;
}

}  // namespace
