// The physics built-ins as scripts call them: registration, the world,
// fixtures bound to instances, materials, joints and their instance
// arguments, overlap tests, ray casts, and the particle built-ins.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtins/physics/PhysicsFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/physics/PhysicsJoint.h"
#include "runtime/run/startup/Modules.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/runtime/physics/PhysicsTestWorld.h"
#include "tests/runtime/sprites/SpriteFixture.h"
#include "tests/support/RecordingGraphicsDevice.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/builtins/SuppressedCall.h"
#include "tests/support/core/MadeValues.h"

namespace {

// Calls the physics built-ins through the function table as a script would, with a chosen instance
// as self, and checks results, error texts and the state of the world, bodies, fixtures and
// joints. The usual order is objects loaded, MakeWorld, instances, then bodies by binding a
// fixture, and tests of errors leave one of these steps out. Scripts work in pixels while the
// world works in metres, so the scale given to MakeWorld enters several of the expected numbers.
RValue Num(double d) { return madevalues::Number(d); }

// Number, Error and Fixture all go through Call, so each of them resets g_pFunction and frees its
// arguments whether or not the built-in raised.
class PhysicsBuiltins : public builtincall::WithFamilies<PhysicsTest, InitPhysicsFunctions> {
protected:
    // Runs a built-in as `self` calls it; the result it had when it ended
    // (also by an error, whose text goes to `error`).
    RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr, std::string* error = nullptr) {
        int id = -1;
        RValue result = Undef();
        if (!Code_Function_Find(name, &id)) {
            ADD_FAILURE() << name << " is not registered";
            return result;
        }
        // Set only while the routine runs. The raise is caught here, so the reset below is reached
        // on both paths.
        g_pFunction = &the_functions[id];
        try {
            the_functions[id].f_routine(result, self, self, int(args.size()), args.data());
        } catch (const ZVKTLException& e) {
            // A raise nobody asked about fails the test; with error given it is an expected
            // outcome.
            if (error)
                *error = e.message();
            else
                ADD_FAILURE() << name << ": " << e.message();
        }
        g_pFunction = nullptr;
        // The arguments are released here, so a caller builds new values for each call and must
        // not read the ones it passed.
        for (RValue& a : args) FREE_RValue(&a);
        return result;
    }
    // Requires a result of kind number, so a boolean or undefined fails even if its val would
    // match.
    double Number(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
        RValue r = Call(name, std::move(args), self);
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_NUMBER)) << name;
        return r.val;
    }
    // Gives the message, or an empty string when nothing was raised. A result that is not a number
    // comes back as -12345, so it cannot pass for a 0 or a -1.
    std::string Error(const char* name, std::vector<RValue> args, CInstance* self = nullptr, double* result = nullptr) {
        std::string error;
        RValue r = Call(name, std::move(args), self, &error);
        if (result) *result = KIND_OF(&r) == KIND_NUMBER ? r.val : -12345;
        FREE_RValue(&r);
        return error;
    }
    // Makes a room without a world, the state between the two kinds of error; a room already there
    // is kept.
    void Room() {
        if (!Run_Room) Run_Room = new CRoom();
    }
    // Makes a fixture and gives it a shape. The new id goes in front of the shape's numbers
    // because the setters take the fixture first.
    int Fixture(std::vector<RValue> shape, const char* setter) {
        const int f = int(Number("physics_fixture_create", {}));
        shape.insert(shape.begin(), Num(f));
        RValue r = Call(setter, std::move(shape));
        FREE_RValue(&r);
        return f;
    }
};

// ---- registration ----

