// The older collectors on a graph of a thousand structs, and the class
// statistics of a generational collection.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

// A thousand structs: the reachable ones form a chain from the global object
// in descending creation order (so marking slot by slot needs many passes)
// with an array on the way; the unreachable ones point at reachable ones, at
// each other across the whole table, and at arrays of their own.
struct Graph {
    std::vector<ZVObjectBase*> structs;
    std::vector<bool> reachable;
    std::vector<ZVObjectBase*> deadHolders;
    ZVObjectBase* liveHolder = nullptr;
};

Graph Build(ZVObjectBase* global) {
    Graph g;
    // An array made before everything else: its holder lies in the first
    // window, the dead struct holding it in the last.
    RValue early = NewArrayValue();
    g.deadHolders.push_back(early.pRefArray->m_holder);
    for (int i = 0; i < 1000; ++i) {
        g.structs.push_back(NewStruct());
        g.reachable.push_back(i % 3 != 0);
    }
    ZVObjectBase* previous = global;
    for (int i = 999; i >= 0; --i) {
        if (!g.reachable[size_t(i)]) continue;
        StoreObj(previous, 1, g.structs[size_t(i)]);
        previous = g.structs[size_t(i)];
    }
    // One reachable struct holds an array holding a struct reachable only through it.
    RValue arr = NewArrayValue();
    g.liveHolder = arr.pRefArray->m_holder;
    StoreElement(&arr, 2, StructValue(g.structs[1]));
    g.reachable[1] = true;
    Store(g.structs[500], 4, arr);
    for (int i = 0; i < 1000; i += 3) {
        if (i == 0) continue;
        ZVObjectBase* dead = g.structs[size_t(i)];
        StoreObj(dead, 2, g.structs[size_t((i + 1) % 1000)]);   // at a live one (or the dead first)
        StoreObj(dead, 3, g.structs[size_t((i + 501) % 999)]);  // across the table
        if (i % 30 == 0) {
            RValue own = NewArrayValue();
            g.deadHolders.push_back(own.pRefArray->m_holder);
            StoreElement(&own, 0, StructValue(g.structs[size_t((i + 300) % 999)]));
            Store(dead, 4, own);
        }
    }
    Store(g.structs[999], 5, early);
    g.reachable[0] = false;
    return g;
}

void ExpectExactlyTheReachableLive(const Graph& g) {
    int wrong = 0;
    for (size_t i = 0; i < g.structs.size(); ++i)
        if (Alive(g.structs[i]) != g.reachable[i] && ++wrong < 5)
            ADD_FAILURE() << "struct " << i << (g.reachable[i] ? " was freed" : " was kept");
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(Alive(g.liveHolder));
    for (ZVObjectBase* h : g.deadHolders) EXPECT_FALSE(Alive(h));
}

class OlderCollectors : public CollectorTest {};

TEST_F(OlderCollectors, MarkAndSweepFreesExactlyTheUnreachableOnes) {
    Graph g = Build(global);
    const int windows = (g_slotObjects.m_capacity + g_GCRangeNum - 1) / g_GCRangeNum;
    for (int call = 0; call < windows; ++call) {
        MarkAndSweep();
        for (size_t i = 0; i < g.structs.size(); ++i) {
            if (g.reachable[i]) {
                ASSERT_TRUE(Alive(g.structs[i])) << "call " << call << " freed struct " << i;
            }
        }
    }
    ExpectExactlyTheReachableLive(g);
    EXPECT_TRUE(Alive(global));
}

TEST_F(OlderCollectors, IncrementalMarkAndSweepFreesExactlyTheUnreachableOnes) {
    Graph g = Build(global);
    IncrementalMarkAndSweep();
    ExpectExactlyTheReachableLive(g);
    // A second cycle keeps what is still reachable.
    IncrementalMarkAndSweep();
    ExpectExactlyTheReachableLive(g);
}

TEST_F(OlderCollectors, NeitherRunsInTheMiddleOfAGenerationalCollection) {
    ZVObjectBase* dead = NewStruct();
    g_GCstate = 1;
    MarkAndSweep();
    IncrementalMarkAndSweep();
    g_GCstate = 0;
    EXPECT_TRUE(Alive(dead));
    IncrementalMarkAndSweep();
    EXPECT_FALSE(Alive(dead));
}

TEST_F(OlderCollectors, MarkingAloneAndChildrenAlone) {
    ZVObjectBase* parent = NewStruct();
    ZVObjectBase* child = NewStruct();
    ZVObjectBase* grandchild = NewStruct();
    StoreObj(parent, 1, child);
    StoreObj(child, 1, grandchild);
    ++ZVObjectBase::ms_currentCounter;
    EXPECT_TRUE(child->MarkThisOnly4GC(nullptr, 0));
    EXPECT_FALSE(child->MarkThisOnly4GC(nullptr, 0));
    EXPECT_FALSE(IsObjectMarked(grandchild));
    parent->MarkOnlyChildren4GC(nullptr, 0);
    EXPECT_FALSE(IsObjectMarked(parent));
    child->MarkOnlyChildren4GC(nullptr, 0);
    EXPECT_TRUE(IsObjectMarked(grandchild));
    EXPECT_EQ(g_numGCRefs, 0);
}

std::map<std::string, int> ClassStats(int gen) {
    std::map<std::string, int> out;
    const CGCGeneration& G = g_GCGens[gen];
    for (int32_t i = 0; i < G.m_numClassStats; ++i)
        out[G.m_pClassStats[i].name ? G.m_pClassStats[i].name : "<none>"] = G.m_pClassStats[i].count;
    return out;
}

TEST_F(OlderCollectors, ACollectionCountsWhatItFreedByClass) {
    for (int i = 0; i < 3; ++i) NewStruct()->m_className = "Planner";
    NewStruct()->m_className = "Course";
    NewStruct();
    ZVObjectBase* kept = NewStruct();
    kept->m_className = "Kept";
    StoreObj(global, 1, kept);
    Collect(0);
    EXPECT_EQ(ClassStats(0), (std::map<std::string, int>{{"Planner", 3}, {"Course", 1}, {"<none>", 1}}));
    // The next collection starts its own count.
    NewStruct()->m_className = "Course";
    Collect(0);
    EXPECT_EQ(ClassStats(0), (std::map<std::string, int>{{"Course", 1}}));
}

TEST(SlotTraversals, FirstDivergenceOfTwoTraversals) {
    ResetSlotTraversalMap();
    EXPECT_EQ(GetFirstSlotTraversalDivergence(), -1);
    for (int s : {4, 7, 9}) AddToSlotTraversalMap(s);
    SetCurrSlotTraversalMap(1);
    for (int s : {4, 7}) AddToSlotTraversalMap(s);
    EXPECT_EQ(GetFirstSlotTraversalDivergence(), 2);  // the second stopped early
    AddToSlotTraversalMap(8);
    EXPECT_EQ(GetFirstSlotTraversalDivergence(), 2);
    ResetSlotTraversalMap();
    const uint32_t map[2] = {0x1u, 0x80000000u};
    EXPECT_TRUE(IsBitSet(map, 0));
    EXPECT_TRUE(IsBitSet(map, 63));
    EXPECT_FALSE(IsBitSet(map, 1));
}

}  // namespace
