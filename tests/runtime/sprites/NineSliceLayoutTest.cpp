// Nine-slice layout: how one axis splits at each drawn size, how tiled
// parts repeat, mirror, show once or hide, clipping to a trimmed image, and
// borders that leave no centre.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/sprites/NineSlice.h"
#include "runtime/sprites/Sprite.h"

namespace {

TEST(NineSliceLayout, AxisSplitsAtEachDrawnSize) {
    struct Case {
        float size, nearB, farB, target;
        NineSliceSpan want[3];
    };
    const Case cases[] = {
        // Wider than the frame: the borders keep their size, the centre stretches 16 -> 68.
        {48, 16, 16, 100, {{0, 16, 0, 16}, {16, 32, 16, 84}, {32, 48, 84, 100}}},
        // Between one and both borders: the far region shows the first 8 pixels of its border.
        {48, 16, 16, 24, {{0, 16, 0, 16}, {16, 32, 16, 16}, {32, 40, 16, 24}}},
        // Narrower than the near border: only its first 10 pixels.
        {48, 16, 16, 10, {{0, 10, 0, 10}, {16, 16, 10, 10}, {32, 32, 10, 10}}},
        // A flipped target lays out by its size.
        {48, 16, 16, -100, {{0, 16, 0, 16}, {16, 32, 16, 84}, {32, 48, 84, 100}}},
        // Borders that overlap leave an empty centre source: nothing to stretch.
        {48, 30, 30, 100, {{0, 30, 0, 30}, {30, 30, 30, 70}, {18, 48, 70, 100}}},
        // Negative borders count as none.
        {48, -5, 16, 100, {{0, 0, 0, 0}, {0, 32, 0, 84}, {32, 48, 84, 100}}},
    };
    for (const Case& c : cases) {
        NineSliceSpan got[3];
        NineSlice_Axis(c.size, c.nearB, c.farB, c.target, got);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message()
                         << "target " << c.target << " borders " << c.nearB << "/" << c.farB << " region " << i);
            EXPECT_FLOAT_EQ(got[i].srcStart, c.want[i].srcStart);
            EXPECT_FLOAT_EQ(got[i].srcEnd, c.want[i].srcEnd);
            EXPECT_FLOAT_EQ(got[i].dstStart, c.want[i].dstStart);
            EXPECT_FLOAT_EQ(got[i].dstEnd, c.want[i].dstEnd);
        }
    }
}

// The quads of the middle row's centre column (drawn between the borders).
std::vector<NineSliceQuad> Centre(const std::vector<NineSliceQuad>& quads, float x0, float x1) {
    std::vector<NineSliceQuad> out;
    for (const NineSliceQuad& q : quads)
        if (q.y0 == 16 && q.x0 >= x0 && q.x1 <= x1) out.push_back(q);
    return out;
}

TEST(NineSliceLayout, CentreModesRepeatMirrorShowOnceOrHide) {
    CNineSliceData d;
    d.left = d.top = d.right = d.bottom = 16;
    const NineSliceTrim whole{0, 0, 48, 48};
    std::vector<NineSliceQuad> quads;
    struct Want {
        float x0, x1, u0, u1;
    };
    struct Case {
        int mode;
        std::vector<Want> centre;
    };
    // Drawn 72 wide: a 40-pixel centre of a 16-pixel source.
    const Case cases[] = {
        {NINESLICE_REPEAT, {{16, 32, 16, 32}, {32, 48, 16, 32}, {48, 56, 16, 24}}},
        {NINESLICE_MIRROR, {{16, 32, 16, 32}, {32, 48, 32, 16}, {48, 56, 16, 24}}},
        {NINESLICE_BLANK, {{16, 32, 16, 32}}},
        {7, {{16, 32, 16, 32}}},  // an unknown mode shows one copy
        {NINESLICE_HIDE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        d.tilemode[4] = c.mode;
        NineSlice_Layout(d, 48, 48, 72, 48, whole, &quads);
        const auto got = Centre(quads, 16, 56);
        ASSERT_EQ(got.size(), c.centre.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].x0, c.centre[i].x0);
            EXPECT_FLOAT_EQ(got[i].x1, c.centre[i].x1);
            EXPECT_FLOAT_EQ(got[i].u0, c.centre[i].u0);
            EXPECT_FLOAT_EQ(got[i].u1, c.centre[i].u1);
            EXPECT_FLOAT_EQ(got[i].v0, 16);
            EXPECT_FLOAT_EQ(got[i].v1, 32);
        }
        // The right border follows the centre whatever its mode.
        bool right = false;
        for (const NineSliceQuad& q : quads) right |= q.y0 == 16 && q.x0 == 56 && q.x1 == 72 && q.u0 == 32;
        EXPECT_TRUE(right);
    }
}

