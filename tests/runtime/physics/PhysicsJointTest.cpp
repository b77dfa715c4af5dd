// Joints: creation in pixels and degrees, values by selector, and their
// records going with the bodies they join.
#include <cmath>

#include "runtime/physics/PhysicsJoint.h"
#include "tests/runtime/physics/PhysicsTestWorld.h"

namespace {

// Joins two dynamic circles with each kind of joint, finds the joint again by its id, and reads
// and writes it by selector, comparing with the Box2D joint beneath where it matters. The bodies
// stand at (0, 0) and (60, 80) pixels, 100 pixels or 5 metres apart at 0.05 metres a pixel. An id
// must stop being found as soon as its joint is gone, whether that was deleted directly, with an
// object, with a body, or along with a joint it was built over. The last test gives input that has
// to be refused before it reaches Box2D.
class Joints : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        LoadObjects({Obj("Part")});
        MakeWorld(0.05f, 60);
        a = Make(0, 0, 0);
        BindCircle(a, 5, 1);
        b = Make(0, 60, 80);
        BindCircle(b, 5, 1);
    }
    // Looks the id up afresh on each call, so the tests also use it to see that a joint is gone:
    // it then gives null.
    CPhysicsJoint* Joint(int id) { return CPhysicsJointFactory::FindJoint(id); }
    // The limits are in radians here, although the selectors read and write them in degrees. The
    // anchor is half-way between the two bodies.
    int Revolute(float lower, float upper) {
        return world->CreateRevoluteJoint(ObjectOf(a), ObjectOf(b), 30, 40, lower, upper, true, 0, 0, false, false);
    }
    CInstance* a = nullptr;
    CInstance* b = nullptr;
};

TEST_F(Joints, ADistanceJointReadsAndWritesItsLength) {
    const int id = world->CreateDistanceJoint(ObjectOf(a), ObjectOf(b), 0, 0, 60, 80, false);
    ASSERT_GT(id, 0);
    CPhysicsJoint* j = Joint(id);
    EXPECT_EQ(j->Kind(), kJointDistance);
    // The distance between the anchors in pixels: the root of 60 * 60 + 80 * 80 is 100.
    EXPECT_NEAR(j->GetValue(kJointLength1), 100, 1e-3);
    EXPECT_NEAR(j->GetValue(kJointAnchorBX), 60, 1e-3);
    // Written in metres but read in pixels: 2 metres come back as 2 / 0.05 = 40. Writing back a
    // value just read would therefore not leave the joint as it was.
    j->SetValue(kJointLength1, 2);  // metres
    auto* d = static_cast<b2DistanceJoint*>(j->m_pJoint);
    EXPECT_FLOAT_EQ(d->GetLength(), 2);
    EXPECT_FLOAT_EQ(d->GetMinLength(), 2);  // still rigid
    EXPECT_FLOAT_EQ(d->GetMaxLength(), 2);
    EXPECT_NEAR(j->GetValue(kJointLength1), 40, 1e-3);
    // Rigid: after some frames the bodies are held 2 m apart.
    for (int i = 0; i < 60; ++i) world->Update(60, false);
    EXPECT_NEAR(b2Distance(BodyOf(a)->GetPosition(), BodyOf(b)->GetPosition()), 2, 0.02);
}

TEST_F(Joints, SpringSettingsAreKeptAsGiven) {
    const int id = world->CreateDistanceJoint(ObjectOf(a), ObjectOf(b), 0, 0, 60, 80, false);
    CPhysicsJoint* j = Joint(id);
    // Box2D's distance joint takes a stiffness and a damping, not these two figures. The joint has
    // to remember what was given and derive the others from both together and from the masses of
    // the two bodies.
    j->SetValue(kJointFrequency, 4);
    j->SetValue(kJointDampingRatio, 0.5f);
    EXPECT_FLOAT_EQ(j->GetValue(kJointFrequency), 4);
    EXPECT_FLOAT_EQ(j->GetValue(kJointDampingRatio), 0.5f);
    auto* d = static_cast<b2DistanceJoint*>(j->m_pJoint);
    float stiffness = 0, damping = 0;
    b2LinearStiffness(stiffness, damping, 4, 0.5f, BodyOf(a), BodyOf(b));
    EXPECT_FLOAT_EQ(d->GetStiffness(), stiffness);
    EXPECT_FLOAT_EQ(d->GetDamping(), damping);
    // With the least length equal to the length the joint would be rigid and the spring could not
    // move.
    EXPECT_LT(d->GetMinLength(), d->GetLength());  // free to spring
    // A selector the kind does not have reads 0 and ignores writes.
    const int weld = world->CreateWeldJoint(ObjectOf(a), ObjectOf(b), 0, 0, 0, 0, 0, false);
    Joint(weld)->SetValue(kJointMotorSpeed, 3);
    EXPECT_EQ(Joint(weld)->GetValue(kJointMotorSpeed), 0);
    EXPECT_EQ(Joint(weld)->GetValue(99), 0);
}

