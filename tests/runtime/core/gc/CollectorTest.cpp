// The collector's generations, barrier, dispose phase, scheduling switches,
// compaction with promotion, and the time budget of a step.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/support/Console.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

int g_disposeCalls = 0;
ZVObjectBase* g_resurrectInto = nullptr;

void DisposeFn(RValue&, CInstance* self, CInstance*, int, RValue*) {
    ++g_disposeCalls;
    if (g_resurrectInto) StoreObj(g_resurrectInto, 7, reinterpret_cast<ZVObjectBase*>(self));
}

// Gives `obj` a "@@Dispose@@" method that counts its calls.
void GiveDispose(ZVObjectBase* obj) {
    const int id = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "@@Dispose@@");
    auto* method = new CScriptRef();
    method->m_pNativeFn = &DisposeFn;
    Store(obj, id, StructValue(method));
}

class Collector : public CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        g_disposeCalls = 0;
        g_resurrectInto = nullptr;
    }
};

TEST_F(Collector, YoungStructInOldObjectSurvivesYoungCollectionsUntilClearedAndOlderOneRuns) {
    ZVObjectBase* s = NewStruct();
    ASSERT_EQ(s->m_generation, 0);
    StoreObj(global, 1, s);
    EXPECT_TRUE(g_GCGens[0].IsRoot(s));
    for (int i = 0; i < 3; ++i) {
        Collect(0);
        ASSERT_TRUE(Alive(s)) << "collection " << i;
    }
    Clear(global, 1);
    Collect(0);
    EXPECT_TRUE(Alive(s)) << "its root registration keeps it through generation 0";
    Collect(1);
    EXPECT_FALSE(Alive(s));
    EXPECT_FALSE(g_GCGens[0].IsRoot(s));
}

TEST_F(Collector, ChildOfYoungRootSurvivesWithIt) {
    ZVObjectBase* parent = NewStruct();
    ZVObjectBase* child = NewStruct();
    StoreObj(parent, 1, child);
    StoreObj(global, 1, parent);
    ZVObjectBase* garbage = NewStruct();
    StoreObj(garbage, 1, NewStruct());
    Collect(0);
    EXPECT_TRUE(Alive(parent));
    EXPECT_TRUE(Alive(child));
    EXPECT_FALSE(Alive(garbage));
}

TEST_F(Collector, ObjectCreatedWhileMarkingIsNeitherDisposedNorFreed) {
    // Enough live objects that marking spans several steps under a tiny budget.
    for (int i = 0; i < 400; ++i) StoreObj(global, 1000 + i, NewStruct());
    g_GC_opt_targetframeexectime = 1;
    DoGenerationalGC(-1);
    ASSERT_EQ(g_GCstate, 1) << "marking must still be under way";
    ZVObjectBase* late = NewStruct();
    GiveDispose(late);
    int steps = 0;
    while (g_GCstate != 0 && steps < 1000) {
        DoGenerationalGC(-1);
        ++steps;
    }
    ASSERT_EQ(g_GCstate, 0);
    EXPECT_TRUE(Alive(late));
    EXPECT_EQ(g_disposeCalls, 0);
    // The next collection sees it unreachable: disposed first, freed later.
    Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_TRUE(Alive(late));
    Collect(0);
    EXPECT_FALSE(Alive(late));
}

TEST_F(Collector, DisposeRunsOnceThenTheStructIsFreedByALaterCollection) {
    ZVObjectBase* s = NewStruct();
    GiveDispose(s);
    ZVObjectBase* bystander = NewStruct();  // unreachable too, without dispose
    Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_TRUE(Alive(s)) << "the collection that ran dispose frees nothing";
    EXPECT_TRUE(Alive(bystander));
    Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_FALSE(Alive(s));
    EXPECT_FALSE(Alive(bystander));
}

