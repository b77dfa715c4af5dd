// Mouse events: hit-tested button events, the global ones, "no button", and
// enter and leave from the mouse-over state.
#include <string>

#include "runtime/debug/GraphicsPerf.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/platform/input/Input.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "tests/runtime/run/events/EventsFixture.h"
#include "tests/runtime/world/FakeSprites.h"

namespace {

class Mouse : public EventsTest {
protected:
    void StartMouseGame() {
        std::string events;
        for (int n : {0, 3, 4, 10, 11, 53})
            events += (events.empty() ? "" : ",") + std::string(R"({"type": 6, "number": )") + std::to_string(n) +
                      R"(, "code": "ktl_Object_ev_Record_0"})";
        StartGameFrom(std::string("{") + kEventsCode + R"(, "objects": [{"name": "ob_m", "events": [)" + events +
                      R"(]}], "rooms": [{"name": "rm", "instances": [{"object": "ob_m"}, {"object": "ob_m"},
                                                                    {"object": "ob_m"}]}]})");
        // Two instances with an 11 x 11 sprite (boxes at 0-10 and 50-60), one without.
        const int square = m_sprites.Add(11, 11, 0, 0);
        for (int i = 0; i < 2; ++i) {
            CInstance* inst = CInstance::Find(100001 + i);
            inst->i_x = inst->i_y = float(50 * i);
            inst->SetSpriteIndex(square);
            inst->Compute_BoundingBox(true);
        }
    }
    FakeSprites m_sprites;
};

TEST_F(Mouse, NoButtonEnterAndLeaveFollowThePointer) {
    StartMouseGame();
    IO_Mouse_SetPosition(0, 5, 5);
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(SelvesOf(EVENT_MOUSE, 3), std::vector<int>{100001});   // hit-tested
    EXPECT_EQ(SelvesOf(EVENT_MOUSE, 10), std::vector<int>{100001});  // a new instance under the pointer
    EXPECT_TRUE(SelvesOf(EVENT_MOUSE, 11).empty());                  // and none for those away from it
    g_eventRuns.clear();
    Frame();
    EXPECT_TRUE(SelvesOf(EVENT_MOUSE, 10).empty());  // still inside: nothing new

    IO_Mouse_SetPosition(0, 55, 55);
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(SelvesOf(EVENT_MOUSE, 11), std::vector<int>{100001});
    EXPECT_EQ(SelvesOf(EVENT_MOUSE, 10), std::vector<int>{100002});
}

TEST_F(Mouse, PressedButtonRaisesHitTestedAndGlobalEvents) {
    StartMouseGame();
    IO_Mouse_SetPosition(0, 55, 55);
    IO_Button_Event(1, true);
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(SelvesOf(EVENT_MOUSE, 4), std::vector<int>{100002});
    EXPECT_EQ(SelvesOf(EVENT_MOUSE, 53), (std::vector<int>{100001, 100002, 100003}));
    EXPECT_EQ(SelvesOf(EVENT_MOUSE, 0), std::vector<int>{100002});
    EXPECT_TRUE(SelvesOf(EVENT_MOUSE, 3).empty());

    // A hidden window raises no mouse event at all.
    g_WindowVisible = false;
    g_eventRuns.clear();
    Frame();
    for (const EventRun& r : g_eventRuns) EXPECT_NE(r.type, EVENT_MOUSE);
    g_WindowVisible = true;

    // Nor does a pointer over a shown debug overlay window.
    const uint32_t flags = GraphicsPerf::ms_DisplayFlags;
    GraphicsPerf::ms_DisplayFlags |= kPerfOverlayShown;
    GraphicsPerf::ms_mouseOverOverlay = true;
    g_eventRuns.clear();
    Frame();
    for (const EventRun& r : g_eventRuns) EXPECT_NE(r.type, EVENT_MOUSE);
    GraphicsPerf::ms_mouseOverOverlay = false;
    GraphicsPerf::ms_DisplayFlags = flags;
}

// The button events test the instance's shape precisely: a point inside the
// bounding box but off a precise mask is no hit.
TEST_F(Mouse, AButtonEventHitsThePreciseMaskNotTheBoundingBox) {
    StartMouseGame();
    // A precise sprite whose mask holds only its left half.
    const int half = m_sprites.Add(11, 11, 0, 0, COLLISION_KIND_PRECISE);
    g_SpriteCollision.precisePoint = [](const SSpritePlacement& at, float px, float, bool) { return px - at.x < 5; };
    CInstance* inst = CInstance::Find(100001);
    inst->SetSpriteIndex(half);
    inst->Compute_BoundingBox(true);
    IO_Mouse_SetPosition(0, 8, 5);
    g_eventRuns.clear();
    Frame();
    EXPECT_TRUE(SelvesOf(EVENT_MOUSE, 3).empty());
    IO_Mouse_SetPosition(0, 2, 5);
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(SelvesOf(EVENT_MOUSE, 3), std::vector<int>{100001});
}

// An instance on a GUI layer is hit where the pointer lies in GUI
// coordinates: with the GUI three times the window, window (18, 18) is GUI
// (54, 54), on the second box at 50-60, which the room reading misses.
TEST_F(Mouse, AGuiLayerInstanceIsHitAtTheGuiPosition) {
    StartMouseGame();
    const int savedW = g_GUI_Width, savedH = g_GUI_Height;
    const int savedDW = g_DeviceWidth, savedDH = g_DeviceHeight;
    g_DeviceWidth = g_DeviceHeight = 400;
    g_GUI_Width = g_GUI_Height = 1200;
    CInstance::Find(100002)->m_InstFlags |= INSTANCE_UI_GUI;
    Frame();  // a drawn frame takes the GUI size into the GUI transform
    IO_Mouse_SetPosition(0, 18, 18);
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(SelvesOf(EVENT_MOUSE, 3), std::vector<int>{100002});
    CInstance::Find(100002)->m_InstFlags &= ~uint32_t(INSTANCE_UI_GUI);
    g_GUI_Width = savedW;
    g_GUI_Height = savedH;
    g_DeviceWidth = savedDW;
    g_DeviceHeight = savedDH;
}

}  // namespace
