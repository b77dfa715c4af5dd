// Collector steps taken by allocation pressure inside one call: what the
// running code holds (native locals, arrays by their record, blocks of values
// on the heap, a script's own block of many arguments) survives with its
// members, garbage made in the call is freed without a frame's step, no
// dispose method runs inside the call, and the word test of the scan knows
// live objects from everything else. Below the entry's stack mark the scan
// stops at the mark, and still finds what the frames below it hold.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GCRunningRoots.h"
#include "runtime/core/gc/ScriptStackMark.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/MemoryBucket.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

constexpr int kMember = 3;
// Objects between pressure steps in these tests.
constexpr int kPressure = 64;

int g_disposeCalls = 0;

void CountDispose(RValue&, CInstance*, CInstance*, int, RValue*) { ++g_disposeCalls; }

// An address the stack scan does not take for a reference.
uintptr_t Hide(const ZVObjectBase* obj) { return ~reinterpret_cast<uintptr_t>(obj); }
const ZVObjectBase* Unhide(uintptr_t hidden) { return reinterpret_cast<const ZVObjectBase*>(~hidden); }

// Accessor-kind objects have a free list of their own: the fillers (plain
// structs) never reuse one, so Alive() tells whether it was freed.
ZVObjectBase* NewVictim() { return ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_ACCESSOR); }

// Overwrites the stack below the caller, where the frames of finished calls
// leave copies of the addresses they handled. Without the address
// sanitizer's frame: its redzones around `area` are never written, and a copy
// left where one lies would survive the scrub.
__attribute__((noinline, no_sanitize_address)) void ScrubStack() {
    volatile char area[32768];
    for (size_t i = 0; i < sizeof area; ++i) area[i] = 0;
}

// A script's struct literal `{}`, dropped at once: the pressure point.
void Literal() {
    RValue made = Undefined();
    F_JSNewObject(made, nullptr, nullptr, 0, nullptr);
}

// Makes garbage literals until `collections` collections completed (at most
// `most` literals): the script's long call.
__attribute__((noinline)) int MakeGarbage(int collections, int most = 200000) {
    const int32_t start = g_GCframe;
    int made = 0;
    while (g_GCframe - start < collections && made < most) {
        Literal();
        ++made;
    }
    return g_GCframe - start;
}

class PressureStep : public CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        g_disposeCalls = 0;
        g_GCPressureObjects = kPressure;
        GC_ResetPressure();
    }
    void TearDown() override {
        g_GCPressureObjects = 0;
        GC_ResetPressure();
        CollectorTest::TearDown();
    }
};

// A parent with a child struct in its member, as a script's literal of a literal.
ZVObjectBase* NewParent() {
    ZVObjectBase* parent = NewStruct();
    ZVObjectBase* child = NewStruct();
    Store(parent, kMember, Number(7));
    StoreObj(child, kMember, parent);  // a cycle does not matter
    StoreObj(parent, kMember + 1, child);
    return parent;
}

// Stores a new parent into `cell`, leaving its address in no frame that lasts.
__attribute__((noinline)) void KeepParentIn(RValue* cell) { *cell = StructValue(NewParent()); }

void ExpectWhole(const ZVObjectBase* parent, const char* where) {
    ASSERT_TRUE(Alive(parent)) << where;
    const RValue* number = parent->InternalReadZVVar(kMember);
    ASSERT_NE(number, nullptr) << where;
    EXPECT_EQ(number->val, 7.0) << where;
    const RValue* child = parent->InternalReadZVVar(kMember + 1);
    ASSERT_NE(child, nullptr) << where;
    ASSERT_EQ(KIND_OF(child), uint32_t(KIND_STRUCT)) << where;
    EXPECT_TRUE(Alive(child->pObj)) << where;
    const RValue* back = child->pObj->InternalReadZVVar(kMember);
    ASSERT_NE(back, nullptr) << where;
    EXPECT_EQ(back->pObj, parent) << where;
}

