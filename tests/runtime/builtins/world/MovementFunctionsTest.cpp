// The movement built-ins on a small running room: snapping tests, wrapping,
// distances, random placement, sliding movement with collision and motion.
#include <functional>
#include <string>
#include <vector>

#include "runtime/builtins/world/GameFunctions.h"
#include "runtime/builtins/world/MovementFunctions.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/FakeSprites.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/MadeValues.h"

namespace {
namespace MovementFunctionsTestLocal {

using builtincall::Bool;
using builtincall::Call;

using builtincall::ErrorOf;

// Runs the movement built-ins as a script would, by looking them up by name in the function table
// and calling them with a moving instance as self. The fixture loads four objects with plain box
// sprites and a 640 by 480 room, so the expected positions and distances can be worked out by
// hand. Most results are read in two ways: the value the call returns and the position or speed it
// leaves on the instance. Calls without an instance are checked for their error, or for leaving
// things alone. The function table, the room and the collision state are global, so the fixture
// builds and clears them around each test.
RValue Real(double d) { return Num(d); }

RValue InstRef(const CInstance* inst) { return madevalues::Ref(0x4000001, inst->i_id); }

// The expected payload of a reference: the type in the upper 32 bits, the id in the lower. Id 5
// gives 0x0400000100000005. The id goes through an unsigned cast, so that a negative one would not
// spread its sign into the type.
int64_t RefOf(const CInstance* inst) { return int64_t((uint64_t(0x4000001) << 32) | uint32_t(inst->i_id)); }

// Objects: 0 Mover (a 10x10 box), 1 Wall (solid, 16 wide, 200 high),
// 2 Block (solid, 16x16), 3 Bare (no sprite).
class MovementBuiltins : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        gamedata::ObjectRecord mover = Obj("Mover");
        mover.sprite = sprites.Add(10, 10, 0, 0);
        gamedata::ObjectRecord wall = Obj("Wall");
        wall.sprite = sprites.Add(16, 200, 0, 0);
        wall.solid = true;
        gamedata::ObjectRecord block = Obj("Block");
        block.sprite = sprites.Add(16, 16, 0, 0);
        block.solid = true;
        // The place in the list is the object index that the tests pass to Make() and to the
        // built-ins.
        Load({mover, wall, block, Obj("Bare")});
        Run_Room = new CRoom();
        Run_Room->m_width = 640;
        Run_Room->m_height = 480;
        // Clears what an earlier test registered before the game functions are added again, so
        // that each name has one entry.
        FINALIZE_Code_Function();
        InitGameFunctions();
    }
    void TearDown() override {
        FINALIZE_Code_Function();
        // The collision state is cleared before the base fixture takes the world down, while the
        // instances it was built from are still there.
        CleanCollisions();
        WorldTest::TearDown();
    }
    // Finding the routine by name also checks that it is registered under that name, which a
    // direct call would not.
    static BuiltinFn Fn(const char* name) {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        return the_functions[id].f_routine;
    }
    CInstance* Make(int object, float x, float y) {
        CInstance* inst = Command_Create(object, x, y);
        EXPECT_NE(inst, nullptr);
        return inst;
    }
    // Checks the kind before reading the number, so a boolean or an undefined result fails. Inside
    // the fixture this name hides the free Num that makes a value, so arguments are written with
    // Real.
    static double Num(RValue r) {
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_NUMBER));
        return r.val;
    }
    // The reference payloads of an array result.
    static std::vector<int64_t> Refs(RValue r) {
        // The array is freed before returning, so the caller hands over its result and must not
        // use it again.
        std::vector<int64_t> out;
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_ARRAY));
        for (int i = 0; r.pRefArray && i < r.pRefArray->m_length; ++i) {
            EXPECT_EQ(KIND_OF(&r.pRefArray->m_items[i]), uint32_t(KIND_REF));
            out.push_back(r.pRefArray->m_items[i].v64);
        }
        FREE_RValue(&r);
        return out;
    }
    // A member, so it exists before SetUp adds to it and lasts until after TearDown, as long as
    // the objects use its sprites.
    FakeSprites sprites;
};

