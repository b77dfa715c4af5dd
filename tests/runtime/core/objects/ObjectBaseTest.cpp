// ZVObjectBase: recycling through the per-kind free lists, the Add family,
// variable lookup through prototypes, member order and weak-reference lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ArrayObjects.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/memory/RefusedGrowth.h"
#include "tests/runtime/core/objects/ObjectTestSupport.h"

namespace {

int CountVars(const ZVObjectBase* obj) { return obj->m_zvvarsMap ? obj->m_zvvarsMap->m_numUsed : 0; }

int FreeListLength(int kind) {
    int n = 0;
    for (const ZVObjectBase* o = ZVObjectBase::ms_pFreeList[kind]; o; o = o->m_pNext) ++n;
    return n;
}

// Every reading of the clock moves it on by one microsecond.
class TickingClock : public TimingClock {
public:
    int64_t NowMicros() override { return ++m_now; }
    void SleepMicros(int64_t micros) override { m_now += micros; }

private:
    int64_t m_now = 0;
};

TEST(ObjectBase, DeferredFreesDestroyReleasedObjectsWithinTheBudget) {
    TickingClock clock;
    TimingClock* before = Timing_SetClock(&clock);
    Timing_Init();
    ZVObjectBase::FreeDeferred(INT64_MAX / 2);
    ASSERT_EQ(FreeListLength(OBJECT_KIND_STRUCT), 0);
    std::vector<ZVObjectBase*> released;
    for (int i = 0; i < 20; ++i) released.push_back(ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT));
    for (ZVObjectBase* o : released) ZVObjectBase::Free(o, false);
    EXPECT_EQ(FreeListLength(OBJECT_KIND_STRUCT), 20);
    // No budget: the clock is compared after the eighth object and the walk stops there.
    EXPECT_EQ(ZVObjectBase::FreeDeferred(0), 0);
    EXPECT_EQ(FreeListLength(OBJECT_KIND_STRUCT), 12);
    EXPECT_EQ(ZVObjectBase::ms_pFreeList[OBJECT_KIND_STRUCT]->m_pPrev, nullptr);
    // Enough budget: the lists are emptied and the unspent time comes back.
    const int64_t left = ZVObjectBase::FreeDeferred(1000);
    EXPECT_EQ(FreeListLength(OBJECT_KIND_STRUCT), 0);
    EXPECT_GT(left, 900);
    EXPECT_LT(left, 1000);
    // A new struct after that is a fresh one and works as any other.
    ZVObjectBase* fresh = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    fresh->Add("x", 1.0, 7);
    EXPECT_EQ(CountVars(fresh), 1);
    ZVObjectBase::Free(fresh, false);
    Timing_SetClock(before);
    Timing_Init();
}

TEST(ObjectBase, ARecycledStructStartsClean) {
    ZVObjectBase* proto = JS_NewStandardObject();
    ZVObjectBase* s = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    s->m_pPrototype = proto;
    s->m_className = "Point";
    JS_SetDefaultHooks(s);
    s->Add("x", 1.0, 7);
    s->Add("name", "text", 7);
    s->m_flags &= ~uint32_t(ZVOBJ_EXTENSIBLE);
    ZVObjectBase::Free(s, true);
    EXPECT_EQ(ZVObjectBase::ms_pFreeList[OBJECT_KIND_STRUCT], s);

    ZVObjectBase* again = ZVObjectBase::Alloc(3, KIND_UNSET, OBJECT_KIND_STRUCT);
    ASSERT_EQ(again, s);  // the parked object is reused
    EXPECT_EQ(again->m_pPrototype, nullptr);
    EXPECT_EQ(again->m_className, nullptr);
    EXPECT_EQ(CountVars(again), 0);
    // Its few variables were kept in the object, whose cells are free again.
    EXPECT_TRUE(again->m_zvvarsMap.IsInline());
    EXPECT_EQ(again->m_getOwnPropertyHook, nullptr);
    EXPECT_EQ(again->m_deletePropertyHook, nullptr);
    EXPECT_EQ(again->m_defineOwnPropertyHook, nullptr);
    EXPECT_EQ(again->m_flags, uint32_t(ZVOBJ_EXTENSIBLE));
    EXPECT_EQ(again->m_numVars, 3u);
    EXPECT_EQ(again->m_pNext, nullptr);
}

bool g_testGameRunning = true;

