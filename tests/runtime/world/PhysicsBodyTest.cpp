// Physics bodies of instances: fixtures from the object's shape, scaled and
// mirrored by the instance, and the bodies made in the room's world.
#include <box2d/box2d.h>

#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/physics/InstancePhysics.h"
#include "runtime/physics/PhysicsFixture.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/FakeSprites.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

// Writes the points as x, y, x, y, so one vector comparison checks their number, order and values.
std::vector<float> Flat(const CPhysicsFixture& f) {
    std::vector<float> out;
    for (const b2Vec2& p : f.m_points) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
    return out;
}

class Bodies : public WorldTest {
protected:
    // The order of the records in Load fixes the object indices that Make takes: 0 is a polygon, 1
    // a circle and 2 a polygon without any points.
    void SetUp() override {
        WorldTest::SetUp();
        gamedata::ObjectRecord box = Obj("Crate");
        box.usesPhysics = true;
        box.shape = 1;
        box.density = 1;
        box.points = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
        gamedata::ObjectRecord ball = Obj("Ball");
        ball.usesPhysics = true;
        ball.shape = 0;
        // A circle is stored as two points: the centre (4, 4), then one whose x, 4, is the radius.
        ball.points = {{4, 4}, {4, 0}};
        gamedata::ObjectRecord empty = Obj("Ghost");
        empty.usesPhysics = true;
        empty.shape = 1;
        Load({box, ball, empty});
        Run_Room = new CRoom();
        Run_Room->m_pPhysicsWorld = new CPhysicsWorld(0.5f, 60);
        sprite = sprites.Add(10, 10, 0, 0);
    }
    // Puts the instance at pixel (20, 40) and gives it the sprite, without which CreatePhysicsBody
    // makes no body.
    CInstance* Make(int object) {
        CInstance* inst = Run_Room->AddInstance(20, 40, object);
        inst->SetSpriteIndex(sprite);
        return inst;
    }
    FakeSprites sprites;
    int sprite = -1;
};

TEST_F(Bodies, AMirroredInstanceTakesThePointsBackwards) {
    CInstance* inst = Make(0);
    CPhysicsFixture straight, mirrored;
    // The offsets start at 1 so that the 0 expected below proves they were written.
    float ox = 1, oy = 1;
    ASSERT_TRUE(MakePhysicsFixture(inst, Object_Data(0), 0.5f, &straight, &ox, &oy));
    // Pixels times 0.5 metres: (10, 5) becomes (5, 2.5).
    EXPECT_EQ(Flat(straight), (std::vector<float>{0, 0, 5, 0, 5, 2.5f, 0, 2.5f}));
    EXPECT_EQ(ox, 0.0f);
    inst->SetImageScaleX(-1);
    ASSERT_TRUE(MakePhysicsFixture(inst, Object_Data(0), 0.5f, &mirrored, &ox, &oy));
    // Negating x alone would reverse the winding, and Box2D wants its polygons counter-clockwise.
    // Starting from the last point restores it: (0, 5) comes first as (0, 2.5), then (10, 5) as
    // (-5, 2.5).
    EXPECT_EQ(Flat(mirrored), (std::vector<float>{0, 2.5f, -5, 2.5f, -5, 0, 0, 0}));
    EXPECT_EQ(mirrored.m_def.density, 1.0f);
}

TEST_F(Bodies, CirclesNeedEqualScalesAndTwoPoints) {
    CInstance* inst = Make(1);
    CPhysicsFixture circle;
    float ox = 0, oy = 0;
    inst->SetImageScaleX(2);
    inst->SetImageScaleY(2);
    ASSERT_TRUE(MakePhysicsFixture(inst, Object_Data(1), 0.5f, &circle, &ox, &oy));
    EXPECT_EQ(circle.Shape(), kShapeCircle);
    EXPECT_EQ(circle.m_def.shape->m_radius, 0.5f * 4 * 2);  // x of the second point
    // The centre's x of 4 is doubled by the scale and negated; the offset stays in pixels, while
    // the radius is in metres.
    EXPECT_EQ(ox, -8.0f);
    // x is now scaled by 1 and y by 2, which would need an ellipse, so the body is refused and no
    // physics object is left on the instance.
    inst->SetImageScaleX(1);
    std::string message;
    try {
        inst->CreatePhysicsBody(Run_Room);
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "Image scale for physics object using circle collision should not vary across axes: Ball\n");
    EXPECT_EQ(inst->i_physicsobject, nullptr);
    // The shape points are stored as single floats, so two entries are one point. The scales still
    // differ here, which shows that the number of points is checked before them.
    Object_Data(1)->m_PhysicsShapePoints.resize(2);
    message.clear();
    try {
        inst->CreatePhysicsBody(Run_Room);
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "Corrupt shape data for Ball\n");
}

TEST_F(Bodies, ABodyIsMadeInTheRoomsWorldAndGoesWithIt) {
    CInstance* ghost = Make(2);
    ghost->CreatePhysicsBody(Run_Room);  // no points: no body
    EXPECT_EQ(ghost->i_physicsobject, nullptr);
    CInstance* inst = Make(0);
    inst->CreatePhysicsBody(Run_Room);
    auto* object = static_cast<CPhysicsObject*>(inst->i_physicsobject);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->m_pBody, nullptr);
    // The position is scaled like the shape: pixel (20, 40) at 0.5 is (10, 20).
    EXPECT_FLOAT_EQ(object->m_pBody->GetPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(object->m_pBody->GetPosition().y, 20.0f);
    EXPECT_EQ(object->m_pBody->GetType(), b2_dynamicBody);
    EXPECT_EQ(Run_Room->m_pPhysicsWorld->World()->GetBodyCount(), 1);
    inst->RebuildPhysicsBody(Run_Room);  // the old body goes, a new one comes
    EXPECT_EQ(Run_Room->m_pPhysicsWorld->World()->GetBodyCount(), 1);
    // The pointer is read again because the rebuild may have replaced the object it led to.
    object = static_cast<CPhysicsObject*>(inst->i_physicsobject);
    // Without a world the instance keeps an object without a body.
    delete Run_Room->m_pPhysicsWorld;
    Run_Room->m_pPhysicsWorld = nullptr;
    // Deleting the world ends its bodies, so the object must have dropped its pointer by now.
    EXPECT_EQ(object->m_pBody, nullptr);
    // The object outlives the world, so it is deleted by hand and the instance's pointer cleared,
    // before the last case looks at that pointer.
    delete object;
    inst->i_physicsobject = nullptr;
    // No sprite: no body.
    inst->SetSpriteIndex(-1);
    // With a new world in place, the missing sprite is the only reason left for there being no
    // body.
    Run_Room->m_pPhysicsWorld = new CPhysicsWorld(0.5f, 60);
    inst->CreatePhysicsBody(Run_Room);
    EXPECT_EQ(inst->i_physicsobject, nullptr);
}

}  // namespace
