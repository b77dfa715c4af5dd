// Container collector proxies: made by the first collectable value, gone at
// clear, never made for numbers and strings, and keeping what a container
// holds alive through collections until the container goes.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/data/Stream.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsPriority.h"
#include "runtime/data/containers/DsQueue.h"
#include "runtime/data/containers/DsStack.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/data/containers/DsText.h"
#include "tests/runtime/data/containers/ContainerTestSupport.h"
#include "tests/support/CollectedWorldTest.h"

using namespace containers_test;

namespace {

Value StructOf(ZVObjectBase* obj) {
    Value v;
    v.kind = KIND_STRUCT;
    v.pObj = obj;
    return v;
}

// A single-threaded collector with a global object of an old generation
// holding the global object container, as the runtime sets them up.
class ProxyCollection : public ::testing::Test {
protected:
    void SetUp() override {
        g_UseMultithreadedGC = g_TargetMultithreadedGC = false;
        global = MakeCollectedGlobal();
    }
    void TearDown() override {
        g_pGlobal = nullptr;
        g_pGCObjectContainer = nullptr;
        DoFullGC();
        g_fGarbageCollection = false;
    }
    static bool Alive(const ZVObjectBase* obj, int32_t slot) { return g_slotObjects.Get(slot) == obj; }
    ZVObjectBase* global = nullptr;
};

TEST_F(ProxyCollection, AStructHeldOnlyInAMapLivesUntilTheMapGoes) {
    ZVObjectBase* s = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    const int32_t slot = s->m_slot;
    const int index = CreateDsMap();
    {
        Value key = Str("held"), value = StructOf(s);
        GetDsMap(index)->Add(&key, &value);
        value.kind = KIND_UNDEFINED;  // a struct value owns nothing to release
    }
    DS_GCProxy* proxy = GetDsMap(index)->m_pProxy;
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_dsKind, 1);
    EXPECT_EQ(proxy->m_kind, OBJECT_KIND_CONTAINER);
    EXPECT_GE(proxy->m_slot, 0);
    DoFullGC();
    DoFullGC();
    ASSERT_TRUE(Alive(s, slot));

    DestroyDsMap(index, false);
    DoFullGC();
    DoFullGC();
    EXPECT_FALSE(Alive(s, slot));
}

TEST_F(ProxyCollection, GridAndPriorityCellsAreReachedToo) {
    ZVObjectBase* a = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    ZVObjectBase* b = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    const int32_t aSlot = a->m_slot, bSlot = b->m_slot;
    auto* grid = new CDS_Grid(3, 3);
    auto* prio = new CDS_Priority();
    {
        Value va = StructOf(a), vb = StructOf(b), n = Num(1);
        grid->Set(2, 2, &va);
        prio->Add(&n, &vb);  // the struct as a priority
        va.kind = vb.kind = KIND_UNDEFINED;
    }
    DoFullGC();
    DoFullGC();
    EXPECT_TRUE(Alive(a, aSlot));
    EXPECT_TRUE(Alive(b, bSlot));
    delete grid;
    delete prio;
    DoFullGC();
    DoFullGC();
    EXPECT_FALSE(Alive(a, aSlot));
    EXPECT_FALSE(Alive(b, bSlot));
}

// Puts a new container in a table; the slot it took.
template <typename T>
int Place(CDsTable<T>& table, T* container) {
    const int slot = table.Allocate();
    table.Set(slot, container);
    return slot;
}

TEST_F(ProxyCollection, TheIncrementalCyclesPassMarksWhatEveryTableHoldsAndNothingFurther) {
    ZVObjectBase* held[6];
    for (ZVObjectBase*& h : held) h = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    ZVObjectBase* further = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    {
        Value child = StructOf(further);
        COPY_RValue(held[0]->InternalGetZVVar(1), &child);
        child.kind = KIND_UNDEFINED;
    }
    ZVObjectBase* loose = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    Value v[6];
    for (int i = 0; i < 6; ++i) v[i] = StructOf(held[i]);
    const Value key = Str("k"), one = Num(1);
    const int map = CreateDsMap();
    GetDsMap(map)->Add(&key, &v[0]);
    const int list = CreateDsList();
    GetDsList(list)->Add(&v[1]);
    const int stack = Place(thestacks, new CDS_Stack());
    thestacks.Get(stack)->Push(&v[2]);
    const int queue = Place(thequeues, new CDS_Queue());
    thequeues.Get(queue)->Enqueue(&v[3]);
    const int prio = Place(theprio, new CDS_Priority());
    theprio.Get(prio)->Add(&one, &v[4]);
    const int grid = Place(thegrids, new CDS_Grid(2, 2));
    thegrids.Get(grid)->Set(1, 1, &v[5]);
    for (Value& x : v) x.kind = KIND_UNDEFINED;  // struct values own nothing to release

    ++ZVObjectBase::ms_currentCounter;
    DsTables_MarkOnlyChildren4GC(nullptr, 0);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(IsObjectMarked(held[i])) << "container kind " << i;
    EXPECT_FALSE(IsObjectMarked(further)) << "only what the containers hold themselves";
    EXPECT_FALSE(IsObjectMarked(loose));
    EXPECT_FALSE(IsObjectMarked(GetDsMap(map)->m_pProxy));

    DestroyDsMap(map, false);
    DestroyDsList(list);
    delete thestacks.Take(stack);
    delete thequeues.Take(queue);
    delete theprio.Take(prio);
    delete thegrids.Take(grid);
}

