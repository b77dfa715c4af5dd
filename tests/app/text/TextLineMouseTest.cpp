// The single-line text field's mouse, through the harness's pointer input:
// the caret under a press, focus taken and lost, Shift and select-all
// presses, a plain click, dragging past the edges, double clicks, and the
// presses that belong elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/text/TextLineInput.h"

namespace {
namespace TextLineMouseTestLocal {

using namespace textline;

constexpr double kX = 100, kY = 100;
// Steps after which a click is no longer the second of a double click.
constexpr int kPastDoubleClick = 40;

// The field at (100, 100) shows "hello"; the caret lands before the first
// character whose middle lies right of the pointer.
TEST(TextLineMouse, APressPutsTheCaretBeforeTheFirstCharacterWhoseMiddleIsRightOfIt) {
    struct Case {
        std::string what;
        double x;
        double want;
    };
    std::vector<Case> cases;
    std::vector<double> got;
    double empty = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const std::string text = "hello";
        // A character whose middle falls on a whole pixel.
        int k = -1;
        double middle = 0;
        for (int i = 0; i < 5 && k < 0; ++i) {
            const double m = Width(text.substr(0, i)) + Width(text.substr(i, 1)) / 2;
            if (m == std::floor(m)) k = i, middle = m;
        }
        ASSERT_GE(k, 0) << "no character of \"hello\" has its middle on a whole pixel";
        cases = {{"one pixel left of a middle", kX + middle - 1, double(k)},
                 {"on a middle", kX + middle, double(k + 1)},
                 {"left of the text", kX - 0, 0},
                 {"right of the text", kX + Width(text) + 3, 5},
                 {"on the last character's right half", kX + Width(text) - 1, 5}};
        const ZVRValue field = Field(kX, kY, text);
        Steps(1);
        for (const Case& c : cases) {
            Steps(kPastDoubleClick);
            Click(c.x, kY + 5);
            got.push_back(Real(field, "cursor_position_2"));
            EXPECT_EQ(Real(field, "cursor_position_1"), got.back()) << c.what << ": a click selects nothing";
        }
        const ZVRValue blank = Field(kX, 300, "");
        Steps(1);
        Click(kX + 30, 305);
        empty = Real(blank, "cursor_position_2");
    });
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].want) << cases[i].what;
    EXPECT_EQ(empty, 0);
}

struct PressCase {
    const char* name;
    std::function<void(const ZVRValue&)> setup;  // before the field is drawn
    std::function<void()> press;
    bool active;
    double anchor, caret;
};

// A focused field holding "hello world" with the caret at 2 meets a press.
void RunPresses(const std::vector<PressCase>& cases) {
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool active = false;
        double anchor = -1, caret = -1;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue field = Field(kX, kY, "hello world", true);
            Caret(field, 2, 2);
            if (c.setup) c.setup(field);
            Steps(1);
            c.press();
            active = Flag(field, "active");
            anchor = Real(field, "cursor_position_1"), caret = Real(field, "cursor_position_2");
        });
        EXPECT_EQ(active, c.active);
        EXPECT_EQ(anchor, c.anchor);
        EXPECT_EQ(caret, c.caret);
    }
}

// Where "hello world" puts the caret at `p` (the pointer just right of the
// width of its first p characters).
double At(int p) { return kX + Width(std::string("hello world").substr(0, p)) + 1; }

