// The domain trees kept in step with the instances: membership, the dirty and
// test lists, moves, removal, rebuilds and boxes that cannot be indexed.
#include <cmath>
#include <limits>
#include <vector>

#include "runtime/collision/CollisionCommands.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/Exception.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/FakeSprites.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

class Trees : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        gamedata::ObjectRecord solid = Obj("Wall");
        solid.solid = true;
        gamedata::ObjectRecord plain = Obj("Cloud");
        Load({solid, plain, Obj("Hitter")});
        Object_Data(2)->m_Flags |= OBJECT_COLLISION;  // has a collision event
        Run_Room = new CRoom();
        sprite = sprites.Add(16, 16, 0, 0);
    }
    void TearDown() override {
        g_fast_collision_add_all_objects = false;
        CleanCollisions();
        WorldTest::TearDown();
    }
    CInstance* Make(float x, float y, int object) {
        CInstance* inst = Run_Room->AddInstance(x, y, object);
        inst->SetSpriteIndex(sprite);
        inst->Compute_BoundingBox(true);
        return inst;
    }
    // The instances whose entries overlap the rectangle.
    static std::vector<CInstance*> Under(float x0, float y0, float x1, float y1, int domain = 0) {
        CollisionRTree* tree = GetCollisionTreeForDomain(domain);
        std::vector<CInstance*> found;
        const RTreeRect r{{x0, y0}, {x1, y1}};
        int count = 0;
        tree->Search(
            tree->m_root, &r, count,
            [](CInstance* i, void* c) {
                static_cast<std::vector<CInstance*>*>(c)->push_back(i);
                return true;
            },
            &found);
        return found;
    }
    FakeSprites sprites;
    int sprite = -1;
};

TEST_F(Trees, OnlyInstancesTakingPartInCollisionsEnterTheTree) {
    CInstance* wall = Make(0, 0, 0);
    CInstance* cloud = Make(50, 0, 1);
    CInstance* hitter = Make(100, 0, 2);
    EXPECT_TRUE(CollisionTree_Contains(wall));
    EXPECT_FALSE(CollisionTree_Contains(cloud));  // not solid, no collision events
    EXPECT_FALSE(cloud->m_InstFlags & INSTANCE_IN_TREE);
    EXPECT_TRUE(CollisionTree_Contains(hitter));
    EXPECT_EQ(CollisionTree_Count(0), 2);
    // The test list holds only instances whose object has collision events.
    const std::vector<CInstance*> test = CollisionTestList();
    ASSERT_EQ(test.size(), 1u);
    EXPECT_EQ(test[0], hitter);
}

TEST_F(Trees, MarkingAgainMovesAnInstanceToTheHeadOnce) {
    CInstance* a = Make(0, 0, 0);
    CInstance* b = Make(50, 0, 0);
    CInstance* cloud = Make(50, 0, 1);
    UpdateTree();
    EXPECT_TRUE(CollisionDirtyList().empty());
    CollisionMarkDirty(a);
    CollisionMarkDirty(b);
    CollisionMarkDirty(a);
    CollisionMarkDirty(cloud);  // takes no part: not listed
    EXPECT_EQ(CollisionDirtyList(), (std::vector<CInstance*>{a, b}));
    CollisionRemove(a);
    EXPECT_EQ(CollisionDirtyList(), (std::vector<CInstance*>{b}));
    EXPECT_FALSE(CollisionTree_Contains(a));
}

TEST_F(Trees, UpdateTreeMovesEntriesOfMovedInstances) {
    CInstance* a = Make(0, 0, 0);
    a->SetPosition(500, 500);
    EXPECT_EQ(Under(0, 0, 10, 10).size(), 1u);  // not yet moved
    UpdateTree();
    EXPECT_TRUE(Under(0, 0, 10, 10).empty());
    EXPECT_EQ(Under(505, 505, 506, 506), (std::vector<CInstance*>{a}));
    EXPECT_TRUE(CollisionDirtyList().empty());
    EXPECT_EQ(GetCollisionTreeForDomain(0)->Check(), "");
}

