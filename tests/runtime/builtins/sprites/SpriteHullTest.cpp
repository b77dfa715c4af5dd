// The convex outline of a frame's opaque pixels: the pivot and point order,
// straight runs dropped, the reduction by merging the shortest edges, and
// frames or boxes that reach outside the bitmap.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "runtime/builtins/sprites/SpriteHullFunctions.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "tests/runtime/sprites/SpriteFixture.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using builtincall::Call;
using builtincall::ErrorOf;

std::vector<std::pair<int, int>> Block(int x0, int y0, int x1, int y1) {
    std::vector<std::pair<int, int>> px;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) px.push_back({x, y});
    return px;
}

class SpriteHull : public builtincall::BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        Sprite_Init();
    }
    void TearDown() override {
        Sprite_Init();
        BuiltinCallTest::TearDown();
    }
    // A one-frame w x h bitmap sprite with the given opaque pixels and a box
    // over the whole frame unless one is given.
    int AddSprite(int w, int h, const std::vector<std::pair<int, int>>& opaque, tagZVRECT box = {0, 0, -1, -1}) {
        auto* s = new CSprite();
        s->m_width = w;
        s->m_height = h;
        s->m_numFrames = 1;
        s->m_numBitmaps = 1;
        s->m_ppBitmaps = new CBitmap32* [1] { MakeBitmap(w, h, opaque) };
        s->m_bbox = box.right < 0 ? tagZVRECT{0, 0, float(w - 1), float(h - 1)} : box;
        return Sprite_Add(s, "spr_hull");
    }
    // The script result as numbers.
    std::vector<double> Hull(std::vector<RValue> args) {
        RValue r = Keep(Call(F_SpriteGetConvexHull, std::move(args)));
        std::vector<double> out;
        if (KIND_OF(&r) != KIND_ARRAY) return {-999};
        for (int i = 0; i < r.pRefArray->m_length; ++i) out.push_back(r.pRefArray->m_items[i].val);
        return out;
    }
};

TEST_F(SpriteHull, RectangleGivesItsFourCornersStartingAtTheLowestRowsRightmostPixel) {
    const int s = AddSprite(10, 8, Block(2, 1, 6, 5));
    const std::vector<HullPt> hull = GenConvHull(s, -1, 0);
    ASSERT_EQ(hull.size(), 4u);
    EXPECT_EQ(hull[0].x, 6);
    EXPECT_EQ(hull[0].y, 5);
    std::vector<std::pair<float, float>> corners;
    for (const HullPt& p : hull) corners.push_back({p.x, p.y});
    EXPECT_EQ(corners, (std::vector<std::pair<float, float>>{{6, 5}, {6, 1}, {2, 1}, {2, 5}}));
    // The script form flattens the same points.
    EXPECT_EQ(Hull({Num(s)}), (std::vector<double>{6, 5, 6, 1, 2, 1, 2, 5}));
}

TEST_F(SpriteHull, ConvexOutlineOfADiamondDropsInnerAndEdgePoints) {
    // A diamond of half-width 3 centred on (4, 4): its rows widen then narrow.
    std::vector<std::pair<int, int>> px;
    for (int y = 1; y <= 7; ++y) {
        const int half = 3 - std::abs(y - 4);
        for (int x = 4 - half; x <= 4 + half; ++x) px.push_back({x, y});
    }
    const int s = AddSprite(9, 9, px);
    const std::vector<double> hull = Hull({Num(s)});
    // Pivot first (the one pixel of the lowest row), then around.
    EXPECT_EQ(hull, (std::vector<double>{4, 7, 7, 4, 4, 1, 1, 4}));
}

TEST_F(SpriteHull, OnePixelGivesOnePointAndNoPixelNone) {
    EXPECT_EQ(Hull({Num(AddSprite(5, 5, {{3, 2}}))}), (std::vector<double>{3, 2}));
    EXPECT_TRUE(Hull({Num(AddSprite(5, 5, {}))}).empty());
}