TEST_F(PressureStep, WhatTheRunningCodeHoldsSurvivesWithItsMembers) {
    // Held in a native local of the call (the value class on the stack).
    {
        ZVRValue local;
        local.pObj = NewParent();
        local.flags = 0;
        local.kind = KIND_STRUCT;
        ASSERT_GE(MakeGarbage(3), 3);
        ExpectWhole(local.pObj, "native local");
        SET_UNDEFINED(&local);
    }
    // An array held by its record only, with the parent as its element.
    {
        RValue array = NewArrayValue();
        RValue element = StructValue(NewParent());
        StoreElement(&array, 0, element);
        element = Undefined();
        ASSERT_GE(MakeGarbage(3), 3);
        ASSERT_TRUE(Alive(array.pRefArray->m_holder)) << "array by its record";
        ASSERT_EQ(array.pRefArray->m_length, 1);
        ExpectWhole(array.pRefArray->m_items[0].pObj, "array element");
    }
    // Kept only in a vector of values on the heap while the call goes on.
    {
        std::vector<RValue> kept(1);
        KeepParentIn(&kept[0]);
        ScrubStack();
        ASSERT_GE(MakeGarbage(3), 3);
        ExpectWhole(kept[0].pObj, "vector of values");
    }
    // A script's own copy of more arguments than fit in its frame.
    {
        ZVRValue args[8];
        ZVRValue* pointers[8];
        for (int i = 0; i < 8; ++i) pointers[i] = &args[i];
        ZVLocalArgs own(8, 8, pointers);
        KeepParentIn(own.Args()[7]);
        ScrubStack();
        ASSERT_GE(MakeGarbage(3), 3);
        ExpectWhole(own.Args()[7]->pObj, "argument block");
    }
}

__attribute__((noinline)) void MakeVictims(uintptr_t* hidden, int n) {
    for (int i = 0; i < n; ++i) {
        ZVObjectBase* victim = NewVictim();
        StoreObj(victim, kMember, NewStruct());
        hidden[i] = Hide(victim);
    }
}

TEST_F(PressureStep, GarbageMadeInsideTheCallIsFreedWithoutAFrameStep) {
    constexpr int kVictims = 16;
    uintptr_t hidden[kVictims];
    MakeVictims(hidden, kVictims);
    ScrubStack();
    // Collections of the young generation only: the frame loop's scheduler
    // may pick older ones, which free these as well but later.
    int32_t most = 0;
    const int32_t start = g_GCframe;
    for (int i = 0; i < 20000; ++i) {
        Literal();
        if (g_slotObjects.m_count > most) most = g_slotObjects.m_count;
    }
    EXPECT_GE(g_GCframe - start, 10) << "collections completed inside the call";
    int alive = 0;
    for (uintptr_t h : hidden) alive += Alive(Unhide(h)) ? 1 : 0;
    EXPECT_EQ(alive, 0);
    // 20,000 objects made, a few pressure distances' worth ever in the table.
    EXPECT_LT(most, 20 * kPressure);
}

// A chain of `length` young structs, each holding the next in its member.
ZVObjectBase* NewChain(int length) {
    ZVObjectBase* head = NewStruct();
    ZVObjectBase* tail = head;
    for (int i = 1; i < length; ++i) {
        ZVObjectBase* next = NewStruct();
        StoreObj(tail, kMember, next);
        tail = next;
    }
    return head;
}

TEST_F(PressureStep, ACollectionFinishesWhenTheMachineIsTooSlowForTheBudget) {
    // A clock that moves fast against the work done, as on a machine many
    // times slower than the one the budget was set for (or one run under an
    // instruction counter): at most a chunk of marking, or every read of
    // the clock past the budget. Marking the live chain must still keep pace
    // with the garbage the call makes, or no collection ever ends inside the
    // call and everything it made stays.
    struct Case {
        const char* name;
        int live;
        int64_t tick;
    };
    const Case cases[] = {
        {"every read past the budget", 2000, 1000},
        {"a chunk's worth of marking per budget", 2000, 30},
        {"a longer chain", 8000, 1000},
    };
    for (const Case& c : cases) {
        ZVRValue head;
        head.pObj = NewChain(c.live);
        head.flags = 0;
        head.kind = KIND_STRUCT;
        g_tick = c.tick;
        GC_ResetPressure();
        const int32_t start = g_GCframe;
        int32_t most = 0;
        for (int i = 0; i < 30 * c.live; ++i) {
            Literal();
            if (g_slotObjects.m_count > most) most = g_slotObjects.m_count;
        }
        g_tick = 1;
        EXPECT_GE(g_GCframe - start, 5) << c.name << ": collections completed inside the call";
        // A few times the chain, however slow the clock: what the call makes
        // while the chain is marked and while the dead are swept, each freed
        // by the collection after, and a few distances between steps. (Held
        // to the budget alone, everything the call made stayed: 30 times it.)
        EXPECT_LT(most, 6 * c.live + 40 * kPressure) << c.name;
        int length = 0;
        for (const ZVObjectBase* o = head.pObj; o; ++length) {
            const RValue* next = o->InternalReadZVVar(kMember);
            o = next && KIND_OF(next) == KIND_STRUCT ? next->pObj : nullptr;
        }
        EXPECT_EQ(length, c.live) << c.name << ": the chain survives whole";
        SET_UNDEFINED(&head);
        Collect(4);  // a frame's full collection: the chain goes with the rest
    }
}

