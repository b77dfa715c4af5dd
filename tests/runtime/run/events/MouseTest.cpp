// Mouse events: hit-tested button events, the global ones, "no button", and
// enter and leave from the mouse-over state.
#include <string>

#include "runtime/platform/input/Input.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "tests/runtime/run/events/EventsFixture.h"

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
        // Two instances with a shape (boxes at 0-10 and 50-60), one without.
        const float boxes[2][4] = {{0, 0, 10, 10}, {50, 50, 60, 60}};
        for (int i = 0; i < 2; ++i) {
            CInstance* inst = CInstance::Find(100001 + i);
            inst->i_spriteindex = 0;
            inst->i_bbox = SBBox{boxes[i][0], boxes[i][1], boxes[i][2], boxes[i][3]};
        }
    }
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
}

}  // namespace
