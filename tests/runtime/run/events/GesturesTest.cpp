// Touch gestures: pointer devices driven step by step on a fake clock at
// 100 dpi, the gesture events they raise, their maps and their targets.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/support/Timing.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/platform/input/Input.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/loop/Gestures.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/RoomList.h"
#include "tests/runtime/run/events/EventsFixture.h"
#include "tests/runtime/world/FakeSprites.h"

namespace {

constexpr int64_t kStep = 20000;  // 20 ms per step

// Time moves only when a test steps it: background threads (the collector)
// sleep on the clock too, and must not move it.
class FakeClock : public TimingClock {
public:
    int64_t NowMicros() override { return now.load(); }
    void SleepMicros(int64_t micros) override { std::this_thread::sleep_for(std::chrono::microseconds(micros)); }
    std::atomic<int64_t> now{1000000};
};

float Dpi100() { return 100.0f; }

// The recorded object: every instance gesture event runs the event-data
// routine; a second object has only global tap and double tap events.
std::string GestureGame() {
    std::string events;
    for (int n = 0; n <= 12; ++n)
        events += (n ? "," : "") + std::string(R"({"type": 13, "number": )") + std::to_string(n) +
                  R"(, "code": "ktl_Object_ev_EventData_0"})";
    return std::string("{") + kEventsCode + R"(, "objects": [{"name": "ob_g", "events": [)" + events +
           R"(]}, {"name": "ob_all", "events": [{"type": 13, "number": 64, "code": "ktl_Object_ev_Record_0"},
                                               {"type": 13, "number": 65, "code": "ktl_Object_ev_Record_0"}]}],
              "rooms": [{"name": "rm", "width": 400, "height": 400,
                         "instances": [{"object": "ob_g"}, {"object": "ob_all"}, {"object": "ob_all"}]}]})";
}

class Gestures : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        m_previous = Timing_SetClock(&m_clock);
        Gestures_SetDpiSource(Dpi100, Dpi100);
        Gestures_DefaultSettings();
        CleanGestures();
    }
    void TearDown() override {
        CleanGestures();
        Gestures_SetDpiSource(nullptr, nullptr);
        Gestures_DefaultSettings();
        Timing_SetClock(m_previous);
        EventsTest::TearDown();
    }

    // Starts the gesture game; the recorded instance is a 100 x 100 box at (x, y).
    void StartGestureGame(float x = 0, float y = 0) {
        StartGameFrom(GestureGame());
        m_square = m_sprites.Add(100, 100, 0, 0);
        CInstance* inst = CInstance::Find(kTarget);
        inst->i_x = x;
        inst->i_y = y;
        inst->SetSpriteIndex(m_square);
        inst->Compute_BoundingBox(true);
    }

    // Sets a pointer device as playback does: device 0 through the platform
    // side, the others in the step's state.
    static void Touch(int device, int x, int y, bool down) {
        if (device == 0) {
            IO_Mouse_SetPosition(0, x, y);
            IO_Button_Event(1, down);
        } else {
            g_MousePosX[device] = x;
            g_MousePosY[device] = y;
            _IO_ButtonDown[device * IO_BUTTON_COUNT] = down ? 1 : 0;
        }
    }

    // One step on the clock; the gesture events it queued, in order.
    std::vector<int> Step() {
        m_clock.now += kStep;
        Frame();
        std::vector<int> numbers;
        for (const GestureEventView& e : Gestures_QueuedEvents()) numbers.push_back(e.number);
        return numbers;
    }
    // Steps n times; every gesture event queued on the way.
    std::vector<int> Steps(int n) {
        std::vector<int> all;
        for (int i = 0; i < n; ++i)
            for (int e : Step()) all.push_back(e);
        return all;
    }

    // A value of the queued event of that number (the first, or the k-th).
    static double Value(int number, const char* key, int k = 0) {
        for (const GestureEventView& e : Gestures_QueuedEvents()) {
            if (e.number != number || k-- > 0) continue;
            const CDS_Map* map = GetDsMap(e.map);
            if (!map) break;
            RValue* v = const_cast<CDS_Map*>(map)->Find(key);
            if (!v) break;
            return v->val;
        }
        ADD_FAILURE() << "no " << key << " in event " << number;
        return NAN;
    }
    static int MapSize(int number) {
        for (const GestureEventView& e : Gestures_QueuedEvents())
            if (e.number == number) return GetDsMap(e.map) ? GetDsMap(e.map)->Size() : -1;
        return -1;
    }

    static constexpr int kTarget = 100001;
    FakeClock m_clock;
    TimingClock* m_previous = nullptr;
    FakeSprites m_sprites;
    int m_square = -1;
};

