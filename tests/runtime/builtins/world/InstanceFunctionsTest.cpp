// The instance built-ins called through the function table on a small room:
// finding, counting, creation results and errors, destruction and activation.
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runtime/builtins/world/InstanceFunctions.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VMExec.h"
#include "runtime/core/support/FrameClock.h"
#include "runtime/run/startup/Options.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Room.h"
#include "runtime/world/WithIterator.h"
#include "tests/runtime/world/FakeSprites.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/builtins/WorldBuiltin.h"

namespace {
namespace InstanceFunctionsTestLocal {

using builtincall::Call;

using builtincall::ErrorOf;

using worldbuiltin::Builtin;
using worldbuiltin::Real;

// The id of an instance reference (and a failure when the result is not one).
int RefId(const RValue& r) {
    // The upper 32 bits carry the tag of instance references, the lower 32 the id. "No instance"
    // comes back as a reference too, with -4 as its id, so callers can compare misses in the same
    // way as hits.
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_REF));
    EXPECT_EQ(uint32_t(uint64_t(r.v64) >> 32), 0x4000001u);
    return r.v32;
}

// Insists on a plain number, so a built-in that answered with a boolean or a reference of equal
// value would fail here.
double Num(RValue r) {
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_NUMBER));
    return r.val;
}

// Objects: 0 A (recording Create, PreCreate, Destroy, Clean Up; an 8x8 box),
// 1 B child of A, 2 C without a sprite, 3 D with an 11x11 box.
class InstanceBuiltins : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The four events share one piece of recording code, which adds an entry to g_runs each
        // time it runs. EventsOf reads those entries back.
        const std::vector<gamedata::ObjectEvent> events = {{EVENT_PRECREATE, 0, kCodeRecord},
                                                           {EVENT_CREATE, 0, kCodeRecord},
                                                           {EVENT_DESTROY, 0, kCodeRecord},
                                                           {EVENT_CLEANUP, 0, kCodeRecord}};
        gamedata::ObjectRecord a = Obj("A", -1, events);
        a.sprite = sprites.Add(8, 8, 0, 0);
        gamedata::ObjectRecord b = Obj("B", 0);
        // B uses the same sprite as A, so both have the same 8x8 box and tests can swap one for
        // the other without moving any edges.
        b.sprite = a.sprite;
        gamedata::ObjectRecord d = Obj("D");
        d.sprite = sprites.Add(11, 11, 0, 0);
        Load({a, b, Obj("C"), d});
        Run_Room = new CRoom();
    }
    void TearDown() override {
        CleanCollisions();
        WorldTest::TearDown();
    }
    // Creating an A also runs its recorded events. Tests that look at g_runs therefore clear it
    // after their last Make and before the call they examine.
    CInstance* Make(int object, float x, float y) {
        CInstance* inst = Command_Create_Depth(object, x, y, 0, nullptr, nullptr);
        EXPECT_NE(inst, nullptr);
        return inst;
    }
    // Picks out one instance's entries and keeps them in the order in which they ran, so a test
    // can check the sequence as well as the set.
    std::vector<int> EventsOf(int id) const {
        std::vector<int> types;
        for (const RunRecord& r : g_runs)
            if (r.self == id) types.push_back(r.type);
        return types;
    }
    FakeSprites sprites;
};

TEST_F(InstanceBuiltins, FindSkipsRemovedAndDeactivatedInstances) {
    Make(0, 0, 0);
    // A child of object 0, so a search for 0 has to count it along with the two direct instances.
    Make(1, 20, 0);
    Make(0, 40, 0);
    BuiltinFn find = Builtin("instance_find");
    // Collect the with-order of object 0 while all count.
    std::vector<int> order;
    for (int n = 0; n < 3; ++n) order.push_back(RefId(Call(find, {Real(0), Real(n)})));
    // Both ends are checked: with three matches the valid positions are 0 to 2, and 3 and -1 give
    // -4.
    EXPECT_EQ(RefId(Call(find, {Real(0), Real(3)})), -4);
    EXPECT_EQ(RefId(Call(find, {Real(0), Real(-1)})), -4);
    // Take the first two of that order out of the count: the third moves to 0.
    CInstance::Find(order[0])->m_InstFlags |= INSTANCE_REMOVED;
    // The flags are set directly, with none of the bookkeeping of the destroy and deactivate
    // built-ins, so the search has to look at the flags of each instance it counts.
    CInstance::Find(order[1])->m_InstFlags |= INSTANCE_DEACTIVATED;
    EXPECT_EQ(RefId(Call(find, {Real(0), Real(0)})), order[2]);
    EXPECT_EQ(RefId(Call(find, {Real(0), Real(1)})), -4);
}

