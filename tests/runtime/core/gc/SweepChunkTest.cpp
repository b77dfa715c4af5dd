// The work after marking checks its deadline after chunks sized by what the
// work costs, as marking's chunks are: where freeing an object or looking
// for its dispose method is dear, a step still ends about one small chunk
// past its deadline, and the step's record names the phase that ran past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCStepTrace.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/WeakRef.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

// Microseconds of the fake clock that freeing one DearToSweep object, and
// looking for its dispose method, take.
int64_t g_freePrice = 0;
int64_t g_lookPrice = 0;

class DearToSweep final : public ZVObjectBase {
public:
    DearToSweep() : ZVObjectBase(0, KIND_UNSET) {
        m_slot = ZVObjectSlot_Alloc(this);
        m_generation = GetNewObjGCGen();
        m_createCounter = ms_currentCounter;
        if (g_fGarbageCollection) ZVObjectSlot_AddToGeneration(this);
    }
    void Free(bool flag) override {
        g_now += g_freePrice;
        ZVObjectBase::Free(flag);
    }
    RValue* GetDispose() override {
        g_now += g_lookPrice;
        return ZVObjectBase::GetDispose();
    }
};

int g_disposeCalls = 0;

// A step's time and the phase that ran past its deadline.
struct Step {
    int64_t micros;
    GCStepPhase overrun;
};

void CountDispose(RValue&, CInstance*, CInstance*, int, RValue*) { ++g_disposeCalls; }

class SweepChunks : public CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        g_pGCStepTrace = &m_trace;
        g_disposeCalls = 0;
    }
    void TearDown() override {
        g_pGCStepTrace = nullptr;
        g_freePrice = g_lookPrice = 0;
        CollectorTest::TearDown();
    }

    // kObjects objects held by the global object under ids from 20000,
    // then one collection so that the next starts with nothing made since.
    std::vector<ZVObjectBase*> MakeHeld(int count) {
        std::vector<ZVObjectBase*> made;
        for (int i = 0; i < count; ++i) {
            made.push_back(new DearToSweep());
            StoreObj(global, 20000 + i, made.back());
        }
        CollectInSteps();
        return made;
    }
    void DropAll(int count) {
        for (int i = 0; i < count; ++i) Clear(global, 20000 + i);
    }

    // One collection of generation 1 in budgeted steps: the objects the
    // global object held are roots of generation 0 and only die in an
    // older collection.
    std::vector<Step> CollectInSteps() {
        std::vector<Step> steps;
        g_GenToCollect = 1;
        do {
            DoGenerationalGC(-1);
            steps.push_back(Step{g_GC_prevframeexectime, m_trace.overrun});
        } while (g_GCstate != kGCStateIdle && steps.size() < 100000);
        return steps;
    }

    GCStepTrace m_trace;
};

// Every step but the last (which ends the collection early) works up to
// its deadline and stops within about 8 µs of work past it, or within one
// item where a single item costs more; the phase named for running past
// the deadline is the priced one.
void ExpectHeldToTheirDeadline(const std::vector<Step>& steps, int64_t price, GCStepPhase priced) {
    ASSERT_GT(steps.size(), 2u);
    int pricedOverruns = 0;
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        EXPECT_GE(steps[i].micros, 100) << "step " << i;
        EXPECT_LE(steps[i].micros, 100 + std::max<int64_t>(8, price) + price) << "step " << i;
        EXPECT_NE(steps[i].overrun, GCStepPhase::Count) << "step " << i;
        if (steps[i].overrun == priced) ++pricedOverruns;
    }
    // Only the step where marking ended, or the phase before, can overrun elsewhere.
    EXPECT_GE(pricedOverruns, int(steps.size()) - 3);
}

// Freeing an object, or looking for its dispose method, priced from cheap
// to dearer than a chunk: each step still ends about one chunk past its
// deadline, and the collection goes on to free them all (none has a method).
TEST_F(SweepChunks, DearSweepWorkEndsEachStepAboutOneChunkPastItsDeadline) {
    constexpr int kObjects = 2000;
    Code_Variable_FindAlloc_Slot_From_Name(nullptr, "@@Dispose@@");
    g_GC_opt_targetframeexectime = 100;
    // Clock reads are free here; only the priced work moves the clock.
    g_tick = 0;
    struct Case {
        const char* what;
        int64_t* price;
        GCStepPhase phase;
    } cases[] = {{"freeing", &g_freePrice, GCStepPhase::Free}, {"dispose lookup", &g_lookPrice, GCStepPhase::Dispose}};
    for (const Case& c : cases) {
        for (int64_t price : {1, 3, 20, 60}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(price));
            MakeHeld(kObjects);
            DropAll(kObjects);
            *c.price = price;
            const std::vector<Step> steps = CollectInSteps();
            *c.price = 0;
            ExpectHeldToTheirDeadline(steps, price, c.phase);
            EXPECT_EQ(g_GCGens[1].m_freed, kObjects);
        }
    }
}