using V = std::vector<int>;

TEST_F(Gestures, ShortClickGivesOneTapAtTheReleaseWithItsMapInEventData) {
    StartGestureGame();
    Touch(0, 10, 20, true);
    EXPECT_EQ(Steps(5), V{});  // 0.1 s held: nothing decided yet
    Touch(0, 10, 20, false);
    g_eventRuns.clear();
    EXPECT_EQ(Step(), V{GESTURE_TAP});
    EXPECT_EQ(MapSize(GESTURE_TAP), 21);
    EXPECT_EQ(Value(GESTURE_TAP, "tapcount"), 1);
    EXPECT_EQ(Value(GESTURE_TAP, "rawposX"), 10);
    EXPECT_EQ(Value(GESTURE_TAP, "rawposY"), 20);
    EXPECT_EQ(Value(GESTURE_TAP, "touch"), 0);
    // Delivered to the instance under the point with event_data holding the
    // map, and to every instance of the object with the global tap.
    EXPECT_EQ(SelvesOf(EVENT_GESTURE, GESTURE_TAP), V{kTarget});
    ASSERT_EQ(g_eventData.size(), 1u);
    EXPECT_EQ(g_eventData[0], Gestures_QueuedEvents()[0].map);
    EXPECT_EQ(SelvesOf(EVENT_GESTURE, GESTURE_TAP + GESTURE_GLOBAL_OFFSET), (V{100002, 100003}));
    EXPECT_EQ(g_Generic_EventData, -1);  // only during delivery
    // The maps live until the next step starts.
    const int map = Gestures_QueuedEvents()[0].map;
    EXPECT_NE(GetDsMap(map), nullptr);
    Steps(10);
    EXPECT_EQ(GetDsMap(map), nullptr);
}

TEST_F(Gestures, TapOutsideEveryInstanceReachesOnlyTheGlobalEvent) {
    StartGestureGame(200, 200);
    Touch(0, 10, 20, true);
    Step();
    Touch(0, 10, 20, false);
    g_eventRuns.clear();
    EXPECT_EQ(Step(), V{GESTURE_TAP});
    EXPECT_TRUE(SelvesOf(EVENT_GESTURE, GESTURE_TAP).empty());
    EXPECT_EQ(SelvesOf(EVENT_GESTURE, GESTURE_TAP + GESTURE_GLOBAL_OFFSET), (V{100002, 100003}));
}

TEST_F(Gestures, QuickClicksCountTapsAndTheSecondGivesADoubleTap) {
    StartGestureGame();
    auto click = [&] {
        Touch(0, 30, 30, true);
        std::vector<int> seen = Steps(2);
        Touch(0, 31, 30, false);
        for (int e : Step()) seen.push_back(e);
        return seen;
    };
    EXPECT_EQ(click(), V{GESTURE_TAP});
    EXPECT_EQ(Value(GESTURE_TAP, "tapcount"), 1);
    EXPECT_EQ(Steps(2), V{});
    EXPECT_EQ(click(), (V{GESTURE_TAP, GESTURE_DOUBLE_TAP}));
    EXPECT_EQ(Value(GESTURE_TAP, "tapcount"), 2);
    EXPECT_EQ(MapSize(GESTURE_DOUBLE_TAP), 20);
    EXPECT_EQ(Steps(2), V{});
    EXPECT_EQ(click(), V{GESTURE_TAP});  // a third: no second double tap
    EXPECT_EQ(Value(GESTURE_TAP, "tapcount"), 3);
    // After the double-tap window a click starts counting again.
    Steps(10);
    EXPECT_EQ(click(), V{GESTURE_TAP});
    EXPECT_EQ(Value(GESTURE_TAP, "tapcount"), 1);
}

