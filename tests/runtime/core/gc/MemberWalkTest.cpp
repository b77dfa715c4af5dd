// A large object's members are queued a few at a time under the step's
// budget, not in one piece: a step that reaches an object with thousands of
// members still ends near its deadline, and whatever the program does to
// the object's table between two steps (members removed, which shifts
// entries back; members added, which grows the table), every object still
// held is kept.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/objects/StructVarsMap.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

// A clock on which each of the test's own objects costs `g_queuePrice`
// microseconds once marking has queued it (the cache miss of reading it),
// besides the fixture's tick for each read. Roots other tests left behind
// are not priced.
int64_t g_queuePrice = 0;
int64_t g_queued = 0;
int64_t g_lastCount = 0;
std::vector<const ZVObjectBase*> g_priced;

int64_t QueuingClock() {
    int64_t count = 0;
    for (const ZVObjectBase* o : g_priced) count += (o->m_flags & GC_FLAG_QUEUED) || IsObjectMarked(o) ? 1 : 0;
    // A new collection starts with nothing queued or marked.
    if (count < g_lastCount) g_lastCount = 0;
    g_queued += count - g_lastCount;
    g_lastCount = count;
    return FakeClock() + g_queued * g_queuePrice;
}

class MemberWalk : public CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        g_queuePrice = 0;
        g_queued = 0;
        g_lastCount = 0;
        g_priced.clear();
        g_GCClock = &QueuingClock;
    }
};

TEST_F(MemberWalk, AStepThatReachesAnObjectWithThousandsOfMembersEndsNearItsDeadline) {
    // One young struct held by the old global object, holding 4,000 young
    // structs: marking it queues each of them, at 1 µs apiece.
    constexpr int kMembers = 4000;
    ZVObjectBase* big = NewStruct();
    StoreObj(global, 20000, big);
    std::vector<ZVObjectBase*> members;
    for (int i = 0; i < kMembers; ++i) {
        members.push_back(NewStruct());
        StoreObj(big, 100 + i, members.back());
        g_priced.push_back(members.back());
    }
    ZVObjectBase* garbage = NewStruct();
    g_GC_opt_targetframeexectime = 100;
    g_queuePrice = 1;
    const std::vector<int64_t> steps = CollectInSteps();
    // In one piece, the step that marks the struct took 4,000 µs. Now every
    // later step but the last (which ends the collection early) goes on with
    // the walk and stops within one unit of work past its deadline: 64
    // members queued, the 16 table entries looked at together, and a clock
    // read or two.
    // The first step starts marking with chunks of a few units, before
    // anything was measured: a few hundred members at most.
    EXPECT_LE(steps[0], 400);
    ASSERT_GT(steps.size(), size_t(kMembers / 200));
    for (size_t i = 1; i + 1 < steps.size(); ++i) EXPECT_LE(steps[i], 100 + 64 + 16 + 2) << "step " << i;
    EXPECT_TRUE(Alive(big));
    for (ZVObjectBase* o : members) EXPECT_TRUE(Alive(o));
    EXPECT_FALSE(Alive(garbage));
}

TEST_F(MemberWalk, EverythingStillHeldSurvivesChangesToTheTableBetweenSteps) {
    // Member ids crowd 64 homes of the table, so its entries lie in long
    // chains: removing one shifts every entry after it in its chain back by
    // one, past wherever a walk stopped.
    constexpr int kMembers = 3000;
    const auto idOf = [](int i) { return 100000 + i % 64 + (i / 64) * 65536; };
    ZVObjectBase* big = NewStruct();
    StoreObj(global, 20000, big);
    std::vector<ZVObjectBase*> members;
    for (int i = 0; i < kMembers; ++i) {
        members.push_back(NewStruct());
        StoreObj(big, idOf(i), members.back());
    }
    // A budget of a few clock reads a step: the walk spans many steps.
    g_GC_opt_targetframeexectime = 3;
    g_GenToCollect = 0;
    DoGenerationalGC(-1);
    ASSERT_EQ(g_GCstate, kGCStateMarking);

    // Between the next steps: members removed from the table (near the start
    // of their chains) and new ones added, enough for the table to grow.
    std::vector<bool> removed(kMembers, false);
    std::vector<ZVObjectBase*> added;
    int steps = 1;
    int rounds = 0;
    while (g_GCstate == kGCStateMarking && steps < 100000) {
        if (steps <= 8) {
            ++rounds;
            StructVarsMap* table = big->m_zvvarsMap.MapIfAny();
            ASSERT_NE(table, nullptr);
            for (int j = 0; j < 20; ++j) {
                const int i = (steps * 20 + j) * 7 % 256;
                if (removed[size_t(i)]) continue;
                removed[size_t(i)] = true;
                EXPECT_TRUE(table->Remove(idOf(i)));
            }
            if (steps == 6) {
                for (int j = 0; j < kMembers; ++j) {
                    added.push_back(NewStruct());
                    StoreObj(big, 7000000 + j, added.back());
                }
            }
        }
        DoGenerationalGC(-1);
        ++steps;
    }
    EXPECT_GE(rounds, 5) << "the walk spans the changes";
    while (g_GCstate != kGCStateIdle) DoGenerationalGC(-1);
    for (int i = 0; i < kMembers; ++i) {
        if (!removed[size_t(i)]) {
            EXPECT_TRUE(Alive(members[size_t(i)])) << "member " << i;
        }
    }
    for (ZVObjectBase* o : added) EXPECT_TRUE(Alive(o));
    // A later collection lets the removed ones go and keeps the rest.
    Collect(0);
    for (int i = 0; i < kMembers; ++i) EXPECT_EQ(Alive(members[size_t(i)]), !removed[size_t(i)]) << "member " << i;
}

}  // namespace