TEST(NineSliceLayout, HiddenEdgesAndEmptyCentresLeaveGaps) {
    CNineSliceData d;
    d.left = d.top = d.right = d.bottom = 16;
    d.tilemode[0] = NINESLICE_HIDE;  // the left edge
    std::vector<NineSliceQuad> quads;
    NineSlice_Layout(d, 48, 48, 100, 100, {0, 0, 48, 48}, &quads);
    EXPECT_EQ(quads.size(), 8u);
    for (const NineSliceQuad& q : quads) EXPECT_FALSE(q.x0 == 0 && q.y0 == 16) << "the left edge is hidden";
    // Borders of 30 on a 48 frame: no centre column, and no centre row.
    CNineSliceData wide;
    wide.left = wide.right = wide.top = wide.bottom = 30;
    NineSlice_Layout(wide, 48, 48, 100, 100, {0, 0, 48, 48}, &quads);
    EXPECT_EQ(quads.size(), 4u);
    for (const NineSliceQuad& q : quads) {
        EXPECT_TRUE(q.x1 <= 30 || q.x0 >= 70) << q.x0 << ".." << q.x1;
        EXPECT_TRUE(q.y1 <= 30 || q.y0 >= 70) << q.y0 << ".." << q.y1;
    }
}

TEST(NineSliceLayout, TrimmedImagesClipStretchedAndTiledParts) {
    CNineSliceData d;
    d.left = d.right = 16;
    // The image covers columns 4..44 of the frame, every row.
    const NineSliceTrim trim{4, 0, 44, 48};
    std::vector<NineSliceQuad> quads;
    NineSlice_Layout(d, 48, 48, 100, 48, trim, &quads);
    ASSERT_EQ(quads.size(), 3u);
    // The left border starts 4 pixels in; the centre is whole; the right
    // border stops 4 pixels early.
    EXPECT_FLOAT_EQ(quads[0].x0, 4);
    EXPECT_FLOAT_EQ(quads[0].u0, 4);
    EXPECT_FLOAT_EQ(quads[1].x0, 16);
    EXPECT_FLOAT_EQ(quads[1].x1, 84);
    EXPECT_FLOAT_EQ(quads[2].x1, 96);
    EXPECT_FLOAT_EQ(quads[2].u1, 44);
    // A repeated centre whose source is trimmed on the left: each copy loses
    // its first pixels; a mirrored odd copy loses its last.
    d.left = d.right = 8;
    d.tilemode[4] = NINESLICE_MIRROR;
    const NineSliceTrim cut{12, 0, 48, 48};  // centre source is 8..40; 8..12 cut away
    NineSlice_Layout(d, 48, 48, 8 + 64 + 8, 48, cut, &quads);
    std::vector<NineSliceQuad> centre;
    for (const NineSliceQuad& q : quads)
        if (q.x0 >= 8 && q.x1 <= 72) centre.push_back(q);
    ASSERT_EQ(centre.size(), 2u);
    EXPECT_FLOAT_EQ(centre[0].x0, 12);  // 8 + 4 empty
    EXPECT_FLOAT_EQ(centre[0].x1, 40);
    EXPECT_FLOAT_EQ(centre[1].x0, 40);
    EXPECT_FLOAT_EQ(centre[1].x1, 68);  // its last 4 pixels empty
    EXPECT_FLOAT_EQ(centre[1].u0, 40);
    EXPECT_FLOAT_EQ(centre[1].u1, 12);
}

}  // namespace