// As in marking, the sweep's chunk that would straddle the deadline is cut
// to what fits before it: with freeing priced at a few µs an object, every
// freeing step ends within one object of its deadline.
TEST_F(SweepChunks, FreeingStepsEndWithinOneObjectOfTheirDeadline) {
    constexpr int kObjects = 2000;
    g_GC_opt_targetframeexectime = 100;
    g_tick = 0;
    for (int64_t price : {1, 2, 3}) {
        SCOPED_TRACE(price);
        MakeHeld(kObjects);
        DropAll(kObjects);
        g_freePrice = price;
        const std::vector<Step> steps = CollectInSteps();
        g_freePrice = 0;
        ASSERT_GT(steps.size(), 2u);
        int freeing = 0;
        for (size_t i = 0; i + 1 < steps.size(); ++i) {
            if (steps[i].overrun != GCStepPhase::Free) continue;
            ++freeing;
            EXPECT_GE(steps[i].micros, 100) << "step " << i;
            EXPECT_LE(steps[i].micros, 100 + price) << "step " << i;
        }
        EXPECT_GT(freeing, 2);
        EXPECT_EQ(g_GCGens[1].m_freed, kObjects);
    }
}

// The dead are counted by class in runs of one name: runs cut by other names
// and by the end of each freeing step must still add up to the count of
// every object of each name (equal texts at other addresses sharing one).
TEST_F(SweepChunks, FreeingStepsCountTheFreedByClassWhereverARunIsCut) {
    constexpr int kObjects = 2000;
    g_GC_opt_targetframeexectime = 100;
    g_tick = 0;
    static char alpha[] = "Alpha";
    static char beta[] = "Beta";
    static char betaAgain[] = "Beta";
    const std::vector<ZVObjectBase*> made = MakeHeld(kObjects);
    std::map<std::string, int> expected;
    for (int i = 0; i < kObjects; ++i) {
        // Runs of 1 to 13 of one name, a lone other name, no name.
        const int place = i % 29;
        const char* name = place < 13   ? alpha
                           : place < 14 ? beta
                           : place < 17 ? nullptr
                           : place < 28 ? betaAgain
                                        : alpha;
        made[size_t(i)]->m_className = name;
        ++expected[name ? name : "<none>"];
    }
    DropAll(kObjects);
    g_freePrice = 2;
    const std::vector<Step> steps = CollectInSteps();
    g_freePrice = 0;
    int freeing = 0;
    for (const Step& step : steps) freeing += step.overrun == GCStepPhase::Free;
    EXPECT_GT(freeing, 10) << "the freeing spans steps";
    const CGCGeneration& G = g_GCGens[1];
    std::map<std::string, int> counted;
    for (int32_t i = 0; i < G.m_numClassStats; ++i)
        counted[G.m_pClassStats[i].name ? G.m_pClassStats[i].name : "<none>"] += G.m_pClassStats[i].count;
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(G.m_freed, kObjects);
}

// What lies between the young plain dead of
// SweepChunks.PlainDeadFreedInBatchesStopWhereOneByOneStops: every `every`th
// struct (0: none) is of `kind`.
struct Between {
    const char* what;
    int every;
    enum { Nothing, DeadWithAMap, DeadWithAWeakReference, DeadWithADisposeMethod, DeadOnceARoot, Survivor } kind;
};
// The structs' number members; the dispose method's id is the registry's.
constexpr int kFirstMember = 5001;

