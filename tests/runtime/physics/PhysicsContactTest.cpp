// Contacts of a frame become collision events; collision categories decide
// which bodies meet at all.
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"
#include "tests/runtime/physics/PhysicsTestWorld.h"

namespace {

// Text is appended, so a message printed twice would show up twice. A test clears this before it
// starts capturing.
std::string g_console;
void Capture(const char* text) { g_console += text; }

// Objects 0 (Floor) and 1 (Crate) with collision events with each other.
class Contacts : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        LoadObjects({Obj("Floor", -1, {CollidesWith(1)}), Obj("Crate", -1, {CollidesWith(0)})});
    }
    // A static floor with its top at y = 90 px and a crate resting on it (scale 0.1).
    void FloorAndCrate(int updateSpeed) {
        // The tests call Update(60, false), so the update speed divided by 60 is the number of
        // sub-steps in a frame: 60 gives 1, 180 gives 3 and 540 gives 9. Box sizes are half
        // extents: the crate at y 80 reaches down to 90, where the floor at 100 begins.
        MakeWorld(0.1f, updateSpeed);
        floor = Make(0, 0, 100);
        BindBox(floor, 50, 10, 0);
        crate = Make(1, 0, 80);
        BindBox(crate, 10, 10, 1);
    }
    CInstance* floor = nullptr;
    CInstance* crate = nullptr;
};

// The sub-steps of one frame add manifolds to a single record for the pair. The events run after
// that, one for each side, rather than once per sub-step.
TEST_F(Contacts, ThreeSubStepsMakeOneRecordOfThreeManifoldsAndOneEventEachWay) {
    FloorAndCrate(180);
    std::vector<int> manifolds;
    // Called while an event runs, which is when the pair's record can be read.
    g_onRecord = [&](CInstance* self, CInstance*) {
        manifolds.push_back(world->GetValidCollisionData(self)->manifoldCount);
    };
    world->Update(60, false);
    ASSERT_EQ(world->steps.size(), 3u);
    const auto events = Collisions();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[0].first, events[1].first);
    // The pairs hold object indices 0 and 1, so 1 - self is the other one. Together with the check
    // before it, this means one event is (0, 1) and the other (1, 0).
    for (const auto& [self, other] : events) EXPECT_EQ(other, 1 - self);
    EXPECT_EQ(manifolds, (std::vector<int>{3, 3}));
    EXPECT_EQ(world->Contacts().Count(), 0);
    // Outside the events nothing is left to read.
    EXPECT_EQ(world->GetCurrentContactPointCount(crate), 0);
}

// 540 / 60 gives nine sub-steps with one manifold each, and a record holds eight. The ninth is
// dropped, while both events still run.
TEST_F(Contacts, ANinthManifoldOfAPairIsDroppedWithAWarning) {
    FloorAndCrate(540);
    std::vector<int> manifolds;
    g_onRecord = [&](CInstance* self, CInstance*) {
        manifolds.push_back(world->GetValidCollisionData(self)->manifoldCount);
    };
    g_console.clear();
    const ConsoleOutputFunc before = g_pOutputFunc;
    g_pOutputFunc = Capture;
    world->Update(60, false);
    // The output function is global, so it is put back as soon as the update is over.
    g_pOutputFunc = before;
    EXPECT_EQ(world->steps.size(), 9u);
    // Comparing the whole text also shows that the warning came once, not once for each of the two
    // events.
    EXPECT_EQ(g_console, "WARNING: Too many manifolds in collision\n");
    EXPECT_EQ(manifolds, (std::vector<int>{8, 8}));
}

TEST_F(Contacts, RestingBodiesReportEveryFrame) {
    FloorAndCrate(60);
    for (int frame = 1; frame <= 10; ++frame) {
        world->Update(60, false);
        // The list of collisions grows over the frames, two events for each: 2 after the first and
        // 20 after the tenth.
        EXPECT_EQ(Collisions().size(), size_t(2 * frame)) << frame;
    }
}

// The sensor crate spans y 85 to 105 and so overlaps the floor's top at 90 from the start. Unlike
// resting solid bodies, it adds nothing in the two later frames.
TEST_F(Contacts, ASensorReportsOnceWhenTheContactBegins) {
    MakeWorld(0.1f, 60);
    floor = Make(0, 0, 100);
    BindBox(floor, 50, 10, 0);
    crate = Make(1, 0, 95);
    BindBox(crate, 10, 10, 1, true);
    world->Update(60, false);
    EXPECT_EQ(Collisions().size(), 2u);
    world->Update(60, false);
    world->Update(60, false);
    EXPECT_EQ(Collisions().size(), 2u);
}