// Positions near 20 are tested with a snap of 10 and those near 32 with a snap of 16. 20.0009 is
// 0.0009 off and passes; 20.0011 is 0.0011 off and fails. The y of 16 fits its snap exactly, so x
// alone decides.
TEST_F(MovementBuiltins, PlaceSnappedAllowsAThousandth) {
    CInstance* m = Make(0, 0, 0);
    struct Case {
        float x;
        double snapped;
    };
    for (const Case c : {Case{20.0009f, 1.0}, Case{20.0011f, 0.0}, Case{32.0005f, 1.0}, Case{32.002f, 0.0}}) {
        m->SetPosition(c.x, 16.0f);
        EXPECT_EQ(Num(Call(Fn("place_snapped"), {Real(c.x < 30 ? 10 : 16), Real(16)}, m)), c.snapped) << c.x;
    }
    // A snap of 0 passes its axis.
    m->SetPosition(3.3f, 16.0f);
    EXPECT_EQ(Num(Call(Fn("place_snapped"), {Real(0), Real(16)}, m)), 1.0);
    EXPECT_EQ(ErrorOf([&] {
                  Call(Fn("place_snapped"), {Real(16), Real(16)});
              }),
              "place_snapped() can only be called from an instance\n");
}

// An instance wraps once it is past the room edge plus the margin. With height 480 and margin 10,
// y 490 is still on the limit and stays. 491 is past it and moves back by 480 + 2 * 10 = 500, to
// -9.
TEST_F(MovementBuiltins, WrapMovesAcrossTheRoomWithTheMargin) {
    CInstance* m = Make(3, 100, 490);
    Call(Fn("move_wrap"), {Bool(false), Bool(true), Real(10)}, m);
    EXPECT_EQ(m->i_y, 490.0f);
    m->SetPosition(100, 491);
    Call(Fn("move_wrap"), {Bool(false), Bool(true), Real(10)}, m);
    EXPECT_EQ(m->i_y, -9.0f);
    EXPECT_EQ(m->i_x, 100.0f);
    m->SetPosition(-1, 20);
    // With no margin the shift is the room width: -1 + 640 = 639. The y axis is switched off and
    // keeps its value.
    Call(Fn("move_wrap"), {Bool(true), Bool(false), Real(0)}, m);
    EXPECT_EQ(m->i_x, 639.0f);
    EXPECT_EQ(m->i_y, 20.0f);
    // Without a calling instance the movement built-ins leave everything alone.
    for (const char* name : {"move_wrap", "move_snap", "move_towards_point", "move_contact_all", "move_bounce_all"})
        Call(Fn(name), {Bool(true), Bool(true), Real(0)});
    EXPECT_EQ(Num(Call(Fn("mp_linear_step"), {Real(5), Real(5), Real(1), Bool(false)})), 0.0);
}

