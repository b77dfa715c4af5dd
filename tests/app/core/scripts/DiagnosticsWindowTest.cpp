// Debug-only messages, the array length test, the window caption and the
// cursor switch.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {
namespace DiagnosticsWindowTestLocal {

using apptest::Builtin;
using apptest::BuiltinSpy;
using apptest::Script;
using tovarin::rt::Array;
using tovarin::rt::Number;
using tovarin::rt::SetGlobal;
using tovarin::rt::Text;
using tovarin::rt::TextOf;

// Runs scripts inside a harness run and checks what reaches the built-ins: messages shown or
// written, cursor shapes set, and the window caption read back. The spies that record calls live
// only inside the run, so their records are copied to variables outside it and checked once the
// run has ended. Array lengths and bit counts are checked inside the run, from the scripts' return
// values. The JSON text handed to the run decides whether the debug messages appear.
ZVRValue N(double v) { return ZVRValue{v}; }

TEST(Diagnostics, ANormalRunShowsAndWritesNothing) {
    // Both start at 99 so that a run whose body never executes fails the checks for 0 instead of
    // passing them.
    size_t shown = 99, written = 99;
    Harness_Run("{}", [&](const HarnessFrames&) {
        BuiltinSpy message("show_message"), debug("show_debug_message");
        Script(ktl_Script_sc_show_message, {Text("hidden")});
        Script(ktl_Script_sc_show_debug_message, {Text("hidden")});
        Script(ktl_Script_sc_show_bits, {Array({N(5)})});
        shown = message.Calls().size();
        written = debug.Calls().size();
    });
    EXPECT_EQ(shown, 0u);
    EXPECT_EQ(written, 0u);
}

TEST(Diagnostics, ADebugRunShowsMessagesAndTheBitsOfADayMask) {
    std::vector<std::string> shown, written;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
        BuiltinSpy message("show_message"), debug("show_debug_message");
        Script(ktl_Script_sc_show_message, {Text("seen")});
        Script(ktl_Script_sc_show_debug_message, {N(42)});
        Script(ktl_Script_sc_show_bits, {Array({N(5)})});
        // Bits are written lowest first, 60 to a word. The first word has bits 1 and 59 set, which
        // gives 01, 57 zeros and a 1; the second adds 60 zeros, so the length is 120.
        Script(ktl_Script_sc_show_bits, {Array({ZVRValue::Int64((int64_t{1} << 59) | 2), N(0)})});
        // A plain number in place of an array still shows a message, with no bits and length 0.
        Script(ktl_Script_sc_show_bits, {N(0)});
        shown = message.Calls();
        written = debug.Calls();
    });
    // One message comes from sc_show_message and one from each of the three sc_show_bits calls;
    // the debug message goes to the other spy.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], "seen");
    EXPECT_EQ(shown[1], "101" + std::string(57, '0') + " (length=60)");
    EXPECT_EQ(shown[2], "01" + std::string(57, '0') + "1" + std::string(60, '0') + " (length=120)");
    EXPECT_EQ(shown[3], " (length=0)");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], "42");
}

TEST(Diagnostics, ArrayLengthAndBitCount) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        // Whatever is not an array has length 0, so the three-letter text gives 0, not 3. A nested
        // empty array counts as one element.
        const struct {
            ZVRValue value;
            double length;
        } cases[] = {
            {N(0), 0}, {Array({}), 0}, {Array({N(1), Text("a"), Array({})}), 3}, {Text("abc"), 0}, {ZVRValue{}, 0}};
        for (const auto& c : cases) EXPECT_EQ(Number(Script(ktl_Script_sc_array_length, {c.value})), c.length);
        EXPECT_EQ(Number(Script(ktl_Script_sc_array_length, {})), 0);
        // Only the low 60 bits of each word are minutes.
        const ZVRValue mask = Array({N(5), ZVRValue::Int64(int64_t(-1)), N(0)});
        // 5 has two bits set, -1 contributes 60 and 0 none, so 62; counting all 64 bits of -1
        // would give 66.
        EXPECT_EQ(Number(Script(ktl_Script_sc_bit_count, {mask})), 62);
    });
}

TEST(WindowCaption, NamesTheSignedInAccountAndItsKind) {
    std::string student, teacher, none;
    Harness_Run("{}", [&](const HarnessFrames&) {
        // Element 1 of the account row is the name in the caption, and the flag in element 2
        // chooses the kind: true for student, false for teacher.
        SetGlobal("accounts", Array({Array({N(0), Text("Ann"), ZVRValue::Bool(true), Text("ann@example.org")})}));
        Script(ktl_Script_sc_window_set_caption);
        student = TextOf(Builtin("window_get_caption"));
        SetGlobal("accounts", Array({Array({N(0), Text("Mr Bo"), ZVRValue::Bool(false), Text("bo@example.org")})}));
        Script(ktl_Script_sc_window_set_caption);
        teacher = TextOf(Builtin("window_get_caption"));
        // The teacher's caption is still up at this point, so the empty text expected below shows
        // that the script clears it.
        SetGlobal("accounts", Array({}));
        Script(ktl_Script_sc_window_set_caption);
        none = TextOf(Builtin("window_get_caption"));
    });
    EXPECT_EQ(student, "The Tovarin - Ann (student account)");
    EXPECT_EQ(teacher, "The Tovarin - Mr Bo (teacher account)");
    EXPECT_EQ(none, "");
}

TEST(WindowCursor, AShapeAlreadyShownIsNotSetAgain) {
    std::vector<std::string> calls;
    double shown = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        BuiltinSpy platform("window_set_cursor", true);
        Script(ktl_Script_sc_window_set_cursor, {N(-4)});
        Script(ktl_Script_sc_window_set_cursor, {N(-4)});
        Script(ktl_Script_sc_window_set_cursor, {N(-21)});
        Script(ktl_Script_sc_window_set_cursor, {N(-21)});
        shown = Number(Builtin("window_get_cursor"));
        calls = platform.Calls();
    });
    // Four calls leave two records, one for each change of shape.
    EXPECT_EQ(calls, (std::vector<std::string>{"-4", "-21"}));
    EXPECT_EQ(shown, -21);
}

}  // namespace DiagnosticsWindowTestLocal
}  // namespace
