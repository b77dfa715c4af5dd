// The single-line text field's life: its first values, the caret's blink,
// the repeat count's reset on any key release, the caret report of each
// step, and the clean-up of its own chips and surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/text/TextLineInput.h"

namespace {

using namespace textline;

// An unconfigured field is 7 rows wide and one high, shows the placeholder,
// keeps at most 200 characters, and reports nothing until it is edited.
TEST(TextLineLife, AnUnconfiguredFieldHasTheFirstValues) {
    double row = 0, w = 0, h = 0, kept = 0, speed = 0, alarm = 0;
    std::string initial, type;
    bool changedBefore = true, changedAfter = false, active = true;
    Harness_Run(R"({"clipboard": ""})", [&](const HarnessFrames& frames) {
        row = Number(Global("event_height_max"));
        const ZVRValue field = Make(kTextLine, 100, 100);
        alarm = Alarm(InstanceOf(field), 0);
        frames(3);
        w = Real(field, "w"), h = Real(field, "h");
        initial = Str(field, "text_initial"), type = Str(field, "type");
        speed = Real(field, "cursor_speed");
        changedBefore = Flag(field, "change");
        active = Flag(field, "active");
        // 250 characters pasted: the field keeps 200.
        Call(g_Func_clipboard_set_text, {Text(std::string(250, 'x'))});
        PutFlag(field, "active", true);
        Act(Shortcut(kV));
        kept = Number(Builtin("string_length", {Get(field, "text_actual")}));
        changedAfter = Flag(field, "change");
    });
    EXPECT_GT(row, 0);
    EXPECT_EQ(w, 7 * row);
    EXPECT_EQ(h, row);
    EXPECT_EQ(initial, "Enter text here...");
    EXPECT_EQ(type, "all");
    EXPECT_FALSE(active);
    EXPECT_EQ(speed, 30);
    EXPECT_EQ(alarm, 30);
    EXPECT_FALSE(changedBefore);
    EXPECT_EQ(kept, 200);
    EXPECT_TRUE(changedAfter);
}

// At 60 steps a second the caret shows for 30 steps and hides for 30; a
// press that moves the caret shows it and starts the half-period again; a
// press that moves nothing leaves the blink alone.
TEST(TextLineLife, TheCaretBlinksEveryHalfSecondAndAMovingPressRestartsIt) {
    std::vector<int> flips;
    bool shownByMove = false, hiddenAfterShift = true;
    int alarmAfterMove = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Field(100, 100, "hello", true);
        Caret(field, 5, 5);
        bool last = Flag(field, "cursor");
        for (int step = 1; step <= 125; ++step) {
            if (step == 96) {
                // Hidden since step 90; Shift alone moves nothing.
                Act(Tap(kShift));
                hiddenAfterShift = !Flag(field, "cursor");
                step += 2;
            }
            Steps(1);
            const bool now = Flag(field, "cursor");
            if (now != last) flips.push_back(step);
            last = now;
        }
        // Hidden again since step 150.
        Steps(30);
        Act(Down(kLeft));
        shownByMove = Flag(field, "cursor");
        alarmAfterMove = Alarm(InstanceOf(field), 0);
        Act(Up(kLeft));
    });
    ASSERT_GE(flips.size(), 4u);
    for (size_t i = 1; i < flips.size(); ++i) EXPECT_EQ(flips[i] - flips[i - 1], 30) << i;
    EXPECT_TRUE(hiddenAfterShift);
    EXPECT_TRUE(shownByMove);
    // Set to 30 in the press's step and counted down once since.
    EXPECT_GE(alarmAfterMove, 28);
}

