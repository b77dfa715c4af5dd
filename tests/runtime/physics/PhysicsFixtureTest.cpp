// Fixture definitions, binding them to instances, and the operations on an
// instance's physics object.
#include <cmath>

#include "tests/runtime/physics/PhysicsTestWorld.h"

namespace {

// Builds fixture definitions with the factory, binds them to instances through the world's
// CreateBody, and reads the resulting Box2D bodies to see what was made. Shapes are defined in
// metres, while instance positions and binding offsets are in pixels, at 0.1 metres a pixel. The
// first binding creates the body and settles its kind; later ones add to it, and CreateBody
// returns the index by which the physics object then reaches that fixture's material. The tests
// share the world and the single object type made in SetUp, whose instances collide with one
// another.
class Fixtures : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        LoadObjects({Obj("Thing", -1, {CollidesWith(0)})});
        MakeWorld(0.1f, 60);
    }
    // Each call makes a new definition with its own id. The factory keeps it findable until
    // DestroyFixture, so the tests do not delete the pointer.
    CPhysicsFixture* Fixture() { return CPhysicsFixtureFactory::CreateFixture(); }
};

TEST_F(Fixtures, TheDensityDecidesTheBodyKind) {
    // A density above 0 makes the body dynamic even when the kinematic flag is set; the flag
    // counts only at density 0.
    const struct {
        float density;
        bool kinematic;
        b2BodyType kind;
    } cases[] = {{0, false, b2_staticBody},
                 {0.5f, false, b2_dynamicBody},
                 {0, true, b2_kinematicBody},
                 {0.5f, true, b2_dynamicBody}};
    for (const auto& c : cases) {
        CPhysicsFixture* f = Fixture();
        f->SetCircleShape(1);
        f->SetDensity(c.density);
        f->m_kinematic = c.kinematic;
        // A new instance for each row, because only the first binding chooses the body's kind. The
        // expected index 0 confirms that it is the first.
        CInstance* inst = Make(0, 0, 0);
        EXPECT_EQ(world->CreateBody(f, inst, 0, 0, false), 0);
        EXPECT_EQ(BodyOf(inst)->GetType(), c.kind) << c.density << " " << c.kinematic;
    }
}

TEST_F(Fixtures, BindingTwiceAddsASecondFixtureToTheSameBody) {
    CPhysicsFixture* f = Fixture();
    f->SetCircleShape(1);
    f->SetDensity(1);
    CInstance* inst = Make(0, 0, 0);
    EXPECT_EQ(world->CreateBody(f, inst, 0, 0, false), 0);
    b2Body* body = BodyOf(inst);
    f->SetDensity(0);  // a later binding does not change the kind
    EXPECT_EQ(world->CreateBody(f, inst, 0, 0, false), 1);
    EXPECT_EQ(BodyOf(inst), body);
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_EQ(world->World()->GetBodyCount(), 1);
    int fixtures = 0;
    // Walks Box2D's own list. A circle is one Box2D fixture for each binding, so the count matches
    // the bindings here, which a polygon split into pieces would not.
    for (b2Fixture* x = body->GetFixtureList(); x; x = x->GetNext()) ++fixtures;
    EXPECT_EQ(fixtures, 2);
    EXPECT_EQ(ObjectOf(inst)->GetDensity(1), 0.0f);
}

TEST_F(Fixtures, AnOffsetMovesTheShapeAwayFromTheBodyOrigin) {
    CPhysicsFixture* f = Fixture();
    f->SetCircleShape(0.5f);
    CInstance* inst = Make(0, 30, 40);
    // The instance's (30, 40) pixels put the body at (3, 4) metres, and the 10 pixel offset moves
    // the circle 1 metre within the body.
    world->CreateBody(f, inst, 10, 0, false);
    const b2Body* body = BodyOf(inst);
    EXPECT_FLOAT_EQ(body->GetPosition().x, 3);
    EXPECT_FLOAT_EQ(body->GetPosition().y, 4);
    const auto* circle = static_cast<const b2CircleShape*>(body->GetFixtureList()->GetShape());
    EXPECT_FLOAT_EQ(circle->m_p.x, 1);
    EXPECT_FLOAT_EQ(circle->m_p.y, 0);
    // The definition itself is not moved.
    EXPECT_FLOAT_EQ(static_cast<const b2CircleShape*>(f->m_def.shape)->m_p.x, 0);
    // Copies the body's position back to the instance. It must give 30 and not 40: the offset
    // belongs to the shape and may not leak into the instance.
    world->TransferPhysicalPositions();
    EXPECT_FLOAT_EQ(inst->i_x, 30);
}

