// The instance record: defaults, the id table, object changes and activation.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tests/runtime/core/memory/RefusedGrowth.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tests/support/CollectedWorldTest.h"

namespace {

using Instances = WorldTest;

TEST_F(Instances, NewInstanceDefaults) {
    gamedata::ObjectRecord o = Obj("Thing");
    o.depth = 12;
    o.mask = 3;
    o.sprite = 2;
    o.solid = true;
    Load({o});
    CInstance inst(5.0f, 6.0f, 100009, 0, true);
    for (int t : inst.i_timer) EXPECT_EQ(t, -1);
    EXPECT_EQ(inst.i_gravitydir, 270.0f);
    EXPECT_EQ(inst.i_imageblend, 0xFFFFFFu);
    EXPECT_EQ(inst.i_imagealpha, 1.0f);
    EXPECT_EQ(inst.i_imagescalex, 1.0f);
    EXPECT_EQ(inst.i_imagespeed, 1.0f);
    EXPECT_EQ(inst.i_depth, 12.0f);
    EXPECT_EQ(inst.i_maskindex, 3);
    EXPECT_EQ(inst.i_spriteindex, 2);
    EXPECT_EQ(inst.i_xstart, 5.0f);
    EXPECT_EQ(inst.i_yprevious, 6.0f);
    EXPECT_EQ(inst.i_mouseover, 2);
    EXPECT_TRUE(inst.m_InstFlags & INSTANCE_DRAWN_BY_SEQUENCE);
    EXPECT_TRUE(inst.m_InstFlags & INSTANCE_SOLID);
    EXPECT_TRUE(inst.m_InstFlags & INSTANCE_VISIBLE);
    EXPECT_TRUE(inst.m_InstFlags & INSTANCE_PLAIN_DRAW);
    EXPECT_EQ(inst.m_kind, OBJECT_KIND_INSTANCE);
    ASSERT_NE(inst.m_pPrototype, nullptr);
    EXPECT_STREQ(inst.m_pPrototype->m_className, "[[Instance]]");
    CInstance none(0, 0, 100010, -1, true);
    EXPECT_EQ(none.i_objectindex, 0);
    EXPECT_EQ(none.m_pObject, nullptr);
}

TEST_F(Instances, IdTableFindsTheFirstEnteredAndForgetsFreedInstances) {
    CInstance* a = new CInstance(100001, -1);
    CInstance* b = new CInstance(100001, -1);
    CInstance* far = new CInstance(100001 + 512, -1);  // same bucket
    EXPECT_EQ(CInstance::Find(100001), a);
    EXPECT_EQ(CInstance::Find(100001 + 512), far);
    EXPECT_EQ(CInstance::Find(-5), nullptr);
    delete a;
    EXPECT_EQ(CInstance::Find(100001), b);
    b->SetID(100050, true);
    EXPECT_EQ(CInstance::Find(100001), nullptr);
    EXPECT_EQ(CInstance::Find(100050), b);
    const int count = CInstance::ms_ID2Instance.Count();
    delete b;
    delete far;
    EXPECT_EQ(CInstance::ms_ID2Instance.Count(), count - 2);
}

TEST_F(Instances, IdTableGrowsAndKeepsTheOrderOfEntriesOfOneId) {
    // Far more entries than the first buckets, with every id twice: the
    // doublings must keep each id's first entry first and lose nothing.
    CInstanceIDMap map;
    constexpr int kIds = 20000;
    // Only the addresses are used: the table never reads an instance.
    auto fake = [](int n) { return reinterpret_cast<CInstance*>(uintptr_t(16) * uintptr_t(n + 1)); };
    for (int n = 0; n < kIds; ++n) map.Insert(100000 + n, fake(n));
    for (int n = 0; n < kIds; ++n) map.Insert(100000 + n, fake(kIds + n));
    EXPECT_EQ(map.Count(), 2 * kIds);
    for (int n : {0, 1, 511, 512, 4097, kIds - 1}) EXPECT_EQ(map.Find(100000 + n), fake(n)) << n;
    EXPECT_EQ(map.Find(100000 + kIds), nullptr);
    EXPECT_TRUE(map.Remove(100000 + 7, fake(7)));
    EXPECT_EQ(map.Find(100000 + 7), fake(kIds + 7));
    map.Delete(100000 + 7);
    EXPECT_EQ(map.Find(100000 + 7), nullptr);
    map.RemoveAll(fake(kIds + 9));
    EXPECT_EQ(map.Find(100000 + 9), fake(9));
    int seen = 0;
    map.ForEach([&](CInstance*) { ++seen; });
    EXPECT_EQ(seen, 2 * kIds - 3);
    EXPECT_EQ(map.Count(), seen);
}

TEST_F(Instances, PendingListMembershipSurvivesRemovalsAndResets) {
    std::vector<CInstance*> made;
    for (int n = 0; n < 6; ++n) made.push_back(new CInstance(100001 + n, -1));
    for (CInstance* i : made) InstanceList_Add(g_InstanceChangeDepth, g_InstanceChangeDepthCount, i);
    InstanceList_Add(g_InstanceChangeDepth, g_InstanceChangeDepthCount, made[4]);
    EXPECT_EQ(g_InstanceChangeDepthCount, 6);
    // Taking one from the middle moves the later ones forward: they must still
    // count as members (no second copy) and the taken one as gone.
    InstanceList_Remove(g_InstanceChangeDepth, g_InstanceChangeDepthCount, made[1]);
    for (CInstance* i : made) InstanceList_Add(g_InstanceChangeDepth, g_InstanceChangeDepthCount, i);
    ASSERT_EQ(g_InstanceChangeDepthCount, 6);
    const std::vector<CInstance*> order(g_InstanceChangeDepth, g_InstanceChangeDepth + 6);
    EXPECT_EQ(order, (std::vector<CInstance*>{made[0], made[2], made[3], made[4], made[5], made[1]}));
    EXPECT_TRUE(InstanceList_Contains(g_InstanceChangeDepth, g_InstanceChangeDepthCount, made[5]));
    // A list emptied by setting its count holds none of its old members.
    g_InstanceChangeDepthCount = 0;
    EXPECT_FALSE(InstanceList_Contains(g_InstanceChangeDepth, g_InstanceChangeDepthCount, made[0]));
    InstanceList_Add(g_InstanceChangeDepth, g_InstanceChangeDepthCount, made[3]);
    InstanceList_Add(g_InstanceChangeDepth, g_InstanceChangeDepthCount, made[0]);
    EXPECT_EQ(g_InstanceChangeDepthCount, 2);
    EXPECT_FALSE(InstanceList_Contains(g_InstanceChangeDepth, g_InstanceChangeDepthCount, made[2]));
    // The same instance in two lists is a member of each on its own.
    InstanceList_Add(g_InstanceActivateDeactive, g_InstanceActivateDeactiveCount, made[0]);
    InstanceList_Remove(g_InstanceChangeDepth, g_InstanceChangeDepthCount, made[0]);
    EXPECT_TRUE(InstanceList_Contains(g_InstanceActivateDeactive, g_InstanceActivateDeactiveCount, made[0]));
    EXPECT_EQ(g_InstanceChangeDepthCount, 1);
    for (CInstance* i : made) delete i;
    EXPECT_EQ(g_InstanceChangeDepthCount, 0);
    EXPECT_EQ(g_InstanceActivateDeactiveCount, 0);
}

TEST_F(Instances, ActivationListTallyFollowsFlagsAndDirectResets) {
    CInstance* a = new CInstance(100001, -1);
    CInstance* b = new CInstance(100002, -1);
    CInstance* c = new CInstance(100003, -1);
    a->Deactivate();  // only going to sleep: no look-up yields it
    EXPECT_EQ(InstanceList_ActivationsSeen(), 0);
    b->m_InstFlags |= INSTANCE_DEACTIVATED | INSTANCE_IN_DEACTIVATED_LIST;
    b->Activate();  // being woken
    EXPECT_EQ(InstanceList_ActivationsSeen(), 1);
    EXPECT_EQ(InstanceList_ActivationsWaking(), 1);
    a->m_InstFlags |= INSTANCE_IN_DEACTIVATED_LIST;  // a member's flags change
    EXPECT_EQ(InstanceList_ActivationsSeen(), 2);
    EXPECT_EQ(InstanceList_ActivationsWaking(), 2);
    c->m_InstFlags &= ~INSTANCE_DEACTIVATED;  // no member: nothing changes
    EXPECT_EQ(InstanceList_ActivationsSeen(), 2);
    InstanceList_Remove(g_InstanceActivateDeactive, g_InstanceActivateDeactiveCount, b);
    EXPECT_EQ(InstanceList_ActivationsSeen(), 1);
    // The step's end empties the list by its count.
    g_InstanceActivateDeactiveCount = 0;
    EXPECT_EQ(InstanceList_ActivationsSeen(), 0);
    EXPECT_EQ(InstanceList_ActivationsWaking(), 0);
    c->Deactivate();
    a->Activate();
    EXPECT_EQ(g_InstanceActivateDeactiveCount, 2);
    EXPECT_EQ(InstanceList_ActivationsSeen(), 1);  // a, being woken
    c->m_InstFlags &= ~INSTANCE_DEACTIVATED;
    EXPECT_EQ(InstanceList_ActivationsSeen(), 2);
    EXPECT_EQ(InstanceList_ActivationsWaking(), 1);  // c is seen; only a is being woken
    delete c;
    EXPECT_EQ(InstanceList_ActivationsSeen(), 1);
    delete a;
    delete b;
    EXPECT_EQ(InstanceList_ActivationsSeen(), 0);
}

TEST_F(Instances, ObjectChangeKeepsTheFirstOldObjectUntilRelinked) {
    Load({Obj("A"), Obj("B"), Obj("C")});
    CInstance* inst = new CInstance(100001, 0);
    inst->ChangeObjectIndex(1);
    inst->ChangeObjectIndex(2);
    EXPECT_EQ(inst->i_oldobject, Object_Data(0));
    EXPECT_EQ(g_InstanceChangeCount, 1);
    EXPECT_EQ(Object_Data(0)->m_OwnInstances.m_Count, 1);  // still listed under A
    inst->RelinkObjectTypes();
    EXPECT_EQ(Object_Data(0)->m_OwnInstances.m_Count, 0);
    EXPECT_EQ(Object_Data(2)->m_OwnInstances.m_Count, 1);
    delete inst;  // also leaves the pending list
    EXPECT_EQ(g_InstanceChangeCount, 0);
}

TEST_F(Instances, AssignCopiesStateVariablesAndTheWholeFlagWord) {
    Load({Obj("A"), Obj("B")});
    CInstance* source = new CInstance(100001, 1);
    source->SetPosition(12, 34);
    source->i_timer[5] = 9;
    source->m_InstFlags |= INSTANCE_DEACTIVATED | INSTANCE_SOLID;
    source->m_InstFlags &= ~INSTANCE_VISIBLE;
    source->GetPathData()->path_position = 1.5f;  // beyond the end: the copy holds 1
    source->GetPathData()->path_xorigin = 70;
    RValue* v = source->InternalGetZVVar(3);
    v->kind = KIND_NUMBER;
    v->val = 42;
    CInstance* copy = new CInstance(100002, 0);
    copy->Assign(source, true);
    EXPECT_EQ(copy->i_id, 100001);
    copy->i_id = 100002;  // the caller gives it its own id again
    EXPECT_EQ(copy->i_x, 12.0f);
    EXPECT_EQ(copy->i_timer[5], 9);
    EXPECT_EQ(copy->m_InstFlags & ~INSTANCE_BBOX_DIRTY, source->m_InstFlags & ~INSTANCE_BBOX_DIRTY);
    EXPECT_EQ(copy->m_pObject, Object_Data(1));
    EXPECT_EQ(Object_Data(0)->m_OwnInstances.m_Count, 0);  // left the object it was made with
    ASSERT_NE(copy->i_pathdata, nullptr);
    EXPECT_EQ(copy->i_pathdata->path_position, 1.0f);
    EXPECT_EQ(copy->i_pathdata->path_xorigin, 0.0f);
    // The user variables are the copy's own.
    ASSERT_NE(copy->m_zvvarsMap, nullptr);
    EXPECT_EQ(copy->InternalGetZVVar(3)->val, 42.0);
    copy->InternalGetZVVar(3)->val = 7;
    EXPECT_EQ(source->InternalGetZVVar(3)->val, 42.0);
    delete copy;
    delete source;
}

TEST_F(Instances, DeactivationGoesThroughThePendingSetOnce) {
    CInstance* inst = new CInstance(100001, -1);
    inst->Deactivate();
    inst->Deactivate();
    EXPECT_EQ(g_InstanceActivateDeactiveCount, 1);
    EXPECT_TRUE(inst->m_InstFlags & INSTANCE_DEACTIVATED);
    inst->m_InstFlags |= INSTANCE_IN_DEACTIVATED_LIST;
    g_InstanceActivateDeactiveCount = 0;
    inst->Deactivate();  // already in the deactivated list
    EXPECT_EQ(g_InstanceActivateDeactiveCount, 0);
    inst->Activate();
    EXPECT_EQ(g_InstanceActivateDeactiveCount, 1);
    EXPECT_FALSE(inst->m_InstFlags & INSTANCE_DEACTIVATED);
    delete inst;
    EXPECT_EQ(g_InstanceActivateDeactiveCount, 0);
}

}  // namespace