TEST(PhysicsRegistration, TheFamilyRegistersOnceAfterTheSoundFamilyWithItsCounts) {
    // Empties the table and registers the families of all modules, since the place of physics
    // among the others is what is tested.
    FINALIZE_Code_Function();
    Modules_RegisterFunctions();
    int first = -1, last = -1, sound = -1, gamepad = -1;
    ASSERT_TRUE(Code_Function_Find("physics_world_create", &first));
    ASSERT_TRUE(Code_Function_Find("physics_debug", &last));
    ASSERT_TRUE(Code_Function_Find("audio_play_sound", &sound));
    ASSERT_TRUE(Code_Function_Find("gamepad_is_supported", &gamepad));
    EXPECT_LT(sound, first);
    EXPECT_LT(last, gamepad);
    int physics = 0;
    // Counting the names with the prefix and comparing the count with the width of the range shows
    // that the family is one unbroken block.
    for (int i = 0; i < the_numb; ++i)
        if (std::strncmp(the_functions[i].f_name, "physics_", 8) == 0) {
            ++physics;
            EXPECT_TRUE(i >= first && i <= last) << the_functions[i].f_name;
        }
    EXPECT_EQ(physics, last - first + 1);  // together, and each name once
    // 100 built-ins in total; one added or dropped has to be reflected here.
    EXPECT_EQ(physics, 54 + 44 + 2);
    const struct {
        const char* name;
        int argc;
    } rows[] = {{"physics_world_create", 1},
                {"physics_fixture_set_edge_shape", 5},
                {"physics_joint_prismatic_create", 13},
                {"physics_particle_group_circle", 2},
                {"physics_particle_get_data_particle", 2},
                {"physics_particle_group_begin", 12},
                {"physics_raycast", 5},
                {"physics_debug", 1}};
    for (const auto& r : rows) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(r.name, &id)) << r.name;
        EXPECT_EQ(the_functions[id].f_argnumb, r.argc) << r.name;
    }
    // The particle built-ins sit between the joints and the ray cast.
    int jointDelete = -1, particleCreate = -1, gravityScale = -1, raycast = -1;
    Code_Function_Find("physics_joint_delete", &jointDelete);
    Code_Function_Find("physics_particle_create", &particleCreate);
    Code_Function_Find("physics_particle_set_gravity_scale", &gravityScale);
    Code_Function_Find("physics_raycast", &raycast);
    // Neighbouring ids prove that nothing sits between the groups.
    EXPECT_EQ(particleCreate, jointDelete + 1);
    EXPECT_EQ(raycast, gravityScale + 1);
    // Leaves the table empty, so the full set does not stay behind for later tests.
    FINALIZE_Code_Function();
}

// ---- world ----

TEST_F(PhysicsBuiltins, CreatingTheWorldTwiceKeepsOneWorldWithTheSecondScale) {
    // The test starts without a room, so the first call raises.
    EXPECT_EQ(Error("physics_world_create", {Num(0.1)}), "No room is available to create a physics world for");
    Room();
    Call("physics_world_create", {Num(0.1)});
    CPhysicsWorld* first = Run_Room->m_pPhysicsWorld;
    ASSERT_NE(first, nullptr);
    // A second call changes the scale of the world already there; the pointer stays the same, so a
    // world in use is not replaced.
    Call("physics_world_create", {Num(0.25)});
    EXPECT_EQ(Run_Room->m_pPhysicsWorld, first);
    EXPECT_FLOAT_EQ(first->m_pixelToMetreScale, 0.25f);
    // A scale the world cannot divide by is refused; the world keeps its own.
    EXPECT_FALSE(Error("physics_world_create", {Num(0)}).empty());
    EXPECT_FLOAT_EQ(first->m_pixelToMetreScale, 0.25f);
}

// The room is tested before the world, so without either the message is about the room. Some
// built-ins put a name in front of the text and some do not, and both forms are fixed here.
TEST_F(PhysicsBuiltins, WorldSettingsNeedARoomThenAWorld) {
    const char* noRoom = "No room is available to create a physics world for";
    const char* noWorld = "The current room does not have a physics world representation";
    EXPECT_EQ(Error("physics_world_gravity", {Num(0), Num(1)}), noRoom);
    Room();
    EXPECT_EQ(Error("physics_world_gravity", {Num(0), Num(1)}), noWorld);
    EXPECT_EQ(Error("physics_world_draw_debug", {Num(3)}), noWorld);
    EXPECT_EQ(Error("physics_pause_enable", {Num(1)}),
              "physics_pause_enable() The current room does not have a physics world representation");
    EXPECT_EQ(Error("physics_particle_count", {}),
              "physics_particle_count() The current room does not have a physics world representation");
    double result = 0;
    EXPECT_EQ(Error("physics_particle_get_max_count", {}, nullptr, &result),
              "physics_particle_max_count() The current room does not have a physics world representation");
    // The result is already -1 when the error is raised, so it is not left undefined.
    EXPECT_EQ(result, -1);
    MakeWorld(0.1f, 60);
    Call("physics_world_gravity", {Num(3), Num(4)});
    // Gravity is stored as given, 4 for 4: the scale of 0.1 is not applied to it.
    EXPECT_FLOAT_EQ(world->GetGravity().y, 4);
    Call("physics_pause_enable", {Num(1)});
    EXPECT_TRUE(world->m_paused);
}

