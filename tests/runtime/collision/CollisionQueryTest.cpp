// The collision and instance queries: the choice between tree and walk, the
// same answers both ways in a seeded room, and the place, free and count queries.
#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runtime/collision/CollisionCommands.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/FakeSprites.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

using Set = std::set<CInstance*>;

// Fixture for the queries. Object indices follow the Load order: 0 Thing, 1 Rock (solid), 2 Child,
// whose parent is Thing, 3 Empty. A query for 0 therefore has to return instances of 2 as well.
// ByWalk and ByTree run one query through either search, so that a test can compare the two
// answers.
class Queries : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        gamedata::ObjectRecord solid = Obj("Rock");
        solid.solid = true;
        Load({Obj("Thing"), solid, Obj("Child", 0), Obj("Empty")});
        Run_Room = new CRoom();
        square = sprites.Add(16, 16, 8, 8);
        rotated = sprites.Add(20, 10, 10, 5, COLLISION_KIND_ROTATED_RECT);
    }
    // The two globals outlive a test, so they are reset even where a test reset them itself. The
    // trees are emptied before the base fixture takes the world down.
    void TearDown() override {
        g_fast_collision_add_all_objects = false;
        g_enableManagedObjects = 0;
        CleanCollisions();
        WorldTest::TearDown();
    }
    CInstance* Make(float x, float y, int object, int sprite) {
        CInstance* inst = Run_Room->AddInstance(x, y, object);
        inst->SetSpriteIndex(sprite);
        return inst;
    }
    // A seeded room: instances of Thing (0) and of its child (2), some
    // scaled or turned, spread over 1000 x 1000.
    void Populate(int count) {
        // A fixed seed repeats the room from run to run, but the standard leaves the algorithm of
        // uniform_real_distribution to the library. Tests should compare two answers in this room,
        // not expect fixed positions.
        std::mt19937 rng(4242);
        std::uniform_real_distribution<float> pos(0, 1000), scale(0.5f, 3), angle(0, 360);
        // The remainders mix the properties: i = 12 is a scaled Thing with the rotated sprite, i =
        // 35 a turned Child with the square one. With 500 instances, 100 are Child and 400 are
        // Thing.
        for (int i = 0; i < count; ++i) {
            CInstance* inst = Make(pos(rng), pos(rng), i % 5 == 0 ? 2 : 0, i % 3 == 0 ? rotated : square);
            if (i % 4 == 0) inst->SetImageScaleX(scale(rng));
            if (i % 7 == 0) inst->SetImageAngle(angle(rng));
        }
    }
    // Forces the list walk for the object: a managed object is never searched by tree.
    template <typename Fn>
    Set ByWalk(int object, Fn query) {
        // The object must be a loaded object index, since Object_Data is dereferenced: -3 or an
        // instance id cannot be passed here.
        g_enableManagedObjects = 1;
        const uint32_t flags = Object_Data(object)->m_Flags;
        Object_Data(object)->m_Flags |= OBJECT_MANAGED;
        EXPECT_EQ(ShouldUseFastCollision(object, nullptr), 2);
        CollisionResultList list;
        query(&list);
        // The whole saved word goes back, so the object is no longer managed and a ByTree call
        // straight after may use the tree.
        Object_Data(object)->m_Flags = flags;
        g_enableManagedObjects = 0;
        return Set(list.begin(), list.end());
    }
    template <typename Fn>
    Set ByTree(int object, Fn query) {
        // This call does more than check the choice: the first one for an object also enters its
        // instances in the tree, which the query then searches.
        EXPECT_EQ(ShouldUseFastCollision(object, nullptr), 1);
        CollisionResultList list;
        EXPECT_EQ(query(&list), nullptr);  // with a list nothing is returned
        // A set drops repeats, so a list longer than the set means that the search reported an
        // instance more than once.
        Set found(list.begin(), list.end());
        EXPECT_EQ(found.size(), list.size()) << "an instance was found twice";
        return found;
    }
    FakeSprites sprites;
    int square = -1, rotated = -1;
};

