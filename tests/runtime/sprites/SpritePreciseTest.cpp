// Precise collision against a sprite's mask: points, rectangles, ellipses,
// segments and pairs, their compatibility forms, rotation, and the
// nine-slice back-mapping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "runtime/core/values/ZVRValue.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpritePrecise.h"
#include "tests/runtime/sprites/SpriteFixture.h"

namespace {

// A one-frame w x h sprite whose mask covers the whole frame, solid at `opaque`.
std::unique_ptr<CSprite> Masked(int w, int h, const std::vector<std::pair<int, int>>& opaque, int ox = 0, int oy = 0) {
    auto s = std::make_unique<CSprite>();
    s->m_width = w;
    s->m_height = h;
    s->m_numFrames = 1;
    s->m_numBitmaps = 1;
    s->m_ppBitmaps = new CBitmap32* [1] { MakeBitmap(w, h, opaque) };
    s->m_xOrigin = ox;
    s->m_yOrigin = oy;
    s->m_bboxMode = BBOX_MODE_MANUAL;
    s->m_bbox = {0, 0, float(w - 1), float(h - 1)};
    s->CreateMask();
    return s;
}

SpritePlacement At(float x, float y, float w, float h, float xs = 1, float ys = 1, float angle = 0) {
    return SpritePlacement{0, {x, y, x + w * xs, y + h * ys}, x, y, xs, ys, angle};
}

TEST(SpritePrecise, PointsSampleTheMaskWithRoundingDown) {
    auto s = Masked(8, 8, {{3, 4}, {7, 0}});
    const SpritePlacement at = At(100, 50, 8, 8);
    EXPECT_TRUE(PreciseCollisionPoint(s.get(), at, 103.5f, 54.2f));
    EXPECT_FALSE(PreciseCollisionPoint(s.get(), at, 104, 54));
    EXPECT_TRUE(PreciseCollisionPoint(s.get(), at, 107.9f, 50));  // the last column, box right + 0.9
    EXPECT_FALSE(PreciseCollisionPoint(s.get(), at, 108, 50));    // box right + 1 is outside
    // Rounded down, -0.5 lies outside; unrounded it truncates into column 0.
    auto left = Masked(2, 1, {{0, 0}});
    EXPECT_FALSE(ColMaskSet(left.get(), -0.5f, 0, left->GetMaskData(0), 1, 1, true));
    EXPECT_TRUE(ColMaskSet(left.get(), -0.5f, 0, left->GetMaskData(0), 1, 1, false));
    // No mask bits: solid everywhere. No frames: no collision.
    EXPECT_TRUE(ColMaskSet(left.get(), 99, 99, nullptr, 1, 1, true));
    CSprite none;
    EXPECT_FALSE(PreciseCollisionPoint(&none, at, 100, 50));
}

TEST(SpritePrecise, ScaleOriginAndRotationTakeThePointIntoTheFrame) {
    auto s = Masked(8, 8, {{6, 1}}, 4, 4);
    // Scaled by 2 about the origin (4, 4): frame pixel 6 spans room x 104..108.
    EXPECT_TRUE(PreciseCollisionPoint(s.get(), At(100, 100, 8, 8, 2, 2), 105, 94.5f));
    EXPECT_FALSE(PreciseCollisionPoint(s.get(), At(100, 100, 8, 8, 2, 2), 103, 94.5f));
    // Turned 90 degrees counter-clockwise on screen: the pixel up and to the
    // right of the origin turns to up and to the left of it.
    EXPECT_TRUE(PreciseCollisionPoint(s.get(), At(100, 100, 8, 8, 1, 1, 90), 97.5f, 97.5f));
    EXPECT_FALSE(PreciseCollisionPoint(s.get(), At(100, 100, 8, 8, 1, 1, 90), 102.5f, 97.5f));
}

TEST(SpritePrecise, RectanglesEllipsesAndSegmentsHitOnlySolidPixels) {
    auto s = Masked(8, 8, {{6, 6}});
    const SpritePlacement at = At(0, 0, 8, 8);
    EXPECT_FALSE(PreciseCollisionRectangle(s.get(), at, {0, 0, 5, 5}));  // transparent part only
    EXPECT_TRUE(PreciseCollisionRectangle(s.get(), at, {5, 5, 7, 7}));
    EXPECT_FALSE(OrigPreciseCollisionRectangle(s.get(), at, {0, 0, 5, 5}));
    EXPECT_TRUE(OrigPreciseCollisionRectangle(s.get(), at, {6, 6, 6, 6}));
    EXPECT_TRUE(PreciseCollisionEllipse(s.get(), at, {4, 4, 8, 8}));
    EXPECT_FALSE(PreciseCollisionEllipse(s.get(), at, {0, 0, 4, 4}));
    EXPECT_TRUE(PreciseCollisionLine(s.get(), at, 0, 0, 7.5f, 7.5f));
    EXPECT_FALSE(PreciseCollisionLine(s.get(), at, 0, 7.5f, 7.5f, 0));
    EXPECT_TRUE(OrigPreciseCollisionLine(s.get(), at, 0, 6, 7, 6));  // horizontal: a one-pixel-high rectangle
    EXPECT_FALSE(OrigPreciseCollisionLine(s.get(), at, 0, 5, 7, 5));
    // A sprite without mask bits collides with any rectangle over its box.
    CSprite bare;
    bare.m_numFrames = 1;
    EXPECT_TRUE(PreciseCollisionRectangle(&bare, at, {0, 0, 1, 1}));
}

TEST(SpritePrecise, CompatibilityAreaTestsTakeAnAngleWithinTheEpsilonAsNone) {
    // Row 0 solid, rows 1 to 3 clear; drawn twice as large and turned by
    // 0.9 degrees, room row 0 near x = 120 falls into frame row 1.
    std::vector<std::pair<int, int>> row;
    for (int x = 0; x < 64; ++x) row.emplace_back(x, 0);
    auto s = Masked(64, 4, row);
    const SpritePlacement at = At(0, 0, 64, 4, 2, 2, 0.9f);
    struct Case {
        const char* what;
        bool (*test)(const CSprite*, const SpritePlacement&);
    };
    const Case cases[] = {
        {"rectangle",
         [](const CSprite* s, const SpritePlacement& at) {
             return OrigPreciseCollisionRectangle(s, at, {120, 0, 120, 0});
         }},
        {"ellipse",
         [](const CSprite* s, const SpritePlacement& at) {
             return PreciseCollisionEllipse(s, at, {119, -1, 121, 1});
         }},
        {"line",
         [](const CSprite* s, const SpritePlacement& at) { return OrigPreciseCollisionLine(s, at, 118, 0, 122, 1); }},
    };
    const double saved = g_KTLMathEpsilon;
    for (const Case& c : cases) {
        g_KTLMathEpsilon = 1e-5;
        EXPECT_FALSE(c.test(s.get(), at)) << c.what << ": turned";
        g_KTLMathEpsilon = 1;  // the angle now counts as none
        EXPECT_TRUE(c.test(s.get(), at)) << c.what << ": not turned";
    }
    g_KTLMathEpsilon = saved;
}

TEST(SpritePrecise, PairsNeedBothMasksSolidAtOnePoint) {
    auto a = Masked(4, 4, {{0, 0}});
    auto b = Masked(4, 4, {{3, 3}});
    // b's solid pixel lands on a's at (10, 10).
    EXPECT_TRUE(PreciseCollision(a.get(), At(10, 10, 4, 4), b.get(), At(7, 7, 4, 4)));
    EXPECT_FALSE(PreciseCollision(a.get(), At(10, 10, 4, 4), b.get(), At(8, 7, 4, 4)));
    EXPECT_FALSE(PreciseCollision(a.get(), At(10, 10, 4, 4, 0, 1), b.get(), At(7, 7, 4, 4)));
    // Compatibility: an unscaled instance at 10.6 samples as if it were at 11.
    EXPECT_TRUE(OrigPreciseCollision(a.get(), At(10.6f, 10, 4, 4), b.get(), At(8, 7, 4, 4)));
    EXPECT_FALSE(OrigPreciseCollision(a.get(), At(10.4f, 10, 4, 4), b.get(), At(8, 7, 4, 4)));
}

TEST(SpritePrecise, NineSliceCentresRepeatMirrorOrLeaveBlank) {
    // A 6 x 1 frame, borders of 2: the centre is columns 2 and 3; only 2 is solid.
    auto s = Masked(6, 1, {{2, 0}});
    auto* n = new CNineSliceData();
    n->left = n->right = 2;
    n->enabled = true;
    s->Set_NineSliceData(n);
    const unsigned char* mask = s->GetMaskData(0);
    // Drawn 3 times as wide the centre is 14 pixels of 2-pixel tiles; local
    // x 2/3 + 2.2/3 lies 0.2 pixels into the second tile.
    const float second = (2.0f + 2.2f) / 3.0f;
    struct Case {
        int mode;
        bool solid;
    };
    for (const Case c : {Case{3, false}, Case{1, true}, Case{2, false}}) {
        n->tilemode[4] = c.mode;
        EXPECT_EQ(ColMaskSet(s.get(), second, 0, mask, 3, 1, false), c.solid) << "mode " << c.mode;
    }
    // Mirrored, the tile's last column shows column 2 again.
    n->tilemode[4] = 2;
    EXPECT_TRUE(ColMaskSet(s.get(), (2.0f + 3.9f) / 3.0f, 0, mask, 3, 1, false));
    n->tilemode[4] = 4;  // hidden
    EXPECT_FALSE(ColMaskSet(s.get(), 2.1f, 0, mask, 3, 1, false));
    // Borders that leave no centre never divide by zero.
    n->left = n->right = 3;
    n->tilemode[4] = 1;
    EXPECT_FALSE(ColMaskSet(s.get(), 1.5f, 0, mask, 3, 1, false));
}

// Unrotated pairs sample the second sprite at a whole local row: for a
// stretched nine-slice that decides which row of the frame is read.
TEST(SpritePrecise, UnrotatedPairsSampleTheSecondSpriteAtAWholeRow) {
    auto a = Masked(64, 64, {});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) a->m_pMasks[0].m_pMaskData[y * 8 + (x >> 3)] |= uint8_t(0x80 >> (x & 7));
    // An 8 x 8 frame whose top border (rows 0 and 1) is solid, the rest empty.
    std::vector<std::pair<int, int>> top;
    for (int x = 0; x < 8; ++x) top.push_back({x, 0}), top.push_back({x, 1});
    auto b = Masked(8, 8, top);
    auto* n = new CNineSliceData();
    n->top = n->bottom = 2;
    n->enabled = true;
    b->Set_NineSliceData(n);
    // b drawn 4 times as tall at (100, 100); a covers only drawn rows 2 and 3
    // of b, the stretched centre: local rows 0.625 and 0.875 read row 0.
    const SpritePlacement bt = At(100, 100, 8, 8, 1, 4);
    EXPECT_TRUE(PreciseCollision(a.get(), SpritePlacement{0, {100, 102, 108, 104}, 100, 102, 1, 1, 0}, b.get(), bt));
    // Either rotated, the row is not truncated and the centre is read.
    SpritePlacement turned = bt;
    turned.angle = 360;
    EXPECT_FALSE(
        PreciseCollision(a.get(), SpritePlacement{0, {100, 102, 108, 104}, 100, 102, 1, 1, 0}, b.get(), turned));
}