// ---- fixtures and bodies ----

// With errors suppressed (the debugger's evaluation) a raise returns: every
// built-in that is missing its room, world, fixture, body or joint must stop
// at its raise, not go on with the one that is none.
TEST_F(PhysicsBuiltins, EachBuiltinStopsAtItsRaiseWhileErrorsAreSuppressed) {
    // Put aside here and restored at the end, so the tear-down finds the room it had before.
    CRoom* room = Run_Room;
    Run_Room = nullptr;  // no room, so no world; no fixture, body or joint 999
    // These raise nothing in this state: a fixture, for one, can be made without a world, and
    // deleting an unknown one is ignored.
    const char* const quiet[] = {"physics_fixture_create", "physics_fixture_delete", "physics_debug"};
    int checked = 0;
    for (int id = 0; id < the_numb; ++id) {
        const char* name = the_functions[id].f_name;
        if (!name || std::strncmp(name, "physics_", 8) != 0) continue;
        bool skip = false;
        for (const char* q : quiet) skip = skip || std::strcmp(q, name) == 0;
        if (skip) continue;
        SCOPED_TRACE(name);
        // As many arguments as the built-in declares, each 999, an id that names nothing. A
        // negative count is taken as 0, as it would turn into a huge size otherwise.
        std::vector<RValue> args(size_t(std::max(the_functions[id].f_argnumb, 0)), Num(999));
        bool raised = false;
        RValue r = builtincall::CallSuppressed(the_functions[id].f_routine, args, &raised);
        FREE_RValue(&r);
        EXPECT_TRUE(raised);
        ++checked;
    }
    // Guards against a loop that passes by testing nothing. With 100 physics names and 3 left out,
    // 97 are expected.
    EXPECT_GT(checked, 90);
    Run_Room = room;
}

// Indices follow the load order: Crate is object 0 and gets three instances, Nothing is object 1
// and has none. The fixture id is looked up before the world, so with neither present the message
// names the fixture.
TEST_F(PhysicsBuiltins, BindingToAnObjectBindsEachInstanceAndAnswersTheLastIndex) {
    LoadObjects({Obj("Crate"), Obj("Nothing")});
    Room();
    EXPECT_EQ(Error("physics_fixture_bind", {Num(99), Num(0)}), "The physics fixture does not exist");
    const int f = int(Number("physics_fixture_create", {}));
    // Making the fixture needed no world; giving it a shape and binding it do.
    EXPECT_EQ(Error("physics_fixture_set_box_shape", {Num(f), Num(5), Num(5)}),
              "The current room does not have a physics world representation");
    EXPECT_EQ(Error("physics_fixture_bind", {Num(f), Num(0)}),
              "Cannot bind a fixture if no physics world exists for the current room");
    MakeWorld(0.1f, 60);
    Call("physics_fixture_set_box_shape", {Num(f), Num(5), Num(5)});
    Call("physics_fixture_set_density", {Num(f), Num(1)});
    CInstance* inst[3] = {Make(0, 10, 10), Make(0, 40, 10), Make(0, 70, 10)};
    // Object 0 stands for all three instances, not just self. The answer is the fixture's index on
    // a body, 0 because each body gets its first.
    EXPECT_EQ(Number("physics_fixture_bind", {Num(f), Num(0)}, inst[0]), 0);
    for (CInstance* i : inst) ASSERT_NE(BodyOf(i), nullptr);
    EXPECT_NE(BodyOf(inst[0]), BodyOf(inst[2]));
    // A second binding to one instance adds a fixture under the next index.
    EXPECT_EQ(Number("physics_fixture_bind_ext", {Num(f), Num(inst[1]->i_id), Num(4), Num(0)}, inst[0]), 1);
    // No instance bound: -1.
    EXPECT_EQ(Number("physics_fixture_bind", {Num(f), Num(1)}, inst[0]), -1);
}

