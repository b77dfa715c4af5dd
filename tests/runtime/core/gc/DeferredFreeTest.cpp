// Freeing on the collector thread: the batch hand-over, strings released and
// cells reused on the main thread, array holders deleted a batch later.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/memory/Thread.h"
#include "runtime/core/objects/StructVarsMap.h"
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

TEST_P(DeferredFree, DeadStructsStringIsReleasedOnTheMainThreadAndItsCellReused) {
    RValue text = Undefined();
    ZVCreateString(&text, "kept by the test");
    RefString* record = text.pRefString;
    ZVObjectBase* s = NewStruct();
    Store(s, 1, text);
    RValue* cell = s->InternalReadZVVar(1);
    ASSERT_EQ(record->m_refCount, 2);
    CollectDeferred();
    EXPECT_FALSE(Alive(s));
    EXPECT_EQ(record->m_refCount, 1);
    // The struct waits on its kind's free list for reuse, with no variables:
    // its old cell is kept for it, but is no variable.
    ASSERT_EQ(NewStruct(), s);
    EXPECT_EQ(s->InternalReadZVVar(1), nullptr);
    EXPECT_EQ(s->m_zvvarsMap.Count(), 0);
    // Its next variable takes that cell back, emptied.
    RValue* again = s->InternalGetZVVar(2);
    EXPECT_EQ(again, cell);
    EXPECT_EQ(again->kind, static_cast<uint32_t>(s->m_initKind));
    EXPECT_EQ(again->v64, 0);
    EXPECT_EQ(record->m_refCount, 1);
    FREE_RValue(&text);
}

// Without the thread the batch is torn down within the step that ends the
// collection, and reclaimed there too: the dead struct's string is let go and
// the struct is reused before any later collection.
TEST_P(DeferredFree, WithoutTheThreadTheDeadAreReclaimedWhenTheirCollectionEnds) {
    if (GetParam()) GTEST_SKIP() << "the thread's batch may still be running when the collection ends";
    RValue text = Undefined();
    ZVCreateString(&text, "dropped with its struct");
    RefString* record = text.pRefString;
    ZVObjectBase* s = NewStruct();
    Store(s, 1, text);
    ASSERT_EQ(record->m_refCount, 2);
    g_GenToCollect = 1;
    g_GC_opt_targetframeexectime = 1000000;
    do DoGenerationalGC(-1);
    while (g_GCstate != 0);
    EXPECT_FALSE(Alive(s));
    EXPECT_EQ(record->m_refCount, 1);
    EXPECT_EQ(NewStruct(), s);
    FREE_RValue(&text);
}

