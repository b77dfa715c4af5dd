// Objects from "OBJT": parents, inherited and expanded events, the registry,
// the per-event object lists and damaged chunks; the instance lists.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/DataFileView.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"
#include "tests/runtime/core/memory/RefusedGrowth.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

using gamedata::ObjectEvent;
using Objects = WorldTest;

TEST_F(Objects, GrandchildInheritsTheNearestStepEvent) {
    Load({Obj("P", -1, {{3, 0, kCodeRecord}}), Obj("C", 0, {{3, 0, kCodeRecord2}}), Obj("G", 1)});
    CEvent* g = Object_Data(2)->GetEventRecursive(3, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g, Object_Data(1)->GetEventRecursive(3, 0));
    EXPECT_EQ(g->m_OwnerObjectID, 1);
    EXPECT_EQ(Object_Data(2)->GetEventDirect(3, 0), nullptr);
    EXPECT_EQ(Object_Data(1)->GetEventDirect(3, 0), g);
    EXPECT_EQ(Object_Data(2)->m_pParent, Object_Data(1));
    EXPECT_EQ(g_ObjectNumber, 4);
    EXPECT_EQ(g_DummyObjectIndex, 3);
    EXPECT_STREQ(Object_Name(3), "__ZVInternalObject__3");
    EXPECT_EQ(Object_Find("C"), 1);
    EXPECT_EQ(Object_Find("c"), -1);
    std::vector<int> listed;
    Object_List(listed);
    EXPECT_EQ(listed.size(), 3u);  // the internal object is left out
}

TEST_F(Objects, CollisionEventsReachDescendantsUnlessOverridden) {
    // 0 A, 1 P, 2 C1 (child of P), 3 C2 (child of P), 4 D (child of C1).
    Load({Obj("A", -1, {{4, 1, kCodeRecord}}), Obj("P"), Obj("C1", 1), Obj("C2", 1), Obj("D", 2)});
    CObjectKT* a = Object_Data(0);
    CEvent* vsP = a->GetEventRecursive(4, 1);
    ASSERT_NE(vsP, nullptr);
    for (int target : {2, 3, 4}) EXPECT_EQ(a->GetEventRecursive(4, target), vsP) << target;
    EXPECT_EQ(a->GetEventRecursive(4, 0), nullptr);

    Load(
        {Obj("A", -1, {{4, 1, kCodeRecord}, {4, 2, kCodeRecord2}}), Obj("P"), Obj("C1", 1), Obj("C2", 1), Obj("D", 2)});
    a = Object_Data(0);
    CEvent* vsC1 = a->GetEventRecursive(4, 2);
    ASSERT_NE(vsC1, a->GetEventRecursive(4, 1));
    EXPECT_EQ(a->GetEventRecursive(4, 4), vsC1);  // D uses A's own event for C1
    EXPECT_EQ(a->GetEventRecursive(4, 3), a->GetEventRecursive(4, 1));
    // Both sides of a collision event take part in collisions.
    EXPECT_TRUE(Object_Data(0)->m_Flags & OBJECT_COLLISION);
    EXPECT_TRUE(Object_Data(2)->m_Flags & OBJECT_COLLISION);
}

TEST_F(Objects, ChildOfACollidingObjectInheritsItsExpandedEvents) {
    Load({Obj("A", -1, {{4, 1, kCodeRecord}}), Obj("P"), Obj("C1", 1), Obj("B", 0)});
    EXPECT_EQ(Object_Data(3)->GetEventRecursive(4, 2), Object_Data(0)->GetEventRecursive(4, 1));
}

TEST_F(Objects, ParentsThatNameNoObjectAreIgnored) {
    Load({Obj("A", 100000), Obj("B", 7), Obj("C", 1)});
    EXPECT_EQ(Object_Data(0)->m_pParent, nullptr);
    EXPECT_EQ(Object_Data(1)->m_pParent, nullptr);
    EXPECT_EQ(Object_Data(2)->m_pParent, Object_Data(1));
}

TEST_F(Objects, ParentLoopsEndWithoutHanging) {
    Load({Obj("A", 1, {{3, 0, kCodeRecord}}), Obj("B", 0, {{4, 0, kCodeRecord}})});
    EXPECT_NE(Object_Data(0)->GetEventRecursive(3, 0), nullptr);
    EXPECT_NE(Object_Data(1)->GetEventRecursive(3, 0), nullptr);
}