TEST(TextLineMouse, FocusShiftAndSelectAllPresses) {
    const auto click = [](int p) { return [p] { Click(At(p), kY + 5); }; };
    const auto inHost = [](bool overrule) {
        return [overrule](const ZVRValue& field) {
            Put(field, "draw_to_surface", Host(kViewPicker, 600, 600, 100, 50));
            PutFlag(field, "overrule_mouse_in_surface", overrule);
        };
    };
    const auto set = [](const char* name, bool value) {
        return [name, value](const ZVRValue& field) { PutFlag(field, name, value); };
    };
    const auto shiftPress = [](int p) {
        return [p] {
            Act(Join({Down(kShift),
                      json::array({{{"pointer", {At(p), kY + 5}}}, {{"button_down", "left"}}, {{"steps", 1}}}),
                      json::array({{{"button_up", "left"}}, {{"steps", 1}}}), Up(kShift)}));
        };
    };
    RunPresses({
        {"a press elsewhere drops the focus", nullptr, [] { Click(kX, 400); }, false, 0, 0},
        {"a press on the focused field moves the caret", nullptr, click(7), true, 7, 7},
        {"Shift extends from the anchor", nullptr, shiftPress(7), true, 2, 7},
        {"Shift on an unfocused field selects from 0", nullptr,
         [&] {
             Click(kX, 400);  // the anchor goes back to 0 with the focus
             shiftPress(4)();
         },
         true, 0, 4},
        {"select-all on focus: the press position ends the selection", set("select_all_on_active", true),
         [&] {
             Click(kX, 400);
             click(4)();
         },
         true, 0, 4},
        {"select-all: a press on the focused field places the caret", set("select_all_on_active", true), click(4), true,
         4, 4},
        {"drawn into a host away from the pointer: no focus", inHost(false), click(3), false, 0, 0},
        {"drawn into a host away from the pointer, with the overrule: focus", inHost(true), click(3), true, 3, 3},
    });
}

// Presses that belong elsewhere leave an unfocused field as it was.
TEST(TextLineMouse, PressesThatBelongElsewhereChangeNothing) {
    const auto click = [](int p) { return [p] { Click(At(p), kY + 5); }; };
    // Unfocused, and then the rest.
    const auto unfocused = [](std::function<void(const ZVRValue&)> more) {
        return [more](const ZVRValue& field) {
            PutFlag(field, "active", false);
            if (more) more(field);
        };
    };
    // A chip with its editor open: the panel (from y + h on) spans its counters.
    const auto openChip = [](const ZVRValue&) {
        const ZVRValue chip = Chip(Placeholder(1));
        Put(chip, "x", kX), Put(chip, "y", kY - 20), Put(chip, "h", 10);
        Put(chip, "code", Text("<basic,1,n,1>"));
        PutFlag(chip, "dropdown", true);
        Call(g_Func_event_user, {Num(0)}, InstanceOf(chip));
    };
    RunPresses({
        {"on a chip's open drop-down", unfocused(openChip), click(7), false, 2, 2},
        {"while a context menu is open", unfocused([](const ZVRValue&) { CoveringMenu(); }), click(7), false, 2, 2},
        {"on a disabled field", unfocused([](const ZVRValue& f) { PutFlag(f, "disabled", true); }), click(7), false, 2,
         2},
        {"on a read-only field", unfocused([](const ZVRValue& f) { PutFlag(f, "readonly", true); }), click(7), false, 2,
         2},
        {"on any field while a statement window is open",
         unfocused([](const ZVRValue&) { Host(kStatementWindow, 600, 400, 100, 100, 16777215, "la_11"); }), click(7),
         false, 2, 2},
        {"a read-only field in a question window does take it", unfocused([](const ZVRValue& f) {
             PutFlag(f, "readonly", true);
             const ZVRValue window = Host(kQuestionWindow, kX - 10, kY - 10, 300, 100, 16777215, "la_11");
             // A real window centres itself when made and draws over the room: put it back
             // where the field is, and keep its own drawing out of the way.
             SetInstanceVariable(window, "x", Num(kX - 10));
             SetInstanceVariable(window, "y", Num(kY - 10));
             SetInstanceVariable(window, "visible", ZVRValue::Bool(false));
             Put(f, "draw_to_surface", window);
         }),
         click(7), true, 7, 7},
        // A read-only or disabled field that a right press focused lets the
        // focus go to a press elsewhere, so that one field at most holds it.
        {"a focused read-only field, pressed elsewhere", [](const ZVRValue& f) { PutFlag(f, "readonly", true); },
         [] { Click(kX, 400); }, false, 0, 0},
        {"a focused disabled field, pressed elsewhere", [](const ZVRValue& f) { PutFlag(f, "disabled", true); },
         [] { Click(kX, 400); }, false, 0, 0},
    });
}