// What a stack pops or a queue dequeues leaves the container: the slot it
// was in is past the live range the collector marks, so a reference kept
// there would point at an array the collector frees once the taker drops it,
// and the next store into the slot (a push, a clear, a compaction) would
// release it a second time.
TEST_F(ProxyCollection, ATakenArrayIsHeldOnlyByTheTaker) {
    struct Case {
        const char* name;
        std::function<void(const Value&)> put;
        std::function<void(Value&)> take;
        std::function<void(const Value&)> putAgain;
        std::function<void()> clear;
    };
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_Priority prio;
    const Value one = Num(1);
    const Case cases[] = {
        {"stack", [&](const Value& v) { stack.Push(&v); }, [&](Value& out) { ASSERT_TRUE(stack.Pop(&out)); },
         [&](const Value& v) { stack.Push(&v); }, [&] { stack.Clear(); }},
        {"queue", [&](const Value& v) { queue.Enqueue(&v); }, [&](Value& out) { ASSERT_TRUE(queue.Dequeue(&out)); },
         [&](const Value& v) { queue.Enqueue(&v); }, [&] { queue.Clear(); }},
        {"priority", [&](const Value& v) { prio.Add(&v, &one); }, [&](Value& out) { prio.DeleteMin(&out); },
         [&](const Value& v) { prio.Add(&v, &one); }, [&] { prio.Clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefDynamicArrayOfRValue* taken = nullptr;
        {
            Value a = Arr({1, 2});
            taken = a.pRefArray;
            c.put(a);
        }
        const ZVObjectBase* holder = taken->m_holder;
        const int32_t takenSlot = holder->m_slot;
        Value out;
        c.take(out);
        ASSERT_EQ(out.pRefArray, taken);
        EXPECT_EQ(taken->m_sharingCount, 1) << "the container still shares what it handed out";
        out = Num(0);
        DoFullGC();
        DoFullGC();
        EXPECT_NE(g_slotObjects.Get(takenSlot), holder) << "the dropped array is collected";
        // A new array in the spent slot, and the container cleared: what was
        // taken is not released again (the checked build sees any reuse).
        Value fresh = Arr({3});
        c.putAgain(fresh);
        c.clear();
        EXPECT_EQ(fresh.pRefArray->m_sharingCount, 1);
    }
}

// A queue text carries a record for every storage slot, the spent ones
// before the head included; an array there would be held where the
// collector never looks.
TEST_F(ProxyCollection, AQueueTextKeepsNothingInItsSpentSlots) {
    std::string text;
    {
        CStream s(0);
        s.WriteInteger(203);
        s.WriteInteger(2);  // tail
        s.WriteInteger(1);  // head
        s.WriteInteger(2);  // capacity
        const Value spent = Arr({5}), live = Num(7);
        WriteValue(&s, &spent);
        WriteValue(&s, &live);
        text = Take(DsEncodeText(&s));
    }
    CDS_Queue queue;
    ASSERT_TRUE(queue.ReadFromString(text.c_str()));
    EXPECT_EQ(queue.Size(), 1);
    EXPECT_EQ(queue.Head()->val, 7);
    EXPECT_EQ(queue.m_pItems[0].kind, KIND_NUMBER);
    EXPECT_EQ(queue.m_pProxy, nullptr) << "only the live slots count";
    DoFullGC();
    DoFullGC();
    queue.Clear();
}

TEST_F(ProxyCollection, ClearedListHasNoProxyUntilTheNextStruct) {
    CDS_List list;
    Value arr = Arr({1, 2});
    list.Add(&arr);
    ASSERT_NE(list.m_pProxy, nullptr);
    list.Clear();
    EXPECT_EQ(list.m_pProxy, nullptr);
    ZVObjectBase* s = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    Value v = StructOf(s);
    list.Add(&v);
    v.kind = KIND_UNDEFINED;
    ASSERT_NE(list.m_pProxy, nullptr);
    EXPECT_EQ(list.m_pProxy->m_dsKind, 2);
}

TEST(Proxy, NumbersAndStringsNeverMakeOne) {
    const Value n = Num(1), s = Str("s");
    CDS_List list;
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_Priority prio;
    CDS_Grid grid(2, 2);
    CDS_Map map;
    list.Add(&n);
    list.Add(&s);
    stack.Push(&s);
    queue.Enqueue(&s);
    prio.Add(&s, &n);
    prio.Change(&s, &s);
    grid.Set(1, 1, &s);
    grid.Clear(&n);
    grid.Region_Operation(2, 0, 0, 1, 1, &n);
    map.Add(&s, &n);
    EXPECT_EQ(list.m_pProxy, nullptr);
    EXPECT_EQ(stack.m_pProxy, nullptr);
    EXPECT_EQ(queue.m_pProxy, nullptr);
    EXPECT_EQ(prio.m_pProxy, nullptr);
    EXPECT_EQ(grid.m_pProxy, nullptr);
    EXPECT_EQ(map.m_pProxy, nullptr);
}

}  // namespace