TEST_F(MovementBuiltins, DistanceToPointAndToObjectMeasureFromTheBox) {
    CInstance* m = Make(0, 0, 0);
    // The box is computed first and then overwritten with round numbers; the other way round the
    // computed edges would replace them.
    m->Compute_BoundingBox(true);
    m->i_bbox.left = m->i_bbox.top = 0;
    m->i_bbox.right = m->i_bbox.bottom = 10;
    // The point is 3 right of and 4 below the corner (10, 10), so the distance is 5. A point on
    // the edge gives 0, and one to the left counts the x gap alone.
    EXPECT_EQ(Num(Call(Fn("distance_to_point"), {Real(13), Real(14)}, m)), 5.0);
    EXPECT_EQ(Num(Call(Fn("distance_to_point"), {Real(5), Real(10)}, m)), 0.0);
    EXPECT_EQ(Num(Call(Fn("distance_to_point"), {Real(-3), Real(5)}, m)), 3.0);
    // No other instance: the far value; the caller itself does not count.
    EXPECT_EQ(Num(Call(Fn("distance_to_object"), {Real(0)}, m)), 1000000.0);
    CInstance* block = Make(2, 0, 0);
    block->Compute_BoundingBox(true);
    // The gaps to the caller's box are 14 - 10 = 4 and 13 - 10 = 3, so the distance is 5 again,
    // whether the block is named by object or by reference.
    block->i_bbox.left = 14, block->i_bbox.top = 13, block->i_bbox.right = 30, block->i_bbox.bottom = 29;
    EXPECT_EQ(Num(Call(Fn("distance_to_object"), {Real(2)}, m)), 5.0);
    EXPECT_EQ(Num(Call(Fn("distance_to_object"), {InstRef(block)}, m)), 5.0);
    // A deactivated instance is passed over, so the answer is the far value, as if there were no
    // block.
    block->m_InstFlags |= INSTANCE_DEACTIVATED;
    EXPECT_EQ(Num(Call(Fn("distance_to_object"), {Real(2)}, m)), 1000000.0);
    block->m_InstFlags &= ~uint32_t(INSTANCE_DEACTIVATED);
    EXPECT_EQ(ErrorOf([&] {
                  Call(Fn("distance_to_point"), {Real(1), Real(1)});
              }),
              "distance_to_point() can only be called from an instance\n");
}

// The places are random, so the test repeats the call and checks limits, not positions. With a
// snap of 32 and a box of 10, the largest x that fits is 608, because 640 + 10 would leave the
// room.
TEST_F(MovementBuiltins, MoveRandomSnapsAndKeepsTheBoxInTheRoom) {
    CInstance* m = Make(0, 5, 5);
    for (int i = 0; i < 20; ++i) {
        Call(Fn("move_random"), {Real(32), Real(32)}, m);
        EXPECT_EQ(int(m->i_x) % 32, 0) << m->i_x;
        EXPECT_EQ(int(m->i_y) % 32, 0) << m->i_y;
        EXPECT_GE(m->i_x, 0.0f);
        EXPECT_LE(m->i_x + 10, 640.0f);
        EXPECT_LE(m->i_y + 10, 480.0f);
    }
    // A room no wider than the box: the low bound without a draw.
    Run_Room->m_width = 10;
    Call(Fn("move_random"), {Real(0), Real(0)}, m);
    EXPECT_EQ(m->i_x, 0.0f);
    // No free place anywhere: 100 tries, then the instance stays.
    Run_Room->m_width = 16;
    // The block fills the 16 by 16 room, so any place where the mover's box fits overlaps it. The
    // start at (3, 4) is away from the corner, so a move to 0 would show.
    Run_Room->m_height = 16;
    Make(2, 0, 0);
    m->SetPosition(3, 4);
    Call(Fn("move_random"), {Real(0), Real(0)}, m);
    EXPECT_EQ(m->i_x, 3.0f);
    EXPECT_EQ(m->i_y, 4.0f);
    EXPECT_EQ(ErrorOf([&] {
                  Call(Fn("move_random"), {Real(1), Real(1)});
              }),
              "move_random() can only be called from an instance\n");
}

