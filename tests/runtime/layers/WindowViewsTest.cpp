// The view table and its conversions (which view catches a point, the
// letterbox, room positions through cameras), and the window's state:
// caption, mouse lock and cursor, displays.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/GameHeader.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/ViewMouse.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/window/Window.h"
#include "runtime/platform/window/WindowMouse.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/loop/EventLoops.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

namespace {

// Drives the view table and the window's state through their global functions, with no real
// window: a test sets sizes, pointer and cameras as plain globals, then compares the conversions
// with numbers worked out by hand. A view has two sides that must agree before it catches a point:
// the room's CViewKT, filled by RoomView, and the table slot, filled by GR_Window_View_Define.
// SetUp puts the shared globals into a 640 x 480 state without a room, and TearDown puts back the
// room that was running. Tests that want a room point Run_Room at the fixture's own.
class WindowViews : public ::testing::Test {
protected:
    void SetUp() override {
        // Run_Room is global while the room used here is a fixture member, so the old pointer is
        // kept for TearDown; otherwise Run_Room would outlive the room it names.
        previousRoom = Run_Room;
        Run_Room = nullptr;
        WindowViews_ResetForTest();
        WindowState_ResetForTest();
        INITIALIZE_Graphics_Window();
        g_CM.Clean();
        g_KeepAspectRatio = 0;
        g_DisplayScaleX = g_DisplayScaleY = 1.0f;
        // With -1 the GUI has no size of its own, and GUI positions equal window positions until a
        // test sets one.
        g_GUI_Width = g_GUI_Height = -1;
        SetSizes(640, 480, 640, 480);
        g_MousePosX[0] = g_MousePosY[0] = 0;
    }
    void TearDown() override {
        Run_Room = previousRoom;
        WindowViews_ResetForTest();
        WindowState_ResetForTest();
        g_CM.Clean();
        g_KeepAspectRatio = 0;
        g_MouseLocked = false;
        gMainWindowCursor = 0;
        g_IDE_Version = 0;
    }
    // Device and client area get the same size, so no scaling arises between them. A test that
    // needs them to differ changes one of the globals after this call.
    static void SetSizes(int device, int deviceH, int app, int appH) {
        g_DeviceWidth = g_ClientWidth = device;
        g_DeviceHeight = g_ClientHeight = deviceH;
        g_ApplicationWidth = app;
        g_ApplicationHeight = appH;
    }
    // Views enabled in the room, view n visible with the port given.
    void RoomView(int n, int x, int y, int w, int h) {
        room.m_enableViews = true;
        CViewKT* v = room.m_Views[n];
        v->visible = true;
        v->xport = x;
        v->yport = y;
        v->wport = w;
        v->hport = h;
        // A view starts without a camera. Tests that want one set cameraID after calling RoomView,
        // as an earlier value is overwritten here.
        v->cameraID = -1;
    }
    // A 2D camera showing the room rectangle.
    static int Camera(float x, float y, float w, float h) {
        CCamera* c = g_CM.CreateCamera();
        c->SetViewX(x);
        c->SetViewY(y);
        c->SetViewWidth(w);
        c->SetViewHeight(h);
        // Build2DView takes the centre of the area, not its corner: for 1000, 500, 640 x 480 that
        // is (1320, 740).
        c->Build2DView(x + w * 0.5f, y + h * 0.5f);
        return c->GetID();
    }