TEST_F(Queries, TheChoiceBetweenTreeAndWalk) {
    EXPECT_EQ(ShouldUseFastCollision(3, nullptr), -1);  // an object without instances
    EXPECT_EQ(CollisionTree_Count(0), 0);               // and no tree was filled
    // A value other than null, never dereferenced, so that the null check below proves the call
    // wrote to out.
    CObjectKT* out = reinterpret_cast<CObjectKT*>(1);
    EXPECT_EQ(ShouldUseFastCollision(77, &out), -1);  // no such object
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ShouldUseFastCollision(-7, nullptr), -1);

    // Enough rocks (solid, so in the tree from the start) to raise the tree to level 2.
    for (int i = 0; i < 40; ++i) Make(i * 25.0f, 0, 1, square);
    // Pending boxes must be in the tree before its level is read. The check after it is an ASSERT
    // because the single Empty below only counts as too few if the level is at least 2.
    UpdateTree();
    ASSERT_GE(GetCollisionTreeForDomain(0)->m_root->m_level, 2);
    CInstance* one = Make(0, 100, 3, square);
    EXPECT_EQ(ShouldUseFastCollision(one->i_id, nullptr), 2);  // an id always walks
    EXPECT_EQ(ShouldUseFastCollision(3, &out), 2);             // fewer instances than the tree is high
    EXPECT_EQ(out, Object_Data(3));
    EXPECT_FALSE(CollisionTree_Contains(one));
    EXPECT_EQ(ShouldUseFastCollision(1, nullptr), 1);  // solid: already in the tree

    // Thing's instances enter the tree on the first query for Thing.
    for (int i = 0; i < 5; ++i) Make(i * 25.0f, 200, 0, square);
    // Still the 40 rocks alone: neither the five Things nor the Empty instance has entered. The
    // next query adds the five and makes 45.
    EXPECT_EQ(CollisionTree_Count(0), 40);
    EXPECT_EQ(ShouldUseFastCollision(0, nullptr), 1);
    EXPECT_EQ(CollisionTree_Count(0), 45);
    EXPECT_TRUE(Object_Data(0)->m_Flags & OBJECT_PARENT_COLLISION);

    EXPECT_FALSE(g_fast_collision_add_all_objects);
    // -3 means all objects. The first such query sets the global flag and fills the tree for every
    // object, including the Empty instance that was left out while its own query walked.
    EXPECT_EQ(ShouldUseFastCollision(-3, nullptr), 1);
    EXPECT_TRUE(g_fast_collision_add_all_objects);
    EXPECT_TRUE(CollisionTree_Contains(one));  // every object filled
    EXPECT_EQ(ShouldUseFastCollision(-3, nullptr), 1);
}

