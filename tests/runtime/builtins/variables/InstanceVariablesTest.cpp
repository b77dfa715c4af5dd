// The instance built-in variables: alarms, flags, depth changes, image,
// path and time-line defaults, struct ids, and the physics properties.
#include <box2d/box2d.h>

#include <cmath>
#include <string>

#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Error.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/layers/Layer.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/builtins/variables/BuiltinFixture.h"

namespace {

using Instances = BallInARoomTest;

// Timer slots 0 to 11 are real. An index outside them is sent to slot 0 on both write and read, so
// a script with a bad index changes alarm 0 and neither fails nor touches other memory.
TEST_F(Instances, AlarmIndicesOutsideTheTwelveUseAlarmZeroAndWritesTruncate) {
    // Index 12 is one past the last slot, so the value lands in slot 0, where 2.9 is cut to 2.
    Set("alarm", 2.9, self, 12);
    EXPECT_EQ(self->i_timer[0], 2);
    // Reads fall back as the write did: each index gives the 2 held in slot 0. INT32_MIN is also
    // what the tests below pass to a set routine when the variable has no array index.
    for (int index : {12, -1, INT32_MIN}) EXPECT_EQ(GetNumber("alarm", self, index), 2) << index;
    // A negative fraction separates truncation from flooring: -3.7 becomes -3, where a floor would
    // give -4. Index 11 is the last valid one and must not fall back to slot 0.
    Set("alarm", -3.7, self, 11);
    EXPECT_EQ(self->i_timer[11], -3);
}

TEST_F(Instances, FlagRules) {
    Set("visible", -1, self);  // rounded, not 0
    EXPECT_EQ(GetNumber("visible", self), 1);
    Set("visible", 0.4, self);
    EXPECT_EQ(GetNumber("visible", self), 0);
    // The flag is switched on first, so the 0 read after writing 0.4 proves that the write cleared
    // it.
    Set("timeline_running", 1, self);
    Set("timeline_running", 0.4, self);  // rounded > 0 only
    EXPECT_EQ(GetNumber("timeline_running", self), 0);
    // A negative value means off for this flag, although the same -1 switched visible on above.
    Set("timeline_loop", -1, self);
    EXPECT_EQ(GetNumber("timeline_loop", self), 0);
    // For solid a negative value means on, as for visible. The bit is checked in m_InstFlags
    // directly, without going through the getter.
    Set("solid", -2, self);
    EXPECT_TRUE(self->m_InstFlags & INSTANCE_SOLID);
}

TEST_F(Instances, DepthJoinsTheChangeListOnceAndOnlyWhenItChanges) {
    // The count is global, so it is zeroed before the test and again after the counting; an entry
    // left over from elsewhere would shift the numbers.
    g_InstanceChangeDepthCount = 0;
    // Writing back the depth the instance already has is no change, so nothing joins the list.
    Set("depth", self->i_depth, self);
    EXPECT_EQ(g_InstanceChangeDepthCount, 0);
    Set("depth", 5, self);
    // The instance is already listed from the write of 5. The count therefore stays at 1, while
    // the depth itself moves on to 6.
    Set("depth", 6, self);
    EXPECT_EQ(g_InstanceChangeDepthCount, 1);
    EXPECT_EQ(GetNumber("depth", self), 6);
    g_InstanceChangeDepthCount = 0;
    // On a UI layer the write is an error.
    self->m_InstFlags |= INSTANCE_UI_VIEW;
    // The set routine is fetched from the variable table and called directly, so that ErrorOf can
    // compare the raised message.
    RValue v = Num(9);
    EXPECT_EQ(ErrorOf(builtin_variables[Id("depth")].f_setroutine, self, INT32_MIN, &v),
              "Can't set depth on instance on ui layers");
    // The UI flag set above is still on and decides this answer. The layer test at the end of the
    // file gets 0 and 2 for its layers.
    EXPECT_EQ(GetNumber("collision_space", self), 1);
}

TEST_F(Instances, ImageSingleSetsTheFrameAndStopsOrRestartsTheAnimation) {
    // A start frame other than 0 shows that writing -1 keeps the frame and does not rewind it.
    self->i_imageindex = 1;
    Set("image_single", -1, self);
    EXPECT_EQ(self->i_imagespeed, 1);
    EXPECT_EQ(self->i_imageindex, 1);
    // What is read depends on whether the animation runs: at speed 1 the answer is -1 although the
    // frame is 1, and at speed 0 it is the frame itself.
    EXPECT_EQ(GetNumber("image_single", self), -1);
    Set("image_single", 3, self);
    EXPECT_EQ(self->i_imageindex, 3);
    EXPECT_EQ(self->i_imagespeed, 0);
    EXPECT_EQ(GetNumber("image_single", self), 3);
}

TEST_F(Instances, PlainDrawFollowsAlphaAndBlend) {
    Set("image_alpha", 0.5, self);
    EXPECT_FALSE(self->m_InstFlags & INSTANCE_PLAIN_DRAW);
    // The flag has to come back when alpha returns to 1, so the setter works it out anew on each
    // of these writes and does not merely clear it.
    Set("image_alpha", 1, self);
    EXPECT_TRUE(self->m_InstFlags & INSTANCE_PLAIN_DRAW);
    // Alpha is 1 again at this point, so the blend alone clears the flag: 0xFF is not white, which
    // would be 0xFFFFFF.
    Set("image_blend", 0xFF, self);
    EXPECT_FALSE(self->m_InstFlags & INSTANCE_PLAIN_DRAW);
}

TEST_F(Instances, PathAndTimeLineDefaultsBeforeAndAfterTheRecordIsMade) {
    EXPECT_EQ(GetNumber("path_scale", self), 1);
    EXPECT_EQ(GetNumber("path_index", self), -1);
    EXPECT_EQ(GetNumber("timeline_position", self), -1);
    EXPECT_EQ(GetNumber("timeline_speed", self), -1);
    // This first write makes the record, and from here the other getters answer from its fields.
    // That is why path_scale drops from 1 to 0, while timeline_speed goes from -1 to 1 and
    // timeline_position from -1 to 0, though none of them was written.
    Set("path_speed", 2, self);
    EXPECT_EQ(GetNumber("path_scale", self), 0);
    EXPECT_EQ(GetNumber("timeline_speed", self), 1);
    EXPECT_EQ(GetNumber("timeline_position", self), 0);
    Set("timeline_index", 2.5, self);
    EXPECT_EQ(GetNumber("timeline_index", self), 2);
    // The index is a typed reference: the upper 32 bits of v64 hold the type tag and the lower 32
    // the index, so the shift leaves just the tag.
    EXPECT_EQ(Get("timeline_index", self).v64 >> 32, 0x01000007);
}

TEST_F(Instances, PositionAndMotionKeepTheirDependentValues) {
    Set("x", 0.1, self);
    // The position is kept as a float, so reading it back gives 0.1 rounded to float precision,
    // which is not equal to the double 0.1.
    EXPECT_EQ(GetNumber("x", self), double(0.1f));
    EXPECT_TRUE(self->m_InstFlags & INSTANCE_BBOX_DIRTY);
    // Moving the instance only marks its box as stale. Reading an edge works the box out again and
    // clears the mark, so the flag checks must stand on either side of this read.
    EXPECT_EQ(GetNumber("bbox_left", self), double(0.1f));
    EXPECT_FALSE(self->m_InstFlags & INSTANCE_BBOX_DIRTY);
    Set("speed", 4, self);
    Set("direction", 90, self);
    // Direction 90 points up and y grows downwards, so speed 4 splits into 0 and -4. The
    // comparison is exact: the tiny remainder that a floating-point cosine of 90 degrees leaves
    // must not survive in hspeed.
    EXPECT_EQ(GetNumber("hspeed", self), 0);
    EXPECT_EQ(GetNumber("vspeed", self), -4);
    // Writing one component recomputes the speed from both: 3 and -4 give the square root of 9 +
    // 16, which is 5.
    Set("hspeed", 3, self);
    EXPECT_FLOAT_EQ(float(GetNumber("speed", self)), 5.0f);
}

TEST_F(Instances, IdThroughAPlainStructIsMinusOne) {
    EXPECT_EQ(GetNumber("id", self), self->i_id);
    EXPECT_EQ(Get("id", self).v64 >> 32, 0x04000001);
    // No CInstance stands behind this pointer, so the getter has to decide by m_kind before it
    // reads an instance field such as i_id.
    ZVObjectBase plain(0, KIND_UNSET);
    plain.m_kind = OBJECT_KIND_STRUCT;
    EXPECT_EQ(GetNumber("id", reinterpret_cast<CInstance*>(&plain)), -1);
}

TEST_F(Instances, WithoutPhysicsGettersAreUndefinedAndSettersNameTheObject) {
    EXPECT_EQ(KIND_OF(&Get("phy_mass", self)), KIND_UNDEFINED);
    RValue v = Num(10);
    EXPECT_EQ(
        ErrorOf(builtin_variables[Id("phy_rotation")].f_setroutine, self, INT32_MIN, &v),
        "Can not set the physics property for object \"Ball\", as physics have not been enabled for this object.");
    // With errors suppressed the same refusal raises nothing and shows up as a false result from
    // Set.
    g_fSuppressErrors = 1;
    EXPECT_FALSE(Set("phy_rotation", 10, self));
    // The switch is global; left on, it would swallow the errors that later tests wait for.
    g_fSuppressErrors = 0;
}

// Gives self a dynamic Box2D body that lives in the fixture's own world. The room has no
// CPhysicsWorld until a test makes one, so both situations can be tested with the same body.
class Physics : public Instances {
protected:
    void SetUp() override {
        Instances::SetUp();
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(2.0f, 3.0f);
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape box;
        // Half sizes of 0.5 make a 1 by 1 box, so density 1 gives mass 1. Its centre lies 1 to the
        // right of the body's origin, which makes the inertia about the origin larger than that
        // about the centre by mass times distance squared, here 1.
        box.SetAsBox(0.5f, 0.5f, b2Vec2(1.0f, 0.0f), 0.0f);
        body->CreateFixture(&box, 1.0f);
        self->i_physicsobject = new CPhysicsObject(body);
    }
    void TearDown() override {
        // The cast is needed for the right destructor to run. The pointer is cleared before the
        // base TearDown, which would otherwise see an instance with a dangling physics object.
        delete static_cast<CPhysicsObject*>(self->i_physicsobject);
        self->i_physicsobject = nullptr;
        // Tests that made no world leave this null, and deleting null does nothing.
        delete room->m_pPhysicsWorld;
        room->m_pPhysicsWorld = nullptr;
        Instances::TearDown();
    }
    b2Body* Body() { return static_cast<CPhysicsObject*>(self->i_physicsobject)->m_pBody; }
    // Without gravity the body stays where a test puts it. As a member, the world is destroyed
    // after TearDown, so the body still exists while its CPhysicsObject is deleted.
    b2World world{b2Vec2(0.0f, 0.0f)};
};

TEST_F(Physics, RoomPropertiesNeedTheRoomsWorldAndConvertWithItsScale) {
    // No physics world in the room: the room rows refuse, the others work.
    RValue v = Num(50);
    EXPECT_EQ(ErrorOf(builtin_variables[Id("phy_position_x")].f_setroutine, self, INT32_MIN, &v),
              "Can not set any physics properties as physics has not been in this room.");
    EXPECT_EQ(KIND_OF(&Get("phy_position_x", self)), KIND_UNDEFINED);
    EXPECT_TRUE(Set("phy_rotation", 90, self));
    EXPECT_FLOAT_EQ(Body()->GetAngle(), 90.0f * 3.1415927f / 180.0f);
    EXPECT_FLOAT_EQ(float(GetNumber("phy_rotation", self)), 90.0f);

    // The scale 0.1 turns room units into physics units: 50 is stored as 5.0, a velocity of 20 as
    // 2.0, and the body's y of 3.0 reads as 30.
    room->m_pPhysicsWorld = new CPhysicsWorld(0.1f, 60);
    EXPECT_TRUE(Set("phy_position_x", 50, self));
    EXPECT_FLOAT_EQ(Body()->GetPosition().x, 5.0f);
    // Position is set as a pair in Box2D, so writing x must carry the old y along.
    EXPECT_FLOAT_EQ(Body()->GetPosition().y, 3.0f);
    EXPECT_FLOAT_EQ(float(GetNumber("phy_position_y", self)), 30.0f);
    EXPECT_TRUE(Set("phy_linear_velocity_x", 20, self));
    EXPECT_FLOAT_EQ(Body()->GetLinearVelocity().x, 2.0f);
    // The library's inertia is already about the origin: it is not added twice.
    EXPECT_FLOAT_EQ(float(GetNumber("phy_inertia", self)), Body()->GetInertia());
    EXPECT_FLOAT_EQ(float(GetNumber("phy_mass", self)), 1.0f);
    EXPECT_EQ(GetNumber("phy_dynamic", self), 1);
    Set("phy_active", 0.4, self);
    EXPECT_EQ(GetNumber("phy_active", self), 0);
    EXPECT_EQ(GetNumber("phy_collision_points", self), 0);
    RValue out{};
    out.kind = KIND_UNDEFINED;
    EXPECT_EQ(ErrorOf(builtin_variables[Id("phy_col_normal_y")].f_getroutine, self, -1, &out),
              "Invalid index passed to phy_col_normal_y -1");
}

TEST_F(Physics, ContactPointsAreReadOnlyInsideACollisionEvent) {
    room->m_pPhysicsWorld = new CPhysicsWorld(0.1f, 60);
    b2BodyDef def;
    // This box covers 2.7 to 3.7 in x. The box of self covers 2.5 to 3.5, its origin 2 plus the
    // offset 1, so the two overlap by 0.8.
    def.position.Set(3.2f, 3.0f);
    b2Body* other = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    other->CreateFixture(&box, 0.0f);
    // The step is what makes Box2D build the contact. Without it the count of 0 below would hold
    // for lack of a contact and prove nothing.
    world.Step(1.0f / 60.0f, 8, 3);
    // The bodies touch, but no collision event runs: there is no contact to read.
    EXPECT_EQ(GetNumber("phy_collision_points", self), 0);
    EXPECT_EQ(KIND_OF(&Get("phy_collision_x", self, 0)), KIND_UNDEFINED);
    world.DestroyBody(other);
}

}  // namespace