TEST_F(Contacts, PointsAreCountedOverTheManifoldsAndNormalsFaceTheAskingInstance) {
    MakeWorld(0.1f, 120);
    floor = Make(0, 0, 20);
    BindCircle(floor, 10, 0);
    // The floor circle's top is at 20 - 10 = 10 and the crate's bottom at 0.5 + 10 = 10.5. They
    // overlap by half a pixel, and the middle of that is the 10.25 expected below.
    crate = Make(1, 0, 0.5f);
    BindCircle(crate, 10, 1);
    // A failed ASSERT inside the lambda leaves only the lambda. The count is raised at its end, so
    // it confirms that both events ran through all the checks.
    int checked = 0;
    g_onRecord = [&](CInstance* self, CInstance*) {
        const ContactRecord* r = world->GetValidCollisionData(self);
        ASSERT_NE(r, nullptr);
        // Circles touch in one point: every manifold (one a sub-step, and one
        // more from the continuous solver) holds one.
        ASSERT_GE(r->manifoldCount, 2);
        for (int m = 0; m < r->manifoldCount; ++m) ASSERT_EQ(r->manifolds[m].pointCount, 1);
        EXPECT_EQ(world->GetCurrentContactPointCount(self), r->manifoldCount);
        float x = 0, y = 0;
        // Contact points are numbered across all manifolds. With one point in each, index 1 is the
        // first point of the second manifold.
        ASSERT_TRUE(world->GetCurrentContactPosition(self, 1, x, y));
        // The record is in world units; dividing by the scale of 0.1 gives pixels.
        EXPECT_FLOAT_EQ(x, r->worldManifolds[1].points[0].x / 0.1f);
        EXPECT_FLOAT_EQ(y, r->worldManifolds[1].points[0].y / 0.1f);
        EXPECT_NEAR(y, 10.25f, 0.3f);  // between the two circles
        // Valid indices run from 0 to the point count less one, so the count itself and -1 are
        // both refused.
        EXPECT_FALSE(world->GetCurrentContactPosition(self, r->manifoldCount, x, y));
        EXPECT_FALSE(world->GetCurrentContactPosition(self, -1, x, y));
        ASSERT_TRUE(world->GetCurrentContactNormal(self, 0, x, y));
        // Both events share one stored normal. The instance that owns fixture B gets it negated,
        // so each side sees it from its own position.
        const bool ownsB = ObjectOf(self)->IsOurFixture(r->fixtureB);
        const float sign = ownsB ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ(x, sign * r->worldManifolds[0].normal.x);
        EXPECT_FLOAT_EQ(y, sign * r->worldManifolds[0].normal.y);
        // The normal points away from the asking instance: the crate above sees it go down.
        EXPECT_FLOAT_EQ(y, self == crate ? 1.0f : -1.0f);
        ++checked;
    };
    world->Update(60, false);
    EXPECT_EQ(checked, 2);
}

// The floors span x -55 to -5 and 5 to 55, so the crate from -10 to 10 touches both and makes two
// records. Removing its fixture in the first event still lets that record's second event run, but
// the other record is skipped.
TEST_F(Contacts, AFixtureRemovedDuringAnEventLeavesItsOtherRecordsUnreported) {
    MakeWorld(0.1f, 60);
    CInstance* left = Make(0, -30, 100);
    BindBox(left, 25, 10, 0);
    CInstance* right = Make(0, 30, 100);
    BindBox(right, 25, 10, 0);
    crate = Make(1, 0, 80);
    BindBox(crate, 10, 10, 1);  // straddles both floors
    bool removed = false;
    g_onRecord = [&](CInstance*, CInstance*) {
        if (!removed) removed = ObjectOf(crate)->RemoveFixture(0);
    };
    world->Update(60, false);
    EXPECT_TRUE(removed);
    EXPECT_EQ(Collisions().size(), 2u);  // the first record's two events only
}

// The same two-floor layout, but the crate loses its whole physics object instead of one fixture.
TEST_F(Contacts, DestroyingABodyDuringAnEventLeavesItsRecordsUnreported) {
    MakeWorld(0.1f, 60);
    CInstance* left = Make(0, -30, 100);
    BindBox(left, 25, 10, 0);
    CInstance* right = Make(0, 30, 100);
    BindBox(right, 25, 10, 0);
    crate = Make(1, 0, 80);
    BindBox(crate, 10, 10, 1);
    g_onRecord = [&](CInstance*, CInstance*) {
        // The hook runs again for the record's second event, when the object has already been
        // released.
        if (crate->i_physicsobject) crate->ReleasePhysicsObject();
    };
    world->Update(60, false);
    EXPECT_EQ(Collisions().size(), 2u);
}