namespace {

TEST_F(Instances, DumpWritesFieldsThenSetVariables) {
    Sprite_Init();
    Sprite_AddEmpty("spr_unused");
    Sprite_AddEmpty("spr_ball");
    CInstance inst(2.5f, 0.0f, 100004, -1, true);
    inst.i_spriteindex = 1;
    inst.i_timer[11] = 7;
    RValue* v = inst.InternalGetZVVar(3);
    v->kind = KIND_NUMBER;
    v->val = 5;
    inst.InternalGetZVVar(4);  // made but never set: not shown
    TErrStreamConsole console;
    inst.Dump(&console);
    const std::string text = console.GetText();
    EXPECT_EQ(text.rfind("i_id                   = 100004\n", 0), 0u);
    EXPECT_NE(text.find("\ni_spriteindex          = 1(spr_ball)\n"), std::string::npos);
    EXPECT_NE(text.find("i_x                    = 2.500000\n"), std::string::npos);
    EXPECT_NE(text.find("i_timer[11]           = 7\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 5), " = 5\n");
    EXPECT_EQ(text.find(" = \n"), std::string::npos);
    Sprite_Init();
}

}  // namespace

namespace {

// A single-threaded collector whose global object (generation 4) holds the
// global container, as the binding makes them.
class CollectedInstances : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        global = MakeCollectedGlobal();
    }
    void TearDown() override {
        g_pGlobal = nullptr;
        g_pGCObjectContainer = nullptr;
        DoFullGC();
        g_fGarbageCollection = false;
        WorldTest::TearDown();
    }
    static bool Alive(const ZVObjectBase* obj, int32_t slot) { return g_slotObjects.Get(slot) == obj; }
    ZVObjectBase* global = nullptr;
};

TEST_F(CollectedInstances, ALiveInstanceKeepsItsSequenceInstance) {
    auto* inst = new CInstance(0, 0, 100001, -1, true);
    AddGlobalObject(inst);
    ZVObjectBase* owner = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    const int32_t slot = owner->m_slot;
    inst->i_sequenceinst = owner;
    DoFullGC();
    DoFullGC();
    EXPECT_TRUE(Alive(owner, slot));
    inst->i_sequenceinst = nullptr;
    DoFullGC();
    DoFullGC();
    EXPECT_FALSE(Alive(owner, slot));
    RemoveGlobalObject(inst);
    DoFullGC();
}

CInstance* Fake(uintptr_t n) { return reinterpret_cast<CInstance*>(n * 64); }

// A list that cannot grow takes no new entry and keeps its count and its old
// entries, and grows once memory is there. (Each used to take the new entry
// past the end of its old block.)
TEST_F(Instances, ListsThatCannotGrowTakeNoNewEntry) {
    const QuietErrors quiet;
    // A list of its caller's own, of 800 KB: its next growth doubles it past a megabyte.
    constexpr int kListed = 100000;
    auto** list = static_cast<CInstance**>(ZV_ALLOC(sizeof(CInstance*) * kListed));
    for (int i = 0; i < kListed; ++i) list[i] = Fake(uintptr_t(i) + 1);
    int count = kListed;
    CInstance** const listed = list;
    // A room's creation order just under a megabyte; it grows by 256 ids.
    constexpr int kOrdered = (1 << 20) / 4 - 64;
    CRoom room;
    for (int i = 0; i < kOrdered; ++i) room.AddToCreationOrderList(100000 + i, kOrdered);
    ASSERT_EQ(room.m_creationOrderCapacity, kOrdered);
    const int32_t* ordered = room.m_pCreationOrder;

    {
        const RefusedAbove<kOneMegabyte> refused;
        InstanceList_Add(list, count, Fake(kListed + 1));
        room.AddToCreationOrderList(1, kOrdered);
    }

    EXPECT_EQ(count, kListed);
    EXPECT_EQ(list, listed);
    EXPECT_EQ(list[kListed - 1], Fake(kListed));
    EXPECT_EQ(room.m_creationOrderCount, kOrdered);
    EXPECT_EQ(room.m_creationOrderCapacity, kOrdered);
    EXPECT_EQ(room.m_pCreationOrder, ordered);
    EXPECT_EQ(room.m_pCreationOrder[kOrdered - 1], 100000 + kOrdered - 1);

    InstanceList_Add(list, count, Fake(kListed + 1));
    room.AddToCreationOrderList(1, kOrdered);
    EXPECT_EQ(count, kListed + 1);
    EXPECT_EQ(list[kListed], Fake(kListed + 1));
    EXPECT_EQ(room.m_creationOrderCount, kOrdered + 1);
    EXPECT_EQ(room.m_pCreationOrder[kOrdered], 1);
    MemoryManager::Free(list);
}

}  // namespace