// Finds that alternate between objects (C and D, neither the other's parent)
// keep each object's answer only while nothing was made, destroyed,
// deactivated or activated since.
TEST_F(InstanceBuiltins, FindBetweenObjectsInTurnSeesEveryChange) {
    const int c1 = Make(2, 0, 0)->i_id;
    CInstance* d = Make(3, 20, 0);
    const int c2 = Make(2, 40, 0)->i_id;
    BuiltinFn find = Builtin("instance_find");
    // Every instance find gives for an object, in its order, up to the first miss.
    auto all = [&](int object) {
        std::vector<int> ids;
        for (int n = 0;; ++n) {
            const int id = RefId(Call(find, {Real(object), Real(n)}));
            if (id == -4) return ids;
            ids.push_back(id);
        }
    };
    // Used where only the set of instances matters; the order in which find gives them is left
    // open by this test.
    auto sorted = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Kept unsorted, because asking again with nothing changed must repeat the order as well as
    // the members.
    const std::vector<int> both = all(2);
    EXPECT_EQ(sorted(both), sorted({c1, c2}));
    EXPECT_EQ(all(3), std::vector<int>{d->i_id});
    EXPECT_EQ(all(2), both);  // nothing changed since: the same answer

    Call(Builtin("instance_deactivate_object"), {Real(c1)}, d);
    // D is asked first after each change, so the answer for C has to notice a change that happened
    // before a search for another object.
    EXPECT_EQ(all(3), std::vector<int>{d->i_id});
    EXPECT_EQ(all(2), std::vector<int>{c2});

    Call(Builtin("instance_activate_object"), {Real(c1)}, d);
    EXPECT_EQ(all(3), std::vector<int>{d->i_id});
    EXPECT_EQ(sorted(all(2)), sorted({c1, c2}));

    const int c3 = Make(2, 60, 0)->i_id;
    EXPECT_EQ(all(3), std::vector<int>{d->i_id});
    EXPECT_EQ(sorted(all(2)), sorted({c1, c2, c3}));

    // This time D changes and C is asked first, the reverse of the steps above.
    Call(Builtin("instance_destroy"), {Real(d->i_id)}, CInstance::Find(c1));
    EXPECT_EQ(sorted(all(2)), sorted({c1, c2, c3}));
    EXPECT_EQ(all(3), std::vector<int>{});
}

TEST_F(InstanceBuiltins, ExistsAnswersZeroForNonInstanceValues) {
    CInstance* a = Make(0, 0, 0);
    BuiltinFn exists = Builtin("instance_exists");
    EXPECT_EQ(Num(Call(exists, {Real(a->i_id)})), 1.0);
    // The argument may also be an object index: object 0 has an instance at this point and object
    // 2 has none.
    EXPECT_EQ(Num(Call(exists, {Real(0)})), 1.0);
    EXPECT_EQ(Num(Call(exists, {Real(2)})), 0.0);
    EXPECT_EQ(Num(Call(exists, {Undef()})), 0.0);
    RValue mapRef = Undef();
    // The lower half of this handle is 0, which as a bare number would mean object 0 and be found.
    // Only the tag in the upper half tells the two apart.
    mapRef.kind = KIND_REF;
    mapRef.v64 = int64_t((uint64_t(0x1000001) << 32) | 0u);  // a ds_map handle
    EXPECT_EQ(Num(Call(exists, {mapRef})), 0.0);
    RValue instRef = Undef();
    instRef.kind = KIND_REF;
    instRef.v64 = int64_t((uint64_t(0x4000001) << 32) | uint32_t(a->i_id));
    EXPECT_EQ(Num(Call(exists, {instRef})), 1.0);
    // Deactivation takes effect in the same step.
    Call(Builtin("instance_deactivate_object"), {Real(a->i_id)}, a);
    EXPECT_EQ(Num(Call(exists, {Real(a->i_id)})), 0.0);
}

