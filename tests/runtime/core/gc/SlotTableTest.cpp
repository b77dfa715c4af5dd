// The object slot table and the collector's object map.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectMap.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/run/startup/Startup.h"
#include "tests/runtime/core/gc/GCFixture.h"
#include "tests/runtime/core/memory/RefusedGrowth.h"

namespace {

ZVObjectBase* Fake(uintptr_t n) { return reinterpret_cast<ZVObjectBase*>(n * 64); }

class SlotTable : public ::testing::Test {
protected:
    void SetUp() override { table.Init(4); }
    ZVSlot<ZVObjectBase> table;
};

TEST_F(SlotTable, FillsGrowsByHalfAndReusesFreedSlots) {
    std::vector<int32_t> slots;
    for (int i = 1; i <= 4; ++i) slots.push_back(table.allocSlot(Fake(i)));
    EXPECT_EQ(table.m_count, 4);
    EXPECT_EQ(table.m_capacity, 4);
    const int32_t fifth = table.allocSlot(Fake(5));
    EXPECT_EQ(table.m_capacity, (3 * 4 + 3) / 2);
    EXPECT_EQ(fifth, 4);
    EXPECT_EQ(table.Get(fifth), Fake(5));
    for (int32_t s : slots) EXPECT_TRUE(table.IsUsed(s));
    table.freeSlot(slots[1]);
    EXPECT_FALSE(table.IsUsed(slots[1]));
    EXPECT_EQ(table.Get(slots[1]), nullptr);
    EXPECT_EQ(table.allocSlot(Fake(6)), slots[1]) << "the freed slot is the top range";
    EXPECT_EQ(table.m_count, 5);
}

TEST_F(SlotTable, SkipsTakenSlotsInStaleRangesAndScansWhenRangesRunOut) {
    for (int i = 1; i <= 4; ++i) table.allocSlot(Fake(i));
    table.freeSlot(2);
    table.freeSlot(2);  // a second release of an empty slot changes nothing
    EXPECT_EQ(table.m_count, 3);
    table.resetFreeRanges(0);  // compaction leaves one range over taken slots
    EXPECT_EQ(table.allocSlot(Fake(9)), 2);
    EXPECT_EQ(table.m_count, 4);
    table.freeSlot(1);
    table.m_numRanges = 0;  // lost ranges: the table scans for an empty entry
    EXPECT_EQ(table.allocSlot(Fake(10)), 1);
}

TEST_F(SlotTable, FreedSlotsComeBackLastFreedFirstAndARunFreedDownwardTakesOneRange) {
    struct Case {
        std::vector<int32_t> freed;
        int32_t ranges;  // runs of consecutive slots freed downward
    } cases[] = {
        {{40, 39, 38, 37, 36, 35}, 1},
        {{10, 11, 12}, 3},
        // 17 is freed after 29, not after 18: a range of its own.
        {{20, 19, 18, 5, 4, 30, 29, 17}, 4},
        {{7, 6, 8, 5}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.freed));
        table.Init(64);
        for (int i = 0; i < 64; ++i) table.allocSlot(Fake(uintptr_t(i) + 1));
        ASSERT_EQ(table.m_numRanges, 0);
        for (int32_t s : c.freed) table.freeSlot(s);
        EXPECT_EQ(table.m_numRanges, c.ranges);
        // Handed out as if each freed slot were a range of its own on a stack.
        for (size_t i = c.freed.size(); i-- > 0;) EXPECT_EQ(table.allocSlot(Fake(100)), c.freed[i]);
        EXPECT_EQ(table.m_count, 64);
    }
}

