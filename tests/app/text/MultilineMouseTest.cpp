// The multi-line text field's pointer, played through the harness's pointer
// and buttons: where a press puts the caret on wrapped lines, the presses
// that focus and unfocus fields or belong elsewhere, dragging clamped to
// the lines, double clicks over punctuation and wraps, and the right press
// with its menu.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/text/MultilineInput.h"

namespace {
namespace MultilineMouseTestLocal {

using namespace multiline;

// Left and top edge and width used by the wrapping cases. At 100 pixels kWrapped gives three lines
// or more, which the caret test asserts; cases that need their text on one line pass 400 instead.
constexpr double kX = 40, kY = 40, kW = 100;
// Steps after which a click is no longer the second of a double click.
constexpr int kPastDoubleClick = 40;
// Wraps into several lines at 100 pixels.
const std::string kWrapped = "alpha beta gamma delta epsilon";

using Rows = std::vector<std::vector<std::string>>;
// The menu as a list of rows, each a list of cells; the empty first cell belongs to the row and
// has to match too.
const Rows kEditingRows = {{"", "Cut", "Copy", "Paste", "Select All"}};

// Copies the menu's nested arrays into plain strings while the run is going, so the expectations
// can compare them after Harness_Run has returned.
Rows RowsOf(const ZVRValue& menu) {
    Rows rows;
    const ZVRValue list = Get(menu, "context_menu");
    for (int i = 0; i < Length(list); ++i) {
        std::vector<std::string> row;
        for (int j = 0; j < Length(Element(list, i)); ++j) row.push_back(TextOf(Element(Element(list, i), j)));
        rows.push_back(row);
    }
    return rows;
}

double Menus() { return Number(Call(g_Func_instance_number, {Num(kContextMenu)})); }

// Where a press puts the caret, on a text of several wrapped lines.
TEST(MultilineMouse, APressPlacesTheCaretOnTheWrappedLines) {
    struct Case {
        std::string what;
        double x, y;
        double want;
    };
    // Both vectors live outside the run: the points and wanted positions can only be worked out
    // inside it, from measured widths and lines, while the comparison by index comes afterwards.
    std::vector<Case> cases;
    std::vector<double> got;
    size_t lineCount = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Multi(kX, kY, kWrapped, false, kW);
        // One step draws the field, and its lines exist only from then on; Lines and the height
        // below depend on it.
        Steps(1);
        const auto lines = Lines(field);
        lineCount = lines.size();
        // A failed ASSERT here leaves only the lambda, not the test. The failure is recorded, both
        // vectors stay empty, and the size check after the run still holds.
        ASSERT_GE(lineCount, 3u);
        const double lh = LineHeight(), h = Real(field, "h");
        const auto& [row1, start1] = lines[1];
        const auto& [last, lastStart] = lines.back();
        // The vertical middle of a row, counted from 0: with a line height of 20, row 1 gives 40 +
        // 20 + 10 = 70.
        const auto rowY = [&](size_t i) { return kY + double(i) * lh + lh / 2; };
        // A character of line 1 whose middle falls on a whole pixel.
        int k = -1;
        double middle = 0;
        // The boundary cases need a pointer position exactly on a character's middle. With 10
        // pixels before it, a character 8 wide has its middle at 14 and is taken, while one 7 wide
        // has it at 13.5 and is passed over. The row's last character is left out, so that k + 1
        // is still a position a press can reach in this row.
        for (int i = 0; i + 1 < int(row1.size()) && k < 0; ++i) {
            const double m = Width(row1.substr(0, i)) + Width(row1.substr(i, 1)) / 2;
            if (m == std::floor(m)) k = i, middle = m;
        }
        ASSERT_GE(k, 0) << "no character of line 1 has its middle on a whole pixel";
        // Positions count from the start of the whole text, so a place within a row is added to
        // the row's start. If row 1 starts at 11, a press far right in row 0 wants 10, because 11
        // already belongs to row 1.
        cases = {
            {"one pixel left of a middle", kX + middle - 1, rowY(1), start1 + k},
            {"exactly on a middle: behind that character", kX + middle, rowY(1), start1 + k + 1},
            {"left of the text", kX, rowY(2), lines[2].second},
            {"right of a line that runs on into the next: one before its end", kX + kW, rowY(0), start1 - 1},
            {"right of the last line's end: the text's end", kX + kW, rowY(lines.size() - 1), double(kWrapped.size())},
            {"on the bottom edge, below the last line", kX + Width(last.substr(0, 1)) + 1, kY + h, lastStart + 1},
        };
        for (const Case& c : cases) {
            // Without this wait a click could count as the second of a double click and select a
            // run instead of placing the caret.
            Steps(kPastDoubleClick);
            Click(c.x, c.y);
            got.push_back(Real(field, "cursor_position_2"));
            EXPECT_EQ(Real(field, "cursor_position_1"), got.back()) << c.what << ": a click selects nothing";
        }
    });
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].want) << cases[i].what;
}

