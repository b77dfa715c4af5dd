// Skeletal sprites through the skeleton interface: a fake skeleton stands in
// for the posed skeleton of a skeletal sprite.
#include <vector>

#include "runtime/collision/CollisionTree.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteCollision.h"
#include "tests/runtime/world/FakeSprites.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

// Poses answer from fixed values; calls are counted.
class FakeSkeleton : public CSkeletonInstance {
public:
    // The data pointer is merely stored and handed back. Clones pass through here too, so s_made
    // counts them as well.
    explicit FakeSkeleton(const void* data) : m_data(data) { ++s_made; }
    // s_made minus s_deleted is the number of fakes still alive, which the tests use to find leaks
    // and missing copies.
    ~FakeSkeleton() override { ++s_deleted; }
    const void* SkeletonData() const override { return m_data; }
    // The copy has the same data and time but is an object of its own, which the caller must
    // delete.
    CSkeletonInstance* Clone() override {
        auto* copy = new FakeSkeleton(m_data);
        copy->m_time = m_time;
        return copy;
    }
    float AnimationTime() const override { return m_time; }
    void SetAnimationTime(float time) override { m_time = time; }
    // The length is shared by all fakes, so a test can change it while an instance already holds
    // its skeleton.
    float FrameCount(int) override { return s_frames; }
    // The box is 10 wide and 20 high and stands on the position: at (100, 100) it runs from (95,
    // 80) to (105, 100). On failure the box is left unwritten.
    bool ComputeBoundingBox(SBBox* box, float frame, float x, float y, float, float, float) override {
        s_lastFrame = frame;
        if (!s_boxOk) return false;
        *box = SBBox{x - 5, y - 20, x + 5, y};
        return true;
    }
    // The answer tells whether the pose changed; the test sets it instead of having anything
    // posed.
    bool SetAnimationTransform(float, float, float, float, CInstance*, int) override { return s_poseChanges; }
    // The count shows whether a query got as far as the skeleton or was settled by the box before.
    bool PointCollision(float, float x, float, float, float, float, float px, float) override {
        ++s_pointTests;
        return px < x;  // only the left half is "bone"
    }
    // Hits everywhere, as the ellipse, line and sprite tests below do.
    bool RectangleCollision(float, float, float, float, float, float, float, float, float, float) override {
        return true;
    }
    bool EllipseCollision(float, float, float, float, float, float, float, float, float, float) override {
        return true;
    }
    bool LineCollision(float, float, float, float, float, float, float, float, float, float) override { return true; }
    bool SkeletonCollision(float, float, float, float, float, float, CSkeletonInstance*, float, float, float, float,
                           float, float) override {
        return s_skeletonsMeet;
    }
    bool SpriteCollision(float, float, float, float, float, float, int, const SBBox*, int, float, float, float, float,
                         float) override {
        return true;
    }

    // These values outlive a test. SetUp resets those that later tests rely on; s_skeletonsMeet is
    // not among them, so a test that needs it sets it first.
    static inline int s_made = 0, s_deleted = 0, s_pointTests = 0;
    static inline float s_frames = 30, s_lastFrame = -1;
    static inline bool s_boxOk = true, s_poseChanges = false, s_skeletonsMeet = false;

private:
    const void* m_data;
    float m_time = 0;
};

int g_skeletonData;  // its address identifies the skeleton data

class Skeletons : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        gamedata::ObjectRecord o = Obj("Dancer");
        o.solid = true;
        Load({o});
        Run_Room = new CRoom();
        FakeSkeleton::s_made = FakeSkeleton::s_deleted = FakeSkeleton::s_pointTests = 0;
        FakeSkeleton::s_frames = 30;
        FakeSkeleton::s_boxOk = true;
        FakeSkeleton::s_poseChanges = false;
        // Size 10 by 20 with the origin at (5, 20) gives the same box as the fake skeleton, so a
        // skeletal mask covers the same area with or without a skeleton.
        skeletal = sprites.Add(10, 20, 5, 20, COLLISION_KIND_SKELETON);
        FakeSprites::s_shapes[skeletal].type = SPRITE_TYPE_SKELETAL;
        FakeSprites::s_shapes[skeletal].skeletonData = &g_skeletonData;
        plain = sprites.Add(4, 4, 0, 0);
        // The hook that turns a skeletal sprite into a skeleton. It reads the shape through a
        // static member and so needs nothing from the fixture.
        g_SpriteCollision.newSkeleton = [](int sprite) -> CSkeletonInstance* {
            return new FakeSkeleton(FakeSprites::s_shapes[sprite].skeletonData);
        };
    }
    // AddInstance comes first because the sprite is set on a finished instance; for a skeletal
    // sprite, SetSpriteIndex is also what makes the skeleton.
    CInstance* Make(float x, float y, int sprite) {
        CInstance* inst = Run_Room->AddInstance(x, y, 0);
        inst->SetSpriteIndex(sprite);
        return inst;
    }
    FakeSprites sprites;
    int skeletal = -1, plain = -1;
};