TEST_F(Fixtures, AnOffsetFollowsTheInstancesOwnAxes) {
    CPhysicsFixture* f = Fixture();
    f->SetCircleShape(0.5f);
    CInstance* inst = Make(0, 0, 0);
    // Image angles turn anticlockwise on screen while y grows downwards, so the turned x axis
    // points up and the local (1, 0) ends at (0, -1).
    inst->SetImageAngle(90);
    world->CreateBody(f, inst, 10, 0, false);
    // The body is turned with the instance and carries the shape with it:
    // the shape's centre in the room is along the instance's turned x axis.
    const b2Body* body = BodyOf(inst);
    const auto* circle = static_cast<const b2CircleShape*>(body->GetFixtureList()->GetShape());
    const b2Vec2 centre = body->GetWorldPoint(circle->m_p);
    EXPECT_NEAR(centre.x, 0, 1e-6);
    EXPECT_NEAR(centre.y, -1, 1e-6);
}

TEST_F(Fixtures, PolygonsMustBeConvexAndClockwiseOnScreen) {
    CPhysicsFixture* f = Fixture();
    f->SetPolygonShape();
    // With y downwards this order runs clockwise on screen. The return value and the error text
    // are both checked for each point.
    for (const b2Vec2& p : {b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(1, 1), b2Vec2(0, 1)})
        EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(f->AddShapePoint(p.x, p.y)); }), "");
    EXPECT_TRUE(f->CheckPolygonIntegrity());
    CPhysicsFixture* r = Fixture();
    r->SetPolygonShape();
    EXPECT_EQ(ErrorOf([&] { r->AddShapePoint(0, 1); }), "");
    EXPECT_EQ(ErrorOf([&] { r->AddShapePoint(1, 1); }), "");
    // Two points have no turn yet, so the wrong direction first shows at the third.
    EXPECT_EQ(
        ErrorOf([&] { r->AddShapePoint(1, 0); }),
        "ERROR: The polygon shape for fixture " + std::to_string(r->m_id) + " is concave or ordered anti-clockwise");
    // The error does not undo the addition, so the integrity check afterwards is what still tells
    // that the polygon is unusable.
    EXPECT_EQ(r->m_points.size(), 3u);  // the point stays
    EXPECT_FALSE(r->CheckPolygonIntegrity());
}

TEST_F(Fixtures, PointsGoOnlyWhereTheShapeTakesThem) {
    CPhysicsFixture* f = Fixture();
    EXPECT_EQ(ErrorOf([&] { f->AddShapePoint(0, 0); }),
              "physics_fixture_add_point called without shape having been set");
    f->SetBoxShape(1, 1);
    // A box takes no points: the call returns false and the list stays empty. An edge refuses them
    // in the same way.
    EXPECT_FALSE(f->AddShapePoint(0, 0));
    EXPECT_TRUE(f->m_points.empty());
    f->SetEdgeShape(0, 0, 1, 0);
    EXPECT_FALSE(f->AddShapePoint(2, 2));
    f->SetPolygonShape();  // a fresh, empty polygon
    EXPECT_TRUE(f->m_points.empty());
    // The angle and the sine are both negated, so the points are (cos t, sin t) for growing t,
    // clockwise on screen. 32 is the most a polygon takes; the next point is refused and the count
    // stays.
    for (int i = 0; i < 32; ++i) {
        const float a = -2 * PHYSICS_PI * float(i) / 32;
        ASSERT_TRUE(f->AddShapePoint(std::cos(a), -std::sin(a))) << i;
    }
    EXPECT_FALSE(f->AddShapePoint(0, 0));
    EXPECT_EQ(f->m_points.size(), 32u);
    f->SetChainShape(false);
    // The zigzag is not convex and has more than 32 points, so neither polygon rule applies to a
    // chain.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(f->AddShapePoint(float(i), float(i % 2)));
    EXPECT_EQ(f->m_points.size(), 40u);
}

// The points of a regular polygon, clockwise on screen, with a flat side on top.
std::vector<b2Vec2> RegularPolygon(int n, float radius) {
    std::vector<b2Vec2> points;
    for (int i = 0; i < n; ++i) {
        // The half step turns the corners off the axes. For n = 12 they lie at 15, 45 and so on,
        // and the side between 255 and 285 degrees faces up. A flat top needs n to be a multiple
        // of 4.
        const float a = 2 * PHYSICS_PI * (float(i) + 0.5f) / float(n);
        points.emplace_back(radius * std::cos(a), radius * std::sin(a));
    }
    return points;
}