// A sweep frees its plain dead in runs (freeSlotInRun, endRun): once a run
// has ended the table must be exactly what freeing slot by slot leaves, in
// its ranges, lowest free slot, count, bits and entries, whatever the order
// of the slots: runs downward, upward, with gaps, slots already free, slots
// out of the table, and runs that meet a range already there.
TEST_F(SlotTable, FreeingInRunsLeavesTheTableSlotBySlotFreeingLeaves) {
    struct Case {
        std::vector<int32_t> before;  // freed slot by slot first (ranges already there)
        std::vector<int32_t> freed;
    } cases[] = {
        {{}, {40, 39, 38, 37, 36, 35}},
        {{}, {10, 11, 12}},
        {{}, {20, 19, 18, 5, 4, 30, 29, 17}},
        {{}, {7, 6, 8, 5}},
        {{}, {9, 8, 8, 7, -1, 6, 64, 5}},
        {{41}, {40, 39, 38}},
        {{50, 49}, {48, 47, 20, 19}},
        {{3}, {63, 62, 3, 2, 1, 0}},
        {{}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.freed));
        ZVSlot<ZVObjectBase> bySlot;
        bySlot.Init(64);
        table.Init(64);
        for (int i = 0; i < 64; ++i) {
            bySlot.allocSlot(Fake(uintptr_t(i) + 1));
            table.allocSlot(Fake(uintptr_t(i) + 1));
        }
        for (int32_t s : c.before) {
            bySlot.freeSlot(s);
            table.freeSlot(s);
        }
        ZVSlot<ZVObjectBase>::FreeRun run;
        for (int32_t s : c.freed) {
            bySlot.freeSlot(s);
            table.freeSlotInRun(s, run);
            // Each slot is out of the table as soon as it is freed.
            if (s >= 0 && s < 64) {
                EXPECT_EQ(table.Get(s), nullptr) << s;
                EXPECT_FALSE(table.IsUsed(s)) << s;
            }
        }
        table.endRun(run);
        table.endRun(run);  // a second end changes nothing
        EXPECT_EQ(table.m_count, bySlot.m_count);
        EXPECT_EQ(table.m_lowestFree, bySlot.m_lowestFree);
        ASSERT_EQ(table.m_numRanges, bySlot.m_numRanges);
        for (int32_t i = 0; i < 2 * table.m_numRanges; ++i) EXPECT_EQ(table.m_pRanges[i], bySlot.m_pRanges[i]) << i;
        for (int32_t s = 0; s < 64; ++s) {
            EXPECT_EQ(table.Get(s), bySlot.Get(s)) << s;
            EXPECT_EQ(table.IsUsed(s), bySlot.IsUsed(s)) << s;
        }
        // And both hand the slots out again in the same order.
        for (int i = 0; i < 12; ++i) EXPECT_EQ(table.allocSlot(Fake(100)), bySlot.allocSlot(Fake(100))) << i;
    }
}

TEST_F(SlotTable, RefusesOffTheMainThreadWithTheAllocationReport) {
    SetMainThread();
    static std::string printed;
    printed.clear();
    g_fInhibitDefaultOutput = true;
    g_pOutputFunc = [](const char* t) { printed += t; };
    int32_t slot = 0;
    std::thread([&] { slot = table.allocSlot(Fake(1)); }).join();
    g_pOutputFunc = nullptr;
    g_fInhibitDefaultOutput = false;
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(table.m_count, 0);
    EXPECT_EQ(printed,
              "THREAD SAFETY ERROR, this code can only be executed on the main thread:\n"
              "You are allocating a struct/array on a thread - this can also be caused by putting an object\a"
              "rray into a data structure (i.e. a ds_map) on a thread\n");
}

TEST_F(SlotTable, AnEmptyTableGrowsOnItsFirstAllocations) {
    SetMainThread();
    table.Init(0);
    struct Step {
        int32_t slot;
        int32_t capacity;
    } steps[] = {{0, 1}, {1, 3}, {2, 3}, {3, 6}, {4, 6}, {5, 6}, {6, 10}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table.allocSlot(Fake(i + 1)), steps[i].slot);
        EXPECT_EQ(table.m_capacity, steps[i].capacity);
        EXPECT_EQ(table.Get(steps[i].slot), Fake(i + 1));
    }
    EXPECT_EQ(table.m_count, 7);
}

TEST_F(SlotTable, WithoutRangesTheSearchStartsAtTheSlotHandedOutLastAndWraps) {
    SetMainThread();
    table.Init(8);
    for (int i = 0; i < 8; ++i) table.allocSlot(Fake(uintptr_t(i) + 1));
    // Slots freed behind the collector's back (no range recorded): 1 and 6.
    for (int32_t s : {1, 6}) {
        table.m_pObjects[s] = nullptr;
        table.m_pBits[0] &= ~(1u << s);
        --table.m_count;
    }
    table.m_lowestFree = 4;  // the slot handed out last
    EXPECT_EQ(table.allocSlot(Fake(20)), 6) << "the search goes up from the last slot first";
    EXPECT_EQ(table.allocSlot(Fake(21)), 1) << "then wraps to the start";
    EXPECT_EQ(table.m_count, 8);
}

