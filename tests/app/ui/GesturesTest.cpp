// The gesture dispatcher: real presses, holds and releases (through the
// runtime's mouse events) become clicks, double clicks, drags and drops of
// its targets, with the state its `event` field keeps.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/ui/GestureInput.h"

namespace {

using json = nlohmann::json;
using namespace uitest;

constexpr int kGestures = 40;

json Recorder() { return {{"create", {{"object", "ob_harness_recorder"}, {"x", 0}, {"y", 0}}}}; }

struct Case {
    const char* name;
    std::vector<Frame> frames;
    const char* recorded;  // [user event, `event` while it ran] in order
    double event;          // the state at the end
};

std::vector<Frame> Join(std::initializer_list<std::vector<Frame>> parts) {
    std::vector<Frame> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(Gestures, InputSequencesGiveTheirUserEventsAndLeaveTheirState) {
    const Case cases[] = {
        {"a still click", Click(0, 200, 200), "[[11, -1]]", 0},
        {"a move of 5.83 px (5, 3) is still a click",
         {{0, 200, 200, Left::Down}, {50, 205, 203}, {100, 205, 203, Left::Up}},
         "[[11, -1]]",
         0},
        {"a move of 6 px drags: 13 once, 14 at every later held frame, 15 at the release",
         {{0, 200, 200, Left::Down}, {50, 206, 200}, {100, 206, 200}, {150, 230, 240}, {200, 230, 240, Left::Up}},
         "[[13, 2], [14, 3], [14, 3], [15, -1]]",
         -1},
        {"second press at 0.3 s, release at 0.4 s: a double click", Join({Click(0, 200, 200), Click(300, 201, 200)}),
         "[[11, -1], [11, 0], [12, 1]]", 1},
        {"second press at 0.5 s, release at 0.65 s: the window is over, two clicks",
         Join({Click(0, 200, 200), {{500, 200, 200, Left::Down}, {650, 200, 200, Left::Up}}}),
         "[[11, -1], [11, 0], [11, 0]]", 0},
        {"a third quick click after a double click is a plain click",
         Join({Click(0, 200, 200), Click(300, 200, 200), {{450, 200, 200, Left::Down}, {500, 200, 200, Left::Up}}}),
         "[[11, -1], [11, 0], [12, 1], [11, 1]]", 1},
        {"a quick second press that is then dragged gives nothing",
         Join({Click(0, 200, 200), {{300, 200, 200, Left::Down}, {350, 210, 200}, {400, 210, 200, Left::Up}}}),
         "[[11, -1]]", -1},
        {"a press away from a click starts afresh", Join({Click(0, 200, 200), Click(300, 260, 200)}),
         "[[11, -1], [11, -1]]", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json dump = json::parse(Harness_Run(GestureFixture(c.frames, json::array({Recorder()}))));
        EXPECT_EQ(dump["recorded"], json::parse(c.recorded));
        EXPECT_EQ(dump["fields"]["ob_gestures"][0]["event"], c.event);
    }
}

// "Every instance" clicks the buttons first: a button that accepts the
// second of two quick clicks resets the state before the others see it,
// so they get a plain click in a fresh state and no double click follows.
TEST(Gestures, ButtonsAreClickedBeforeTheRestAndTheirResetHoldsForThem) {
    const json button = {
        {"create",
         {{"object", "ob_button"}, {"x", 150}, {"y", 150}, {"layer", "la_9"}, {"fields", {{"w", 100}, {"h", 100}}}}}};
    const json dump = json::parse(Harness_Run(
        GestureFixture(Join({Click(0, 200, 200), Click(300, 200, 200)}), json::array({Recorder(), button}))));
    EXPECT_EQ(dump["recorded"], json::parse("[[11, -1], [11, -1]]"));
    EXPECT_EQ(dump["fields"]["ob_gestures"][0]["event"], 0.0);
}

// The press is recorded where and when it happened; a press that continues
// a double click keeps the first press's position and time.
TEST(Gestures, ThePressPositionAndTimeAreTheGesturesFirst) {
    const json dump = json::parse(Harness_Run(
        GestureFixture(Join({Click(0, 200, 200), {{300, 203, 201, Left::Down}}}), json::array({Recorder()}))));
    const json& g = dump["fields"]["ob_gestures"][0];
    EXPECT_EQ(g["start_pos_x"], 200.0);
    EXPECT_EQ(g["start_pos_y"], 200.0);
    EXPECT_EQ(g["time_down"], double(kFirstPress - kStartClock));  // get_timer counts from the start
    EXPECT_EQ(g["object"], json::parse("[-3]"));
}

// Alarm 0 plays a whole click at the pointer, with no button touched.
TEST(Gestures, AlarmZeroIsAClickAtThePointer) {
    json state;
    const json dump = json::parse(Harness_Run(
        json({{"recorder", true}, {"actions", {Recorder(), {{"pointer", {120, 80}}}, {{"steps", 1}}}}}).dump(),
        [&](const HarnessFrames& frames) {
            tovarin::rt::SetAlarm(tovarin::rt::FirstInstance(kGestures), 0, 1);
            frames(2);
            state = tovarin::rt::Number(tovarin::rt::FieldOf(tovarin::rt::FirstInstance(kGestures), "start_pos_x"));
        }));
    EXPECT_EQ(dump["recorded"], json::parse("[[11, -1]]"));
    EXPECT_EQ(state, 120.0);
}

// A target that is gone, or an object without instances, receives nothing
// and stops nobody: the question window's first button was destroyed before
// the press, its second one (a recorder) gets the click.
TEST(Gestures, ADestroyedTargetIdIsSkippedWithoutAnError) {
    json recorded;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        using namespace tovarin::rt;
        const auto make = [](int object) {
            return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_12"), Num(object)});
        };
        const ZVRValue gone = make(int(Number(Call(g_Func_asset_get_index, {Text("ob_harness_recorder")}))));
        const ZVRValue kept = make(int(Number(Call(g_Func_asset_get_index, {Text("ob_harness_recorder")}))));
        Call(g_Func_instance_destroy, {gone});
        const ZVRValue question = make(72);
        SetInstanceVariable(question, "button_0", gone);
        SetInstanceVariable(question, "button_1", kept);
        Harness_Act(json(Play(Click(0, 300, 300))).dump());
        recorded = json::parse(Harness_Act(R"([{"call": {"builtin": "variable_global_get",
                                                        "args": ["harness_recorded"]}}])"))[0];
    });
    EXPECT_EQ(recorded, json::parse("[[11, -1]]"));
}

}  // namespace
