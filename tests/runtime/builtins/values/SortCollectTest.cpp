// A sort by a comparison function in a running game, with a collection while
// the function runs: what the function took out of the array, and the
// function itself, live in the sort's private copy until the sort ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/values/ArrayFunctions.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "tests/runtime/run/events/EventsFixture.h"

namespace {

// The sorted array and its elements; the variable of the global object that
// holds the array.
RValue g_sorted;
std::vector<ZVObjectBase*> g_elements;
constexpr int kHolder = 100;
// Whether every element was still an object of the collector after the
// collection the comparison function ran; the calls it got.
bool g_allAlive = true;
int g_calls = 0;

bool Alive(const ZVObjectBase* obj) { return obj->m_slot >= 0 && g_slotObjects.Get(obj->m_slot) == obj; }

// Empties the array (its elements then live only in the sort's copy), runs a
// full collection, and orders nothing.
void EmptyThenCollect(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (g_calls++ == 0) {
        RValue resize[2] = {g_sorted, RValue{}};
        resize[1].val = 0;
        resize[1].kind = KIND_NUMBER;
        RValue unused;
        SET_UNDEFINED(&unused);
        F_ArrayResize(unused, nullptr, nullptr, 2, resize);
        DoFullGC();
        for (ZVObjectBase* e : g_elements) g_allAlive = g_allAlive && Alive(e);
    }
    result.val = 0;
    result.kind = KIND_NUMBER;
}

class SortCollect : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        StartGameFrom(std::string("{") + kEventsCode +
                      R"(, "objects": [{"name": "ob_a", "events": []}], "rooms": [{"name": "rm_0"}]})");
        g_allAlive = true;
        g_calls = 0;
        g_elements.clear();
    }
    void TearDown() override {
        SET_UNDEFINED(&g_sorted);
        EventsTest::TearDown();
    }
};

TEST_F(SortCollect, WhatTheComparisonDropsLivesUntilTheSortEnds) {
    ASSERT_TRUE(g_fGarbageCollection);
    Function_Add("test_empty_then_collect", EmptyThenCollect, -1, false);
    const int comparison = the_numb - 1;
    // [s0, s1, s2] held by the global object.
    RValue array;
    array.pRefArray = ARRAY_RefAlloc();
    array.flags = 0;
    array.kind = KIND_ARRAY;
    for (int i = 0; i < 3; ++i) {
        ZVObjectBase* s = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
        g_elements.push_back(s);
        RValue element;
        element.pObj = s;
        element.flags = 0;
        element.kind = KIND_STRUCT;
        SET_RValue_Array(&array, &element, nullptr, i);
    }
    PushContextStack(g_pGlobal);
    COPY_RValue(g_pGlobal->InternalGetZVVar(kHolder), &array);
    PopContextStack(1);
    FREE_RValue(&array);
    g_sorted = *g_pGlobal->InternalReadZVVar(kHolder);

    RValue args[2] = {g_sorted, RValue{}};
    args[1].val = comparison;
    args[1].kind = KIND_NUMBER;
    RValue unused;
    SET_UNDEFINED(&unused);
    std::string error;
    try {
        F_ArraySort(unused, nullptr, nullptr, 2, args);
    } catch (const ZVKTLException& e) {
        error = e.message();
    }
    EXPECT_EQ(error, "array_sort :: the array changed length while it was sorted");
    EXPECT_GE(g_calls, 2) << "the function ran on after the collection";
    EXPECT_TRUE(g_allAlive);
    EXPECT_TRUE(g_arraySortData.empty());
}

}  // namespace