// Asked by id, instance_exists answers whether a `with` over that id would
// visit a present instance, in each state an instance passes through: before
// its Create event is done, being destroyed, gone, asleep, provisionally dead.
TEST_F(InstanceBuiltins, ExistsByIdAnswersAsAWithOverTheIdInEveryState) {
    // The bits to add to and to take from the flags of a freshly made instance. The last field is
    // the answer expected from all three ways of asking.
    struct State {
        const char* what;
        uint32_t set, clear;
        bool exists;
    };
    const State states[] = {
        {"created", 0, 0, true},
        {"its Create event not done", 0, INSTANCE_CREATED, false},
        {"being destroyed", INSTANCE_DESTROYING, 0, true},
        {"removed", INSTANCE_REMOVED, 0, false},
        {"deactivated", INSTANCE_DEACTIVATED, 0, false},
        {"marked dead", INSTANCE_MARKED, 0, false},
        {"changing object", INSTANCE_OBJECT_CHANGED, 0, true},
    };
    BuiltinFn exists = Builtin("instance_exists");
    for (const State& state : states) {
        SCOPED_TRACE(state.what);
        CInstance* inst = Make(2, 0, 0);
        const uint32_t flags = inst->m_InstFlags;
        // The clear mask is applied last and comes from the table alone, so a row changes just the
        // bits it names and leaves the others as creation set them.
        inst->m_InstFlags = (flags | state.set) & ~state.clear;
        bool visited = false;
        SWithIterator it;
        ZVObjectBase* self = nullptr;
        ZVObjectBase* other = nullptr;
        // A with loop written out by hand. The body may run only if the start call reports
        // something to visit, and Next moves self on until it returns false.
        if (ZVKTL_NewWithIterator(&it, &self, &other, ZVRValue{double(inst->i_id)}) > 0) {
            do {
                visited = visited || (self && static_cast<CInstance*>(self)->IsLive());
            } while (ZVKTL_WithIteratorNext(&it, &self, &other));
        }
        // Called even when nothing was visited, so each iterator that was started is also closed.
        ZVKTL_DeleteWithIterator(&it, &self, &other);
        EXPECT_EQ(visited, state.exists);
        EXPECT_EQ(Num(Call(exists, {Real(inst->i_id)})), state.exists ? 1.0 : 0.0);
        // The typed form takes the bare id and must agree with both the built-in and the loop.
        EXPECT_EQ(ZVKTL_instance_exists(nullptr, nullptr, inst->i_id), state.exists);
        // The real flags go back, so the next round and the teardown meet an ordinary instance.
        inst->m_InstFlags = flags;
    }
}

TEST_F(InstanceBuiltins, NumberOfSelfFollowsDeactivation) {
    CInstance* a = Make(0, 0, 0);
    Make(1, 10, 10);
    Make(2, 10, 10);
    BuiltinFn number = Builtin("instance_number");
    // A and its child B count for object 0, C does not.
    EXPECT_EQ(Num(Call(number, {Real(0)})), 2.0);
    // -1 stands for the calling instance, so the answer is 1 for a live caller and drops to 0 once
    // that caller is deactivated.
    EXPECT_EQ(Num(Call(number, {Real(-1)}, a)), 1.0);
    a->Deactivate();
    EXPECT_EQ(Num(Call(number, {Real(-1)}, a)), 0.0);
    EXPECT_EQ(Num(Call(number, {Real(0)})), 1.0);
}

TEST_F(InstanceBuiltins, CreateDepthArgumentsAndFailures) {
    BuiltinFn depth = Builtin("instance_create_depth");
    BuiltinFn layer = Builtin("instance_create_layer");
    // Four arguments are the least allowed. These built-ins are registered with a varying count,
    // so the message has to come from the built-in itself.
    EXPECT_EQ(ErrorOf([&] {
                  Call(depth, {Real(0), Real(0), Real(0)});
              }),
              "Insufficient arguments for instance_create_depth");
    EXPECT_EQ(ErrorOf([&] {
                  Call(layer, {Real(0), Real(0), Real(0)});
              }),
              "Insufficient arguments for instance_create_layer");
    EXPECT_EQ(ErrorOf([&] {
                  // The optional fifth argument must be a struct, and the number 3 is refused. The
                  // message counts arguments from one.
                  Call(depth, {Real(0), Real(0), Real(0), Real(0), Real(3)});
              }),
              "argument 5 needs to be a struct");
    RValue made = Call(depth, {Real(5), Real(6), Real(0), Real(0)});
    CInstance* inst = CInstance::Find(RefId(made));
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->i_x, 5.0f);
    EXPECT_EQ(inst->i_y, 6.0f);
    // Failed creation, with the errors suppressed so that the result is seen.
    g_fSuppressErrors = 1;
    // Only objects 0 to 3 are loaded, so 12 names none and gives -1. An unknown layer gives -4
    // instead. Both are still instance references, as RefId checks.
    EXPECT_EQ(RefId(Call(depth, {Real(0), Real(0), Real(0), Real(12)})), -1);
    EXPECT_EQ(RefId(Call(layer, {Real(0), Real(0), Real(4321), Real(0)})), -4);
    g_fSuppressErrors = 0;
}

