// The single-line text field's keys, played through the harness's key
// input: the shortcuts and menu commands, typing into the length limit,
// pasting lines, the password field's clipboard, the editing keys with and
// without a selection, keys held together, the command flags that wait for
// a handled press, the message-window gate, read-only fields, placeholders
// stepped over whole, and the scrolling that keeps the caret in view.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/text/TextLineInput.h"

namespace {

using namespace textline;

TEST(TextLineKeys, EditingKeysShortcutsAndTheLengthLimit) {
    const Prepare max3 = Sets({{"maximum_characters", Num(3)}});
    const Prepare password = Sets({{"type", Text("password")}});
    RunTable({
        {"Command+A, then z replaces everything", "hello", 5, 5, Join({Shortcut(kA), Type("z")}), "z", 1, 1, true},
        {"a full field ignores a typed character", "abc", 3, 3, Type("d"), "abc", 3, 3, true, max3},
        {"a typed character replaces the selected one", "abc", 1, 2, Type("d"), "adc", 2, 2, true, max3},
        {"lines pasted join with single spaces", "", 0, 0, Shortcut(kV), "a b c d", 7, 7, true,
         Clipboard("a\r\nb\rc\nd")},
        {"an empty clipboard pastes nothing but reports a change", "ab", 2, 2, Shortcut(kV), "ab", 2, 2, true,
         Clipboard("")},
        {"a password copies asterisks", "abc", 0, 3, Shortcut(kC), "abc", 0, 3, false, password, "***"},
        {"a password cuts the real characters and copies asterisks", "abcd", 1, 4, Shortcut(kX), "a", 1, 1, true,
         password, "***"},
        {"Copy without a selection copies nothing", "abc", 1, 1, Shortcut(kC), "abc", 1, 1, false, Clipboard("old"),
         "old"},
        {"Backspace at 0 changes nothing but reports a change", "abc", 0, 0, Tap(kBackspace), "abc", 0, 0, true},
        {"Delete at the end changes nothing but reports a change", "abc", 3, 3, Tap(kDelete), "abc", 3, 3, true},
        {"Backspace deletes before the caret", "abc", 2, 2, Tap(kBackspace), "ac", 1, 1, true},
        {"Delete deletes after the caret", "abc", 1, 1, Tap(kDelete), "ac", 1, 1, true},
        {"Backspace deletes the selection", "abcdef", 4, 1, Tap(kBackspace), "aef", 1, 1, true},
        {"Left collapses a selection to its left end", "abcdef", 1, 4, Tap(kLeft), "abcdef", 1, 1, false},
        {"Right collapses a selection to its right end", "abcdef", 4, 1, Tap(kRight), "abcdef", 4, 4, false},
        {"Left stops at 0", "ab", 0, 0, Tap(kLeft), "ab", 0, 0, false},
        {"Right stops at the end", "ab", 2, 2, Tap(kRight), "ab", 2, 2, false},
        {"Shift pressed while Left is held extends by one more", "hello", 5, 5,
         Join({Down(kLeft), Down(kShift), Up(kShift), Up(kLeft)}), "hello", 4, 3, false},
        {"Shift+Right extends from the anchor", "hello", 1, 1, Join({Down(kShift), Tap(kRight), Up(kShift)}), "hello",
         1, 2, false},
        {"Backspace and Delete held together: only Backspace", "abcd", 2, 2,
         json::array({{{"key_down", kBackspace}},
                      {{"key_down", kDelete}},
                      {{"steps", 1}},
                      {{"key_up", kDelete}},
                      {{"key_up", kBackspace}},
                      {{"steps", 1}}}),
         "acd", 1, 1, true},
        {"typed text wins over a held Backspace", "abc", 3, 3,
         Join({Down(kBackspace), Tap(KeyOf('x'), "x"), Up(kBackspace)}), "abx", 3, 3, true},
        {"Control+A, then z replaces everything (the desktop's shortcut key)", "hello", 2, 2,
         Join({Down(kControl), Tap(kA), Up(kControl), Type("z")}), "z", 1, 1, true},
        {"Control+X cuts the selection", "hello", 1, 3, Join({Down(kControl), Tap(kX), Up(kControl)}), "hlo", 1, 1,
         true, Clipboard(""), "el"},
        {"the right Command key makes no shortcut", "hello", 5, 5,
         Join({Down(kRightCommand), Tap(kA), Up(kRightCommand)}), "hello", 5, 5, false},
        {"an owner's over-long text is cut at the next press, the caret stays", "abcdefgh", 8, 8, Tap(kShift), "abcde",
         8, 8, false, Sets({{"maximum_characters", Num(5)}})},
    });
}

// The menu's commands arrive as a flag and a performed key press, act as
// their shortcuts, and leave no flag set.
TEST(TextLineKeys, TheMenuCommandsActAsTheirShortcuts) {
    struct Case {
        const char* flag;
        const char* want;
        double anchor, caret;
        const char* clipboard;
    } const cases[] = {
        {"select_all", "hello", 0, 5, "XY"},
        {"copy", "hello", 1, 3, "el"},
        {"cut", "hlo", 1, 1, "el"},
        {"paste", "hXYlo", 3, 3, "XY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        Outcome o;
        bool flagLeft = true;
        Harness_Run(R"({"clipboard": "XY"})", [&](const HarnessFrames&) {
            const ZVRValue field = Field(100, 100, "hello", true);
            Caret(field, 1, 3);
            Steps(1);
            PutFlag(field, c.flag, true);
            Call(g_Func_event_perform, {Num(9), Num(1)}, InstanceOf(field));
            o = {Str(field, "text_actual"), TextOf(Call(g_Func_clipboard_get_text, {})),
                 Real(field, "cursor_position_1"), Real(field, "cursor_position_2"), Flag(field, "change")};
            flagLeft = Flag(field, c.flag);
        });
        EXPECT_EQ(o.text, c.want);
        EXPECT_EQ(o.anchor, c.anchor);
        EXPECT_EQ(o.caret, c.caret);
        EXPECT_EQ(o.clipboard, c.clipboard);
        EXPECT_FALSE(flagLeft);
    }
}

// A flag raised while the field is unfocused, disabled or behind a window
// waits; the next press the field handles carries it out.
TEST(TextLineKeys, AFlagWaitsForTheNextHandledPress) {
    struct Case {
        const char* name;
        const char* block;  // the field's flag that blocks, or "window"
    } const cases[] = {{"unfocused", "active"}, {"disabled", "disabled"}, {"behind a statement window", "window"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool waiting = false, doneAfter = false;
        std::string textWhileBlocked, textAfter;
        Harness_Run(R"({"clipboard": ""})", [&](const HarnessFrames&) {
            const ZVRValue field = Field(100, 100, "hello", true);
            Caret(field, 0, 2);
            Steps(1);
            ZVRValue window;
            if (std::string(c.block) == "window")
                window = Make(kStatementWindow, 0, 0, "la_11");
            else
                PutFlag(field, c.block, std::string(c.block) != "active");
            PutFlag(field, "cut", true);
            Act(Tap(kShift));
            waiting = Flag(field, "cut");
            textWhileBlocked = Str(field, "text_actual");
            if (std::string(c.block) == "window")
                Call(g_Func_instance_destroy, {window});
            else
                PutFlag(field, c.block, std::string(c.block) == "active");
            Act(Tap(kShift));
            doneAfter = !Flag(field, "cut");
            textAfter = Str(field, "text_actual");
        });
        EXPECT_TRUE(waiting);
        EXPECT_EQ(textWhileBlocked, "hello");
        EXPECT_TRUE(doneAfter);
        EXPECT_EQ(textAfter, "llo");
    }
}

// With a question window open only the field drawn into it takes keys.
TEST(TextLineKeys, WithAQuestionWindowOpenOnlyItsFieldTakesKeys) {
    std::string outside, inside;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue window = Host(kQuestionWindow, 300, 300, 200, 100, 16777215, "la_11");
        const ZVRValue a = Field(100, 100, "", true);
        const ZVRValue b = Field(320, 320, "", true);
        Put(b, "draw_to_surface", window);
        Act(Type("x"));
        outside = Str(a, "text_actual"), inside = Str(b, "text_actual");
    });
    EXPECT_EQ(outside, "");
    EXPECT_EQ(inside, "x");
}

// A read-only field focused by a right press keeps its text: keys, paste
// and cut, from the keyboard or the menu, change neither the text, the
// positions nor `change`; copying, selecting all and the arrows act.
TEST(TextLineKeys, AReadOnlyFieldFocusedByARightPressKeepsItsText) {
    struct Case {
        const char* name;
        std::function<void(const ZVRValue&)> act;
        double wantAnchor, wantCaret;
        const char* clipboard;
    };
    const auto keys = [](json actions) { return [actions](const ZVRValue&) { Act(actions); }; };
    const auto menu = [](const char* flag) {
        return [flag](const ZVRValue& field) {
            PutFlag(field, flag, true);
            Call(g_Func_event_perform, {Num(9), Num(1)}, InstanceOf(field));
        };
    };
    const std::vector<Case> cases = {
        {"typing", keys(Type("zz")), 1, 3, "clip"},       {"Command+V", keys(Shortcut(kV)), 1, 3, "clip"},
        {"Command+X", keys(Shortcut(kX)), 1, 3, "clip"},  {"Backspace", keys(Tap(kBackspace)), 1, 3, "clip"},
        {"Delete", keys(Tap(kDelete)), 1, 3, "clip"},     {"the menu's Paste", menu("paste"), 1, 3, "clip"},
        {"the menu's Cut", menu("cut"), 1, 3, "clip"},    {"Command+C copies", keys(Shortcut(kC)), 1, 3, "eg"},
        {"Select All", keys(Shortcut(kA)), 0, 6, "clip"}, {"Left", keys(Tap(kLeft)), 1, 1, "clip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o;
        bool focused = false, flagsClear = false;
        std::string typed = "?";
        Harness_Run(R"({"clipboard": "clip"})", [&](const HarnessFrames&) {
            const ZVRValue field = Field(100, 100, "region", false);
            PutFlag(field, "readonly", true);
            Steps(1);
            Click(110, 105, "right");
            focused = Flag(field, "active");
            Call(g_Func_instance_destroy, {Num(kContextMenu)});
            Caret(field, 1, 3);
            c.act(field);
            o = {Str(field, "text_actual"), TextOf(Call(g_Func_clipboard_get_text, {})),
                 Real(field, "cursor_position_1"), Real(field, "cursor_position_2"), Flag(field, "change")};
            flagsClear =
                !Flag(field, "cut") && !Flag(field, "paste") && !Flag(field, "copy") && !Flag(field, "select_all");
            typed = TextOf(BuiltinVariable("keyboard_string"));
        });
        EXPECT_TRUE(focused);
        EXPECT_EQ(o.text, "region");
        EXPECT_FALSE(o.change);
        EXPECT_EQ(o.anchor, c.wantAnchor);
        EXPECT_EQ(o.caret, c.wantCaret);
        EXPECT_EQ(o.clipboard, c.clipboard);
        EXPECT_TRUE(flagsClear);
        EXPECT_EQ(typed, "");
    }
}

// A placeholder goes and is passed as a whole; a code typed by hand is text.
TEST(TextLineKeys, PlaceholdersAreDeletedAndSteppedOverWhole) {
    const std::string p = Placeholder(1);
    const std::string text = "ab" + p + "cd";  // the placeholder covers 2 to 14
    // A chip detached by an earlier case would link itself to this field: none is left.
    const Prepare chip = [p](const ZVRValue& field) {
        Call(g_Func_instance_destroy, {Num(kSmartText)});
        Chip(p, Me(InstanceOf(field)));
    };
    RunTable({
        {"Backspace right after it", text, 15, 15, Tap(kBackspace), "abcd", 2, 2, true, chip},
        {"Delete right before it", text, 2, 2, Tap(kDelete), "abcd", 2, 2, true, chip},
        {"Left jumps it", text, 15, 15, Tap(kLeft), text, 2, 2, false, chip},
        {"Right jumps it", text, 2, 2, Tap(kRight), text, 15, 15, false, chip},
        {"Shift+Left selects it whole", text, 15, 15, Join({Down(kShift), Tap(kLeft), Up(kShift)}), text, 15, 2, false,
         chip},
        {"Shift+Right selects it whole", text, 2, 2, Join({Down(kShift), Tap(kRight), Up(kShift)}), text, 2, 15, false,
         chip},
        {"Backspace next to it, not after it, takes one character", text, 16, 16, Tap(kBackspace), "ab" + p + "d", 15,
         15, true, chip},
        {"a code typed by hand stays text", "", 0, 0, Type("<basic,1,n,1>"), "<basic,1,n,1>", 13, 13, true},
    });
}

// Typing past the right edge puts the caret at the edge, measured on the
// text as last drawn; a caret moved left of the view makes the character
// before it the first one shown; Backspace and Cut move the text right by
// what they removed, never past 0; Delete of a selection leaves the view.
TEST(TextLineKeys, TheViewFollowsTheCaret) {
    double typedX = 1, typedWant = 0, backspaceX = 1, backspaceWant = 0, zeroX = -1, cutX = 1, cutWant = 0, deleteX = 0,
           leftX = 1, leftWant = 0, bigX = 1, bigWant = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const std::string text = "abcdefghijklmnop";
        const ZVRValue field = Field(100, 100, "", true);
        Put(field, "w", 60);
        Steps(1);
        Act(Type(text));
        typedX = Real(field, "text_x");
        typedWant = 60 - Width(text.substr(0, text.size() - 1));
        // One field at a time holds the focus: a handled key is cleared for the rest of its step.
        Call(g_Func_instance_destroy, {field});

        // Measured in the field's own font.
        const ZVRValue big = Field(100, 100, "", true);
        const ZVRValue font = Call(g_Func_asset_get_index, {Text("fnt_18")});
        Put(big, "w", 60), Put(big, "font", font);
        Steps(1);
        Act(Type("abcdefghij"));
        Call(g_Func_draw_set_font, {font});
        bigWant = 60 - Number(Call(g_Func_string_width, {Text("abcdefghi")}));
        bigX = Real(big, "text_x");
        Call(g_Func_instance_destroy, {big});

        const ZVRValue left = Field(100, 150, "abcdefghij", true);
        Put(left, "w", 60);
        Caret(left, 4, 4);
        Put(left, "text_x", -60);
        Steps(1);
        Act(Tap(kLeft));
        leftX = Real(left, "text_x");
        leftWant = -Width("ab");
        Call(g_Func_instance_destroy, {left});

        const ZVRValue wide = Field(100, 200, "aWWbb", true);
        Put(wide, "w", 400);
        Caret(wide, 3, 3);
        Put(wide, "text_x", -20);
        Steps(1);
        Act(Tap(kBackspace));
        backspaceX = Real(wide, "text_x");
        backspaceWant = std::min(-20 + Width("W"), 0.0);
        Act(Tap(kBackspace));
        zeroX = Real(wide, "text_x");
        Call(g_Func_instance_destroy, {wide});

        const ZVRValue cut = Field(100, 300, "abcdefghWWWmnop", true);
        Put(cut, "w", 400);
        Caret(cut, 11, 8);
        Put(cut, "text_x", -60);
        Steps(1);
        Act(Shortcut(kX));
        cutX = Real(cut, "text_x");
        cutWant = -60 + Width("WWW");
        Call(g_Func_instance_destroy, {cut});

        const ZVRValue del = Field(100, 400, "abcdefgh", true);
        Put(del, "w", 400);
        Caret(del, 5, 2);
        Put(del, "text_x", -5);
        Steps(1);
        Act(Tap(kDelete));
        deleteX = Real(del, "text_x");
    });
    EXPECT_LT(typedWant, 0);
    EXPECT_EQ(typedX, typedWant);
    EXPECT_LT(backspaceWant, 0);
    EXPECT_EQ(backspaceX, backspaceWant);
    EXPECT_EQ(zeroX, 0);
    EXPECT_LT(cutWant, 0);
    EXPECT_EQ(cutX, cutWant);
    EXPECT_EQ(deleteX, -5);
    EXPECT_LT(leftWant, 0);
    EXPECT_EQ(leftX, leftWant);
    EXPECT_LT(bigWant, 0);
    EXPECT_EQ(bigX, bigWant);
}

// In the browser build a held key acts at its first counted press, then
// from the 22nd on at every second one; on the desktop at every press.
TEST(TextLineKeys, TheBrowserRepeatGateLetsPresses1_22_24_26Through) {
    for (const bool browser : {true, false}) {
        SCOPED_TRACE(browser ? "browser" : "desktop");
        std::vector<int> acted;
        Harness_Run("{}", [&](const HarnessFrames&) {
            SetGlobal("not_a_browser", browser ? Num(0) : Num(1));
            const ZVRValue field = Field(100, 100, std::string(40, 'a'), true);
            Caret(field, 40, 40);
            Steps(1);
            Act(Down(kLeft));
            double last = Real(field, "cursor_position_2");
            if (last == 39) acted.push_back(1);
            // 25 more keys go down (none released) while Left stays held.
            for (int press = 2; press <= 26; ++press) {
                Act(Down(111 + press));
                const double now = Real(field, "cursor_position_2");
                if (now != last) acted.push_back(press);
                last = now;
            }
        });
        if (browser) {
            EXPECT_EQ(acted, (std::vector<int>{1, 22, 24, 26}));
        } else {
            EXPECT_EQ(acted.size(), 26u);
        }
    }
}

}  // namespace