// A press inside a chip's placeholder puts the caret at its nearer end.
TEST(MultilineMouse, APressInsideAPlaceholderGoesToItsNearerEnd) {
    const std::string text = "ab" + Placeholder(1) + "cd";  // the placeholder spans 2 to 15
    std::vector<double> got;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Multi(kX, kY, text, false, 400);
        Chip(Placeholder(1), field);
        Steps(1);
        // Position 3 is 1 from the placeholder's start and 12 from its end, so the caret goes to
        // 2; position 12 is 10 from the start and 3 from the end, so it goes to 15.
        for (const int at : {3, 12}) {
            Steps(kPastDoubleClick);
            // One pixel past a position's left edge falls in the left half of the next character,
            // so the press resolves to that position and not to the one after it. The other tests
            // aim their presses the same way.
            Click(kX + Width(text.substr(0, at)) + 1, kY + 5);
            got.push_back(Real(field, "cursor_position_2"));
        }
    });
    EXPECT_EQ(got, (std::vector<double>{2, 15}));
}

// Which field holds the focus after a press, and the presses that change
// nothing.
TEST(MultilineMouse, FocusAndPressesThatBelongElsewhere) {
    struct Case {
        const char* name;
        // Runs after both fields have been drawn once, and may change flags, positions and
        // instances before it presses.
        std::function<void(const ZVRValue& first, const ZVRValue& second)> act;
        bool firstActive;
        double firstAnchor, firstCaret;
        bool secondActive;
        double secondAnchor, secondCaret;
    };
    // The first field holds "abc def" at (40, 40) with 1 to 3 selected, the
    // second "xyz" at (40, 200).
    const auto pressFirst = [](double at) { return kX + Width(std::string("abc def").substr(0, int(at))) + 1; };
    // A field that loses the focus to a press is expected with both positions at 0: in the first
    // case the selection from 1 to 3 is gone once the second field is pressed.
    const std::vector<Case> cases = {
        {"a press in the second field takes the first's focus",
         [&](const ZVRValue&, const ZVRValue&) { Click(kX + Width("xy") + 1, 205); }, false, 0, 0, true, 2, 2},
        {"Shift+press on an unfocused field selects from its anchor",
         [&](const ZVRValue& first, const ZVRValue&) {
             PutFlag(first, "active", false);
             // Puts the anchor at 0, so the Shift press at 5 has to give 0 to 5; with the earlier
             // anchor it would give 1 to 5.
             Caret(first, 0, 0);
             Act(Down(kShift));
             Click(pressFirst(5), kY + 5);
             Act(Up(kShift));
         },
         true, 0, 5, false, 0, 0},
        {"an open chip drop-down over the field swallows the press",
         [&](const ZVRValue&, const ZVRValue&) {
             const ZVRValue chip = Chip(Placeholder(1));
             // The chip's bottom edge lies at 30 + 10 = 40, the field's top, so a drop-down 30
             // high below it covers the press at y 45. A press that got through would replace the
             // selection from 1 to 3.
             Put(chip, "x", kX), Put(chip, "y", kY - 10), Put(chip, "h", 10);
             Put(chip, "w_dropdown", 100), Put(chip, "h_dropdown", 30);
             PutFlag(chip, "dropdown", true);
             Click(pressFirst(5), kY + 5);
         },
         true, 1, 3, false, 0, 0},
        {"a right press on the older field takes the focus from the younger",
         [&](const ZVRValue& first, const ZVRValue& second) {
             // The focus is moved to the second field by hand, with a selection of its own, so the
             // case shows both the focus changing sides and that selection being dropped.
             PutFlag(first, "active", false);
             Caret(first, 0, 0);
             PutFlag(second, "active", true);
             Caret(second, 1, 2);
             Click(pressFirst(2), kY + 5, "right");
         },
         true, 2, 2, false, 0, 0},
        {"a right press on a single-line field takes the focus from a multi-line one",
         [&](const ZVRValue&, const ZVRValue&) {
             Field(kX, 300, "qrs");
             // The new field needs a step of its own before it is pressed, as the other two had
             // theirs before this function ran.
             Steps(1);
             Click(kX + 5, 305, "right");
         },
         false, 0, 0, false, 0, 0},
        {"an open context menu swallows the press",
         [&](const ZVRValue&, const ZVRValue&) {
             CoveringMenu();
             Click(kX + 5, 205);
         },
         true, 1, 3, false, 0, 0},
        {"a message window swallows the press",
         [&](const ZVRValue& first, const ZVRValue&) {
             // With no field focused beforehand, a press that passed the window would show as the
             // second field becoming active.
             PutFlag(first, "active", false);
             Caret(first, 0, 0);
             Make(kStatementWindow, 0, 0, "la_11");
             Click(kX + 5, 205);
         },
         false, 0, 0, false, 0, 0},
        {"a read-only field takes no left press",
         [&](const ZVRValue&, const ZVRValue& second) {
             // The press still ends the first field's focus, as a press outside it does, but the
             // read-only field does not take it, so neither ends up active.
             PutFlag(second, "readonly", true);
             Click(kX + 5, 205);
         },
         false, 0, 0, false, 0, 0},
        {"a read-only field a right press focused lets go at a left press elsewhere",
         [&](const ZVRValue&, const ZVRValue& second) {
             PutFlag(second, "readonly", true);
             Click(kX + Width("x") + 1, 205, "right");
             // The right press opened a menu, and an open menu would swallow the left press that
             // follows, so it has to go first.
             Call(g_Func_instance_destroy, {Num(kContextMenu)});
             Steps(kPastDoubleClick);
             Click(500, 500);
         },
         false, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool a1 = false, a2 = false;
        std::pair<double, double> p1, p2;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue first = Multi(kX, kY, "abc def", true);
            Caret(first, 1, 3);
            const ZVRValue second = Multi(kX, 200, "xyz");
            Steps(1);
            c.act(first, second);
            a1 = Flag(first, "active"), a2 = Flag(second, "active");
            p1 = Positions(first), p2 = Positions(second);
        });
        EXPECT_EQ(a1, c.firstActive);
        EXPECT_EQ(p1, std::make_pair(c.firstAnchor, c.firstCaret));
        EXPECT_EQ(a2, c.secondActive);
        EXPECT_EQ(p2, std::make_pair(c.secondAnchor, c.secondCaret));
    }
}