TEST_F(Objects, RecordFieldsAndOlderPhysicsDefaults) {
    gamedata::ObjectRecord r = Obj("Solid");
    r.solid = true;
    r.visible = false;
    r.persistent = true;
    r.depth = -20;
    r.sprite = 4;
    r.mask = 5;
    r.usesPhysics = true;
    r.friction = 0.9f;
    r.points = {{1, 2}, {3, 4}};
    Load({r}, {}, 8);
    CObjectKT* o = Object_Data(0);
    EXPECT_EQ(o->m_Flags & (OBJECT_SOLID | OBJECT_VISIBLE | OBJECT_PERSISTENT | OBJECT_IN_TREES),
              OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_IN_TREES);
    EXPECT_EQ(o->m_Depth, -20);
    EXPECT_EQ(o->m_SpriteIndex, 4);
    EXPECT_EQ(o->m_MaskIndex, 5);
    EXPECT_TRUE(o->m_UsesPhysics);
    EXPECT_FLOAT_EQ(o->m_PhysicsFriction, 0.2f);  // before version 9 friction is fixed
    EXPECT_TRUE(o->m_Awake);
    EXPECT_EQ(o->m_PhysicsShapePointCount, 2);
    EXPECT_FLOAT_EQ(o->m_PhysicsShapePoints[3], 4.0f);
}

TEST_F(Objects, PerEventListsAreAscendingAndFollowTheRules) {
    Load({Obj("Child", 2), Obj("NoCode", -1, {{3, 0, -1}, {2, 3, -1}}), Obj("Parent", -1, {{3, 0, kCodeRecord}}),
          Obj("Draw", -1, {{8, 78, kCodeRecord}, {8, 77, kCodeRecord}}), Obj("Keys", -1, {{9, 200, kCodeRecord}})});
    ASSERT_EQ(obj_numb_event[3][0], 2);
    EXPECT_EQ(obj_has_event[3][0].m_pObjects[0], 0);  // inherited
    EXPECT_EQ(obj_has_event[3][0].m_pObjects[1], 2);
    ASSERT_EQ(obj_numb_event[2][3], 1);  // an alarm without code is listed
    EXPECT_EQ(obj_has_event[2][3].m_pObjects[0], 1);
    EXPECT_EQ(obj_numb_event[8][77], 1);
    EXPECT_EQ(obj_numb_event[8][78], 0);   // draw lists end at 77
    EXPECT_EQ(obj_numb_event[9][200], 1);  // key codes above 128 are listed
}

// Every list as object indices, kind by kind and number by number.
std::vector<std::vector<int>> AllLists() {
    std::vector<std::vector<int>> lists;
    for (int t = 0; t < 15; ++t)
        for (int n = 0; n < 256; ++n)
            lists.emplace_back(obj_has_event[t][n].m_pObjects, obj_has_event[t][n].m_pObjects + obj_numb_event[t][n]);
    return lists;
}

TEST_F(Objects, TheListsOfTheLoadMatchThoseMadeKindByKind) {
    // Nine objects whose events, own and inherited, land in lists long enough
    // to grow more than once, at the edges of each kind's numbers.
    std::vector<gamedata::ObjectRecord> objs;
    objs.push_back(Obj("base", -1, {{3, 16, kCodeRecord}, {3, 17, kCodeRecord}, {2, 12, -1}, {2, 13, -1}}));
    for (int i = 1; i < 9; ++i) {
        std::vector<ObjectEvent> events = {{0, 0, kCodeRecord}, {9, 255, kCodeRecord}, {8, 77, kCodeRecord2}};
        if (i % 2) events.push_back({6, 128, kCodeRecord});
        if (i % 3) events.push_back({14, 0, kCodeRecord2});
        if (i == 4) events.push_back({3, 16, -1});  // overrides the parent's with no code
        objs.push_back(Obj("o" + std::to_string(i), i % 2 ? 0 : -1, events));
    }
    Load(objs);
    const std::vector<std::vector<int>> loaded = AllLists();
    ASSERT_EQ(obj_numb_event[0][0], 8);
    for (const auto& [type, last] : {std::pair{0, 0},
                                     {1, 0},
                                     {2, 12},
                                     {3, 16},
                                     {5, 255},
                                     {6, 128},
                                     {7, 128},
                                     {8, 77},
                                     {9, 255},
                                     {10, 255},
                                     {13, 128},
                                     {14, 0}})
        CreateList(type, last);
    EXPECT_EQ(AllLists(), loaded);
}