TEST_F(Skeletons, TheSkeletonGivesTheBoxAndTheFineTests) {
    CInstance* inst = Make(100, 100, skeletal);
    ASSERT_NE(inst->i_skeletonanim, nullptr);
    inst->Compute_BoundingBox(true);
    EXPECT_EQ(inst->i_bbox.left, 95.0f);
    EXPECT_EQ(inst->i_bbox.top, 80.0f);
    EXPECT_TRUE(inst->m_InstFlags & INSTANCE_PRECISE);
    EXPECT_TRUE(CollisionTree_Contains(inst));
    EXPECT_TRUE(inst->UseSkeletonCollision());
    EXPECT_TRUE(inst->Collision_Point(97, 90, true));
    EXPECT_FALSE(inst->Collision_Point(103, 90, true));  // in the box, not on a bone
    EXPECT_TRUE(inst->Collision_Point(103, 90, false));  // the box alone
    // Two, not three: the query without precision is answered by the box and does not reach the
    // skeleton.
    EXPECT_EQ(FakeSkeleton::s_pointTests, 2);
}

TEST_F(Skeletons, AFailedSkeletonBoxIsThePointAndLeavesTheTree) {
    CInstance* inst = Make(100, 100, skeletal);
    inst->Compute_BoundingBox(true);
    ASSERT_TRUE(CollisionTree_Contains(inst));
    FakeSkeleton::s_boxOk = false;
    // The move tells the results apart: a good box would now have its left edge at 295, the old
    // one had it at 95, and the bare point has 300 on every side.
    inst->SetPosition(300, 300);
    inst->Compute_BoundingBox(true);
    EXPECT_EQ(inst->i_bbox.left, 300.0f);
    EXPECT_EQ(inst->i_bbox.bottom, 300.0f);
    EXPECT_FALSE(inst->m_InstFlags & INSTANCE_PRECISE);
    // The tree update was cancelled: the entry stays under the old box.
    EXPECT_TRUE(CollisionTree_Contains(inst));
}

TEST_F(Skeletons, APoseChangeRecomputesTheBoxWhenAsked) {
    CInstance* inst = Make(100, 100, skeletal);
    inst->Compute_BoundingBox(true);
    inst->i_x = 200;  // behind the setters' back: only a pose change shows it
    // The pose is reported as unchanged, so the old box is kept, with left at 95, though x is
    // already 200.
    inst->Maybe_Compute_BoundingBox(true);
    EXPECT_EQ(inst->i_bbox.left, 95.0f);
    FakeSkeleton::s_poseChanges = true;
    inst->Maybe_Compute_BoundingBox(true);
    EXPECT_EQ(inst->i_bbox.left, 195.0f);
}

TEST_F(Skeletons, ALongerAnimationScalesTheImageIndex) {
    CInstance* inst = Make(0, 0, skeletal);
    // Index 10 of 30 frames becomes 10 * 60 / 30 = 20 when the animation grows to 60, and the time
    // is scaled alike, from 1.5 to 3. The first GetImageIndex must come before the change, as it
    // notes the old length.
    inst->i_imageindex = 10;
    EXPECT_EQ(inst->GetImageIndex(), 10.0f);  // remembers 30 frames
    FakeSkeleton::s_frames = 60;
    inst->i_skeletonanim->SetAnimationTime(1.5f);
    EXPECT_EQ(inst->GetImageIndex(), 20.0f);
    EXPECT_EQ(inst->i_skeletonanim->AnimationTime(), 3.0f);
    EXPECT_EQ(inst->GetImageNumber(), 60.0f);
}

TEST_F(Skeletons, ChangingToAPlainSpriteDropsTheSkeleton) {
    CInstance* inst = Make(0, 0, skeletal);
    inst->i_imageindex = 3;
    ASSERT_EQ(FakeSkeleton::s_made, 1);
    inst->SetSpriteIndex(plain);
    EXPECT_EQ(inst->i_skeletonanim, nullptr);
    EXPECT_EQ(FakeSkeleton::s_deleted, 1);
    EXPECT_EQ(inst->i_imageindex, 0.0f);  // beyond the one frame of the new sprite
    EXPECT_FALSE(inst->UseSkeletonCollision());
    // A skeletal mask gets a skeleton of its own.
    inst->Set_MaskIndex(skeletal);
    inst->Compute_BoundingBox(true);
    EXPECT_NE(inst->i_maskskeleton, nullptr);
    EXPECT_TRUE(inst->UseSkeletonCollision());
    // Taking the mask away must free its skeleton as well, so at the end as many were deleted as
    // made.
    inst->Set_MaskIndex(-1);
    inst->Compute_BoundingBox(true);
    EXPECT_EQ(inst->i_maskskeleton, nullptr);
    EXPECT_EQ(FakeSkeleton::s_made, FakeSkeleton::s_deleted);
}

