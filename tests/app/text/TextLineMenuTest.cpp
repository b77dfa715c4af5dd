// The single-line text field's right press: focus, caret and the context
// menu it opens with its rows, through the harness's pointer input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/harness/CourseRoomPage.h"
#include "tests/app/text/TextLineInput.h"

namespace {

using namespace textline;

// Drives a right press through the harness and checks what it leaves behind: focus, anchor and
// caret, the number of open menus and the menu's rows. Each run builds its page inside the
// Harness_Run callback and copies results into plain locals, which are compared after the run
// ends. RowsOf and Menus read the menu side, while RunRightPresses plays one table of presses
// against a field with a fixed selection. The kX here is a coordinate and hides the key constant
// of that name that the other key tests use.
constexpr double kX = 100, kY = 100;

using Rows = std::vector<std::vector<std::string>>;

// Flattens the nested script array into strings while the instance still exists, so a whole menu
// can be compared with one EXPECT_EQ that also catches a missing, extra or reordered entry.
Rows RowsOf(const ZVRValue& menu) {
    Rows rows;
    const ZVRValue all = InstanceVariable(menu, "context_menu");
    for (int r = 0; r < Length(all); ++r) {
        rows.emplace_back();
        const ZVRValue row = Element(all, r);
        for (int i = 0; i < Length(row); ++i) rows.back().push_back(TextOf(Element(row, i)));
    }
    return rows;
}

double Menus() { return Number(Call(g_Func_instance_number, {Num(kContextMenu)})); }

const Rows kEditingRows = {{"", "Cut", "Copy", "Paste", "Select All"}};

// On an unfocused field: focus, the caret at the pointer, and a menu one
// pixel right of and below the pointer with the field as its parent.
TEST(TextLineMenu, ARightPressFocusesTheFieldAndOpensTheMenuBesideThePointer) {
    // The starting values differ from the expected ones, so a step that never ran cannot pass.
    bool active = false;
    double anchor = -1, caret = -1, menuX = 0, menuY = 0, menus = 0;
    bool parentIsField = false, idKept = false;
    Rows rows;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Field(kX, kY, "hello world");
        Steps(1);
        // One pixel past the end of "hello" lies just after the boundary at 5, so the press should
        // resolve to caret position 5.
        const double x = kX + Width("hello") + 1;
        Click(x, kY + 5, "right");
        active = Flag(field, "active");
        anchor = Real(field, "cursor_position_1"), caret = Real(field, "cursor_position_2");
        menus = Menus();
        const ZVRValue menu = Get(field, "context_menu_id");
        idKept = Truthy(Call(g_Func_instance_exists, {menu}));
        menuX = Real(menu, "x") - x, menuY = Real(menu, "y") - (kY + 5);
        parentIsField = Get(menu, "parent") == Me(InstanceOf(field));
        rows = RowsOf(menu);
    });
    EXPECT_TRUE(active);
    EXPECT_EQ(anchor, 5);
    EXPECT_EQ(caret, 5);
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(idKept);
    EXPECT_EQ(menuX, 1);
    EXPECT_EQ(menuY, 1);
    EXPECT_TRUE(parentIsField);
    EXPECT_EQ(rows, kEditingRows);
}

// The incrementing texts only on the generator's page of the course editor.
TEST(TextLineMenu, TheGeneratorPageAddsTheIncrementingTextRows) {
    // The first string of a row names the entry it hangs from, empty for the top level: "Basic" in
    // the second row heads the third. "Page Ranges" has no row of its own.
    const Rows generator = {
        {"", "Cut", "Copy", "Paste", "Select All", "Add Incrementing Text"},
        {"Add Incrementing Text", "Basic", "Looping", "Page Ranges"},
        {"Basic", "1, 2, 3...", "A, B, C...", "a, b, c...", "I, II, III...", "i, ii, iii..."},
        {"Looping", "1A, 1B, 2A...", "1a, 1b, 2a...", "1, 1, 2...", "1, 2, 1..."},
    };
    // Page 0 is the control: same room, same field, but just the plain editing rows.
    for (const double page : {1.0, 0.0}) {
        SCOPED_TRACE(page);
        Rows rows;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            Call(g_Func_room_goto, {Num(kRoomCourseEditor)});
            Steps(2);
            // The room's own first page stands aside: the field below is the test's.
            apptest::TakeDownCoursePage(frames);
            Put(Call(g_Func_instance_find, {Num(kViewPicker), Num(0)}), "selection", page);
            const ZVRValue field = Field(kX, kY, "task");
            Steps(1);
            Click(kX + 5, kY + 5, "right");
            rows = RowsOf(Get(field, "context_menu_id"));
        });
        EXPECT_EQ(rows, page == 1 ? generator : kEditingRows);
    }
}

// A null setup leaves the field focused and selected as built.
struct RightCase {
    const char* name;
    std::function<void(const ZVRValue&)> setup;
    double pressAt;  // the caret position the press lies on, or -1: outside the field
    bool active;
    double anchor, caret;
    double menus;
};

// A focused field holding "hello world" with "llo w" selected (2 to 7).
void RunRightPresses(const std::vector<RightCase>& cases) {
    for (const RightCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool active = false;
        double anchor = -1, caret = -1, menus = -1;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue field = Field(kX, kY, "hello world", true);
            // The anchor is set right of the caret, so an untouched selection reads 7, 2 and not
            // 2, 7.
            Caret(field, 7, 2);
            if (c.setup) c.setup(field);
            Steps(1);
            // A pressAt of 4 presses one pixel past "hell"; a negative one presses at y 400, well
            // below the field at 100.
            const double x = c.pressAt < 0 ? kX : kX + Width(std::string("hello world").substr(0, int(c.pressAt))) + 1;
            Click(x, c.pressAt < 0 ? 400 : kY + 5, "right");
            active = Flag(field, "active");
            anchor = Real(field, "cursor_position_1"), caret = Real(field, "cursor_position_2");
            menus = Menus();
        });
        EXPECT_EQ(active, c.active);
        EXPECT_EQ(anchor, c.anchor);
        EXPECT_EQ(caret, c.caret);
        EXPECT_EQ(menus, c.menus);
    }
}

TEST(TextLineMenu, ARightPressKeepsASelectionItLiesIn) {
    const auto unfocused = [](const char* flag) {
        return [flag](const ZVRValue& field) {
            PutFlag(field, "active", false);
            if (*flag) PutFlag(field, flag, true);
        };
    };
    // Both ends, 2 and 7, count as inside the selection. A press at 9 collapses it to 9, 9, unless
    // the field is read-only or disabled or a menu is already open, where 7, 2 stays. A press
    // outside resets both positions to 0.
    RunRightPresses({
        {"inside the selection", nullptr, 4, true, 7, 2, 1},
        {"on its start", nullptr, 2, true, 7, 2, 1},
        {"on its end", nullptr, 7, true, 7, 2, 1},
        {"outside it", nullptr, 9, true, 9, 9, 1},
        {"on a read-only field: focus and menu, the caret unmoved", unfocused("readonly"), 9, true, 7, 2, 1},
        {"on a disabled field: focus and menu, the caret unmoved", unfocused("disabled"), 9, true, 7, 2, 1},
        {"outside every field: no menu, the focus lost", nullptr, -1, false, 0, 0, 0},
        {"with a menu open: nothing", [](const ZVRValue&) { CoveringMenu(); }, 9, true, 7, 2, 1},
    });
}

}  // namespace