// Any release zeroes the repeat count, also that of a key the field never
// saw go down (it was not focused then); holding a key does nothing.
TEST(TextLineLife, AnyKeyReleaseZeroesTheRepeatCount) {
    double afterRelease = -1, whileHeld = -1;
    std::string heldText;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Field(100, 100, "abc", true);
        Caret(field, 3, 3);
        Act(Down(kBackspace));  // counted once, acts once
        Steps(5);               // held: nothing more
        whileHeld = Real(field, "key_timer");
        heldText = Str(field, "text_actual");
        PutFlag(field, "active", false);
        Act(Up(kBackspace));
        Put(field, "key_timer", 7);
        Act(Tap(kX));  // unseen by the unfocused field
        afterRelease = Real(field, "key_timer");
    });
    EXPECT_EQ(whileHeld, 1);
    EXPECT_EQ(heldText, "ab");
    EXPECT_EQ(afterRelease, 0);
}

// A focused field notes a moved caret or anchor in the next step; an
// unfocused one does not. The virtual keyboard's hook is handed the text
// and the selection only in a build that has one.
TEST(TextLineLife, AMovedCaretIsNotedInTheNextStep) {
    std::vector<double> focused, unfocused;
    std::vector<std::string> hookDesktop, hookVirtual;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue a = Field(100, 100, "hello world", true);
        const ZVRValue b = Field(100, 200, "hello world", false);
        Steps(1);
        {
            const apptest::BuiltinSpy hook("extension_stubfunc_string");
            Caret(a, 7, 2);
            Caret(b, 7, 2);
            focused = {Real(a, "cursor_position_1_last"), Real(a, "cursor_position_2_last")};
            Steps(1);
            focused.push_back(Real(a, "cursor_position_1_last"));
            focused.push_back(Real(a, "cursor_position_2_last"));
            unfocused = {Real(b, "cursor_position_1_last"), Real(b, "cursor_position_2_last")};
            hookDesktop = hook.Calls();
            SetGlobal("not_a_virtual_keyboard", ZVRValue::Bool(false));
            Caret(a, 3, 3);
            Steps(1);
            hookVirtual = hook.Calls();
        }
    });
    EXPECT_EQ(focused, (std::vector<double>{0, 0, 7, 2}));
    EXPECT_EQ(unfocused, (std::vector<double>{0, 0}));
    EXPECT_TRUE(hookDesktop.empty());
    EXPECT_EQ(hookVirtual, (std::vector<std::string>{"hello world,3,3,0"}));
}

// Destroying a field destroys its two chips and frees its surface; the chip
// of another field stays; a field that never drew goes cleanly.
TEST(TextLineLife, DestroyingAFieldTakesExactlyItsChipsAndItsSurface) {
    double chipsBefore = 0, chipsAfter = 0, surfaceBefore = 0, surfaceAfter = 1;
    bool otherChipLives = false;
    Harness_Run("{}", [&](const HarnessFrames&) {
        // Each chip's placeholder in its field's text, so that it stays linked.
        const ZVRValue a = Field(100, 100, "one" + Placeholder(1) + Placeholder(2));
        const ZVRValue b = Field(100, 200, "two" + Placeholder(3));
        Chip(Placeholder(1), Me(InstanceOf(a)));
        Chip(Placeholder(2), Me(InstanceOf(a)));
        const ZVRValue kept = Chip(Placeholder(3), Me(InstanceOf(b)));
        Steps(1);
        const ZVRValue surface = Get(a, "surface");
        surfaceBefore = Number(Builtin("surface_exists", {surface}));
        chipsBefore = Number(Call(g_Func_instance_number, {Num(kSmartText)}));
        Call(g_Func_instance_destroy, {a});
        chipsAfter = Number(Call(g_Func_instance_number, {Num(kSmartText)}));
        surfaceAfter = Number(Builtin("surface_exists", {surface}));
        otherChipLives = Truthy(Call(g_Func_instance_exists, {kept}));
        Call(g_Func_instance_destroy, {Make(kTextLine, 10, 10)});  // never drew
    });
    EXPECT_EQ(surfaceBefore, 1);
    EXPECT_EQ(chipsBefore, 3);
    EXPECT_EQ(chipsAfter, 1);
    EXPECT_TRUE(otherChipLives);
    EXPECT_EQ(surfaceAfter, 0);
}

}  // namespace
