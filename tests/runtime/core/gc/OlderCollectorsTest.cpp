// The older collectors on a graph of a thousand structs, and the class
// statistics of a generational collection.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "tests/runtime/core/gc/GCFixture.h"
#include "tests/runtime/core/memory/RefusedGrowth.h"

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

namespace {

// What the installed data-structure pass reports as held by a container.
ZVObjectBase* g_heldInAContainer = nullptr;

void MarkContainerContents(uint32_t* map, int32_t numBits) {
    if (g_heldInAContainer) g_heldInAContainer->MarkThisOnly4GC(map, numBits);
}

}  // namespace

TEST_F(OlderCollectors, TheIncrementalCycleKeepsWhatTheDataStructuresHold) {
    // Held only by a data structure (no root reaches it), with a child of its own.
    ZVObjectBase* held = NewStruct();
    ZVObjectBase* child = NewStruct();
    StoreObj(held, 1, child);
    ZVObjectBase* dead = NewStruct();
    g_heldInAContainer = held;
    GC_SetDataStructurePass(MarkContainerContents);
    IncrementalMarkAndSweep();
    EXPECT_TRUE(Alive(held));
    EXPECT_TRUE(Alive(child)) << "the children of what a data structure holds are marked too";
    EXPECT_FALSE(Alive(dead));
    // Once no data structure holds it, it goes.
    g_heldInAContainer = nullptr;
    IncrementalMarkAndSweep();
    EXPECT_FALSE(Alive(held));
    EXPECT_FALSE(Alive(child));
    GC_SetDataStructurePass(nullptr);
}

// Less than a map over the test's slot table needs.
constexpr size_t kMapLimit = 20000;