    CRoom room;
    CRoom* previousRoom = nullptr;
};

TEST_F(WindowViews, TheHigherViewWinsAndSurfaceViewsNeverCatch) {
    Run_Room = &room;
    RoomView(0, 0, 0, 200, 200);
    RoomView(1, 100, 100, 200, 200);
    GR_Window_View_Define(0, 0, 0, 200, 200, 0, 0, 200, 200, 0, -1, -1);
    GR_Window_View_Define(1, 100, 100, 200, 200, 1000, 1000, 200, 200, 0, -1, -1);
    EXPECT_EQ(_views_count, 2);
    // (150, 150) lies in both ports, 0 to 199 and 100 to 299 on each axis, and the higher slot
    // gets it.
    EXPECT_EQ(GR_Window_Views_Get_ID(150, 150), 1);
    EXPECT_EQ(GR_Window_Views_Get_ID(50, 50), 0);
    // Half open: port x + width lies outside.
    EXPECT_EQ(GR_Window_Views_Get_ID(300, 150), -1);
    EXPECT_EQ(GR_Window_Views_Get_ID(299, 150), 1);
    // Outside every port: -1, and the conversion through the lowest qualifying view.
    EXPECT_EQ(GR_Window_Views_Get_ID(500, 450), -1);
    // Starting at -7 shows that the conversion really writes its outputs, even for a point no view
    // catches.
    int x = -7, y = -7;
    GR_Window_Views_Convert(500, 450, &x, &y, false);
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 450);
    EXPECT_EQ(GetViewForMouse(500, 450, &x, &y, false), nullptr);
    EXPECT_EQ(GetViewForMouse(150, 150, &x, &y, false), room.m_Views[1]);
    // 150 less the port's 100. The slot's room position of 1000 plays no part in this camera-less
    // conversion.
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);

    // View 1 drawn into a surface: the point falls to view 0.
    GR_Window_View_Define(1, 100, 100, 200, 200, 1000, 1000, 200, 200, 0, 5, -1);
    EXPECT_EQ(_views_count, 2);
    EXPECT_EQ(GR_Window_Views_Get_ID(150, 150), 0);
    // An invisible room view does not catch either.
    room.m_Views[0]->visible = false;
    // View 1 is still on its surface and view 0 is now hidden, so nothing is left to catch the
    // point.
    EXPECT_EQ(GR_Window_Views_Get_ID(150, 150), -1);
    // Slots out of range are ignored.
    GR_Window_View_Define(32, 0, 0, 10, 10, 0, 0, 10, 10, 0, -1, -1);
    GR_Window_View_Define(-1, 0, 0, 10, 10, 0, 0, 10, 10, 0, -1, -1);
    GR_Window_View_UnDefine(-5);
    EXPECT_EQ(_views_count, 2);
    GR_Window_View_UnDefine(1);
    // Undefining an empty slot must not lower the count a second time, or it would drift from the
    // slots in use.
    GR_Window_View_UnDefine(1);
    EXPECT_EQ(_views_count, 1);
}

TEST_F(WindowViews, TheLetterboxKeepsTheAspect) {
    g_KeepAspectRatio = 1;
    struct Case {
        int dw, dh, aw, ah;
        int offX, offY;
        int left, top, right, bottom;
    };
    // The picture is scaled by the smaller of the two ratios and centred. For 1280 x 720 the
    // ratios are 2 and 1.5, so 640 x 480 becomes 960 x 720, leaving (1280 - 960) / 2 = 160 on each
    // side and a right edge at 1120. For 640 x 960 the scale is 1 and the bars are 240 high. 1024
    // x 768 has the same aspect and gets none.
    const Case cases[] = {
        {1280, 720, 640, 480, 160, 0, 160, 0, 1120, 720},
        {1024, 768, 640, 480, 0, 0, 0, 0, 1024, 768},
        {640, 960, 640, 480, 0, 240, 0, 240, 640, 720},
    };
    for (const Case& c : cases) {
        SetSizes(c.dw, c.dh, c.aw, c.ah);
        int offX = -1, offY = -1;
        GetLetterboxOffsets(&offX, &offY);
        EXPECT_EQ(offX, c.offX) << c.dw << "x" << c.dh;
        EXPECT_EQ(offY, c.offY) << c.dw << "x" << c.dh;
        int l, t, r, b;
        Get_FullScreenOffset(&l, &t, &r, &b);
        EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({c.left, c.top, c.right, c.bottom}));
    }
    // Without the application surface in use there are no bars.
    g_bUsingAppSurface = 0;
    SetSizes(1280, 720, 640, 480);
    int offX = -1, offY = -1;
    GetLetterboxOffsets(&offX, &offY);
    EXPECT_EQ(offX, 0);

    // A point in the letterboxed window maps onto the application surface.
    g_bUsingAppSurface = 1;
    Run_Room = &room;
    RoomView(0, 0, 0, 640, 480);
    GR_Window_View_Define(0, 0, 0, 640, 480, 0, 0, 640, 480, 0, -1, -1);
    int x = 0, y = 0;
    // The window is still 1280 x 720, scale 1.5. Taking off the left bar gives 640 - 160 = 480,
    // and 480 / 1.5 = 320; there is no bar above, so 360 / 1.5 = 240.
    GR_Window_View_Convert(0, 160 + 480, 360, &x, &y, false);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
}

