// The default-camera cache and the per-frame view update: cached 2D
// rectangles are copied instead of rebuilt, the slot used longest ago is
// replaced, 3D cameras are rebuilt, and the display scale of the view ports.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/data/GameHeader.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

namespace {

// Moves the cache to a new frame (the view update counts the frames).
void NextFrame() {
    CRoom* const room = Run_Room;
    Run_Room = nullptr;
    UpdateViews();
    Run_Room = room;
}

TEST(CameraCache, ASecondCallWithTheSameRectangleCopiesTheCachedCamera) {
    NextFrame();
    CCamera first, second;
    UpdateCamera(7001, 0, 640, 480, 0, &first);
    CCamera* slot = FindCachedCamera(7001, 0, 640, 480, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(0, std::memcmp(slot->GetViewProjMat().m, first.GetViewProjMat().m, sizeof(float) * 16));
    // Mark the cached copy: a rebuild would not carry the mark over.
    slot->m_viewMat.m[0] = 42;
    UpdateCamera(7001, 0, 640, 480, 0, &second);
    EXPECT_EQ(second.GetViewMat().m[0], 42.0f);
    EXPECT_EQ(second.GetViewX(), 7001.0f);
    // Within the math epsilon counts as the same rectangle.
    EXPECT_EQ(FindCachedCamera(7001.000001f, 0, 640, 480, 0), slot);
    EXPECT_EQ(FindCachedCamera(7001.5f, 0, 640, 480, 0), nullptr);
}

TEST(CameraCache, TheSeventeenthRectangleReplacesTheSlotUsedLongestAgo) {
    CCamera c;
    for (int i = 0; i < 16; ++i) {
        NextFrame();
        UpdateCamera(float(8000 + i), 0, 320, 240, 0, &c);
    }
    NextFrame();
    ASSERT_NE(FindCachedCamera(8000, 0, 320, 240, 0), nullptr);  // rectangle 0 used again
    NextFrame();
    UpdateCamera(8100, 0, 320, 240, 0, &c);
    EXPECT_NE(FindCachedCamera(8100, 0, 320, 240, 0), nullptr);
    EXPECT_NE(FindCachedCamera(8000, 0, 320, 240, 0), nullptr);
    EXPECT_EQ(FindCachedCamera(8001, 0, 320, 240, 0), nullptr);  // the oldest went
    EXPECT_NE(FindCachedCamera(8002, 0, 320, 240, 0), nullptr);
}

TEST(CameraCache, A3DCameraLooksAtItsRectangleFromItsWidthAway) {
    CCamera c;
    c.m_viewWidth = 10;
    c.m_viewHeight = 10;
    c.Build3DView(0, 0);
    ASSERT_FALSE(c.Is2D());
    UpdateCamera(0, 0, 100, 50, 0, &c);
    const zvMatrix inv = c.GetInvViewMat();
    EXPECT_NEAR(inv.m[12], 50, 1e-3);
    EXPECT_NEAR(inv.m[13], 25, 1e-3);
    EXPECT_NEAR(inv.m[14], -100, 1e-3);
    // Up is +y: the view's second row maps to room y.
    EXPECT_NEAR(inv.m[5], 1, 1e-5);
    EXPECT_NE(c.GetProjMat().m[11], 0.0f);
}

struct ViewRoom : ::testing::Test {
    void SetUp() override {
        previous = Run_Room;
        Run_Room = &room;
        room.m_enableViews = true;
        room.m_width = 4000;
        room.m_height = 4000;
        appW = g_ApplicationWidth;
        appH = g_ApplicationHeight;
        g_ApplicationWidth = 800;
        g_ApplicationHeight = 600;
    }
    void TearDown() override {
        Run_Room = previous;
        g_ApplicationWidth = appW;
        g_ApplicationHeight = appH;
        g_DisplayScaleX = g_DisplayScaleY = 1;
        GR_View_Undefine_All();
    }
    CRoom room;
    CRoom* previous = nullptr;
    int appW = 0, appH = 0;
};

TEST_F(ViewRoom, TheScaleSpansTheVisiblePortsAndSurvivesPortsOfNoSize) {
    room.m_Views[0]->visible = true;
    room.m_Views[0]->xport = 0;
    room.m_Views[0]->wport = 200;
    room.m_Views[0]->yport = 0;
    room.m_Views[0]->hport = 100;
    room.m_Views[2]->visible = true;
    room.m_Views[2]->xport = 200;
    room.m_Views[2]->wport = 200;
    room.m_Views[2]->yport = 100;
    room.m_Views[2]->hport = 200;
    UpdateViews();
    EXPECT_FLOAT_EQ(g_DisplayScaleX, 800.0f / 400.0f);
    EXPECT_FLOAT_EQ(g_DisplayScaleY, 600.0f / 300.0f);
    // One view of zero size: the scale stays rather than dividing by zero.
    room.m_Views[2]->visible = false;
    room.m_Views[0]->wport = 0;
    room.m_Views[0]->hport = 0;
    UpdateViews();
    EXPECT_FLOAT_EQ(g_DisplayScaleX, 2.0f);
    EXPECT_FLOAT_EQ(g_DisplayScaleY, 2.0f);
    // None visible: the span runs from 999999 down to -999999.
    room.m_Views[0]->visible = false;
    UpdateViews();
    EXPECT_FLOAT_EQ(g_DisplayScaleX, 800.0f / (-999999.0f - 999999.0f));
}

TEST_F(ViewRoom, AViewIsDefinedWithWhereItsCameraLooksNow) {
    CCamera* camera = g_CM.CreateCamera();
    camera->SetViewX(30);
    camera->SetViewY(40);
    camera->SetViewWidth(320);
    camera->SetViewHeight(240);
    CViewKT* v = room.m_Views[3];
    v->visible = true;
    v->cameraID = camera->GetID();
    v->xview = v->yview = 0;
    v->wview = 640;
    v->hview = 480;
    v->wport = 640;
    v->hport = 480;
    UpdateViews();
    // The record keeps the room's start values; the camera was moved since.
    EXPECT_TRUE(_views[3].defined);
    EXPECT_EQ(_views[3].xview, 30.0f);
    EXPECT_EQ(_views[3].yview, 40.0f);
    EXPECT_EQ(_views[3].wview, 320.0f);
    EXPECT_EQ(_views[3].hview, 240.0f);
    EXPECT_EQ(_views[3].cameraId, camera->GetID());
    g_CM.DestroyCamera(camera->GetID());
}

TEST_F(ViewRoom, VisibleViewsUpdateTheirCamerasOncePerFrame) {
    CCameraManager& cm = g_CM;
    CCamera* shown = cm.CreateCamera();
    CCamera* hidden = cm.CreateCamera();
    for (CCamera* c : {shown, hidden}) {
        c->m_viewWidth = 640;
        c->m_viewHeight = 480;
        c->m_speedX = c->m_speedY = 10;
        c->m_targetInstance = 100500;  // followed below
    }
    CInstance* target = new CInstance(2000, 2000, 100500, 0, false);
    target->m_InstFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
    CInstance::ms_ID2Instance.Insert(100500, target);
    room.m_Views[1]->visible = true;
    room.m_Views[1]->cameraID = shown->GetID();
    room.m_Views[1]->wport = 640;
    room.m_Views[1]->hport = 480;
    room.m_Views[4]->visible = false;
    room.m_Views[4]->cameraID = hidden->GetID();
    int32_t currentView = 6;
    WindowViews_SetCurrentView(&currentView);
    UpdateViews();
    WindowViews_SetCurrentView(nullptr);
    EXPECT_EQ(currentView, 0);  // reset once the cameras are updated
    EXPECT_EQ(shown->GetViewX(), 10.0f);
    EXPECT_EQ(shown->GetViewY(), 10.0f);
    EXPECT_EQ(hidden->GetViewX(), 0.0f);
    UpdateViews();
    EXPECT_EQ(shown->GetViewX(), 20.0f);
    CInstance::ms_ID2Instance.Delete(100500);
    delete target;
    cm.DestroyCamera(shown->GetID());
    cm.DestroyCamera(hidden->GetID());
}

}  // namespace