// A struct's "@@Dispose@@" method is handed to the collector only while the
// game runs: the collections of the game's end and of shut-down run none.
TEST(ObjectBase, TheDisposeMethodIsGivenOnlyWhileTheGameRuns) {
    const int32_t savedSlot = g_disposeSlotID;
    const int id = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "@@Dispose@@");
    g_disposeSlotID = id;
    ZVObjectBase* s = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    RValue method;
    SET_UNDEFINED(&method);
    ZVSetScriptRef(&method);
    s->Add(id, method, 7);
    RValue* cell = s->InternalReadZVVar(id);
    EXPECT_EQ(ZVObjectBase::GetDispose(s), cell) << "no game loop installed: running";
    ZVObjectBase::SetGameRunningQuery([] { return g_testGameRunning; });
    EXPECT_EQ(ZVObjectBase::GetDispose(s), cell);
    g_testGameRunning = false;
    EXPECT_EQ(ZVObjectBase::GetDispose(s), nullptr);
    ZVObjectBase::SetGameRunningQuery(nullptr);
    g_testGameRunning = true;
    g_disposeSlotID = savedSlot;
}

TEST(ObjectBase, OnlyStructsAccessorsAndPropertiesAreParked) {
    ZVObjectBase* pair = ZVObjectBase::Alloc(2, KIND_UNSET, OBJECT_KIND_ACCESSOR);
    ZVObjectBase::Free(pair, true);
    EXPECT_EQ(ZVObjectBase::ms_pFreeList[OBJECT_KIND_ACCESSOR], pair);
    EXPECT_EQ(ZVObjectBase::Alloc(2, KIND_UNSET, OBJECT_KIND_ACCESSOR), pair);

    ZVObjectBase* proto = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_PROTOTYPE);
    ZVObjectBase::Free(proto, true);  // deleted, not parked
    EXPECT_EQ(ZVObjectBase::ms_pFreeList[OBJECT_KIND_PROTOTYPE], nullptr);
}

// Deletes an object the test took from the collector's hands, emptying its
// slot first as the collector does, so the slot table keeps no deleted object.
void DeleteObject(ZVObjectBase* o) {
    if (g_slotObjects.Get(o->m_slot) == o) g_slotObjects.freeSlot(o->m_slot);
    delete o;
}

TEST(ObjectBase, ThreadFreeFillsTheCollectorsLists) {
    ZVObjectBase* a = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    ZVObjectBase* b = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    a->Add("x", 1.0, 7);
    ZVObjectBase::ThreadFree(a, true, nullptr);
    ZVObjectBase::ThreadFree(b, true, nullptr);
    EXPECT_EQ(g_pObjectGCFreeList[OBJECT_KIND_STRUCT], b);
    EXPECT_EQ(g_pObjectGCFreeListTail[OBJECT_KIND_STRUCT], a);
    EXPECT_EQ(b->m_pNext, a);
    EXPECT_EQ(CountVars(a), 0);
    g_pObjectGCFreeList[OBJECT_KIND_STRUCT] = g_pObjectGCFreeListTail[OBJECT_KIND_STRUCT] = nullptr;
    DeleteObject(a);
    DeleteObject(b);
}

TEST(ObjectBase, AddOnANonExtensibleObjectStoresNothing) {
    ZVObjectBase* s = JS_NewStandardObject();
    s->Add("kept", 5.0, 7);
    s->m_flags &= ~uint32_t(ZVOBJ_EXTENSIBLE);
    const int before = CountVars(s);
    RValue value = Real(9);
    EXPECT_EQ(s->Add("kept", 6.0, 7), nullptr);
    EXPECT_EQ(s->Add("other", true, 7), nullptr);
    EXPECT_EQ(s->Add("text", "abc", 7), nullptr);
    EXPECT_EQ(s->Add("copy", value, 7), nullptr);
    EXPECT_EQ(s->AddNull("nothing", 7), nullptr);
    EXPECT_EQ(s->AddRef("ref", int64_t(3), 7), nullptr);
    EXPECT_EQ(CountVars(s), before);
    EXPECT_EQ(s->FindValue("kept")->val, 5.0);
}

