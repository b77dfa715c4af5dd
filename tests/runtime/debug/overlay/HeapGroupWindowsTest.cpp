// The memory and texture group views: histories without a collection, the
// forced collection, the history cap; which groups are listed, which button
// a status shows and how the prefetch flags grow.
#include "runtime/debug/overlay/HeapGroupWindows.h"

#include <gtest/gtest.h>

#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GarbageCollector.h"

namespace {

// The collector's switches are globals that the tests overwrite, so they are saved and restored
// around each one. The counters in g_GCGens are not among them; a test has to set those whose
// values it checks.
class MemoryView : public ::testing::Test {
protected:
    void SetUp() override { Save(); }
    void TearDown() override { Restore(); }
    void Save() {
        m_didGC = g_fDidGC;
        m_last = g_LastGenCollected;
        m_force = g_fForceSingleGC;
        m_gen = g_GenToCollect;
        m_doGC = g_fDoGC;
    }
    void Restore() {
        g_fDidGC = m_didGC;
        g_LastGenCollected = m_last;
        g_fForceSingleGC = m_force;
        g_GenToCollect = m_gen;
        g_fDoGC = m_doGC;
    }
    bool m_didGC = false, m_force = false, m_doGC = true;
    int32_t m_last = 0, m_gen = 0;
};

TEST_F(MemoryView, WithoutACollectionTouchedAndCollectedAreZero) {
    KTMemoryView view;
    g_LastGenCollected = 1;
    g_GCGens[1].m_touched = 40;
    g_GCGens[1].m_freed = 7;
    // The counters still hold 40 and 7, as if left by an earlier collection. Without the flag a
    // sample must record 0 instead of counting them again.
    g_fDidGC = false;
    view.Sample();
    EXPECT_EQ(view.touched.back(), 0);
    EXPECT_EQ(view.collected.back(), 0);
    g_fDidGC = true;
    view.Sample();
    EXPECT_EQ(view.touched.back(), 40);
    EXPECT_EQ(view.collected.back(), 7);
    // The memory histories grow with every sample, whether or not a collection ran.
    EXPECT_EQ(view.allocated.Size, 2);
    EXPECT_EQ(view.freeMemory.Size, 2);
}

TEST_F(MemoryView, ForceCollectionAsksForOneOfGenerationThree) {
    // Both start at other values than those expected, so the checks fail if the call does nothing.
    g_fForceSingleGC = false;
    g_GenToCollect = 0;
    KTMemoryView::ForceCollection();
    EXPECT_TRUE(g_fForceSingleGC);
    EXPECT_EQ(g_GenToCollect, 3);
    const bool before = g_fDoGC;
    KTMemoryView::ToggleCollector();
    EXPECT_EQ(g_fDoGC, !before);
}

TEST_F(MemoryView, HistoriesKeep999EntriesInTheirFirstStorage) {
    KTMemoryView view;
    // Taken before the first sample: the same address after 1200 of them shows that the storage
    // was never reallocated.
    const double* storage = view.allocated.Data;
    g_fDidGC = true;
    g_LastGenCollected = 0;
    for (int i = 0; i < 1200; ++i) {
        // The loop index marks each sample. With 999 kept out of 0 to 1199, the oldest one left is
        // 201.
        g_GCGens[0].m_touched = i;
        view.Sample();
    }
    EXPECT_EQ(view.allocated.Size, KTMemoryView::kHistoryKept);
    EXPECT_EQ(view.freeMemory.Size, KTMemoryView::kHistoryKept);
    EXPECT_EQ(view.touched.Size, KTMemoryView::kHistoryKept);
    EXPECT_EQ(view.collected.Size, KTMemoryView::kHistoryKept);
    EXPECT_EQ(view.allocated.Data, storage);
    EXPECT_EQ(view.touched.front(), 1200 - KTMemoryView::kHistoryKept) << "the oldest went first";
    EXPECT_EQ(view.touched.back(), 1199);
}

TEST(TextureGroupView, InternalGroupsAreNotListedInAnyCase) {
    struct Case {
        const char* name;
        bool listed;
    };
    // The whole prefix "__ZV__" has to stand at the start, in upper or lower case. "__ZV_" is one
    // character short and "level__ZV__" has it at the end, so both are listed.
    for (const Case& c : {Case{"__ZV__fonts", false}, Case{"__zv__x", false}, Case{"__Zv__", false},
                          Case{"__ZV_", true}, Case{"Default", true}, Case{"level__ZV__", true}}) {
        EXPECT_EQ(KTTextureGroupView::Listed(c.name), c.listed) << c.name;
    }
}

TEST(TextureGroupView, EachStatusShowsItsButton) {
    using B = KTTextureGroupView::GroupButton;
    // Indexed by status, 0 to 4. A status outside the known ones, such as -1, gets no button.
    const B expected[] = {B::Load, B::None, B::Unload, B::Unload, B::None};
    for (int status = 0; status < 5; ++status) EXPECT_EQ(KTTextureGroupView::ButtonFor(status), expected[status]);
    EXPECT_EQ(KTTextureGroupView::ButtonFor(-1), B::None);
}

TEST(TextureGroupView, PrefetchFlagsGrowOnAndKeepTheirValues) {
    KTTextureGroupView view;
    view.SyncPrefetchFlags(2);
    ASSERT_EQ(view.prefetch.size(), 2u);
    // A flag switched off before the list grows shows that only the new entries are set to 1.
    view.prefetch[1] = 0;
    view.SyncPrefetchFlags(4);
    EXPECT_EQ(view.prefetch, (std::vector<uint8_t>{1, 0, 1, 1}));
}

}  // namespace