TEST_F(Joints, RevoluteLimitsReadBackInDegrees) {
    // Given in radians and read back in degrees.
    const int id = Revolute(-30 * PHYSICS_PI / 180, 60 * PHYSICS_PI / 180);
    CPhysicsJoint* j = Joint(id);
    EXPECT_NEAR(j->GetValue(kJointLowerAngleLimit), -30, 1e-4);
    EXPECT_NEAR(j->GetValue(kJointUpperAngleLimit), 60, 1e-4);
    EXPECT_EQ(j->GetValue(kJointAngleLimits), 1);
    j->SetValue(kJointUpperAngleLimit, 10);
    EXPECT_NEAR(j->GetValue(kJointUpperAngleLimit), 10, 1e-4);
    // 0.4 counts as off, so the switch is not a plain test for non-zero.
    j->SetValue(kJointAngleLimits, 0.4f);
    EXPECT_EQ(j->GetValue(kJointAngleLimits), 0);
    j->SetValue(kJointMotorSpeed, 2);
    EXPECT_FLOAT_EQ(j->GetValue(kJointMotorSpeed), 2);
    // Crossing limits are refused and leave the joint as it was.
    EXPECT_NE(ErrorOf([&] { j->SetValue(kJointLowerAngleLimit, 20); }), "");
    EXPECT_NEAR(j->GetValue(kJointLowerAngleLimit), -30, 1e-4);
}

TEST_F(Joints, AWeldKeepsTheNegatedReferenceAngle) {
    const int id = world->CreateWeldJoint(ObjectOf(a), ObjectOf(b), 30, 40, -45, 0, 0, false);
    // -45 degrees go in and a positive quarter of pi comes out: the sign is turned and, unlike the
    // revolute limits, the value is read in radians.
    EXPECT_NEAR(Joint(id)->GetValue(kJointAngle), PHYSICS_PI / 4, 1e-6);
}

TEST_F(Joints, AGearJoinsOnlyRevoluteAndPrismaticJoints) {
    const int revolute = Revolute(0, 0);
    const int distance = world->CreateDistanceJoint(ObjectOf(a), ObjectOf(b), 0, 0, 60, 80, false);
    // A joint of the wrong kind gives -1 instead of an id.
    EXPECT_EQ(world->CreateGearJoint(Joint(revolute), Joint(distance), 1), -1);
    CInstance* c = Make(0, 200, 0);
    BindCircle(c, 5, 0);
    // A gear couples the second body of each joint. The same joint twice has one such body, so
    // there is nothing to couple.
    EXPECT_EQ(ErrorOf([&] { world->CreateGearJoint(Joint(revolute), Joint(revolute), 1); }),
              "A gear physics joint needs joints that move two different bodies");
    EXPECT_EQ(ErrorOf([&] {
                  // The static body stands second here and is refused. In the joint made further
                  // down the same body stands first and the gear is accepted, so the order of the
                  // two bodies matters.
                  const int fixed =
                      world->CreateRevoluteJoint(ObjectOf(b), ObjectOf(c), 60, 80, 0, 0, false, 0, 0, false, false);
                  world->CreateGearJoint(Joint(revolute), Joint(fixed), 1);
              }),
              "A gear physics joint needs joints whose second bodies are dynamic");
    CInstance* d = Make(0, 200, 40);
    BindCircle(d, 5, 1);
    const int second = world->CreateRevoluteJoint(ObjectOf(c), ObjectOf(d), 200, 40, 0, 0, false, 0, 0, false, false);
    const int gear = world->CreateGearJoint(Joint(revolute), Joint(second), 2);
    ASSERT_GT(gear, 0);
    EXPECT_EQ(Joint(gear)->Kind(), kJointGear);
    // A joint a gear is built over takes the gear with it.
    EXPECT_TRUE(world->DeleteJoint(revolute));
    EXPECT_EQ(Joint(gear), nullptr);
    EXPECT_FALSE(world->DeleteJoint(revolute));
    // Stepping the world would run a gear left over a destroyed joint, so getting through these
    // frames is part of the test.
    for (int i = 0; i < 5; ++i) world->Update(60, false);
}