TEST_F(Objects, CollisionPairsOnlyInPairsMode) {
    // Objects 3 and 7 joined by an event of 7 against 3.
    std::vector<gamedata::ObjectRecord> objs;
    for (int i = 0; i < 8; ++i) objs.push_back(Obj("o" + std::to_string(i)));
    objs[7].events = {{4, 3, kCodeRecord}};
    const uint64_t saved = g_FunctionClassifications;
    g_FunctionClassifications = 0;
    Load(objs);
    EXPECT_TRUE(g_col_pairs.empty());
    EXPECT_TRUE(Object_Data(3)->m_Flags & OBJECT_COLLISION);
    g_FunctionClassifications = 1ull << 57;
    Load(objs);
    EXPECT_EQ(g_col_pairs.count((uint64_t(7) << 32) | 3u), 1u);
    g_FunctionClassifications = saved;
}

TEST_F(Objects, DamagedChunksAreRefused) {
    Load({Obj("A", -1, {{3, 0, kCodeRecord}})});
    const auto objt = FindChunk(m_file, "OBJT");
    struct Case {
        const char* what;
        uint32_t word;  // word of the chunk to overwrite
        uint32_t value;
    };
    const uint32_t past = uint32_t(m_file.size()) + 16;
    for (const Case& c : {Case{"count past the chunk", 0, 0x10000000u}, Case{"record past the file", 1, past},
                          Case{"record at the file's end", 1, uint32_t(m_file.size()) - 8}}) {
        std::vector<uint8_t> damaged = m_file;
        std::memcpy(damaged.data() + objt.first + 4 * c.word, &c.value, 4);
        g_pWADBaseAddress = damaged.data();
        g_pWADEndAddress = damaged.data() + damaged.size();
        Object_Init();
        EXPECT_THROW(Object_Load(damaged.data() + objt.first, objt.second, damaged.data()), DataFileError) << c.what;
    }
    // An event list offset inside the record that points outside the file.
    std::vector<uint8_t> damaged = m_file;
    uint32_t record;
    std::memcpy(&record, damaged.data() + objt.first + 4, 4);
    const uint32_t eventTable = record + 84;
    std::memcpy(damaged.data() + eventTable + 4 * 4, &past, 4);  // the Step list (type 3)
    g_pWADBaseAddress = damaged.data();
    g_pWADEndAddress = damaged.data() + damaged.size();
    Object_Init();
    EXPECT_THROW(Object_Load(damaged.data() + objt.first, objt.second, damaged.data()), DataFileError);
}

TEST_F(Objects, DescentCountsAncestorsButNotTheObjectItself) {
    Load({Obj("P"), Obj("C", 0), Obj("G", 1), Obj("Other")});
    const CObjectKT* g = Object_Data(2);
    EXPECT_FALSE(g->IsDecendentOf(2));
    EXPECT_TRUE(g->IsDecendentOf(1));
    EXPECT_TRUE(g->IsDecendentOf(0));
    EXPECT_FALSE(g->IsDecendentOf(3));
    EXPECT_FALSE(Object_Data(0)->IsDecendentOf(0));
}

TEST_F(Objects, InstanceListsFollowTheParentChain) {
    Load({Obj("P"), Obj("C", 0)});
    CInstance* c = new CInstance(100001, 1);
    CInstance* p = new CInstance(100002, 0);
    EXPECT_EQ(Object_Data(1)->m_OwnInstances.m_Count, 1);
    EXPECT_EQ(Object_Data(0)->m_OwnInstances.m_Count, 1);
    EXPECT_EQ(Object_Data(0)->m_Instances.m_Count, 2);
    EXPECT_EQ(Object_Data(1)->m_Instances.m_Count, 1);
    delete c;
    EXPECT_EQ(Object_Data(0)->m_Instances.m_Count, 1);
    EXPECT_EQ(Object_Data(1)->m_Instances.m_Count, 0);
    delete p;
    EXPECT_EQ(Object_Data(0)->m_Instances.m_pFirst, nullptr);
}