TEST_F(MovementBuiltins, MoveAndCollideStopsAtTheStartOrWithoutMotion) {
    CInstance* m = Make(0, 0, 0);
    CInstance* block = Make(2, 5, 5);
    // Already overlapping: that one hit, no move.
    EXPECT_EQ(Refs(Call(Fn("move_and_collide"), {Real(10), Real(0), Real(2)}, m)), std::vector<int64_t>{RefOf(block)});
    EXPECT_EQ(m->i_x, 0.0f);
    // -4 and a zero motion: an empty array, no move.
    EXPECT_TRUE(Refs(Call(Fn("move_and_collide"), {Real(10), Real(0), Real(-4)}, m)).empty());
    // Far from the block, so the empty results that follow come from the motion and not from the
    // target.
    m->SetPosition(100, 100);
    EXPECT_TRUE(Refs(Call(Fn("move_and_collide"), {Real(0), Real(0), Real(2)}, m)).empty());
    EXPECT_EQ(m->i_x, 100.0f);
    // Free way: the whole motion.
    EXPECT_TRUE(Refs(Call(Fn("move_and_collide"), {Real(10), Real(-6), Real(2)}, m)).empty());
    // Compared with a small tolerance, as the sum of several float steps may differ in the last
    // digits.
    EXPECT_FLOAT_EQ(m->i_x, 110.0f);
    EXPECT_FLOAT_EQ(m->i_y, 94.0f);
    EXPECT_EQ(ErrorOf([&] {
                  Call(Fn("move_and_collide"), {Real(1), Real(1), Real(2)});
              }),
              "Error:: move_and_collide::current self is not an instance");
}

TEST_F(MovementBuiltins, MoveAndCollideReportsEachWallOnceInTheOrderMet) {
    // A tall wall straight ahead, a block the slide runs into above it.
    CInstance* m = Make(0, 0, 100);
    CInstance* wall = Make(1, 15, 0);
    CInstance* block = Make(2, 10, 80);
    const std::vector<int64_t> hits = Refs(Call(Fn("move_and_collide"), {Real(12), Real(-4), Real(-3), Real(16)}, m));
    ASSERT_FALSE(hits.empty());
    // The comparison is on order and count, so a wall touched in several of the 16 steps must
    // still appear once, and before the block.
    EXPECT_EQ(hits, (std::vector<int64_t>{RefOf(wall), RefOf(block)}));
    // Never into the wall (as the collision tests count it).
    EXPECT_EQ(Num(Call(Fn("place_meeting"), {Real(m->i_x), Real(m->i_y), InstRef(wall)}, m)), 0.0);
    EXPECT_LT(m->i_x, 15.0f);
}

// The seventh argument limits the movement on x to 2, and the last, left undefined, sets no limit
// on y. The right edge ends at 12, short of the wall at 15, so nothing is hit; the full 40 would
// have run into it.
TEST_F(MovementBuiltins, MoveAndCollideKeepsWithinTheMaximumMoves) {
    CInstance* m = Make(0, 0, 100);
    Make(1, 15, 0);
    const std::vector<int64_t> hits = Refs(
        Call(Fn("move_and_collide"), {Real(40), Real(40), Real(1), Real(8), Undef(), Undef(), Real(2), Undef()}, m));
    EXPECT_TRUE(hits.empty());
    EXPECT_FLOAT_EQ(m->i_x, 2.0f);
    EXPECT_GT(m->i_y, 120.0f);  // the y axis is not held back
}

TEST_F(MovementBuiltins, MotionSetAndAddAndTheirErrors) {
    CInstance* m = Make(0, 0, 0);
    Call(Fn("motion_set"), {Real(90), Real(4)}, m);
    EXPECT_FLOAT_EQ(m->i_direction, 90.0f);
    EXPECT_FLOAT_EQ(m->i_speed, 4.0f);
    // y grows downwards, so direction 90, which is up, gives a negative vertical speed. The
    // tolerance covers rounding in the sine and cosine.
    EXPECT_NEAR(m->i_vspeed, -4.0f, 1e-5);
    Call(Fn("motion_add"), {Real(0), Real(3)}, m);
    EXPECT_NEAR(m->i_hspeed, 3.0f, 1e-5);
    // The new motion is added as a vector: 3 to the right and 4 up give a speed of 5.
    EXPECT_FLOAT_EQ(m->i_speed, 5.0f);
    // Calls the direct entry point, not the registered built-in, and expects the same kind of
    // error for a null instance.
    EXPECT_EQ(ErrorOf([&] { ZVKTL_motion_set(nullptr, 0, 1); }), "motion_set() can only be called from an instance\n");
    EXPECT_EQ(ErrorOf([&] {
                  Call(Fn("motion_add"), {Real(0), Real(1)});
              }),
              "motion_add() can only be called from an instance\n");
    EXPECT_EQ(ErrorOf([&] { Call(Fn("path_end"), {}); }),
              "path_end :: function cannot be called from outside the scope of an instance");
}

