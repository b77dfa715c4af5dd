// Locals records that calls keep for their closures are the collector's:
// freed like structs once nothing reaches them, and a record that is reached
// keeps the enclosing scopes it reads through alive.
#include <gtest/gtest.h>

#include "runtime/core/code/Code.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

class LocalsCollect : public CollectorTest {};

TEST_F(LocalsCollect, AKeptRecordLivesWhileAClosureHoldsItAndGoesAfterwards) {
    // The scope chain of a closure made two calls deep: inner -> outer.
    ZVObjectBase* outer = ZVAllocLocalStackNew(2);
    ZVObjectBase* inner = ZVAllocLocalStackNew(1);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    ZVSetEnclosingScope(inner, outer);
    ZVObjectBase* inOuter = NewStruct();  // a variable of the outer call
    StoreObj(outer, 1, inOuter);
    EXPECT_TRUE(Alive(outer)) << "a locals record has a slot like any struct";
    EXPECT_TRUE(Alive(inner));

    // The closure (here a struct the global object holds) has `inner` as its scope.
    ZVObjectBase* closure = NewStruct();
    StoreObj(closure, 1, inner);
    StoreObj(global, 2, closure);
    for (int g : {0, 4}) {
        Collect(g);
        EXPECT_TRUE(Alive(inner)) << g;
        EXPECT_TRUE(Alive(outer)) << "reached only as the enclosing scope, collection " << g;
        EXPECT_TRUE(Alive(inOuter)) << g;
    }

    Clear(global, 2);
    Collect(4);
    EXPECT_FALSE(Alive(closure));
    EXPECT_FALSE(Alive(inner));
    EXPECT_FALSE(Alive(outer));
    EXPECT_FALSE(Alive(inOuter));
}

}  // namespace
