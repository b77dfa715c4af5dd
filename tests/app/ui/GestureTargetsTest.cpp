// Whatever is in front takes a press alone: the dispatcher narrows its
// targets to a modal window, the sidebar's settings, the sidebar under the
// pointer or the open account drop-down, and to nothing over an open
// toolbar menu. The front objects here are bare instances carrying only
// the fields the dispatcher reads; recorders stand in for their widgets.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/ui/GestureInput.h"

namespace {
namespace GestureTargetsTestLocal {

using json = nlohmann::json;
using namespace tovarin::rt;
using namespace uitest;

constexpr int kAccountSelector = 0, kSidebarSettings = 5, kSidebar = 6, kGestures = 40, kToolbarText = 69,
              kQuestion = 72, kStatement = 73;

ZVRValue Make(int object) { return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_12"), Num(object)}); }
int RecorderObject() { return int(Number(Call(g_Func_asset_get_index, {Text("ob_harness_recorder")}))); }
double Id(const ZVRValue& v) { return Number(v); }

// A scene: recorders by letter, each told apart by the clicks it received.
struct Scene {
    std::map<char, ZVRValue> recorders;
    explicit Scene(const std::string& letters) {
        for (char c : letters) recorders[c] = Make(RecorderObject());
    }
    const ZVRValue& operator[](char c) { return recorders[c]; }
    // The letters of the recorders that received a click, in letter order.
    std::string Clicked() const {
        std::string out;
        for (const auto& [c, id] : recorders)
            if (Length(InstanceVariable(id, "recorded")) > 0) out += c;
        return out;
    }
};

json Targets() {
    json out = json::array();
    const ZVRValue list = FieldOf(FirstInstance(kGestures), "object");
    for (int i = 0; i < Length(list); ++i) out.push_back(Number(Element(list, i), -100));
    return out;
}

void ClickAt(int x, int y, double ms = 0) { Harness_Act(json(Play(Click(ms, x, y))).dump()); }

struct Result {
    std::string clicked;
    json targets;
};

TEST(GestureTargets, AQuestionWindowTakesThePressForItsTwoButtonsAndItself) {
    Result r;
    json expected;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        Scene s("ABC");
        const ZVRValue question = Make(kQuestion);
        SetInstanceVariable(question, "button_0", s['A']);
        SetInstanceVariable(question, "button_1", s['B']);
        ClickAt(400, 300);
        r = {s.Clicked(), Targets()};
        expected = {Id(s['A']), Id(s['B']), kQuestion};
    });
    EXPECT_EQ(r.clicked, "AB");
    EXPECT_EQ(r.targets, expected);
}

TEST(GestureTargets, AStatementWindowTakesThePressForItsButtonAndItself) {
    Result r;
    json expected;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        Scene s("AB");
        SetInstanceVariable(Make(kStatement), "button", s['A']);
        ClickAt(400, 300);
        r = {s.Clicked(), Targets()};
        expected = {Id(s['A']), kStatement};
    });
    EXPECT_EQ(r.clicked, "A");
    EXPECT_EQ(r.targets, expected);
}

TEST(GestureTargets, TheSidebarsSettingsPopUpTakesThePressForItsFourWidgets) {
    Result r;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        Scene s("ABCDE");
        const ZVRValue settings = Make(kSidebarSettings);
        // Under the press: a press outside the pop-up closes it.
        SetInstanceVariable(settings, "x", Num(390));
        SetInstanceVariable(settings, "y", Num(290));
        SetInstanceVariable(settings, "ob_color_picker_id", s['A']);
        SetInstanceVariable(settings, "ob_checkbox_id", s['B']);
        SetInstanceVariable(settings, "ob_edit_id", s['C']);
        SetInstanceVariable(settings, "ob_delete_id", s['D']);
        ClickAt(400, 300);
        r = {s.Clicked(), Targets()};
    });
    EXPECT_EQ(r.clicked, "ABCD");
    EXPECT_EQ(r.targets.size(), 4u);
}

// The sidebar's band reaches 5 px either side of it, from one row below the
// top to the room's bottom; a press there goes to its buttons, the
// sidebar, and each row's visibility box and settings button.
TEST(GestureTargets, TheSidebarBandReachesFivePixelsEitherSide) {
    struct Case {
        int x, y;
        const char* clicked;
    } const cases[] = {
        {295, 100, "ABCDEFGH"},                           // 5 px left of the sidebar
        {294, 100, "ABCDEFGHZ"},                          // 6 px left: every instance
        {505, 100, "ABCDEFGH"},                           // 5 px right of its width
        {506, 100, "ABCDEFGHZ"}, {400, 21, "ABCDEFGHZ"},  // above the top row's height
        {400, 22, "ABCDEFGH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        Result r;
        json expected;
        Harness_Run(R"({"recorder": true, "globals": {"ob_calendar_course_selector_width": 200,
                                                       "event_height_max": 22}})",
                    [&](const HarnessFrames&) {
                        Scene s("ABCDEFGHZ");
                        const ZVRValue sidebar = Make(kSidebar);
                        SetInstanceVariable(sidebar, "x", Num(300));
                        SetInstanceVariable(sidebar, "add_student_id", s['A']);
                        SetInstanceVariable(sidebar, "add_course_id", s['B']);
                        SetInstanceVariable(sidebar, "add_calendar_id", s['C']);
                        SetInstanceVariable(sidebar, "menu_id", s['D']);
                        SetInstanceVariable(sidebar, "list", Array({Text("row 0"), Text("row 1")}));
                        SetInstanceVariable(sidebar, "visible_id", Array({s['E'], s['F']}));
                        SetInstanceVariable(sidebar, "settings_id", Array({s['G'], s['H']}));
                        ClickAt(c.x, c.y);
                        r = {s.Clicked(), Targets()};
                        expected = {Id(s['A']), Id(s['B']), Id(s['C']), Id(s['D']), kSidebar,
                                    Id(s['E']), Id(s['G']), Id(s['F']), Id(s['H'])};
                    });
        EXPECT_EQ(r.clicked, c.clicked);
        const bool everyone = std::string(c.clicked).find('Z') != std::string::npos;
        EXPECT_EQ(r.targets, everyone ? json::parse("[-3]") : expected);
    }
}

