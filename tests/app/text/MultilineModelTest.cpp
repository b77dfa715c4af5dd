// The multi-line text field's model: a new field's size and placeholder,
// the height that follows the lines (with `change_h` for one frame, or none
// at draw end), lines kept until `update`, typed text bringing chips'
// placeholders along, the blink, and destruction with exactly its own chips
// and surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/text/MultilineInput.h"

namespace {

using namespace multiline;

TEST(MultilineModel, ANewFieldIsOneLineHighWithThePlaceholder) {
    double h = 0, lh = 0, w = 0, row = 0;
    std::string placeholder;
    size_t lines = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Make(kTextMultiline, 40, 40);
        Steps(1);
        h = Real(field, "h"), w = Real(field, "w"), lh = LineHeight();
        row = Number(Global("event_height_max"));
        placeholder = Str(field, "text_initial");
        lines = Lines(field).size();
    });
    EXPECT_EQ(h, lh);
    EXPECT_EQ(w, 7 * row);
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(placeholder, "Enter text here...");
}

// The height follows the lines at the Draw after the change; `change_h` is
// true in that frame only, and with "draw_end" the second drawing clears it
// in the same frame.
TEST(MultilineModel, TheHeightFollowsTheLines) {
    struct Case {
        const char* name;
        std::string text;
        const char* rule;
        json actions;
        double lines;
        bool changeH;
    };
    const std::vector<Case> cases = {
        {"Return adds a line", "abc", "", Down(kReturn), 2, true},
        {"text that wraps adds lines", "", "", Join({Down(kCommand), Down(kV)}), 3, true},
        {"with draw_end the owner never sees the change", "abc", "draw_end", Down(kReturn), 2, false},
        {"removing lines shrinks it", "a\nb\nc", "", Join({Shortcut(kA), Down(kBackspace)}), 1, true},
        {"never below one line", "a", "", Join({Shortcut(kA), Down(kBackspace)}), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double h = 0, lh = 0, hNext = 0;
        bool changeH = false, changeHNext = true;
        Harness_Run(R"({"clipboard": "abcd abcd abcd"})", [&](const HarnessFrames&) {
            // Narrower than two words of the clipboard: one word a line.
            const ZVRValue field = Multi(40, 40, c.text, true, Width("abcd abcd") - 1);
            Put(field, "draw_rule", c.rule);
            Caret(field, 3, 3);
            Steps(1);
            Act(c.actions);
            h = Real(field, "h"), changeH = Flag(field, "change_h"), lh = LineHeight();
            Steps(1);  // the keys stay down and press nothing more
            hNext = Real(field, "h"), changeHNext = Flag(field, "change_h");
        });
        EXPECT_EQ(h, c.lines * lh);
        EXPECT_EQ(changeH, c.changeH);
        EXPECT_EQ(hNext, h);
        EXPECT_FALSE(changeHNext);
    }
}

// A text the owner sets is laid out only once it sets `update` too.
TEST(MultilineModel, AnOwnersTextWaitsForUpdate) {
    size_t before = 0, kept = 0, after = 0;
    double hKept = 0, hAfter = 0, lh = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Multi(40, 40, "one");
        Steps(1);
        before = Lines(field).size();
        Put(field, "text", "one\ntwo\nthree");
        Steps(1);
        kept = Lines(field).size(), hKept = Real(field, "h");
        PutFlag(field, "update", true);
        Steps(1);
        after = Lines(field).size(), hAfter = Real(field, "h"), lh = LineHeight();
    });
    EXPECT_EQ(before, 1u);
    EXPECT_EQ(kept, 1u);
    EXPECT_EQ(hKept, lh);
    EXPECT_EQ(after, 3u);
    EXPECT_EQ(hAfter, 3 * lh);
}

// A pasted placeholder of an existing chip gets a chip of this field and a
// placeholder of its own.
TEST(MultilineModel, PastedPlaceholdersGetChipsOfTheirOwn) {
    std::string text;
    double chips = 0;
    bool ownChip = false;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue other = Multi(40, 200, Placeholder(1));
        const ZVRValue chip = Chip(Placeholder(1), other);
        Put(chip, "code", "1, 2, 3...");
        const ZVRValue field = Multi(40, 40, "ab", true);
        Caret(field, 1, 1);
        Steps(1);
        Call(g_Func_clipboard_set_text, {Text(Placeholder(1))});
        Act(Shortcut(kV));
        text = Str(field, "text");
        chips = Number(Call(g_Func_instance_number, {Num(kSmartText)}));
        for (int i = 0; i < int(chips); ++i) {
            const ZVRValue c = Call(g_Func_instance_find, {Num(kSmartText), Num(i)});
            if (Get(c, "parent") == Get(field, "id") && Str(c, "title") == Placeholder(2)) ownChip = true;
        }
    });
    EXPECT_EQ(text, "a" + Placeholder(2) + "b");
    EXPECT_EQ(chips, 2);
    EXPECT_TRUE(ownChip);
}

// The caret blinks every `cursor_speed` steps, focused or not.
TEST(MultilineModel, TheCaretBlinks) {
    std::vector<bool> phases;
    double speed = 0, gameSpeed = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Multi(40, 40, "abc");
        speed = Real(field, "cursor_speed");
        gameSpeed = Number(Call(g_Func_game_get_speed, {Num(0)}));
        for (int i = 0; i < 3; ++i) {
            phases.push_back(Flag(field, "cursor"));
            Steps(int(speed));
        }
    });
    EXPECT_EQ(speed, std::floor(gameSpeed / 2));
    EXPECT_EQ(phases, (std::vector<bool>{true, false, true}));
}

// Destroying the field destroys exactly the chips whose parent it is and
// frees its surface; the menu it opened stays.
TEST(MultilineModel, DestroyingTheFieldTakesItsChipsAndSurface) {
    bool surfaceBefore = false, surfaceAfter = true, strangerKept = false;
    double chips = -1, menus = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Multi(40, 40, "a" + Placeholder(1) + Placeholder(2), false, 400);
        Chip(Placeholder(1), field);
        Chip(Placeholder(2), field);
        const ZVRValue stranger = Chip(Placeholder(3));
        Steps(1);
        Click(45, 45, "right");
        const ZVRValue surface = Get(field, "surface");
        surfaceBefore = Truthy(Call(g_Func_surface_exists, {surface}));
        Call(g_Func_instance_destroy, {field});
        Steps(1);
        surfaceAfter = Truthy(Call(g_Func_surface_exists, {surface}));
        chips = Number(Call(g_Func_instance_number, {Num(kSmartText)}));
        strangerKept = Truthy(Call(g_Func_instance_exists, {stranger}));
        menus = Number(Call(g_Func_instance_number, {Num(kContextMenu)}));
    });
    EXPECT_TRUE(surfaceBefore);
    EXPECT_FALSE(surfaceAfter);
    EXPECT_EQ(chips, 1);
    EXPECT_TRUE(strangerKept);
    EXPECT_EQ(menus, 1);
}

}  // namespace