TEST_P(DeferredFree, CellsOfDeadStructsAreTakenBackByNewVariables) {
    RValue number = Undefined();
    number.kind = KIND_NUMBER;
    std::vector<RValue*> cells;
    for (int i = 0; i < 50; ++i) {
        number.val = i;
        ZVObjectBase* s = NewStruct();
        Store(s, 1, number);
        cells.push_back(s->InternalReadZVVar(1));
    }
    CollectDeferred();
    const int32_t pooled = numRValueFreeList;
    // A program that keeps making structs reuses what the collector gave back:
    // every new variable takes a dead struct's cell, none comes from the pool
    // or from fresh memory.
    for (int i = 0; i < 50; ++i) {
        ZVObjectBase* s = NewStruct();
        RValue* cell = s->InternalGetZVVar(3);
        EXPECT_NE(std::find(cells.begin(), cells.end(), cell), cells.end()) << "struct " << i;
        EXPECT_EQ(cell->kind, static_cast<uint32_t>(s->m_initKind));
        EXPECT_EQ(cell->v64, 0);
    }
    EXPECT_EQ(numRValueFreeList, pooled);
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

// True when another thread can take the value lock within a generous wait:
// a batch must not leave it held.
bool ValueLockFreeForOthers() {
    auto taken = std::make_shared<std::atomic<bool>>(false);
    std::thread other([taken] {
        LOCK_RVALUE_MUTEX();
        UNLOCK_RVALUE_MUTEX();
        *taken = true;
    });
    for (int i = 0; i < 5000 && !*taken; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!*taken) {
        other.detach();
        return false;
    }
    other.join();
    return true;
}

TEST_P(DeferredFree, ABatchOfStructsAndArraysDropsEveryStringAndLetsTheValueLockGo) {
    // More structs than one hold of the value lock covers, with dead arrays
    // (torn down outside a hold) among them.
    RValue text = Undefined();
    ZVCreateString(&text, "one per struct");
    RefString* record = text.pRefString;
    std::vector<ZVObjectBase*> structs;
    for (int i = 0; i < 700; ++i) {
        ZVObjectBase* s = NewStruct();
        Store(s, 1, text);
        if (i % 97 == 0) {
            RValue arr = NewArrayValue();
            StoreElement(&arr, 0, text);
            Store(s, 2, arr);
            FREE_RValue(&arr);
        }
        structs.push_back(s);
    }
    ASSERT_EQ(record->m_refCount, 1 + 700 + 8);
    CollectDeferred();
    for (ZVObjectBase* s : structs) EXPECT_FALSE(Alive(s));
    EXPECT_EQ(record->m_refCount, 1);
    EXPECT_TRUE(ValueLockFreeForOthers());
    FREE_RValue(&text);
}

// Without the thread a sweep tears its dead structs down itself, under runs
// of one hold of the value lock; a sweep spread over many short steps must
// let the lock go at the end of each, and still drop every string.
TEST_P(DeferredFree, ASweepSpreadOverStepsLetsTheValueLockGoBetweenThem) {
    if (GetParam()) GTEST_SKIP() << "the thread tears the dead down, not the sweep";
    RValue text = Undefined();
    ZVCreateString(&text, "one per struct");
    RefString* record = text.pRefString;
    std::vector<ZVObjectBase*> structs;
    for (int i = 0; i < 3000; ++i) {
        ZVObjectBase* s = NewStruct();
        Store(s, 1, text);
        StoreObj(global, 20000 + i, s);
        structs.push_back(s);
    }
    // One collection while they are held, so that the next owes no work for
    // objects made since and keeps to its (tiny) budget; then they die.
    CollectDeferred();
    for (int i = 0; i < 3000; ++i) Clear(global, 20000 + i);
    g_GenToCollect = 1;
    g_GC_opt_targetframeexectime = 1;
    int steps = 0;
    int lockHeld = 0;
    do {
        DoGenerationalGC(-1);
        ++steps;
        if (g_GCstate != 0 && steps % 16 == 0 && !ValueLockFreeForOthers()) ++lockHeld;
    } while (g_GCstate != 0 && steps < 1000000);
    EXPECT_GT(steps, 2);
    EXPECT_EQ(lockHeld, 0);
    for (ZVObjectBase* s : structs) EXPECT_FALSE(Alive(s));
    EXPECT_EQ(record->m_refCount, 1);
    EXPECT_TRUE(ValueLockFreeForOthers());
    // The dead are parked for reuse, as a batch leaves them.
    ZVObjectBase* again = NewStruct();
    EXPECT_NE(std::find(structs.begin(), structs.end(), again), structs.end());
    FREE_RValue(&text);
}

TEST_P(DeferredFree, SweepWithNothingDeadStartsNoBatch) {
    StoreObj(global, 1, NewStruct());
    const int32_t built = g_ObjectGCbuildframe.load();
    CollectDeferred();
    EXPECT_EQ(g_ObjectGCbuildframe.load(), built);
    // Nothing was handed over, with the thread or without it.
    EXPECT_EQ(g_GCThreadExecutionTime.load(), 0);
}

// The thread sleeps until a batch is handed to it: it wakes once for each,
// and not at all while there is none.
TEST_P(DeferredFree, TheThreadSleepsUntilABatchWakesIt) {
    if (!GetParam()) GTEST_SKIP() << "no thread";
    const auto waitFor = [](auto condition) {
        for (int i = 0; i < 5000 && !condition(); ++i) CThread::Sleep(1);
        return condition();
    };
    ASSERT_TRUE(waitFor([] { return g_GCThreadParks.load() >= 1; })) << "the thread went to sleep";
    const uint64_t parked = g_GCThreadParks.load();
    // A thread that looked for work on a clock would have woken in this time.
    CThread::Sleep(100);
    EXPECT_EQ(g_GCThreadParks.load(), parked) << "the idle thread woke unasked";
    for (int batch = 1; batch <= 3; ++batch) {
        for (int i = 0; i < 20; ++i) NewStruct();
        CollectDeferred();
        EXPECT_TRUE(waitFor([&] { return g_GCThreadParks.load() == parked + uint64_t(batch); }))
            << "batch " << batch << ": woken once, then asleep again (" << g_GCThreadParks.load() - parked << ")";
    }
    CThread::Sleep(50);
    EXPECT_EQ(g_GCThreadParks.load(), parked + 3);
}

INSTANTIATE_TEST_SUITE_P(ThreadOrInline, DeferredFree, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "GCThread" : "Inline"; });

}  // namespace