// An event list that cannot grow lists no more objects and keeps those it
// has. (It used to take its new capacity over the old block and store past it.)
TEST_F(Objects, AnEventListThatCannotGrowListsNoMoreObjects) {
    constexpr int kObjects = 17000;  // 68 KB of indices
    std::vector<gamedata::ObjectRecord> records;
    for (int i = 0; i < kObjects; ++i) records.push_back(Obj("O" + std::to_string(i), -1, {{2, 0, -1}}));
    Load(records);
    // Made again from nothing, growing a few entries at a time.
    SObjectEventList& list = obj_has_event[2][0];
    MemoryManager::Free(list.m_pObjects);
    list = SObjectEventList{};
    {
        const QuietlyRefusedAbove<kSixtyFourKilobytes> refused;
        CreateList(2, 0);
    }
    const int32_t listed = obj_numb_event[2][0];
    EXPECT_GT(listed, 0);
    EXPECT_LE(listed, list.m_capacity);
    EXPECT_LT(size_t(list.m_capacity), (size_t(1) << 16) / sizeof(int32_t)) << "no more than a 64 KB list holds";
    bool ascending = true;
    for (int32_t i = 0; i < listed; ++i) ascending = ascending && list.m_pObjects[i] == i;
    EXPECT_TRUE(ascending);
}

}  // namespace

