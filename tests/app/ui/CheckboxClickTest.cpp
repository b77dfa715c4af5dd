// The check box's click: played as real input through the dispatcher where
// the dispatcher's choice of targets does not matter, and as the user event
// itself where the box's own rule is under test (windows, the days view).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "tests/app/ui/GestureInput.h"
#include "tests/app/ui/Widgets.h"

namespace {

using json = nlohmann::json;
using namespace widgettest;
using namespace uitest;

// "Notes" at (300, 100): the box is 300-320, the label runs on to x = 420.
ZVRValue Notes(Fields more = {}) {
    const ZVRValue box = Make(kCheckbox, 300, 100, {{"w", Num(120)}, {"h", Num(20)}, {"text", Text("Notes")}});
    SetFields(box, more);
    return box;
}

void PlayClick(double ms, int x, int y) { Harness_Act(json(Play(Click(ms, x, y))).dump()); }

TEST(CheckboxClicks, AClickOnTheBoxOrItsLabelTogglesWhenTheBoxTakesClicks) {
    struct Case {
        const char* name;
        Fields fields;
        int x, y;
        bool value, change;
    } const cases[] = {
        {"on the box", {}, 310, 110, true, true},
        {"on the label", {}, 400, 110, true, true},
        {"on the right edge, x + w", {}, 420, 110, true, true},
        {"on the bottom edge, y + h", {}, 310, 120, true, true},
        {"one pixel right of it", {}, 421, 110, false, false},
        {"one pixel below it", {}, 310, 121, false, false},
        {"disabled", {{"disabled", ZVRValue::Bool(true)}}, 310, 110, false, false},
        {"read-only", {{"readonly", ZVRValue::Bool(true)}}, 310, 110, false, false},
        {"a value of 0.7 reads as ticked", {{"value", Num(0.7)}}, 310, 110, false, true},
        {"a value of 0.3 reads as clear", {{"value", Num(0.3)}}, 310, 110, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZVRValue value;
        bool change = false;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue box = Notes(c.fields);
            PlayClick(0, c.x, c.y);
            value = Field(box, "value");
            change = TruthOf(box, "change");
        });
        EXPECT_EQ(Number(value), c.value ? 1 : 0);
        EXPECT_EQ(change, c.change);
        if (c.change) {
            EXPECT_TRUE(IsBool(value)) << "a click stores a boolean";
        }
    }
}

// `change` stays up until the owner clears it: two clicks before the owner
// looks leave the value where it was, and the signal still raised.
TEST(CheckboxClicks, ChangeStaysTrueUntilTheOwnerClearsIt) {
    std::vector<double> values;
    std::vector<bool> changes;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue box = Notes();
        auto look = [&] {
            values.push_back(NumberOfField(box, "value"));
            changes.push_back(TruthOf(box, "change"));
        };
        PlayClick(0, 310, 110);
        PlayClick(1000, 310, 110);
        look();
        frames(3);
        look();
        SetFields(box, {{"change", ZVRValue::Bool(false)}});  // the owner's poll
        frames(1);
        look();
        PlayClick(2000, 400, 110);
        look();
    });
    EXPECT_EQ(values, (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(changes, (std::vector<bool>{true, true, false, true}));
}

// The box's own rule, whatever reaches it: with a question or a statement
// open it takes no click.
TEST(CheckboxClicks, WithAQuestionOrAStatementOpenTheBoxTakesNoClick) {
    for (int window : {kQuestion, kStatement}) {
        SCOPED_TRACE(window);
        std::vector<bool> values;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue box = Notes();
            const ZVRValue open = Make(window, 600, 400);
            UserClickAt(box, 310, 110);
            values.push_back(TruthOf(box, "value"));
            Call(g_Func_instance_destroy, {open});
            frames(1);
            UserClick(box);
            values.push_back(TruthOf(box, "value"));
        });
        EXPECT_EQ(values, (std::vector<bool>{false, true}));
    }
}

// Drawn into a host, the box takes a click only where the host shows it.
TEST(CheckboxClicks, InAHostTheBoxTakesNoClickWhereTheHostHidesIt) {
    std::vector<bool> values;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        const ZVRValue host = Host(250, 50, 200, 55, kWhite);  // its bottom edge is y = 105
        const ZVRValue box = Notes({{"draw_to_surface", host}});
        UserClickAt(box, 310, 110);
        values.push_back(TruthOf(box, "value"));
        UserClickAt(box, 310, 104);
        values.push_back(TruthOf(box, "value"));
    });
    EXPECT_EQ(values, (std::vector<bool>{false, true}));
}

// ---- the days view ------------------------------------------------------------------

