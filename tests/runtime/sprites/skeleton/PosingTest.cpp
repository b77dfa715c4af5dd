// Posing the test skeleton: world transforms through keyed rotate, translate
// and scale at chosen times against values worked out by hand, curves, and
// the geometry of region and mesh attachments.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/runtime/sprites/skeleton/SkeletonFixture.h"

namespace {

constexpr float kTolerance = 1e-3f;
const float kHalfRoot2 = std::sqrt(0.5f);

struct BoneExpectation {
    const char* bone;
    float worldX, worldY, a, b, c, d;
};

struct PoseCase {
    float time;
    BoneExpectation bones[3];
};

// "swing": root moves x 0 -> 10 over 2 s, upper turns 0 -> 90 -> 0 from its
// setup 90, lower scales x 1 -> 2. With y down the root's y axis is flipped.
const PoseCase kSwing[] = {
    // Setup pose: upper points along -y (up on screen), lower continues it.
    {0, {{"root", 0, 0, 1, 0, 0, -1}, {"upper", 10, 0, 0, -1, -1, 0}, {"lower", 10, -20, 0, -1, -1, 0}}},
    // 0.5 s: root x 2.5, upper at 135 degrees, lower scaled x 1.25.
    {0.5f,
     {{"root", 2.5f, 0, 1, 0, 0, -1},
      {"upper", 12.5f, 0, -kHalfRoot2, -kHalfRoot2, -kHalfRoot2, kHalfRoot2},
      {"lower", 12.5f - 20 * kHalfRoot2, -20 * kHalfRoot2, -1.25f * kHalfRoot2, -kHalfRoot2, -1.25f * kHalfRoot2,
       kHalfRoot2}}},
    // 1 s: upper at 180 degrees, pointing along -x; lower scaled 1.5.
    {1, {{"root", 5, 0, 1, 0, 0, -1}, {"upper", 15, 0, -1, 0, 0, 1}, {"lower", -5, 0, -1.5f, 0, 0, 1}}},
};

TEST(SkeletonPose, WorldTransformsFollowTheAnimation) {
    for (const PoseCase& pose : kSwing) {
        SkeletonFixture f;
        f.PoseAt("swing", pose.time);
        for (const BoneExpectation& e : pose.bones) {
            SCOPED_TRACE(testing::Message() << "t=" << pose.time << " bone " << e.bone);
            const spBone* bone = f.Bone(e.bone);
            ASSERT_NE(bone, nullptr);
            EXPECT_NEAR(bone->worldX, e.worldX, kTolerance);
            EXPECT_NEAR(bone->worldY, e.worldY, kTolerance);
            EXPECT_NEAR(bone->a, e.a, kTolerance);
            EXPECT_NEAR(bone->b, e.b, kTolerance);
            EXPECT_NEAR(bone->c, e.c, kTolerance);
            EXPECT_NEAR(bone->d, e.d, kTolerance);
        }
    }
}

TEST(SkeletonPose, WorldRotationScaleAndLocalConversions) {
    SkeletonFixture f;
    f.PoseAt("swing", 0.5f);
    const spBone* lower = f.Bone("lower");
    EXPECT_NEAR(spBone_getWorldRotationX(lower), -135, kTolerance);
    EXPECT_NEAR(spBone_getWorldScaleX(lower), 1.25f, kTolerance);
    EXPECT_NEAR(spBone_getWorldScaleY(lower), 1, kTolerance);
    EXPECT_NEAR(lower->arotation, 0, kTolerance);
    EXPECT_NEAR(f.Bone("upper")->arotation, 135, kTolerance);

    // One unit along the lower bone lands 1.25 units further along its axis.
    float wx = 0, wy = 0;
    spBone_localToWorld(lower, 1, 0, &wx, &wy);
    EXPECT_NEAR(wx, lower->worldX - 1.25f * kHalfRoot2, kTolerance);
    EXPECT_NEAR(wy, lower->worldY - 1.25f * kHalfRoot2, kTolerance);
    float lx = 0, ly = 0;
    spBone_worldToLocal(lower, 3, -7, &lx, &ly);
    spBone_localToWorld(lower, lx, ly, &wx, &wy);
    EXPECT_NEAR(wx, 3, kTolerance);
    EXPECT_NEAR(wy, -7, kTolerance);
}

TEST(SkeletonPose, YUpKeepsTheAuthoredAxis) {
    SkeletonFixture f;
    spBone_setYDown(0);
    spSkeleton_updateWorldTransform(f.skeleton);
    EXPECT_NEAR(f.Bone("lower")->worldX, 10, kTolerance);
    EXPECT_NEAR(f.Bone("lower")->worldY, 20, kTolerance);
}

TEST(SkeletonPose, SkeletonScaleAndPositionMoveTheRoot) {
    SkeletonFixture f;
    f.skeleton->x = 100;
    f.skeleton->y = 50;
    f.skeleton->scaleX = 2;
    spSkeleton_updateWorldTransform(f.skeleton);
    // x scales by 2; the vertical upper bone keeps its length of 20.
    EXPECT_NEAR(f.Bone("upper")->worldX, 120, kTolerance);
    EXPECT_NEAR(f.Bone("lower")->worldX, 120, kTolerance);
    EXPECT_NEAR(f.Bone("lower")->worldY, 30, kTolerance);
}

// "ease": upper turns 0 -> 100 over 1 s on the bezier (0.2, 0, 0.2, 0.8);
// root x steps 0 -> 10 at 1 s. At the curve parameter 1/2 the bezier is at
// time fraction 0.375 (0.2 + 0.2) + 0.125 = 0.275 and value fraction
// 0.375 (0 + 0.8) + 0.125 = 0.425.
TEST(SkeletonPose, BezierAndSteppedCurves) {
    struct Case {
        float time, upperRotation, rootX;
    } cases[] = {
        {0.275f, 90 + 42.5f, 0},
        {0, 90, 0},
        {0.99f, -1, 0},  // the stepped key still holds just before the next
        {1, 190, 10},
        {1.5f, 190, 10},  // past the last key the last key holds
    };
    for (const Case& c : cases) {
        SkeletonFixture f;
        f.PoseAt("ease", c.time);
        SCOPED_TRACE(c.time);
        if (c.upperRotation >= 0) {
            EXPECT_NEAR(f.Bone("upper")->rotation, c.upperRotation, 0.01f);
        }
        EXPECT_NEAR(f.Bone("root")->x, c.rootX, kTolerance);
    }
}

TEST(SkeletonPose, BezierIsMonotonicAndEndsAtItsKeys) {
    SkeletonFixture f;
    const spAnimation* ease = spSkeletonData_findAnimation(f.data, "ease");
    ASSERT_NE(ease, nullptr);
    const spTimeline* rotate = ease->timelines[0];
    float last = 0;
    for (int i = 0; i <= 20; ++i) {
        const float value = spTimeline_getCurvePercent(rotate, 0, i / 20.0f);
        EXPECT_GE(value, last - 1e-6f);
        last = value;
    }
    EXPECT_FLOAT_EQ(spTimeline_getCurvePercent(rotate, 0, 0), 0);
    EXPECT_NEAR(spTimeline_getCurvePercent(rotate, 0, 1), 1, 1e-5f);
    EXPECT_NEAR(spTimeline_getCurvePercent(rotate, 0, 0.275f), 0.425f, 1e-4f);
}

TEST(SkeletonPose, RegionCornersAndUvs) {
    SkeletonFixture f;
    const spSlot* front = f.Slot("front");
    ASSERT_NE(front->attachment, nullptr);
    ASSERT_EQ(front->attachment->type, SP_ATTACHMENT_REGION);
    const auto* arm = reinterpret_cast<const spRegionAttachment*>(front->attachment);
    // The trimmed region (16 x 8 at offset 1, 2 of 18 x 12), moved x 2,
    // spans (-6, -4) to (10, 4) on the lower bone, which points up the screen.
    float corners[8];
    spRegionAttachment_computeWorldVertices(arm, front->bone, corners, 0, 2);
    const float expected[8] = {14, -14, 6, -14, 6, -30, 14, -30};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(corners[i], expected[i], kTolerance) << i;
    const float uvs[8] = {0.5f, 0.25f, 0.5f, 0, 0.75f, 0, 0.75f, 0.25f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(arm->uvs[i], uvs[i]) << i;
    EXPECT_EQ(static_cast<spAtlasRegion*>(arm->rendererObject)->page, f.atlas->pages);
}

TEST(SkeletonPose, MeshVerticesAndPageUvs) {
    SkeletonFixture f;
    spSlot* back = f.Slot("back");
    ASSERT_EQ(spSkeleton_setAttachment(f.skeleton, "back", "shape"), 1);
    const auto* mesh = reinterpret_cast<const spMeshAttachment*>(back->attachment);
    ASSERT_EQ(mesh->super.super.type, SP_ATTACHMENT_MESH);
    float world[8];
    spVertexAttachment_computeWorldVertices(&mesh->super, back, 0, mesh->super.worldVerticesLength, world, 0, 2);
    const float expected[8] = {-10, 10, 10, 10, 10, -10, -10, -10};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(world[i], expected[i], kTolerance) << i;
    // Region uvs 0..1 map onto the torso region: the left half of the first page.
    EXPECT_FLOAT_EQ(mesh->uvs[2], 0.5f);
    EXPECT_FLOAT_EQ(mesh->uvs[3], 0.5f);
    EXPECT_EQ(mesh->trianglesCount, 6);
    EXPECT_EQ(mesh->hullLength, 8);
}

TEST(SkeletonData, SlotsSkinsAndEventsAsRead) {
    SkeletonFixture f;
    const spSlotData* front = spSkeletonData_findSlot(f.data, "front");
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->blendMode, SP_BLEND_MODE_ADDITIVE);
    EXPECT_EQ(spSkeletonData_findSlot(f.data, "fx")->blendMode, SP_BLEND_MODE_SCREEN);
    EXPECT_EQ(spSkeletonData_findSlot(f.data, "back")->blendMode, SP_BLEND_MODE_NORMAL);
    EXPECT_FLOAT_EQ(front->color.g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(front->color.a, 192 / 255.0f);
    ASSERT_NE(front->darkColor, nullptr);
    EXPECT_FLOAT_EQ(front->darkColor->b, 48 / 255.0f);
    EXPECT_EQ(spSkeletonData_findSlot(f.data, "back")->darkColor, nullptr);
    EXPECT_EQ(f.data->defaultSkin, spSkeletonData_findSkin(f.data, "default"));
    EXPECT_STREQ(f.data->animations[0]->name, "swing");
    EXPECT_FLOAT_EQ(f.data->animations[0]->duration, 2);
    EXPECT_EQ(f.data->eventsCount, 1);
    // Setup attachments come from the default skin; the slot keeps its dark colour.
    EXPECT_STREQ(f.Slot("hit")->attachment->name, "hitbox");
    ASSERT_NE(f.Slot("front")->darkColor, nullptr);
    EXPECT_FLOAT_EQ(f.Slot("front")->darkColor->r, 16 / 255.0f);
}

TEST(SkeletonData, SkinsSwapAndCopy) {
    SkeletonFixture f;
    spSlot* back = f.Slot("back");
    spAttachment* plain = back->attachment;
    ASSERT_EQ(spSkeleton_setSkinByName(f.skeleton, "armoured"), 1);
    // The armoured skin's torso stands in for the default one; other slots
    // fall back on the default skin.
    EXPECT_NE(back->attachment, plain);
    EXPECT_STREQ(reinterpret_cast<spRegionAttachment*>(back->attachment)->path, "arm");
    EXPECT_EQ(spSkeleton_getAttachmentForSlotName(f.skeleton, "hit", "hitbox"), f.Slot("hit")->attachment);
    EXPECT_EQ(spSkeleton_setSkinByName(f.skeleton, "nosuch"), 0);

    spSkin* both = spSkin_create("both");
    spSkin_copySkin(both, f.data->defaultSkin);
    spSkin_copySkin(both, spSkeletonData_findSkin(f.data, "armoured"));
    // The later skin's attachment replaces the one of the same slot and name.
    EXPECT_EQ(spSkin_getAttachment(both, back->data->index, "torso"), back->attachment);
    EXPECT_NE(spSkin_getAttachment(both, back->data->index, "shape"), nullptr);
    // The copy shares the attachments and outlives nothing it does not own.
    spSkin_dispose(both);
    EXPECT_STREQ(back->attachment->name, "torso");
}

}  // namespace
