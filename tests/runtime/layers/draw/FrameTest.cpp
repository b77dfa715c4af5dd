// The frame of room drawing: which passes run in which order, the views'
// viewports, the GUI rectangle and the window region.
#include "tests/runtime/layers/draw/DrawFixture.h"

#include <algorithm>

#include "runtime/core/code/EventContext.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

namespace {

// The events are listed in a different order from the one the frame runs them in, so the expected
// runs cannot pass merely by following the object's own list.
std::vector<gamedata::ObjectEvent> AllDrawEvents() {
    return {Ev(8, 76), Ev(8, 77), Ev(8, 72), Ev(8, 73), Ev(8, 74), Ev(8, 64), Ev(8, 75), Ev(8, 0)};
}

using Runs = std::vector<std::vector<int>>;

}  // namespace

// With views enabled and none visible there is no room pass, so the room instance never gets Draw
// Begin (72), Draw (0) or Draw End (73). The GUI instance gets those three from the GUI pass
// instead. Both get Pre-Draw (76).
TEST_F(DrawTest, ViewsOnAndNoneVisibleRunOnlyTheFramePassesInOrder) {
    Load({Obj("inRoom", -1, AllDrawEvents()), Obj("inGUI", -1, AllDrawEvents())});
    MakeRoom()->m_enableViews = true;
    const int r = AddInstance(AddLayer(0, LAYER_SPACE_ROOM), 0);
    const int g = AddInstance(AddLayer(0, LAYER_SPACE_GUI), 1);
    Draw_Room();
    // Pre-Draw takes every layer; the GUI pass gives GUI-space instances Draw
    // Begin, Draw and Draw End, and the others the Draw GUI events.
    EXPECT_EQ(Recorded(), (Runs{{8, 76, r},
                                {8, 76, g},
                                {8, 77, r},
                                {8, 72, g},
                                {8, 74, r},
                                {8, 0, g},
                                {8, 64, r},
                                {8, 73, g},
                                {8, 75, r}}));
    // GUI drawing ran during this frame, and the flag must not stay up for whatever draws next.
    EXPECT_FALSE(g_InGUI_Zone);
}

// The whole 800 x 600 room is in view while the port stays at 640 x 480, so the drawing is scaled
// by 0.8 both ways: 640 / 800 and 480 / 600.
TEST_F(DrawTest, ViewsOffDrawTheRoomOnceThroughTheDefaultCamera) {
    Load({Obj("inRoom", -1, {Ev(8, 72), Ev(8, 0), Ev(8, 73)})});
    MakeRoom(800, 600);
    const int r = AddInstance(AddLayer(0, LAYER_SPACE_ROOM), 0);
    float view[4] = {};
    int port[4] = {};
    // The callback runs inside Draw_Room, the only time the room's camera and port are in force.
    // It holds references to this test's locals and is valid only while they live.
    g_onRecord = [&](CInstance*, CInstance*) {
        // Draw Begin and Draw End are recorded too; without this check the values kept would be
        // those of the last event, Draw End.
        if (Current_Event_Number != 0) return;
        const CCamera* c = g_CM.GetActiveCamera();
        // An ASSERT inside a lambda leaves only the lambda. The test goes on, and the zeros left
        // in view then fail the comparison below.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetID(), g_DefaultCameraID);
        view[0] = c->GetViewX();
        view[1] = c->GetViewY();
        view[2] = c->GetViewWidth();
        view[3] = c->GetViewHeight();
        port[0] = g_ViewPortX;
        port[1] = g_ViewPortY;
        port[2] = g_ViewPortW;
        port[3] = g_ViewPortH;
    };
    Draw_Room();
    EXPECT_EQ(Recorded(), (Runs{{8, 72, r}, {8, 0, r}, {8, 73, r}}));
    EXPECT_EQ(std::vector<float>(view, view + 4), (std::vector<float>{0, 0, 800, 600}));
    EXPECT_EQ(std::vector<int>(port, port + 4), (std::vector<int>{0, 0, 640, 480}));
    // After the frame no camera is left active by the room's drawing but the
    // default one over the whole window.
    EXPECT_EQ(g_CM.GetActiveCamera()->GetViewWidth(), 640.0f);
}

TEST_F(DrawTest, EachDrawingOfTheRoomIsTimedAsItsOwnProfilerNode) {
    MakeRoom();
    // The hooks are lambdas without captures, so they can reach only statics. Statics outlive one
    // run of the test, hence the explicit resets.
    static std::vector<std::pair<int, int>> s_pushed;
    s_pushed.clear();
    static int s_open = 0;
    s_open = 0;
    const ProfileHooks saved = g_ProfileHooks;
    ProfileHooks hooks;
    hooks.push = [](int kind, int id) {
        s_pushed.emplace_back(kind, id);
        ++s_open;
        return true;
    };
    hooks.pop = [] { --s_open; };
    Profile_SetHooks(hooks);
    const bool wasProfiling = g_bProfile;
    g_bProfile = true;
    Draw_Room();
    // The flag and the hooks go back before the checks, so that later tests are not timed through
    // these lambdas.
    g_bProfile = wasProfiling;
    Profile_SetHooks(saved);
    const auto drawTheRoom = std::make_pair(int(kProfileEngine), int(ePRF_DrawTheRoom));
    EXPECT_EQ(std::count(s_pushed.begin(), s_pushed.end(), drawTheRoom), 1);  // views off: the room once
    // Each push adds one and each pop takes one away, so zero means no node was left open by the
    // frame.
    EXPECT_EQ(s_open, 0);
}

