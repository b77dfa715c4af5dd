// The numbering entries of the context menu: the smart code each gives its
// chip, and the placeholder put into the owning field at the caret.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/text/TextLineInput.h"

namespace {
namespace NumberingTestLocal {

using namespace textline;

// The two field objects keep their text under different names: this one in "text", kTextLine in
// "text_actual". The placing test picks the variable by object.
constexpr int kTextMultiline = 66;

// Element 0 of a row is the panel's own name and the entries count from 1, so {2, 3} is "a, b,
// c...". A row's index is its menu number: "Basic" is entry 1 of row 1 and names row 2. "Page
// Ranges" names no row, so it is pressed in panel 1 itself.
const std::vector<std::vector<std::string>> kGenerator = {
    {"", "Cut", "Copy", "Paste", "Select All", "Add Incrementing Text"},
    {"Add Incrementing Text", "Basic", "Looping", "Page Ranges"},
    {"Basic", "1, 2, 3...", "A, B, C...", "a, b, c...", "I, II, III...", "i, ii, iii..."},
    {"Looping", "1A, 1B, 2A...", "1a, 1b, 2a...", "1, 1, 2...", "1, 2, 1..."},
};

// The menu over the field with the path to an entry's panel already open.
ZVRValue OpenAt(const ZVRValue& field, std::vector<int> path) {
    const ZVRValue menu = Make(kContextMenu, 101, 101, "la_10");
    Put(menu, "parent", field);
    // The rows are pushed onto the menu's own list, so menu numbers match kGenerator's indices
    // only while that list starts empty.
    const ZVRValue rows = Get(menu, "context_menu");
    for (const auto& r : kGenerator) {
        ZVRValue row = Array({});
        for (size_t i = 0; i < r.size(); ++i) SetElement(row, int(i), Text(r[i]));
        Call(g_Func_array_push, {rows, row});
    }
    // The event runs once the rows are in and before the path is set. No step follows before
    // PressEntry reads the panel sizes, so they have to be there when OpenAt returns.
    Call(g_Func_event_user, {Num(0)}, InstanceOf(menu));
    ZVRValue array = Array({});
    for (size_t i = 0; i < path.size(); ++i) SetElement(array, int(i), Num(path[i]));
    // Both paths get the same array, so the menu holds no difference between the open path and the
    // new one.
    Put(menu, "context_menu_path", array);
    Put(menu, "context_menu_path_new", array);
    return menu;
}

struct Entry {
    int menu, row;
};
// Presses the entry (the release is left to the caller).
void PressEntry(const ZVRValue& menu, Entry e) {
    // The sizes are indexed by menu number, not by depth in the path: for {0, 1, 3} the Looping
    // panel is element 3.
    const ZVRValue r = Element(Get(menu, "context_menu_path_sizes"), e.menu);
    const double eh = Number(Global("event_height_max"));
    const double x = Number(Element(r, 0)) + 10, y = Number(Element(r, 1)) + (e.row - 0.5) * eh;
    Act(json::array({{{"pointer", {x, y}}}, {{"button_down", "left"}}, {{"steps", 1}}}));
}
void Release() { Act(json::array({{{"button_up", "left"}}, {{"steps", 1}}})); }
// The panels from the root down to `menu`: 0 gives {0}, 1 gives {0, 1} and 3 gives {0, 1, 3}.
std::vector<int> PathTo(int menu) {
    return menu == 0 ? std::vector<int>{0} : menu == 1 ? std::vector<int>{0, 1} : std::vector<int>{0, 1, menu};
}

// The chip the menu made, or none.
ZVRValue NewChip(const ZVRValue& menu) { return Get(menu, "smart_text_id"); }

TEST(Numbering, EachPatternGivesItsCodeAndAPlaceholderAtTheCaret) {
    struct Case {
        const char* label;
        Entry entry;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"1, 2, 3...", {2, 1}, "<basic,1,n,1>"},     {"A, B, C...", {2, 2}, "<basic,1,A,1>"},
        {"a, b, c...", {2, 3}, "<basic,1,a,1>"},     {"I, II, III...", {2, 4}, "<basic,1,I,1>"},
        {"i, ii, iii...", {2, 5}, "<basic,1,i,1>"},  {"1A, 1B, 2A...", {3, 1}, "<loop,1,n,A,2>"},
        {"1a, 1b, 2a...", {3, 2}, "<loop,1,n,a,2>"}, {"1, 1, 2...", {3, 3}, "<loop,1,n,repeat,2>"},
        {"1, 2, 1...", {3, 4}, "<loop,1,n,loop,2>"}, {"Page Ranges", {1, 3}, "<range,1,10>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string code, title, text, parentOk;
        // The two widths start out different, so values never filled in cannot pass as equal.
        double anchor = -1, caret = -1, wOriginal = -1, wantW = -2;
        bool active = false, change = false;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue field = Field(100, 300, "", false);
            Steps(1);
            const ZVRValue menu = OpenAt(field, PathTo(c.entry.menu));
            PressEntry(menu, c.entry);
            const ZVRValue chip = NewChip(menu);
            // Everything here is read with the button still down: the press alone makes the chip
            // and fills the field.
            code = Str(chip, "code"), title = Str(chip, "title");
            wOriginal = Real(chip, "w_original");
            wantW = Width(title);
            parentOk = Get(chip, "parent") == field ? "yes" : "no";
            text = Str(field, "text_actual");
            anchor = Real(field, "cursor_position_1"), caret = Real(field, "cursor_position_2");
            active = Flag(field, "active"), change = Flag(field, "change");
            Release();
        });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(title, Placeholder(1));
        EXPECT_EQ(text, Placeholder(1));
        EXPECT_EQ(wOriginal, wantW);
        EXPECT_EQ(parentOk, "yes");
        // The placeholder is 13 characters long and the field was empty, so both ends of the
        // selection land just behind it.
        EXPECT_EQ(anchor, 13);
        EXPECT_EQ(caret, 13);
        EXPECT_TRUE(active);
        EXPECT_TRUE(change);
    }
}