TEST_F(Gestures, SecondPressFarAwayIsANewTapNotADoubleTap) {
    StartGestureGame();
    Touch(0, 10, 10, true);
    Step();
    Touch(0, 10, 10, false);
    EXPECT_EQ(Step(), V{GESTURE_TAP});
    Touch(0, 60, 10, true);  // 0.5 inch away
    Steps(2);
    Touch(0, 60, 10, false);
    EXPECT_EQ(Step(), V{GESTURE_TAP});
    EXPECT_EQ(Value(GESTURE_TAP, "tapcount"), 1);
    EXPECT_EQ(Value(GESTURE_TAP, "rawposX"), 60);
}

TEST_F(Gestures, HoldingStillGivesDragStartNoDraggingAndDragEndWithoutFlick) {
    StartGestureGame();
    Touch(0, 50, 50, true);
    EXPECT_EQ(Steps(15), V{GESTURE_DRAG_START});  // once the hold passes 0.16 s
    Touch(0, 50, 50, false);
    EXPECT_EQ(Step(), V{GESTURE_DRAG_END});
    EXPECT_EQ(Value(GESTURE_DRAG_END, "isflick"), 0);
    EXPECT_EQ(MapSize(GESTURE_DRAG_END), 21);
}

TEST_F(Gestures, ReleaseSpeedDecidesTheFlick) {
    struct Case {
        int lastMove;  // pixels in the last held step of 20 ms
        bool flick;
    } cases[] = {{30, true}, {1, false}, {0, false}};
    for (const Case& c : cases) {
        StartGestureGame();
        Touch(0, 50, 50, true);
        Steps(10);
        Touch(0, 50 + c.lastMove, 50, true);
        const V moved = Step();
        EXPECT_EQ(moved, c.lastMove ? V{GESTURE_DRAGGING} : V{}) << c.lastMove;
        if (c.lastMove) {
            EXPECT_EQ(Value(GESTURE_DRAGGING, "rawdiffX"), c.lastMove);
        }
        Touch(0, 50 + c.lastMove, 50, false);
        g_eventRuns.clear();
        EXPECT_EQ(Step(), c.flick ? (V{GESTURE_DRAG_END, GESTURE_FLICK}) : V{GESTURE_DRAG_END}) << c.lastMove;
        EXPECT_EQ(Value(GESTURE_DRAG_END, "isflick"), c.flick ? 1 : 0) << c.lastMove;
        // The drag keeps the targets of its start.
        EXPECT_EQ(SelvesOf(EVENT_GESTURE, GESTURE_DRAG_END), V{kTarget});
        TearDown();
        SetUp();
    }
}

TEST_F(Gestures, MovingFastBecomesADragBeforeTheHoldTime) {
    StartGestureGame();
    Touch(0, 10, 10, true);
    Step();
    Touch(0, 30, 10, true);  // 0.2 inch in one update
    EXPECT_EQ(Step(), V{GESTURE_DRAG_START});
    EXPECT_EQ(Value(GESTURE_DRAG_START, "rawposX"), 10);  // from where the touch began
}

TEST_F(Gestures, TapCountOffDelaysTheTapByTheDoubleTapTime) {
    StartGestureGame();
    g_GestureUseTapCount = false;
    Touch(0, 20, 20, true);
    Steps(2);
    Touch(0, 20, 20, false);
    EXPECT_EQ(Steps(6), V{});  // 0.1 s after the release: not yet past it
    EXPECT_EQ(Step(), V{GESTURE_TAP});
    EXPECT_EQ(Value(GESTURE_TAP, "tapcount"), 1);
}

