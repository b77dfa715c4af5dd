// The push button takes a click only when the press began on it and the
// pointer is on it at the release (or the drop), reports it in `pressed`,
// and resets the dispatcher so quick clicks never make a double click.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/ui/GestureInput.h"

namespace {

using json = nlohmann::json;
using namespace tovarin::rt;
using namespace uitest;

constexpr int kButton = 4, kGestures = 40;

// A button at (100, 100), 120 x 40: its right edge is x = 220.
ZVRValue MakeButton() {
    const ZVRValue b = Call(g_Func_instance_create_layer, {Num(100), Num(100), Text("la_12"), Num(kButton)});
    SetInstanceVariable(b, "w", Num(120));
    SetInstanceVariable(b, "h", Num(40));
    return b;
}

bool Pressed(const ZVRValue& button) { return Truthy(InstanceVariable(button, "pressed")); }

TEST(ButtonClicks, AClickCountsWhenItBeganOnTheButtonAndEndsOnIt) {
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        bool pressed;
    } const cases[] = {
        {"press outside, release inside", {{0, 90, 120, Left::Down}, {50, 150, 120}, {100, 150, 120, Left::Up}}, false},
        {"press inside, 20 px of travel inside, release inside (at the drop)",
         {{0, 110, 120, Left::Down}, {50, 120, 120}, {100, 130, 120}, {150, 130, 120, Left::Up}},
         true},
        {"press inside, release outside",
         {{0, 150, 120, Left::Down}, {50, 250, 120}, {100, 250, 120, Left::Up}},
         false},
        {"press and release on the right edge", Click(0, 220, 120), true},
        {"press and release on the bottom edge", Click(0, 150, 140), true},
        {"one pixel right of it", Click(0, 221, 120), false},
        {"a still click inside", Click(0, 150, 120), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool pressed = false;
        Harness_Run(R"({})", [&](const HarnessFrames&) {
            const ZVRValue button = MakeButton();
            Harness_Act(json(Play(c.frames)).dump());
            pressed = Pressed(button);
        });
        EXPECT_EQ(pressed, c.pressed);
    }
}

// Each quick click is one accepted click: the button resets the state, so
// the second release is never a double click.
TEST(ButtonClicks, TwoQuickClicksArePressedAtEachReleaseAndNeverADoubleClick) {
    std::vector<bool> pressed;
    std::vector<double> states;
    Harness_Run(R"({})", [&](const HarnessFrames&) {
        const ZVRValue button = MakeButton();
        for (double ms : {0.0, 300.0}) {
            Harness_Act(json(Play(Click(ms, 150, 120))).dump());
            pressed.push_back(Pressed(button));
            states.push_back(Number(FieldOf(FirstInstance(kGestures), "event")));
            SetInstanceVariable(button, "pressed", ZVRValue::Bool(false));  // the owner clears it
        }
    });
    EXPECT_EQ(pressed, (std::vector<bool>{true, true}));
    EXPECT_EQ(states, (std::vector<double>{0, 0}));
}

TEST(ButtonClicks, ADisabledButtonTakesNoClick) {
    bool pressed = true;
    Harness_Run(R"({})", [&](const HarnessFrames&) {
        const ZVRValue button = MakeButton();
        SetInstanceVariable(button, "disabled", ZVRValue::Bool(true));
        Harness_Act(json(Play(Click(0, 150, 120))).dump());
        pressed = Pressed(button);
    });
    EXPECT_FALSE(pressed);
}

// In the course editor a button also needs the pointer inside the host it
// is drawn into: scrolled out of the host's box it takes no click.
TEST(ButtonClicks, InTheCourseEditorAButtonOutsideItsHostTakesNoClick) {
    std::vector<bool> pressed;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames& frames) {
        Call(g_Func_room_goto, {Num(kRoomCourseEditor)});
        frames(2);
        // The host (a bare test object) covers (0, 0)-(200, 110): the
        // button's top strip lies in it.
        const ZVRValue host =
            Call(g_Func_instance_create_layer,
                 {Num(0), Num(0), Text("la_12"), Call(g_Func_asset_get_index, {Text("ob_harness_recorder")})});
        SetInstanceVariable(host, "w", Num(200));
        SetInstanceVariable(host, "h", Num(110));
        SetInstanceVariable(host, "surface", Call(g_Func_surface_create, {Num(200), Num(110)}));
        const ZVRValue button = MakeButton();
        SetInstanceVariable(button, "draw_to_surface", host);
        Harness_Act(json(Play(Click(0, 150, 130))).dump());  // on the button, below the host
        pressed.push_back(Pressed(button));
        Harness_Act(json(Play(Click(1000, 150, 105))).dump());  // on the button, inside the host
        pressed.push_back(Pressed(button));
    });
    EXPECT_EQ(pressed, (std::vector<bool>{false, true}));
}

}  // namespace
