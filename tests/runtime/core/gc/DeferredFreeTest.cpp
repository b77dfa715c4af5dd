// Freeing on the collector thread: the batch hand-over, strings and cells
// coming back on the main thread, array holders deleted a batch later.
#include <gtest/gtest.h>

#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/memory/Thread.h"
#include "runtime/core/values/String.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

void ShortWait(int64_t micros) { CThread::Sleep(micros > 1000 ? 1 : 0); }
double FastFps() { return 1000.0; }

// Parameter: with the "GC Thread" running, or batches done on the main thread.
class DeferredFree : public CollectorTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        g_UseMultithreadedGC = g_TargetMultithreadedGC = true;
        g_GCThreadWait = &ShortWait;
        g_GCThreadFps = &FastFps;
        if (GetParam()) StartGCThread();
    }
    void TearDown() override {
        EndGCThread();
        CollectorTest::TearDown();
    }

    // An unforced collection of generation 1, run to its end, and the reclaim.
    void CollectDeferred() {
        g_GenToCollect = 1;
        g_GC_opt_targetframeexectime = 1000000;
        do DoGenerationalGC(-1);
        while (g_GCstate != 0);
        WaitForGCThread();
        ResetObjectGCList();
    }
};

TEST_P(DeferredFree, DeadStructsStringIsReleasedOnTheMainThreadAndItsCellPooled) {
    RValue text = Undefined();
    ZVCreateString(&text, "kept by the test");
    RefString* record = text.pRefString;
    ZVObjectBase* s = NewStruct();
    Store(s, 1, text);
    RValue* cell = s->InternalReadZVVar(1);
    ASSERT_EQ(record->m_refCount, 2);
    const int32_t pooled = numRValueFreeList;
    CollectDeferred();
    EXPECT_FALSE(Alive(s));
    EXPECT_EQ(record->m_refCount, 1);
    EXPECT_GT(numRValueFreeList, pooled);
    bool found = false;
    for (RValue* c = g_pRValueFreeList; c && !found; c = *reinterpret_cast<RValue**>(c)) found = c == cell;
    EXPECT_TRUE(found) << "the variable's cell is on the pool's free list";
    // The struct itself waits on its kind's free list for reuse.
    EXPECT_EQ(NewStruct(), s);
    FREE_RValue(&text);
}

TEST_P(DeferredFree, PooledCellsAreTakenBackByNewVariables) {
    RValue number = Undefined();
    number.kind = KIND_NUMBER;
    for (int i = 0; i < 50; ++i) {
        number.val = i;
        Store(NewStruct(), 1, number);
    }
    CollectDeferred();
    const int32_t pooled = numRValueFreeList;
    ASSERT_GE(pooled, 50);
    // A new variable takes the cell at the head of the pool's list, so a
    // program that keeps making structs reuses what the collector gave back.
    RValue* head = g_pRValueFreeList;
    ZVObjectBase* s = NewStruct();
    RValue* cell = s->InternalGetZVVar(3);
    EXPECT_EQ(cell, head);
    EXPECT_EQ(numRValueFreeList, pooled - 1);
    EXPECT_EQ(cell->kind, static_cast<uint32_t>(s->m_initKind));
    EXPECT_EQ(cell->v64, 0);
}

TEST_P(DeferredFree, DeadArrayReleasesItsStringsAndIsDeletedByTheNextBatch) {
    RValue text = Undefined();
    ZVCreateString(&text, "element");
    RefString* record = text.pRefString;
    RValue arr = NewArrayValue();
    StoreElement(&arr, 0, text);
    StoreElement(&arr, 1, StructValue(NewStruct()));
    ASSERT_EQ(record->m_refCount, 2);
    CollectDeferred();
    EXPECT_EQ(record->m_refCount, 1);
    EXPECT_EQ(g_GCContext.m_numArrays, 1) << "the holder waits for the next batch";
    ZVObjectBase* other = NewStruct();
    (void)other;
    CollectDeferred();
    EXPECT_EQ(g_GCContext.m_numArrays, 0);
    FREE_RValue(&text);
}

TEST_P(DeferredFree, SweepWithNothingDeadStartsNoBatch) {
    StoreObj(global, 1, NewStruct());
    const int32_t built = g_ObjectGCbuildframe.load();
    CollectDeferred();
    EXPECT_EQ(g_ObjectGCbuildframe.load(), built);
    // The running thread measures its own polls; inline, nothing was handed over.
    if (!GetParam()) {
        EXPECT_EQ(g_GCThreadExecutionTime.load(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(ThreadOrInline, DeferredFree, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "GCThread" : "Inline"; });

}  // namespace