// While the button stays down after a press on the field, the caret follows
// the pointer anywhere, clamped to the lines and their ends.
TEST(MultilineMouse, ADragFollowsThePointerClampedToTheLines) {
    std::vector<double> carets;
    double anchor = -1, start1 = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Multi(kX, kY, kWrapped, false, kW);
        Steps(1);
        const double lh = LineHeight();
        start1 = Lines(field)[1].second;
        // The button goes down and is not released, unlike in Click, so the pointer moves below
        // count as one drag from position 2.
        Act(json::array({{{"pointer", {kX + Width("al") + 1, kY + 5}}}, {{"button_down", "left"}}, {{"steps", 1}}}));
        carets.push_back(Real(field, "cursor_position_2"));
        // In turn: far below and to the right clamps to the text's end, 30; right of row 0 gives
        // the position before row 1's start; above and to the left gives 0; the left edge of row 1
        // gives that row's start.
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{
                 {600, 400}, {kX + kW + 50, kY + lh / 2}, {0, 0}, {kX + 2, kY + lh + lh / 2}}) {
            Act(json::array({{{"pointer", {x, y}}}, {{"steps", 1}}}));
            carets.push_back(Real(field, "cursor_position_2"));
        }
        // Read after all the moves, so it also shows that dragging moved only the caret and left
        // the anchor at 2.
        anchor = Real(field, "cursor_position_1");
        Act(json::array({{{"button_up", "left"}}, {{"steps", 1}}}));
    });
    EXPECT_EQ(anchor, 2);
    EXPECT_EQ(carets, (std::vector<double>{2, double(kWrapped.size()), start1 - 1, 0, start1}));
}