TEST_F(Queries, TreeAndWalkFindTheSameInstancesInASeededRoom) {
    Populate(500);
    std::mt19937 rng(99);
    // The range reaches 50 beyond the room on each side, so some queries lie partly or wholly
    // outside it.
    std::uniform_real_distribution<float> pos(-50, 1050), size(0, 150);
    int hits = 0;
    for (int q = 0; q < 60; ++q) {
        const float x1 = pos(rng), y1 = pos(rng), x2 = x1 + size(rng), y2 = y1 + size(rng);
        // The inner lambda copies the coordinates, because it is called after this helper has
        // returned.
        auto rect = [&](float a, float b, float c, float d) {
            return [=](CollisionResultList* l) {
                return Command_CollisionRectangle(nullptr, a, b, c, d, 0, 0, false, false, l);
            };
        };
        auto line = [&](float a, float b, float c, float d) {
            return [=](CollisionResultList* l) {
                return Command_CollisionLine(nullptr, a, b, c, d, 0, 0, false, false, l);
            };
        };
        const Set walkRect = ByWalk(0, rect(x1, y1, x2, y2));
        EXPECT_EQ(ByTree(0, rect(x1, y1, x2, y2)), walkRect) << q;
        EXPECT_EQ(ByTree(0, rect(x2, y2, x1, y1)), walkRect) << q;  // corners swapped
        EXPECT_EQ(ByTree(0, rect(x1, y2, x2, y1)), walkRect) << q;
        // The line ends lower than the rectangle, up to 300 below y1. As drawn it runs right and
        // down, so swapping the ends is what tests the opposite direction.
        const float yEnd = y2 + size(rng);
        const Set walkLine2 = ByWalk(0, line(x1, y1, x2, yEnd));
        EXPECT_EQ(ByTree(0, line(x1, y1, x2, yEnd)), walkLine2) << q;
        EXPECT_EQ(ByTree(0, line(x2, yEnd, x1, y1)), walkLine2) << q;  // ends swapped
        hits += static_cast<int>(walkRect.size() + walkLine2.size());
    }
    // Two empty sets are equal too, so without this bound the comparisons could pass while finding
    // nothing.
    EXPECT_GT(hits, 100);  // the queries do find things
    // The brute force of the rectangle query over every instance of Thing.
    const Set tree = ByTree(0, [](CollisionResultList* l) {
        return Command_CollisionRectangle(nullptr, 100, 100, 400, 300, 0, 0, false, false, l);
    });
    // The object test is spelled out because a Child has i_objectindex 2 and would be missed by
    // comparing with 0 alone.
    Set brute;
    for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive)
        if ((i->i_objectindex == 0 || i->m_pObject->IsDecendentOf(0)) &&
            i->Collision_Rectangle(100, 100, 400, 300, false))
            brute.insert(i);
    EXPECT_EQ(tree, brute);
    EXPECT_FALSE(brute.empty());
}

TEST_F(Queries, PlaceQueriesAgreeAndLeaveSelfUntouched) {
    Populate(500);
    // Self is an Empty, not a Thing, so it is never a valid answer to a query for 0. The turn and
    // the stretch give it a box that differs from the plain sprite's.
    CInstance* self = Make(500, 500, 3, square);
    self->SetImageAngle(30);
    self->SetImageScaleY(2);
    self->Compute_BoundingBox(true);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(0, 1000);
    int hits = 0;
    for (int q = 0; q < 100; ++q) {
        const float x = pos(rng), y = pos(rng);
        const float beforeX = self->i_x, beforeY = self->i_y;
        SBBox beforeBox = self->i_bbox;
        const Set walk = ByWalk(0, [&](CollisionResultList* l) { return Command_InstancePlace(self, x, y, 0, l); });
        const Set tree = ByTree(0, [&](CollisionResultList* l) { return Command_InstancePlace(self, x, y, 0, l); });
        EXPECT_EQ(tree, walk) << q;
        EXPECT_EQ(tree.count(self), 0u);
        // Pending updates are done before the box is saved, so that a difference found later can
        // only come from the query.
        UpdateTree();
        // By the tree, position and box come back bit for bit.
        beforeBox = self->i_bbox;
        ShouldUseFastCollision(0, nullptr);
        CInstance* first = Command_InstancePlace(self, x, y, 0, nullptr);
        // Comparing bytes is stricter than comparing floats: it also tells 0 from -0.
        EXPECT_EQ(std::memcmp(&self->i_bbox, &beforeBox, sizeof beforeBox), 0) << q;
        EXPECT_EQ(self->i_x, beforeX);
        EXPECT_EQ(self->i_y, beforeY);
        EXPECT_EQ(first != nullptr, !tree.empty()) << q;
        // Mind the argument order: Command_IsMeeting takes the object before the position,
        // Command_IsEmpty and Command_InstancePlace take it after.
        EXPECT_EQ(Command_IsMeeting(self, 0, x, y), !tree.empty()) << q;
        EXPECT_EQ(Command_IsEmpty(self, x, y, 0), tree.empty()) << q;
        // Which instance comes first is left open; it only has to be one of those in the full
        // list.
        if (first) {
            EXPECT_EQ(tree.count(first), 1u);
        }
        // Counts the queries that met something, not the instances met.
        hits += !tree.empty();
    }
    EXPECT_GT(hits, 10);
}