TEST(SpritePrecise, SamplingTruncatesUnlessRoundingDown) {
    auto s = Masked(4, 4, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    const unsigned char* mask = s->GetMaskData(0);
    EXPECT_TRUE(ColMaskSet(s.get(), -0.5f, 0.5f, mask, 1, 1, false));  // truncated toward zero: column 0
    EXPECT_FALSE(ColMaskSet(s.get(), -0.5f, 0.5f, mask, 1, 1, true));  // floored: column -1
    EXPECT_TRUE(ColMaskSet(s.get(), 1.9f, 1.9f, mask, 1, 1, true));
    EXPECT_FALSE(ColMaskSet(s.get(), 2.0f, 0.5f, mask, 1, 1, true));
    EXPECT_TRUE(ColMaskSet(s.get(), 99, 99, nullptr, 1, 1, true));  // no mask bits: solid everywhere
}

TEST(SpritePrecise, NineSliceWithoutACentreMapsItsMiddleToTheBorder) {
    // A 6 x 1 frame with borders of 4: they overlap, so no centre pixels.
    // Drawn 3 times as wide, local x 3 lies between the drawn borders and
    // lands on the border column where the centre would start (4).
    for (const int solid : {3, 4}) {
        auto s = Masked(6, 1, {{solid, 0}});
        auto* n = new CNineSliceData();
        n->left = n->right = 4;
        n->enabled = true;
        s->Set_NineSliceData(n);
        for (const int mode : {0, 1, 2}) {
            n->tilemode[4] = mode;
            EXPECT_EQ(ColMaskSet(s.get(), 3, 0, s->GetMaskData(0), 3, 1, false), solid == 4)
                << "solid " << solid << " mode " << mode;
        }
    }
}

// Past 2^24 a float cannot count up by ones, so the walks over an
// instance's pixels there must still move on and end, with the answer the
// same shapes get near the origin. Each far call runs in a child process
// that an alarm ends should the walk never finish: a walk that loops fails
// its case instead of hanging the whole run.
constexpr int kMissStatus = 10;
constexpr int kHitStatus = 11;
constexpr unsigned kWalkGuardSeconds = 20;  // a guard against a walk without end, not a measure

TEST(FarSpritePreciseDeathTest, WalksOverPixelsEndWhereAFloatCannotCountByOnes) {
    constexpr float kFar = 3e7f;
    // `right` is solid on its right half (columns 4-7), `left` on columns 0-1;
    // both 8 x 8, placed with their top left at (ox, oy).
    std::vector<std::pair<int, int>> rightHalf, leftQuarter;
    for (int y = 0; y < 8; ++y) {
        for (int x = 4; x < 8; ++x) rightHalf.emplace_back(x, y);
        for (int x = 0; x < 2; ++x) leftQuarter.emplace_back(x, y);
    }
    const auto right = Masked(8, 8, rightHalf);
    const auto left = Masked(8, 8, leftQuarter);
    using Test = bool (*)(const CSprite* right, const CSprite* left, float ox, float oy);
    const Test rectLeftPart = [](const CSprite* r, const CSprite*, float ox, float oy) {
        return PreciseCollisionRectangle(r, At(ox, oy, 8, 8), {ox, oy, ox + 2, oy + 8});
    };
    const Test rectIntoMask = [](const CSprite* r, const CSprite*, float ox, float oy) {
        return PreciseCollisionRectangle(r, At(ox, oy, 8, 8), {ox + 2, oy + 2, ox + 6, oy + 6});
    };
    const Test shallowLeftPart = [](const CSprite* r, const CSprite*, float ox, float oy) {
        return PreciseCollisionLine(r, At(ox, oy, 8, 8), ox, oy, ox + 2, oy + 1);
    };
    const Test shallowIntoMask = [](const CSprite* r, const CSprite*, float ox, float oy) {
        return PreciseCollisionLine(r, At(ox, oy, 8, 8), ox, oy + 2, ox + 8, oy + 4);
    };
    const Test steepLeftPart = [](const CSprite* r, const CSprite*, float ox, float oy) {
        return PreciseCollisionLine(r, At(ox, oy, 8, 8), ox + 1, oy, ox + 2, oy + 8);
    };
    const Test steepIntoMask = [](const CSprite* r, const CSprite*, float ox, float oy) {
        return PreciseCollisionLine(r, At(ox, oy, 8, 8), ox + 2, oy, ox + 6, oy + 8);
    };
    const Test pairApart = [](const CSprite* r, const CSprite* l, float ox, float oy) {
        return PreciseCollision(r, At(ox, oy, 8, 8), l, At(ox + 2, oy, 8, 8));
    };
    const Test pairMeeting = [](const CSprite* r, const CSprite* l, float ox, float oy) {
        return PreciseCollision(r, At(ox, oy, 8, 8), l, At(ox + 4, oy, 8, 8));
    };
    struct Case {
        const char* what;
        Test test;
        float ox, oy;  // where the far sprite lies
        bool hit;
    };
    const Case cases[] = {
        {"rectangle over the clear part", rectLeftPart, kFar, 0, false},
        {"rectangle into the mask", rectIntoMask, kFar, 0, true},
        {"the same far to the left", rectIntoMask, -kFar, 0, true},
        {"rectangle into the mask far down", rectIntoMask, 0, kFar, true},
        {"rectangle over the clear part far up", rectLeftPart, 0, -kFar, false},
        {"shallow line over the clear part", shallowLeftPart, kFar, 0, false},
        {"shallow line into the mask", shallowIntoMask, kFar, 0, true},
        {"shallow line into the mask far to the left", shallowIntoMask, -kFar, 0, true},
        {"steep line over the clear part", steepLeftPart, 0, kFar, false},
        {"steep line slanting into the mask", steepIntoMask, 0, kFar, true},
        {"pair side by side", pairApart, kFar, 0, false},
        {"pair overlapping solid pixels", pairMeeting, kFar, 0, true},
        {"pair overlapping solid pixels far down", pairMeeting, 0, kFar, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.test(right.get(), left.get(), 0, 0), c.hit) << c.what << " near the origin";
        EXPECT_EXIT(
            {
                alarm(kWalkGuardSeconds);
                std::_Exit(c.test(right.get(), left.get(), c.ox, c.oy) ? kHitStatus : kMissStatus);
            },
            testing::ExitedWithCode(c.hit ? kHitStatus : kMissStatus), "")
            << c.what;
    }
}

// A box over a placed sprite, given in its unscaled pixels.
tagZVRECT Over(const SpritePlacement& at, float l, float t, float r, float b) {
    return tagZVRECT{at.x + l * at.xscale, at.y + t * at.yscale, at.x + r * at.xscale, at.y + b * at.yscale};
}

// The placement `by` of its pixels to the right of `at`.
SpritePlacement Beside(const SpritePlacement& at, float by) {
    SpritePlacement b = at;
    b.x += by * at.xscale;
    b.bounds.left += by * at.xscale;
    b.bounds.right += by * at.xscale;
    return b;
}

TEST(FarSpritePreciseDeathTest, TestsOfASpritePlacedPastWhereAnIntReachesMeetItsPixels) {
    // Past 2^31 floats lie 256 apart: a sprite there is stretched along that
    // axis so that its pixels still cover several floats; along the other
    // axis it keeps its size. Left at scale 1 (the whole-pixel fast path) it
    // is one float thick along the far axis, and its first row is what a
    // test there meets.
    constexpr float kBeyondInt = 3e9f;
    constexpr float kStretch = 1024;
    // `right` is solid on its right half (columns 4-7), `left` on columns 0-1.
    std::vector<std::pair<int, int>> rightHalf, leftQuarter;
    for (int y = 0; y < 8; ++y) {
        for (int x = 4; x < 8; ++x) rightHalf.emplace_back(x, y);
        for (int x = 0; x < 2; ++x) leftQuarter.emplace_back(x, y);
    }
    const auto right = Masked(8, 8, rightHalf);
    const auto left = Masked(8, 8, leftQuarter);
    using Test = bool (*)(const CSprite* right, const CSprite* left, const SpritePlacement& at);
    const Test rectClear = [](const CSprite* r, const CSprite*, const SpritePlacement& at) {
        return PreciseCollisionRectangle(r, at, Over(at, 0, 0, 2, 8));
    };
    const Test rectSolid = [](const CSprite* r, const CSprite*, const SpritePlacement& at) {
        return PreciseCollisionRectangle(r, at, Over(at, 2, 2, 6, 6));
    };
    const Test origRectClear = [](const CSprite* r, const CSprite*, const SpritePlacement& at) {
        return OrigPreciseCollisionRectangle(r, at, Over(at, 0, 0, 2, 8));
    };
    const Test origRectSolid = [](const CSprite* r, const CSprite*, const SpritePlacement& at) {
        return OrigPreciseCollisionRectangle(r, at, Over(at, 2, 2, 6, 6));
    };
    const Test ellipseClear = [](const CSprite* r, const CSprite*, const SpritePlacement& at) {
        return PreciseCollisionEllipse(r, at, Over(at, 0, 0, 3, 8));
    };
    const Test ellipseSolid = [](const CSprite* r, const CSprite*, const SpritePlacement& at) {
        return PreciseCollisionEllipse(r, at, Over(at, 2, 2, 8, 6));
    };
    const Test origLineClear = [](const CSprite* r, const CSprite*, const SpritePlacement& at) {
        const tagZVRECT e = Over(at, 0, 0, 2, 1);
        return OrigPreciseCollisionLine(r, at, e.left, e.top, e.right, e.bottom);
    };
    const Test origLineSolid = [](const CSprite* r, const CSprite*, const SpritePlacement& at) {
        const tagZVRECT e = Over(at, 0, 2, 8, 4);
        return OrigPreciseCollisionLine(r, at, e.left, e.top, e.right, e.bottom);
    };
    // `left` 2 of its pixels beside `right` leaves their solid columns side by
    // side; 4 pixels on lays them over one another.
    const Test pairApart = [](const CSprite* r, const CSprite* l, const SpritePlacement& at) {
        return PreciseCollision(r, at, l, Beside(at, 2));
    };
    const Test pairMeeting = [](const CSprite* r, const CSprite* l, const SpritePlacement& at) {
        return PreciseCollision(r, at, l, Beside(at, 4));
    };
    const Test origPairApart = [](const CSprite* r, const CSprite* l, const SpritePlacement& at) {
        return OrigPreciseCollision(r, at, l, Beside(at, 2));
    };
    const Test origPairMeeting = [](const CSprite* r, const CSprite* l, const SpritePlacement& at) {
        return OrigPreciseCollision(r, at, l, Beside(at, 4));
    };
    struct Case {
        const char* what;
        Test test;
        float ox, oy, xs, ys;  // where the far sprite lies, and its scale
        bool hit;
    };
    const Case cases[] = {
        {"rectangle over the clear part", rectClear, kBeyondInt, 0, kStretch, 1, false},
        {"rectangle into the mask", rectSolid, kBeyondInt, 0, kStretch, 1, true},
        {"rectangle into the mask far up", rectSolid, 0, -kBeyondInt, 1, kStretch, true},
        {"whole-pixel rectangle over the clear part", origRectClear, kBeyondInt, 0, kStretch, 1, false},
        {"whole-pixel rectangle into the mask", origRectSolid, kBeyondInt, 0, kStretch, 1, true},
        {"whole-pixel rectangle into the mask far to the left", origRectSolid, -kBeyondInt, 0, kStretch, 1, true},
        {"whole-pixel rectangle into the unscaled mask far down", origRectSolid, 0, kBeyondInt, 1, 1, true},
        {"whole-pixel rectangle over the unscaled clear part far down", origRectClear, 0, kBeyondInt, 1, 1, false},
        {"ellipse over the clear part", ellipseClear, kBeyondInt, 0, kStretch, 1, false},
        {"ellipse into the mask", ellipseSolid, kBeyondInt, 0, kStretch, 1, true},
        {"ellipse into the mask far down", ellipseSolid, 0, kBeyondInt, 1, kStretch, true},
        {"whole-pixel line over the clear part", origLineClear, kBeyondInt, 0, kStretch, 1, false},
        {"whole-pixel line into the mask", origLineSolid, kBeyondInt, 0, kStretch, 1, true},
        {"steep whole-pixel line into the mask far down", origLineSolid, 0, kBeyondInt, 1, kStretch, true},
        {"pair side by side", pairApart, kBeyondInt, 0, kStretch, 1, false},
        {"pair overlapping solid pixels", pairMeeting, kBeyondInt, 0, kStretch, 1, true},
        {"whole-pixel pair side by side", origPairApart, kBeyondInt, 0, kStretch, 1, false},
        {"whole-pixel pair overlapping solid pixels", origPairMeeting, kBeyondInt, 0, kStretch, 1, true},
        {"unscaled whole-pixel pair overlapping solid pixels far down", origPairMeeting, 0, kBeyondInt, 1, 1, true},
        {"unscaled whole-pixel pair side by side far up", origPairApart, 0, -kBeyondInt, 1, 1, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.test(right.get(), left.get(), At(0, 0, 8, 8, c.xs, c.ys)), c.hit) << c.what << " near the origin";
        EXPECT_EXIT(
            {
                alarm(kWalkGuardSeconds);
                const bool hit = c.test(right.get(), left.get(), At(c.ox, c.oy, 8, 8, c.xs, c.ys));
                std::_Exit(hit ? kHitStatus : kMissStatus);
            },
            testing::ExitedWithCode(c.hit ? kHitStatus : kMissStatus), "")
            << c.what;
    }
}

}  // namespace