TEST_F(DrawTest, EachVisibleViewDrawsInItsPortScaledToTheApplicationSurface) {
    Load({Obj("inRoom", -1, {Ev(8, 0)})});
    MakeRoom()->m_enableViews = true;
    AddInstance(AddLayer(0, LAYER_SPACE_ROOM), 0);
    // The ports span 640 x 240 of a 640 x 480 application surface: scale (1, 2).
    const int ports[2][4] = {{0, 0, 320, 240}, {320, 0, 320, 240}};
    for (int i = 0; i < 2; ++i) {
        // Using views 0 and 3 leaves hidden views between them: the loop has to pass over 1 and 2
        // and still report the view's real index.
        CViewKT* v = m_room->m_Views[i == 0 ? 0 : 3];
        v->visible = true;
        v->xport = ports[i][0];
        v->yport = ports[i][1];
        v->wport = ports[i][2];
        v->hport = ports[i][3];
        v->cameraID = -1;
    }
    std::vector<std::vector<int>> seen;
    g_onRecord = [&](CInstance*, CInstance*) {
        seen.push_back({m_currentView, g_ViewPortX, g_ViewPortY, g_ViewPortW, g_ViewPortH});
    };
    Draw_Room();
    // The second port (320, 0, 320, 240) times (1, 2) gives (320, 0, 320, 480).
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{0, 0, 0, 320, 480}, {3, 320, 0, 320, 480}}));
    // View 3 was drawn last, yet the current view is back at 0 after the frame, while the display
    // scale keeps the frame's values.
    EXPECT_EQ(m_currentView, 0);
    EXPECT_EQ(g_DisplayScaleX, 1.0f);
    EXPECT_EQ(g_DisplayScaleY, 2.0f);
}

TEST_F(DrawTest, AGUISizeScalesTheGUIRectangleAndTheScreenToGUITransform) {
    MakeRoom();
    g_GUI_Width = 320;
    g_GUI_Height = 240;
    // The four values are edges, left, top, right and bottom, not a position and a size; the
    // maximised case below tells the two apart.
    float rect[4];
    Calc_GUI_Matrices_And_Rect(nullptr, nullptr, rect);
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{0, 0, 320, 240}));
    SetGuiView();
    // Window pixel (640, 480) is GUI (320, 240).
    const float* m = g_ScreenToGUITransform.m;
    // The transform is a scale plus an offset: m[0] and m[12] for x, m[5] and m[13] for y. Here x
    // gives 640 * 0.5 + 0 = 320.
    EXPECT_FLOAT_EQ(640 * m[0] + m[12], 320);
    EXPECT_FLOAT_EQ(480 * m[5] + m[13], 240);
    float wx, wy;
    // The opposite direction doubles: 160 becomes 320 and 120 becomes 240.
    GUIToWindow(160, 120, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, 320);
    EXPECT_FLOAT_EQ(wy, 240);
}

TEST_F(DrawTest, AMaximisedGUIWithoutOffsetsIsCentred) {
    // The odd width makes half of it 320.5, so both edges need rounding outwards. At 640 they
    // would be exactly 0 and 320 and the rounding would go untested.
    g_DeviceWidth = 641;
    g_GUI_Maximise = true;
    g_GUI_X_Scale = 2;
    g_GUI_Y_Scale = 2;
    float rect[4];
    Calc_GUI_Matrices_And_Rect(nullptr, nullptr, rect);
    // floor((-320.5 + 320) / 2) = -1.
    EXPECT_EQ(rect[0], -1.0f);
    EXPECT_EQ(rect[2], 321.0f);  // ceil((320.5 + 320) / 2)
    g_GUI_Maximise = false;
    g_GUI_X_Scale = g_GUI_Y_Scale = 1;
}

TEST_F(DrawTest, TheWindowRegionFollowsTheVisibleViewPortsOrTheRoom) {
    struct Case {
        bool views;
        int port[4];
        int region[2];
    };
    const Case cases[] = {
        {false, {0, 0, 0, 0}, {800, 600}},       // the room's size
        {true, {10, 20, 300, 200}, {310, 220}},  // the ports' far corner
        {true, {0, 0, 4, 4}, {8, 8}},            // never below 8 x 8
    };
    for (const Case& c : cases) {
        MakeRoom(800, 600)->m_enableViews = c.views;
        CViewKT* v = m_room->m_Views[1];
        v->visible = c.views;
        v->xport = c.port[0];
        v->yport = c.port[1];
        v->wport = c.port[2];
        v->hport = c.port[3];
        // A region that matches no case is set first, so the sizes read back can come only from
        // Draw_Room_SetSize and not from the case before.
        GR_D3D_Set_Region(1, 1);
        Draw_Room_SetSize();
        int w = 0, h = 0;
        GR_D3D_Get_Region(&w, &h);
        EXPECT_EQ(w, c.region[0]) << c.port[2];
        EXPECT_EQ(h, c.region[1]) << c.port[3];
        // Both pointers are cleared around the delete so that neither keeps the freed room's
        // address when the next case makes its own.
        Run_Room = nullptr;
        delete m_room;
        m_room = nullptr;
    }
}