TEST_F(Trees, AnEntryWhoseBoxChangedBehindTheTreesBackIsStillRemoved) {
    std::vector<CInstance*> all;
    for (int i = 0; i < 40; ++i) all.push_back(Make(i * 30.0f, 0, 0));
    CInstance* a = all[5];
    a->i_x = 5000;  // moved without the setter: the box no longer matches the entry
    a->Compute_BoundingBox(false);
    CollisionRemove(a);
    EXPECT_FALSE(CollisionTree_Contains(a));
    EXPECT_EQ(CollisionTree_Count(0), 39);
    EXPECT_EQ(GetCollisionTreeForDomain(0)->Check(), "");
}

TEST_F(Trees, ALockedTreeKeepsItsEntries) {
    CInstance* a = Make(0, 0, 0);
    GetCollisionTreeForDomain(0)->m_locked = true;
    a->SetPosition(300, 300);
    a->Compute_BoundingBox(true);
    GetCollisionTreeForDomain(0)->m_locked = false;
    EXPECT_EQ(Under(0, 0, 10, 10), (std::vector<CInstance*>{a}));
}

TEST_F(Trees, ANonFiniteBoxNeverEntersATree) {
    CInstance* wall = Run_Room->AddInstance(0, 0, 0);
    wall->SetSpriteIndex(sprite);
    wall->SetImageScaleY(std::numeric_limits<float>::infinity());
    EXPECT_THROW(wall->Compute_BoundingBox(true), ZVKTLException);
    EXPECT_FALSE(CollisionTree_Contains(wall));
    // Nor through a lazy fill after a script caught the error: the box is
    // no longer out of date, so the fill takes it as it stands.
    CInstance* cloud = Run_Room->AddInstance(0, 0, 1);
    cloud->SetSpriteIndex(sprite);
    cloud->SetImageScaleX(std::numeric_limits<float>::quiet_NaN());
    EXPECT_THROW(cloud->Compute_BoundingBox(true), ZVKTLException);
    ASSERT_FALSE(cloud->m_InstFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_EQ(ShouldUseFastCollision(1, nullptr), 1);
    EXPECT_FALSE(CollisionTree_Contains(cloud));
    EXPECT_EQ(ShouldUseFastCollision(-3, nullptr), 1);
    EXPECT_FALSE(CollisionTree_Contains(cloud));
    EXPECT_EQ(GetCollisionTreeForDomain(0)->Check(), "");
}

TEST_F(Trees, RebuildEntersTheRoomsInstancesAgain) {
    CInstance* a = Make(0, 0, 0);
    CInstance* b = Make(40, 0, 2);
    Make(80, 0, 1);
    RebuildTree(false);
    EXPECT_EQ(CollisionTree_Count(0), 2);
    EXPECT_TRUE(CollisionTree_Contains(a));
    EXPECT_TRUE(CollisionTree_Contains(b));
    CleanCollisions();
    EXPECT_EQ(CollisionTree_Count(0), 0);
    EXPECT_TRUE(CollisionDirtyList().empty());
    EXPECT_TRUE(CollisionTestList().empty());
    // The flag can outlive the entry; the next removal clears it.
    EXPECT_TRUE(a->m_InstFlags & INSTANCE_IN_TREE);
    CollisionRemove(a);
    EXPECT_FALSE(a->m_InstFlags & INSTANCE_IN_TREE);
}

TEST_F(Trees, DomainsHaveTreesOfTheirOwn) {
    CInstance* a = Make(0, 0, 0);
    CInstance* ui = Run_Room->AddInstance(0, 0, 0);
    ui->m_InstFlags |= INSTANCE_UI_GUI;
    ui->SetSpriteIndex(sprite);
    ui->Compute_BoundingBox(true);
    EXPECT_EQ(Under(0, 0, 5, 5, 0), (std::vector<CInstance*>{a}));
    EXPECT_EQ(Under(0, 0, 5, 5, 2), (std::vector<CInstance*>{ui}));
    EXPECT_TRUE(Under(0, 0, 5, 5, 1).empty());
    // An instance that changed domain after it entered is still taken out.
    ui->m_InstFlags &= ~INSTANCE_UI_GUI;
    CollisionRemove(ui);
    EXPECT_TRUE(Under(0, 0, 5, 5, 2).empty());
}

}  // namespace
