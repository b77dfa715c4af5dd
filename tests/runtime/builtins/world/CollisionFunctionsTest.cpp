// The collision query built-ins and the list forms of the instance built-ins:
// single answers, appending to a caller's ds_list, ordering and bad targets.
#include <functional>
#include <string>
#include <vector>

#include "runtime/builtins/world/CollisionFunctions.h"
#include "runtime/builtins/world/InstanceFunctions.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/FakeSprites.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/builtins/SuppressedCall.h"
#include "tests/support/builtins/WorldBuiltin.h"
#include "tests/support/core/MadeValues.h"

namespace {

using builtincall::Bool;
using builtincall::Call;

using builtincall::ErrorOf;

using worldbuiltin::Builtin;
using worldbuiltin::Real;

using madevalues::Ref;

// Takes apart an instance reference: the kind and the tag in the upper 32 bits are checked, and
// the lower 32 bits are returned as the id. A query without a hit also passes these checks, since
// it answers a reference holding -4.
int RefId(const RValue& r) {
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_REF));
    EXPECT_EQ(uint32_t(uint64_t(r.v64) >> 32), 0x4000001u);
    return r.v32;
}

// Objects: 0 A and 1 B with 8x8 boxes; instances of A at (0,0), (40,0) and
// of B at (20,0): a rectangle over all three.
class CollisionBuiltins : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        gamedata::ObjectRecord a = Obj("A");
        a.sprite = sprites.Add(8, 8, 0, 0);
        gamedata::ObjectRecord b = Obj("B");
        b.sprite = a.sprite;
        // The order of the records fixes the object indices used as targets below: A is 0 and B is
        // 1.
        Load({a, b});
        // The create calls take no room argument, so the running room has to be in place before
        // them.
        Run_Room = new CRoom();
        a0 = Command_Create_Depth(0, 0, 0, 0, nullptr, nullptr);
        b0 = Command_Create_Depth(1, 20, 0, 0, nullptr, nullptr);
        a1 = Command_Create_Depth(0, 40, 0, 0, nullptr, nullptr);
        list = CreateDsList();
    }
    void TearDown() override {
        // The list and the collision data are released while the world still exists, before the
        // base TearDown.
        DestroyDsList(list);
        CleanCollisions();
        WorldTest::TearDown();
    }
    // Reads the list in its stored order, so tests can check sorting and appending. Going through
    // RefId also checks that each entry is an instance reference.
    std::vector<int> ListIds() {
        std::vector<int> ids;
        CDS_List* l = GetDsList(list);
        for (int i = 0; i < l->Size(); ++i) ids.push_back(RefId(*l->GetValue(i)));
        return ids;
    }
    FakeSprites sprites;
    CInstance* a0 = nullptr;
    CInstance* b0 = nullptr;
    CInstance* a1 = nullptr;
    int list = -1;
};

TEST_F(CollisionBuiltins, SingleAnswersPerShape) {
    struct Case {
        const char* name;
        std::vector<double> coords;
        int target;
        int expected;  // -1: a0, -2: b0, -3: a1, -4: none
    };
    // In x the boxes start at 0, 20 and 40 and are 8 wide; in y they start at 0. The point (22, 2)
    // is therefore inside b0 and answers it for target 1 but nothing for target 0. The rectangle
    // from 30 to 50 reaches only a1. Target -3 takes instances of both objects.
    const std::vector<Case> cases = {
        {"collision_point", {22, 2}, 1, -2},
        {"collision_point", {22, 2}, 0, -4},
        {"collision_rectangle", {30, -5, 50, 5}, 0, -3},
        {"collision_circle", {4, 4, 3}, 0, -1},
        {"collision_ellipse", {18, -2, 30, 10}, -3, -2},
        {"collision_line", {-10, 100, -5, 200}, -3, -4},
        {"collision_line", {21, -10, 21, 10}, -3, -2},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double d : c.coords) args.push_back(Real(d));
        // After the coordinates, whose number depends on the shape, come the target, a flag and
        // last the flag that leaves out the caller.
        args.push_back(Real(c.target));
        args.push_back(Bool(true));
        args.push_back(Bool(false));
        const int got = RefId(Call(Builtin(c.name), args));
        // The ids are known only after SetUp, so the table holds codes that are turned into ids
        // here.
        const int want = c.expected == -1 ? a0->i_id : c.expected == -2 ? b0->i_id : c.expected == -3 ? a1->i_id : -4;
        EXPECT_EQ(got, want) << c.name << " target " << c.target;
    }
}

TEST_F(CollisionBuiltins, NotMeExcludesTheCallingInstance) {
    // The point (2, 2) lies in a0 alone. With the last flag on, the caller a0 is skipped and no
    // hit is left; the second call differs only in that flag and finds it.
    RValue r = Call(Builtin("collision_point"), {Real(2), Real(2), Real(0), Bool(true), Bool(true)}, a0);
    EXPECT_EQ(RefId(r), -4);
    r = Call(Builtin("collision_point"), {Real(2), Real(2), Real(0), Bool(true), Bool(false)}, a0);
    EXPECT_EQ(RefId(r), a0->i_id);
}