// Freed per step by a budgeted collection of generation 1 of `count` young
// structs of three members held by one holder until it is dropped, with
// `between` among them; with `allOneByOne` every dead struct also has members
// past the inline room, so that the sweep frees each on its own (one unit of
// work each, as a plain one). A collection that called dispose methods is
// abandoned and the next frees the dead. Checks that every dead is gone,
// every weak reference to one cleared, every dispose method called once
// and every survivor whole.
std::vector<int32_t> FreedByStep(ZVObjectBase* global, int count, const Between& between, bool allOneByOne) {
    static char name[] = "Plain";
    const int disposeId = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "@@Dispose@@");
    g_disposeCalls = 0;
    int methods = 0;
    // Nothing left over from before: the collection that ages the structs
    // frees nothing in either form.
    g_tick = 0;
    g_GenToCollect = 1;
    do DoGenerationalGC(-1);
    while (g_GCstate != kGCStateIdle);
    ZVObjectBase* holder = NewStruct();
    StoreObj(global, 20000, holder);
    std::vector<ZVObjectBase*> dead;
    std::vector<ZVObjectBase*> survivors;
    std::vector<CWeakRef*> refs;
    for (int i = 0; i < count; ++i) {
        ZVObjectBase* obj = NewStruct();
        obj->m_className = name;
        const bool marked = between.every > 0 && i % between.every == between.every - 1;
        const bool withAMap = allOneByOne || (marked && between.kind == Between::DeadWithAMap);
        const int members = withAMap ? ObjectVars::kInline + 1 : 3;
        for (int k = 0; k < members; ++k) Store(obj, kFirstMember + k, Number(i + k));
        if (marked && between.kind == Between::Survivor) {
            StoreObj(global, 30000 + int(survivors.size()), obj);
            survivors.push_back(obj);
            continue;
        }
        if (marked && between.kind == Between::DeadWithAWeakReference) {
            CWeakRef* ref = CreateWeakRef(obj);
            StoreObj(global, 40000 + int(refs.size()), ref);
            refs.push_back(ref);
        }
        if (marked && between.kind == Between::DeadWithADisposeMethod) {
            auto* method = new CScriptRef();
            method->m_pNativeFn = &CountDispose;
            StoreObj(obj, disposeId, method);
            ++methods;
        }
        // Held by the old global object too until the holder is dropped: a
        // root of its generation.
        if (marked && between.kind == Between::DeadOnceARoot) StoreObj(global, 50000 + i, obj);
        StoreObj(holder, 1 + i, obj);
        dead.push_back(obj);
    }
    // A collection of generation 0 ages them (into generation 1), so that
    // the next starts with nothing made since.
    g_tick = 0;
    g_GenToCollect = 0;
    do DoGenerationalGC(-1);
    while (g_GCstate != kGCStateIdle);
    Clear(global, 20000);
    if (between.kind == Between::DeadOnceARoot)
        for (int i = between.every - 1; i < count; i += between.every) Clear(global, 50000 + i);
    // Each clock read costs as much as a few objects' freeing would.
    g_tick = 10;
    std::vector<int32_t> freed;
    for (int collection = 0; collection < 2 && (collection == 0 || methods > 0); ++collection) {
        do {
            DoGenerationalGC(-1);
            freed.push_back(g_GCGens[1].m_freed);
        } while (g_GCstate != kGCStateIdle && freed.size() < 100000);
    }
    g_tick = 0;
    EXPECT_EQ(g_GCGens[1].m_freed, int32_t(dead.size()) + 1 + methods) << "the dead, their holder and methods";
    EXPECT_EQ(g_disposeCalls, methods);
    for (ZVObjectBase* obj : dead) {
        EXPECT_FALSE(Alive(obj));
        // A root entry left behind would keep whatever is made there next alive.
        for (int32_t gen = 0; gen < GC_NUM_GENERATIONS; ++gen) EXPECT_FALSE(g_GCGens[gen].IsRoot(obj)) << gen;
    }
    for (CWeakRef* ref : refs) EXPECT_EQ(ref->GetReference(), nullptr);
    for (size_t k = 0; k < survivors.size(); ++k) {
        if (!Alive(survivors[k])) {
            ADD_FAILURE() << "survivor " << k << " was freed";
            continue;
        }
        EXPECT_EQ(global->InternalReadZVVar(30000 + int(k))->pObj, survivors[k]);
        EXPECT_EQ(survivors[k]->InternalReadZVVar(kFirstMember + 1)->val, double(int(k + 1) * between.every - 1 + 1));
    }
    for (size_t k = 0; k < survivors.size(); ++k) Clear(global, 30000 + int(k));
    for (size_t k = 0; k < refs.size(); ++k) Clear(global, 40000 + int(k));
    g_GenToCollect = 1;
    do DoGenerationalGC(-1);
    while (g_GCstate != kGCStateIdle);
    return freed;
}

