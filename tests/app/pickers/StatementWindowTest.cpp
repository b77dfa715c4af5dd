// The statement window: its height fitted to the text one step after it
// is made (drawn once before at the starting height), its three ways of
// closing with the dashboard follow-up of "new_student_created", and the
// question window's precedence over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/pickers/PickerScene.h"

namespace {
namespace StatementWindowTestLocal {

using namespace pickertest;

constexpr const char* kFonts = R"({"m_height": 20})";
// Both follow from the 20 px "M": a text line is 20 px and a title bar, like a button's height, is
// 26. Every expected size below is built from them, so they must change together with kFonts.
constexpr double kLine = 20, kMid = 26;
constexpr int kEnter = 13;
constexpr const char* kLongText =
    "The teacher's new student account is ready. Give the student the account name and the first password; "
    "the student can choose a new password after signing in. The account appears in the list of students "
    "once the dashboard has loaded it again.";

// The fields are set after Make has returned, so the window is created without knowing its text;
// that is why its height can only be fitted at a later step. An empty idText asks for no follow-up
// on closing.
ZVRValue Statement(const char* text, const char* idText = "") {
    const ZVRValue s = Make(kStatement);
    SetField(s, "text", Text(text));
    SetField(s, "id_text", Text(idText));
    return s;
}

TEST(StatementWindow, OneStepLaterItsHeightFitsItsTextAndGrowsDownFromItsTop) {
    double startH = 0, h = 0, x0 = 0, y0 = 0, x = 0, y = 0, buttonY = 0, measured = 0, buttonX = 0, w = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue s = Statement(kLongText);
        // Read before any frame runs, while the window still has its starting size and place.
        startH = FieldNumber(s, "h");
        x0 = FieldNumber(s, "x");
        y0 = FieldNumber(s, "y");
        frames(1);
        h = FieldNumber(s, "h");
        x = FieldNumber(s, "x");
        y = FieldNumber(s, "y");
        w = FieldNumber(s, "w");
        buttonX = FieldNumber(Field(s, "button"), "x");
        buttonY = FieldNumber(Field(s, "button"), "y");
        // string_height_ext measures in the current font, so the body's font has to be set first.
        // The -1 keeps the font's own line spacing, and w - 10 leaves 5 px free at either side.
        Call(g_Func_draw_set_font, {Global("font_main")});
        measured = Number(Call(g_Func_string_height_ext, {Text(kLongText), Num(-1), Num(w - 10)}));
    });
    // 5 * 20 + 2 * 26 + 15 = 167, the same starting height as the question window's.
    EXPECT_EQ(startH, kLine * 5 + kMid * 2 + 15);
    EXPECT_GT(measured, kLine * 3);  // the text wraps to several lines
    EXPECT_EQ(h, kMid * 2 + 15 + measured);
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
    // The button is 4 * 20 = 80 px wide and ends 5 px from the right edge.
    EXPECT_EQ(buttonX, x + w - 5 - 4 * kLine);
    EXPECT_EQ(buttonY, y + h - 5 - kMid);
}

enum class Close { Ok, CloseBox, Enter };

// The counts start at -1, which no count can equal, so a run that never reached its readings fails
// the test.
struct Closed {
    double windows = -1, buttons = -1, room = -1;
};

Closed CloseBy(Close how, const char* idText) {
    Closed c;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue s = Statement("Saved.", idText);
        // This step fits the height and moves the button with it, so the clicks below aim at the
        // final positions.
        frames(1);
        Pointer pointer;
        if (how == Close::Ok) pointer.ClickOn(Field(s, "button"));
        if (how == Close::CloseBox)
            pointer.Click(FieldNumber(s, "x") + FieldNumber(s, "w") - 3, FieldNumber(s, "y") + 3);
        if (how == Close::Enter) pointer.Key(kEnter);
        c.windows = Count(kStatement);
        // The statement's button: those of the dashboard's sidebar are the room's.
        c.buttons = Count(kButton);
        // The login room may have no sidebar, so each lookup is tested with Alive before its
        // fields are read.
        const ZVRValue sidebar = Call(g_Func_instance_find, {Num(kSidebar), Num(0)});
        for (const char* held : {"menu_id", "add_student_id", "add_course_id", "add_calendar_id"})
            if (Alive(sidebar) && Alive(Field(sidebar, held))) c.buttons -= 1;
        // And the dashboard's refresh button, made with the room.
        const ZVRValue dashboard = Call(g_Func_instance_find, {Num(21), Num(0)});
        if (Alive(dashboard) && Alive(Field(dashboard, "refresh_id"))) c.buttons -= 1;
        // A room change takes effect only when a step ends, so the room is read after further
        // frames.
        frames(2);
        c.room = Number(BuiltinVariable("room"));
    });
    return c;
}

TEST(StatementWindow, OkTheCloseBoxAndEnterEachCloseItAndANewStudentEntersTheDashboard) {
    for (Close how : {Close::Ok, Close::CloseBox, Close::Enter}) {
        for (const char* idText : {"", "new_student_created"}) {
            SCOPED_TRACE(std::to_string(int(how)) + " " + idText);
            const Closed c = CloseBy(how, idText);
            EXPECT_EQ(c.windows, 0);
            EXPECT_EQ(c.buttons, 0);
            EXPECT_EQ(c.room, std::string(idText).empty() ? kRoomLogin : kRoomDashboard);
        }
    }
}

// The gesture object serves the question first: the statement's "Ok" takes
// no click until the question is gone.
TEST(StatementWindow, OneMadeUnderAnOpenQuestionGetsNoPressesUntilTheQuestionIsGone) {
    std::vector<double> statements, questions;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue q = Question("update");
        const ZVRValue s = Statement("Saved.");
        frames(1);
        PlaceWindow(s, 100, 100, 0);
        Pointer pointer;
        pointer.ClickOn(Field(s, "button"));
        statements.push_back(Count(kStatement));
        // "No" is used because "Yes" to an update would end the application and leave nothing to
        // count.
        pointer.ClickOn(Field(q, "button_1"));
        questions.push_back(Count(kQuestion));
        statements.push_back(Count(kStatement));
        pointer.ClickOn(Field(s, "button"));
        statements.push_back(Count(kStatement));
    });
    // The middle 1 shows that the click which ended the question did not also reach the statement;
    // only the next click on "Ok" closes it.
    EXPECT_EQ(statements, (std::vector<double>{1, 1, 0}));
    EXPECT_EQ(questions, (std::vector<double>{0}));
}

}  // namespace StatementWindowTestLocal
}  // namespace
