// The handled-instance list through the instances' own link nodes.
#include <vector>

#include "runtime/core/code/VMExec.h"
#include "runtime/core/gc/HandledInstances.h"
#include "runtime/world/Instance.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

using HandledInstances = WorldTest;

TEST_F(HandledInstances, IterateFillsNullThenAllButTheLastWhichBecomesCurrent) {
    CInstance* a = new CInstance(100001, -1);
    CInstance* b = new CInstance(100002, -1);
    CInstance* c = new CInstance(100003, -1);
    HandleInstance(a);
    HandleInstance(b);
    HandleInstance(c);
    EXPECT_EQ(CountInstances(), 3);
    // Filled with a beforehand, so that a written null and an untouched slot can be told apart.
    CInstance* array[4] = {a, a, a, a};
    VMExec exec;
    CInstance** end = IterateInstances(array, &exec);
    // Three instances use three slots: the null, a and b. The last, c, goes to exec.pSelf instead,
    // so the end is array + 3.
    EXPECT_EQ(end, array + 3);
    EXPECT_EQ(array[0], nullptr);
    EXPECT_EQ(array[1], a);
    EXPECT_EQ(array[2], b);
    EXPECT_EQ(array[3], a);  // untouched
    EXPECT_EQ(exec.pSelf, static_cast<ZVObjectBase*>(c));
    // Iterating also empties the list, so a second pass would find nothing.
    EXPECT_EQ(CountInstances(), 0);
    EXPECT_EQ(a->m_handledLink.m_pNext, &a->m_handledLink);  // out of the list, pointing at itself
}

TEST_F(HandledInstances, HandlingAgainMovesToTheEndOnce) {
    CInstance* a = new CInstance(100001, -1);
    CInstance* b = new CInstance(100002, -1);
    // The result tells whether the instance was in the list already. The third call finds a there
    // and moves it behind b, so the order becomes b, a.
    EXPECT_FALSE(InstanceHandled(a));
    EXPECT_FALSE(InstanceHandled(b));
    EXPECT_TRUE(InstanceHandled(a));
    EXPECT_EQ(CountInstances(), 2);
    // Two slots are enough for two instances: the null and b, with a passed on through exec.
    CInstance* array[2];
    VMExec exec;
    IterateInstances(array, &exec);
    EXPECT_EQ(array[1], b);
    EXPECT_EQ(exec.pSelf, static_cast<ZVObjectBase*>(a));
}

TEST_F(HandledInstances, ClearingEmptiesAndAnInstanceThatDiesLeavesTheList) {
    CInstance* a = new CInstance(100001, -1);
    auto* b = new CInstance(100002, -1);
    HandleInstance(a);
    HandleInstance(b);
    // Deleting has to unlink the instance's own node, or the list would keep pointing into freed
    // memory.
    delete b;
    EXPECT_EQ(CountInstances(), 1);
    ClearHandledContainer();
    EXPECT_EQ(CountInstances(), 0);
    EXPECT_EQ(a->m_handledLink.m_pOwner, nullptr);
    CheckInstances(0);
}

}  // namespace