TEST_F(CollisionBuiltins, ListFormsAppendAndCountTheirOwnHits) {
    BuiltinFn rectList = Builtin("collision_rectangle_list");
    // Fixes the y range at -5 to 5 and the target at -3, so a call varies only the x range and the
    // ordering. List forms answer a plain number, the hits of that call, and not a reference.
    auto call = [&](double x1, double x2, bool ordered) {
        RValue r = Call(rectList, {Real(x1), Real(-5), Real(x2), Real(5), Real(-3), Bool(true), Bool(false), Real(list),
                                   Bool(ordered)});
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_NUMBER));
        return r.val;
    };
    EXPECT_EQ(call(100, 200, false), 0.0);
    EXPECT_TRUE(ListIds().empty());
    // Centre (42, 0): a1, then b0, then a0.
    EXPECT_EQ(call(-5, 89, true), 3.0);
    // From x = 42 the instances at 40, 20 and 0 are 2, 22 and 42 away. This order is the reverse
    // of their creation, so it does not come from creation order.
    EXPECT_EQ(ListIds(), (std::vector<int>{a1->i_id, b0->i_id, a0->i_id}));
    // Only b0 lies between 15 and 25. The answer is 1 although the list now holds four entries,
    // and b0 is added again: earlier contents are neither cleared nor checked for duplicates.
    EXPECT_EQ(call(15, 25, false), 1.0);
    EXPECT_EQ(ListIds(), (std::vector<int>{a1->i_id, b0->i_id, a0->i_id, b0->i_id}));
}

TEST_F(CollisionBuiltins, LineListSortsFromTheFirstPoint) {
    RValue r = Call(Builtin("collision_line_list"),
                    {Real(45), Real(2), Real(-5), Real(2), Real(-3), Bool(true), Bool(false), Real(list), Bool(true)});
    EXPECT_EQ(r.val, 3.0);
    // The line runs from right to left, so a1 is nearest to its start at x = 45. Sorting from the
    // middle of the line, x = 20, would put b0 first.
    EXPECT_EQ(ListIds(), (std::vector<int>{a1->i_id, b0->i_id, a0->i_id}));
}

TEST_F(CollisionBuiltins, ArrayTargetsAndBadReferences) {
    // An array of targets answers its first hit in array order.
    RValue arr = builtincall::Array({Real(1), Real(0)});
    RValue r =
        Call(Builtin("collision_rectangle"), {Real(-5), Real(-5), Real(50), Real(5), arr, Bool(true), Bool(false)});
    // The rectangle covers all three instances. Target 1 stands first in the array, so b0 wins
    // although a0 was created earlier.
    EXPECT_EQ(RefId(r), b0->i_id);
    EXPECT_EQ(ErrorOf([&] {
                  Call(Builtin("collision_rectangle_list"), {Real(0), Real(0), Real(1), Real(1), Ref(0x1000004, 0),
                                                             Bool(true), Bool(false), Real(list), Bool(false)});
              }),
              "collision_rectangle_list being called with handle that isn't a tilemap, instance or object 16777220\n");
    EXPECT_EQ(ErrorOf([&] {
                  Call(Builtin("collision_point_list"),
                       {Real(0), Real(0), Real(-3), Bool(true), Bool(false), Real(list + 50), Bool(false)});
              }),
              "Data structure with index does not exist.");
}

// With errors suppressed (the debugger's evaluation) the raise for a target no
// collision test takes returns, and must still end the built-in: a sprite
// reference read as object 0 would find a0, and an array must not go on to its
// next element nor hand earlier hits to the list.
TEST_F(CollisionBuiltins, ARefusedTargetEndsTheQueryWhileErrorsAreSuppressed) {
    const RValue sprite = Ref(0x1000001, 0);
    struct Case {
        const char* what;
        RValue target;
    };
    const std::vector<Case> cases = {
        {"a sprite reference", sprite},
        // Read as object B it misses; object A after it would find a0.
        {"a sprite reference, then object A", builtincall::Array({Ref(0x1000001, 1), Real(0)})},
    };
    for (const Case& c : cases) {
        bool raised = false;
        RValue r = builtincall::CallSuppressed(Builtin("collision_point"),
                                               {Real(2), Real(2), c.target, Bool(true), Bool(false)}, &raised);
        EXPECT_TRUE(raised) << c.what;
        // The raise alone is not enough: the result must still be a proper reference holding -4.
        EXPECT_EQ(RefId(r), -4) << c.what;
        FREE_RValue(&r);
    }
    bool raised = false;
    // Object A comes first in this array and finds a0 before the sprite reference is refused. Hits
    // therefore have to be held back until every target has been accepted, or a0 would already be
    // in the list.
    RValue r = builtincall::CallSuppressed(
        Builtin("collision_point_list"),
        {Real(2), Real(2), builtincall::Array({Real(0), sprite}), Bool(true), Bool(false), Real(list), Bool(false)},
        &raised);
    EXPECT_TRUE(raised);
    EXPECT_TRUE(ListIds().empty());
    FREE_RValue(&r);
}

TEST_F(CollisionBuiltins, InstanceListFormsSortFromThePoint) {
    // At (20, 0) b0 covers 20 to 28, clear of a0, which ends at 8, and of a1, which starts at 40.
    RValue r = Call(Builtin("instance_place_list"), {Real(20), Real(0), Real(0), Real(list), Bool(true)}, b0);
    EXPECT_EQ(r.val, 0.0);
    // b0 moved to (36, 0) meets a1 only; to (10, 0): a0 (at 10) before nothing else.
    r = Call(Builtin("instance_place_list"), {Real(36), Real(0), Real(-3), Real(list), Bool(true)}, b0);
    // At 36 b0 reaches 44 and overlaps a1. Target -3 includes b0's own object, yet the count is 1,
    // so the caller does not hit itself.
    EXPECT_EQ(r.val, 1.0);
    // The point form tests no bounding box of a caller, so it runs without one; (3, 3) lies inside
    // a0.
    r = Call(Builtin("instance_position_list"), {Real(3), Real(3), Real(-3), Real(list), Bool(true)});
    EXPECT_EQ(r.val, 1.0);
    // Sorting applies within one call. a0 comes second because its call came second.
    EXPECT_EQ(ListIds(), (std::vector<int>{a1->i_id, a0->i_id}));
}

}  // namespace