TEST_F(SpriteHull, MaximumThreeOnASquareMergesTheFirstEdge) {
    const int s = AddSprite(8, 8, Block(1, 1, 5, 5));
    // Hull (5,5) (5,1) (1,1) (1,5): four edges of equal length.
    EXPECT_EQ(Hull({Num(s), Num(3)}), (std::vector<double>{5, 3, 1, 1, 1, 5}));
}

TEST_F(SpriteHull, MaximumZeroNegativeOrTooLargeLeavesTheHullWhole) {
    const int s = AddSprite(8, 8, Block(1, 1, 5, 5));
    const std::vector<double> whole{5, 5, 5, 1, 1, 1, 1, 5};
    for (double maximum : {0.0, -1.0, 4.0, 9.0}) EXPECT_EQ(Hull({Num(s), Num(maximum)}), whole) << maximum;
    EXPECT_EQ(Hull({Num(s), Undef(), Num(0)}), whole) << "undefined keeps the default";
}

TEST_F(SpriteHull, MergingTheClosingEdgeKeepsTheOtherLengthsInPlace) {
    // Hull (6,6) (6,0) (0,0) (0,5) (5,6): squared edges 36, 36, 25, 26 and
    // the closing edge 1, which goes first: (5,6) moves to (5.5,6) and (6,6)
    // goes. The next shortest is then (0,0)-(0,5) at 25; lengths left out
    // of step with the points would pick (0,5)-(5.5,6) instead.
    std::vector<std::pair<int, int>> px = Block(0, 0, 6, 5);
    px.push_back({5, 6});
    px.push_back({6, 6});
    const int s = AddSprite(8, 8, px);
    EXPECT_EQ(Hull({Num(s)}), (std::vector<double>{6, 6, 6, 0, 0, 0, 0, 5, 5, 6}));
    EXPECT_EQ(Hull({Num(s), Num(4)}), (std::vector<double>{6, 0, 0, 0, 0, 5, 5.5, 6}));
    EXPECT_EQ(Hull({Num(s), Num(3)}), (std::vector<double>{6, 0, 0, 2.5, 5.5, 6}));
}

TEST_F(SpriteHull, FrameOutsideTheSpriteAndABoxLargerThanTheBitmap) {
    const int s = AddSprite(4, 4, Block(0, 0, 3, 3));
    EXPECT_TRUE(Hull({Num(s), Num(-1), Num(1)}).empty());
    EXPECT_TRUE(Hull({Num(s), Num(-1), Num(-1)}).empty());
    EXPECT_TRUE(Hull({Num(99)}).empty()) << "no such sprite";
    // A box set by hand past the frame: only the bitmap's pixels are read.
    const int big = AddSprite(4, 4, Block(0, 0, 3, 3), tagZVRECT{-5, -5, 40, 40});
    EXPECT_EQ(Hull({Num(big)}), (std::vector<double>{3, 3, 3, 0, 0, 0, 0, 3}));
}

TEST_F(SpriteHull, ArgumentCountOutsideOneToThreeIsAnError) {
    const int s = AddSprite(4, 4, {{1, 1}});
    EXPECT_EQ(ErrorOf(F_SpriteGetConvexHull, {}), "sprite_get_convex_hull takes 1,2 or 3 parameters, called with 0\n");
    EXPECT_EQ(ErrorOf(F_SpriteGetConvexHull, {Num(s), Num(4), Num(0), Num(1)}),
              "sprite_get_convex_hull takes 1,2 or 3 parameters, called with 4\n");
}

TEST(HullHelpers, FindMinDistTakesTheFirstSmallest) {
    EXPECT_EQ(find_min_dist({}), 0);
    EXPECT_EQ(find_min_dist({7}), 0);
    EXPECT_EQ(find_min_dist({3, 1, 2, 1}), 1);
    EXPECT_EQ(anglebetween({0, 0, 0}, {1, 0, 0}, {1, 1, 0}), 1.0f);
    EXPECT_EQ(anglebetween({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), 0.0f);
}

}  // namespace
