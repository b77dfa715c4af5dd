// An element stored by the application's SetElement into an array that has
// survived collections (and so is older than what it is given) must keep
// that value alive through the collections of the younger generations: they
// do not look inside older arrays, so the store has to tell the collector.
// Without it the young array is freed while the old one still holds it, and
// its memory, reused by the next allocation of its size (an e-mail address
// in the student's journey), is read as an array record by a later marking.
#include <gtest/gtest.h>

#include "app/core/Calls.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "tests/app/harness/Harness.h"

namespace {

using tovarin::rt::Array;
using tovarin::rt::Element;
using tovarin::rt::Global;
using tovarin::rt::Length;
using tovarin::rt::Num;
using tovarin::rt::Number;
using tovarin::rt::SetElement;
using tovarin::rt::SetGlobal;

// A whole collection of generations 0 to `generation`, as the frame's step
// would take it (the harness runs headless, where no step is automatic).
void Collect(int32_t generation) {
    const bool doGC = g_fDoGC;
    g_fDoGC = true;
    DoGenerationalGC(generation);
    g_fDoGC = doGC;
}

// Whether the object is still in the slot table, found by its address alone:
// a freed holder must not be read.
bool Registered(const ZVObjectBase* obj) {
    for (int32_t s = 0; s < g_slotObjects.m_capacity; ++s)
        if (g_slotObjects.m_pObjects[s] == obj) return true;
    return false;
}

GCArrayThing* HolderOf(const ZVRValue& array) {
    return KIND_OF(&array) == KIND_ARRAY && array.pRefArray ? array.pRefArray->m_holder : nullptr;
}

// Where the young array goes (an element already there, overwritten in
// place, or one past the end, which grows the array), how many collections
// older the array taking it is, and how the young array was made: empty by
// array_create and then filled (as the year view fills its lanes), or from
// a list of values.
struct StoreCase {
    const char* name;
    int initialLength;
    int index;
    int outerGeneration;
    bool fromList;
};

ZVRValue YoungArray(bool fromList) {
    if (fromList) return Array({Num(42), Num(43)});
    ZVRValue array = Array({});
    SetElement(array, 0, Num(42));
    SetElement(array, 1, Num(43));
    return array;
}

class ElementStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(ElementStore, AYoungArrayStoredIntoAnOlderOneSurvivesTheYoungerCollections) {
    const StoreCase c = GetParam();
    Harness_Run("{}", [&](const HarnessFrames&) {
        ASSERT_TRUE(g_fGarbageCollection);
        ZVRValue outer = Array({});
        for (int i = 0; i < c.initialLength; ++i) SetElement(outer, i, Num(i));
        // A global keeps the outer array reachable; each whole collection
        // moves the younger survivors up one generation.
        SetGlobal("element_store_outer", outer);
        for (int i = 0; i < c.outerGeneration; ++i) Collect(4);
        GCArrayThing* outerHolder = HolderOf(outer);
        ASSERT_NE(outerHolder, nullptr);
        ASSERT_EQ(outerHolder->m_generation, c.outerGeneration);

        GCArrayThing* innerHolder = nullptr;
        {
            ZVRValue inner = YoungArray(c.fromList);
            innerHolder = HolderOf(inner);
            ASSERT_EQ(innerHolder->m_generation, 0);
            SetElement(outer, c.index, inner);
        }
        ASSERT_EQ(HolderOf(outer), outerHolder) << "the store went into the global's own array";
        // Only the outer array holds the young one now. A collection of the
        // generations below the outer array's takes it as alive without
        // looking inside it: the young array lives only if the store told
        // the collector that the outer array holds it.
        Collect(c.outerGeneration - 1);
        ASSERT_TRUE(Registered(innerHolder)) << "the young array held by an older one was freed";
        const ZVRValue held = Element(Global("element_store_outer"), c.index);
        ASSERT_EQ(Length(held), 2);
        EXPECT_EQ(Number(Element(held, 1)), 43);
        // Still alive after a collection of every generation too.
        Collect(4);
        EXPECT_TRUE(Registered(innerHolder));
        SetGlobal("element_store_outer", Num(0));
    });
}

INSTANTIATE_TEST_SUITE_P(Stores, ElementStore,
                         ::testing::Values(StoreCase{"Overwrite", 3, 1, 1, false}, StoreCase{"Append", 2, 2, 1, false},
                                           StoreCase{"GrowPastTheEnd", 0, 5, 1, false},
                                           StoreCase{"TwoGenerationsOlder", 3, 1, 2, true}),
                         [](const ::testing::TestParamInfo<StoreCase>& info) { return info.param.name; });

}  // namespace