TEST_F(InstanceBuiltins, DestroyWithoutEventRunsOnlyCleanUp) {
    CInstance* a = Make(0, 0, 0);
    CInstance* b = Make(0, 20, 0);
    g_runs.clear();
    // Lowered by hand so that the later check proves the destroy call raised it, not the two
    // creations.
    g_ActiveListDirty = false;
    Call(Builtin("instance_destroy"), {Real(a->i_id), builtincall::Bool(false)});
    EXPECT_EQ(EventsOf(a->i_id), std::vector<int>{EVENT_CLEANUP});
    // The instance is only marked at this point. It still exists in memory, which is why its flags
    // can be read after the call.
    EXPECT_TRUE(a->m_InstFlags & INSTANCE_REMOVED);
    EXPECT_TRUE(g_ActiveListDirty);
    // No argument: the caller with Destroy then Clean Up.
    Call(Builtin("instance_destroy"), {}, b);
    EXPECT_EQ(EventsOf(b->i_id), (std::vector<int>{EVENT_DESTROY, EVENT_CLEANUP}));
}

TEST_F(InstanceBuiltins, DestroyLeavesADeactivatedInstanceAlone) {
    CInstance* a = Make(0, 0, 0);
    a->Deactivate();
    g_runs.clear();
    // The second argument asks for the Destroy event. Even so, a sleeping instance runs no event
    // and is not marked.
    DoDestroy(a, true, false);
    EXPECT_TRUE(g_runs.empty());
    EXPECT_FALSE(a->m_InstFlags & INSTANCE_REMOVED);
}