// The place is given in world units, not pixels: at scale 0.1 the crate reaches 1 each way and the
// floor's top is at 9. At y 8.5 the crate's bottom is at 9.5 and overlaps. At x 7 its left edge is
// at 6, past the floor's end at 5.
TEST_F(Contacts, OverlapIsTestedAtAGivenPlaceAgainstTheOtherWhereItIs) {
    MakeWorld(0.1f, 60);
    floor = Make(0, 0, 100);
    BindBox(floor, 50, 10, 0);
    crate = Make(1, 0, 0);
    BindBox(crate, 10, 10, 1);
    EXPECT_FALSE(world->TestOverlap(crate, floor, 0, 0, 0));
    EXPECT_TRUE(world->TestOverlap(crate, floor, 0, 8.5f, 0));
    EXPECT_FALSE(world->TestOverlap(crate, floor, 7, 8.5f, 0));
    // Turned 45 degrees, the box's corner reaches further down.
    EXPECT_FALSE(world->TestOverlap(crate, floor, 0, 7.75f, 0));
    // Upright at 7.75 the bottom is at 8.75, short of 9. Turned, the corner reaches about 1.41
    // down, to 9.16.
    EXPECT_TRUE(world->TestOverlap(crate, floor, 0, 7.75f, PHYSICS_PI / 4));
    CInstance* bare = Make(1, 0, 0);
    // An instance without a body overlaps nothing, even at a place where a bound crate would.
    EXPECT_FALSE(world->TestOverlap(bare, floor, 0, 9, 0));
}

// ---- categories -------------------------------------------------------------

class Categories : public PhysicsTest {
protected:
    // Asks the filter directly, without stepping the world. Both instances must already be bound,
    // and only the first fixture of each body is looked at.
    bool Collide(const CInstance* a, const CInstance* b) {
        CCategoryContactFilter filter;
        return filter.ShouldCollide(BodyOf(a)->GetFixtureList(), BodyOf(b)->GetFixtureList());
    }
    int BindGrouped(CInstance* inst, int group) {
        CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
        f->SetCircleShape(1);
        f->SetCollisionGroup(group);
        const int index = world->CreateBody(f, inst, 0, 0, false);
        // The bound body does not depend on the factory's fixture, which is destroyed as soon as
        // the body has been made.
        CPhysicsFixtureFactory::DestroyFixture(f->m_id);
        return index;
    }
};

TEST_F(Categories, AnObjectWithoutCollisionEventsMeetsOnlyItsPositiveGroup) {
    // Busy has an event with its own kind, so two of its instances meet unless their groups say
    // otherwise.
    LoadObjects({Obj("Loner"), Obj("Busy", -1, {CollidesWith(1)})});
    MakeWorld(0.1f, 60);
    CInstance* a = Make(0, 0, 0);
    CInstance* b = Make(0, 0, 0);
    CInstance* c = Make(1, 0, 0);
    BindGrouped(a, 0);
    BindGrouped(b, 0);
    BindGrouped(c, 0);
    EXPECT_EQ(ObjectOf(a)->m_collisionCategory, -1);
    EXPECT_FALSE(Collide(a, b));
    EXPECT_FALSE(Collide(a, c));
    CInstance* d = Make(0, 0, 0);
    CInstance* e = Make(1, 0, 0);
    BindGrouped(d, 3);
    BindGrouped(e, 3);
    // A shared positive group lets them meet although d's object has no category.
    EXPECT_TRUE(Collide(d, e));
    CInstance* f = Make(1, 0, 0);
    CInstance* g = Make(1, 0, 0);
    BindGrouped(f, -2);
    BindGrouped(g, -2);
    EXPECT_FALSE(Collide(f, g));  // a shared negative group never meets
    // Groups 0 and -2 differ, so the categories decide, and both are Busy.
    EXPECT_TRUE(Collide(c, f));
}

