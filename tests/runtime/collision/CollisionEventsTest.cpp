// The collision pass: pairs found once a step in test-list order, events on
// both sides, solid pairs moved back, and destroyed instances left out.
#include <algorithm>
#include <utility>
#include <vector>

#include "runtime/collision/CollisionEvents.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/FakeSprites.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

class CollisionEvents : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        const int square = sprites.Add(16, 16, 8, 8);
        std::vector<gamedata::ObjectRecord> objects;
        for (int i = 0; i < 3; ++i) {
            std::vector<gamedata::ObjectEvent> events;
            for (int j = 0; j < 3; ++j)
                if (j != i) events.push_back({EVENT_COLLISION, j, kCodeRecord});
            gamedata::ObjectRecord o = Obj(std::string(1, char('X' + i)), -1, events);
            o.sprite = square;
            objects.push_back(o);
        }
        gamedata::ObjectRecord loner = Obj("Loner");
        loner.sprite = square;
        objects.push_back(loner);
        Load(objects);
        Run_Room = new CRoom();
    }
    void TearDown() override {
        CleanCollisions();
        WorldTest::TearDown();
    }
    // (self id, object index of the other) of each collision event run.
    std::vector<std::pair<int, int>> CollisionRuns() const {
        std::vector<std::pair<int, int>> runs;
        for (const RunRecord& r : g_runs)
            if (r.type == EVENT_COLLISION) runs.push_back({r.self, r.number});
        return runs;
    }
    FakeSprites sprites;
};

TEST_F(CollisionEvents, EachPairOnceAStepNewestFirstAndAgainUnmoved) {
    CInstance* a = Run_Room->AddInstance(100, 100, 0);
    CInstance* b = Run_Room->AddInstance(104, 100, 1);
    CInstance* c = Run_Room->AddInstance(100, 104, 2);
    Run_Room->AddInstance(102, 102, 3);  // overlaps all, but no object has an event for it
    HandleCollision();
    // c was marked last: it searches first and its pairs come first.
    const std::vector<std::pair<int, int>> first = CollisionRuns();
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first[0].first, c->i_id);
    EXPECT_EQ(first[1].second, 2);  // the partner's event with c as other
    std::vector<std::pair<int, int>> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    const std::vector<std::pair<int, int>> all = {{a->i_id, 1}, {a->i_id, 2}, {b->i_id, 0},
                                                  {b->i_id, 2}, {c->i_id, 0}, {c->i_id, 1}};
    EXPECT_EQ(sorted, all);
    EXPECT_EQ(g_collisions, 3);
    // Nothing moved: the partners found stay on the test list and fire again.
    g_runs.clear();
    HandleCollision();
    sorted = CollisionRuns();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, all);
    // Apart, nothing runs.
    a->SetPosition(500, 500);
    b->SetPosition(800, 800);
    g_runs.clear();
    HandleCollision();
    EXPECT_TRUE(CollisionRuns().empty());
}

TEST_F(CollisionEvents, SolidPairIsBackBeforeItsEvents) {
    CInstance* a = Run_Room->AddInstance(100, 100, 0);
    CInstance* b = Run_Room->AddInstance(110, 100, 1);
    a->i_xprevious = 60;
    a->i_yprevious = 100;
    b->i_xprevious = 150;
    b->i_yprevious = 100;
    b->m_InstFlags |= INSTANCE_SOLID;
    std::vector<float> seenX;
    g_onRecord = [&](CInstance*, CInstance*) {
        seenX.push_back(a->i_x);
        seenX.push_back(b->i_x);
    };
    HandleCollision();
    EXPECT_EQ(seenX, (std::vector<float>{60, 150, 60, 150}));
}

TEST_F(CollisionEvents, DestroyedByAnEarlierEventRunsNoMore) {
    CInstance* a = Run_Room->AddInstance(100, 100, 0);
    CInstance* b = Run_Room->AddInstance(104, 100, 1);
    CInstance* c = Run_Room->AddInstance(100, 104, 2);
    // c's event with a destroys a: the pair (c, a) runs on (its second
    // event was already due), but the later pair (b, a) runs nothing.
    g_onRecord = [&](CInstance* self, CInstance* other) {
        if (Current_Event_Type == EVENT_COLLISION && self == c && other == a) Command_Destroy(a);
    };
    HandleCollision();
    const std::vector<std::pair<int, int>> runs = CollisionRuns();
    EXPECT_EQ(runs.size(), 4u);
    for (const auto& [self, otherObject] : runs) {
        EXPECT_FALSE(self == b->i_id && otherObject == 0);
        EXPECT_FALSE(self == a->i_id && otherObject == 1);
    }
    EXPECT_EQ(g_collisions, 2);
}

TEST_F(CollisionEvents, ManagedObjectsAreTestedPairByPair) {
    g_enableManagedObjects = 1;
    Object_Data(0)->m_Flags |= OBJECT_MANAGED;
    CInstance* a = Run_Room->AddInstance(100, 100, 0);
    a->m_InstFlags |= INSTANCE_MANAGED;
    CollisionRemove(a);  // managed instances stay out of the trees
    CInstance* b = Run_Room->AddInstance(104, 100, 1);
    Run_Room->AddInstance(900, 900, 1);  // far away: no pair
    HandleCollision();
    g_enableManagedObjects = 0;
    std::vector<std::pair<int, int>> runs = CollisionRuns();
    std::sort(runs.begin(), runs.end());
    // The tree cannot see a: only the managed pass finds the pair.
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{a->i_id, 1}, {b->i_id, 0}}));
    EXPECT_EQ(g_collisions, 0);  // the count is the tree pass's
}

}  // namespace
