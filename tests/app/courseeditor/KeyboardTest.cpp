// The course editor's Tab and Shift+Tab through the open rows' fields
// (played as real key presses), the fields' widths from user event 5 and
// user event 7 leaving no row widget behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/text/TextLine.h"
#include "tests/app/courseeditor/EditorScene.h"

namespace {
namespace KeyboardTestLocal {

using namespace editortest;
using nlohmann::json;

// Plays Tab, Shift+Tab and typed letters through the harness and checks which field of the editor
// holds the focus afterwards. MakeEditor lays out rows that are open, closed and open, Place and
// FieldAt name a field and find its widget, and Press and Type turn keys into harness actions.
// Focus moves in two stages: the old field gives it up in the step of the key press and the new
// one receives it a frame later, so the Tab walk reads the state before and after an extra frame.
// Two further tests send user events 5 and 7 directly.
constexpr int kTab = 9, kShift = 16;

// A field of row `row`: the name (-2), the description (-1) or task j.
struct Place {
    int row, field;
    bool operator==(const Place&) const = default;
};
constexpr int kName = -2, kDescription = -1;
// Stands for no move at all. Its field equals kDescription and only row -1 sets it apart, so it
// must be tested for before FieldAt is called.
constexpr Place kNone{-1, -1};

ZVRValue FieldAt(const ZVRValue& editor, Place p) {
    if (p.field == kName) return Widget(editor, "title_id", p.row);
    if (p.field == kDescription) return Widget(editor, "description_id", p.row);
    // The editor does not hold the task fields itself: the row's checklist keeps their ids in
    // `ds_list_ids`, indexed by task.
    return Element(Field(Widget(editor, "tasks_id", p.row), "ds_list_ids"), p.field);
}

// Rows 0 and 2 open with two tasks each, row 1 closed between them.
ZVRValue MakeEditor(const HarnessFrames& frames) {
    auto row = [](const char* name) {
        ZVRValue r = Row(name);
        SetElement(r, 10, ListText({Text("one"), Text("two")}));
        SetElement(r, 5, ListText({Bool(false), Bool(false)}));
        return r;
    };
    OpenCourse(frames, Rows({row("A"), row("B"), row("C")}));
    const ZVRValue editor = Make(kCourseEditor);
    Put(editor, "h", Num(700));
    Put(editor, "dropdown", Array({Num(200), Num(0), Num(200)}));
    frames(1);
    return editor;
}

// Shift goes down before Tab and comes up after it, so it is held during the step that handles
// Tab. Just one step runs, which leaves the caller in the moment between the old field letting go
// and the next one being focused.
void Press(bool shift) {
    json a = json::array();
    if (shift) a.push_back({{"key_down", kShift}});
    a.push_back({{"key_down", kTab}});
    a.push_back({{"steps", 1}});
    a.push_back({{"key_up", kTab}});
    if (shift) a.push_back({{"key_up", kShift}});
    Harness_Act(a.dump());
}

TEST(EditorKeyboard, TabWalksTheOpenRowsFieldsWithoutWrapping) {
    struct Case {
        Place from;
        bool shift;
        Place to;
    } const cases[] = {
        {{0, kName}, false, {0, kDescription}},
        {{0, kDescription}, false, {0, 0}},
        {{0, 0}, false, {0, 1}},
        {{0, 1}, false, {2, kName}},  // row 1 is closed
        {{2, 1}, false, kNone},       // the end
        {{2, kName}, true, {0, 1}},
        {{0, 1}, true, {0, 0}},
        {{0, 0}, true, {0, kDescription}},
        {{0, kDescription}, true, {0, kName}},
        {{0, kName}, true, kNone},  // the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.row << "/" << c.from.field << (c.shift ? " back" : ""));
        bool leftAtOnce = false, leftKept = false, targetLater = false, targetAtOnce = true, cleared = false;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue editor = MakeEditor(frames);
            const ZVRValue from = FieldAt(editor, c.from);
            // The focus is placed by setting `active` by hand, and the cursor at 1 and 2 so that a
            // reset to 0 can be seen.
            Put(from, "active", Bool(true));
            Put(from, "cursor_position_1", Num(1));
            Put(from, "cursor_position_2", Num(2));
            Press(c.shift);
            if (c.to == kNone) {
                leftKept = Truthy(Field(from, "active"));
                // A second look a frame later, since a focus handed on with a delay would not show
                // right after the key press.
                frames(1);
                leftKept = leftKept && Truthy(Field(from, "active"));
                return;
            }
            const ZVRValue to = FieldAt(editor, c.to);
            leftAtOnce = !Truthy(Field(from, "active"));
            cleared = FieldNumber(from, "cursor_position_1") == 0 && FieldNumber(from, "cursor_position_2") == 0;
            targetAtOnce = Truthy(Field(to, "active"));
            frames(1);
            // The widget's own flag and the editor's record of the focused field must agree, and
            // the row index too: from the last task of row 0 it becomes 2.
            targetLater = Truthy(Field(to, "active")) && Field(editor, "active_instance") == to &&
                          FieldNumber(editor, "active_index") == c.to.row;
        });
        if (c.to == kNone) {
            EXPECT_TRUE(leftKept) << "nothing moves at the end of the order";
        } else {
            EXPECT_TRUE(leftAtOnce);
            EXPECT_TRUE(cleared);
            EXPECT_FALSE(targetAtOnce);
            EXPECT_TRUE(targetLater);
        }
    }
}