TEST_F(InstanceBuiltins, ActivateObjectBringsBackDeactivatedDescendants) {
    CInstance* a = Make(0, 0, 0);
    CInstance* b = Make(1, 0, 0);
    CInstance* c = Make(2, 0, 0);
    // -3 means all instances. No caller is passed, so nobody is spared.
    Call(Builtin("instance_deactivate_object"), {Real(-3)});
    for (CInstance* i : {a, b, c}) EXPECT_TRUE(i->m_InstFlags & INSTANCE_DEACTIVATED);
    // Lets the room move the sleeping instances out of its active list, so activation has to find
    // them among the inactive ones.
    Run_Room->UpdateActive();
    // Object 0 also reaches B through its parent, while C is unrelated and stays asleep until it
    // is named by its id.
    Call(Builtin("instance_activate_object"), {Real(0)});
    EXPECT_FALSE(a->m_InstFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(b->m_InstFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(c->m_InstFlags & INSTANCE_DEACTIVATED);
    Call(Builtin("instance_activate_object"), {Real(c->i_id)});
    EXPECT_FALSE(c->m_InstFlags & INSTANCE_DEACTIVATED);
}

// Switched off and back on within one event: the room's lists have not yet
// moved the instances, so activation has to find them still among the active.
TEST_F(InstanceBuiltins, ActivateObjectReachesInstancesDeactivatedInTheSameEvent) {
    CInstance* caller = Make(3, 0, 0);
    CInstance* a = Make(0, 0, 0);
    CInstance* b = Make(1, 0, 0);
    CInstance* c = Make(2, 0, 0);
    CInstance* gui = Make(2, 0, 0);
    // This flag moves the instance into the GUI collision domain. The calls below come from a
    // caller in the room's domain and must pass it by.
    gui->m_InstFlags |= INSTANCE_UI_GUI;
    gui->Deactivate();
    // True spares the caller, so D stays awake and can make the activation calls that follow.
    Call(Builtin("instance_deactivate_all"), {builtincall::Bool(true)}, caller);
    for (CInstance* i : {a, b, c}) EXPECT_TRUE(i->m_InstFlags & INSTANCE_DEACTIVATED);
    Call(Builtin("instance_activate_object"), {Real(0)}, caller);
    EXPECT_FALSE(a->m_InstFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(b->m_InstFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(c->m_InstFlags & INSTANCE_DEACTIVATED);
    Call(Builtin("instance_activate_object"), {Real(-3)}, caller);
    EXPECT_FALSE(c->m_InstFlags & INSTANCE_DEACTIVATED);
    // The other collision domain is left as it was.
    EXPECT_TRUE(gui->m_InstFlags & INSTANCE_DEACTIVATED);
}

TEST_F(InstanceBuiltins, PositionAndPlaceAnswerTheInstanceMet) {
    CInstance* a = Make(0, 0, 0);
    CInstance* b = Make(1, 30, 30);
    // A's box starts at (0,0) and B's at (30,30), each 8 wide. The point (33,33) lies in B, which
    // answers a search for object 0 because A is its parent.
    RValue pos = Call(Builtin("instance_position"), {Real(33), Real(33), Real(0)});
    EXPECT_EQ(RefId(pos), b->i_id);
    EXPECT_EQ(RefId(Call(Builtin("instance_position"), {Real(20), Real(20), Real(-3)})), -4);
    EXPECT_EQ(Num(Call(Builtin("position_meeting"), {Real(3), Real(3), Real(-1)}, a)), 1.0);
    EXPECT_EQ(Num(Call(Builtin("position_meeting"), {Real(3), Real(3), Real(1)}, a)), 0.0);
    EXPECT_EQ(Num(Call(Builtin("position_empty"), {Real(20), Real(20)})), 1.0);
    // The caller's box is tried at the given place: at (26,26) it reaches to about 34 and meets B,
    // at (10,10) only to about 18 and misses.
    EXPECT_EQ(RefId(Call(Builtin("instance_place"), {Real(26), Real(26), Real(1)}, a)), b->i_id);
    EXPECT_EQ(RefId(Call(Builtin("instance_place"), {Real(10), Real(10), Real(1)}, a)), -4);
    RValue pathRef = Undef();
    pathRef.kind = KIND_REF;
    // The tag is neither that of an instance nor that of an object. The error prints it in
    // decimal: 0x1000004 is 16777220.
    pathRef.v64 = int64_t((uint64_t(0x1000004) << 32) | 0u);
    EXPECT_EQ(ErrorOf([&] {
                  Call(Builtin("instance_place"), {Real(0), Real(0), pathRef}, a);
              }),
              "Collision test being called with handle that isn't a tilemap, instance or object 16777220\n");
    // Measured from (40,40), B at (30,30) is nearer than A at the origin, so the two searches must
    // give different instances.
    EXPECT_EQ(RefId(Call(Builtin("instance_nearest"), {Real(40), Real(40), Real(0)})), b->i_id);
    EXPECT_EQ(RefId(Call(Builtin("instance_furthest"), {Real(40), Real(40), Real(0)})), a->i_id);
}

TEST_F(InstanceBuiltins, WithoutAnInstanceSelfTheRunningCodesSelfChoosesTheDomain) {
    CInstance* room = Make(0, 0, 0);
    CInstance* gui = Make(0, 30, 30);
    gui->m_InstFlags |= INSTANCE_UI_GUI;
    BuiltinFn position = Builtin("instance_position");
    // No self is passed, so the built-in has to take the domain from the running code, if there is
    // any.
    auto at = [&](float x, float y) { return RefId(Call(position, {Real(x), Real(y), Real(-3)})); };
    // No code running: the room's domain.
    EXPECT_EQ(at(3, 3), room->i_id);
    EXPECT_EQ(at(33, 33), -4);
    // Code whose self is the GUI instance, calling with no instance as self.
    VMExec exec;
    exec.pSelf = gui;
    VMExec* saved = g_pCurrentExec;
    g_pCurrentExec = &exec;
    const int inRoom = at(3, 3), inGui = at(33, 33);
    // Asked while the GUI code is still current, so it shows that an instance passed in takes
    // precedence over the running code's self.
    const int ownDomain = GetCollisionDomainForContext(room);
    // The exec object is local, so the global pointer is put back before the checks and before the
    // object goes away.
    g_pCurrentExec = saved;
    EXPECT_EQ(inRoom, -4);
    EXPECT_EQ(inGui, gui->i_id);
    EXPECT_EQ(ownDomain, 0) << "an instance given is its own domain";
}

// A method's self is a struct: the built-ins that read self or other as an
// instance must neither read nor write a struct's memory as one.
TEST_F(InstanceBuiltins, AStructAsSelfIsNoInstance) {
    CInstance* a = Make(0, 0, 0);
    CInstance* b = Make(0, 40, 0);
    ZVObjectBase* record = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    // The type says instance, but the memory is a struct's. A built-in can only find out from the
    // object's kind, and has to do so before it touches an instance field.
    auto* self = reinterpret_cast<CInstance*>(record);
    // -1 asks for self, and a struct self matches no instance, so the answers are 0 and not an
    // error.
    EXPECT_EQ(Num(Call(Builtin("instance_number"), {Real(-1)}, self)), 0.0);
    EXPECT_EQ(Num(Call(Builtin("position_meeting"), {Real(2), Real(2), Real(-1)}, self)), 0.0);
    // A search by object needs nothing from self: A covers (2,2) and is still found.
    EXPECT_EQ(Num(Call(Builtin("position_meeting"), {Real(2), Real(2), Real(0)}, self)), 1.0);
    // The caller is to be spared, but a struct cannot be, so both instances go to sleep.
    Call(Builtin("instance_deactivate_all"), {Real(1)}, self);
    EXPECT_TRUE(a->m_InstFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(b->m_InstFlags & INSTANCE_DEACTIVATED);
    Call(Builtin("instance_activate_object"), {Real(-1)}, self);
    Call(Builtin("instance_deactivate_region"), {Real(0), Real(0), Real(10), Real(10), Real(1), Real(1)}, self);
    // instance_place moves self's own collision shape, so here a struct cannot just be passed over
    // and an error is raised.
    EXPECT_EQ(ErrorOf([&] {
                  Call(Builtin("instance_place"), {Real(0), Real(0), Real(0)}, self);
              }),
              "current self is not an instance");
    // Freed through its slot: a struct deleted behind the slot table leaves the table pointing at it.
    ZVObjectBase::Free(record, false);
}

TEST_F(InstanceBuiltins, CopyTakesStateAndVariablesButNotTheDyingFlags) {
    CInstance* src = Make(0, 12, 34);
    RValue* hp = src->FindOrAllocValue("hp");
    hp->kind = KIND_NUMBER;
    hp->val = 7.0;
    // Puts the source in the middle of its destruction. If the copy took these bits over, it would
    // count as dying from the start.
    src->m_InstFlags |= INSTANCE_DESTROYING | INSTANCE_DESTROY_ON_CONFIRM;
    g_runs.clear();
    // False copies without running events, so g_runs has to stay empty although A records its
    // creation.
    RValue r = Call(Builtin("instance_copy"), {builtincall::Bool(false)}, src);
    CInstance* copy = CInstance::Find(RefId(r));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, src);
    EXPECT_EQ(copy->i_x, 12.0f);
    EXPECT_EQ(copy->i_y, 34.0f);
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(copy->m_InstFlags & (INSTANCE_DESTROYING | INSTANCE_DESTROY_ON_CONFIRM | INSTANCE_REMOVED), 0u);
    RValue* copied = copy->FindValue("hp");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->val, 7.0);
    // Writing to the copy must not show in the source, which proves that each has a variable of
    // its own.
    copied->val = 1.0;
    EXPECT_EQ(src->FindValue("hp")->val, 7.0);
    // A copy made from a dying source can itself be destroyed.
    DoDestroy(copy, true, false);
    EXPECT_EQ(EventsOf(copy->i_id), (std::vector<int>{EVENT_DESTROY, EVENT_CLEANUP}));

    src->m_InstFlags &= ~(INSTANCE_DESTROYING | INSTANCE_DESTROY_ON_CONFIRM);
    g_runs.clear();
    RValue r2 = Call(Builtin("instance_copy"), {builtincall::Bool(true)}, src);
    // With true the copy runs its creation events, PreCreate before Create.
    EXPECT_EQ(EventsOf(RefId(r2)), (std::vector<int>{EVENT_PRECREATE, EVENT_CREATE}));

    CRoom* room = Run_Room;
    Run_Room = nullptr;
    // Without a running room the answer is the plain number -1, not an instance reference. The
    // room goes back right after, as the following call and the teardown need it.
    EXPECT_EQ(Num(Call(Builtin("instance_copy"), {builtincall::Bool(false)}, src)), -1.0);
    Run_Room = room;
    EXPECT_EQ(ErrorOf([&] { Call(Builtin("instance_copy"), {builtincall::Bool(false)}); }),
              "instance_copy : source is not an instance");
}

TEST_F(InstanceBuiltins, RegionDeactivationCountsTouchingEdgesAsInside) {
    CInstance* caller = Make(2, 20, 20);
    CInstance* touching = Make(3, 60, 20);  // box (60,20)-(70,30)
    CInstance* away = Make(3, 80, 20);
    // The region is given as left, top, width and height, so it ends at 10 + 50 = 60, exactly
    // where the first D's box begins. The two flags then ask for the instances inside and spare
    // the caller, which stands at (20,20), well within.
    Call(Builtin("instance_deactivate_region"),
         {Real(10), Real(10), Real(50), Real(50), builtincall::Bool(true), builtincall::Bool(true)}, caller);
    EXPECT_TRUE(touching->m_InstFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(away->m_InstFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(caller->m_InstFlags & INSTANCE_DEACTIVATED);
    Run_Room->UpdateActive();
    // A sprite-less instance is placed by its position alone: (60,35) lies on the edge.
    CInstance* plain = Make(2, 60, 35);
    plain->Deactivate();
    Run_Room->UpdateActive();
    // The same region counts its edge in the same way when waking: the first D comes back as well
    // as the sprite-less C.
    Call(Builtin("instance_activate_region"), {Real(10), Real(10), Real(50), Real(50), builtincall::Bool(true)});
    EXPECT_FALSE(plain->m_InstFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(touching->m_InstFlags & INSTANCE_DEACTIVATED);
}

TEST_F(InstanceBuiltins, DeactivateAllSeesInstancesCreatedAfterTheListWasBuilt) {
    CInstance* caller = Make(2, 0, 0);
    // Has the active list built while only the caller exists, so the next two instances are
    // missing from that build.
    GetActiveList(0, nullptr);
    CInstance* late = Make(0, 5, 5);
    CInstance* dead = Make(0, 9, 9);
    Call(Builtin("instance_destroy"), {Real(dead->i_id), builtincall::Bool(false)});
    Call(Builtin("instance_deactivate_all"), {builtincall::Bool(true)}, caller);
    EXPECT_TRUE(late->m_InstFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(caller->m_InstFlags & INSTANCE_DEACTIVATED);
    // A destroyed instance that the room has not yet dropped is passed over, not put to sleep as
    // well.
    EXPECT_FALSE(dead->m_InstFlags & INSTANCE_DEACTIVATED);
    Run_Room->RemoveMarked(false);
    // Neither the spared caller nor the destroyed instance may turn up among the sleeping ones.
    for (CInstance* i : GetDeactiveList(0, nullptr)) EXPECT_EQ(i, late);
    Call(Builtin("instance_activate_all"), {});
    EXPECT_FALSE(late->m_InstFlags & INSTANCE_DEACTIVATED);
}

TEST_F(InstanceBuiltins, ChangeRefusedWhenDisabledOrWithoutAnInstance) {
    CInstance* a = Make(0, 0, 0);
    // The switch is global, so its old value is kept and put back at the end.
    const bool allowed = g_Allow_Instance_Change;
    g_Allow_Instance_Change = true;
    // Changing is allowed here, so the refusal can only come from the missing caller.
    EXPECT_EQ(ErrorOf([&] {
                  Call(Builtin("instance_change"), {Real(2), builtincall::Bool(false)});
              }),
              "instance_change() can only be called from an instance\n");
    g_Allow_Instance_Change = false;
    EXPECT_EQ(ErrorOf([&] {
                  Call(Builtin("instance_change"), {Real(2), builtincall::Bool(false)}, a);
              }),
              "Calling instance_change when it is marked as deprecated");
    // The same switch also blocks position_change, with its own name in the message.
    EXPECT_EQ(ErrorOf([&] {
                  Call(Builtin("position_change"), {Real(0), Real(0), Real(2), builtincall::Bool(false)});
              }),
              "Calling position_change when it is marked as deprecated");
    g_Allow_Instance_Change = true;
    Call(Builtin("instance_change"), {Real(2), builtincall::Bool(false)}, a);
    EXPECT_EQ(a->i_objectindex, 2);
    g_Allow_Instance_Change = allowed;
}

TEST_F(InstanceBuiltins, IdGetWalksTheActiveList) {
    CInstance* a = Make(0, 0, 0);
    CInstance* b = Make(2, 0, 0);
    BuiltinFn idGet = Builtin("instance_id_get");
    // The argument is a place in the active list, not an id. Objects are mixed in it: A comes
    // first and C second, as they were made, and places outside the list give -4.
    EXPECT_EQ(RefId(Call(idGet, {Real(0)})), a->i_id);
    EXPECT_EQ(RefId(Call(idGet, {Real(1)})), b->i_id);
    EXPECT_EQ(RefId(Call(idGet, {Real(2)})), -4);
    EXPECT_EQ(RefId(Call(idGet, {Real(-1)})), -4);
}

TEST_F(InstanceBuiltins, TypedPositionMeetingAgreesWithTheBuiltin) {
    // A fixed seed gives the same positions on every run, so a failure can be repeated.
    std::mt19937 rng(33);
    std::uniform_real_distribution<float> pos(0.0f, 200.0f);
    std::vector<CInstance*> made;
    for (int i = 0; i < 40; ++i) made.push_back(Make(i % 2, pos(rng), pos(rng)));
    // One instance asleep and one removed, so both forms also have to agree on which instances to
    // leave out.
    made[3]->Deactivate();
    made[5]->m_InstFlags |= INSTANCE_REMOVED;
    BuiltinFn meeting = Builtin("position_meeting");
    int hits = 0;
    for (int probe = 0; probe < 200; ++probe) {
        const float x = pos(rng), y = pos(rng);
        // The targets are everything, each of the two objects, and one instance by its id. The id
        // cycles through all 40, so the sleeping and the removed one are asked for as well.
        for (int target : {-3, 0, 1, made[probe % 40]->i_id}) {
            const bool typed = ZVKTL_position_meeting(nullptr, nullptr, target, x, y);
            const double plain = Num(Call(meeting, {Real(x), Real(y), Real(target)}));
            EXPECT_EQ(typed ? 1.0 : 0.0, plain) << "target " << target << " at " << x << "," << y;
            hits += typed;
        }
    }
    // If neither form ever found anything they would agree at each probe and prove nothing, so at
    // least one hit is required.
    EXPECT_GT(hits, 0);
}

TEST_F(InstanceBuiltins, ManagedDestroyUnderRollbackIsOnlyProvisional) {
    CInstance* a = Make(0, 0, 0);
    // Only managed instances get this treatment. Others, as in the tests above, are destroyed at
    // once.
    a->m_InstFlags |= INSTANCE_MANAGED;
    SetInRollbackMultiplayer(true);
    SetCurrentRollbackFrame(77);
    g_runs.clear();
    // The counter is shared by all instances, so the test looks at its rise. Two destroy calls
    // must raise it by one.
    const int before = CInstance::ms_provisionallyDeadCount;
    DoDestroy(a, false, false);
    DoDestroy(a, true, false);  // already provisionally dead: nothing more
    SetInRollbackMultiplayer(false);
    EXPECT_TRUE(g_runs.empty());
    // Marked but not removed, with the frame of death noted and no event run. To instance_exists
    // it is already gone.
    EXPECT_TRUE(a->m_InstFlags & INSTANCE_MARKED);
    EXPECT_FALSE(a->m_InstFlags & (INSTANCE_REMOVED | INSTANCE_DESTROY_ON_CONFIRM));
    EXPECT_EQ(a->i_deathframe, 77);
    EXPECT_EQ(CInstance::ms_provisionallyDeadCount, before + 1);
    EXPECT_EQ(Num(Call(Builtin("instance_exists"), {Real(a->i_id)})), 0.0);
}

TEST_F(InstanceBuiltins, WaitingForActivationSeesThePendingSet) {
    CInstance* b = Make(1, 0, 0);
    // Settles the newly made instance first, so that nothing is pending when the first question is
    // asked.
    Run_Room->UpdateActive();
    EXPECT_FALSE(ZVKTL_instance_waiting_for_activation(0));
    b->Deactivate();
    // Woken again before the room has updated its lists, so the instance now waits in the pending
    // set.
    b->Activate();
    EXPECT_TRUE(ZVKTL_instance_waiting_for_activation(0));  // B descends from A
    EXPECT_FALSE(ZVKTL_instance_waiting_for_activation(2));
}

}  // namespace InstanceFunctionsTestLocal
}  // namespace