// Five boxes that all lie under the pointer at (450, 310): A, an ordinary
// box right of the sidebar; D, the view's "Only show due dates"; L, a box
// reaching in from left of the sidebar; Y and N, the details panel's "All
// day" and "No School". The view's bottom strip, when it is there, covers
// (300, 290)-(700, 330) or lies elsewhere.
struct DaysScene {
    const char* name;
    bool daysView = true;  // in room 4, or in the start room
    bool days = true;      // an `ob_days` instance
    bool details = true;   // an `ob_calendar_event_details` instance
    bool strip = true;     // an `ob_days_bottom` instance
    bool pointerInStrip = true;
    bool eventOpen = false;  // `active_event` names a live instance
    bool eventGone = false;  // `active_event` names a destroyed one
    const char* toggled;     // the boxes a click toggles
};

std::string ClickInScene(const DaysScene& s) {
    std::string toggled;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames& frames) {
        if (s.daysView) {
            Call(g_Func_room_goto, {Num(kRoomDays)});
            frames(2);
        }
        const ZVRValue a = Make(kCheckbox, 400, 300, {{"w", Num(100)}, {"h", Num(20)}});
        const ZVRValue d = Make(kCheckbox, 400, 300, {{"w", Num(100)}, {"h", Num(20)}});
        const ZVRValue l = Make(kCheckbox, 0, 300, {{"w", Num(600)}, {"h", Num(20)}});
        const ZVRValue y = Make(kCheckbox, 400, 300, {{"w", Num(100)}, {"h", Num(20)}});
        const ZVRValue n = Make(kCheckbox, 400, 300, {{"w", Num(100)}, {"h", Num(20)}});
        const int daysObject = ObjectNamed("ob_days"), detailsObject = ObjectNamed("ob_calendar_event_details");
        const int stripObject = ObjectNamed("ob_days_bottom");
        // The room places the view and the panel; elsewhere a test places them.
        auto ensure = [&](int object, bool wanted) {
            const bool there = Truthy(Call(g_Func_instance_exists, {Num(object)}));
            if (wanted && !there) Make(object, 0, 0);
            if (!wanted && there) Call(g_Func_instance_destroy, {Num(object)});
        };
        auto first = [](int object) { return Call(g_Func_instance_find, {Num(object), Num(0)}); };
        ensure(daysObject, s.days);
        ensure(detailsObject, s.details);
        if (s.days) tovarin::rt::SetInstanceVariable(first(daysObject), "only_due_dates_id", d);
        if (s.details) {
            ZVRValue event = Num(-4);
            if (s.eventOpen) event = Make(ObjectNamed("ob_harness_recorder"), 0, 0);
            if (s.eventGone) {
                event = Make(ObjectNamed("ob_harness_recorder"), 0, 0);
                Call(g_Func_instance_destroy, {event});
            }
            tovarin::rt::SetInstanceVariable(first(detailsObject), "all_day_id", y);
            tovarin::rt::SetInstanceVariable(first(detailsObject), "calendar_type_id", n);
            tovarin::rt::SetInstanceVariable(first(detailsObject), "active_event", event);
        }
        // The room's own strips stand aside: the scene places its own bottom
        // strip, or none, and the event strip's sizing would lay the room out
        // again and move D to the header.
        Call(g_Func_instance_destroy, {Num(stripObject)});
        Call(g_Func_instance_destroy, {Num(ObjectNamed("ob_days_top"))});
        if (s.strip) Make(stripObject, 300, s.pointerInStrip ? 290 : 500, {{"w", Num(400)}, {"h", Num(40)}});
        frames(1);
        PointerAt(450, 310);
        const std::pair<char, ZVRValue> boxes[] = {{'A', a}, {'D', d}, {'L', l}, {'Y', y}, {'N', n}};
        for (const auto& [letter, box] : boxes) {
            UserClick(box);
            if (TruthOf(box, "value")) toggled += letter;
        }
    });
    return toggled;
}

TEST(CheckboxDaysView, RightOfTheSidebarABoxAnswersOnlyWhereTheViewLetsIt) {
    const DaysScene scenes[] = {
        {.name = "no event open, the pointer in the strip", .toggled = "ADLYN"},
        {.name = "the pointer outside the strip", .pointerInStrip = false, .toggled = "DLYN"},
        {.name = "an event open", .eventOpen = true, .toggled = "DLYN"},
        {.name = "the open event was destroyed", .eventGone = true, .toggled = "ADLYN"},
        {.name = "no view controller: no \"Only show due dates\" box",
         .days = false,
         .pointerInStrip = false,
         .toggled = "LYN"},
        {.name = "no details panel: no open event, its boxes are ordinary ones", .details = false, .toggled = "ADLYN"},
        {.name = "no details panel, the pointer outside the strip",
         .details = false,
         .pointerInStrip = false,
         .toggled = "DL"},
        {.name = "no strip: the pointer is outside it", .strip = false, .toggled = "DLYN"},
        {.name = "another room: no gate",
         .daysView = false,
         .pointerInStrip = false,
         .eventOpen = true,
         .toggled = "ADLYN"},
    };
    for (const DaysScene& s : scenes) EXPECT_EQ(ClickInScene(s), s.toggled) << s.name;
}

}  // namespace