namespace {

// The object of an index as the registry's buckets hold it: the newest
// object added under the index and still there.
CObjectKT* InBuckets(int index) {
    CObjectKT* found = nullptr;
    Object_ForEach([&](CObjectKT* o) {
        if (!found && o->m_ID == index) found = o;
    });
    return found;
}

// The look-up by index must give the buckets' answer after every change of
// the registry: an index added twice (the newer wins, and the older is found
// again once the newer goes), one deleted, a fresh registry, and indices
// outside those kept by index.
TEST_F(Objects, TheLookUpByIndexFollowsEveryChangeOfTheRegistry) {
    constexpr int kFar = CObjectRegistry::kDenseIndices + 5;
    const int indices[] = {0, 1, 2, 3, 7, 600, -3, kFar};
    struct Step {
        const char* change;
        void (*apply)();
    };
    const Step steps[] = {
        {"an object added past the loaded ones", [] { Object_Add(new CObjectKT(7, "Q")); }},
        {"a second object under a loaded index", [] { Object_Add(new CObjectKT(1, "C2")); }},
        {"the newer of the two deleted", [] { Object_Delete(1); }},
        {"the older deleted too", [] { Object_Delete(1); }},
        {"an index sharing a bucket with a loaded one", [] { Object_Add(new CObjectKT(512 + 88, "B")); }},
        {"a negative index", [] { Object_Add(new CObjectKT(-3, "N")); }},
        {"an index past those kept by index", [] { Object_Add(new CObjectKT(kFar, "F")); }},
        {"the negative and the far ones deleted",
         [] {
             Object_Delete(-3);
             Object_Delete(kFar);
         }},
        {"a fresh registry", [] { Object_Init(); }},
        {"an object added to the fresh registry", [] { Object_Add(new CObjectKT(2, "R")); }},
    };
    Load({Obj("P"), Obj("C", 0), Obj("D")});
    for (const Step& step : steps) {
        step.apply();
        for (int index : indices) EXPECT_EQ(Object_Data(index), InBuckets(index)) << step.change << ", index " << index;
    }
}

TEST_F(Objects, DeletingAnObjectTakesItsEventsFromItsDescendants) {
    Load({Obj("P", -1, {{3, 0, kCodeRecord}, {7, 10, kCodeRecord}}), Obj("C", 0, {{7, 10, kCodeRecord2}})});
    EXPECT_TRUE(Object_Delete(0));
    EXPECT_FALSE(Object_Exists(0));
    CObjectKT* c = Object_Data(1);
    EXPECT_EQ(c->m_pParent, nullptr);
    EXPECT_EQ(c->GetEventRecursive(3, 0), nullptr);
    ASSERT_NE(c->GetEventRecursive(7, 10), nullptr);  // its own event stays
    EXPECT_EQ(c->GetEventRecursive(7, 10)->m_OwnerObjectID, 1);
    EXPECT_TRUE(Object_Delete(0));  // nothing left to delete
}

TEST_F(Objects, ClearingParentEventsKeepsOnlyOwnEventsAndADeletedChildLeavesItsParent) {
    // Many inherited events, so that deleting them moves the map's elements.
    std::vector<ObjectEvent> parents;
    for (int n = 0; n < 16; ++n) parents.push_back({7, 10 + n, kCodeRecord});
    Load({Obj("P", -1, parents), Obj("C", 0, {{7, 12, kCodeRecord2}, {3, 0, kCodeRecord2}}), Obj("D", 0)});
    CObjectKT* c = Object_Data(1);
    ASSERT_NE(c->GetEventRecursive(7, 20), nullptr);
    c->ClearParentEvents();
    EXPECT_EQ(c->m_eventsMap->GetCount(), 2);
    EXPECT_EQ(c->GetEventDirect(7, 12), c->GetEventRecursive(7, 12));
    EXPECT_NE(c->GetEventDirect(3, 0), nullptr);
    for (int n = 0; n < 16; ++n) {
        if (n != 2) {
            EXPECT_EQ(c->GetEventRecursive(7, 10 + n), nullptr) << n;
        }
    }
    EXPECT_EQ(Object_Data(0)->m_childrenMap->GetCount(), 2);
    EXPECT_TRUE(Object_Delete(2));
    EXPECT_EQ(Object_Data(0)->m_childrenMap->GetCount(), 1);
    EXPECT_EQ(Object_Data(0)->m_childrenMap->Find(2), nullptr);
    ASSERT_NE(Object_Data(0)->m_childrenMap->Find(1), nullptr);
}

// The draw walks' answer to "has it this Draw event" is kept per object:
// after each way the event map changes, it must give the map's answer.
TEST_F(Objects, TheKeptDrawEventAnswerFollowsEveryChangeOfTheEvents) {
    constexpr int kBegin = 72, kEnd = 73;
    struct Case {
        const char* change;
        bool parentHasBegin;  // P (0) has Draw Begin, which C (1) inherits
        int object;           // whose answer is read before and after the change
        void (*apply)();
        bool after;  // whether it has Draw Begin afterwards
    };
    const Case cases[] = {
        {"an own event added", false, 0, [] { Object_Data(0)->AddEvent(EVENT_DRAW, kBegin, new CEvent()); }, true},
        {"a parent's event copied", false, 1,
         [] {
             Object_Data(0)->AddEvent(EVENT_DRAW, kBegin, new CEvent());
             Object_Data(1)->CopyParentEvents();
         },
         true},
        {"the inherited events cleared", true, 1, [] { Object_Data(1)->ClearParentEvents(); }, false},
        {"the parent deleted", true, 1, [] { Object_Delete(0); }, false},
        {"the parent's event forgotten", true, 1,
         [] { Object_Data(1)->ForgetEvents({Object_Data(0)->GetEventRecursive(EVENT_DRAW, kBegin)}); }, false},
        {"the object cleared", true, 0, [] { Object_Data(0)->Clear(); }, false},
    };
    for (const Case& c : cases) {
        std::vector<ObjectEvent> parentEvents{{EVENT_DRAW, kEnd, kCodeRecord}};
        if (c.parentHasBegin) parentEvents.push_back({EVENT_DRAW, kBegin, kCodeRecord});
        Load({Obj("P", -1, parentEvents), Obj("C", 0)});
        EXPECT_EQ(Object_Data(c.object)->HasEventRecursive(EVENT_DRAW, kBegin), !c.after) << c.change;
        c.apply();
        const CObjectKT* obj = Object_Data(c.object);
        ASSERT_NE(obj, nullptr) << c.change;
        EXPECT_EQ(obj->HasEventRecursive(EVENT_DRAW, kBegin), c.after) << c.change;
        for (int n : {-1, 0, kBegin, kEnd, 255, 256, 300})
            EXPECT_EQ(obj->HasEventRecursive(EVENT_DRAW, n), obj->GetEventRecursive(EVENT_DRAW, n) != nullptr)
                << c.change << ", number " << n;
    }
}

// The map's own answer for (type, number), which the kept answers of
// GetEventRecursive must always give.
CEvent* InMap(const CObjectKT* obj, int type, int number) {
    CEvent* e = nullptr;
    return obj->m_eventsMap->Find(EventKey(type, number), e) ? e : nullptr;
}

// Every look-up is answered from the object's kept answers once asked, so
// each way the event map changes must leave none of them stale: a kept
// miss for an event that now exists, a kept event that was replaced, freed
// or is no longer inherited; nor answer for one key with another's. The keys
// asked include two that share a place among the kept answers (Step 0 and
// Step 16) and a negative number.
TEST_F(Objects, TheKeptEventLookUpsFollowEveryChangeOfTheEvents) {
    struct Key {
        int type, number;
    };
    const Key keys[] = {{EVENT_STEP, 16},     {EVENT_STEP, 0},     {EVENT_STEP, 1},   {EVENT_DRAW, 0},
                        {EVENT_DRAW, 64},     {EVENT_DRAW, 72},    {EVENT_OTHER, 10}, {EVENT_OTHER, -1},
                        {EVENT_COLLISION, 2}, {EVENT_COLLISION, 4}};
    struct Case {
        const char* change;
        int object;  // whose look-ups are made before and after
        void (*apply)();
    };
    const Case cases[] = {
        {"an own event added where a miss was kept", 1, [] { Object_Data(1)->AddEvent(EVENT_DRAW, 0, new CEvent(1)); }},
        {"an own event replaced", 0, [] { Object_Data(0)->AddEvent(EVENT_STEP, 0, new CEvent(0)); }},
        {"an event added at the place another key holds", 0,
         [] { Object_Data(0)->AddEvent(EVENT_STEP, 16, new CEvent(0)); }},
        {"a parent's new event copied", 1,
         [] {
             Object_Data(0)->AddEvent(EVENT_DRAW, 64, new CEvent(0));
             Object_Data(1)->CopyParentEvents();
         }},
        {"the inherited events cleared", 1, [] { Object_Data(1)->ClearParentEvents(); }},
        {"the parent deleted", 1, [] { Object_Delete(0); }},
        {"the parent's event forgotten", 1,
         [] { Object_Data(1)->ForgetEvents({Object_Data(0)->GetEventRecursive(EVENT_STEP, 0)}); }},
        {"the object cleared", 0, [] { Object_Data(0)->Clear(); }},
        {"collision events expanded to a new child of the target", 0,
         [] {
             Object_Add(new CObjectKT(4, "V", Object_Data(3)));
             Object_Data(0)->m_Flags &= ~uint32_t(OBJECT_EXPANDED);
             Object_Data(0)->ExpandCollisionEvents();
         }},
    };
    for (const Case& c : cases) {
        // P (0) has Step 0, Draw Begin, User 0 and a collision with T (3),
        // which C (1) inherits; C has Step 1; T's child U (2) makes P's
        // collision event expand to it.
        Load({Obj("P", -1,
                  {{EVENT_STEP, 0, kCodeRecord},
                   {EVENT_DRAW, 72, kCodeRecord},
                   {EVENT_OTHER, 10, kCodeRecord},
                   {EVENT_COLLISION, 3, kCodeRecord}}),
              Obj("C", 0, {{EVENT_STEP, 1, kCodeRecord2}}), Obj("U", 3), Obj("T", -1)});
        std::vector<CEvent*> before;
        for (const Key& k : keys) {
            const CObjectKT* obj = Object_Data(c.object);
            before.push_back(obj->GetEventRecursive(k.type, k.number));
            EXPECT_EQ(before.back(), InMap(obj, k.type, k.number)) << c.change;
        }
        c.apply();
        const CObjectKT* obj = Object_Data(c.object);
        ASSERT_NE(obj, nullptr) << c.change;
        // Asked in the other order, so that of the two keys sharing a place
        // the one kept last (Step 0) is asked first.
        std::vector<CEvent*> after;
        for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) {
            after.insert(after.begin(), obj->GetEventRecursive(k->type, k->number));
            EXPECT_EQ(after.front(), InMap(obj, k->type, k->number))
                << c.change << ", event " << k->type << "/" << k->number;
        }
        EXPECT_NE(before, after) << c.change << " changed no answer";
    }
}

}  // namespace