// A collection whose mark map cannot grow to the slot table does not begin,
// and the map is left as it was. (Its size used to be taken over the old
// block, which the clear and the marks then ran past.)
TEST_F(OlderCollectors, NoCollectionBeginsWithoutAMapOverTheWholeTable) {
    struct Collector {
        const char* name;
        void (*collect)();
    } const collectors[] = {
        {"mark and sweep", &MarkAndSweep},
        {"incremental mark and sweep", &IncrementalMarkAndSweep},
        {"generational", [] { Collect(0); }},
    };
    // 200,000 slots: a map over them needs 25,000 bytes.
    constexpr int32_t kSlots = 200000;
    // The fixture's table is set aside whole and put back at the end.
    auto swapTables = [](ZVSlot<ZVObjectBase>& a, ZVSlot<ZVObjectBase>& b) {
        std::swap(a.m_pObjects, b.m_pObjects);
        std::swap(a.m_capacity, b.m_capacity);
        std::swap(a.m_count, b.m_count);
        std::swap(a.m_lowestFree, b.m_lowestFree);
        std::swap(a.m_pRanges, b.m_pRanges);
        std::swap(a.m_numRanges, b.m_numRanges);
        std::swap(a.m_maxRanges, b.m_maxRanges);
        std::swap(a.m_pBits, b.m_pBits);
        std::swap(a.m_numBitWords, b.m_numBitWords);
    };
    ZVSlot<ZVObjectBase> saved;
    swapTables(saved, g_slotObjects);
    g_slotObjects.Init(kSlots);
    // A map over the fixture's 128 slots, as their last collection left it.
    if (!g_pGCMap) {
        g_pGCMap = static_cast<uint32_t*>(ZV_ALLOC_CLEAR(sizeof(uint32_t) * 4));
        g_GCMapSize = 4;
    }
    const int32_t mapWords = g_GCMapSize;
    uint32_t* const map = g_pGCMap;
    ASSERT_LT(size_t(mapWords) * 32, size_t(kSlots));
    for (const Collector& c : collectors) {
        WhileRefusedAbove<kMapLimit>(c.collect);
        EXPECT_EQ(g_GCMapSize, mapWords) << c.name;
        EXPECT_EQ(g_pGCMap, map) << c.name;
        EXPECT_EQ(g_GCstate, kGCStateIdle) << c.name;
    }
    g_slotObjects.Release();
    swapTables(saved, g_slotObjects);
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

TEST_F(OlderCollectors, EqualNamesAtDifferentAddressesShareOneClassCount) {
    // Names as scripts hold them: the same text in separate blocks, next to
    // each other, interleaved with others and with no name.
    static char plannerA[] = "Planner";
    static char plannerB[] = "Planner";
    static char course[] = "Course";
    const char* names[] = {plannerA, plannerA, plannerB, course, nullptr, plannerB, plannerA, nullptr, course};
    for (const char* name : names) NewStruct()->m_className = name;
    Collect(0);
    EXPECT_EQ(ClassStats(0), (std::map<std::string, int>{{"Planner", 5}, {"Course", 2}, {"<none>", 2}}));
}

TEST(ClassStats, CountsByTextInFirstSeenOrder) {
    static char a1[] = "Alpha";
    static char a2[] = "Alpha";
    static char b[] = "Beta";
    struct Case {
        std::vector<const char*> names;
        std::vector<std::pair<std::string, int>> expected;  // in entry order
    };
    const Case cases[] = {
        {{a1, a2, a1, a2}, {{"Alpha", 4}}},
        {{b, a1, b, a2, b}, {{"Beta", 3}, {"Alpha", 2}}},
        {{nullptr, a1, nullptr, nullptr}, {{"<none>", 3}, {"Alpha", 1}}},
        {{a2, nullptr, a1, b, a1}, {{"Alpha", 3}, {"<none>", 1}, {"Beta", 1}}},
    };
    for (const Case& c : cases) {
        CGCGeneration G;
        std::vector<int32_t> returned;
        for (const char* name : c.names) returned.push_back(G.AddClassStat(name));
        std::vector<std::pair<std::string, int>> got;
        for (int32_t i = 0; i < G.m_numClassStats; ++i)
            got.emplace_back(G.m_pClassStats[i].name ? G.m_pClassStats[i].name : "<none>", G.m_pClassStats[i].count);
        EXPECT_EQ(got, c.expected);
        // Each call returns the running count of its name.
        std::map<std::string, int> running;
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(returned[i], ++running[c.names[i] ? c.names[i] : "<none>"]);
    }
}

// A run of one name counted at once ends as the same calls one by one.
TEST(ClassStats, ARunCountedAtOnceIsTheSameAsOneByOne) {
    static char a1[] = "Alpha";
    static char a2[] = "Alpha";
    static char b[] = "Beta";
    const std::vector<std::pair<const char*, int>> runs = {{a1, 3}, {b, 1}, {a2, 2}, {nullptr, 4}, {a1, 1}, {b, 5}};
    CGCGeneration together;
    CGCGeneration oneByOne;
    for (const auto& [name, n] : runs) {
        int32_t last = 0;
        for (int k = 0; k < n; ++k) last = oneByOne.AddClassStat(name);
        EXPECT_EQ(together.AddClassStats(name, n), last) << (name ? name : "<none>") << " x" << n;
    }
    ASSERT_EQ(together.m_numClassStats, oneByOne.m_numClassStats);
    for (int32_t i = 0; i < together.m_numClassStats; ++i) {
        EXPECT_STREQ(together.m_pClassStats[i].name, oneByOne.m_pClassStats[i].name);
        EXPECT_EQ(together.m_pClassStats[i].count, oneByOne.m_pClassStats[i].count);
    }
}

TEST(ClassStats, AnAddressWhoseTextChangedIsComparedAgain) {
    static char buffer[] = "First";
    CGCGeneration G;
    EXPECT_EQ(G.AddClassStat(buffer), 1);
    // Scripts ran between two steps of a sweep: the block now holds another name.
    G.ForgetLastClassName();
    std::strcpy(buffer, "Other");
    EXPECT_EQ(G.AddClassStat(buffer), 1);
    EXPECT_EQ(G.AddClassStat(buffer), 2);
    ASSERT_EQ(G.m_numClassStats, 2);
    EXPECT_STREQ(G.m_pClassStats[0].name, "First");
    EXPECT_EQ(G.m_pClassStats[0].count, 1);
    EXPECT_STREQ(G.m_pClassStats[1].name, "Other");
    // A reset forgets the last name too.
    G.ResetClassStats();
    EXPECT_EQ(G.AddClassStat(buffer), 1);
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