// Held past the right edge the text moves left until its end meets the
// edge; past the left edge back to 0; never further either way.
TEST(TextLineMouse, DraggingPastAnEdgeScrollsWithinTheText) {
    std::vector<double> right, left;
    double end = 0, narrow = -1, caretAtEnd = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const std::string text = "abcdefghijklmnopqrstuvwxyz";
        const ZVRValue field = Field(kX, kY, text);
        Put(field, "w", 60);
        Steps(1);
        end = 60 - Width(text);
        Act(json::array({{{"pointer", {kX + 10, kY + 5}}},
                         {{"button_down", "left"}},
                         {{"steps", 1}},
                         {{"pointer", {kX + 90, kY + 5}}}}));
        for (int i = 0; i < 400 && (right.empty() || right.back() > end); ++i) {
            Steps(1);
            right.push_back(Real(field, "text_x"));
        }
        Steps(3);
        right.push_back(Real(field, "text_x"));
        caretAtEnd = Real(field, "cursor_position_2");
        Pointer(kX - 30, kY + 5);
        for (int i = 0; i < 400 && (left.empty() || left.back() < 0); ++i) {
            Steps(1);
            left.push_back(Real(field, "text_x"));
        }
        Steps(3);
        left.push_back(Real(field, "text_x"));
        Act(json::array({{{"button_up", "left"}}, {{"steps", 1}}}));

        const ZVRValue short_ = Field(kX, 300, "ab");
        Steps(1);
        Act(json::array({{{"pointer", {kX + 5, 305}}},
                         {{"button_down", "left"}},
                         {{"steps", 1}},
                         {{"pointer", {kX + 300, 305}}},
                         {{"steps", 20}},
                         {{"button_up", "left"}},
                         {{"steps", 1}}}));
        narrow = Real(short_, "text_x");
    });
    ASSERT_LT(end, 0);
    ASSERT_GT(right.size(), 2u);
    for (size_t i = 1; i < right.size(); ++i) {
        EXPECT_LE(right[i], right[i - 1]);
        EXPECT_GE(right[i], end);
    }
    EXPECT_EQ(right.back(), end);
    EXPECT_EQ(caretAtEnd, 26);
    for (size_t i = 1; i < left.size(); ++i) {
        EXPECT_GE(left[i], left[i - 1]);
        EXPECT_LE(left[i], 0);
    }
    EXPECT_EQ(left.back(), 0);
    EXPECT_EQ(narrow, 0);
}

// A double click selects the run of characters between spaces around the
// caret (punctuation included), nothing between two spaces, and all of a
// text without spaces.
TEST(TextLineMouse, ADoubleClickSelectsTheWordAtTheCaret) {
    struct Case {
        const char* text;
        int at;  // the caret the first click leaves
        double anchor, caret;
    } const cases[] = {
        {"say hello, world", 6, 4, 10},
        {"a  b", 2, 2, 2},
        {"unbroken", 3, 0, 8},
        {"end here", 8, 4, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double anchor = -1, caret = -1;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue field = Field(kX, kY, c.text);
            Steps(1);
            const std::string text = c.text;
            const double x = kX + Width(text.substr(0, c.at)) + (c.at < int(text.size()) ? 1 : 3);
            Click(x, kY + 5);
            Click(x, kY + 5);  // within the dispatcher's double-click time
            anchor = Real(field, "cursor_position_1"), caret = Real(field, "cursor_position_2");
        });
        EXPECT_EQ(anchor, c.anchor);
        EXPECT_EQ(caret, c.caret);
    }
}

}  // namespace TextLineMouseTestLocal
}  // namespace