TEST_F(Collector, DisposeThatResurrectsKeepsTheStructAndRunsAgainWhenItDiesAgain) {
    ZVObjectBase* s = NewStruct();
    GiveDispose(s);
    g_resurrectInto = global;
    Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);
    g_resurrectInto = nullptr;
    Collect(1);
    Collect(1);
    EXPECT_TRUE(Alive(s));
    EXPECT_EQ(g_disposeCalls, 1);
    Clear(global, 7);
    Collect(1);
    EXPECT_EQ(g_disposeCalls, 2);
    Collect(1);
    EXPECT_FALSE(Alive(s));
}

TEST_F(Collector, WithAutomaticCollectionOffOnlyRequestedCollectionsRun) {
    ZVObjectBase* a = NewStruct();
    g_fDoGC = false;
    const int32_t frame = g_GCframe;
    for (int i = 0; i < 5; ++i) DoGenerationalGC(-1);
    EXPECT_TRUE(Alive(a));
    EXPECT_EQ(g_GCframe, frame);
    DoFullGC();
    EXPECT_FALSE(Alive(a));
    EXPECT_FALSE(g_fDoGC) << "DoFullGC restores the switch";

    ZVObjectBase* b = NewStruct();
    g_fForceSingleGC = true;  // gc_collect
    DoGenerationalGC(-1);
    EXPECT_FALSE(Alive(b));
    EXPECT_FALSE(g_fForceSingleGC);
}

TEST_F(Collector, GenerationTwoCollectionPromotesAndCompactsWithoutGaps) {
    std::vector<ZVObjectBase*> kept;
    for (int i = 0; i < 60; ++i) {
        ZVObjectBase* o = NewStruct();
        if (i % 3 == 0) {
            StoreObj(global, 2000 + i, o);
            kept.push_back(o);
        }
    }
    Collect(2);
    for (ZVObjectBase* o : kept) {
        ASSERT_TRUE(Alive(o));
        EXPECT_EQ(o->m_generation, 1);
    }
    // Occupied slots form one run from 0: nothing left between them.
    int32_t highest = -1;
    for (int32_t s = 0; s < g_slotObjects.m_capacity; ++s)
        if (g_slotObjects.IsUsed(s)) highest = s;
    EXPECT_EQ(highest + 1, g_slotObjects.m_count);
    for (ZVObjectBase* o : kept) EXPECT_EQ(g_slotObjects.Get(o->m_slot), o);
    // The next object fills the first free slot after them.
    ZVObjectBase* next = NewStruct();
    EXPECT_EQ(next->m_slot, g_slotObjects.m_count - 1);
}

TEST_F(Collector, StoreIntoMarkedContainerDuringMarkingKeepsTheObject) {
    for (int i = 0; i < 400; ++i) StoreObj(global, 1000 + i, NewStruct());
    ZVObjectBase* holder = NewStruct();
    StoreObj(global, 1, holder);
    // `moved` sits at the end of a chain of young objects, so marking reaches
    // it long after the holder. The roots are visited in address order, so the
    // holder may be the last of them: the chain is longer than one step's
    // share of entries, so marking cannot also finish in the holder's step.
    ZVObjectBase* link = NewStruct();
    StoreObj(global, 2, link);
    for (int i = 0; i < 4 * g_GCrefchunksize; ++i) {
        ZVObjectBase* next = NewStruct();
        StoreObj(link, 1, next);
        link = next;
    }
    ZVObjectBase* moved = NewStruct();
    StoreObj(link, 1, moved);
    g_GC_opt_targetframeexectime = 1;
    DoGenerationalGC(-1);
    ASSERT_EQ(g_GCstate, 1);
    while (g_GCstate == 1 && !IsObjectMarked(holder)) DoGenerationalGC(-1);
    ASSERT_EQ(g_GCstate, 1);
    ASSERT_FALSE(IsObjectMarked(moved));
    // Into the marked holder, out of the chain: only the barrier keeps it.
    StoreObj(holder, 1, moved);
    Clear(link, 1);
    while (g_GCstate != 0) DoGenerationalGC(-1);
    EXPECT_TRUE(Alive(moved));
}