TEST_F(Fixtures, ALargePolygonHasTheMassAndOutlineOfOneShape) {
    // More corners than the 8 that Box2D's polygon usually takes, so the shape has to be bound in
    // several pieces.
    const int n = 12;
    const float radius = 2, density = 3;
    CPhysicsFixture* f = Fixture();
    f->SetPolygonShape();
    for (const b2Vec2& p : RegularPolygon(n, radius)) ASSERT_TRUE(f->AddShapePoint(p.x, p.y));
    f->SetDensity(density);
    CInstance* inst = Make(0, 100, 100);
    ASSERT_EQ(world->CreateBody(f, inst, 0, 0, false), 0);
    const b2Body* body = BodyOf(inst);
    // Area of a regular polygon from its radius: 0.5 * 12 * 4 * sin 30 degrees = 12 square metres,
    // so the mass should be 36. Pieces that overlapped or left a gap would change it.
    const float area = 0.5f * n * radius * radius * std::sin(2 * PHYSICS_PI / n);
    EXPECT_NEAR(body->GetMass(), area * density, 1e-3);
    EXPECT_NEAR(body->GetLocalCenter().x, 0, 1e-5);
    EXPECT_NEAR(body->GetLocalCenter().y, 0, 1e-5);
    // Its pieces are one bound fixture.
    ASSERT_NE(ObjectOf(inst)->FindBinding(0), nullptr);
    EXPECT_GT(ObjectOf(inst)->FindBinding(0)->pieces.size(), 1u);
    EXPECT_EQ(ObjectOf(inst)->FindBinding(1), nullptr);
    // A ray through the middle stops at the outline, not at a piece's seam.
    const SPhysicsRayHit hit = ObjectOf(inst)->Raycast(100, 0, 100, 100, 1, 0.1f);
    ASSERT_TRUE(hit.hit);
    const float edgeY = 10 - radius * std::cos(PHYSICS_PI / n);  // the flat side facing up
    EXPECT_NEAR(hit.fraction, edgeY / 10, 1e-3);
    EXPECT_NEAR(hit.normalY, -1, 1e-3);
    // A ball pressed onto the corner where two pieces meet touches both, yet
    // meets one shape: one record, one event each way.
    world->SetGravity(0, 0);
    // The centres are put 2.45 metres apart on the diagonal, 0.05 less than the two radii, so the
    // ball overlaps the corner at 225 degrees. That is 24.5 pixels, or about 17.3 along each axis.
    // Gravity is off so that the ball stays there.
    const float d = (radius + 0.5f - 0.05f) * 10 / std::sqrt(2.0f);
    CInstance* ball = Make(0, 100 - d, 100 - d);
    BindCircle(ball, 5, 1);
    world->Update(60, false);
    int touching = 0;
    for (const b2ContactEdge* e = BodyOf(ball)->GetContactList(); e; e = e->next) touching += e->contact->IsTouching();
    EXPECT_EQ(touching, 2);
    EXPECT_EQ(Collisions().size(), 2u);
    // One index removes every piece of the polygon, which leaves the body without fixtures.
    ObjectOf(inst)->RemoveFixture(0);
    EXPECT_EQ(body->GetFixtureList(), nullptr);
}

TEST_F(Fixtures, VelocitiesWakeAndTurnAStaticBodyKinematicButNotItsRotation) {
    CInstance* inst = Make(0, 0, 0);
    BindCircle(inst, 5, 0);
    CPhysicsObject* o = ObjectOf(inst);
    // Box2D ignores velocities on static bodies, and turning does not change the kind, so nothing
    // happens. The linear velocity below does change it, after which the same call works.
    o->SetAngularVelocity(90);
    EXPECT_EQ(o->m_pBody->GetType(), b2_staticBody);
    EXPECT_EQ(o->m_pBody->GetAngularVelocity(), 0);
    o->SetLinearVelocity(1, 0);
    EXPECT_EQ(o->m_pBody->GetType(), b2_kinematicBody);
    world->Update(60, false);
    // 1 metre a second for one frame of 1/60 second is 1/60 metre, or 10/60 pixel.
    EXPECT_NEAR(inst->i_x, 10.0f / 60, 1e-4);
    o->SetAngularVelocity(90);
    EXPECT_NEAR(o->m_pBody->GetAngularVelocity(), PHYSICS_PI / 2, 1e-6);
}

