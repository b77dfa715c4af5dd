// The physics world's frame: sub-steps, free fall, the write-back, pausing
// with paths, and the update in the movement phase.
#include <cmath>

#include "runtime/core/support/TimingSource.h"
#include "runtime/physics/PhysicsJoint.h"
#include "runtime/run/loop/EventLoops.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/world/Object.h"
#include "runtime/world/Path.h"
#include "tests/runtime/physics/PhysicsTestWorld.h"

namespace {
namespace PhysicsWorldTestLocal {

class WorldFrame : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        LoadObjects({Obj("Body")});
    }
};

struct SubStepCase {
    int updateSpeed;
    int framesPerSecond;
    std::vector<float> steps;
};

TEST_F(WorldFrame, SubStepsCoverOneFrameInStepsOfAtMostOneUpdate) {
    const SubStepCase cases[] = {
        {120, 40, {1.0f / 120, 1.0f / 120, 1.0f / 120}},
        {90, 60, {1.0f / 90, 1.0f / 180}},
        {20, 60, {1.0f / 60}},
        {60, 30, {1.0f / 60, 1.0f / 60}},
        {60, 0, {}},
        {60, -30, {}},
    };
    for (const SubStepCase& c : cases) {
        MakeWorld(0.1f, c.updateSpeed)->Update(c.framesPerSecond, false);
        ASSERT_EQ(world->steps.size(), c.steps.size()) << c.updateSpeed << " at " << c.framesPerSecond;
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_NEAR(world->steps[i], c.steps[i], 1e-7) << c.updateSpeed << " at " << c.framesPerSecond;
    }
}

TEST_F(WorldFrame, FreeFallIsSemiImplicitEulerPerSubStep) {
    // x after n steps of dt from rest: g dt^2 n (n + 1) / 2.
    const struct {
        int updateSpeed;
        float pixels;
    } cases[] = {{30, 206.667f}, {60, 203.333f}};
    for (const auto& c : cases) {
        MakeWorld(0.05f, c.updateSpeed);
        world->SetGravity(0, 20);
        CInstance* inst = Make(0, 0, 0);
        BindCircle(inst, 4, 1);
        for (int frame = 0; frame < 30; ++frame) world->Update(30, false);
        EXPECT_NEAR(inst->i_y, c.pixels, 0.01) << c.updateSpeed;
        EXPECT_NEAR(inst->i_x, 0, 1e-4);
        inst->ReleasePhysicsObject();
    }
}

TEST_F(WorldFrame, WriteBackTurnsMetresAndRadiansIntoPixelsAndDegrees) {
    MakeWorld(0.05f, 60);
    CInstance* inst = Make(0, 0, 0);
    BindBox(inst, 4, 4, 1);
    BodyOf(inst)->SetTransform(b2Vec2(4, -2), -PHYSICS_PI / 4);
    world->TransferPhysicalPositions();
    EXPECT_FLOAT_EQ(inst->i_x, 80);
    EXPECT_FLOAT_EQ(inst->i_y, -40);
    EXPECT_NEAR(inst->i_imageangle, 45, 1e-4);
    EXPECT_NEAR(BodyOf(inst)->GetAngle() * 180 / PHYSICS_PI, -45, 1e-4);  // the physics rotation
}

TEST_F(WorldFrame, AnOriginOffsetIsTurnedWithTheBody) {
    MakeWorld(0.1f, 60);
    CInstance* inst = Make(0, 50, 50);
    CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
    f->SetCircleShape(1);
    f->SetDensity(1);
    ASSERT_EQ(world->CreateBody(f, inst, -8, -8, true), 0);
    CPhysicsFixtureFactory::DestroyFixture(f->m_id);
    // The body origin sits 8 pixels away along both axes; the instance stays.
    EXPECT_FLOAT_EQ(BodyOf(inst)->GetPosition().x, 5.8f);
    EXPECT_FLOAT_EQ(BodyOf(inst)->GetPosition().y, 5.8f);
    world->TransferPhysicalPositions();
    EXPECT_FLOAT_EQ(inst->i_x, 50);
    EXPECT_FLOAT_EQ(inst->i_y, 50);
    // Turned a quarter, the offset turns with it around the body origin.
    BodyOf(inst)->SetTransform(BodyOf(inst)->GetPosition(), PHYSICS_PI / 2);
    world->TransferPhysicalPositions();
    EXPECT_NEAR(inst->i_x, 58 + 8, 1e-3);
    EXPECT_NEAR(inst->i_y, 58 - 8, 1e-3);
}