TEST_F(Collector, AStoreOffTheMainThreadIsReportedAndItsBarrierAppliedByTheNextStep) {
    ZVObjectBase* s = NewStruct();
    static std::string printed;
    printed.clear();
    g_fInhibitDefaultOutput = true;
    g_pOutputFunc = [](const char* t) { printed += t; };
    std::thread([&] { DeterminePotentialRoot(global, s); }).join();
    g_pOutputFunc = nullptr;
    g_fInhibitDefaultOutput = false;
    EXPECT_EQ(printed,
              "THREAD SAFETY ERROR, this code can only be executed on the main thread:\n"
              "You are copying a struct/array to another struct/array or a data structure on a thread\n");
    // The other thread touched no root map; the store itself lands unguarded.
    EXPECT_FALSE(g_GCGens[0].IsRoot(s));
    *global->InternalGetZVVar(1) = StructValue(s);
    // Generation 0 does not trace the old global object: only the barrier,
    // applied by the step, makes the struct a root.
    Collect(0);
    EXPECT_TRUE(g_GCGens[0].IsRoot(s));
    EXPECT_TRUE(Alive(s));
}

TEST_F(Collector, OneStepStaysWithinTheBudgetAndTheCollectionCompletesLater) {
    // 100,000 live objects: 1,000 parents of 100 children each.
    for (int p = 0; p < 1000; ++p) {
        ZVObjectBase* parent = NewStruct();
        for (int c = 0; c < 100; ++c) StoreObj(parent, c, NewStruct());
        StoreObj(global, 10000 + p, parent);
    }
    ZVObjectBase* garbage = NewStruct();
    ASSERT_GE(g_slotObjects.m_count, 101000);
    // Every clock read costs 1 µs; the clock is read once per 32 entries.
    g_GC_opt_targetframeexectime = 100;
    g_GenToCollect = 0;
    DoGenerationalGC(-1);
    ASSERT_EQ(g_GCstate, 1);
    const int32_t processed = g_consideringGCRef;
    EXPECT_GT(processed, 50 * g_GCrefchunksize);
    EXPECT_LE(processed, (100 + 2) * g_GCrefchunksize) << "budget plus one chunk";
    EXPECT_LE(g_GC_prevframeexectime, 100 + 2);
    int steps = 1;
    while (g_GCstate != 0 && steps < 100000) {
        DoGenerationalGC(-1);
        ++steps;
    }
    EXPECT_EQ(g_GCstate, 0);
    EXPECT_GT(steps, 10);
    EXPECT_FALSE(Alive(garbage));
    EXPECT_GE(g_slotObjects.m_count, 101000);
}

// Unreachable structs each holding an array value whose holder is as dead
// (made after the struct, so the sweep reaches the holder first).
std::vector<ZVObjectBase*> MakeGarbageWithArrays(int n) {
    std::vector<ZVObjectBase*> made;
    for (int i = 0; i < n; ++i) {
        ZVObjectBase* s = NewStruct();
        RValue arr = NewArrayValue();
        StoreElement(&arr, 0, StructValue(NewStruct()));
        Store(s, 1, arr);
        made.push_back(s);
        made.push_back(arr.pRefArray->m_holder);
    }
    return made;
}

// The same, held through one completed collection and then dropped: a step
// does more work for each object made since the step before, so garbage
// made just before the collection would be swept within one step.
std::vector<ZVObjectBase*> MakeSettledGarbageWithArrays(ZVObjectBase* global, int n) {
    const std::vector<ZVObjectBase*> made = MakeGarbageWithArrays(n);
    for (size_t i = 0; i < made.size(); i += 2) StoreObj(global, 5000 + int(i), made[i]);
    Collect(1);
    for (size_t i = 0; i < made.size(); i += 2) Clear(global, 5000 + int(i));
    return made;
}