// The collector thread's pacing wait when the machine gives it no time
// while the call runs.
void StarvedThreadWait(int64_t) { usleep(100000); }

TEST_F(PressureStep, ACollectionDoesNotWaitForTheCollectorThreadToWake) {
    // Each collection hands its dead to the collector thread, and the next
    // one can end only once that batch is torn down. The thread looks for
    // work when its pacing wait ends, which a long call cannot wait for: the
    // call's garbage would pile up until then.
    const GCThreadWaitFn wait = g_GCThreadWait;
    g_GCThreadWait = &StarvedThreadWait;
    g_UseMultithreadedGC = g_TargetMultithreadedGC = true;
    StartGCThread();
    ASSERT_NE(g_pGCThread, nullptr);
    const int32_t start = g_GCframe;
    int32_t most = 0;
    for (int i = 0; i < 60000; ++i) {
        Literal();
        if (g_slotObjects.m_count > most) most = g_slotObjects.m_count;
    }
    const int32_t collections = g_GCframe - start;
    EndGCThread();
    g_GCThreadWait = wait;
    EXPECT_GE(collections, 50);
    EXPECT_LT(most, 40 * kPressure);
}

TEST_F(PressureStep, NoDisposeMethodRunsInsideTheCall) {
    const int id = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "@@Dispose@@");
    uintptr_t hidden = 0;
    [&]() __attribute__((noinline)) {
        ZVObjectBase* victim = NewVictim();
        auto* method = new CScriptRef();
        method->m_pNativeFn = &CountDispose;
        Store(victim, id, StructValue(method));
        hidden = Hide(victim);
    }
    ();
    ScrubStack();
    // The collection that finds it dead waits at its dispose method for
    // the frame's step, with everything after it. (Where a stale copy of
    // its address is still on the stack, the scan keeps it instead: the
    // method does not run inside the call either way.)
    MakeGarbage(1, 50 * kPressure);
    EXPECT_EQ(g_disposeCalls, 0);
    EXPECT_TRUE(Alive(Unhide(hidden))) << "kept until its dispose method ran";
    // The frame's step runs it, and a later collection frees the object.
    for (int i = 0; i < 50 && g_disposeCalls == 0; ++i) DoGenerationalGC(-1);
    EXPECT_EQ(g_disposeCalls, 1);
    ScrubStack();
    for (int i = 0; i < 200 && Alive(Unhide(hidden)); ++i) DoGenerationalGC(-1);
    EXPECT_FALSE(Alive(Unhide(hidden)));
    EXPECT_EQ(g_disposeCalls, 1);
}

TEST_F(PressureStep, AStepIsTakenOnlyAtAPressurePoint) {
    // A built-in making objects of its own (a deep copy) never steps; the
    // next literal of the script does.
    const int32_t frame = g_GCframe;
    for (int i = 0; i < 10 * kPressure; ++i) NewStruct();
    EXPECT_EQ(g_GCframe, frame);
    EXPECT_EQ(g_GCstate, kGCStateIdle);
    Literal();
    EXPECT_TRUE(g_GCframe > frame || g_GCstate != kGCStateIdle) << "the literal took a step";
}

TEST_F(PressureStep, NoStepWhereNoneMayBeTaken) {
    struct Case {
        const char* name;
        void (*before)();
        void (*after)();
    };
    static GCPressureHold* hold = nullptr;
    const Case cases[] = {
        {"pressure off", [] { g_GCPressureObjects = 0; }, [] { g_GCPressureObjects = kPressure; }},
        {"collector switched off", [] { g_fDoGC = false; }, [] { g_fDoGC = true; }},
        {"a forced collection waits for the frame", [] { g_fForceSingleGC = true; }, [] { g_fForceSingleGC = false; }},
        {"held", [] { hold = new GCPressureHold(); },
         [] {
             delete hold;
             hold = nullptr;
         }},
    };
    for (const Case& c : cases) {
        c.before();
        GC_ResetPressure();
        const int32_t frame = g_GCframe;
        const int32_t state = g_GCstate;
        const int32_t count = g_slotObjects.m_count;
        for (int i = 0; i < 10 * kPressure; ++i) Literal();
        EXPECT_EQ(g_GCframe, frame) << c.name;
        EXPECT_EQ(g_GCstate, state) << c.name;
        EXPECT_GE(g_slotObjects.m_count, count + 10 * kPressure) << c.name << ": nothing freed";
        c.after();
        Collect(0);
    }
}