TEST_F(WorldFrame, APausedWorldStillMovesPathsAndTheirKinematicBodiesOnly) {
    MakeWorld(0.1f, 60);
    world->SetGravity(0, 10);
    Path_Init();
    const int path = Path_Add();
    Path_Data(path)->SetClosed(false);
    Path_Data(path)->AddPoint(0, 0, 100);
    Path_Data(path)->AddPoint(64, 0, 100);
    CInstance* walker = Make(0, 0, 0);
    CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
    f->SetBoxShape(0.5f, 0.5f);
    f->m_kinematic = true;
    world->CreateBody(f, walker, 0, 0, false);
    CPhysicsFixtureFactory::DestroyFixture(f->m_id);
    walker->Assign_Path(path, 4, 1, 0, true, 0);
    CInstance* faller = Make(0, 100, 0);
    BindBox(faller, 5, 5, 1);

    world->m_paused = true;
    world->Update(60, true);
    EXPECT_FLOAT_EQ(walker->i_x, 4);
    EXPECT_FLOAT_EQ(BodyOf(walker)->GetPosition().x, 0.4f);
    // Nothing is simulated or written back.
    EXPECT_TRUE(world->steps.empty());
    EXPECT_FLOAT_EQ(BodyOf(faller)->GetPosition().y, 0);
    faller->i_y = 7;
    world->Update(60, true);
    EXPECT_FLOAT_EQ(faller->i_y, 7);
    EXPECT_FLOAT_EQ(BodyOf(walker)->GetPosition().x, 0.8f);

    world->m_paused = false;
    world->Update(60, true);
    EXPECT_GT(faller->i_y, 0);
    EXPECT_LT(faller->i_y, 1);
    EXPECT_FLOAT_EQ(walker->i_x, 12);
    EXPECT_FLOAT_EQ(BodyOf(walker)->GetPosition().x, 1.2f);
    Path_Init();
}

TEST_F(WorldFrame, TheMovementPhaseStepsTheWorldInPlaceOfSpeeds) {
    // The movement phase steps the world at the game's frame rate, which a
    // test run alone has not set: give it the rate a room runs at.
    const double rate = g_GameTimer.GetFrameRate();
    const bool setRate = rate != 60;
    if (setRate) g_GameTimer.SetFrameRate(60);
    MakeWorld(0.1f, 60);
    CInstance* ball = Make(0, 0, 0);
    BindCircle(ball, 5, 1);
    CInstance* plain = Make(0, 10, 10);
    plain->i_hspeed = 3;
    HandleInstanceMovement(false);
    EXPECT_FALSE(world->steps.empty());
    EXPECT_GT(ball->i_y, 0);
    EXPECT_FLOAT_EQ(plain->i_x, 10);  // the room moves by physics only
    if (setRate) g_GameTimer.SetFrameRate(rate);
}

TEST_F(WorldFrame, ARemovedInstanceLosesItsBodyBeforeTheStep) {
    MakeWorld(0.1f, 60);
    CInstance* inst = Make(0, 0, 0);
    BindCircle(inst, 5, 1);
    inst->m_InstFlags |= INSTANCE_REMOVED;
    world->Update(60, false);
    EXPECT_EQ(inst->i_physicsobject, nullptr);
    EXPECT_EQ(world->World()->GetBodyCount(), 0);
}

TEST_F(WorldFrame, AnInstanceTakesItsBodyWithIt) {
    MakeWorld(0.1f, 60);
    CInstance* inst = Make(0, 0, 0);
    BindCircle(inst, 5, 1);
    ASSERT_EQ(world->World()->GetBodyCount(), 1);
    Run_Room->DeleteInstance(inst, true, true, true);
    EXPECT_EQ(world->World()->GetBodyCount(), 0);
    world->Update(60, false);  // no body is left pointing at the freed instance
}

