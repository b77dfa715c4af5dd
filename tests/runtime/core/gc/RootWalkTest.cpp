// A collection queues the roots of its generation a chunk at a time under
// the step's budget, and whatever the program does to the root map between
// two steps (new roots, roots removed, the map grown), every object still
// held is kept.
#include <gtest/gtest.h>

#include <vector>

#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

using RootWalk = CollectorTest;

TEST_F(RootWalk, RootsAreQueuedAcrossStepsAndEverythingStillHeldSurvivesChangesBetweenThem) {
    // Young objects held by the old global object: each is a root of
    // generation 0.
    constexpr int kHeld = 9000;
    std::vector<ZVObjectBase*> held;
    for (int i = 0; i < kHeld; ++i) {
        held.push_back(NewStruct());
        StoreObj(global, 20000 + i, held.back());
    }
    ZVObjectBase* garbage = NewStruct();
    // A short budget; every clock read costs 1 µs.
    g_GC_opt_targetframeexectime = 3;
    g_GenToCollect = 0;
    DoGenerationalGC(-1);
    ASSERT_EQ(g_GCstate, kGCStateMarking);
    ASSERT_EQ(g_GCcollectinggen, 0) << "only the roots keep them";
    EXPECT_LT(g_numGCRefs, kHeld / 2) << "the first step queued most of the roots";

    // Between the next steps: some held objects are let go and lose their
    // root registration (removals shift entries back in the map), and new
    // ones are held (insertions, then growth).
    std::vector<bool> dropped(kHeld, false);
    std::vector<ZVObjectBase*> made;
    int steps = 1;
    while (g_GCstate != kGCStateIdle && steps < 100000) {
        if (steps <= 3) {
            for (int j = 0; j < 300; ++j) {
                const int i = (steps * 997 + j * 29) % kHeld;
                if (dropped[size_t(i)]) continue;
                dropped[size_t(i)] = true;
                Clear(global, 20000 + i);
                RemoveGCRoot(held[size_t(i)]);
            }
            for (int j = 0; j < 1500; ++j) {
                made.push_back(NewStruct());
                StoreObj(global, 40000 + int(made.size()), made.back());
            }
        }
        DoGenerationalGC(-1);
        ++steps;
    }
    ASSERT_EQ(g_GCstate, kGCStateIdle);
    EXPECT_GT(steps, 4);
    for (int i = 0; i < kHeld; ++i) {
        if (!dropped[size_t(i)]) {
            EXPECT_TRUE(Alive(held[size_t(i)])) << "held object " << i;
        }
    }
    for (ZVObjectBase* o : made) EXPECT_TRUE(Alive(o));
    EXPECT_FALSE(Alive(garbage));
    // The next collection finds every held object through the roots again.
    Collect(0);
    for (int i = 0; i < kHeld; ++i) {
        if (!dropped[size_t(i)]) {
            EXPECT_TRUE(Alive(held[size_t(i)])) << "held object " << i;
        }
    }
    for (ZVObjectBase* o : made) EXPECT_TRUE(Alive(o));
}

}  // namespace

namespace {

// A generation's collection walks its root map position by position, so a
// map left large by thousands of roots that are gone since would make every
// later collection of that generation walk the empty positions: the map is
// brought down to its roots before the collection starts, and the roots
// still held are kept.
TEST_F(RootWalk, ACollectionWalksARootMapSizedToTheRootsStillThere) {
    constexpr int kHeld = 9000, kKept = 3;
    std::vector<ZVObjectBase*> held;
    for (int i = 0; i < kHeld; ++i) {
        held.push_back(NewStruct());
        StoreObj(global, 20000 + i, held.back());
    }
    Collect(0);
    const int32_t busy = g_GCGens[0].m_pRoots->GetCapacity();
    ASSERT_GE(busy, kHeld);
    for (int i = kKept; i < kHeld; ++i) {
        Clear(global, 20000 + i);
        RemoveGCRoot(held[size_t(i)]);
    }
    Collect(0);
    EXPECT_LT(g_GCGens[0].m_pRoots->GetCapacity(), busy / 16);
    for (int i = 0; i < kKept; ++i) EXPECT_TRUE(Alive(held[size_t(i)])) << "held object " << i;
    EXPECT_FALSE(Alive(held[kKept]));
}

}  // namespace
