// `with`: the objects a target designates, their visiting order, and self
// and other during and after the block.
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/WithIterator.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

class With : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Load({Obj("Parent"), Obj("Child", 0), Obj("Other")});
        Run_Room = new CRoom();
    }
    CInstance* Make(int object) {
        CInstance* inst = Run_Room->AddInstance(0.0f, 0.0f, object);
        inst->m_InstFlags |= INSTANCE_CREATED;
        return inst;
    }
    // Runs a whole `with` and returns the selves visited; checks other throughout.
    std::vector<ZVObjectBase*> Visit(const ZVRValue& target, int* result = nullptr) {
        ZVObjectBase* outerSelf = self;
        ZVObjectBase* outerOther = other;
        std::vector<ZVObjectBase*> seen;
        SWithIterator it;
        const int n = ZVKTL_NewWithIterator(&it, &self, &other, target);
        if (result) *result = n;
        if (n > 0) {
            do {
                seen.push_back(self);
                visitedOthers.push_back(other);
            } while (ZVKTL_WithIteratorNext(&it, &self, &other));
        }
        ZVKTL_DeleteWithIterator(&it, &self, &other);
        EXPECT_EQ(self, outerSelf);
        EXPECT_EQ(other, outerOther);
        return seen;
    }
    static ZVRValue Number(double d) {
        ZVRValue v;
        v.kind = KIND_NUMBER;
        v.val = d;
        return v;
    }
    ZVObjectBase* self = nullptr;
    ZVObjectBase* other = nullptr;
    std::vector<ZVObjectBase*> visitedOthers;
};

TEST_F(With, AnObjectVisitsItsInstancesLastFirstWithOtherTheOuterSelf) {
    CInstance* outer = Make(2);
    CInstance* p = Make(0);
    CInstance* q = Make(1);  // a child counts for its parent
    CInstance* r = Make(0);
    self = outer;
    other = nullptr;
    int n = 0;
    EXPECT_EQ(Visit(Number(0), &n), (std::vector<ZVObjectBase*>{r, q, p}));
    EXPECT_EQ(n, 3);
    for (ZVObjectBase* o : visitedOthers) EXPECT_EQ(o, outer);
}

TEST_F(With, OtherSwapsSelfAndOtherForTheBlock) {
    CInstance* a = Make(0);
    CInstance* b = Make(2);
    self = a;
    other = b;
    EXPECT_EQ(Visit(Number(-2)), (std::vector<ZVObjectBase*>{b}));
    EXPECT_EQ(visitedOthers, (std::vector<ZVObjectBase*>{a}));
}

TEST_F(With, AnInstanceInTheChangeArrayIsVisitedOnce) {
    CInstance* p = Make(0);
    CInstance* q = Make(0);
    InstanceList_Add(g_InstanceChangeArray, g_InstanceChangeCount, p);
    // p was met again in the change array: it moves to the end and is visited first.
    EXPECT_EQ(Visit(Number(0)), (std::vector<ZVObjectBase*>{p, q}));
    g_InstanceChangeCount = 0;
}

// An instance the object's list holds twice (as a parent chain that loops
// back lists it) is visited once, where it was listed last; with an
// instance changing object or going to sleep the same list is visited the
// same way.
TEST_F(With, AnInstanceListedTwiceIsVisitedOnce) {
    CInstance* p = Make(0);
    CInstance* q = Make(1);
    CInstance* r = Make(0);
    Object_Data(0)->m_Instances.Append(p);
    const std::vector<ZVObjectBase*> expected{p, r, q};
    EXPECT_EQ(Visit(Number(0)), expected);
    InstanceList_Add(g_InstanceChangeArray, g_InstanceChangeCount, q);
    EXPECT_EQ(Visit(Number(0)), (std::vector<ZVObjectBase*>{q, p, r}));
    g_InstanceChangeCount = 0;
    EXPECT_EQ(Visit(Number(0)), expected);
    // Listed once again, the list is visited as it stands.
    Object_Data(0)->m_Instances.Remove(p);
    EXPECT_EQ(Visit(Number(0)), (std::vector<ZVObjectBase*>{p, r, q}));
    Object_Data(0)->m_Instances.Remove(r);
    EXPECT_EQ(Visit(Number(0)), (std::vector<ZVObjectBase*>{p, q}));
    Object_Data(0)->m_Instances.Append(r);
}

// After one `with` over thousands of instances, later ones over a few must
// forget every instance the earlier ones met: one remembered from before
// would take the place of another in the visiting order.
TEST_F(With, SmallVisitsAfterALargeOneForgetWhatEachMet) {
    std::vector<ZVObjectBase*> parents;
    for (int i = 0; i < 3000; ++i) parents.push_back(Make(0));
    CInstance* c1 = Make(1);
    CInstance* c2 = Make(1);
    std::vector<ZVObjectBase*> all(parents.rbegin(), parents.rend());
    all.insert(all.begin(), {c2, c1});
    EXPECT_EQ(Visit(Number(0)), all);
    // c1 met again in the change array moves last and is visited first.
    InstanceList_Add(g_InstanceChangeArray, g_InstanceChangeCount, c1);
    EXPECT_EQ(Visit(Number(1)), (std::vector<ZVObjectBase*>{c1, c2}));
    g_InstanceChangeCount = 0;
    EXPECT_EQ(Visit(Number(1)), (std::vector<ZVObjectBase*>{c2, c1}));
    EXPECT_EQ(Visit(Number(0)), all);
}

TEST_F(With, TargetsThatDesignateNothing) {
    CInstance* gone = Make(0);
    gone->m_InstFlags |= INSTANCE_REMOVED;
    CInstance* fresh = Run_Room->AddInstance(0.0f, 0.0f, 2);  // create event not run yet
    struct Case {
        double target;
        int result;
    };
    for (const Case& c : {Case{double(gone->i_id), 0}, Case{double(fresh->i_id), 0}, Case{-4, -1}, Case{-5, -1},
                          Case{-8, 0}, Case{-20, 0}, Case{2, 0}, Case{55, 0}}) {
        int n = 99;
        EXPECT_TRUE(Visit(Number(c.target), &n).empty()) << c.target;
        EXPECT_EQ(n, c.result) << c.target;
    }
    ZVRValue undef;
    undef.kind = KIND_UNDEFINED;
    int n = 0;
    Visit(undef, &n);
    EXPECT_EQ(n, -1);
}

TEST_F(With, AllVisitsTheRoomLastFirstAndAStructOnce) {
    CInstance* a = Make(0);
    CInstance* b = Make(2);
    EXPECT_EQ(Visit(Number(-3)), (std::vector<ZVObjectBase*>{b, a}));
    ZVObjectBase plain(0, KIND_UNSET);
    ZVRValue s;
    s.kind = KIND_STRUCT;
    s.pObj = &plain;
    self = a;
    EXPECT_EQ(Visit(s), (std::vector<ZVObjectBase*>{&plain}));
    s.kind = KIND_UNDEFINED;
    s.pObj = nullptr;
}

TEST_F(With, AnArrayTargetIsAnError) {
    ZVRValue arr;
    arr.kind = KIND_VEC3;
    SWithIterator it;
    std::string message;
    try {
        ZVKTL_NewWithIterator(&it, &self, &other, arr);
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "invalid with reference");
    arr.kind = KIND_UNDEFINED;
}

}  // namespace