TEST_F(Gestures, TapCountOffSecondClickGivesOnlyADoubleTap) {
    StartGestureGame();
    g_GestureUseTapCount = false;
    Touch(0, 20, 20, true);
    Step();
    Touch(0, 20, 20, false);
    EXPECT_EQ(Step(), V{});
    Touch(0, 21, 20, true);
    EXPECT_EQ(Step(), V{});
    Touch(0, 21, 20, false);
    EXPECT_EQ(Steps(8), V{GESTURE_DOUBLE_TAP});
}

TEST_F(Gestures, SecondPressHeldBecomesADragInsteadOfADoubleTap) {
    struct Case {
        bool tapCount;
        V afterFirstRelease, whileHeld;
    } cases[] = {
        // Counting: the first tap is already out; the held press is a drag.
        {true, V{GESTURE_TAP}, V{GESTURE_DRAG_START}},
        // Not counting: the pending tap goes out when the drag starts.
        {false, V{}, V{GESTURE_TAP, GESTURE_DRAG_START}},
    };
    for (const Case& c : cases) {
        StartGestureGame();
        g_GestureUseTapCount = c.tapCount;
        Touch(0, 40, 40, true);
        Step();
        Touch(0, 40, 40, false);
        EXPECT_EQ(Step(), c.afterFirstRelease) << c.tapCount;
        Touch(0, 41, 40, true);
        EXPECT_EQ(Steps(12), c.whileHeld) << c.tapCount;
        Touch(0, 41, 40, false);
        EXPECT_EQ(Step(), V{GESTURE_DRAG_END}) << c.tapCount;
        TearDown();
        SetUp();
    }
}

TEST_F(Gestures, NothingIsTrackedWithoutGestureEvents) {
    StartGameFrom(std::string("{") + kEventsCode +
                  R"(, "objects": [{"name": "ob", "events": [{"type": 6, "number": 4,
                                    "code": "ktl_Object_ev_Record_0"}]}],
                    "rooms": [{"name": "rm", "instances": [{"object": "ob"}]}]})");
    Touch(0, 5, 5, true);
    Touch(1, 50, 5, true);
    EXPECT_EQ(Steps(3), V{});
    EXPECT_FALSE(UsesGestures());
    EXPECT_EQ(Gestures_TouchCount(), 0);
    EXPECT_EQ(Gestures_GestureCount(), 0);
}

TEST_F(Gestures, TouchesMovingApartPinchOutUntilOneLifts) {
    StartGestureGame(100, 50);  // covers the midpoint (150, 100)
    Touch(0, 100, 100, true);
    Touch(1, 200, 100, true);
    Step();
    V seen;
    for (int i = 1; i <= 3; ++i) {
        Touch(0, 100 - 6 * i, 100, true);
        Touch(1, 200 + 6 * i, 100, true);
        for (int e : Step())
            if (e >= GESTURE_PINCH_START && e <= GESTURE_PINCH_END) seen.push_back(e);
    }
    // Past 0.1 inch each the pinch is found, and it starts in the next step with scale 1.
    ASSERT_EQ(seen, V{GESTURE_PINCH_START});
    EXPECT_EQ(Value(GESTURE_PINCH_START, "relativescale"), 1);
    EXPECT_EQ(Value(GESTURE_PINCH_START, "absolutescale"), 1);
    EXPECT_EQ(Value(GESTURE_PINCH_START, "rawmidpointX"), 150);
    EXPECT_EQ(MapSize(GESTURE_PINCH_START), 23);
    EXPECT_EQ(SelvesOf(EVENT_GESTURE, GESTURE_PINCH_START), V{kTarget});
    // Start distance 136 px; then 148 and 160.
    for (int spread : {148, 160}) {
        Touch(0, 150 - spread / 2, 100, true);
        Touch(1, 150 + spread / 2, 100, true);
        const V out = Step();
        EXPECT_NE(std::find(out.begin(), out.end(), int(GESTURE_PINCH_OUT)), out.end());
    }
    EXPECT_NEAR(Value(GESTURE_PINCH_OUT, "relativescale"), 160.0 / 148.0, 1e-5);
    EXPECT_NEAR(Value(GESTURE_PINCH_OUT, "absolutescale"), 160.0 / 136.0, 1e-5);
    EXPECT_EQ(Value(GESTURE_PINCH_OUT, "touch2"), 1);
    // Held still: no pinch event.
    V still = Step();
    EXPECT_EQ(std::count_if(still.begin(), still.end(), [](int e) { return e >= 6 && e <= 9; }), 0);
    Touch(1, 230, 100, false);
    const V end = Step();
    EXPECT_NE(std::find(end.begin(), end.end(), int(GESTURE_PINCH_END)), end.end());
    EXPECT_EQ(Value(GESTURE_PINCH_END, "relativescale"), 1);
}