TEST_F(PhysicsBuiltins, FixtureSettersStoreWhatTheyAreGiven) {
    Room();
    MakeWorld(0.1f, 60);
    const int f = int(Number("physics_fixture_create", {}));
    // A negative friction is stored as 0 and raises nothing.
    Call("physics_fixture_set_friction", {Num(f), Num(-1)});
    // The pointer is good until the delete below; after that the factory is asked again by id.
    CPhysicsFixture* fixture = CPhysicsFixtureFactory::FindFixture(f);
    EXPECT_EQ(fixture->m_def.friction, 0);
    Call("physics_fixture_set_friction", {Num(f), Num(0.7)});
    EXPECT_FLOAT_EQ(fixture->m_def.friction, 0.7f);
    Call("physics_fixture_set_circle_shape", {Num(f), Num(20)});
    EXPECT_EQ(fixture->Shape(), kShapeCircle);
    // A circle takes no point.
    EXPECT_EQ(Error("physics_fixture_add_point", {Num(f), Num(1), Num(1)}),
              "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
    Call("physics_fixture_set_kinematic", {Num(f)});
    EXPECT_TRUE(fixture->m_kinematic);
    Call("physics_fixture_delete", {Num(f)});
    Call("physics_fixture_delete", {Num(f)});  // unknown now: ignored
    EXPECT_EQ(CPhysicsFixtureFactory::FindFixture(f), nullptr);
}

// The material built-ins find a fixture by its index on self. An index self never had answers 0
// quietly, while an instance without a body raises.
TEST_F(PhysicsBuiltins, MaterialsOfSelfsFixtures) {
    LoadObjects({Obj("Crate")});
    MakeWorld(0.1f, 60);
    CInstance* a = Make(0, 10, 10);
    CInstance* bare = Make(0, 50, 50);
    BindBox(a, 5, 5, 2);
    EXPECT_FLOAT_EQ(float(Number("physics_get_density", {Num(0)}, a)), 2);
    EXPECT_EQ(Number("physics_get_density", {Num(7)}, a), 0);  // an index it never had
    double result = 0;
    EXPECT_EQ(Error("physics_get_density", {Num(0)}, bare, &result),
              "The instance does not have an associated physics representation");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Error("physics_set_friction", {Num(0), Num(1)}, bare, &result),
              "The instance does not have an associated physics representation");
    // The setter leaves 0 where the getter above left -1.
    EXPECT_EQ(result, 0);
    // The negative value is turned into 0, as the next reading shows.
    EXPECT_EQ(Number("physics_set_friction", {Num(0), Num(-3)}, a), 0);
    EXPECT_EQ(Number("physics_get_friction", {Num(0)}, a), 0);
}

TEST_F(PhysicsBuiltins, ForcesNeedSelfsBodyThenTheWorld) {
    LoadObjects({Obj("Crate")});
    MakeWorld(0.1f, 60);
    CInstance* a = Make(0, 10, 10);
    BindBox(a, 5, 5, 1);
    // The impulse acts at (10, 10), where the instance stands, and points along x. The velocity
    // changes at once, without a step of the world.
    Call("physics_apply_impulse", {Num(10), Num(10), Num(3), Num(0)}, a);
    EXPECT_GT(BodyOf(a)->GetLinearVelocity().x, 0);
    CInstance* bare = Make(0, 50, 50);
    EXPECT_EQ(Error("physics_apply_force", {Num(0), Num(0), Num(1), Num(0)}, bare),
              "The instance does not have an associated physics representation");
}

// ---- joints ----

