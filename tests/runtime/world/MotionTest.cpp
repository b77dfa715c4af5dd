// Instance motion: speed and direction kept in step with the components,
// friction and gravity, the image setters and the alarms.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/Exception.h"
#include "runtime/run/loop/EventLoops.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

class Motion : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        gamedata::ObjectRecord o = Obj("Ball");
        o.solid = true;  // takes part in collisions: moves reach the dirty list
        Load({o});
        Run_Room = new CRoom();
        self = Run_Room->AddInstance(10.0f, 20.0f, 0);
    }
    CInstance* self = nullptr;
};

TEST_F(Motion, ComponentsGiveSpeedAndDirection) {
    struct Case {
        float h, v, startDirection, speed, direction;
    } cases[] = {
        {-1, 0, 0, 1, 180}, {0, 5, 0, 5, 270},         {0, -2, 0, 2, 90},
        {0, 0, 33, 0, 33},  {3, -4, 0, 5, 53.130102f}, {1, 1, 0, std::sqrt(2.0f), 315},
        {2, 0, 77, 2, 0},
    };
    for (const Case& c : cases) {
        self->i_direction = c.startDirection;
        self->i_hspeed = c.h;
        self->i_vspeed = c.v;
        self->Compute_Speed1();
        EXPECT_FLOAT_EQ(self->i_speed, c.speed) << c.h << "," << c.v;
        EXPECT_FLOAT_EQ(self->i_direction, c.direction) << c.h << "," << c.v;
    }
    // The setters go the same way (and the same value does nothing).
    self->SetHspeed(0);
    self->SetVspeed(0);
    self->SetDirection(10);
    self->SetHspeed(-1);
    EXPECT_EQ(self->i_direction, 180.0f);
    EXPECT_EQ(self->i_speed, 1.0f);
}

TEST_F(Motion, DirectionWrapsAndComponentsSnapToWholeNumbers) {
    self->SetDirection(450);
    EXPECT_EQ(self->i_direction, 90.0f);
    self->SetSpeed(3);
    EXPECT_EQ(self->i_hspeed, 0.0f);  // cos(90 degrees) * 3 is a residue, snapped
    EXPECT_EQ(self->i_vspeed, -3.0f);
    self->SetDirection(-90);
    EXPECT_EQ(self->i_direction, 270.0f);
    EXPECT_EQ(self->i_hspeed, 0.0f);
    EXPECT_EQ(self->i_vspeed, 3.0f);
    self->SetDirection(45);  // not near whole numbers: left as computed
    EXPECT_NEAR(self->i_hspeed, 2.1213203, 1e-6);
    EXPECT_NEAR(self->i_vspeed, -2.1213203, 1e-6);
}

TEST_F(Motion, FrictionSlowsButNeverTurnsRound) {
    struct Case {
        float speed, friction, speedAfter, hAfter;
    } cases[] = {
        {4, 1.5f, 2.5f, 2.5f},                          // direction 0: all of it horizontal
        {-1.5f, 2, 0, 0},                               // the sign would flip: stopped
        {1, 3, 0, 0},          {2, -0.5f, 2.5f, 2.5f},  // negative friction speeds up
        {0, 1, 0, 0},                                   // at rest friction does nothing
    };
    for (const Case& c : cases) {
        self->i_direction = 0;
        self->i_speed = c.speed;
        self->Compute_Speed2();
        self->i_friction = c.friction;
        self->Adapt_Speed();
        EXPECT_EQ(self->i_speed, c.speedAfter) << c.speed << " " << c.friction;
        EXPECT_EQ(self->i_hspeed, c.hAfter) << c.speed << " " << c.friction;
        EXPECT_EQ(self->i_vspeed, 0.0f);
        EXPECT_EQ(self->i_direction, 0.0f);
    }
    // A stop keeps the direction it had.
    self->i_friction = 5;
    self->SetDirection(123);
    self->SetSpeed(2);
    self->Adapt_Speed();
    EXPECT_EQ(self->i_speed, 0.0f);
    EXPECT_EQ(self->i_direction, 123.0f);
}

TEST_F(Motion, GravityAddsAMotionVectorEachStep) {
    self->i_gravity = 0.5f;
    self->i_gravitydir = 270;
    self->Adapt_Speed();
    self->Adapt_Speed();
    EXPECT_FLOAT_EQ(self->i_vspeed, 1.0f);
    EXPECT_NEAR(self->i_hspeed, 0.0f, 1e-7);
    EXPECT_FLOAT_EQ(self->i_speed, 1.0f);
    EXPECT_EQ(self->i_direction, 270.0f);
}

TEST_F(Motion, NaNAngleIsAnErrorAndKeepsTheAngle) {
    self->SetImageAngle(30);
    std::string message;
    try {
        self->SetImageAngle(std::numeric_limits<float>::quiet_NaN());
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "Attempting to set image angle to NaN");
    EXPECT_EQ(self->i_imageangle, 30.0f);
}

