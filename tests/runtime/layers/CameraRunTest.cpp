// Cameras at run time: following a target, the scripts that replace the
// follow, and the room's camera list and clean-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "runtime/core/code/EventContext.h"
#include "runtime/layers/Camera.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/layers/TestMethod.h"

extern int g_DefaultCameraID;

namespace {

// p' = p * M for a point (x, y, 0, 1), divided by w.
void Transform(const zvMatrix& m, float x, float y, float& ox, float& oy) {
    const float* e = m.m;
    const float w = x * e[3] + y * e[7] + e[15];
    ox = (x * e[0] + y * e[4] + e[12]) / w;
    oy = (x * e[1] + y * e[5] + e[13]) / w;
}

// An instance under an id in the id map for the length of a test.
struct Followed {
    Followed(float x, float y, int id = 100001) : id(id) {
        inst = new CInstance(x, y, id, 0, false);
        inst->m_InstFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
        CInstance::ms_ID2Instance.Insert(id, inst);
    }
    ~Followed() {
        CInstance::ms_ID2Instance.Delete(id);
        delete inst;
    }
    Followed(const Followed&) = delete;
    Followed& operator=(const Followed&) = delete;
    int id;
    CInstance* inst;
};

struct RoomScope {
    explicit RoomScope(CRoom* room) : previous(Run_Room) { Run_Room = room; }
    ~RoomScope() { Run_Room = previous; }
    RoomScope(const RoomScope&) = delete;
    RoomScope& operator=(const RoomScope&) = delete;
    CRoom* previous;
};

struct FollowCase {
    const char* name;
    float ix, iy;  // instance position
    float w, h;    // view size
    float bx, by;  // borders
    float speed;   // both axes; negative: no limit
    int rw, rh;    // room size; 0: no room
    float sx, sy;  // view position before the step
    float ex, ey;  // view position after it
};

TEST(CameraFollow, StepsRunBordersThenRoomClampThenSpeed) {
    const FollowCase cases[] = {
        // ix = floor(1000.7) = 1000 sits past the right border: 1000 + 32 - 640;
        // iy = 300 lies inside the borders, so y stays.
        {"right border", 1000.7f, 300.2f, 640, 480, 32, 32, -1, 2000, 1000, 0, 0, 392, 0},
        {"speed limit", 1000.7f, 300.2f, 640, 480, 32, 32, 10, 2000, 1000, 0, 0, 10, 0},
        {"speed limit left", 10, 300, 640, 480, 32, 32, 10, 2000, 1000, 500, 0, 490, 0},
        // Borders of half the view or more centre the target.
        {"centred", 1000, 300, 640, 480, 320, 300, -1, 2000, 1000, 0, 0, 680, 60},
        // Near the room's far corner the view stops at the room's edge.
        {"room clamp", 1990, 990, 640, 480, 32, 32, -1, 2000, 1000, 0, 0, 1360, 520},
        // A view larger than the room ends at a negative position.
        {"view wider than room", 100, 100, 640, 480, 0, 0, -1, 500, 400, 0, 0, -140, -80},
        // The clamp at 0 comes before the room clamp.
        {"left of the room", -50, -50, 640, 480, 32, 32, -1, 2000, 1000, 100, 100, 0, 0},
        // No room: no clamp at the far side.
        {"no room", 3000, 300, 640, 480, 32, 32, -1, 0, 0, 0, 0, 2392, 0},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRoom room;
        room.m_width = c.rw;
        room.m_height = c.rh;
        RoomScope scope(c.rw ? &room : nullptr);
        Followed target(c.ix, c.iy);
        CCamera cam;
        cam.m_viewX = c.sx;
        cam.m_viewY = c.sy;
        cam.m_viewWidth = c.w;
        cam.m_viewHeight = c.h;
        cam.m_borderX = c.bx;
        cam.m_borderY = c.by;
        cam.m_speedX = cam.m_speedY = c.speed;
        cam.m_targetInstance = target.id;
        cam.CameraUpdate();
        EXPECT_FLOAT_EQ(cam.GetViewX(), c.ex);
        EXPECT_FLOAT_EQ(cam.GetViewY(), c.ey);
        // The matrices follow at once: the new rectangle's centre is the screen's.
        float ox = 1, oy = 1;
        Transform(cam.GetViewProjMat(), c.ex + c.w * 0.5f, c.ey + c.h * 0.5f, ox, oy);
        EXPECT_NEAR(ox, 0, 1e-4);
        EXPECT_NEAR(oy, 0, 1e-4);
    }
}

TEST(CameraFollow, GoneOrInactiveTargetsAreNotFollowed) {
    CRoom room;
    room.m_width = 4000;
    room.m_height = 4000;
    RoomScope scope(&room);
    for (uint32_t flag : {uint32_t(INSTANCE_REMOVED), uint32_t(INSTANCE_DEACTIVATED), uint32_t(INSTANCE_MARKED)}) {
        Followed target(2000, 2000);
        target.inst->m_InstFlags |= flag;
        CCamera cam;
        cam.m_viewWidth = 640;
        cam.m_viewHeight = 480;
        cam.m_speedX = cam.m_speedY = -1;
        cam.m_targetInstance = target.id;
        cam.CameraUpdate();
        EXPECT_EQ(cam.GetViewX(), 0.0f) << flag;
    }
    CCamera cam;
    cam.m_viewWidth = 640;
    cam.m_speedX = -1;
    cam.m_targetInstance = 100777;  // names nothing
    cam.CameraUpdate();
    EXPECT_EQ(cam.GetViewX(), 0.0f);
}

TEST(CameraFollow, AnUpdateScriptReplacesTheFollow) {
    CRoom room;
    room.m_width = 4000;
    room.m_height = 4000;
    RoomScope scope(&room);
    Followed target(2000, 2000);
    CCamera cam;
    cam.m_viewWidth = 640;
    cam.m_viewHeight = 480;
    cam.m_speedX = cam.m_speedY = -1;
    cam.m_targetInstance = target.id;
    RValue script;
    script.kind = KIND_NUMBER;
    // A script id counts as run even with no script instance to run it on.
    script.val = 3;
    cam.SetUpdateScript(&script);
    cam.CameraUpdate();
    EXPECT_EQ(cam.GetViewX(), 0.0f);
    // -1 is no script: the camera follows again.
    script.val = -1;
    cam.SetUpdateScript(&script);
    cam.CameraUpdate();
    EXPECT_EQ(cam.GetViewX(), 2000.0f - 640.0f);  // right edge at the target
}

TEST(CameraScripts, BeginAndEndReportWhetherAScriptRan) {
    CCamera cam;
    cam.SetID(7);
    const int before = Current_Object;
    EXPECT_FALSE(cam.Begin());  // -1: nothing
    EXPECT_FALSE(cam.ExecuteScript(nullptr));
    RValue script;
    script.kind = KIND_NUMBER;
    script.val = 2;
    cam.SetEndScript(&script);
    EXPECT_TRUE(cam.End());
    EXPECT_FALSE(cam.Begin());
    EXPECT_EQ(Current_Object, before);
}

TEST(CameraScripts, ADirtyCameraIsRebuiltWhenAppliedOrUpdated) {
    for (int pass = 0; pass < 2; ++pass) {
        CCamera cam;
        cam.m_viewX = 100;
        cam.m_viewY = 50;
        cam.m_viewWidth = 200;
        cam.m_viewHeight = 100;
        cam.SetViewDirty(true);
        if (pass == 0)
            cam.ApplyMatrices();
        else
            cam.CameraUpdate();
        EXPECT_FALSE(cam.IsViewDirty());
        float ox = 0, oy = 0;
        Transform(cam.GetViewProjMat(), 300, 150, ox, oy);  // bottom-right corner
        EXPECT_NEAR(std::fabs(ox), 1, 1e-5);
        EXPECT_NEAR(std::fabs(oy), 1, 1e-5);
    }
}

TEST(CameraScripts, CopyFromTakesMatricesAndRectangleOnly) {
    CCamera from, to;
    from.m_viewX = 10;
    from.m_viewY = 20;
    from.m_viewWidth = 300;
    from.m_viewHeight = 200;
    from.m_viewAngle = 30;
    from.BuildView();
    to.m_speedX = 4;
    to.m_borderY = 9;
    to.m_targetInstance = 100005;
    to.CopyFrom(&from);
    EXPECT_EQ(0, std::memcmp(to.GetViewProjMat().m, from.GetViewProjMat().m, sizeof(float) * 16));
    EXPECT_EQ(0, std::memcmp(to.GetInvViewProjMat().m, from.GetInvViewProjMat().m, sizeof(float) * 16));
    EXPECT_EQ(to.GetViewX(), 10.0f);
    EXPECT_EQ(to.GetViewHeight(), 200.0f);
    EXPECT_EQ(to.GetViewAngle(), 30.0f);
    EXPECT_EQ(to.GetViewSpeedX(), 4.0f);
    EXPECT_EQ(to.GetViewBorderY(), 9.0f);
    EXPECT_EQ(to.GetTargetInstance(), 100005);
}

TEST(CameraRooms, RoomEndDestroysOnlyTheClonesTheRoomDoesNotKeep) {
    CCameraManager cm;
    CCamera* data = cm.CreateCamera();  // a room view's own camera
    cm.m_firstRuntimeSlot = 1;
    CCamera* dropped = cm.CloneCamera(0);  // slot 1
    CCamera* kept = cm.CloneCamera(0);     // slot 2
    CCamera* script = cm.CreateCamera();   // slot 3, made by a script
    kept->m_keptByRoom = true;
    data->m_roomClone = true;  // below the first run-time slot: never inspected
    cm.SetActiveCamera(dropped);
    cm.EndRoom();
    EXPECT_EQ(cm.GetCamera(0), data);
    EXPECT_EQ(cm.GetCamera(1), nullptr);
    EXPECT_EQ(cm.GetCamera(2), kept);
    EXPECT_EQ(cm.GetCamera(3), script);
    EXPECT_EQ(cm.GetActiveCamera(), nullptr);
    EXPECT_EQ(cm.m_pScriptInstance, nullptr);
    for (const CCamera* c : cm.m_roomCameras) EXPECT_EQ(c, nullptr);
}

TEST(CameraRooms, TheRoomListFollowsTheViewsAndForgetsDestroyedCameras) {
    CCameraManager cm;
    CCamera* def = cm.CreateCamera();
    CCamera* v0 = cm.CreateCamera();
    CCamera* v3 = cm.CreateCamera();
    CRoom room;
    room.m_Views[0]->cameraID = v0->GetID();
    room.m_Views[3]->cameraID = v3->GetID();
    room.m_Views[5]->cameraID = 99;  // names nothing
    RoomScope scope(&room);
    const int previousDefault = g_DefaultCameraID;
    g_DefaultCameraID = def->GetID();
    cm.BuildRoomCameraList();
    EXPECT_EQ(cm.m_roomCameras[0], def);
    EXPECT_EQ(cm.m_roomCameras[1], v0);
    EXPECT_EQ(cm.m_roomCameras[4], v3);
    EXPECT_EQ(cm.m_roomCameras[6], nullptr);
    EXPECT_EQ(cm.GetCamera(v3->GetID()), v3);
    cm.DestroyCamera(v3->GetID());
    EXPECT_EQ(cm.m_roomCameras[4], nullptr);
    EXPECT_EQ(cm.GetCamera(2), nullptr);
    g_DefaultCameraID = previousDefault;
}

TEST(CameraRooms, TheTempCameraIsMadeOnceAndForgottenWhenDestroyed) {
    CCameraManager cm;
    CCamera* t = cm.GetTempCamera();
    EXPECT_EQ(cm.GetTempCamera(), t);
    cm.DestroyCamera(t->GetID());
    EXPECT_EQ(cm.m_pTempCamera, nullptr);
    cm.SetActiveCamera(cm.CreateCamera()->GetID());
    EXPECT_NE(cm.GetActiveCamera(), nullptr);
    cm.SetActiveCamera(42);
    EXPECT_EQ(cm.GetActiveCamera(), nullptr);
}

}  // namespace