// When errors are suppressed, raising one no longer ends the call, so each built-in must return by
// itself before it uses the null self. Reaching the check after the call is part of the test.
TEST_F(MovementBuiltins, WithErrorsSuppressedABuiltinWithoutAnInstanceEndsAtItsError) {
    Make(1, 100, 0);
    g_fSuppressErrors = 1;
    struct Case {
        const char* name;
        std::vector<RValue> args;
    };
    const Case cases[] = {
        {"move_random", {Real(0), Real(0)}},
        {"place_snapped", {Real(16), Real(16)}},
        {"move_and_collide", {Real(5), Real(0), Real(1)}},
        {"motion_set", {Real(0), Real(1)}},
        {"motion_add", {Real(0), Real(1)}},
        {"distance_to_point", {Real(1), Real(1)}},
        {"path_start", {Real(0), Real(1), Real(0), Bool(false)}},
        {"path_end", {}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the flag of an earlier built-in cannot make a later one
        // pass.
        Code_Error_Occured = 0;
        Call(Fn(c.name), c.args, nullptr);
        EXPECT_TRUE(Code_Error_Occured) << c.name;
    }
    // A struct as self has no box to measure from.
    ZVObjectBase* record = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    // There is a wall to measure to, so the far value comes from the caller being a struct.
    EXPECT_EQ(Num(Call(Fn("distance_to_object"), {Real(1)}, reinterpret_cast<CInstance*>(record))), 1000000.0);
    // Freed through its slot: a struct deleted behind the slot table leaves the table pointing at it.
    ZVObjectBase::Free(record, false);
    // Both are global; left set, they would hide errors in later tests.
    g_fSuppressErrors = 0;
    Code_Error_Occured = 0;
}

TEST_F(MovementBuiltins, PlaceTestsAgainstSolidAnyAndATarget) {
    CInstance* m = Make(0, 0, 0);
    CInstance* block = Make(2, 40, 0);
    // Object 0, so a second mover with its 10 by 10 box, and not solid.
    CInstance* bare = Make(0, 80, 0);
    // At x 35 the mover covers 35 to 45 and overlaps the block, which starts at 40.
    EXPECT_EQ(Num(Call(Fn("place_free"), {Real(35), Real(0)}, m)), 0.0);
    EXPECT_EQ(Num(Call(Fn("place_free"), {Real(75), Real(0)}, m)), 1.0);  // not solid
    // At x 75 it covers 75 to 85 and overlaps the second mover at 80. place_free passes because
    // that one is not solid, while place_empty counts it, unless the third argument restricts the
    // test to blocks.
    EXPECT_EQ(Num(Call(Fn("place_empty"), {Real(75), Real(0)}, m)), 0.0);
    EXPECT_EQ(Num(Call(Fn("place_empty"), {Real(75), Real(0), Real(2)}, m)), 1.0);
    EXPECT_EQ(Num(Call(Fn("place_meeting"), {Real(35), Real(0), InstRef(block)}, m)), 1.0);
    // Here the target is a plain instance id, not a reference. The box ends at 45, well before 80.
    EXPECT_EQ(Num(Call(Fn("place_meeting"), {Real(35), Real(0), Real(bare->i_id)}, m)), 0.0);
    EXPECT_TRUE(ZVKTL_place_free(m, 100, 100));
}

}  // namespace MovementFunctionsTestLocal
}  // namespace