// A double click selects the run between spaces and line feeds around the
// anchor the press left, dots and commas inside, across a wrap; on a space,
// the word on the side of the half pressed.
TEST(MultilineMouse, ADoubleClickSelectsTheRunBetweenSpacesAndLineFeeds) {
    const std::string words = "one two.three,four five";  // "two.three,four" 4 to 18, "five" 19 to 23
    const std::string wrapped = "x abcdefghijklmnopqrstuvwxyz.abcdefghij y\nz";  // the long run 2 to 39
    struct Case {
        const char* name;
        std::string text;
        double w;
        // A function and not a fixed point, because the place depends on measured widths and, in
        // the wrapped case, on lines that exist only after the first step.
        std::function<std::pair<double, double>(const ZVRValue&)> at;  // the point pressed
        double anchor, caret;
    };
    // The two halves of the space at 18 differ by the anchor the first press leaves: the left half
    // leaves 18, the end of "two.three,four", and selects 4 to 18; the right half leaves 19, the
    // start of "five", and selects 19 to 23.
    const std::vector<Case> cases = {
        {"inside a run with dots and commas", words, 400,
         [&](const ZVRValue&) { return std::make_pair(kX + Width("one two.th") + 1, kY + 5); }, 4, 18},
        {"the left half of a space", words, 400,
         [&](const ZVRValue&) { return std::make_pair(kX + Width("one two.three,four") + 1, kY + 5); }, 4, 18},
        {"the right half of a space", words, 400,
         [&](const ZVRValue&) { return std::make_pair(kX + Width("one two.three,four ") - 1, kY + 5); }, 19, 23},
        {"a run across a wrap", wrapped, kW,
         [&](const ZVRValue& field) {
             // Presses in the middle of row 1, inside the long run, so the selection has to reach
             // back into row 0 and on past the row's end to give 2 to 39.
             return std::make_pair(kX + Width(Lines(field)[1].first.substr(0, 1)) + 1, kY + LineHeight() * 1.5);
         },
         2, 39},
        {"up to a line feed", wrapped, 400,
         [&](const ZVRValue&) {
             // Lands on "y" at 40; the line feed at 41 ends the run, so "z" stays out.
             return std::make_pair(kX + Width("x abcdefghijklmnopqrstuvwxyz.abcdefghij ") + 1, kY + 5);
         },
         40, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double anchor = -1, caret = -1;
        size_t lines = 0;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue field = Multi(kX, kY, c.text, false, c.w);
            Steps(1);
            lines = Lines(field).size();
            const auto [x, y] = c.at(field);
            Click(x, y);
            Click(x, y);  // within the dispatcher's double-click time
            anchor = Real(field, "cursor_position_1"), caret = Real(field, "cursor_position_2");
        });
        // If the narrow case did not wrap, it would pass without testing a run that crosses lines.
        if (c.w == kW) {
            EXPECT_GE(lines, 3u) << "the long run must wrap";
        }
        EXPECT_EQ(anchor, c.anchor);
        EXPECT_EQ(caret, c.caret);
    }
}

// A right press focuses the field, keeps a selection it lands in or moves
// the caret, and opens the menu beside the pointer; a read-only field is
// focused without its caret moving.
TEST(MultilineMouse, ARightPressFocusesAndOpensTheMenu) {
    struct Case {
        const char* name;
        bool readonly, active;
        // The selection runs backwards, from anchor 7 to caret 2. Position 4 lies inside it and
        // must leave both ends as they are, in that order; position 9 lies outside, so both move
        // to 9 unless the field is read-only.
        double pressAt;  // the caret position the press lies on
        double anchor, caret;
    } const cases[] = {
        {"inside the selection keeps it", false, true, 4, 7, 2},
        {"outside it moves the caret", false, true, 9, 9, 9},
        {"a read-only field: focus and menu, the caret unmoved", true, false, 9, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool active = false, parentIsField = false;
        double anchor = -1, caret = -1, menus = -1, menuX = 0;
        Rows rows;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue field = Multi(kX, kY, "hello world", c.active, 400);
            PutFlag(field, "readonly", c.readonly);
            Caret(field, 7, 2);
            Steps(1);
            const double x = kX + Width(std::string("hello world").substr(0, int(c.pressAt))) + 1;
            Click(x, kY + 5, "right");
            active = Flag(field, "active");
            anchor = Real(field, "cursor_position_1"), caret = Real(field, "cursor_position_2");
            menus = Menus();
            const ZVRValue menu = Get(field, "context_menu_id");
            parentIsField = Get(menu, "parent") == Get(field, "id");
            // The offset from the pointer, not the place itself, since the press point depends on
            // the font's widths; the menu is expected one pixel to the right.
            menuX = Real(menu, "x") - x;
            rows = RowsOf(menu);
        });
        EXPECT_TRUE(active);
        EXPECT_EQ(anchor, c.anchor);
        EXPECT_EQ(caret, c.caret);
        EXPECT_EQ(menus, 1);
        EXPECT_TRUE(parentIsField);
        EXPECT_EQ(menuX, 1);
        EXPECT_EQ(rows, kEditingRows);
    }
}

// The same right press in another room, where the menu has more to offer: the editing row gains a
// sixth cell and three more rows follow it.
TEST(MultilineMouse, TheGeneratorPageAddsTheIncrementingTextRows) {
    Rows rows;
    Harness_Run("{}", [&](const HarnessFrames&) {
        Call(g_Func_room_goto, {Num(kRoomCourseEditor)});
        // The room change does not happen within the call. The steps let it finish, so that the
        // view picker can be found and the field is made in the new room.
        Steps(2);
        Put(Call(g_Func_instance_find, {Num(kViewPicker), Num(0)}), "selection", 1);
        const ZVRValue field = Multi(kX, kY, "task");
        Steps(1);
        Click(kX + 5, kY + 5, "right");
        rows = RowsOf(Get(field, "context_menu_id"));
    });
    // Stops the test before rows[0] and rows[3] are read from a shorter list.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"", "Cut", "Copy", "Paste", "Select All", "Add Incrementing Text"}));
    EXPECT_EQ(rows[3][0], "Looping");
}

}  // namespace MultilineMouseTestLocal
}  // namespace