int CountAlive(const std::vector<ZVObjectBase*>& objects) {
    int alive = 0;
    for (ZVObjectBase* o : objects) alive += Alive(o) ? 1 : 0;
    return alive;
}

TEST_F(Collector, SweepSpansStepsAndKeepsWhatWasMadeMeanwhile) {
    ZVObjectBase* live = NewStruct();
    StoreObj(global, 1, live);
    const std::vector<ZVObjectBase*> garbage = MakeSettledGarbageWithArrays(global, 300);
    g_GC_opt_targetframeexectime = 20;
    g_GenToCollect = 1;
    int steps = 0;
    while (g_GCstate != kGCStateSweeping && steps++ < 1000) DoGenerationalGC(-1);
    ASSERT_EQ(g_GCstate, kGCStateSweeping);
    // Keep stepping until part of the dead is freed and part is left.
    while (g_GCstate == kGCStateSweeping && CountAlive(garbage) == int(garbage.size())) DoGenerationalGC(-1);
    ASSERT_EQ(g_GCstate, kGCStateSweeping) << "the sweep must take more than one step";
    EXPECT_LE(g_GC_prevframeexectime, 20 + 2 * g_GCrefchunksize) << "budget plus one chunk";
    EXPECT_GT(CountAlive(garbage), 0);
    ZVObjectBase* late = NewStruct();
    StoreObj(global, 2, late);
    ZVObjectBase* lateGarbage = NewStruct();
    while (g_GCstate != kGCStateIdle && steps++ < 10000) DoGenerationalGC(-1);
    ASSERT_EQ(g_GCstate, kGCStateIdle);
    // Objects are looked up by address, and the late ones may have taken
    // the memory of dead ones freed before them.
    std::vector<ZVObjectBase*> dead;
    for (ZVObjectBase* o : garbage)
        if (o != late && o != lateGarbage) dead.push_back(o);
    EXPECT_EQ(CountAlive(dead), 0);
    EXPECT_TRUE(Alive(live));
    EXPECT_TRUE(Alive(late));
    EXPECT_TRUE(Alive(lateGarbage)) << "made during the collection, so left to the next";
    Collect(0);
    EXPECT_FALSE(Alive(lateGarbage));
    EXPECT_TRUE(Alive(late));
}

TEST_F(Collector, ForcedCollectionFirstCompletesTheSweepUnderWay) {
    const std::vector<ZVObjectBase*> first = MakeSettledGarbageWithArrays(global, 300);
    g_GC_opt_targetframeexectime = 20;
    g_GenToCollect = 1;
    int steps = 0;
    while (!(g_GCstate == kGCStateSweeping && CountAlive(first) < int(first.size())) && steps++ < 1000)
        DoGenerationalGC(-1);
    ASSERT_EQ(g_GCstate, kGCStateSweeping);
    ASSERT_GT(CountAlive(first), 0);
    const int32_t framesBefore = g_GCframe;
    const std::vector<ZVObjectBase*> second = MakeGarbageWithArrays(10);
    Collect(0);
    EXPECT_EQ(g_GCstate, kGCStateIdle);
    EXPECT_EQ(CountAlive(first), 0);
    EXPECT_EQ(CountAlive(second), 0);
    EXPECT_EQ(g_GCframe, framesBefore + 2) << "the interrupted collection and the forced one both completed";
}