namespace {

// The list's instances from the front, checked against the walk from the back.
std::vector<const CInstance*> Walk(const SInstanceList& list) {
    std::vector<const CInstance*> forward, backward;
    for (const SInstanceListNode* n = list.m_pFirst; n; n = n->m_pNext) forward.push_back(n->m_pInstance);
    for (const SInstanceListNode* n = list.m_pLast; n; n = n->m_pPrev)
        backward.insert(backward.begin(), n->m_pInstance);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(int(forward.size()), list.m_Count);
    return forward;
}

TEST_F(Objects, InstanceListRemovalFromAnyPlaceKeepsTheOthersInOrder) {
    // Instances of no object, so that only this list holds them.
    std::vector<std::unique_ptr<CInstance>> owned;
    std::vector<CInstance*> all;
    for (int n = 0; n < 5; ++n) {
        owned.push_back(std::make_unique<CInstance>(0.0f, 0.0f, 100001 + n, -1, false));
        all.push_back(owned.back().get());
    }
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}, {1, 3, 0, 2, 4}};
    for (const std::vector<int>& order : orders) {
        SInstanceList list;
        for (CInstance* i : all) list.Append(i);
        std::vector<const CInstance*> left(all.begin(), all.end());
        for (int k : order) {
            EXPECT_TRUE(list.Remove(all[k]));
            EXPECT_FALSE(list.Remove(all[k]));  // gone
            left.erase(std::find(left.begin(), left.end(), all[k]));
            EXPECT_EQ(Walk(list), left);
        }
        EXPECT_EQ(list.m_pFirst, nullptr);
        EXPECT_EQ(list.m_pLast, nullptr);
        EXPECT_EQ(list.m_Counted, 0);
    }
}