// The young plain dead of a struct-heavy call are freed in batches whose
// work is counted at once: a batch must end where freeing them one by one
// would have looked at the clock. The same dead, each with members past its
// inline room (freed one by one, one unit of work each as well), set what
// every step must have freed, whatever else lies between the plain dead.
TEST_F(SweepChunks, PlainDeadFreedInBatchesStopWhereOneByOneStops) {
    constexpr int kObjects = 3000;
    g_UseMultithreadedGC = g_TargetMultithreadedGC = true;
    g_GC_opt_targetframeexectime = 100;
    const Between cases[] = {{"nothing", 0, Between::Nothing},
                             {"a dead struct with a map every third", 3, Between::DeadWithAMap},
                             {"a dead struct with a weak reference every fifth", 5, Between::DeadWithAWeakReference},
                             {"a dead struct with a dispose method every sixth", 6, Between::DeadWithADisposeMethod},
                             {"a dead struct once a root every seventh", 7, Between::DeadOnceARoot},
                             {"a survivor every fourth", 4, Between::Survivor},
                             {"a survivor every 97th", 97, Between::Survivor}};
    for (const Between& between : cases) {
        SCOPED_TRACE(between.what);
        const std::vector<int32_t> oneByOne = FreedByStep(global, kObjects, between, true);
        const std::vector<int32_t> batched = FreedByStep(global, kObjects, between, false);
        EXPECT_EQ(batched, oneByOne);
        int freeingSteps = 0;
        for (size_t i = 1; i < batched.size(); ++i) freeingSteps += batched[i] > batched[i - 1];
        EXPECT_GT(freeingSteps, 3) << "the freeing spans steps";
    }
}

// A clock whose reads during root promotion and compaction cost 30 µs each,
// so that the end of a collection of generation 2 costs about 60 µs.
int64_t ClockWithDearSettle() {
    if (g_pGCStepTrace &&
        (g_pGCStepTrace->current == GCStepPhase::Promote || g_pGCStepTrace->current == GCStepPhase::Compact))
        g_now += 30;
    return FakeClock();
}

// Root promotion and compaction cannot be cut, so where the sweep ends too
// near the deadline for them they open the next step: no step of an older
// collection runs past its deadline by their cost, wherever its sweep ends,
// and the objects are freed all the same.
TEST_F(SweepChunks, DearPromotionAndCompactionWaitForAStepThatHoldsThem) {
    g_GC_opt_targetframeexectime = 100;
    g_tick = 0;
    g_GCClock = &ClockWithDearSettle;
    // One collection to measure what the end of a collection costs.
    g_GenToCollect = 2;
    for (int i = 0; i < 1000; ++i) {
        DoGenerationalGC(-1);
        if (g_GCstate == kGCStateIdle) break;
    }
    for (int count = 150; count < 200; count += 7) {
        SCOPED_TRACE(count);
        MakeHeld(count);
        DropAll(count);
        g_freePrice = 1;
        std::vector<int64_t> steps;
        g_GenToCollect = 2;
        do {
            DoGenerationalGC(-1);
            steps.push_back(g_GC_prevframeexectime);
        } while (g_GCstate != kGCStateIdle && steps.size() < 1000);
        g_freePrice = 0;
        for (size_t i = 0; i < steps.size(); ++i) EXPECT_LE(steps[i], 100 + 1) << "step " << i;
        EXPECT_EQ(g_GCGens[2].m_freed, count);
    }
}

TEST_F(SweepChunks, DisposePassSpanningStepsCallsEachMethodOnceAndAbandonsTheCollection) {
    constexpr int kObjects = 600;
    const int id = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "@@Dispose@@");
    g_GC_opt_targetframeexectime = 100;
    g_tick = 0;
    std::vector<ZVObjectBase*> held = MakeHeld(kObjects);
    // Every third object has a dispose method, spread over the whole list.
    int withMethod = 0;
    for (int i = 0; i < kObjects; i += 3) {
        auto* method = new CScriptRef();
        method->m_pNativeFn = &CountDispose;
        StoreObj(held[size_t(i)], id, method);
        ++withMethod;
    }
    CollectInSteps();  // the methods are old too
    DropAll(kObjects);
    g_lookPrice = 2;
    std::vector<Step> steps = CollectInSteps();
    EXPECT_GT(steps.size(), 3u);
    EXPECT_EQ(g_disposeCalls, withMethod);
    EXPECT_EQ(g_GCGens[1].m_freed, 0);
    for (ZVObjectBase* o : held) EXPECT_TRUE(Alive(o));
    // The next collection frees them all without calling any method again.
    CollectInSteps();
    EXPECT_EQ(g_disposeCalls, withMethod);
    for (ZVObjectBase* o : held) EXPECT_FALSE(Alive(o));
}

}  // namespace