TEST_F(PhysicsBuiltins, JointCreatorsNameTheInstanceOrThemselvesWhenAnArgumentFails) {
    // Object 0 is Crate, 1 is Empty, which has no instance, and 2 is Plain, whose instance gets no
    // body. The first error needs an object without instances, the second an instance without a
    // body.
    LoadObjects({Obj("Crate"), Obj("Empty"), Obj("Plain")});
    MakeWorld(0.1f, 60);
    CInstance* a = Make(0, 10, 10);
    BindCircle(a, 5, 1);
    CInstance* plain = Make(2, 50, 50);
    double result = 0;
    // -1 is self, which resolves; 1 is Empty, so the message gives the number that found nothing.
    EXPECT_EQ(
        Error("physics_joint_distance_create", {Num(-1), Num(1), Num(0), Num(0), Num(1), Num(1), Num(0)}, a, &result),
        "Unable to find instance: 1");
    EXPECT_EQ(result, -1);
    // Both instances are found here but one has no body, so the message names the built-in
    // instead.
    EXPECT_EQ(Error("physics_joint_wheel_create",
                    {Num(-1), Num(plain->i_id), Num(0), Num(0), Num(0), Num(1), Num(0), Num(0), Num(0), Num(0), Num(0),
                     Num(0)},
                    a),
              "physics_joint_wheel_create: An instance does not have an associated physics representation");
    EXPECT_EQ(Error("physics_joint_enable_motor", {Num(12345), Num(1)}), "A joint does not exist");
    // Resolved: an object's first instance, and self.
    CInstance* b = Make(0, 60, 10);
    BindCircle(b, 5, 1);
    const int id = int(Number("physics_joint_distance_create",
                              {Num(-1), Num(b->i_id), Num(10), Num(10), Num(60), Num(10), Num(0)}, a));
    // Joint ids are above 0, so the -1 of a failed creation cannot be taken for one.
    ASSERT_GT(id, 0);
    // The length is given back in pixels: the anchors are 60 - 10 = 50 apart, which is 5 metres at
    // a scale of 0.1.
    EXPECT_NEAR(Number("physics_joint_get_value", {Num(id), Num(double(kJointLength1))}), 50, 1e-3);
    Call("physics_joint_delete", {Num(id)});
    EXPECT_EQ(CPhysicsJointFactory::FindJoint(id), nullptr);
}

// ---- overlap ----

TEST_F(PhysicsBuiltins, OverlapAnswersOneOrZeroAsNumbers) {
    LoadObjects({Obj("Crate"), Obj("Wall"), Obj("Empty")});
    MakeWorld(0.1f, 60);
    CInstance* a = Make(0, 10, 10);
    BindBox(a, 5, 5, 1);
    CInstance* wall = Make(1, 100, 10);
    BindBox(wall, 5, 5, 0);
    // Self is tested as if it stood at x = 98, not where it is. There it would cover 93 to 103 and
    // the wall covers 95 to 105, so they overlap; at x = 10 it covers 5 to 15 and they do not.
    RValue near = Call("physics_test_overlap", {Num(98), Num(10), Num(0), Num(1)}, a);
    EXPECT_EQ(KIND_OF(&near), uint32_t(KIND_NUMBER));
    EXPECT_EQ(near.val, 1);
    EXPECT_EQ(Number("physics_test_overlap", {Num(10), Num(10), Num(0), Num(1)}, a), 0);
    EXPECT_EQ(Number("physics_test_overlap", {Num(98), Num(10), Num(0), Num(2)}, a), 0);  // no instances
}

// ---- ray casts ----

class Raycasts : public PhysicsBuiltins {
protected:
    // BindBox takes half sizes, so along y = 0 the near box spans 35 to 45 and the far one 75 to
    // 85. The expected hits of the ray casts follow from these numbers.
    void SetUp() override {
        PhysicsBuiltins::SetUp();
        LoadObjects({Obj("Near"), Obj("Far")});
        MakeWorld(0.1f, 60);
        nearBox = Make(0, 40, 0);
        BindBox(nearBox, 5, 5, 0);
        farBox = Make(1, 80, 0);
        BindBox(farBox, 5, 5, 0);
    }
    // Casts from (0, 0) to (100, 0), a length at which a fraction of 0.01 is one pixel. The
    // optional arguments in extra are the switch for all hits and then the largest fraction. Call
    // frees the arguments, so targets must be a new value each time.
    RValue Cast(std::vector<RValue> extra, RValue targets) {
        std::vector<RValue> args = {Num(0), Num(0), Num(100), Num(0), targets};
        for (RValue& e : extra) args.push_back(e);
        return Call("physics_raycast", std::move(args));
    }
    // The far object comes first, so a cast that stopped at the first target with a hit would give
    // the wrong instance.
    static RValue Targets() {
        RValue a = Undef();
        RValue far = Num(1), nearV = Num(0);
        SET_RValue(&a, &far, nullptr, 0);
        SET_RValue(&a, &nearV, nullptr, 1);
        return a;
    }
    // Needs an array of structs with i inside it; -12345 marks an absent member.
    static double Member(const RValue& array, int i, const char* name) {
        const RValue& record = array.pRefArray->m_items[i];
        RValue* v = record.pObj->FindValue(name);
        return v ? REAL_RValue(v) : -12345;
    }
    // A result that is no array counts as no hits, so an undefined result can be passed too.
    static int Length(const RValue& v) { return KIND_OF(&v) == KIND_ARRAY ? v.pRefArray->m_length : 0; }
    CInstance* nearBox = nullptr;
    CInstance* farBox = nullptr;
};

