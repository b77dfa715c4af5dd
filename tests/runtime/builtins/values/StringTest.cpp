// The `string` formatting routine: a value's text, the string itself, and the
// "{0}" placeholders; the compiled code's two string calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtins/values/StringFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/core/ScriptCallState.h"

namespace {

// Runtime errors raise exceptions here, as in running game code.
class StringTest : public ::testing::Test {
protected:
    void SetUp() override { StartScriptCallState(); }
    void TearDown() override {
        g_pFunction = nullptr;
        StopScriptCallState();
    }
};
using StringFormatting = StringTest;
using CompiledStringCall = StringTest;

// F_StringInternal over the values; the result's text.
std::string Format(std::vector<RValue> args) {
    RValue result = Undef();
    F_StringInternal(result, nullptr, nullptr, int(args.size()), args.data());
    std::string text = KIND_OF(&result) == KIND_STRING ? RValueStringText(&result) : "<" + Text(result) + ">";
    FREE_RValue(&result);
    for (RValue& v : args) FREE_RValue(&v);
    return text;
}

TEST_F(StringFormatting, PlaceholdersTakeTheFurtherValuesTexts) {
    struct Case {
        std::vector<RValue> args;
        const char* text;
    };
    std::vector<Case> cases;
    cases.push_back({{Str("{0} of {1}"), Num(3), Num(7)}, "3 of 7"});
    cases.push_back({{Str("{1}{0}{1}"), Str("a"), Str("b")}, "bab"});
    cases.push_back({{Str("{2} stays"), Num(1), Num(2)}, "{2} stays"});
    // Doubled braces are no escapes here: the placeholder after the first brace is filled.
    cases.push_back({{Str("{{0}}"), Num(7)}, "{7}"});
    cases.push_back({{Str("{ 0} {0"), Num(7)}, "{ 0} {0"});
    cases.push_back({{Str("x={0}"), Num(2.5)}, "x=2.50"});
    cases.push_back({{Str("{0}|{1}"), Undef(), Kind(KIND_INT32, 12)}, "undefined|12"});
    cases.push_back({{Str("{10}{1}"), Num(0), Num(1)}, "{10}1"});
    for (Case& c : cases) {
        const std::string format = RValueStringText(&c.args[0]);
        EXPECT_EQ(Format(c.args), c.text) << format;
    }
}

TEST_F(StringFormatting, OneValueGivesItsTextAndAStringItself) {
    EXPECT_EQ(Format({Num(3)}), "3");
    EXPECT_EQ(Format({Undef()}), "undefined");
    // A first value that is no string ignores the rest.
    EXPECT_EQ(Format({Num(3), Str("{0}")}), "3");
    // A lone string is the same record, doubled braces and all.
    RValue s = Str("{{0}} {0}");
    RValue args[1] = {s};
    RValue result = Undef();
    F_StringInternal(result, nullptr, nullptr, 1, args);
    EXPECT_EQ(result.pRefString, s.pRefString);
    EXPECT_EQ(s.pRefString->m_refCount, 2);
    FREE_RValue(&result);
    FREE_RValue(&s);
}

TEST_F(StringFormatting, ANumbersTextIsItsValueText) {
    // Integers take a shorter way than the other values; both read as the
    // value's text form and make a string record of exactly that length.
    const RValue values[] = {Num(0),
                             Num(-0.0),
                             Num(42),
                             Num(-1000000),
                             Num(2147483648.0),
                             Num(9007199254740992.0),
                             Num(-9223372036854775808.0),
                             Num(9223372036854775808.0),
                             Num(1e21),
                             Num(0.25),
                             Num(-0.001),
                             Num(NAN),
                             Num(-INFINITY),
                             Kind(KIND_INT32, -17),
                             Kind(KIND_INT64, INT64_MIN),
                             Kind(KIND_BOOL)};
    for (const RValue& v : values) {
        const std::string expected = Text(v);
        SCOPED_TRACE(expected);
        RValue result = Str("old");
        RValue args[1] = {v};
        F_StringInternal(result, nullptr, nullptr, 1, args);
        ASSERT_EQ(KIND_OF(&result), uint32_t{KIND_STRING});
        EXPECT_EQ(RValueStringText(&result), expected);
        EXPECT_EQ(result.pRefString->size(), expected.size());
        EXPECT_EQ(result.pRefString->m_refCount, 1);
        EXPECT_EQ(result.flags, 0u);
        FREE_RValue(&result);

        // The compiled code's call gives the same, releases the old result
        // and leaves the argument as it was.
        ZVRValue arg, compiled;
        static_cast<RValue&>(arg) = v;
        ZVCreateString(&compiled, "old");
        RefString* old = compiled.pRefString;
        old->inc();
        ZVRValue* compiledArgs[1] = {&arg};
        ZVKTL_string(nullptr, nullptr, compiled, 1, compiledArgs);
        ASSERT_EQ(KIND_OF(&compiled), uint32_t{KIND_STRING});
        EXPECT_EQ(RValueStringText(&compiled), expected);
        EXPECT_EQ(compiled.pRefString->size(), expected.size());
        EXPECT_EQ(old->m_refCount, 1);
        old->dec();
        EXPECT_EQ(std::memcmp(&arg, &v, sizeof(RValue)), 0);
    }
}

TEST_F(StringFormatting, TheBraceEscapesOfTheStringBuiltIn) {
    EXPECT_EQ(StringExpandPlaceholders("{{0}}", {"7"}, true), "{0}");
    EXPECT_EQ(StringExpandPlaceholders("}}{0}{{", {"x"}, true), "}x{");
    EXPECT_EQ(StringExpandPlaceholders("}}{0}{{", {"x"}, false), "}}x{{");
    EXPECT_EQ(StringExpandPlaceholders("{{0}}", {}, true), "{{0}}") << "no values: the format unchanged";
}

TEST_F(CompiledStringCall, FormatsWithoutBecomingTheCurrentBuiltIn) {
    RFunction caller{"caller_fn", nullptr, -1};
    g_pFunction = &caller;
    ZVRValue format, seven, result;
    ZVCreateString(&format, "{0}!");
    seven.val = 7;
    seven.kind = KIND_NUMBER;
    ZVCreateString(&result, "old result");
    RefString* old = result.pRefString;
    old->inc();
    ZVRValue* args[2] = {&format, &seven};
    ZVKTL_string(nullptr, nullptr, result, 2, args);
    EXPECT_EQ(std::string(RValueStringText(&result)), "7!");
    EXPECT_EQ(old->m_refCount, 1) << "the old result was released";
    old->dec();
    EXPECT_EQ(g_pFunction, &caller);
    EXPECT_EQ(format.pRefString->m_refCount, 1) << "the caller keeps its values";

    // An argument error names the caller's built-in, not the formatting routine.
    ZVRValue null;
    null.kind = KIND_NULL;
    ZVRValue* bad[2] = {&format, &null};
    std::string message;
    try {
        ZVKTL_string(nullptr, nullptr, result, 2, bad);
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "caller_fn argument 2 incorrect type (null) expecting a String (ZVGS)");
    g_pFunction = nullptr;
}

// The result is also the argument (s = string(s)): its old text is read
// before it is given back, and nothing else holds it after.
TEST_F(CompiledStringCall, AResultThatIsAlsoTheArgumentIsReadBeforeItGoes) {
    ZVRValue s;
    ZVCreateString(&s, "{0} and {1}");
    ZVRValue one(1.0);
    ZVRValue* args[2] = {&s, &one};
    ZVKTL_string(nullptr, nullptr, s, 2, args);
    EXPECT_EQ(std::string(RValueStringText(&s)), "1 and {1}");
    ZVRValue* alone[1] = {&s};
    ZVKTL_string(nullptr, nullptr, s, 1, alone);
    EXPECT_EQ(std::string(RValueStringText(&s)), "1 and {1}");
    EXPECT_EQ(s.pRefString->m_refCount, 1);
}

TEST_F(CompiledStringCall, TheTextOfOneValue) {
    ZVRValue s;
    ZVCreateString(&s, "own text");
    EXPECT_EQ(ZVKTL_string(s), s.pRefString->m_thing) << "a string gives its own text";
    ZVRValue n;
    n.val = 12.5;
    n.kind = KIND_NUMBER;
    const char* text = ZVKTL_string(n);
    EXPECT_STREQ(text, "12.50");
    ZVFree(const_cast<char*>(text));
}

}  // namespace