TEST_F(Objects, InstanceListsCountTheInstancesInTheCountedState) {
    // A parent and its child: the parent's list holds both objects' instances.
    Load({Obj("Parent"), Obj("Child", 0)});
    CObjectKT* parent = Object_Data(0);
    CObjectKT* child = Object_Data(1);
    auto* p = new CInstance(100001, 0);
    auto* c = new CInstance(100002, 1);
    auto* c2 = new CInstance(100003, 1);
    auto counts = [&] { return std::pair{parent->m_Instances.m_Counted, child->m_Instances.m_Counted}; };
    EXPECT_EQ(counts(), std::pair(3, 2));
    // Each uncounted bit, set and cleared by any form of write.
    for (uint32_t bit : {INSTANCE_REMOVED, INSTANCE_DEACTIVATED, INSTANCE_OBJECT_CHANGED, INSTANCE_MARKED}) {
        SCOPED_TRACE(bit);
        c->m_InstFlags |= bit;
        EXPECT_EQ(counts(), std::pair(2, 1));
        c->m_InstFlags |= INSTANCE_REMOVED | INSTANCE_MARKED;  // a second bit changes nothing
        EXPECT_EQ(counts(), std::pair(2, 1));
        c->m_InstFlags = c->m_InstFlags & ~(INSTANCE_REMOVED | INSTANCE_MARKED | bit);
        EXPECT_EQ(counts(), std::pair(3, 2));
    }
    // Other bits leave the counts alone; copying a flag word counts like a write.
    p->m_InstFlags ^= INSTANCE_VISIBLE | INSTANCE_SOLID;
    EXPECT_EQ(counts(), std::pair(3, 2));
    c2->m_InstFlags |= INSTANCE_DEACTIVATED;
    c->m_InstFlags = c2->m_InstFlags;
    EXPECT_EQ(counts(), std::pair(1, 0));
    // An uncounted instance leaving a list takes nothing from the count, and
    // one joining while uncounted adds nothing until it is counted again.
    child->RemoveInstance(c);
    EXPECT_EQ(counts(), std::pair(1, 0));
    child->AddInstance(c);
    c->m_InstFlags &= ~INSTANCE_DEACTIVATED;
    EXPECT_EQ(counts(), std::pair(2, 1));
    EXPECT_EQ(parent->m_Instances.m_Count, 3);
    // Freeing instances and clearing a list leave no count behind.
    delete c2;
    EXPECT_EQ(counts(), std::pair(2, 1));
    child->ClearInstanceInfo();
    EXPECT_EQ(counts(), std::pair(2, 0));
    c->m_InstFlags |= INSTANCE_REMOVED;  // its child-list node is gone
    EXPECT_EQ(counts(), std::pair(1, 0));
    delete c;
    delete p;
    EXPECT_EQ(counts(), std::pair(0, 0));
    EXPECT_EQ(parent->m_Instances.m_pFirst, nullptr);
}

}  // namespace