TEST_F(Raycasts, TheClosestHitOverAllTargetsIsOneRecord) {
    RValue r = Cast({}, Targets());
    ASSERT_EQ(Length(r), 1);
    EXPECT_EQ(Member(r, 0, "instance"), nearBox->i_id);
    // The near face is at x = 35 on a ray of 100, hence 0.35. The normal points back towards the
    // start, hence -1 below.
    EXPECT_NEAR(Member(r, 0, "fraction"), 0.35, 1e-4);
    EXPECT_NEAR(Member(r, 0, "hitpointX"), 35, 1e-3);
    EXPECT_NEAR(Member(r, 0, "normalX"), -1, 1e-4);
    FREE_RValue(&r);
}

TEST_F(Raycasts, AllHitsGiveOneRecordPerBodyAndTheFractionLimitsTheRay) {
    RValue all = Cast({Num(1)}, Targets());
    EXPECT_EQ(Length(all), 2);
    FREE_RValue(&all);
    // Half of the ray ends at x = 50, past the near box's face at 35 and short of the far one's at
    // 75.
    RValue half = Cast({Num(1), Num(0.5)}, Targets());
    ASSERT_EQ(Length(half), 1);
    EXPECT_EQ(Member(half, 0, "instance"), nearBox->i_id);
    FREE_RValue(&half);
    // Undefined optional arguments take their defaults.
    RValue defaults = Cast({Undef(), Undef()}, Targets());
    // One record: the default is the closest hit only.
    EXPECT_EQ(Length(defaults), 1);
    FREE_RValue(&defaults);
    // Nothing hit: the result is left as it was.
    RValue none = Cast({}, Num(5));
    EXPECT_EQ(KIND_OF(&none), uint32_t(KIND_UNDEFINED));
}

// The built-in tests the argument count itself: Call goes straight to the routine, so no outer
// check comes between.
TEST_F(Raycasts, FewerThanFiveArgumentsAreRefusedAndFiveReadNoMore) {
    std::string error;
    Call("physics_raycast", {Num(0), Num(0), Num(100), Num(0)}, nullptr, &error);
    EXPECT_EQ(error, "physics_raycast() :: must have at least 5 parameters");
    // Five given, with values past them that could not be read as a switch.
    int id = -1;
    ASSERT_TRUE(Code_Function_Find("physics_raycast", &id));
    // Seven values are in memory but the count passed is 5. The two structs would raise if read as
    // the optional arguments, so a quiet call shows that the count is obeyed. The target is a lone
    // object index here, not an array.
    RValue args[7] = {Num(0), Num(0), Num(100), Num(0), Num(0), Kind(KIND_STRUCT), Kind(KIND_STRUCT)};
    RValue result = Undef();
    EXPECT_NO_THROW(the_functions[id].f_routine(result, nullptr, nullptr, 5, args));
    EXPECT_EQ(Length(result), 1);
    FREE_RValue(&result);
    // The room's pointer is cleared before the world is deleted and the test's own right after it,
    // so nothing later reaches the freed world through either.
    Run_Room->m_pPhysicsWorld = nullptr;
    delete world;
    world = nullptr;
    Call("physics_raycast", {Num(0), Num(0), Num(100), Num(0), Num(0)}, nullptr, &error);
    EXPECT_EQ(error, "physics_raycast() The current room does not have a physics world representation");
}

// With errors suppressed (the debugger's evaluation) the raise returns: the
// cast stops there, reading neither a fifth argument it was not given nor the
// room's missing world.
TEST_F(Raycasts, ARaiseEndsTheCastWhileErrorsAreSuppressed) {
    // Two raises are tried: four arguments with a world present, then five arguments without a
    // world. The undefined result shows that the cast did not go on to build a list of hits.
    int id = -1;
    ASSERT_TRUE(Code_Function_Find("physics_raycast", &id));
    bool raised = false;
    RValue r = builtincall::CallSuppressed(the_functions[id].f_routine, {Num(0), Num(0), Num(100), Num(0)}, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_UNDEFINED));
    Run_Room->m_pPhysicsWorld = nullptr;
    delete world;
    world = nullptr;
    r = builtincall::CallSuppressed(the_functions[id].f_routine, {Num(0), Num(0), Num(100), Num(0), Num(0)}, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_UNDEFINED));
}