TEST_F(Joints, ARopeIsKindTenWithItsMaximumLength) {
    const int id = world->CreateRopeJoint(ObjectOf(a), ObjectOf(b), 0, 0, 60, 80, 120, false);
    CPhysicsJoint* j = Joint(id);
    EXPECT_EQ(j->Kind(), kJointRope);
    EXPECT_NEAR(j->GetValue(kJointMaxLength), 120, 1e-3);
    j->SetValue(kJointMaxLength, 3);
    // As with the length, the write is in metres and the read in pixels: 3 / 0.05 = 60.
    EXPECT_NEAR(j->GetValue(kJointMaxLength), 60, 1e-3);
    EXPECT_EQ(j->GetValue(kJointLength1), 0);  // not a distance joint to scripts
    // The rope holds the bodies no further apart than its maximum.
    world->SetGravity(0, 0);
    // Straight away from the other body at 50 metres a second, and from 5 metres apart, already
    // beyond the new maximum of 3. The rope has to pull the bodies in as well as stop them.
    BodyOf(b)->SetLinearVelocity(b2Vec2(30, 40));
    for (int i = 0; i < 60; ++i) world->Update(60, false);
    EXPECT_LE(b2Distance(BodyOf(a)->GetPosition(), BodyOf(b)->GetPosition()), 3.02f);
}

TEST_F(Joints, OtherKindsAreMadeWithTheirSettings) {
    const int prismatic =
        world->CreatePrismaticJoint(ObjectOf(a), ObjectOf(b), 0, 0, 1, 0, -20, 40, true, 7, 1, true, false);
    EXPECT_FLOAT_EQ(Joint(prismatic)->GetValue(kJointMaxMotorForce), 7);
    // The limits are given in pixels, and 40 * 0.05 is 2 metres. The motor force of 7 is passed on
    // unscaled.
    EXPECT_FLOAT_EQ(static_cast<b2PrismaticJoint*>(Joint(prismatic)->m_pJoint)->GetUpperLimit(), 2);
    const int wheel = world->CreateWheelJoint(ObjectOf(a), ObjectOf(b), 0, 0, 0, 1, true, 3, 2, 5, 0.7f, false);
    EXPECT_FLOAT_EQ(Joint(wheel)->GetValue(kJointMaxMotorTorque), 3);
    EXPECT_FLOAT_EQ(Joint(wheel)->GetValue(kJointFrequency), 5);
    const int friction = world->CreateFrictionJoint(ObjectOf(a), ObjectOf(b), 0, 0, 4, 6, false);
    EXPECT_FLOAT_EQ(Joint(friction)->GetValue(kJointMaxForce), 4);
    EXPECT_FLOAT_EQ(Joint(friction)->GetValue(kJointMaxTorque), 6);
    const int pulley = world->CreatePulleyJoint(ObjectOf(a), ObjectOf(b), 0, -100, 60, -100, 0, 0, 0, 0, 1, false);
    // The first two points are fixed in the room, the next two are offsets from the bodies. From
    // (0, -100) to the first body is 100 pixels, and from (60, -100) to the second, at y 80, is
    // 180.
    EXPECT_NEAR(Joint(pulley)->GetValue(kJointLength1), 100, 1e-3);
    EXPECT_NEAR(Joint(pulley)->GetValue(kJointLength2), 180, 1e-3);
    for (int i = 0; i < 10; ++i) world->Update(60, false);
}

TEST_F(Joints, DeletingAPhysicsObjectDeletesItsJoints) {
    const int distance = world->CreateDistanceJoint(ObjectOf(a), ObjectOf(b), 0, 0, 60, 80, false);
    const int revolute = Revolute(0, 0);
    a->ReleasePhysicsObject();
    EXPECT_EQ(Joint(distance), nullptr);
    EXPECT_EQ(Joint(revolute), nullptr);
    EXPECT_FALSE(world->DeleteJoint(distance));
    // Box2D's own count is checked too, as forgetting the ids alone would leave the joints
    // working.
    EXPECT_EQ(world->World()->GetJointCount(), 0);
}

TEST_F(Joints, JointsDestroyedWithABodyLoseTheirIds) {
    const int id = world->CreateDistanceJoint(ObjectOf(a), ObjectOf(b), 0, 0, 60, 80, false);
    world->DestroyBody(ObjectOf(b));  // as a change of object does, without the object's own clean-up
    // Box2D destroys a body's joints by itself. The ids must be dropped on that path as well, or a
    // lookup would return a joint that no longer exists.
    EXPECT_EQ(Joint(id), nullptr);
    EXPECT_FALSE(world->DeleteJoint(id));
}