TEST_F(Gestures, TouchesMovingTogetherPinchIn) {
    StartGestureGame();
    Touch(0, 100, 100, true);
    Touch(1, 300, 100, true);
    Step();
    bool pinchIn = false;
    for (int i = 1; i <= 6; ++i) {
        Touch(1, 300 - 8 * i, 100, true);  // one finger towards the other
        for (int e : Step()) pinchIn |= e == GESTURE_PINCH_IN;
    }
    EXPECT_TRUE(pinchIn);
    EXPECT_LT(Value(GESTURE_PINCH_IN, "relativescale"), 1);
}

// Two touches 100 px apart about (150, 150), turned `degrees` per step.
struct Turn {
    double startAngle;  // of B - A, measured from +y
    double degreesPerStep;
};

class GestureTurns : public Gestures, public ::testing::WithParamInterface<Turn> {};

TEST_P(GestureTurns, TurningStartsARotationWhoseStepsAddUp) {
    StartGestureGame(100, 100);
    const Turn turn = GetParam();
    auto place = [&](double degrees) {
        const double a = degrees * M_PI / 180.0;
        const double dx = 50 * std::sin(a), dy = 50 * std::cos(a);
        Touch(0, int(std::lround(150 - dx)), int(std::lround(150 - dy)), true);
        Touch(1, int(std::lround(150 + dx)), int(std::lround(150 + dy)), true);
    };
    place(turn.startAngle);
    Steps(10);  // held 0.2 s
    std::vector<double> relative;
    double absolute = 0;
    bool started = false;
    for (int i = 1; i <= 5; ++i) {  // 20 degrees within 0.1 s
        place(turn.startAngle + turn.degreesPerStep * i);
        int k = 0;
        for (int e : Step()) {
            started |= e == GESTURE_ROTATE_START;
            if (e == GESTURE_ROTATING) {
                relative.push_back(Value(GESTURE_ROTATING, "relativeangle", k));
                absolute = Value(GESTURE_ROTATING, "absoluteangle", k);
                ++k;
            }
        }
    }
    ASSERT_TRUE(started);
    ASSERT_FALSE(relative.empty());
    double sum = 0;
    for (double r : relative) {
        EXPECT_LT(std::fabs(r), 10) << "a turn across the vertical must stay small";
        sum += r;
    }
    EXPECT_NEAR(sum, absolute, 1e-3);
    EXPECT_GT(absolute * turn.degreesPerStep, 0);  // in the turning direction
    EXPECT_EQ(SelvesOf(EVENT_GESTURE, GESTURE_ROTATING).size(), relative.size());
    Touch(1, 0, 0, false);
    const V end = Step();
    EXPECT_NE(std::find(end.begin(), end.end(), int(GESTURE_ROTATE_END)), end.end());
    EXPECT_NEAR(Value(GESTURE_ROTATE_END, "absoluteangle"), absolute, 1e-3);
    EXPECT_EQ(MapSize(GESTURE_ROTATE_END), 23);
}

INSTANTIATE_TEST_SUITE_P(Directions, GestureTurns,
                         ::testing::Values(Turn{90, 4}, Turn{90, -4}, Turn{14, -4}, Turn{346, 4}));