TEST_F(Collector, GcCollectDuringASpreadSweepBooksItUnderItsOwnGenerationThenCollectsGenerationThree) {
    struct Case {
        const char* name;
        bool disposeAtTheEnd;  // the sweep's last listed object has a dispose method
    };
    for (const Case& c : {Case{"the sweep completes", false}, Case{"a dispose call abandons the sweep", true}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::vector<ZVObjectBase*> dead = MakeGarbageWithArrays(300);
        if (c.disposeAtTheEnd) {
            dead.push_back(NewStruct());
            GiveDispose(dead.back());
        }
        for (size_t i = 0; i < dead.size(); ++i) StoreObj(global, 5000 + int(i), dead[i]);
        Collect(1);
        for (size_t i = 0; i < dead.size(); ++i) Clear(global, 5000 + int(i));
        g_NewObjGCgen = 3;
        ZVObjectBase* old = NewStruct();  // garbage only a collection of generation 3 frees
        g_NewObjGCgen = 0;
        g_GenToCollectHint = -1;
        g_GC_opt_targetframeexectime = 20;
        g_GenToCollect = 1;
        int steps = 0;
        while (g_GCstate != kGCStateSweeping && steps++ < 1000) DoGenerationalGC(-1);
        ASSERT_EQ(g_GCstate, kGCStateSweeping);
        ASSERT_EQ(g_disposeCalls, 0) << "the dispose pass must not have reached the method yet";
        const int32_t sweeping = g_GCcollectinggen;
        ASSERT_LT(sweeping, 3);
        const int32_t sweepsLastCompletion = g_GCGens[sweeping].m_lastCompletion;
        const int32_t framesBefore = g_GCframe;

        g_GenToCollect = 3;  // gc_collect
        g_fForceSingleGC = true;
        DoGenerationalGC(-1);
        EXPECT_EQ(g_GCstate, kGCStateIdle);
        EXPECT_EQ(g_disposeCalls, c.disposeAtTheEnd ? 1 : 0);
        EXPECT_EQ(g_GCGens[sweeping].m_lastCompletion, c.disposeAtTheEnd ? sweepsLastCompletion : framesBefore)
            << "only a sweep that completed is booked, under its own generation";
        EXPECT_EQ(g_GCGens[3].m_lastCompletion, framesBefore + 1);
        EXPECT_EQ(g_LastGenCollected, 3);
        EXPECT_EQ(g_GCframe, framesBefore + 2);
        EXPECT_FALSE(Alive(old));
        EXPECT_EQ(CountAlive(dead), 0);
    }
}

TEST_F(Collector, SchedulerStaysYoungForSmallCollectionsAndMovesOnWhenOneFreesLittle) {
    // A small collection keeps generation 0 next.
    for (int i = 0; i < 300; ++i) NewStruct();
    Collect(0);
    const int32_t afterFirst = g_GenToCollect;
    // Thousands touched and nothing freed: efficiency says look older.
    for (int i = 0; i < 3000; ++i) StoreObj(global, 5000 + i, NewStruct());
    DoGenerationalGC(0);
    EXPECT_EQ(afterFirst, 0);
    EXPECT_EQ(g_GenToCollect, 1);
}

TEST_F(Collector, CollectHintRaisesTheNextGeneration) {
    ZVObjectBase* s = NewStruct();
    StoreObj(global, 1, s);
    Collect(2);
    ASSERT_EQ(s->m_generation, 1);
    Clear(global, 1);  // drops a reference to a generation-1 object
    EXPECT_EQ(g_GenToCollectHint, 1);
    g_GenToCollect = 0;
    DoGenerationalGC(-1);
    EXPECT_EQ(g_LastGenCollected, 2);
    EXPECT_EQ(g_GenToCollectHint, -1);
}

TEST_F(Collector, ArraysAndTheirElementsAreTracedAndFreed) {
    RValue arr = NewArrayValue();
    ZVObjectBase* holder = arr.pRefArray->m_holder;
    ZVObjectBase* element = NewStruct();
    StoreElement(&arr, 3, StructValue(element));
    Store(global, 1, arr);
    Collect(0);
    EXPECT_TRUE(Alive(holder));
    EXPECT_TRUE(Alive(element));
    Clear(global, 1);
    Collect(1);
    EXPECT_FALSE(Alive(holder));
    EXPECT_FALSE(Alive(element));
}

}  // namespace