TEST_F(Queries, FreeMeansNoSolidInstanceMet) {
    Make(100, 100, 1, square);  // a rock: solid
    Make(300, 100, 0, square);  // a thing: not solid
    CInstance* self = Make(0, 0, 3, square);
    // Sprites are 16 wide with the origin at 8: self at 105 covers about 97 to 113 and the rock
    // about 92 to 108, so they overlap.
    EXPECT_FALSE(Command_IsFree(self, 105, 100));
    EXPECT_TRUE(Command_IsFree(self, 300, 100));
    // The same place is free yet not empty: Command_IsFree looks at solid instances,
    // Command_IsEmpty at instances of the object asked for, solid or not.
    EXPECT_FALSE(Command_IsEmpty(self, 300, 100, 0));
    EXPECT_TRUE(Command_IsEmpty(self, 300, 100, 1));
    EXPECT_TRUE(Command_IsEmpty(self, 300, 100, 3));  // only self is an Empty
    EXPECT_EQ(self->i_x, 0.0f);
    g_enableManagedObjects = 1;  // the walk form
    EXPECT_FALSE(Command_IsFree(self, 105, 100));
    EXPECT_TRUE(Command_IsFree(self, 300, 100));
    EXPECT_EQ(self->i_x, 0.0f);
    // A deactivated rock is no obstacle.
    CInstance* rock = Run_Room->m_pFirstActive;
    // Only the flag is set and the rock is not removed from anything, so both the walk and, after
    // the switch below, the tree search have to honour the flag themselves.
    rock->m_InstFlags |= INSTANCE_DEACTIVATED;
    EXPECT_TRUE(Command_IsFree(self, 105, 100));
    g_enableManagedObjects = 0;
    EXPECT_TRUE(Command_IsFree(self, 105, 100));
}

TEST_F(Queries, ANonInstanceSelfIsAnError) {
    Make(0, 0, 0, square);
    // A real object of another kind, so the refusal must come from checking what self is and not
    // just from a null test.
    ZVObjectBase notAnInstance(0, KIND_UNSET);
    std::string message;
    // If nothing is thrown, message stays empty and the comparison below fails.
    try {
        Command_InstancePlace(&notAnInstance, 0, 0, 0, nullptr);
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "current self is not an instance");
    EXPECT_THROW(Command_IsFree(&notAnInstance, 0, 0), ZVKTLException);
    EXPECT_THROW(Command_IsEmpty(&notAnInstance, 0, 0, -3), ZVKTLException);
    EXPECT_THROW(Command_IsMeeting(&notAnInstance, -3, 0, 0), ZVKTLException);
    // The place query needs a self and refuses null, while the rectangle and line queries above
    // run with a null one.
    EXPECT_THROW(Command_InstancePlace(nullptr, 0, 0, 0, nullptr), ZVKTLException);
}

