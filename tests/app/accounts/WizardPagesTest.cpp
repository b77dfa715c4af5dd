// The student wizard's pages and layout, played with real clicks, drags and
// keys: the page changes with their side effects, "Done" with and without a
// picture, the colour picker driving the accent, and where the panel, the
// buttons, the message box, the page title and the hidden widgets stand for
// a room's size.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "tests/app/accounts/WizardTestSupport.h"
#include "tests/app/core/layout/Stubs.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/SaveArea.h"

namespace {
namespace WizardPagesTestLocal {

using namespace wizardtest;
using tovarin::rt::Global;

// The height of a text line in the layout sums below: with the title at 400, the page's content
// starts at 400 + 20 + 10 = 430.
constexpr double kM = 20;

// Reads a field of the first account in the list; field 1 is the name.
std::string AccountField(int field) {
    return TextOf(tovarin::rt::Element(tovarin::rt::Element(Global("accounts"), 0), field));
}

// The window reports a new size; the controller follows it with the room.
void ResizeWindow(const HarnessFrames& frames, double w, double h) {
    // The stubs live only until this function returns, and the three frames run while they answer.
    // Callers therefore check the layout straight away, without running more frames.
    apptest::BuiltinStub width{"window_get_width", Num(w)}, height{"window_get_height", Num(h)};
    frames(3);
}

struct PageState {
    double page;
    bool backDisabled;
    // The text on the forward button, which turns from "Next" to "Done" on the last page.
    const char* label;
    const char* title;
};

// Uses EXPECT throughout, so one call reports everything that is wrong with a page, under the name
// given in where.
void ExpectPage(const PageState& want, const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(WizardNumber("options_index"), want.page);
    EXPECT_EQ(WidgetFlag("previous_id", "disabled"), want.backDisabled);
    EXPECT_EQ(TextOf(WidgetField("next_id", "text")), want.label);
    EXPECT_EQ(Title(), want.title);
}

TEST(WizardPages, NextBackAndTheirSideEffects) {
    SaveArea area;
    Harness_Run(InWizard(), [&](const HarnessFrames& frames) {
        ASSERT_EQ(Room(), kRoomStudentWizard);
        // Kept to compare on page 2, where the label changes to "Done" and the button must not
        // change its width.
        const double nextWidth = WidgetNumber("next_id", "w");
        ExpectPage({0, true, "Next", "Pick a color"}, "start");

        ClickWidget("next_id");
        ExpectPage({1, false, "Next", "What's your name?"}, "page 0, Next");
        // Entering page 1 focuses the name field. Both cursor positions are 0 because there is no
        // text to select yet.
        EXPECT_TRUE(WidgetFlag("name_id", "active"));
        EXPECT_EQ(WidgetNumber("name_id", "cursor_position_1"), 0);
        EXPECT_EQ(WidgetNumber("name_id", "cursor_position_2"), 0);

        // An empty name holds the wizard on page 1.
        ClickWidget("next_id");
        ExpectPage({1, false, "Next", "What's your name?"}, "page 1, Next with no name");

        ClickWidget("name_id");
        TypeKeys("Ida");
        ASSERT_EQ(TextOf(WidgetField("name_id", "text_actual")), "Ida");
        ClickWidget("next_id");
        ExpectPage({2, false, "Done", "Hi Ida, pick a custom profile image"}, "page 1, Next with Ida");
        EXPECT_EQ(WidgetNumber("next_id", "w"), nextWidth);

        // The focus is taken away first, so the check after Back proves that Back sets it and not
        // that it was still there.
        SetWidget("name_id", "active", ZVRValue::Bool(false));
        ClickWidget("previous_id");
        ExpectPage({1, false, "Next", "What's your name?"}, "page 2, Back");
        EXPECT_TRUE(WidgetFlag("name_id", "active"));
        EXPECT_EQ(WidgetNumber("name_id", "cursor_position_1"), 0);
        // From 0 to 3 the whole of "Ida" is selected, so typing replaces the name.
        EXPECT_EQ(WidgetNumber("name_id", "cursor_position_2"), 3);

        ClickWidget("previous_id");
        ExpectPage({0, true, "Next", "Pick a color"}, "page 1, Back");

        // Back and Next in one step on page 1: back to 0, then on to 1 again,
        // which focuses the field anew.
        ClickWidget("next_id");
        // The focus and one cursor are moved off their expected values, so that the checks below
        // can only pass if the page is entered anew.
        SetWidget("name_id", "active", ZVRValue::Bool(false));
        SetWidget("name_id", "cursor_position_1", Num(3));
        // One pointer cannot press two buttons in the same step, so the pressed flags are set
        // directly.
        SetWidget("previous_id", "pressed", ZVRValue::Bool(true));
        SetWidget("next_id", "pressed", ZVRValue::Bool(true));
        frames(1);
        ExpectPage({1, false, "Next", "What's your name?"}, "page 1, Back and Next at once");
        EXPECT_TRUE(WidgetFlag("name_id", "active"));
        EXPECT_EQ(WidgetNumber("name_id", "cursor_position_1"), 0);
        // Both presses must be used up; a flag left standing would turn the page again on the next
        // frame.
        EXPECT_FALSE(WidgetFlag("previous_id", "pressed"));
        EXPECT_FALSE(WidgetFlag("next_id", "pressed"));

        // A press of the disabled Back on page 0 set by other means stays there.
        ClickWidget("previous_id");
        SetWidget("previous_id", "pressed", ZVRValue::Bool(true));
        frames(1);
        ExpectPage({0, true, "Next", "Pick a color"}, "page 0, Back pressed");
    });
}

TEST(WizardPages, DoneWithoutAPictureSavesTheNameAndOpensTheMonthView) {
    SaveArea area;
    // Filled inside the run and checked after it. With -1 and an empty name, a run that stops
    // early cannot pass.
    double room = -1;
    std::string name;
    Harness_Run(InWizard(), [&](const HarnessFrames& frames) {
        ClickWidget("next_id");
        TypeKeys("Ida");
        ClickWidget("next_id");
        ASSERT_EQ(WizardNumber("options_index"), 2);
        ClickWidget("next_id");
        // Done changes the room, and the frames let that take effect before it is read.
        frames(2);
        room = Room();
        name = AccountField(1);
    });
    EXPECT_EQ(room, kRoomMonth);
    EXPECT_EQ(name, "Ida");
    EXPECT_NE(area.Read("ida@q.org/account.info").find("Ida"), std::string::npos);
    // Without a pick, finishing must not write a picture file.
    EXPECT_FALSE(area.Has("ida@q.org/profile.png"));
}

TEST(WizardPages, DoneWaitsWhileThePictureIsNoSprite) {
    SaveArea area;
    Harness_Run(InWizard(), [&](const HarnessFrames& frames) {
        ClickWidget("next_id");
        TypeKeys("Ida");
        ClickWidget("next_id");
        // No sprite has the number -1, so Done finds no picture to go on with.
        tovarin::rt::Set(Wizard(), "sprite", Num(-1));
        ClickWidget("next_id");
        frames(1);
        EXPECT_EQ(Room(), kRoomStudentWizard);
        EXPECT_EQ(WizardNumber("options_index"), 2);
        // The name goes into the account only when Done succeeds, so it is still empty here.
        EXPECT_EQ(AccountField(1), "");
    });
}

// Uses the engine's own conversion, with components from 0 to 255, so the comparison with the
// accent is not upset by different rounding.
double Hsv(double h, double s, double v) {
    return Number(apptest::Builtin("make_color_hsv", {Num(h), Num(s), Num(v)}));
}

TEST(WizardPages, DraggingThePickerRecoloursTheInterfaceUntilReleased) {
    SaveArea area;
    Harness_Run(InWizard(), [&](const HarnessFrames& frames) {
        const double px = WidgetNumber("color_id", "x"), py = WidgetNumber("color_id", "y");
        const double pw = WidgetNumber("color_id", "w"), ph = WidgetNumber("color_id", "h");
        const double before = Number(Global("accent"));
        // Presses at 20% of the picker's width and moves to 80% with the button still down, one
        // step at each place. The release comes later, because the colour has to change during the
        // drag.
        Harness_Act(R"([{"pointer": [)" + std::to_string(px + pw * 0.2) + "," + std::to_string(py + ph / 2) +
                    R"(]}, {"button_down": "left"}, {"steps": 1}, {"pointer": [)" + std::to_string(px + pw * 0.8) +
                    "," + std::to_string(py + ph / 2) + R"(]}, {"steps": 1}])");
        const double accent = Number(Global("accent"));
        EXPECT_NE(accent, before);
        // The accent is compared with what the picker itself now holds, so the test does not
        // depend on how it turns a position into a colour.
        EXPECT_EQ(accent, Hsv(WidgetNumber("color_id", "hue"), WidgetNumber("color_id", "saturation"),
                              WidgetNumber("color_id", "value")));
        EXPECT_EQ(WidgetNumber("previous_id", "color"), accent);
        EXPECT_EQ(WidgetNumber("next_id", "color"), accent);
        EXPECT_EQ(WidgetNumber("name_id", "color_accent"), accent);

        Harness_Act(R"([{"button_up": "left"}, {"steps": 1}])");
        // A change of hue with no drag going on must leave the accent and the buttons as they
        // were.
        SetWidget("color_id", "hue", Num(10));
        frames(2);
        EXPECT_EQ(Number(Global("accent")), accent);
        EXPECT_EQ(WidgetNumber("next_id", "color"), accent);
    });
}

TEST(WizardPages, ThePickerStartsAtTheAccentsHueWithItsOwnSaturationAndValue) {
    SaveArea area;
    // The third argument adds steps to the start. The room is restarted after dark_mode is
    // switched on, so the wizard is created again under the dark theme.
    Harness_Run(
        InWizard("", 20, R"(, {"globals": {"dark_mode": true}}, {"call": {"builtin": "room_restart", "args": []}},
                {"steps": 2})"),
        [&](const HarnessFrames&) {
            const ZVRValue accent = Global("accent");
            EXPECT_EQ(WidgetNumber("color_id", "hue"), Number(apptest::Builtin("colour_get_hue", {accent})));
            EXPECT_EQ(WidgetNumber("color_id", "saturation"), 150);
            EXPECT_EQ(WidgetNumber("color_id", "value"), 95);
            // The dark theme's accent is brighter than the picker's start: the
            // default hue reads on the dark page from value 164.
            EXPECT_EQ(Number(apptest::Builtin("colour_get_value", {accent})), 164);
            // The buttons take the accent itself. Opening the wizard does not yet push the
            // picker's darker colour into the interface.
            EXPECT_EQ(WidgetNumber("previous_id", "color"), Number(accent));
        });
}

// What is expected for one room width: the buttons stand 60 to either side of the middle (1200
// gives 540 and 660), and the message takes a third of the width.
struct Geometry {
    double roomW, backRight, nextLeft, wMessage;
};

TEST(WizardLayout, ThePanelAndTheButtonsFollowTheRoomsWidth) {
    SaveArea area;
    const Geometry cases[] = {{1200, 540, 660, 400}, {1000, 440, 560, 1000.0 / 3}};
    Harness_Run(InWizard(), [&](const HarnessFrames& frames) {
        for (const Geometry& g : cases) {
            SCOPED_TRACE(g.roomW);
            ResizeWindow(frames, g.roomW, 800);
            // Stops if the room did not follow the window, since every number below depends on it.
            ASSERT_EQ(RoomW(), g.roomW);
            EXPECT_EQ(WidgetNumber("previous_id", "x") + WidgetNumber("previous_id", "w"), g.backRight);
            EXPECT_EQ(WidgetNumber("next_id", "x"), g.nextLeft);
            EXPECT_EQ(WizardNumber("w_message"), g.wMessage);
            // The panel keeps a margin of 40 on all four sides.
            EXPECT_EQ(WizardNumber("x"), 40);
            EXPECT_EQ(WizardNumber("y"), 40);
            EXPECT_EQ(WizardNumber("x") + WizardNumber("w"), g.roomW - 40);
            EXPECT_EQ(WizardNumber("y") + WizardNumber("h"), RoomH() - 40);
        }
    });
}

TEST(WizardLayout, ThePageTitleStandsBelowTheMessageOrInTheMiddle) {
    SaveArea area;
    struct Case {
        const char* message;
        double roomH, title;
    };
    // Title line 80 + 20 + 10; heading + 20 + 10 puts the box's top at 140;
    // three lines make it 70 high, and an empty line follows: 230.
    const Case cases[] = {{"", 800, 400}, {"one\ntwo\nthree", 800, 400}, {"one\ntwo\nthree", 400, 230}};
    // The title stands at half the room's height unless the message reaches further. At 800 that
    // is 400; at 400 the middle, 200, would fall inside the box, which ends at 210, so the title
    // moves to 210 + 20 = 230.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " in " + std::to_string(c.roomH));
        // The message is part of the start, so each case needs a run of its own.
        Harness_Run(InWizard(c.message), [&](const HarnessFrames& frames) {
            ResizeWindow(frames, 1000, c.roomH);
            ASSERT_EQ(RoomH(), c.roomH);
            EXPECT_EQ(WizardNumber("image_yy"), c.title + kM + 10);
            EXPECT_EQ(WidgetNumber("color_id", "y"), c.title + kM + 10);
            // An empty message has no lines and no box to look at.
            if (*c.message) {
                EXPECT_EQ(tovarin::rt::Length(tovarin::rt::FieldOf(Wizard(), "line")), 3);
                const HarnessFrame frame = Harness_Frame();
                frame.SavePNG("wizard_message_box_" + std::to_string(int(c.roomH)));
                const double left = (1000 - 1000.0 / 3) / 2;
                const uint32_t box = uint32_t(
                    Number(apptest::Builtin("merge_colour", {Global("accent"), Global("primary"), Num(0.75)})));
                // Two pixels in from the left is inside the fill but before the text's padding of
                // 5. Rows 141 and 209 lie just within the box from 140 to 210, and row 212 below
                // it is panel again.
                EXPECT_EQ(frame.At(left + 2, 141), box);
                EXPECT_EQ(frame.At(left + 2, 209), box);
                EXPECT_EQ(frame.At(left + 2, 212), uint32_t(Number(Global("primary"))));
            }
        });
    }
}

TEST(WizardLayout, EachPageHidesTheOtherWidgetsBelowTheRoom) {
    SaveArea area;
    Harness_Run(InWizard(), [&](const HarnessFrames& frames) {
        // 100 below the room's bottom edge is out of sight. The picker and the name field share
        // one content height, and both values can be read once because the room keeps its size
        // here.
        const double hidden = RoomH() + 100, content = WizardNumber("image_yy");
        struct Case {
            double page, pickerY, nameY;
        };
        // Page 2 shows the picture square, so both widgets are hidden there.
        const Case cases[] = {{0, content, hidden}, {1, hidden, content}, {2, hidden, hidden}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.page);
            // The page is set without its buttons, so the positions have to follow options_index
            // by themselves within one frame.
            tovarin::rt::Set(Wizard(), "options_index", Num(c.page));
            frames(1);
            EXPECT_EQ(WidgetNumber("color_id", "y"), c.pickerY);
            EXPECT_EQ(WidgetNumber("name_id", "y"), c.nameY);
        }
        // Page 2's content is the picture square: the buttons stand below it.
        EXPECT_EQ(WidgetNumber("next_id", "y"), content + 100 + 10);
    });
}

}  // namespace WizardPagesTestLocal
}  // namespace