TEST_F(Joints, AGearGoesWithTheGroundBodyOfAJointItIsBuiltOver) {
    CInstance* ground = Make(0, 200, 0);
    BindCircle(ground, 5, 0);
    CInstance* d = Make(0, 200, 40);
    BindCircle(d, 5, 1);
    const int first = Revolute(0, 0);
    const int second =
        world->CreateRevoluteJoint(ObjectOf(ground), ObjectOf(d), 200, 40, 0, 0, false, 0, 0, false, false);
    const int gear = world->CreateGearJoint(Joint(first), Joint(second), 1);
    ASSERT_GT(gear, 0);
    // The gear couples the second bodies of its joints, so the ground is not one of its own. It
    // has to go because the second joint does, not because it is attached to the destroyed body.
    world->DestroyBody(ObjectOf(ground));  // directly, as a rebuilt body is
    EXPECT_EQ(Joint(second), nullptr);
    EXPECT_EQ(Joint(gear), nullptr);
    // Neither body of the first joint was destroyed, so it stays.
    EXPECT_NE(Joint(first), nullptr);
    for (int i = 0; i < 5; ++i) world->Update(60, false);  // no gear left over a destroyed joint
}

// ---- refusals ---------------------------------------------------------------

TEST_F(Joints, InputTheLibraryCannotTakeIsRefusedBeforeItSeesIt) {
    // Counted before the refusals and compared after all of them, so a case that reports its error
    // but still leaves a body or joint behind is caught.
    const int joints = world->World()->GetJointCount();
    const int bodies = world->World()->GetBodyCount();
    // Each case runs on its own and must give exactly its message. For the small inertia, a mass
    // of 2 at 1 metre from the origin accounts for 2 * 1 * 1 = 2 by itself, so a total of 1 would
    // leave a negative inertia about the centre.
    const struct {
        const char* what;
        std::function<void()> run;
        std::string error;
    } cases[] = {
        {"scale 0", [] { CPhysicsWorld w(0, 60); }, "Physics world scale must be greater than 0 (given 0)"},
        {"two points",
         [&] {
             CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
             f->SetPolygonShape();
             f->AddShapePoint(0, 0);
             f->AddShapePoint(1, 0);
             // Points may be added one by one without complaint; that there are too few is known
             // only on binding. The message names the instance's object, Part.
             world->CreateBody(f, Make(0, 0, 0), 0, 0, false);
         },
         "Too few vertices in polygon shape fixture for Part"},
        {"collinear points",
         [&] {
             CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
             f->SetPolygonShape();
             f->AddShapePoint(0, 0);
             f->AddShapePoint(1, 0);
             // Three points, but on one line, so they enclose no area. Binding reports them as too
             // few vertices, just like two points.
             f->AddShapePoint(2, 0);
             world->CreateBody(f, Make(0, 0, 0), 0, 0, false);
         },
         "Too few vertices in polygon shape fixture for Part"},
        {"crossed limits", [&] { Revolute(60 * PHYSICS_PI / 180, -30 * PHYSICS_PI / 180); },
         "The lower angle limit of a physics joint is above the upper one"},
        {"one body", [&] { world->CreateDistanceJoint(ObjectOf(a), ObjectOf(a), 0, 0, 60, 80, false); },
         "A physics joint cannot join an instance's body to itself"},
        {"negative density", [&] { ObjectOf(a)->SetDensity(0, -1); },
         "A physics fixture's density must be 0 or more (given -1)"},
        {"small inertia", [&] { ObjectOf(a)->SetMass(2, 1, 0, 1); },
         "The rotational inertia 1 is too small for a mass of 2 at (1, 0)"},
        {"flat box", [] { CPhysicsFixtureFactory::CreateFixture()->SetBoxShape(1, 0); },
         "A physics box fixture needs a width and a height greater than 0"},
        {"no shape", [&] { world->CreateBody(CPhysicsFixtureFactory::CreateFixture(), Make(0, 0, 0), 0, 0, false); },
         "No fixture shape data present for Part\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.run), c.error) << c.what;
    EXPECT_EQ(world->World()->GetJointCount(), joints);
    EXPECT_EQ(world->World()->GetBodyCount(), bodies);
}

}  // namespace