TEST_F(Skeletons, ACopyGoesOnWithCopiesOfItsSourcesSkeletons) {
    CInstance* source = Make(0, 0, skeletal);
    source->i_skeletonanim->SetAnimationTime(2.5f);
    // The source now holds two skeletons, one for its sprite and one for its mask, and the copy
    // needs its own of each.
    source->Set_MaskIndex(skeletal);
    source->Compute_BoundingBox(true);
    ASSERT_NE(source->i_maskskeleton, nullptr);
    CInstance* copy = Make(0, 0, plain);
    // Kept aside so that the copy can be given its own id again after each Assign.
    const int id = copy->i_id;
    copy->Assign(source, false);
    copy->i_id = id;  // as instance_copy gives it its own id
    ASSERT_NE(copy->i_skeletonanim, nullptr);
    EXPECT_NE(copy->i_skeletonanim, source->i_skeletonanim);  // its own state, not a shared one
    EXPECT_EQ(copy->i_skeletonanim->AnimationTime(), 2.5f);
    ASSERT_NE(copy->i_maskskeleton, nullptr);
    EXPECT_NE(copy->i_maskskeleton, source->i_maskskeleton);
    // The source's states go on their own way.
    source->i_skeletonanim->SetAnimationTime(9.0f);
    EXPECT_EQ(copy->i_skeletonanim->AnimationTime(), 2.5f);
    // A source without skeletons leaves the copy without any.
    CInstance* bare = Make(0, 0, plain);
    copy->Assign(bare, false);
    copy->i_id = id;
    EXPECT_EQ(copy->i_skeletonanim, nullptr);
    EXPECT_EQ(copy->i_maskskeleton, nullptr);
    // Taking over a source without skeletons must delete both of the copy's clones, or four would
    // still be alive here.
    EXPECT_EQ(FakeSkeleton::s_made - FakeSkeleton::s_deleted, 2);  // the source's two
}

TEST_F(Skeletons, TwoSkeletonsMeetAsTheirSkeletonsSay) {
    CInstance* a = Make(100, 100, skeletal);
    // Its box spans 97 to 107 and overlaps the 95 to 105 of the first, so the answer is left to
    // the skeletons.
    CInstance* b = Make(102, 100, skeletal);
    FakeSkeleton::s_skeletonsMeet = false;
    EXPECT_FALSE(a->Collision_Instance(b, true));
    FakeSkeleton::s_skeletonsMeet = true;
    EXPECT_TRUE(a->Collision_Instance(b, true));
    // Its box starts at 295. The skeletons would still say yes, so the refusal comes from the
    // boxes.
    CInstance* far = Make(300, 100, skeletal);
    EXPECT_FALSE(a->Collision_Instance(far, true));  // the boxes are apart
}

TEST_F(Skeletons, ASkeletonMaskWithoutASkeletonMeetsByItsBox) {
    // The skeletal sprite's data could not be made into a skeleton.
    g_SpriteCollision.newSkeleton = [](int) -> CSkeletonInstance* { return nullptr; };
    CInstance* masked = Make(100, 100, plain);
    masked->Set_MaskIndex(skeletal);
    ASSERT_TRUE(masked->UseSkeletonCollision());
    // UseSkeletonCollision goes by the kind of mask and can be true while there is no skeleton, so
    // the pointer has to be checked before it is used.
    ASSERT_EQ(masked->GetCollisionSkeleton(), nullptr);
    struct Case {
        float x, y;
        bool meets;
    };
    // The mask box is 95 to 105 by 80 to 100. The 4 by 4 sprite at (104, 95) overlaps it, the one
    // at x 120 lies to its right and the one at y 130 below it.
    for (const Case c : {Case{104, 95, true}, Case{120, 95, false}, Case{100, 130, false}}) {
        CInstance* other = Make(c.x, c.y, plain);
        EXPECT_EQ(masked->Collision_Instance(other, true), c.meets) << c.x << ", " << c.y;
        // Asked from the other side, the answer must be the same, whichever of the two has the
        // skeletal mask.
        EXPECT_EQ(other->Collision_Instance(masked, true), c.meets) << c.x << ", " << c.y;
    }
}

}  // namespace