// ---- particles ----

TEST_F(PhysicsBuiltins, ParticlesAreMadeAndReadBackInPixels) {
    Room();
    MakeWorld(0.05f, 60);
    // The first particle gets index 0. Pixels become metres on the way in: 30 * 0.05 = 1.5 and 60
    // * 0.05 = 3.
    EXPECT_EQ(
        Number("physics_particle_create", {Num(0), Num(30), Num(60), Num(0), Num(0), Num(0xFFFFFF), Num(1), Num(0)}),
        0);
    EXPECT_FLOAT_EQ(world->Particles().m_positions[0].x, 1.5f);
    EXPECT_FLOAT_EQ(world->Particles().m_positions[0].y, 3.0f);
    const int slot = CreateBuffer(16, eBuffer_Format_Grow, 1);
    RValue getData = Call("physics_particle_get_data", {Num(slot), Num(2)});
    EXPECT_EQ(getData.val, -1);  // no result of its own
    // The position comes back in pixels, as two floats at the start of the buffer: 1.5 / 0.05 =
    // 30.
    float xy[2];
    std::memcpy(xy, GetIBuffer(slot)->Data(), sizeof xy);
    EXPECT_FLOAT_EQ(xy[0], 30);
    EXPECT_FLOAT_EQ(xy[1], 60);
    EXPECT_EQ(Error("physics_particle_get_data", {Num(slot + 50), Num(2)}),
              "Illegal Buffer Index " + std::to_string(slot + 50));
    FreeIBuffer(slot);
    EXPECT_EQ(Number("physics_particle_count", {}), 1);
}

TEST_F(PhysicsBuiltins, GroupsThroughTheBuiltins) {
    // A group is made in steps: begin sets it up, a shape is added, and end creates it and answers
    // its id.
    Room();
    MakeWorld(0.05f, 60);
    Call("physics_particle_group_begin",
         {Num(0), Num(0), Num(100), Num(100), Num(45), Num(0), Num(0), Num(0), Num(0xFFFFFF), Num(1), Num(1), Num(0)});
    // No shape yet: refused without touching the particles.
    EXPECT_EQ(Number("physics_particle_group_end", {}), -1);
    // The refused end did not drop what begin set up, so a shape added now completes it without a
    // second begin.
    Call("physics_particle_group_circle", {Num(10), Num(0)});
    const int g = int(Number("physics_particle_group_end", {}));
    EXPECT_EQ(g, 0);
    // Begun at an angle of 45, the group reads back as -45: the sign is turned.
    EXPECT_NEAR(Number("physics_particle_group_get_angle", {Num(g)}), -45, 1e-3);
    EXPECT_EQ(Number("physics_particle_group_get_angle", {Num(9)}), 0);
    Call("physics_particle_group_delete", {Num(g)});
    // No new begin or shape is given: the definition is still there after the delete, and the new
    // group takes the id 0 again.
    EXPECT_EQ(Number("physics_particle_group_end", {}), 0);
    Call("physics_particle_set_radius", {Num(4)});
    // Set and read in the same unit; the tolerance covers rounding on the way there and back.
    EXPECT_NEAR(Number("physics_particle_get_radius", {}), 4, 1e-4);
    EXPECT_FALSE(Error("physics_particle_set_radius", {Num(0)}).empty());
}

TEST_F(PhysicsBuiltins, PolygonRegionsComeFromAListAndAnUnpairedValueIsIgnored) {
    Room();
    MakeWorld(0.05f, 60);
    // All three are at y = 10. Those at x = 10 and 20 lie in the square below, the one at 200
    // outside it.
    for (int x : {10, 20, 200})
        Call("physics_particle_create", {Num(0), Num(x), Num(10), Num(0), Num(0), Num(0), Num(1), Num(0)});
    EXPECT_EQ(Error("physics_particle_delete_region_poly", {Num(77)}), "Data structure with index does not exist.");
    const int id = CreateDsList();
    CDS_List* list = GetDsList(id);
    // Four pairs make a square from 0 to 40; the 999 at the end has no partner and must not become
    // a corner.
    for (double v : {0.0, 0.0, 40.0, 0.0, 40.0, 40.0, 0.0, 40.0, 999.0}) {
        RValue n = Num(v);
        list->Add(&n);
    }
    // The answer is the number of particles deleted.
    EXPECT_EQ(Number("physics_particle_delete_region_poly", {Num(id)}), 2);
    DestroyDsList(id);
}