TEST_F(WindowViews, ZeroSizesLeaveTheOutputsAlone) {
    Run_Room = &room;
    RoomView(0, 0, 0, 640, 480);
    GR_Window_View_Define(0, 0, 0, 640, 480, 0, 0, 640, 480, 0, -1, -1);
    g_ClientWidth = 0;  // a minimised window
    // Odd start values make an untouched output visible: the conversion has to return without
    // writing when a size it divides by is zero.
    int x = 11, y = 22;
    GR_Window_View_Convert(0, 100, 100, &x, &y, false);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 22);
    // Now the port has no width. The client width is restored on the next line, so this zero alone
    // is what stops the conversion.
    GR_Window_View_Define(0, 0, 0, 0, 480, 0, 0, 640, 480, 0, -1, -1);
    g_ClientWidth = 640;
    GR_Window_View_Convert(0, 100, 100, &x, &y, false);
    EXPECT_EQ(x, 11);
    // A degenerate camera: no infinity cast to int.
    CCamera* c = g_CM.CreateCamera();
    zvMatrix zero;
    // With every element zero the matrices have no inverse and any projected w is 0, so a division
    // by it would not be finite.
    for (float& e : zero.m) e = 0;
    c->SetViewMat(zero);
    c->SetProjMat(zero);
    GR_Window_View_Define(0, 0, 0, 640, 480, 0, 0, 640, 480, 0, -1, c->GetID());
    // The point itself comes back, rounded to nearest: 10.4 gives 10 and 20.6 gives 21, where
    // cutting off the fraction would give 20.
    GR_Window_View_Convert_World(0, 10.4f, 20.6f, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 21);
}

