// Marking checks its deadline after chunks of work whose size follows what
// the work costs: where marking an object is dear, a step still ends about
// one small chunk past its deadline, and where it is cheap again the
// chunks grow back.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "runtime/core/gc/SlotTable.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

// Microseconds of the fake clock that marking one DearToMark object takes:
// an object whose memory is far away, or which does much work of its own.
int64_t g_markPrice = 0;

class DearToMark final : public ZVObjectBase {
public:
    DearToMark() : ZVObjectBase(0, KIND_UNSET) {
        m_slot = ZVObjectSlot_Alloc(this);
        m_generation = GetNewObjGCGen();
        m_createCounter = ms_currentCounter;
        if (g_fGarbageCollection) ZVObjectSlot_AddToGeneration(this);
    }
    bool Mark4GC(uint32_t* map, int32_t numBits) override {
        g_now += g_markPrice;
        return ZVObjectBase::Mark4GC(map, numBits);
    }
};

using MarkingChunks = CollectorTest;

TEST_F(MarkingChunks, StepsEndAboutOneSmallChunkPastTheirDeadlineWhereverMarkingIsDear) {
    constexpr int kObjects = 3000;
    std::vector<ZVObjectBase*> dear;
    for (int i = 0; i < kObjects; ++i) {
        dear.push_back(new DearToMark());
        StoreObj(global, 20000 + i, dear.back());
    }
    g_GC_opt_targetframeexectime = 100;
    // Clock reads are free here; only marking moves the clock.
    g_tick = 0;
    struct Case {
        int64_t price;  // microseconds to mark one object
    } cases[] = {{1}, {2}, {5}, {20}, {60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        g_markPrice = c.price;
        // One collection to measure the new price, then one to check.
        CollectInSteps();
        const std::vector<int64_t> steps = CollectInSteps();
        ASSERT_GT(steps.size(), 2u);
        // Every step but the last (which ends the collection early) marks
        // up to its deadline and stops within about 8 µs of work past it,
        // or within one object where a single object costs more.
        for (size_t i = 0; i + 1 < steps.size(); ++i) {
            EXPECT_GE(steps[i], 100) << "step " << i;
            EXPECT_LE(steps[i], 100 + std::max<int64_t>(8, c.price) + c.price) << "step " << i;
        }
        for (ZVObjectBase* o : dear) EXPECT_TRUE(Alive(o));
    }
    // Cheap marking again, with clock reads priced as elsewhere: the chunks
    // grow back within a few reads, so a step marks nearly as many entries
    // as before anything was dear (about 32 entries a read).
    g_markPrice = 0;
    g_tick = 1;
    for (int i = 0; i < 2 * kObjects; ++i) StoreObj(global, 30000 + i, NewStruct());
    g_GenToCollect = 0;
    DoGenerationalGC(-1);
    ASSERT_EQ(g_GCstate, kGCStateMarking);
    EXPECT_GT(g_consideringGCRef, 80 * 32);
    while (g_GCstate != kGCStateIdle) DoGenerationalGC(-1);
    for (ZVObjectBase* o : dear) EXPECT_TRUE(Alive(o));
}

// The chunk that would straddle the deadline is cut to what fits before it
// at the rate just measured: a step whose objects each cost a few µs ends
// within one object of its deadline, not one whole chunk (up to 8 µs) past it.
TEST_F(MarkingChunks, StepsEndWithinOneObjectOfTheirDeadline) {
    constexpr int kObjects = 3000;
    std::vector<ZVObjectBase*> dear;
    for (int i = 0; i < kObjects; ++i) {
        dear.push_back(new DearToMark());
        StoreObj(global, 20000 + i, dear.back());
    }
    g_GC_opt_targetframeexectime = 100;
    g_tick = 0;
    for (int64_t price : {1, 2, 3}) {
        SCOPED_TRACE(price);
        g_markPrice = price;
        CollectInSteps();
        const std::vector<int64_t> steps = CollectInSteps();
        ASSERT_GT(steps.size(), 2u);
        for (size_t i = 0; i + 1 < steps.size(); ++i) {
            EXPECT_GE(steps[i], 100) << "step " << i;
            EXPECT_LE(steps[i], 100 + price) << "step " << i;
        }
        for (ZVObjectBase* o : dear) EXPECT_TRUE(Alive(o));
    }
}

}  // namespace
