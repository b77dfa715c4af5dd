// A program at rest: the frame's automatic collection is put off while the
// one before it freed nothing and nothing has happened since that one began
// (no object made, no reference stored, no root removed, no hint), for at
// most kGCRestingStepsBetweenCollections steps; anything that could change
// what it finds, and every forced collection, runs at once.
#include <gtest/gtest.h>

#include <functional>

#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

class RestingCollection : public CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        g_GCPutOffRestingCollections = true;
        g_NewObjGCgen = 0;
        g_GC_opt_targetframeexectime = 1000000;
        // Young objects the global keeps: each collection marks them, frees nothing.
        for (int i = 0; i < 10; ++i) {
            kept = NewStruct();
            StoreObj(global, 100 + i, kept);
        }
        Step();
        ASSERT_EQ(g_GCstate, kGCStateIdle);
        ASSERT_EQ(g_GCGens[0].m_freed, 0);
    }

    // One frame's automatic step; true when it ran a collection.
    bool Step() {
        const int32_t before = g_GCframe;
        DoGenerationalGC(-1);
        return g_GCframe != before;
    }

    ZVObjectBase* kept = nullptr;
};

TEST_F(RestingCollection, AtRestCollectionsArePutOffForABoundedNumberOfSteps) {
    // The set-up's collection began after its objects were made: at rest from here.
    for (int i = 0; i < kGCRestingStepsBetweenCollections; ++i) EXPECT_FALSE(Step()) << "resting step " << i;
    EXPECT_TRUE(Step()) << "the step after the last one put off collects";
    EXPECT_FALSE(Step()) << "and the count starts again";
}

TEST_F(RestingCollection, AnythingThatCanChangeWhatItFindsCollectsAtTheNextStep) {
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"an object made", [] { NewStruct(); }},
        {"a reference stored", [this] { StoreObj(global, 200, kept); }},
        {"a root removed", [this] { RemoveGCRoot(kept); }},
        {"a hint raised", [this] { GCCollectHint(kept); }},
    };
    for (const Case& c : cases) {
        // Whatever came before is collected, and the collector comes to rest.
        for (int i = 0; i < 3; ++i) Step();
        ASSERT_FALSE(Step()) << c.what << ": at rest before";
        c.act();
        EXPECT_TRUE(Step()) << c.what;
    }
}

TEST_F(RestingCollection, ACollectionThatFreedSomethingIsFollowedByAnother) {
    ZVObjectBase* dropped = NewStruct();
    ASSERT_TRUE(Step());
    EXPECT_FALSE(Alive(dropped));
    EXPECT_GT(g_GCGens[0].m_freed, 0);
    EXPECT_TRUE(Step()) << "the one after a collection that freed something runs";
    EXPECT_FALSE(Step()) << "and that one freed nothing";
}

TEST_F(RestingCollection, ForcedCollectionsAlwaysRun) {
    ASSERT_FALSE(Step()) << "at rest";
    const int32_t before = g_GCframe;
    DoGenerationalGC(0);
    EXPECT_EQ(g_GCframe, before + 1) << "a collection of a given generation";
    g_fForceSingleGC = true;
    DoGenerationalGC(-1);
    EXPECT_EQ(g_GCframe, before + 2) << "a forced single collection";
}

TEST_F(RestingCollection, OffEveryStepCollects) {
    g_GCPutOffRestingCollections = false;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Step()) << i;
}

}  // namespace