TEST_F(WindowViews, CamerasTakeWindowPointsIntoTheRoomAndBack) {
    Run_Room = &room;
    RoomView(0, 0, 0, 320, 240);
    // The camera shows 640 x 480 of the room in a 320 x 240 port, so one window pixel is two room
    // units.
    const int cam = Camera(1000, 500, 640, 480);
    room.m_Views[0]->cameraID = cam;
    GR_Window_View_Define(0, 0, 0, 320, 240, 1000, 500, 640, 480, 0, -1, cam);
    int x = 0, y = 0;
    // 1000 + 160 * 2 = 1320 and 500 + 60 * 2 = 620. The call to GR_Window_View_Convert_World below
    // runs the same numbers backwards.
    GR_Window_View_Convert(0, 160, 60, &x, &y, true);
    EXPECT_EQ(x, 1320);
    EXPECT_EQ(y, 620);
    GR_Window_View_Convert_World(0, 1320, 620, &x, &y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 60);
    // The mouse per view and through the views.
    g_MousePosX[0] = 80;
    g_MousePosY[0] = 120;
    EXPECT_EQ(GR_Window_View_Mouse_Get_X(0), 1160);
    EXPECT_EQ(GR_Window_View_Mouse_Get_Y(0), 740);
    EXPECT_EQ(GR_Window_Views_Mouse_Get_X(0), 1160.0f);
    EXPECT_EQ(GR_Window_Views_Mouse_Get_Y(0), 740.0f);
    // Indices 10 and 12 answer a plain 0. A window position of 0 sent through this camera would
    // give 1000, so the 0 shows that no conversion took place.
    EXPECT_EQ(GR_Window_Views_Mouse_Get_X(10), 0.0f);
    int mx = 5, my = 5;
    GR_Window_Views_Mouse_Get_XY(&mx, &my, 12);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(my, 0);
    // Outside the port, still with the room: through the lowest view.
    g_MousePosX[0] = 400;
    g_MousePosY[0] = 60;
    // x 400 is past the port's 320, yet the view's mapping is simply carried on: 1000 + 400 * 2 =
    // 1800.
    EXPECT_EQ(GR_Window_Views_Mouse_Get_X(0), 1800.0f);
    // No room: the window position.
    Run_Room = nullptr;
    EXPECT_EQ(GR_Window_Views_Mouse_Get_X(0), 400.0f);
    // The room filled in each frame from its views.
    Run_Room = &room;
    // The table is emptied first, so that whatever it holds afterwards was put there by
    // UpdateViews from the room's own views.
    GR_View_Undefine_All();
    UpdateViews();
    EXPECT_EQ(_views_count, 1);
    EXPECT_EQ(_views[0].cameraId, cam);
    EXPECT_EQ(_views[0].wport, 320.0f);
    // With views switched off in the room, UpdateViews leaves the table empty although view 0 is
    // still marked visible.
    room.m_enableViews = false;
    UpdateViews();
    EXPECT_EQ(_views_count, 0);
}

TEST_F(WindowViews, ViewSpacePointsAreRelativeToTheViewUnderTheMouse) {
    Run_Room = &room;
    RoomView(0, 0, 0, 320, 240);
    const int cam = Camera(1000, 500, 640, 480);
    room.m_Views[0]->cameraID = cam;
    GR_Window_View_Define(0, 0, 0, 320, 240, 1000, 500, 640, 480, 0, -1, cam);
    g_MousePosX[0] = 80;
    g_MousePosY[0] = 120;
    float x = 1100, y = 650;
    // x and y are both input and output: a room position goes in and its distance from the view's
    // corner comes out, 1100 - 1000 = 100 and 650 - 500 = 150. The port's 2 to 1 scale is not
    // applied.
    GetViewDimensions(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 150);
    // Under no view: the mouse through the views.
    g_MousePosX[0] = 400;
    g_MousePosY[0] = 60;
    x = y = 0;
    // Here the values passed in do not count. The result is the pointer's room position, 1000 +
    // 400 * 2 and 500 + 60 * 2.
    GetViewDimensions(x, y);
    EXPECT_EQ(x, 1800);
    EXPECT_EQ(y, 620);
}

TEST_F(WindowViews, WithoutQualifyingViewsTheRoomIsStretchedOverTheWindow) {
    Run_Room = &room;
    room.m_width = 1280;
    room.m_height = 960;
    int x = 0, y = 0;
    // The room is twice the window on both axes, 1280 over 640 and 960 over 480, so each
    // coordinate doubles.
    GR_Window_Views_Convert(100, 50, &x, &y, true);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);
    // A view defined for a while (without a camera it keeps the window's
    // point) and then undefined leaves the stretch again.
    RoomView(0, 0, 0, 640, 480);
    GR_Window_View_Define(0, 0, 0, 640, 480, 0, 0, 640, 480, 0, -1, -1);
    GR_Window_Views_Convert(100, 50, &x, &y, true);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    // The room's view stays enabled and visible; the empty table slot alone is enough to bring the
    // stretch back.
    GR_Window_View_UnDefine(0);
    GR_Window_Views_Convert(100, 50, &x, &y, true);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);
}