// Only A declares the event, yet B must meet it too. Categories are handed out at binding, so both
// binding orders are tried.
TEST_F(Categories, ObjectsWithEventsWithEachOtherMeetWhicheverComesFirst) {
    for (const bool firstA : {true, false}) {
        // Starts each order from a fresh world, so no category from the pass before remains.
        WorldTest::TearDown();
        WorldTest::SetUp();
        LoadObjects({Obj("A", -1, {CollidesWith(1)}), Obj("B"), Obj("C")});
        MakeWorld(0.1f, 60);
        CInstance* a = Make(0, 0, 0);
        CInstance* b = Make(1, 0, 0);
        CInstance* c = Make(2, 0, 0);
        if (firstA) {
            BindCircle(a, 10, 1);
            BindCircle(b, 10, 1);
        } else {
            BindCircle(b, 10, 1);
            BindCircle(a, 10, 1);
        }
        BindCircle(c, 10, 1);
        const int sa = ObjectOf(a)->m_collisionCategory, sb = ObjectOf(b)->m_collisionCategory;
        ASSERT_GE(sa, 0);
        ASSERT_GE(sb, 0);
        EXPECT_NE(sa, sb);
        // Each mask is exactly the other's category bit. That is why A does not meet another A,
        // and C, with no events, meets neither.
        EXPECT_EQ(world->Category(sa).maskBits, world->Category(sb).categoryBits) << firstA;
        EXPECT_EQ(world->Category(sb).maskBits, world->Category(sa).categoryBits) << firstA;
        EXPECT_TRUE(Collide(a, b)) << firstA;
        EXPECT_TRUE(Collide(b, a)) << firstA;
        EXPECT_FALSE(Collide(a, a)) << firstA;
        EXPECT_FALSE(Collide(a, c)) << firstA;
        world = nullptr;
    }
}

TEST_F(Categories, ThirtyTwoCategoriesFitAndTheThirtyThirdIsRefused) {
    std::vector<gamedata::ObjectRecord> objects;
    // Each object collides only with itself, so none can share a slot with another.
    for (int i = 0; i < 33; ++i) objects.push_back(Obj("o" + std::to_string(i), -1, {CollidesWith(i)}));
    LoadObjects(objects);
    MakeWorld(0.1f, 60);
    std::vector<CInstance*> pairs;
    for (int i = 0; i < 32; ++i) {
        pairs.push_back(Make(i, 0, 0));
        BindCircle(pairs.back(), 10, 1);
        // Slots are given in binding order, which here matches the object index.
        EXPECT_EQ(ObjectOf(pairs.back())->m_collisionCategory, i);
    }
    // Beyond the library's 16 filter bits, objects still meet their own kind.
    for (int i : {16, 20, 31}) {
        // A second instance of an object reuses its slot, so the twins do not use up further
        // categories.
        CInstance* twin = Make(i, 0, 0);
        BindCircle(twin, 10, 1);
        EXPECT_TRUE(Collide(pairs[size_t(i)], twin)) << i;
        // For 16 the neighbour is 15, so this also tests a pair on either side of the 16-bit
        // limit.
        EXPECT_FALSE(Collide(pairs[size_t(i - 1)], twin)) << i;
    }
    CInstance* last = Make(32, 0, 0);
    EXPECT_EQ(ErrorOf([&] { BindCircle(last, 10, 1); }),
              "Unable to assign a collision category for object o32.\nConsider using parenting to reduce collision "
              "overheads where possible.");
    // The refused bind leaves the instance without a physics object.
    EXPECT_EQ(last->i_physicsobject, nullptr);
}

TEST_F(Categories, AChildWithOnlyItsParentsEventsSharesItsSlot) {
    LoadObjects({Obj("Parent", -1, {CollidesWith(2)}), Obj("Child", 0), Obj("Wall", -1, {CollidesWith(0)}),
                 Obj("OwnChild", 0, {CollidesWith(3)})});
    MakeWorld(0.1f, 60);
    CInstance* parent = Make(0, 0, 0);
    CInstance* child = Make(1, 0, 0);
    CInstance* wall = Make(2, 0, 0);
    CInstance* own = Make(3, 0, 0);
    // The child is bound before its parent, so sharing a slot cannot depend on the parent having
    // taken it first.
    BindCircle(child, 10, 1);
    BindCircle(parent, 10, 1);
    BindCircle(wall, 10, 1);
    BindCircle(own, 10, 1);
    EXPECT_EQ(ObjectOf(child)->m_collisionCategory, ObjectOf(parent)->m_collisionCategory);
    // An event of its own, beyond the inherited ones, gives the child a separate slot.
    EXPECT_NE(ObjectOf(own)->m_collisionCategory, ObjectOf(parent)->m_collisionCategory);
    // Wall names only the parent, but the child has inherited the parent's event with it.
    EXPECT_TRUE(Collide(child, wall));
}

}  // namespace