TEST_F(Queries, PointQueriesWalkAndHonourNotMe) {
    CInstance* a = Make(100, 100, 0, square);
    CInstance* b = Make(104, 100, 2, square);
    // The point lies in both boxes and a, made first, is returned. With the not-me argument true,
    // a is skipped as self and b is left.
    EXPECT_EQ(Command_CollisionPoint(a, 100, 100, 0, false, false, nullptr), a);
    EXPECT_EQ(Command_CollisionPoint(a, 100, 100, 0, false, true, nullptr), b);  // Child descends from Thing
    EXPECT_EQ(Command_CollisionPoint(a, 100, 100, 2, false, false, nullptr), b);
    EXPECT_EQ(Command_CollisionPoint(a, 100, 100, b->i_id, false, false, nullptr), b);
    EXPECT_EQ(Command_CollisionPoint(a, 100, 100, -4, false, false, nullptr), nullptr);
    EXPECT_EQ(Command_CollisionPoint(a, 300, 300, -3, false, false, nullptr), nullptr);
    // At x = 110 only b is hit: a ends at about 108, b at about 112.
    EXPECT_EQ(Command_InstancePosition(110, 100, 0, -3, nullptr), b);
    EXPECT_EQ(Command_InstancePosition(110, 100, 1, -3, nullptr), nullptr);  // another domain
    CollisionResultList list;
    EXPECT_EQ(Command_CollisionEllipse(nullptr, 90, 90, 120, 110, -3, false, false, &list), nullptr);
    EXPECT_EQ(Set(list.begin(), list.end()), (Set{a, b}));
}

TEST_F(Queries, CountsNearestAndFurthest) {
    CInstance* a = Make(0, 0, 0, square);
    CInstance* b = Make(10, 0, 2, square);
    CInstance* c = Make(-10, 0, 0, square);
    Make(50, 50, 1, square);
    EXPECT_EQ(Command_InstanceNumber(-3), 4);
    EXPECT_EQ(Command_InstanceNumber(0), 3);
    EXPECT_EQ(Command_InstanceNumber(2), 1);
    EXPECT_EQ(Command_InstanceNumber(b->i_id), 1);
    EXPECT_EQ(Command_InstanceNumber(99), 0);
    EXPECT_EQ(Command_InstanceNumber(-5), 0);
    // b and c are as near to (0, 0) as each other after a: the first found wins.
    a->m_InstFlags |= INSTANCE_DEACTIVATED;
    EXPECT_EQ(Command_InstanceNumber(0), 2);
    CInstance* nearest = Command_InstanceNearest(0, 0, 0);
    EXPECT_TRUE(nearest == b || nearest == c);
    EXPECT_EQ(nearest, Command_InstanceNearest(0, 0, 0));
    // b is 1 away from (9, 0) and c is 19, so there is no tie here. Furthest over all objects is
    // the rock at (50, 50), about 65 away.
    EXPECT_EQ(Command_InstanceNearest(9, 0, 0), b);
    EXPECT_EQ(Command_InstanceFurthest(9, 0, -3)->i_objectindex, 1);
    EXPECT_EQ(Command_InstanceNearest(0, 0, b->i_id), nullptr);  // an id gives no answer
    EXPECT_EQ(Command_InstanceNearest(0, 0, 3), nullptr);
    // An object change earlier in the step counts for the new object at once.
    c->ChangeObjectIndex(3);
    EXPECT_EQ(Command_InstanceNumber(3), 1);
    // a is deactivated and c is now an Empty, so b, a Child, is the only one still counted for
    // Thing.
    EXPECT_EQ(Command_InstanceNumber(0), 1);
}

TEST_F(Queries, WithoutARoomEveryQueryIsNeutral) {
    // Self is made while the room exists and stays a real instance, as the place queries throw for
    // anything else.
    CInstance* self = Make(0, 0, 0, square);
    CRoom* room = Run_Room;
    Run_Room = nullptr;
    EXPECT_EQ(Command_CollisionRectangle(self, 0, 0, 10, 10, 0, -3, false, false, nullptr), nullptr);
    EXPECT_EQ(Command_InstanceNumber(-3), 0);
    EXPECT_TRUE(Command_IsFree(self, 0, 0));
    EXPECT_TRUE(Command_IsEmpty(self, 0, 0, -3));
    EXPECT_FALSE(Command_IsMeeting(self, -3, 0, 0));
    // The room goes back before TearDown runs. The checks above are EXPECTs, which carry on after
    // a failure; a failing ASSERT would return early and skip this line.
    Run_Room = room;
}

}  // namespace