// The pointer's room position is kept between reads while nothing it comes
// from changes. Each case reads it, changes one thing, and reads again: the
// second read must be what a fresh conversion gives, and differ from the
// first (else the case would not show a stale answer). Half the cases start
// from a room without views (the room stretched over the letterboxed window),
// half from one view with a camera.
TEST_F(WindowViews, EachChangeBetweenTwoPointerReadsGivesTheFreshAnswer) {
    // Twice the size of the first room, so that switching rooms moves the answer.
    CRoom other;
    other.m_width = 2560;
    other.m_height = 1920;
    int cam = -1;
    // Edits the camera in place. Its id and the table slot stay the same, so the change can be
    // noticed only from the camera itself.
    const auto reframe = [&](float x, float y, float w, float h, float angle) {
        CCamera* c = g_CM.GetCamera(cam);
        c->SetViewX(x);
        c->SetViewY(y);
        c->SetViewWidth(w);
        c->SetViewHeight(h);
        c->SetViewAngle(angle);
        c->Build2DView(x + w * 0.5f, y + h * 0.5f);
    };
    // Fills both sides of a view, with the camera id set after RoomView has cleared it. The room
    // rectangle is left at zero because the camera supplies the area shown.
    const auto defineView = [&](int slot, float px, float py, float pw, float ph) {
        RoomView(slot, static_cast<int>(px), static_cast<int>(py), static_cast<int>(pw), static_cast<int>(ph));
        room.m_Views[slot]->cameraID = cam;
        GR_Window_View_Define(slot, px, py, pw, ph, 0, 0, 0, 0, 0, -1, cam);
    };
    struct Case {
        const char* what;
        bool withView;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"pointer moved across", false, [] { g_MousePosX[0] = 120; }},
        {"pointer moved down", false, [] { g_MousePosY[0] = 70; }},
        {"window narrower", false, [] { g_ClientWidth = 560; }},
        {"window shorter", false, [] { g_ClientHeight = 240; }},
        {"device wider", false, [] { g_DeviceWidth = 720; }},
        {"device shorter", false, [] { g_DeviceHeight = 400; }},
        {"application surface narrower", false, [] { g_ApplicationWidth = 400; }},
        {"application surface shorter", false, [] { g_ApplicationHeight = 400; }},
        {"aspect no longer kept", false, [] { g_KeepAspectRatio = 0; }},
        {"application surface not used", false, [] { g_bUsingAppSurface = 0; }},
        {"room narrower", false, [&] { room.m_width = 640; }},
        {"room shorter", false, [&] { room.m_height = 480; }},
        {"another room", false, [&] { Run_Room = &other; }},
        {"no room", false, [] { Run_Room = nullptr; }},
        {"a view defined", false, [&] { defineView(0, 0, 0, 640, 480); }},
        {"pointer moved in the view", true, [] { g_MousePosX[0] = 300; }},
        {"view moved", true, [&] { GR_Window_View_Define(0, 40, 0, 640, 480, 0, 0, 0, 0, 0, -1, cam); }},
        {"view resized", true, [&] { GR_Window_View_Define(0, 0, 0, 320, 480, 0, 0, 0, 0, 0, -1, cam); }},
        {"camera moved", true, [&] { reframe(1100, 500, 640, 480, 0); }},
        {"camera zoomed", true, [&] { reframe(1000, 500, 320, 240, 0); }},
        {"camera rotated", true, [&] { reframe(1000, 500, 640, 480, 90); }},
        {"view hidden", true, [&] { room.m_Views[0]->visible = false; }},
        {"view undefined", true, [] { GR_Window_View_UnDefine(0); }},
        {"a second view over the pointer", true,
         [&] {
             // defineView reads cam, so it names the new camera for that one call and then goes
             // back to view 0's camera.
             const int first = cam;
             cam = Camera(-500, -500, 640, 480);
             defineView(1, 0, 0, 320, 240);
             cam = first;
         }},
        {"window resized", true, [] { g_ClientWidth = g_DeviceWidth = 1280; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A change may leave sizes, views, cameras or the room altered, so the whole starting
        // state is set up again for each case.
        WindowViews_ResetForTest();
        INITIALIZE_Graphics_Window();
        g_CM.Clean();
        // The application surface is square in a 640 x 480 window: 80-pixel
        // bars left and right.
        SetSizes(640, 480, 480, 480);
        g_KeepAspectRatio = 1;
        room.m_enableViews = false;
        // Both views are hidden before defineView may show view 0 again; the other order would
        // hide the view the case asks for.
        room.m_Views[0]->visible = room.m_Views[1]->visible = false;
        room.m_width = 1280;
        room.m_height = 960;
        Run_Room = &room;
        g_MousePosX[0] = 100;
        g_MousePosY[0] = 50;
        if (c.withView) {
            cam = Camera(1000, 500, 640, 480);
            defineView(0, 0, 0, 480, 480);
        }
        int bx = 0, by = 0;
        // This first read gives a kept position the chance to form before the change is made.
        GR_Window_Views_Mouse_Get_XY(&bx, &by, 0);
        c.change();
        int x = 0, y = 0;
        GR_Window_Views_Mouse_Get_XY(&x, &y, 0);
        // Without a room the expected answer is the raw window position, so the conversion is
        // skipped and these values stand.
        int fx = g_MousePosX[0], fy = g_MousePosY[0];
        if (Run_Room) GR_Window_Views_Convert(fx, fy, &fx, &fy, true);
        EXPECT_EQ(x, fx);
        EXPECT_EQ(y, fy);
        EXPECT_TRUE(fx != bx || fy != by) << "the change leaves the answer as it was";
    }
}

TEST_F(WindowViews, GUIPositionsScaleWithTheGUISize) {
    int gx = 0, gy = 0;
    GR_Window_GUI_Convert(320, 240, &gx, &gy);
    EXPECT_EQ(gx, 320);
    g_GUI_Width = 1280;
    g_GUI_Height = 240;
    // Each axis scales by GUI size over device size: 320 * 1280 / 640 = 640 and 240 * 240 / 480 =
    // 120.
    GR_Window_GUI_Convert(320, 240, &gx, &gy);
    EXPECT_EQ(gx, 640);
    EXPECT_EQ(gy, 120);
    GraphicsWindow_Link();
    EXPECT_EQ(mouse_x_to_gui(320), 640.0f);
    EXPECT_EQ(mouse_y_to_gui(240), 120.0f);
    g_DeviceWidth = 0;
    GR_Window_GUI_Convert(320, 240, &gx, &gy);
    EXPECT_EQ(gx, 320) << "no division by a zero width";
}

TEST_F(WindowViews, TheCaptionIsKeptOnlyWhenItShows) {
    g_IDE_Version = 1;
    // At version 1 with the flag false the caption is dropped, and as nothing was stored before,
    // reading it gives null rather than an empty string.
    GR_Window_Set_Caption("planner", false);
    EXPECT_EQ(GR_Window_Get_Caption(), nullptr);
    g_IDE_Version = 3;
    g_GameDisplayName.clear();
    GR_Window_Set_Caption("planner", false);
    ASSERT_NE(GR_Window_Get_Caption(), nullptr);
    EXPECT_STREQ(GR_Window_Get_Caption(), "planner");
    EXPECT_EQ(g_GameDisplayName, "planner");
    // Its own caption handed back stays readable.
    GR_Window_Set_Caption(GR_Window_Get_Caption(), false);
    EXPECT_STREQ(GR_Window_Get_Caption(), "planner");
    g_IDE_Version = 1;
    // The flag set to true stores the caption even at version 1, and a null caption is stored as
    // an empty string.
    GR_Window_Set_Caption(nullptr, true);
    EXPECT_STREQ(GR_Window_Get_Caption(), "");
}

TEST_F(WindowViews, LockingTheMouseHidesTheCursor) {
    g_MouseLocked = false;
    gMainWindowCursor = 0;
    GR_Window_Mouse_Set_Locked(true);
    EXPECT_TRUE(GR_Window_Mouse_Get_Locked());
    EXPECT_EQ(GR_Window_Get_Cursor(), -1);
    EXPECT_EQ(g_MouseDeltaSkip, 1);
    // A cursor asked for during the lock is neither shown nor remembered: after unlocking it is
    // still -1 until it is set again.
    GR_Window_Set_Cursor(-3);
    EXPECT_EQ(GR_Window_Get_Cursor(), -1);
    GR_Window_Mouse_Set_Locked(false);
    EXPECT_EQ(GR_Window_Get_Cursor(), -1) << "unlocking does not show it again";
    GR_Window_Set_Cursor(-3);
    EXPECT_EQ(GR_Window_Get_Cursor(), -3);
    GR_Window_Set_Color(0x123456);
    // The stored colour gets full alpha in its top byte, and reading it back through
    // GR_Window_Get_Color takes that byte off again.
    EXPECT_EQ(g_OutsideViewColour, 0xFF123456u);
    EXPECT_EQ(GR_Window_Get_Color(), 0x123456u);
}

// Displays as eight doubles, elements 4-7 the rectangle.
std::vector<double> Displays(std::initializer_list<std::array<double, 4>> rects) {
    std::vector<double> out;
    // The first four elements stay zero, so the expected results rest on the rectangles alone.
    for (const auto& r : rects) out.insert(out.end(), {0, 0, 0, 0, r[0], r[1], r[2], r[3]});
    return out;
}

TEST_F(WindowViews, TheWindowBelongsToTheDisplayItCoversMost) {
    const auto two = Displays({{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}});
    // The window spans 1800 to 2200, with 120 pixels on the first display and 280 on the second.
    // From 1700 the split is 220 to 180, and the first display wins.
    EXPECT_EQ(GetDisplayFromWindow(1800, 100, 400, 300, 2, two.data(), false), 1);
    EXPECT_EQ(GetDisplayFromWindow(1700, 100, 400, 300, 2, two.data(), false), 0);
    EXPECT_EQ(GetDisplayFromWindow(5000, 100, 400, 300, 2, two.data(), false), -1);
    // The last argument asks for the nearest display when none is overlapped: the right one for
    // 5000, the left one for -900. With zero displays the answer is -1 all the same.
    EXPECT_EQ(GetDisplayFromWindow(5000, 100, 400, 300, 2, two.data(), true), 1);
    EXPECT_EQ(GetDisplayFromWindow(-900, 100, 400, 300, 2, two.data(), true), 0);
    EXPECT_EQ(GetDisplayFromWindow(0, 0, 10, 10, 0, two.data(), true), -1);

    const auto one = Displays({{0, 0, 1920, 1080}});
    double x = 0, y = 0;
    // Wholly right: its right edge onto the display's.
    ASSERT_TRUE(WindowPositionOnDisplays(2500, 100, 400, 300, 1, one.data(), &x, &y));
    // 1920 - 400 = 1520. The height already fits, so y is kept.
    EXPECT_EQ(x, 1520);
    EXPECT_EQ(y, 100);
    // Wholly left: its left edge onto the display's.
    ASSERT_TRUE(WindowPositionOnDisplays(-900, 2000, 400, 300, 1, one.data(), &x, &y));
    EXPECT_EQ(x, 0);
    // The window is also below the display, and its bottom edge is brought up to the display's:
    // 1080 - 300 = 780.
    EXPECT_EQ(y, 780);
    // False means the window may stay where it is, as some of it already lies on a display.
    EXPECT_FALSE(WindowPositionOnDisplays(100, 100, 400, 300, 1, one.data(), &x, &y));
    EXPECT_FALSE(WindowPositionOnDisplays(1920, 1080, 400, 300, 1, one.data(), &x, &y)) << "touching overlaps";
}

}  // namespace