TEST(EditorKeyboard, CountersAndPickersAreNeverReached) {
    double activeIndex = 0;
    bool counterKept = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = MakeEditor(frames);
        // A value that matches no row, so it is still there only if the Tab focused nothing.
        Put(editor, "active_index", Num(-7));
        const ZVRValue counter = Widget(editor, "weight_time_id", 0);
        Put(counter, "active", Bool(true));
        Press(false);
        frames(1);
        activeIndex = FieldNumber(editor, "active_index");
        counterKept = Truthy(Field(counter, "active"));
    });
    EXPECT_EQ(activeIndex, -7) << "no field was focused";
    EXPECT_TRUE(counterKept);
}

// A key typed as a person types it: down with its character, then up.
void Type(const std::string& text) {
    json a = json::array();
    for (char c : text) {
        // The character doubles as the key code, which holds for capital letters and digits ('Q'
        // is 81) but not for small letters. Releasing the key before the next one makes the second
        // Q of "QQ" a new press.
        a.push_back({{"key_down", {{"key", int(c)}, {"char", std::string(1, c)}}}});
        a.push_back({{"steps", 1}});
        a.push_back({{"key_up", int(c)}});
        a.push_back({{"steps", 1}});
    }
    Harness_Act(a.dump());
}

// Keys typed while no field has them (after a press that took the focus
// away, or between Tab and the field it moves to) wait in keyboard_string:
// a field the editor focuses itself gets only what is typed afterwards.
TEST(EditorKeyboard, KeysTypedWhileNoFieldHasThemReachNoFieldTheEditorFocuses) {
    struct Case {
        const char* name;
        bool tab;  // else a press on row 0's time counter, then an insert
    } const cases[] = {{"press on a counter, then an insert", false}, {"Tab", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        double minutes = 0;
        bool wasActive = true;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue editor = MakeEditor(frames);
            const ZVRValue name = Widget(editor, "title_id", 0);
            Put(name, "active", Bool(true));
            ZVRValue target;
            if (c.tab) {
                Press(false);
                // Keys waiting when the focus alarm gives the next field the
                // keys (typed in the step of the Tab, after its handler).
                tovarin::text::SetKeyboardString(Text("QQ"));
                target = Widget(editor, "description_id", 0);
            } else {
                const ZVRValue counter = Widget(editor, "weight_time_id", 0);
                // A point half the counter's height in from its right end and a quarter of the way
                // down, where a press raises the number to 35.
                const double x = FieldNumber(counter, "x") + FieldNumber(counter, "w") - FieldNumber(counter, "h") / 2;
                const double y = FieldNumber(counter, "y") + FieldNumber(counter, "h") / 4;
                Harness_Act(json::array({{{"pointer", {x, y}}},
                                         {{"button_down", "left"}},
                                         {{"steps", 1}},
                                         {{"button_up", "left"}},
                                         {{"steps", 1}}})
                                .dump());
                minutes = FieldNumber(counter, "number");
                wasActive = Truthy(Field(name, "active"));
                Type("QQ");
                UserEvent(editor, 1);
                target = Widget(editor, "title_id", 1);
            }
            frames(1);
            Type("Z");
            text = TextOf(Field(target, c.tab ? "text" : "text_actual"));
        });
        if (!c.tab) {
            EXPECT_EQ(minutes, 35) << "the press stepped the counter";
            EXPECT_FALSE(wasActive) << "the press took the focus from the name";
        }
        // The Z proves that the field takes keys at all; without it, a field that never got the
        // focus would pass the check for Q.
        EXPECT_NE(text.find('Z'), std::string::npos) << text;
        EXPECT_EQ(text.find('Q'), std::string::npos) << text;
    }
}

TEST(EditorKeyboard, UserEventFiveFitsTheFieldsAndSkipsSleepingChecklists) {
    std::vector<double> titles, descriptions, checklists;
    double sleeping = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = MakeEditor(frames);
        const ZVRValue asleep = Widget(editor, "tasks_id", 1);
        // 77 differs from the fitted width, and the checklist is put to sleep before the event
        // runs, so an unchanged 77 means it was passed over.
        Put(asleep, "w", Num(77));
        Builtin("instance_deactivate_object", {asleep});
        Put(editor, "item_width", Num(500));
        UserEvent(editor, 5);
        for (int i = 0; i < 3; ++i) {
            titles.push_back(Number(InstanceVariable(Widget(editor, "title_id", i), "w")));
            descriptions.push_back(Number(InstanceVariable(Widget(editor, "description_id", i), "w")));
        }
        for (int i : {0, 2}) checklists.push_back(FieldNumber(Widget(editor, "tasks_id", i), "w"));
        sleeping = Number(FieldOf(InstanceOf(asleep), "w"));
    });
    // An item width of 500 gives 490 for the name and description of each row, closed row 1
    // included, and for the checklists that are awake.
    EXPECT_EQ(titles, std::vector<double>(3, 490));
    EXPECT_EQ(descriptions, std::vector<double>(3, 490));
    EXPECT_EQ(checklists, std::vector<double>(2, 490));
    EXPECT_EQ(sleeping, 77);
}

TEST(EditorKeyboard, UserEventSevenLeavesNoRowWidgetSleepingOnesIncluded) {
    std::vector<int> counts;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = MakeEditor(frames);
        // Row 1's widgets asleep, as a row out of view is.
        RunScript(ktl_Script_sc_course_editor_deactivate, InstanceOf(editor), {Num(1)});
        // In GameMaker, code that goes through the instances of an object passes over deactivated
        // ones, so row 1 is the case a plain clean-up would miss.
        UserEvent(editor, 7);
        counts = WidgetCounts();
    });
    EXPECT_EQ(counts, std::vector<int>(5, 0));
}

}  // namespace KeyboardTestLocal
}  // namespace