TEST(ObjectBase, TheAddFamilyStoresEachKindWithItsFlags) {
    ZVObjectBase* s = JS_NewStandardObject();
    ZVObjectBase* other = JS_NewStandardObject();
    struct Case {
        RValue* cell;
        uint32_t kind;
    };
    const Case cases[] = {
        {s->Add("o", other, 1), KIND_STRUCT},
        {s->Add("b", true, 2), KIND_BOOL},
        {s->Add("i", int32_t(3), 3), KIND_NUMBER},
        {s->Add("d", 2.5, 4), KIND_NUMBER},
        {s->Add("l", int64_t(1) << 40, 5), KIND_INT64},
        {s->Add("t", "hello", 6), KIND_STRING},
        {s->AddNull("n", 7), KIND_NULL},
        {s->AddRef("r", int64_t(12), 0), KIND_REF},
    };
    uint32_t flags = 1;
    for (const Case& c : cases) {
        ASSERT_NE(c.cell, nullptr);
        EXPECT_EQ(KIND_OF(c.cell), c.kind);
        EXPECT_EQ(c.cell->flags, flags % 8);
        ++flags;
    }
    EXPECT_EQ(s->FindValue("o")->pObj, other);
    EXPECT_EQ(s->FindValue("i")->val, 3.0);
    EXPECT_EQ(Text(*s->FindValue("t")), "hello");
    // Replacing a string releases it and keeps the new kind.
    s->Add("t", 1.0, 7);
    EXPECT_EQ(KIND_OF(s->FindValue("t")), KIND_NUMBER);
    // An RValue copy shares a string.
    RValue text = Str("shared");
    s->Add("copy", text, 7);
    EXPECT_EQ(text.pRefString->m_refCount, 2);
    FREE_RValue(&text);
    EXPECT_TRUE(s->HasValue("copy"));
    EXPECT_FALSE(s->HasValue("never_added_here"));
}

// Re-adding a member with what it already holds (to change its flags, say)
// must not lose the value: the old content is released only after the new
// one is taken. The text is long enough to live in a block of its own.
TEST(ObjectBase, ReAddingAMembersOwnValueKeepsIt) {
    const std::string text(40, 'q');
    ZVObjectBase* s = JS_NewStandardObject();

    RValue* cell = s->Add("s", text.c_str(), 1);
    ASSERT_EQ(cell->pRefString->m_refCount, 1);
    cell = s->Add("s", *cell, 6);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(Text(*cell), text);
    EXPECT_EQ(cell->flags, 6u);
    EXPECT_EQ(cell->pRefString ? cell->pRefString->m_refCount : 0, 1);

    // A text that points into the member's own string.
    constexpr int kMemberId = 100030;
    cell = s->Add(kMemberId, text.c_str(), 1);
    cell = s->Add(kMemberId, RValueStringText(s->InternalReadZVVar(kMemberId)) + 4, 5);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(Text(*cell), text.substr(4));
    EXPECT_EQ(cell->flags, 5u);

    ZVRValue one = ZVRValue(1.0), two = ZVRValue(2.0);
    ZVRValue array;
    ZVKTL_CreateConstantArray(array, nullptr, 2, &one, &two);
    RefDynamicArrayOfRValue* const record = array.pRefArray;
    cell = s->Add("a", array, 1);
    FREE_RValue(&array);
    ASSERT_EQ(record->m_sharingCount, 1);
    cell = s->Add("a", *cell, 3);
    ASSERT_EQ(KIND_OF(cell), KIND_ARRAY);
    EXPECT_EQ(cell->pRefArray, record);
    EXPECT_EQ(record->m_sharingCount, 1);
    EXPECT_EQ(record->m_length, 2);
    EXPECT_EQ(cell->flags, 3u);
}

TEST(ObjectBase, MembersAreVisitedInTheMapsElementOrder) {
    ZVObjectBase* s = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    s->InternalGetZVVar(100006)->kind = KIND_NUMBER;
    s->InternalGetZVVar(100007)->kind = KIND_NUMBER;
    std::vector<int> order;
    for (int32_t i = 0; i < s->m_zvvarsMap->m_curSize; ++i)
        if (s->m_zvvarsMap->m_elements[i].hash != 0) order.push_back(s->m_zvvarsMap->m_elements[i].k);
    // Hash id + 1 in an 8-element map: 100007 lands at index 0, 100006 at 7.
    EXPECT_EQ(order, (std::vector<int>{100007, 100006}));
}

TEST(ObjectBase, ReadingThroughThePrototypeReturnsItsCell) {
    ZVObjectBase* proto = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    ZVObjectBase* s = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    s->m_pPrototype = proto;
    RValue* protoCell = proto->InternalGetZVVar(100020);
    protoCell->val = 4;
    protoCell->kind = KIND_NUMBER;
    EXPECT_EQ(s->InternalGetZVVarRef(100020), protoCell);
    EXPECT_EQ(s->InternalReadZVVar(100020), nullptr);
    RValue* own = s->InternalGetZVVarRefL(100020);
    EXPECT_NE(own, protoCell);
    EXPECT_EQ(KIND_OF(own), KIND_UNSET);  // a struct's new cell starts unset
    ZVObjectBase* store = ZVObjectBase::Alloc(4, KIND_UNDEFINED, OBJECT_KIND_STRUCT);
    EXPECT_EQ(KIND_OF(store->InternalGetZVVar(2)), KIND_UNDEFINED);
}

