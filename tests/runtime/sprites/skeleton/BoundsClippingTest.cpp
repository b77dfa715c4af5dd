// Bounding polygons of a pose (containment, segments, their box) and
// clipping triangles against a convex polygon.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/runtime/sprites/skeleton/SkeletonFixture.h"

namespace {

// The fixture's hit box is an L: (0,0) (20,0) (20,10) (10,10) (10,20) (0,20)
// on the root, so with y down it covers y 0..-20 with the notch at x > 10,
// y < -10.
TEST(SkeletonBounds, ContainmentFollowsTheConcaveOutline) {
    SkeletonFixture f;
    spSkeletonBounds* bounds = spSkeletonBounds_create();
    // The last argument asks for the enclosing box too, which the minX to maxY checks and the box
    // test below read.
    spSkeletonBounds_update(bounds, f.skeleton, 1);
    ASSERT_EQ(bounds->count, 1);
    EXPECT_STREQ(bounds->boundingBoxes[0]->super.super.name, "hitbox");
    EXPECT_NEAR(bounds->minX, 0, 1e-4f);
    EXPECT_NEAR(bounds->minY, -20, 1e-4f);
    EXPECT_NEAR(bounds->maxX, 20, 1e-4f);
    EXPECT_NEAR(bounds->maxY, 0, 1e-4f);
    struct Case {
        float x, y;
        bool inside;
    } points[] = {{5, -15, true},  {15, -5, true}, {15, -15, false},
                  {25, -5, false}, {5, 5, false},  {9.9f, -19.9f, true}};
    for (const Case& p : points) {
        EXPECT_EQ(spSkeletonBounds_containsPoint(bounds, p.x, p.y) != nullptr, p.inside) << p.x << ", " << p.y;
    }
    // The notch lies inside the box but outside the polygon.
    EXPECT_TRUE(spSkeletonBounds_aabbContainsPoint(bounds, 15, -15));
    // At y = -15 the L ends at x = 10, so a segment from 15 to 30 misses it, while the next one,
    // from 5 to 15, crosses that edge. The third has both ends outside and runs right through.
    EXPECT_EQ(spSkeletonBounds_intersectsSegment(bounds, 15, -15, 30, -15), nullptr);
    EXPECT_NE(spSkeletonBounds_intersectsSegment(bounds, 5, -15, 15, -15), nullptr);
    EXPECT_NE(spSkeletonBounds_intersectsSegment(bounds, -5, -5, 30, -5), nullptr);
    EXPECT_EQ(spSkeletonBounds_getPolygon(bounds, bounds->boundingBoxes[0]), bounds->polygons[0]);
    spSkeletonBounds_dispose(bounds);
}

TEST(SkeletonBounds, FollowThePoseAndEmptySlots) {
    SkeletonFixture f;
    f.PoseAt("swing", 1);  // the root has moved 5 along x
    spSkeletonBounds* bounds = spSkeletonBounds_create();
    spSkeletonBounds_update(bounds, f.skeleton, 1);
    // With the root at 5 the lower arm of the L covers x 5 to 25, so 22 is now inside and 2 no
    // longer is.
    EXPECT_NE(spSkeletonBounds_containsPoint(bounds, 22, -5), nullptr);
    EXPECT_EQ(spSkeletonBounds_containsPoint(bounds, 2, -5), nullptr);
    EXPECT_NEAR(bounds->minX, 5, 1e-4f);
    // Empties the slot. The next update must drop the polygon found before, or the point at 22
    // would still hit.
    spSkeleton_setAttachment(f.skeleton, "hit", nullptr);
    spSkeletonBounds_update(bounds, f.skeleton, 1);
    EXPECT_EQ(bounds->count, 0);
    EXPECT_EQ(spSkeletonBounds_containsPoint(bounds, 22, -5), nullptr);
    spSkeletonBounds_dispose(bounds);
}

// Builds an unweighted clip polygon from x, y pairs; verticesCount counts floats, not points. The
// vertices are copied into runtime memory because disposing the attachment frees them. The caller
// disposes the attachment; with a null end no slot ends the clip.
spClippingAttachment* MakeClip(const std::vector<float>& vertices, spSlotData* end) {
    auto* clip = reinterpret_cast<spClippingAttachment*>(spAttachment_create(SP_ATTACHMENT_CLIPPING, "clip"));
    clip->super.vertices = static_cast<float*>(_spMalloc(vertices.size() * sizeof(float), __FILE__, __LINE__));
    std::memcpy(clip->super.vertices, vertices.data(), vertices.size() * sizeof(float));
    clip->super.verticesCount = clip->super.worldVerticesLength = static_cast<int>(vertices.size());
    clip->endSlot = end;
    return clip;
}

// Sums half the cross product of two edges of each triangle: positive when counterclockwise with y
// up, negative when clockwise. For (1,1) (4,1) (1,4) it is (3 * 3 - 0 * 0) / 2 = 4.5. Indices
// count points, hence the factor 2 into the x, y pairs.
float SignedArea(const spSkeletonClipping* clipper) {
    const float* v = clipper->clippedVertices->items;
    float area = 0;
    for (int t = 0; t + 2 < clipper->clippedTriangles->size; t += 3) {
        const unsigned short* k = clipper->clippedTriangles->items + t;
        const float* a = v + 2 * k[0];
        const float* b = v + 2 * k[1];
        const float* c = v + 2 * k[2];
        area += ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
    }
    return area;
}

struct ClipFixture : SkeletonFixture {
    spSkeletonClipping* clipper = spSkeletonClipping_create();
    ClipFixture() {
        // With y up the root's axes are not flipped, so polygon coordinates equal world
        // coordinates and can be compared with the triangles directly. The transforms must be
        // updated afterwards, as they were worked out with the earlier setting.
        spBone_setYDown(0);
        spSkeleton_updateWorldTransform(skeleton);
    }
    ~ClipFixture() { spSkeletonClipping_dispose(clipper); }
    void Clip(std::vector<float> triangle) {
        // uvs are the positions over 16, so a clipped point's uv must be too.
        std::vector<float> uvs;
        for (float value : triangle) uvs.push_back(value / 16);
        const unsigned short indices[3] = {0, 1, 2};
        // The 6 counts floats, the 3 counts indices, and the 2 is the stride from one vertex to
        // the next.
        spSkeletonClipping_clipTriangles(clipper, triangle.data(), 6, indices, 3, uvs.data(), 2);
    }
};

TEST(SkeletonClipping, TriangleAgainstASquare) {
    for (bool clockwise : {false, true}) {
        ClipFixture f;
        std::vector<float> square = {0, 0, 10, 0, 10, 10, 0, 10};
        // The same square wound the other way; the results below must not depend on the clip
        // polygon's winding.
        if (clockwise) square = {0, 0, 0, 10, 10, 10, 10, 0};
        spClippingAttachment* clip = MakeClip(square, f.Slot("fx")->data);
        ASSERT_EQ(spSkeletonClipping_clipStart(f.clipper, f.Slot("back"), clip), 1);
        EXPECT_TRUE(spSkeletonClipping_isClipping(f.clipper));
        // x + y <= 16 cuts the corner (10,10) off the square: 100 - 4 * 4 / 2.
        f.Clip({0, 0, 16, 0, 0, 16});
        EXPECT_NEAR(SignedArea(f.clipper), 92, 1e-3f);
        const spFloatArray* v = f.clipper->clippedVertices;
        EXPECT_EQ(v->size, 10);  // (0,0) (10,0) (10,6) (6,10) (0,10)
        for (int i = 0; i < v->size; i += 2) {
            EXPECT_GE(v->items[i], -1e-4f);
            EXPECT_LE(v->items[i], 10 + 1e-4f);
            EXPECT_GE(v->items[i + 1], -1e-4f);
            EXPECT_LE(v->items[i + 1], 10 + 1e-4f);
            // For example the cut point (10,6) must carry the uv (0.625, 0.375), which shows that
            // uvs are interpolated along the cut edge.
            EXPECT_NEAR(f.clipper->clippedUVs->items[i], v->items[i] / 16, 1e-5f);
            EXPECT_NEAR(f.clipper->clippedUVs->items[i + 1], v->items[i + 1] / 16, 1e-5f);
        }
        // A clockwise triangle stays clockwise.
        f.Clip({0, 0, 0, 16, 16, 0});
        EXPECT_NEAR(SignedArea(f.clipper), -92, 1e-3f);
        // Wholly outside: nothing; wholly inside: itself.
        f.Clip({20, 20, 30, 20, 20, 30});
        EXPECT_EQ(f.clipper->clippedTriangles->size, 0);
        f.Clip({1, 1, 4, 1, 1, 4});
        EXPECT_EQ(f.clipper->clippedTriangles->size, 3);
        EXPECT_NEAR(SignedArea(f.clipper), 4.5f, 1e-4f);
        // Clipping ends at the end slot only.
        spSkeletonClipping_clipEnd(f.clipper, f.Slot("front"));
        EXPECT_TRUE(spSkeletonClipping_isClipping(f.clipper));
        spSkeletonClipping_clipEnd(f.clipper, f.Slot("fx"));
        EXPECT_FALSE(spSkeletonClipping_isClipping(f.clipper));
        // Disposed after clipping has ended, so the clipper is no longer working with this
        // attachment.
        spAttachment_dispose(&clip->super.super);
    }
}

TEST(SkeletonClipping, RefusesConcaveAndDegeneratePolygons) {
    ClipFixture f;
    // An L with its inner corner at (10,10). The second polygon has three points on one line and
    // so no area. Both starts return 0 and leave clipping off.
    spClippingAttachment* concave = MakeClip({0, 0, 20, 0, 20, 10, 10, 10, 10, 20, 0, 20}, nullptr);
    spClippingAttachment* line = MakeClip({0, 0, 5, 5, 10, 10}, nullptr);
    EXPECT_EQ(spSkeletonClipping_clipStart(f.clipper, f.Slot("back"), concave), 0);
    EXPECT_EQ(spSkeletonClipping_clipStart(f.clipper, f.Slot("back"), line), 0);
    EXPECT_FALSE(spSkeletonClipping_isClipping(f.clipper));
    // Ending without a clip in progress must be harmless, since a refused start leaves nothing to
    // end.
    spSkeletonClipping_clipEnd2(f.clipper);
    spAttachment_dispose(&concave->super.super);
    spAttachment_dispose(&line->super.super);
}

}  // namespace
