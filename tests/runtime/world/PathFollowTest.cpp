// Instances following paths through the movement phase: the advance per
// step, the end actions with End Of Path, and the setters' limits.
#include <cmath>

#include "runtime/run/loop/EventLoops.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Path.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

class PathFollow : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Load({Obj("Walker", -1, {{EVENT_OTHER, OTHER_END_OF_PATH, kCodeRecord}})});
        Run_Room = new CRoom();
        Path_Init();
        path = Path_Add();
        Path_Data(path)->SetClosed(false);
        Path_Data(path)->AddPoint(0, 0, 100);
        Path_Data(path)->AddPoint(64, 0, 100);
        self = Run_Room->AddInstance(0, 0, 0);
    }
    void TearDown() override {
        Path_Init();
        WorldTest::TearDown();
    }
    int EndsOfPath() const {
        int n = 0;
        for (const RunRecord& r : g_runs) n += r.type == EVENT_OTHER && r.number == OTHER_END_OF_PATH;
        return n;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            HandleInstanceMovement(false);
            EXPECT_EQ(self->i_speed, 0.0f);
            EXPECT_EQ(self->i_hspeed, 0.0f);
            EXPECT_EQ(self->i_vspeed, 0.0f);
        }
    }
    int path = -1;
    CInstance* self = nullptr;
};

TEST_F(PathFollow, StopAtTheEndRunsEndOfPathOnce) {
    self->Assign_Path(path, 4, 1, 0, true, 0);
    Steps(1);
    EXPECT_FLOAT_EQ(self->i_pathdata->path_position, 1.0f / 16);
    EXPECT_FLOAT_EQ(self->i_x, 4);
    Steps(14);
    EXPECT_EQ(EndsOfPath(), 0);
    Steps(1);
    EXPECT_EQ(self->i_pathdata->path_position, 1.0f);
    EXPECT_EQ(self->i_pathdata->path_index, -1);
    EXPECT_FLOAT_EQ(self->i_x, 64);
    EXPECT_EQ(EndsOfPath(), 1);
    Steps(3);
    EXPECT_EQ(EndsOfPath(), 1);
    EXPECT_FLOAT_EQ(self->i_x, 64);
}

TEST_F(PathFollow, EndActions) {
    struct Case {
        int action;
        int steps;
        float x;         // after the steps
        float position;  // after the steps
        float speed;     // path_speed after the steps
    } cases[] = {
        {1, 16, 0, 0, 4},  // restart: back at the start in the same step
        {1, 17, 4, 1.0f / 16, 4},
        {3, 16, 64, 1, -4},  // reverse: the speed turns round at the end
        {3, 17, 60, 15.0f / 16, -4},
        {2, 16, 64, 0, 4},  // continue: the origin moves a lap on
        {2, 32, 128, 0, 4},
    };
    for (const Case& c : cases) {
        g_runs.clear();
        self->SetPosition(0, 0);
        self->Assign_Path(path, 4, 1, 0, true, c.action);
        Steps(c.steps);
        EXPECT_FLOAT_EQ(self->i_x, c.x) << "action " << c.action << " after " << c.steps;
        EXPECT_FLOAT_EQ(self->i_pathdata->path_position, c.position) << "action " << c.action;
        EXPECT_EQ(self->i_pathdata->path_speed, c.speed) << "action " << c.action;
        EXPECT_EQ(self->i_pathdata->path_index, path);
        EXPECT_EQ(EndsOfPath(), c.steps / 16) << "action " << c.action;
    }
}

TEST_F(PathFollow, NoScaleNeverGivesNaN) {
    // A fresh record has scale 0; so does a start with scale 0.
    self->SetPathIndex(path);
    self->i_pathdata->path_speed = 4;
    Steps(2);
    self->Assign_Path(path, 0, 0, 0, true, 0);
    Steps(2);
    EXPECT_EQ(self->i_pathdata->path_position, 0.0f);
    EXPECT_EQ(self->i_x, 0.0f);
    EXPECT_EQ(self->i_y, 0.0f);
    EXPECT_EQ(EndsOfPath(), 0);
    // A point speed of 0 leaves the instance where it is.
    Path_Data(path)->ChangePoint(0, 0, 0, 0);
    self->Assign_Path(path, 4, 1, 0, true, 0);
    Steps(2);
    EXPECT_EQ(self->i_x, 0.0f);
    EXPECT_FALSE(std::isnan(self->i_pathdata->path_position));
}

TEST_F(PathFollow, StartsAndSetters) {
    // Absolute: the instance moves to the path's start; a negative speed starts at the end.
    self->SetPosition(500, 500);
    self->Assign_Path(path, -4, 1, 0, false, 0);
    EXPECT_EQ(self->i_x, 64.0f);
    EXPECT_EQ(self->i_y, 0.0f);
    EXPECT_EQ(self->i_pathdata->path_position, 1.0f);
    // Relative with a negative speed: point 0, not point 1, is put at the start.
    self->SetPosition(100, 100);
    self->Assign_Path(path, -4, 1, 0, true, 0);
    Steps(1);
    EXPECT_FLOAT_EQ(self->i_x, 160);
    // Rotated by 90 degrees the path runs up the screen.
    self->SetPosition(0, 0);
    self->Assign_Path(path, 4, 2, 90, true, 0);
    Steps(1);
    EXPECT_NEAR(self->i_x, 0, 1e-5);
    EXPECT_NEAR(self->i_y, -4, 1e-5);
    // Refusals: a missing path, a negative scale, a path of no length.
    self->Assign_Path(99, 4, 1, 0, true, 0);
    EXPECT_EQ(self->i_pathdata->path_index, -1);
    self->Assign_Path(path, 4, -1, 0, true, 0);
    EXPECT_EQ(self->i_pathdata->path_index, -1);
    const int dot = Path_Add();
    Path_Data(dot)->AddPoint(3, 3, 100);
    self->Assign_Path(dot, 4, 1, 0, true, 0);
    EXPECT_EQ(self->i_pathdata->path_index, -1);
    // The position setters clamp and do not move the instance.
    self->SetPosition(7, 7);
    self->SetPathPosition(1.5f);
    self->SetPathPositionPrevious(-1);
    EXPECT_EQ(self->i_pathdata->path_position, 1.0f);
    EXPECT_EQ(self->i_pathdata->path_positionprevious, 0.0f);
    EXPECT_EQ(self->i_x, 7.0f);
}

}  // namespace