struct PlaceCase {
    const char* name;
    int object;  // the field's object
    std::string text;
    // Positions lie between characters: 2 and 5 in "abcdefgh" select "cde", and the caret ends at
    // 2 + 13 = 15, whichever end was the anchor.
    double anchor, caret;
    int chipsBefore;  // chips made first (numbers 1 up)
    int destroyChip;  // of those, the one destroyed (0: none)
    bool readonly;
    std::string want;  // the field's text afterwards
    // Expected of both cursor positions, so no selection is left.
    double wantCaret;
    bool chipMade;
};

TEST(Numbering, ThePlaceholderReplacesTheSelectionAndCountsTheChips) {
    const std::string ph1 = Placeholder(1), ph2 = Placeholder(2), ph12 = Placeholder(12);
    const std::vector<PlaceCase> cases = {
        {"the selection 3 to 5 is replaced", kTextLine, "abcdefgh", 2, 5, 0, 0, false, "ab" + ph1 + "fgh", 15, true},
        {"a selection made backwards", kTextLine, "abcdefgh", 5, 2, 0, 0, false, "ab" + ph1 + "fgh", 15, true},
        {"with eleven chips the next is 012", kTextLine, "x", 1, 1, 11, 0, false, "x" + ph12, 14, true},
        {"002 of three removed: 003 is held, so the new chip takes 002", kTextLine, "", 0, 0, 3, 2, false, ph2, 13,
         true},
        {"a multi-line field gets it in text", kTextMultiline, "line", 4, 4, 0, 0, false, "line" + ph1, 17, true},
        {"a read-only field gets nothing", kTextLine, "fixed", 2, 2, 0, 0, true, "fixed", 2, false},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        double caret = -1, anchor = -1, chipsAfter = -1, chipsWant = 0;
        bool chipMade = false;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const char* variable = c.object == kTextLine ? "text_actual" : "text";
            const ZVRValue field = Make(c.object, 100, 300);
            Put(field, variable, Text(c.text));
            PutFlag(field, "readonly", c.readonly);
            Caret(field, c.anchor, c.caret);
            std::vector<ZVRValue> chips;
            // These chips only occupy numbers; their placeholders are not put into the field's
            // text, which is why the wanted texts lack them.
            for (int i = 1; i <= c.chipsBefore; ++i) chips.push_back(Chip(Placeholder(i), field));
            if (c.destroyChip) Call(g_Func_instance_destroy, {chips[size_t(c.destroyChip - 1)]});
            Steps(1);
            // Counted after the destruction and before the menu opens: three chips less one, plus
            // the new one, makes 3.
            chipsWant = Number(Call(g_Func_instance_number, {Num(kSmartText)})) + (c.chipMade ? 1 : 0);
            const ZVRValue menu = OpenAt(field, {0, 1, 2});
            PressEntry(menu, {2, 1});
            chipMade = Truthy(Call(g_Func_instance_exists, {NewChip(menu)}));
            chipsAfter = Number(Call(g_Func_instance_number, {Num(kSmartText)}));
            Release();
            // Read after the release, so the text must also survive the end of the menu.
            text = Str(field, variable);
            anchor = Real(field, "cursor_position_1"), caret = Real(field, "cursor_position_2");
        });
        EXPECT_EQ(text, c.want);
        EXPECT_EQ(anchor, c.wantCaret);
        EXPECT_EQ(caret, c.wantCaret);
        EXPECT_EQ(chipMade, c.chipMade);
        EXPECT_EQ(chipsAfter, chipsWant);
    }
}

// The chip's drop-down opens at the release, not during the press; the menu
// ends with it.
TEST(Numbering, TheChipsDropdownOpensAtTheRelease) {
    // Each starts as the opposite of what is expected, so a run that stops early fails.
    bool duringPress = true, afterRelease = false;
    double menusAfter = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Field(100, 300, "", true);
        const ZVRValue menu = OpenAt(field, {0, 1});
        PressEntry(menu, {1, 3});
        const ZVRValue chip = NewChip(menu);
        duringPress = Flag(chip, "dropdown");
        Release();
        afterRelease = Flag(chip, "dropdown");
        menusAfter = Number(Call(g_Func_instance_number, {Num(kContextMenu)}));
    });
    EXPECT_FALSE(duringPress);
    EXPECT_TRUE(afterRelease);
    EXPECT_EQ(menusAfter, 0);
}

}  // namespace NumberingTestLocal
}  // namespace