class RefusedGrowth : public ::testing::Test {
protected:
    void SetUp() override { SetMainThread(); }
    // Runs `grow` while blocks above a megabyte are quietly refused.
    template <typename F>
    static void Refused(F grow) {
        WhileRefusedAbove<kOneMegabyte>(grow);
    }
};

// 800 KB of pointers; grown by half (or doubled) they need over a megabyte.
constexpr int32_t kFull = 100000;

// A slot table that cannot grow hands out no slot and keeps its capacity and
// its objects. (It used to clear the grown part past the old block.)
TEST_F(RefusedGrowth, AFullSlotTableRefusesTheSlot) {
    ZVSlot<ZVObjectBase> table;
    table.Init(kFull);
    for (int32_t i = 0; i < kFull; ++i) ASSERT_EQ(table.allocSlot(Fake(uintptr_t(i) + 1)), i);
    ZVObjectBase** objects = table.m_pObjects;
    int32_t slot = 0;
    Refused([&] { slot = table.allocSlot(Fake(kFull + 1)); });
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(table.m_capacity, kFull);
    EXPECT_EQ(table.m_count, kFull);
    EXPECT_EQ(table.m_pObjects, objects);
    for (int32_t i = 0; i < kFull; ++i) ASSERT_EQ(table.Get(i), Fake(uintptr_t(i) + 1)) << i;
    EXPECT_EQ(table.allocSlot(Fake(kFull + 1)), kFull) << "the table grows once memory is there";
}

// A generation's dynamic roots and class figures that cannot grow take no new
// entry and keep the old ones. (Both used to double their count over the old
// block.)
TEST_F(RefusedGrowth, AGenerationsListsTakeNoEntryTheyCannotHold) {
    constexpr int32_t kRoots = 1 << 16;  // half a megabyte of pointers
    constexpr int32_t kStats = 1 << 15;  // half a megabyte of figures
    CGCGeneration gen;
    for (int32_t i = 0; i < kRoots; ++i) gen.AddDynamicRoot(Fake(uintptr_t(i) + 1), true);
    ASSERT_EQ(gen.m_maxDynamicRoots, kRoots);
    gen.m_pClassStats = static_cast<CGCGeneration::ClassStat*>(
        MemoryManager::Alloc(sizeof(CGCGeneration::ClassStat) * kStats, __FILE__, __LINE__, true));
    for (int32_t i = 0; i < kStats; ++i) gen.m_pClassStats[i].count = i;
    gen.m_numClassStats = gen.m_maxClassStats = kStats;
    int32_t counted = -1;
    Refused([&] {
        gen.AddDynamicRoot(Fake(kRoots + 1), true);
        counted = gen.AddClassStat("one_too_many");
    });
    EXPECT_EQ(gen.m_numDynamicRoots, kRoots);
    EXPECT_EQ(gen.m_maxDynamicRoots, kRoots);
    EXPECT_EQ(gen.m_pDynamicRoots[kRoots - 1], Fake(kRoots));
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(gen.m_numClassStats, kStats);
    EXPECT_EQ(gen.m_maxClassStats, kStats);
    EXPECT_EQ(gen.m_pClassStats[kStats - 1].count, kStats - 1);
}