TEST_F(Motion, PlainDrawFlagFollowsScaleAndAngle) {
    EXPECT_TRUE(self->m_InstFlags & INSTANCE_PLAIN_DRAW);
    self->SetImageScaleX(2);
    EXPECT_FALSE(self->m_InstFlags & INSTANCE_PLAIN_DRAW);
    self->SetImageScaleX(1);
    EXPECT_TRUE(self->m_InstFlags & INSTANCE_PLAIN_DRAW);
    self->SetImageAngle(90);
    EXPECT_FALSE(self->m_InstFlags & INSTANCE_PLAIN_DRAW);
}

TEST_F(Motion, AlarmNumbersOutsideTheTwelveAreIgnored) {
    self->SetTimer(11, 7);
    EXPECT_EQ(self->GetTimer(11), 7);
    for (int index : {12, -3, -1, 1 << 30}) {
        self->SetTimer(index, 5);
        EXPECT_EQ(self->GetTimer(index), -1) << index;
    }
    for (int i = 0; i < 11; ++i) EXPECT_EQ(self->i_timer[i], -1) << i;
}

TEST_F(Motion, AMovementStepAppliesFrictionThenMovesAndMarksDirty) {
    UpdateTree();  // empty the dirty list
    self->m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
    self->i_direction = 0;
    self->i_speed = 4;
    self->Compute_Speed2();
    self->i_friction = 1;
    UpdateTree();
    self->m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
    HandleInstanceMovement(false);
    EXPECT_EQ(self->i_speed, 3.0f);
    EXPECT_EQ(self->i_x, 13.0f);  // moved by the speed after friction
    EXPECT_EQ(self->i_y, 20.0f);
    EXPECT_TRUE(self->m_InstFlags & INSTANCE_BBOX_DIRTY);
    const std::vector<CInstance*> dirty = CollisionDirtyList();
    ASSERT_EQ(dirty.size(), 1u);
    EXPECT_EQ(dirty[0], self);
}

// One movement step over a room of instances, each still but for one thing
// that moves it (or should not): only those with a speed, gravity or a
// position that is not a number come out moved or marked. The still ones
// between them are passed by untouched.
TEST_F(Motion, AMovementStepMovesOnlyWhatHasMotionAndPassesTheStillOnesBy) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float h, v, friction, gravity, gravityDirection, x;
        float wantX, wantY;
        bool marked;
    } cases[] = {
        {"still", 0, 0, 0, 0, 0, 10, 10, 20, false},
        {"gravity from rest", 0, 0, 0, 2, 270, 10, 10, 22, true},
        {"still again", 0, 0, 0, 0, 0, 10, 10, 20, false},
        {"across", 3, 0, 0, 0, 0, 10, 13, 20, true},
        {"up", 0, -4, 0, 0, 0, 10, 10, 16, true},
        {"friction with no speed", 0, 0, 0.5f, 0, 0, 10, 10, 20, false},
        {"negative zero speeds", -0.0f, -0.0f, 0, 0, 0, 10, 10, 20, false},
        {"a position that is no number", 0, 0, 0, 0, 0, kNaN, kNaN, 20, true},
        {"last and still", 0, 0, 0, 0, 0, 10, 10, 20, false},
    };
    std::vector<CInstance*> instances;
    for (const Case& c : cases) {
        CInstance* inst = instances.empty() ? self : Run_Room->AddInstance(10.0f, 20.0f, 0);
        inst->i_hspeed = c.h;
        inst->i_vspeed = c.v;
        inst->Compute_Speed1();
        inst->i_friction = c.friction;
        inst->i_gravity = c.gravity;
        inst->i_gravitydir = c.gravityDirection;
        instances.push_back(inst);
    }
    UpdateTree();
    // Set after the tree has the boxes: the tree refuses a box that is no number.
    for (size_t i = 0; i < instances.size(); ++i) {
        instances[i]->i_x = cases[i].x;
        instances[i]->m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
    }
    HandleInstanceMovement(false);
    for (size_t i = 0; i < instances.size(); ++i) {
        const Case& c = cases[i];
        const CInstance* inst = instances[i];
        if (std::isnan(c.wantX))
            EXPECT_TRUE(std::isnan(inst->i_x)) << c.what;
        else
            EXPECT_FLOAT_EQ(inst->i_x, c.wantX) << c.what;
        EXPECT_FLOAT_EQ(inst->i_y, c.wantY) << c.what;
        EXPECT_EQ((inst->m_InstFlags & INSTANCE_BBOX_DIRTY) != 0, c.marked) << c.what;
    }
}

TEST_F(Motion, PositionChangesOnlyWhenItDiffers) {
    UpdateTree();
    self->m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
    self->SetPosition(10, 20);
    EXPECT_FALSE(self->m_InstFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_TRUE(CollisionDirtyList().empty());
    self->SetPosition(10, 21);
    EXPECT_TRUE(self->m_InstFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_EQ(CollisionDirtyList().size(), 1u);
}

}  // namespace
