// The runtime's own root cells: an object the runtime keeps only in a
// registered cell lives through every collection while the cell names it.
#include <gtest/gtest.h>

#include "runtime/core/objects/SharedPrototype.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

ZVObjectBase* s_cell = nullptr;

class RuntimeRoot : public CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        GC_RegisterRuntimeRoot(&s_cell);
    }
    void TearDown() override {
        s_cell = nullptr;
        CollectorTest::TearDown();
    }
};

TEST_F(RuntimeRoot, ObjectHeldOnlyInCellSurvivesEveryGenerationWithItsChildren) {
    for (int g : {0, 1, 4}) {
        SCOPED_TRACE(g);
        s_cell = NewStruct();
        ZVObjectBase* child = NewStruct();
        StoreObj(s_cell, 1, child);
        ZVObjectBase* garbage = NewStruct();
        Collect(g);
        EXPECT_TRUE(Alive(s_cell));
        EXPECT_TRUE(Alive(child));
        EXPECT_FALSE(Alive(garbage)) << "the collection ran";
        // Once the cell lets go, a full collection frees both.
        ZVObjectBase* held = s_cell;
        s_cell = nullptr;
        Collect(4);
        EXPECT_FALSE(Alive(held));
        EXPECT_FALSE(Alive(child));
    }
}

TEST_F(RuntimeRoot, ForgottenCellIsEmptiedAndItsObjectFreed) {
    s_cell = NewStruct();
    ZVObjectBase* held = s_cell;
    GC_ForgetRuntimeRoots();
    EXPECT_EQ(s_cell, nullptr);
    Collect(4);
    EXPECT_FALSE(Alive(held));
    // Still registered: an object put in the cell again is kept again.
    s_cell = NewStruct();
    Collect(4);
    EXPECT_TRUE(Alive(s_cell));
}

TEST_F(RuntimeRoot, SharedPrototypeLivesWhileItsCellNamesItAndTheGameEndEmptiesIt) {
    // Made before the game's global container exists: only its cell holds it.
    static ZVObjectBase* prototype = nullptr;
    GCObjectContainer* container = g_pGCObjectContainer;
    g_pGCObjectContainer = nullptr;
    ZVObjectBase* first = NewStruct();
    JS_SharedPrototypeObjectConstructor(first, &prototype, "Thing", "ThingPrototype", nullptr, 0);
    g_pGCObjectContainer = container;
    ZVObjectBase* made = prototype;
    ASSERT_NE(made, nullptr);
    Collect(4);
    ASSERT_TRUE(Alive(made)) << "freed while the class still hands it out";
    ZVObjectBase* second = NewStruct();
    JS_SharedPrototypeObjectConstructor(second, &prototype, "Thing", "ThingPrototype", nullptr, 0);
    EXPECT_EQ(second->m_pPrototype, made);

    // The game's end forgets the runtime's roots: the cell is emptied and
    // the prototype goes with the game's last collection.
    GC_ForgetRuntimeRoots();
    EXPECT_EQ(prototype, nullptr);
    Collect(4);
    EXPECT_FALSE(Alive(made));
}

}  // namespace