namespace {

TEST_F(Instances, DisplayAntialiasingIsWhatTheDeviceOffers) {
    for (int levels : {0, 6}) {
        g_MultisampleAvail = levels;
        EXPECT_EQ(Get("display_aa", self).val, levels);
    }
    g_MultisampleAvail = 0;
}

// A layer made for a depth is the runtime's, not the script's: the instance
// on it reads no layer; a named layer is read back, and a UI layer counts.
TEST_F(Instances, LayerRowsNameOnlyTheScriptsOwnLayers) {
    CLayer* named = CLayerManager::AddLayer(room, 100, false, "la_named");
    CLayer* dynamic = CLayerManager::AddDynamicLayer(room, 200);
    CLayer* gui = CLayerManager::AddLayer(room, 0, "la_gui", LAYER_SPACE_GUI);
    ASSERT_TRUE(named && dynamic && gui);
    struct Case {
        CLayer* layer;
        // The id the script should see, which for the dynamic layer differs from the one stored in
        // the instance.
        int64_t readsAs;
        double onUi, space;
    } cases[] = {{named, named->m_id, 0, 0}, {dynamic, -1, 0, 0}, {gui, gui->m_id, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer->m_id);
        ASSERT_TRUE(Set("layer", c.layer->m_id, self));
        // The real id is stored even for the dynamic layer, so the -1 read from it comes from the
        // getter and not from the instance.
        EXPECT_EQ(self->i_layerid, c.layer->m_id);
        EXPECT_TRUE(self->m_InstFlags & INSTANCE_ON_LAYER);
        EXPECT_EQ(Get("layer", self).v64 >> 32, REFTAG_LAYER);
        // The cast keeps the lower 32 bits, the id without its tag. A hidden layer thus reads as a
        // layer reference holding -1, not as a plain number.
        EXPECT_EQ(int32_t(Get("layer", self).v64), c.readsAs);
        EXPECT_EQ(GetNumber("on_ui_layer", self), c.onUi);
        EXPECT_EQ(GetNumber("collision_space", self), c.space);
    }
}

}  // namespace