TEST_F(Gestures, HeldTouchesThatDoNotTurnStartNoRotation) {
    StartGestureGame();
    Touch(0, 100, 100, true);
    Touch(1, 200, 100, true);
    const V seen = Steps(20);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), int(GESTURE_ROTATE_START)), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), int(GESTURE_PINCH_START)), 0);
}

TEST_F(Gestures, GuiLayerInstanceIsHitAtItsGuiPosition) {
    StartGestureGame(200, 200);  // its room box is far from the tap
    const int savedW = g_GUI_Width, savedH = g_GUI_Height;
    const int savedDW = g_DeviceWidth, savedDH = g_DeviceHeight;
    g_DeviceWidth = g_DeviceHeight = 400;
    g_GUI_Width = g_GUI_Height = 1200;  // GUI = 3 x window
    CInstance::Find(kTarget)->m_InstFlags |= INSTANCE_UI_GUI;
    Touch(0, 80, 80, true);  // GUI (240, 240): inside the box at 200-300
    Step();
    Touch(0, 80, 80, false);
    g_eventRuns.clear();
    EXPECT_EQ(Step(), V{GESTURE_TAP});
    EXPECT_EQ(SelvesOf(EVENT_GESTURE, GESTURE_TAP), V{kTarget});
    EXPECT_EQ(Value(GESTURE_TAP, "guiposX"), 240);
    CInstance::Find(kTarget)->m_InstFlags &= ~uint32_t(INSTANCE_UI_GUI);
    g_GUI_Width = savedW;
    g_GUI_Height = savedH;
    g_DeviceWidth = savedDW;
    g_DeviceHeight = savedDH;
}

// GUI positions come from the GUI transform room drawing keeps, unrounded:
// a maximised GUI at twice the scale, offset by (40, 40), puts raw (491, 491)
// at GUI (225.5, 225.5), inside the GUI-layer box at 200-300.
TEST_F(Gestures, GuiPositionsFollowTheGuiTransform) {
    StartGestureGame(200, 200);
    const int savedDW = g_DeviceWidth, savedDH = g_DeviceHeight;
    g_DeviceWidth = g_DeviceHeight = 800;
    g_GUI_Maximise = true;
    g_GUI_X_Scale = g_GUI_Y_Scale = 2;
    g_GUI_Xoffset = g_GUI_Yoffset = 40;
    CInstance::Find(kTarget)->m_InstFlags |= INSTANCE_UI_GUI;
    Step();  // a drawn frame takes the GUI settings into the transform
    Touch(0, 491, 491, true);
    Step();
    Touch(0, 491, 491, false);
    g_eventRuns.clear();
    EXPECT_EQ(Step(), V{GESTURE_TAP});
    EXPECT_EQ(SelvesOf(EVENT_GESTURE, GESTURE_TAP), V{kTarget});
    EXPECT_EQ(Value(GESTURE_TAP, "guiposX"), 225.5);
    EXPECT_EQ(Value(GESTURE_TAP, "guiposY"), 225.5);
    EXPECT_EQ(Value(GESTURE_TAP, "guistartposX"), 225.5);
    CInstance::Find(kTarget)->m_InstFlags &= ~uint32_t(INSTANCE_UI_GUI);
    g_GUI_Maximise = false;
    g_GUI_X_Scale = g_GUI_Y_Scale = 1;
    g_GUI_Xoffset = g_GUI_Yoffset = 2147483648.0f;  // no offset
    g_DeviceWidth = savedDW;
    g_DeviceHeight = savedDH;
}

TEST_F(Gestures, DisplayWithoutResolutionCountsAs96Dpi) {
    StartGestureGame();
    Gestures_SetDpiSource([] { return 0.0f; }, [] { return -1.0f; });
    // 0.1 inch at 96 dpi is 9.6 px: 10 px in one update is a drag, 9 is not.
    Touch(0, 10, 10, true);
    Step();
    Touch(0, 19, 10, true);
    EXPECT_EQ(Step(), V{});
    Touch(0, 29, 10, true);
    EXPECT_EQ(Step(), V{GESTURE_DRAG_START});
}

}  // namespace