TEST_F(PressureStep, TheWordTestKnowsLiveObjectsFromEverythingElse) {
    ZVObjectBase* obj = NewStruct();
    RValue array = NewArrayValue();
    GCArrayThing* holder = array.pRefArray->m_holder;
    void* plain = MemoryManager::Alloc(sizeof(ZVObjectBase), __FILE__, __LINE__, true);
    ZVObjectBase* freed = NewVictim();
    ZVObjectBase::Free(freed, true);  // parked on its free list, no slot
    const double number = 12345.5;
    uintptr_t numberBits;
    std::memcpy(&numberBits, &number, sizeof numberBits);
    const auto at = [](const void* p) { return GC_ObjectAt(reinterpret_cast<uintptr_t>(p)); };
    struct Case {
        const char* name;
        uintptr_t word;
        const ZVObjectBase* expected;
    };
    const Case cases[] = {
        {"the object", reinterpret_cast<uintptr_t>(obj), obj},
        {"an array's record", reinterpret_cast<uintptr_t>(array.pRefArray), holder},
        {"the array's holder", reinterpret_cast<uintptr_t>(holder), holder},
        {"null", 0, nullptr},
        {"a small number", 42, nullptr},
        {"a double's bits", numberBits, nullptr},
        {"a stack address", reinterpret_cast<uintptr_t>(&numberBits), nullptr},
        {"a block that is no object", reinterpret_cast<uintptr_t>(plain), nullptr},
        {"a freed object", reinterpret_cast<uintptr_t>(freed), nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(GC_ObjectAt(c.word), c.expected) << c.name;
    // Pool blocks are found from any address inside them.
    if (bucketSize(obj) != 0) {
        EXPECT_EQ(at(reinterpret_cast<const char*>(obj) + 24), obj);
        EXPECT_EQ(at(reinterpret_cast<const char*>(array.pRefArray) + 16), holder);
    }
    MemoryManager::Free(plain);
}

// A registered object whose memory is not a pool block of its own: made
// with the program's own allocator, or inside a larger pool block. Only the
// address index knows it.
class PlacedObject {
public:
    explicit PlacedObject(void* memory) : m_obj(new (memory) ZVObjectBase(0, KIND_UNSET)) {
        m_obj->m_slot = ZVObjectSlot_Alloc(m_obj);
    }
    ~PlacedObject() {
        ZVObjectSlot_Free(m_obj->m_slot);
        m_obj->m_slot = -1;
        m_obj->~ZVObjectBase();
    }
    PlacedObject(const PlacedObject&) = delete;
    PlacedObject& operator=(const PlacedObject&) = delete;
    ZVObjectBase* get() const { return m_obj; }

private:
    ZVObjectBase* m_obj;
};

ZVObjectBase* s_visitedWanted = nullptr;
bool s_visited = false;
void NoteVisit(ZVObjectBase* obj) {
    if (obj == s_visitedWanted) s_visited = true;
}

// Whether the running code's roots include `obj` when its only reference is
// a word in a block of values kept off the stack.
bool ScanFinds(ZVObjectBase* obj) {
    auto* block = static_cast<uintptr_t*>(GC_AllocNativeValues(4 * sizeof(uintptr_t)));
    block[0] = 42;
    block[1] = Hide(obj);
    block[2] = reinterpret_cast<uintptr_t>(obj);
    block[3] = 0;
    s_visitedWanted = obj;
    s_visited = false;
    GC_VisitRunningCodeRoots(NoteVisit);
    GC_FreeNativeValues(block);
    s_visitedWanted = nullptr;
    return s_visited;
}

// What an object outside the pools' blocks of its own answers: 0 when the
// word test and the scan both find it, else which of them missed it.
int MissesOf(ZVObjectBase* obj) {
    if (GC_ObjectAt(reinterpret_cast<uintptr_t>(obj)) != obj) return 1;
    if (!ScanFinds(obj)) return 2;
    return 0;
}

TEST_F(PressureStep, ObjectsOutsideTheirOwnPoolBlockAreFoundByTheWordTestAndTheScan) {
    // Each word the scan reads is first held against the pools' range and the
    // index: an object in memory of the program's own allocator must not be
    // turned away there.
    void* own = std::malloc(sizeof(ZVObjectBase));
    ASSERT_NE(own, nullptr);
    {
        PlacedObject outside(own);
        EXPECT_EQ(MissesOf(outside.get()), 0);
        ZVObjectBase* pooled = NewStruct();
        EXPECT_EQ(MissesOf(pooled), 0);
    }
    // Gone from the index with its destruction: the same word names nothing.
    EXPECT_EQ(GC_ObjectAt(reinterpret_cast<uintptr_t>(own)), nullptr);
    std::free(own);
}

TEST_F(PressureStep, AnObjectInsideALargerPoolBlockIsFoundByTheWordTestAndTheScan) {
    // Pool memory is answered from the block an address falls in, and the
    // index is asked only while some indexed object lies inside a pool block.
    // The pools are switched on for good by the memory manager's Init, so this
    // runs in a child process of its own, started afresh (no collector or
    // other thread of earlier tests is copied into it half-way).
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MemoryManager::Init();
            void* block = MemoryManager::Alloc(512, __FILE__, __LINE__, true);
            if (bucketSize(block) != 512) std::_Exit(3);
            int misses = 0;
            {
                PlacedObject inside(static_cast<char*>(block) + 256);
                misses = MissesOf(inside.get());
            }
            MemoryManager::Free(block);
            std::_Exit(misses);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// ---- the entry's stack mark --------------------------------------------------------

// A function the marked entry calls: its local is the only holder of the
// parent while collections run inside the call below it.
__attribute__((noinline)) int HoldInALocalAndCollect(void* survived) {
    ZVRValue local;
    local.pObj = NewParent();
    local.flags = 0;
    local.kind = KIND_STRUCT;
    ScrubStack();
    if (MakeGarbage(3) < 3) return 1;
    ExpectWhole(local.pObj, "a local below the mark");
    *static_cast<bool*>(survived) = Alive(local.pObj);
    SET_UNDEFINED(&local);
    return 0;
}

TEST_F(PressureStep, AStructHeldOnlyByALocalBelowTheEntrysMarkSurvivesCollectionsInTheCall) {
    bool survived = false;
    EXPECT_EQ(GC_RunBelowStackMark(&HoldInALocalAndCollect, &survived), 0) << "collections completed";
    EXPECT_TRUE(survived);
}

struct MarkReadings {
    uintptr_t mark = 0;
    size_t words = 0;
    uintptr_t innerMark = 0;
    uintptr_t otherThreadMark = 1;
    size_t otherThreadWords = 0;
};

__attribute__((noinline)) int ReadTheMarkInside(void* context) {
    auto& r = *static_cast<MarkReadings*>(context);
    if (r.mark != 0) {
        r.innerMark = GC_ScriptStackMark();
        return 0;
    }
    r.mark = GC_ScriptStackMark();
    r.words = GC_ScriptStackWordsToScan();
    GC_RunBelowStackMark(&ReadTheMarkInside, context);
    std::thread other([&r] {
        r.otherThreadMark = GC_ScriptStackMark();
        r.otherThreadWords = GC_ScriptStackWordsToScan();
    });
    other.join();
    return 7;
}

TEST_F(PressureStep, TheMarkBoundsTheScanOnlyWhileItsBodyRunsAndOnlyOnItsThread) {
    ASSERT_EQ(GC_ScriptStackMark(), 0u);
    const size_t unmarked = GC_ScriptStackWordsToScan();
    MarkReadings r;
    EXPECT_EQ(GC_RunBelowStackMark(&ReadTheMarkInside, &r), 7) << "the body's result";
    const uintptr_t here = reinterpret_cast<uintptr_t>(&r);
    EXPECT_GT(r.mark, uintptr_t(0));
    EXPECT_LT(here, r.mark + 4096) << "the mark lies at the marking call, not far above it";
    EXPECT_GT(r.words, 0u);
    // The test's frames are deeper inside the mark than outside it, yet the
    // scan reads less: everything above the marking frame is left out.
    EXPECT_LT(r.words, unmarked);
    EXPECT_EQ(r.innerMark, r.mark) << "a nested mark keeps the outer one";
    EXPECT_EQ(r.otherThreadMark, 0u) << "another thread's scan does not use this thread's mark";
    EXPECT_GT(r.otherThreadWords, 0u);
    EXPECT_EQ(GC_ScriptStackMark(), 0u) << "the mark ends with its body";
    EXPECT_EQ(GC_ScriptStackWordsToScan(), unmarked);
}

TEST_F(PressureStep, TheMarkEndsWhenItsBodyThrows) {
    auto throwing = [](void*) -> int { throw std::runtime_error("out of the body"); };
    EXPECT_THROW(GC_RunBelowStackMark(throwing, nullptr), std::runtime_error);
    EXPECT_EQ(GC_ScriptStackMark(), 0u);
}

}  // namespace