// The open account drop-down takes the press over anything else, for its
// entries and its name field while that exists.
TEST(GestureTargets, TheOpenAccountDropDownTakesThePressForItsEntries) {
    for (const bool nameField : {true, false}) {
        SCOPED_TRACE(nameField ? "with the name field" : "without it");
        Result r;
        Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
            Scene s("ABCDQZ");
            SetInstanceVariable(Make(kQuestion), "button_0", s['Q']);  // behind the drop-down
            const ZVRValue selector = Make(kAccountSelector);
            // The press lands in the open panel, off its picture, so that the
            // selector's own press handling keeps the drop-down open.
            for (const auto& [name, value] : {std::pair{"x", 300},
                                              {"y", 200},
                                              {"w", 200},
                                              {"h", 32},
                                              {"dropdown_h", 250},
                                              {"center_x", 100},
                                              {"center_y", 220}})
                SetInstanceVariable(selector, name, Num(value));
            SetInstanceVariable(selector, "dropdown", ZVRValue::Bool(true));
            SetInstanceVariable(selector, "switch_user_id", s['A']);
            SetInstanceVariable(selector, "sign_out_id", s['B']);
            SetInstanceVariable(selector, "edit_account_name_id", s['C']);
            SetInstanceVariable(selector, "account_name_text_id", s['D']);
            SetInstanceVariable(s['D'], "active", ZVRValue::Bool(true));  // a focused field stays
            if (!nameField) Call(g_Func_instance_destroy, {s['D']});
            ClickAt(400, 300);
            r = {s.Clicked(), Targets()};
        });
        EXPECT_EQ(r.clicked, nameField ? "ABCD" : "ABC");
        EXPECT_EQ(r.targets.size(), nameField ? 4u : 3u);
    }
}

TEST(GestureTargets, AClosedAccountDropDownNarrowsNothing) {
    Result r;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        Scene s("AZ");
        const ZVRValue selector = Make(kAccountSelector);
        SetInstanceVariable(selector, "dropdown", ZVRValue::Bool(false));
        SetInstanceVariable(selector, "switch_user_id", s['A']);
        ClickAt(400, 300);
        r = {s.Clicked(), Targets()};
    });
    EXPECT_EQ(r.clicked, "AZ");
    EXPECT_EQ(r.targets, json::parse("[-3]"));
}

// An open toolbar menu serves its own rows: a press on them sends nothing
// and leaves the gesture's record as it was; a press beside them is a
// press like any other.
TEST(GestureTargets, APressOnAnOpenToolbarMenuSendsNothingAndKeepsTheRecord) {
    struct Seen {
        std::string clicked;
        json targets, record;
    } before, onMenu, beside;
    const auto record = [] {
        CInstance* g = FirstInstance(kGestures);
        return json{Number(FieldOf(g, "start_pos_x")), Number(FieldOf(g, "start_pos_y")),
                    Number(FieldOf(g, "time_down")), Number(FieldOf(g, "event"))};
    };
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        Scene s("Z");
        ClickAt(600, 500);  // a click elsewhere first: its record must stay
        before = {s.Clicked(), Targets(), record()};
        // The menu under entry 1 opens below the bar: (100, 70)-(250, 110).
        const ZVRValue bar = Make(kToolbarText);
        SetInstanceVariable(bar, "selected_1", Num(1));
        SetInstanceVariable(bar, "xx2", Num(100));
        SetInstanceVariable(bar, "y", Num(50));
        SetInstanceVariable(bar, "h", Num(20));
        SetInstanceVariable(bar, "w2", Array({Num(80), Num(150)}));
        SetInstanceVariable(bar, "menu", Array({Array({Text("x")}), Array({Text("a"), Text("b"), Text("c")})}));
        Scene t("Y");
        // The menu's far corner: the press alone, then its release.
        Harness_Act(json(Play({{1000, 250, 110, Left::Down}})).dump());
        onMenu = {t.Clicked(), Targets(), record()};
        Harness_Act(json(Play({{1100, 250, 110, Left::Up}})).dump());
        onMenu.clicked = t.Clicked();
        ClickAt(251, 110, 2000);  // a pixel beside it
        beside = {t.Clicked(), Targets(), record()};
    });
    EXPECT_EQ(before.clicked, "Z");
    EXPECT_EQ(onMenu.clicked, "");
    EXPECT_EQ(onMenu.targets, json::array());
    EXPECT_EQ(onMenu.record, before.record);
    EXPECT_EQ(beside.clicked, "Y");
    EXPECT_EQ(beside.targets, json::parse("[-3]"));
}

}  // namespace GestureTargetsTestLocal
}  // namespace