TEST_F(WorldFrame, ACopiedWorldTakesTheSettingsAndNoBodies) {
    MakeWorld(0.25f, 45);
    world->SetGravity(3, -4);
    BindCircle(Make(0, 0, 0), 5, 1);
    world->m_iterations = 6;
    const CPhysicsWorld copy(*world);
    EXPECT_EQ(copy.m_pixelToMetreScale, 0.25f);
    EXPECT_EQ(copy.m_speed, 45);
    EXPECT_EQ(copy.m_iterations, 6);
    EXPECT_EQ(copy.GetGravity().x, 3);
    EXPECT_EQ(copy.GetGravity().y, -4);
    EXPECT_EQ(copy.World()->GetBodyCount(), 0);
}

TEST_F(WorldFrame, TheDebugModeHandlerRaisesFailedChecks) {
    EXPECT_EQ(ErrorOf([] { _b2relassert(false, L"quiet"); }), "");
    CPhysicsWorld::SetDebugMode(true);
    EXPECT_EQ(ErrorOf([] { _b2relassert(true, L"fine"); }), "");
    EXPECT_EQ(ErrorOf([] { _b2relassert(false, L"broken check"); }), "broken check");
    CPhysicsWorld::SetDebugMode(false);
    EXPECT_EQ(ErrorOf([] { _b2relassert(false, L"quiet"); }), "");
}

}  // namespace PhysicsWorldTestLocal
}  // namespace

namespace {
namespace PhysicsWorldTestLocal {

class ObjectChange : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        LoadObjects({Obj("Body"), Obj("Plain")});
        Object_Data(1)->m_UsesPhysics = false;
        MakeWorld(0.1f, 60);
    }
};

TEST_F(ObjectChange, AnInstanceChangedToAnObjectWithoutPhysicsLosesItsBodyAndJoints) {
    CInstance* a = Make(0, 0, 0);
    BindCircle(a, 5, 1);
    CInstance* b = Make(0, 50, 0);
    BindCircle(b, 5, 1);
    const int joint = world->CreateDistanceJoint(ObjectOf(a), ObjectOf(b), 0, 0, 50, 0, false);
    a->ChangeObjectIndex(1);
    EXPECT_EQ(a->i_physicsobject, nullptr);
    EXPECT_EQ(world->World()->GetBodyCount(), 1);
    EXPECT_EQ(CPhysicsJointFactory::FindJoint(joint), nullptr);
    world->Update(60, false);
}

// An instance carried out of a room that stays leaves its body (and the
// body's joints) in none of the room's world: the next room builds it one
// of its own, or none. The instances that stay with the room keep theirs.
TEST_F(ObjectChange, AnInstanceCarriedOutOfAPersistentRoomTakesNoBodyOfItsWorldAlong) {
    Run_Room->m_persistent = true;
    CInstance* carried = Make(0, 0, 0);
    carried->m_InstFlags |= INSTANCE_PERSISTENT;
    BindCircle(carried, 5, 1);
    CInstance* stays = Make(0, 50, 0);
    BindCircle(stays, 5, 1);
    const int joint = world->CreateDistanceJoint(ObjectOf(carried), ObjectOf(stays), 0, 0, 50, 0, false);
    GeneratePersistentLists(true);
    ASSERT_EQ(persnumb, 1);
    ASSERT_EQ(persinst[0], carried);
    EXPECT_EQ(carried->i_physicsobject, nullptr);
    EXPECT_EQ(world->World()->GetBodyCount(), 1);
    EXPECT_NE(BodyOf(stays), nullptr);
    EXPECT_EQ(CPhysicsJointFactory::FindJoint(joint), nullptr);
    world->Update(60, false);
    RestorePersistentInstances();  // back into the room, which the fixture frees
}

}  // namespace PhysicsWorldTestLocal
}  // namespace