TEST_F(Fixtures, ForcesActOnDynamicBodiesOnlyAndAreClearedEachFrame) {
    world->SetGravity(0, 0);
    CInstance* ball = Make(0, 0, 0);
    BindCircle(ball, 5, 1);
    CInstance* wall = Make(0, 100, 0);
    BindCircle(wall, 5, 0);
    CPhysicsObject* o = ObjectOf(ball);
    const float mass = o->m_pBody->GetMass();
    // An impulse divided by the mass is the change of speed, so this gives 2 metres a second at
    // once, whatever the circle's mass is.
    o->ApplyImpulse(0, 0, mass * 2, 0);
    EXPECT_FLOAT_EQ(o->m_pBody->GetLinearVelocity().x, 2);
    o->ApplyLocalForce(0, 0, 0, 0);
    // Unlike the impulse, a force works over the step: 60 times the mass for 1/60 second adds 1
    // metre a second.
    o->ApplyForce(0, 0, 0, mass * 60);
    world->Update(60, false);
    EXPECT_NEAR(o->m_pBody->GetLinearVelocity().y, 1, 1e-4);
    world->Update(60, false);  // the force did not carry over
    EXPECT_NEAR(o->m_pBody->GetLinearVelocity().y, 1, 1e-4);
    // The local impulse turns with the body.
    o->m_pBody->SetTransform(o->m_pBody->GetPosition(), PHYSICS_PI / 2);
    o->m_pBody->SetLinearVelocity(b2Vec2(0, 0));
    o->ApplyLocalImpulse(0, 0, mass, 0);
    EXPECT_NEAR(o->m_pBody->GetLinearVelocity().x, 0, 1e-5);
    EXPECT_NEAR(o->m_pBody->GetLinearVelocity().y, 1, 1e-5);
    ObjectOf(wall)->ApplyImpulse(0, 0, 5, 0);
    ObjectOf(wall)->ApplyTorque(5);
    EXPECT_EQ(ObjectOf(wall)->m_pBody->GetLinearVelocity().x, 0);
}

TEST_F(Fixtures, MaterialIsReadAndWrittenByIndex) {
    CInstance* inst = Make(0, 0, 0);
    BindCircle(inst, 10, 1);
    CPhysicsObject* o = ObjectOf(inst);
    const float mass = o->m_pBody->GetMass();
    o->SetDensity(0, 2);
    // Box2D does not recompute a body's mass when a fixture's density changes, so SetDensity has
    // to ask for it.
    EXPECT_FLOAT_EQ(o->m_pBody->GetMass(), 2 * mass);
    o->SetFriction(0, 0.7f);
    o->SetRestitution(0, 0.3f);
    EXPECT_FLOAT_EQ(o->GetFriction(0), 0.7f);
    EXPECT_FLOAT_EQ(o->GetRestitution(0), 0.3f);
    // Nothing is bound at index 5: the write is ignored and the read gives 0.
    o->SetFriction(5, 0.9f);
    EXPECT_EQ(o->GetFriction(5), 0.0f);
    EXPECT_TRUE(o->RemoveFixture(0));
    // The index is gone after the first removal, so the second one reports false; the body itself
    // stays.
    EXPECT_FALSE(o->RemoveFixture(0));
    EXPECT_EQ(o->m_pBody->GetFixtureList(), nullptr);
    EXPECT_EQ(o->GetDensity(0), 0.0f);
}

TEST_F(Fixtures, TheFactoryHandsOutIdsOnce) {
    CPhysicsFixture* a = Fixture();
    CPhysicsFixture* b = Fixture();
    EXPECT_EQ(b->m_id, a->m_id + 1);
    EXPECT_EQ(CPhysicsFixtureFactory::FindFixture(a->m_id), a);
    // Kept apart so that nothing is read through a once its definition has been destroyed.
    const int id = a->m_id;
    EXPECT_TRUE(CPhysicsFixtureFactory::DestroyFixture(id));
    EXPECT_FALSE(CPhysicsFixtureFactory::DestroyFixture(id));
    EXPECT_EQ(CPhysicsFixtureFactory::FindFixture(id), nullptr);
    // The freed id is not handed out again, so an old id cannot come to mean a newer definition.
    EXPECT_GT(Fixture()->m_id, b->m_id);
}

TEST_F(Fixtures, ChainsAndEdgesAreBound) {
    CPhysicsFixture* chain = Fixture();
    chain->SetChainShape(true);
    for (const b2Vec2& p : {b2Vec2(0, 0), b2Vec2(2, 0), b2Vec2(2, 2), b2Vec2(0, 2)}) chain->AddShapePoint(p.x, p.y);
    CInstance* inst = Make(0, 10, 0);
    world->CreateBody(chain, inst, 10, 0, false);
    const auto* shape = static_cast<const b2ChainShape*>(BodyOf(inst)->GetFixtureList()->GetShape());
    // A child for each of the four sides, including the one that closes the loop.
    EXPECT_EQ(shape->GetChildCount(), 4);  // a closed loop
    // The point at 2 metres plus the 10 pixel offset, 1 metre, gives 3. The vertices are relative
    // to the body, so the instance's own position does not enter.
    EXPECT_FLOAT_EQ(shape->m_vertices[1].x, 3);
    CPhysicsFixture* edge = Fixture();
    edge->SetEdgeShape(0, 0, 1, 0);
    EXPECT_EQ(world->CreateBody(edge, inst, 0, 0, false), 1);
}

}  // namespace
