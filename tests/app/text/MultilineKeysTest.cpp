// The multi-line text field's keys, played through the harness's key input
// on fields whose lines are known (line feeds make the rows): the editing
// keys with and without a selection, the rows Up and Down move between and
// the column they keep, placeholders stepped over and deleted whole, the
// length limit, pasting line ends, the shortcuts and the menu's requests,
// the flags that wait for an acting press, read-only fields, and the debug
// lines of Left and Right.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/text/MultilineInput.h"

namespace {

using namespace multiline;

// Rows "abc " (0), "defgh " (4), "ij" (10); 12 characters.
const std::string kRows = "abc\ndefgh\nij";
// Rows "abcdefg " (0), "ab " (8), "xyz" (11); 14 characters.
const std::string kLongFirst = "abcdefg\nab\nxyz";

json Shifted(const json& keys) { return Join({Down(kShift), keys, Up(kShift)}); }

Prepare Max(double n) { return Sets({{"maximum_characters", Num(n)}}); }
Prepare Column(double n) { return Sets({{"column_ideal", Num(n)}}); }
// A chip of the field whose placeholder is number 1, made once the field has
// laid out its lines (a chip that finds no line to sit on detaches itself,
// and linking again marks the field changed).
Prepare OwnChip() {
    return [](const ZVRValue& field) {
        Steps(1);
        Chip(Placeholder(1), field);
    };
}

TEST(MultilineKeys, EditingKeys) {
    RunKeys({
        {"Backspace at 0 changes nothing but reports a change", kRows, 0, 0, Tap(kBackspace), kRows, 0, 0, true},
        {"Delete at the end changes nothing but reports a change", kRows, 12, 12, Tap(kDelete), kRows, 12, 12, true},
        {"Backspace joins two lines", kRows, 4, 4, Tap(kBackspace), "abcdefgh\nij", 3, 3, true},
        {"Delete removes the selection", kRows, 6, 2, Tap(kDelete), "abfgh\nij", 2, 2, true},
        {"Return replaces the selection with a line feed", "hello", 1, 4, Tap(kReturn), "h\no", 2, 2, true},
        {"Return at the limit changes nothing, the selection stays", "hello", 1, 4, Tap(kReturn), "hello", 1, 4, false,
         Max(5)},
        {"typing replaces the selection, the caret after it", "hello", 4, 1, Type("xy"), "hxyo", 3, 3, true},
        {"typing into a full field over a selection only removes it", "hello", 1, 4, Type("x"), "ho", 1, 1, true,
         Max(5)},
        {"Backspace after a placeholder removes all of it", "a" + Placeholder(1) + "b", 14, 14, Tap(kBackspace), "ab",
         1, 1, true, OwnChip()},
        {"Delete before a placeholder removes all of it", "a" + Placeholder(1) + "b", 1, 1, Tap(kDelete), "ab", 1, 1,
         true, OwnChip()},
        {"an owner's over-long text is cut at the next press", "abcdefgh", 8, 8, Tap(kShift), "abcde", 8, 8, false,
         Max(5)},
    });
}

TEST(MultilineKeys, ArrowsAndRows) {
    RunKeys({
        {"Left collapses a selection to its start", kRows, 7, 2, Tap(kLeft), kRows, 2, 2, false},
        {"Right collapses a selection to its end", kRows, 2, 7, Tap(kRight), kRows, 7, 7, false},
        {"Shift+Left at 0 stays", kRows, 0, 0, Shifted(Tap(kLeft)), kRows, 0, 0, false},
        {"Shift+Right at the end stays", kRows, 12, 12, Shifted(Tap(kRight)), kRows, 12, 12, false},
        {"Right steps over a placeholder", "a" + Placeholder(1) + "b", 1, 1, Tap(kRight), "a" + Placeholder(1) + "b",
         14, 14, false, OwnChip()},
        {"Shift+Left steps over a placeholder", "a" + Placeholder(1) + "b", 14, 14, Shifted(Tap(kLeft)),
         "a" + Placeholder(1) + "b", 14, 1, false, OwnChip()},
        {"Shift pressed while Left is held extends by one more", "hello", 5, 5,
         Join({Down(kLeft), Down(kShift), Up(kShift), Up(kLeft)}), "hello", 4, 3, false},
        {"Up from the first row (of the anchor) goes to 0", kRows, 1, 6, Tap(kUp), kRows, 0, 0, false},
        {"Shift+Up from the first row (of the caret) moves the caret to 0", kRows, 6, 2, Shifted(Tap(kUp)), kRows, 6, 0,
         false},
        {"Shift+Up from the second row keeps the column", kRows, 1, 6, Shifted(Tap(kUp)), kRows, 1, 2, false,
         Column(2)},
        {"Up keeps off the last position of the row above", kRows, 8, 8, Join({Tap(kRight), Tap(kUp)}), kRows, 3, 3,
         false},
        {"Down in the last row goes to its end", kRows, 10, 10, Tap(kDown), kRows, 12, 12, false},
        {"after Right, Down keeps the column", kRows, 1, 1, Join({Tap(kRight), Tap(kDown)}), kRows, 6, 6, false},
        {"Down takes at most the row's length", kRows, 8, 8, Join({Tap(kRight), Tap(kDown)}), kRows, 12, 12, false},
        {"Down stops before the next row's start", kLongFirst, 5, 5, Join({Tap(kRight), Tap(kDown)}), kLongFirst, 10,
         10, false},
        {"Shift+Down may reach the next row's start", kLongFirst, 5, 5, Join({Tap(kRight), Shifted(Tap(kDown))}),
         kLongFirst, 6, 11, false},
        {"after typing, Up keeps the caret's column in its row", kRows, 5, 5, Join({Type("x"), Tap(kUp)}),
         "abc\ndxefgh\nij", 2, 2, true},
    });
}

TEST(MultilineKeys, ClipboardShortcuts) {
    RunKeys({
        {"a paste inserts line feeds for CR LF and lone CR", "", 0, 0, Shortcut(kV), "a\nb\nc", 5, 5, true,
         Clipboard("a\r\nb\rc")},
        {"a paste inserts only what fits", "xy", 2, 2, Shortcut(kV), "xy12", 4, 4, true,
         [](const ZVRValue& f) {
             Put(f, "maximum_characters", 4);
             Call(g_Func_clipboard_set_text, {Text("1234")});
         }},
        {"a paste over a selection", "hello", 1, 4, Shortcut(kV), "hXYo", 3, 3, true, Clipboard("XY")},
        {"Cut without a selection leaves the clipboard", "abc", 1, 1, Shortcut(kX), "abc", 1, 1, false,
         Clipboard("old"), "old"},
        {"Copy without a selection leaves the clipboard", "abc", 1, 1, Shortcut(kC), "abc", 1, 1, false,
         Clipboard("old"), "old"},
        {"Cut takes the selection", "a\nbcd", 4, 1, Shortcut(kX), "ad", 1, 1, true, nullptr, "\nbc"},
        {"Copy takes the selection", "a\nbcd", 1, 4, Shortcut(kC), "a\nbcd", 1, 4, false, nullptr, "\nbc"},
        {"Select All", kRows, 5, 5, Shortcut(kA), kRows, 0, 12, false},
        {"Control+A selects all as well (the desktop's shortcut key)", kRows, 5, 5,
         Join({Down(kControl), Tap(kA), Up(kControl)}), kRows, 0, 12, false},
        {"the right Command key makes no shortcut", "hello", 5, 5,
         Join({Down(kRightCommand), Tap(kA), Up(kRightCommand)}), "hello", 5, 5, false},
    });
}

// The menu's requests: a flag and a performed key press, served once; the
// run ends with `update` set (also for a Backspace at 0).
TEST(MultilineKeys, TheMenuRequestsAndTheTail) {
    struct Case {
        const char* flag;
        const char* want;
        double anchor, caret;
        const char* clipboard;
        bool change;
    } const cases[] = {
        {"select_all", "hello", 0, 5, "XY", false},
        {"copy", "hello", 1, 3, "el", false},
        {"cut", "hlo", 1, 1, "el", true},
        {"paste", "hXYlo", 3, 3, "XY", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        Outcome o;
        bool flagLeft = true, update = false;
        Harness_Run(R"({"clipboard": "XY"})", [&](const HarnessFrames&) {
            const ZVRValue field = Multi(100, 100, "hello", true);
            Caret(field, 1, 3);
            Steps(1);
            PutFlag(field, c.flag, true);
            Call(g_Func_event_perform, {Num(9), Num(1)}, InstanceOf(field));
            o = {Str(field, "text"), TextOf(Call(g_Func_clipboard_get_text, {})), Real(field, "cursor_position_1"),
                 Real(field, "cursor_position_2"), Flag(field, "change")};
            flagLeft = Flag(field, c.flag);
            update = Flag(field, "update");
        });
        EXPECT_EQ(o.text, c.want);
        EXPECT_EQ(o.anchor, c.anchor);
        EXPECT_EQ(o.caret, c.caret);
        EXPECT_EQ(o.clipboard, c.clipboard);
        EXPECT_EQ(o.change, c.change);
        EXPECT_FALSE(flagLeft);
        EXPECT_TRUE(update);
    }
}

// A flag raised while the field is unfocused or behind a message window
// waits; the next press the field acts on carries it out.
TEST(MultilineKeys, AFlagWaitsForTheNextActingPress) {
    for (const char* block : {"unfocused", "question window", "statement window"}) {
        SCOPED_TRACE(block);
        bool waiting = false;
        std::string before, after;
        Harness_Run(R"({"clipboard": ""})", [&](const HarnessFrames&) {
            const ZVRValue field = Multi(100, 100, "hello", true);
            Caret(field, 0, 2);
            Steps(1);
            ZVRValue window;
            const std::string b = block;
            if (b == "unfocused")
                PutFlag(field, "active", false);
            else
                window = Make(b == "question window" ? kQuestionWindow : kStatementWindow, 0, 0, "la_11");
            PutFlag(field, "cut", true);
            Act(Tap(kShift));
            waiting = Flag(field, "cut");
            before = Str(field, "text");
            if (b == "unfocused")
                PutFlag(field, "active", true);
            else
                Call(g_Func_instance_destroy, {window});
            Act(Tap(kShift));
            after = Str(field, "text");
        });
        EXPECT_TRUE(waiting);
        EXPECT_EQ(before, "hello");
        EXPECT_EQ(after, "llo");
    }
}

// A read-only field (focused as a right press focuses it) keeps its text
// and positions under every editing key, paste and cut; Copy and the
// arrows act.
TEST(MultilineKeys, AReadOnlyFieldKeepsItsText) {
    const Prepare readonly = [](const ZVRValue& f) {
        PutFlag(f, "readonly", true);
        Call(g_Func_clipboard_set_text, {Text("XY")});
    };
    RunKeys({
        {"typing", "ab\ncd", 0, 2, Type("z"), "ab\ncd", 0, 2, false, readonly},
        {"Return", "ab\ncd", 0, 2, Tap(kReturn), "ab\ncd", 0, 2, false, readonly},
        {"Command+V", "ab\ncd", 0, 2, Shortcut(kV), "ab\ncd", 0, 2, false, readonly, "XY"},
        {"Command+X", "ab\ncd", 0, 2, Shortcut(kX), "ab\ncd", 0, 2, false, readonly, "XY"},
        {"Backspace", "ab\ncd", 0, 2, Tap(kBackspace), "ab\ncd", 0, 2, false, readonly},
        {"Delete", "ab\ncd", 0, 2, Tap(kDelete), "ab\ncd", 0, 2, false, readonly},
        {"Command+C copies", "ab\ncd", 0, 2, Shortcut(kC), "ab\ncd", 0, 2, false, readonly, "ab"},
        {"Down moves the caret", "ab\ncd", 0, 0, Tap(kDown), "ab\ncd", 3, 3, false, readonly},
        {"Up moves the caret", "ab\ncd", 4, 4, Tap(kUp), "ab\ncd", 0, 0, false, readonly},
    });
    for (const char* flag : {"paste", "cut"}) {
        SCOPED_TRACE(flag);
        std::string text, typed = "?";
        bool change = true, flagLeft = true;
        Harness_Run(R"({"clipboard": "XY"})", [&](const HarnessFrames&) {
            const ZVRValue field = Multi(100, 100, "hello", true);
            PutFlag(field, "readonly", true);
            Caret(field, 1, 3);
            Steps(1);
            PutFlag(field, flag, true);
            Call(g_Func_event_perform, {Num(9), Num(1)}, InstanceOf(field));
            text = Str(field, "text");
            change = Flag(field, "change");
            flagLeft = Flag(field, flag);
            typed = TextOf(BuiltinVariable("keyboard_string"));
        });
        EXPECT_EQ(text, "hello");
        EXPECT_FALSE(change);
        EXPECT_FALSE(flagLeft);
        EXPECT_EQ(typed, "");
    }
}

// Left and Right write the caret's column as a debug line, "A n" and
// "B n", which only a debug run shows.
TEST(MultilineKeys, TheColumnDebugLinesOnlyInDebugRuns) {
    for (const bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "debug" : "release");
        std::vector<std::string> lines;
        Harness_Run(debug ? R"({"debug": true})" : "{}", [&](const HarnessFrames&) {
            const ZVRValue field = Multi(100, 100, kRows, true);
            Caret(field, 6, 6);
            Steps(1);
            apptest::BuiltinSpy trace("show_debug_message", true);
            Act(Join({Tap(kLeft), Tap(kRight), Tap(kRight)}));
            lines = trace.Calls();
        });
        const auto has = [&](const char* line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
        EXPECT_EQ(has("A 1"), debug);
        EXPECT_EQ(has("B 2"), debug);
        EXPECT_EQ(has("B 3"), debug);
    }
}

}  // namespace