// A collector batch that cannot grow its list of cells to release takes no
// new cell and keeps the old ones. (It used to double its count over the old
// block.)
TEST_F(RefusedGrowth, ABatchTakesNoCellItCannotHold) {
    constexpr int32_t kCells = 1 << 16;  // half a megabyte of pointers
    GCContext batch;
    batch.m_pDecRef = static_cast<RValue**>(ZV_ALLOC(sizeof(RValue*) * kCells));
    batch.m_pDecRefFlags = static_cast<uint8_t*>(ZV_ALLOC(kCells));
    for (int32_t i = 0; i < kCells; ++i) batch.m_pDecRef[i] = reinterpret_cast<RValue*>(uintptr_t(i + 1) * 16);
    batch.m_numDecRef = batch.m_maxDecRef = kCells;
    RValue** const cells = batch.m_pDecRef;
    RValue cell{};
    Refused([&] { batch.AddRValToDecRef(&cell, 1); });
    EXPECT_EQ(batch.m_numDecRef, kCells);
    EXPECT_EQ(batch.m_maxDecRef, kCells);
    EXPECT_EQ(batch.m_pDecRef, cells);
    EXPECT_EQ(batch.m_pDecRef[kCells - 1], reinterpret_cast<RValue*>(uintptr_t(kCells) * 16));
    batch.AddRValToDecRef(&cell, 1);
    EXPECT_EQ(batch.m_numDecRef, kCells + 1) << "the list grows once memory is there";
    EXPECT_EQ(batch.m_pDecRef[kCells], &cell);
    MemoryManager::Free(batch.m_pDecRef);
    MemoryManager::Free(batch.m_pDecRefFlags);
    batch.m_pDecRef = nullptr;
    batch.m_pDecRefFlags = nullptr;
    batch.m_numDecRef = batch.m_maxDecRef = 0;
}

TEST(GCObjectMap, InsertDeleteAndShrinkKeepEveryOtherEntryFindable) {
    GCObjectMap map(16);
    for (uintptr_t i = 1; i <= 200; ++i) map.Insert(Fake(i), Fake(i));
    EXPECT_EQ(map.GetCount(), 200);
    map.Insert(Fake(7), Fake(7));
    EXPECT_EQ(map.GetCount(), 200) << "a present key is replaced";
    for (uintptr_t i = 1; i <= 200; i += 2) EXPECT_TRUE(map.Delete(Fake(i)));
    EXPECT_FALSE(map.Delete(Fake(1)));
    for (uintptr_t i = 1; i <= 200; ++i) EXPECT_EQ(map.Contains(Fake(i)), i % 2 == 0) << i;
    const int32_t before = map.GetCapacity();
    for (uintptr_t i = 2; i <= 190; i += 2) map.Delete(Fake(i));
    map.Shrink();
    EXPECT_LT(map.GetCapacity(), before);
    EXPECT_EQ(map.GetCapacity(), 16) << "never below the minimum";
    for (uintptr_t i = 192; i <= 200; i += 2) EXPECT_TRUE(map.Contains(Fake(i)));
}

// A walk over the table may go on from where it stopped only while no
// entry can have moved behind it; the map says when one may have.
TEST(GCObjectMap, CountsEveryChangeThatCanMoveAnEntryBehindAWalk) {
    // Fake(n) hashes to 7n + 1: in 16 places n = 2, 18, 34 all want the
    // last place, so the second of them wraps round to the first.
    struct Case {
        const char* change;
        void (*apply)(GCObjectMap&);
        bool moves;
    } cases[] = {
        {"an insertion in place", [](GCObjectMap& m) { m.Insert(Fake(1), Fake(1)); }, false},
        {"a replacement", [](GCObjectMap& m) { m.Insert(Fake(3), Fake(9)); }, false},
        {"an insertion wrapping round the end", [](GCObjectMap& m) { m.Insert(Fake(18), Fake(18)); }, true},
        {"a removal", [](GCObjectMap& m) { m.Delete(Fake(3)); }, true},
        {"a removal of an absent key", [](GCObjectMap& m) { m.Delete(Fake(5)); }, false},
        {"growth",
         [](GCObjectMap& m) {
             for (uintptr_t n = 100; n < 112; ++n) m.Insert(Fake(n), Fake(n));
         },
         true},
        {"a clear", [](GCObjectMap& m) { m.Clear(); }, true},
        {"a shrink",
         [](GCObjectMap& m) {
             for (uintptr_t n = 100; n < 140; ++n) m.Insert(Fake(n), Fake(n));
             for (uintptr_t n = 100; n < 140; ++n) m.Delete(Fake(n));
             const uint32_t before = m.GetMoves();
             m.Shrink();
             EXPECT_NE(m.GetMoves(), before);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        GCObjectMap map(16);
        map.Insert(Fake(2), Fake(2));
        map.Insert(Fake(3), Fake(3));
        ASSERT_EQ(map.GetCapacity(), 16);
        const uint32_t before = map.GetMoves();
        c.apply(map);
        EXPECT_EQ(map.GetMoves() != before, c.moves);
    }
}

}  // namespace