TEST_F(PhysicsBuiltins, DrawingWithMaskAndCategoryZeroDrawsExactlyTheParticlesOfNoFlags) {
    Room();
    MakeWorld(0.05f, 60);
    // The flag is shared by all sprites, so its earlier value is put back at the end.
    const bool savedCull = CSprite::ms_ignoreCull;
    CSprite::ms_ignoreCull = true;
    const std::vector<gamedata::TexturePageEntry> pages = {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}};
    SpriteFile sprites(pages, {BitmapRecord("spr_drop", 8, 8, 1)});
    sprites.Load();
    // Flags 0, 4 and 0 at x = 20, 40 and 60, so the x of a recorded draw tells which particle it
    // was.
    for (const auto& [flags, x] : {std::pair{0, 20}, {4, 40}, {0, 60}})
        Call("physics_particle_create", {Num(flags), Num(x), Num(x), Num(0), Num(0), Num(0xFFFFFF), Num(1), Num(0)});
    {
        DrawRecorder recorder;
        // A plain masked comparison would let all three through, as flags & 0 is 0 for each. Mask
        // and category both 0 are a case of their own: only the particles whose flags are 0 are
        // drawn, at 20 and 60.
        Call("physics_particle_draw", {Num(0), Num(0), Num(0), Num(0)});
        const auto& d = recorder.draws();
        // Asserted, since the next lines read both entries; a[2] holds the x position.
        ASSERT_EQ(d.size(), 2u);
        EXPECT_NEAR(d[0].a[2], 20, 1e-3);
        EXPECT_NEAR(d[1].a[2], 60, 1e-3);
    }
    {
        // A sprite that does not exist draws nothing and raises nothing.
        DrawRecorder recorder;
        Call("physics_particle_draw", {Num(0), Num(0), Num(9), Num(0)});
        Call("physics_particle_draw_ext", {Num(4), Num(0), Num(9), Num(0), Num(1), Num(1), Num(0), Num(0), Num(1)});
        EXPECT_TRUE(recorder.draws().empty());
        // The mask takes in the particle of flag 4 too.
        Call("physics_particle_draw_ext", {Num(4), Num(0), Num(0), Num(0), Num(2), Num(2), Num(0), Num(0), Num(1)});
        EXPECT_EQ(recorder.draws().size(), 3u);
    }
    Sprite_Init();
    CSprite::ms_ignoreCull = savedCull;
}

TEST_F(PhysicsBuiltins, DrawDebugOfSelfLeavesOutEdgesAndNeedsTheWorld) {
    LoadObjects({Obj("Crate")});
    Room();
    // The instance is made before the world and has no body until a fixture is bound to it.
    CInstance* a = Make(0, 10, 10);
    EXPECT_EQ(Error("physics_draw_debug", {}, a), "The current room does not have a physics world representation");
    MakeWorld(0.1f, 60);
    // Resets the graphics state before the recording device is set up, so the counts below start
    // from nothing.
    ResetGraphicsForTest();
    RecordingGraphicsDevice device;
    Call("physics_draw_debug", {}, a);  // no body: nothing
    const int edge = Fixture({Num(0), Num(0), Num(20), Num(0)}, "physics_fixture_set_edge_shape");
    // -1 binds to self, and the binding is what gives the instance its body.
    Call("physics_fixture_bind", {Num(edge), Num(-1)}, a);
    ASSERT_NE(BodyOf(a), nullptr);
    Call("physics_draw_debug", {}, a);
    // Drawing is batched, so without the flush the device could be empty merely because nothing
    // had been sent yet.
    Graphics::Flush();
    EXPECT_TRUE(device.Draws().empty());
    const int circle = Fixture({Num(5)}, "physics_fixture_set_circle_shape");
    // The circle joins the edge on the same body, so the single draw below also shows that the
    // edge is still left out.
    Call("physics_fixture_bind", {Num(circle), Num(-1)}, a);
    Call("physics_draw_debug", {}, a);
    Graphics::Flush();
    EXPECT_EQ(device.Draws().size(), 1u);  // the circle's outline alone
    ResetGraphicsForTest();
}

}  // namespace