TEST(ObjectBase, AssignVarsCopiesEveryVariable) {
    ZVObjectBase* src = JS_NewStandardObject();
    src->Add("a", 1.0, 7);
    src->Add("b", "two", 5);
    ZVObjectBase* dst = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    dst->AssignVars(src, false);
    EXPECT_EQ(dst->FindValue("a")->val, 1.0);
    EXPECT_EQ(Text(*dst->FindValue("b")), "two");
    EXPECT_EQ(dst->FindValue("b")->flags, 5u);
}

int g_assertions = 0;
int CountAssertion(const char*, const char*, int) {
    ++g_assertions;
    return 0;
}

TEST(ObjectBase, WeakReferenceListsRefuseDuplicatesAndDetachByMovingTheLast) {
    ZVObjectBase* target = JS_NewStandardObject();
    auto* r1 = new CWeakRef();
    auto* r2 = new CWeakRef();
    auto* r3 = new CWeakRef();
    for (CWeakRef* r : {r1, r2, r3}) {
        r->SetReference(target);
        target->AddWeakReference(r);
    }
    g_pAssertHook = CountAssertion;
    target->AddWeakReference(r2);
    g_pAssertHook = nullptr;
    EXPECT_EQ(g_assertions, 1);
    EXPECT_EQ(target->m_numWeakRefs, 3u);
    target->DetachWeakReference(r1);
    ASSERT_EQ(target->m_numWeakRefs, 2u);
    EXPECT_EQ(target->m_pWeakRefs[0], r3);
    EXPECT_EQ(target->m_pWeakRefs[1], r2);
    target->DetachWeakReference(r1);  // absent: nothing happens
    EXPECT_EQ(target->m_numWeakRefs, 2u);
    target->PreFree();  // clears the references still listed
    EXPECT_EQ(target->m_numWeakRefs, 0u);
    EXPECT_EQ(target->m_pWeakRefs, nullptr);
    EXPECT_EQ(r2->GetReference(), nullptr);
    EXPECT_EQ(r3->GetReference(), nullptr);
    for (CWeakRef* r : {r1, r2, r3}) DeleteObject(r);
}

// A weak reference list that cannot grow takes no new reference and keeps the
// old ones. (It used to store the new one past its old block.)
TEST(ObjectBase, AWeakReferenceListThatCannotGrowTakesNoNewReference) {
    // The most that fit in a block of a megabyte with its header.
    constexpr uint32_t kListed = ((1u << 20) - 64) / sizeof(CWeakRef*);
    auto fake = [](uintptr_t n) { return reinterpret_cast<CWeakRef*>(n * 64); };
    ZVObjectBase target(0, 0);
    target.m_pWeakRefs = static_cast<CWeakRef**>(ZV_ALLOC(sizeof(CWeakRef*) * kListed));
    for (uint32_t i = 0; i < kListed; ++i) target.m_pWeakRefs[i] = fake(i + 1);
    target.m_numWeakRefs = kListed;
    CWeakRef** const listed = target.m_pWeakRefs;
    WhileRefusedAbove<kOneMegabyte>([&] { target.AddWeakReference(fake(kListed + 1)); });
    EXPECT_EQ(target.m_numWeakRefs, kListed);
    EXPECT_EQ(target.m_pWeakRefs, listed);
    EXPECT_EQ(target.m_pWeakRefs[kListed - 1], fake(kListed));
    // The fakes are not references to clear.
    MemoryManager::Free(target.m_pWeakRefs);
    target.m_pWeakRefs = nullptr;
    target.m_numWeakRefs = 0;
}

TEST(ObjectBase, AssignVarsOntoARecycledStructCopiesEveryVariable) {
    ZVObjectBase* src = JS_NewStandardObject();
    src->Add("a", 2.0, 7);
    ZVObjectBase* old = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    old->Add("gone", 1.0, 7);
    ZVObjectBase::Free(old, true);
    ZVObjectBase* dst = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    ASSERT_EQ(dst, old);  // parked with its emptied map
    g_assertions = 0;
    g_pAssertHook = CountAssertion;
    dst->AssignVars(src, false);
    g_pAssertHook = nullptr;
    EXPECT_EQ(g_assertions, 0);
    ASSERT_NE(dst->FindValue("a"), nullptr);
    EXPECT_EQ(dst->FindValue("a")->val, 2.0);
    EXPECT_EQ(dst->FindValue("gone"), nullptr);
}

}  // namespace
