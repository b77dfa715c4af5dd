// The scripts a browser host would call, run by name as such a host calls
// them: a whole text and selection for the first focused field of each
// kind, typed text waiting in `keyboard_string` for the next handled press,
// and the clipboard's text, which only a debug run reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/text/MultilineInput.h"

namespace {

using namespace multiline;

void CallByName(const char* script, const json& args) {
    Act(json::array({{{"call", {{"script", script}, {"args", args}}}}}));
}

struct FieldState {
    std::string text;
    double anchor = -1, caret = -1;
    bool change = true, update = true;
};

FieldState StateOf(const ZVRValue& field, const char* variable) {
    return {Str(field, variable), Real(field, "cursor_position_1"), Real(field, "cursor_position_2"),
            Flag(field, "change"), Flag(field, "update")};
}

// Four single-line and four multi-line fields, "old" each; in instance
// order the first of each kind is unfocused, the second a focused read-only
// one, the last two focused.
TEST(TypeCallbacks, TheTextGoesToTheFirstFocusedFieldOfEachKind) {
    for (const bool anyFocused : {true, false}) {
        SCOPED_TRACE(anyFocused ? "focused fields" : "no field focused");
        std::vector<FieldState> lines, multis;
        Harness_Run("{}", [&](const HarnessFrames&) {
            for (int i = 0; i < 4; ++i) {
                Field(40, 40 + 30 * i, "old");
                Multi(300, 40 + 30 * i, "old");
            }
            const auto inOrder = [](int object, int i) { return Call(g_Func_instance_find, {Num(object), Num(i)}); };
            for (int i = 0; i < 4; ++i)
                for (const int object : {kTextLine, kTextMultiline}) {
                    PutFlag(inOrder(object, i), "active", anyFocused && i > 0);
                    PutFlag(inOrder(object, i), "readonly", i == 1);
                }
            Steps(1);
            CallByName("kt_callback_on_type", {"a long new text", 2, 5});
            for (int i = 0; i < 4; ++i) {
                lines.push_back(StateOf(inOrder(kTextLine, i), "text_actual"));
                multis.push_back(StateOf(inOrder(kTextMultiline, i), "text"));
            }
        });
        ASSERT_EQ(lines.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const bool written = anyFocused && i == 2;
            for (const FieldState& s : {lines[size_t(i)], multis[size_t(i)]}) {
                EXPECT_EQ(s.text, written ? "a long new text" : "old");
                EXPECT_EQ(s.anchor, written ? 2 : 0);
                EXPECT_EQ(s.caret, written ? 5 : 0);
                EXPECT_FALSE(s.change);
                EXPECT_FALSE(s.update);
            }
        }
    }
}

// Typed text waits in `keyboard_string`; the next press a focused field
// handles types it. Without a third argument nothing happens.
TEST(TypeCallbacks, TypedTextWaitsForTheNextHandledPress) {
    std::string afterTwo = "?", afterNumber, typed;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Multi(40, 40, "", true);
        Steps(1);
        CallByName("ktcallback_on_type", {"host", "page"});
        afterTwo = TextOf(BuiltinVariable("keyboard_string"));
        CallByName("ktcallback_on_type", {"host", "page", 12});
        afterNumber = TextOf(BuiltinVariable("keyboard_string"));
        Act(Tap(kShift));
        typed = Str(field, "text");
    });
    EXPECT_EQ(afterTwo, "");
    EXPECT_EQ(afterNumber, "12");
    EXPECT_EQ(typed, "12");
}

// The clipboard's text is only reported, in a debug run; no field and not
// the clipboard changes.
TEST(TypeCallbacks, TheClipboardTextIsOnlyReportedInDebugRuns) {
    for (const bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "debug" : "release");
        std::vector<std::string> shown;
        std::string clipboard, text;
        Harness_Run(debug ? R"({"debug": true, "clipboard": "kept"})" : R"({"clipboard": "kept"})",
                    [&](const HarnessFrames&) {
                        const ZVRValue field = Multi(40, 40, "old", true);
                        Steps(1);
                        apptest::BuiltinSpy messages("show_message", true);
                        CallByName("ktcallback_on_clipboard", {"host", "page", "copied"});
                        shown = messages.Calls();
                        clipboard = TextOf(Call(g_Func_clipboard_get_text, {}));
                        Act(Tap(kShift));
                        text = Str(field, "text");
                    });
        EXPECT_EQ(shown, debug ? std::vector<std::string>{"copied"} : std::vector<std::string>{});
        EXPECT_EQ(clipboard, "kept");
        EXPECT_EQ(text, "old");
    }
}

}  // namespace
