// Exceptions: the exception struct of runtime errors, uncaught errors with and
// without a handler (exit status and the framed report), throwing values the
// interpreter cannot catch, the handler setter and the error objects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "tests/runtime/core/objects/ObjectTestSupport.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

// A runtime error raised inside two compiled frames.
ZVKTLException RaiseInFrames(const char* message) {
    // The frames form a list from the innermost outwards, each pointing to its caller, and the
    // start pointer names the innermost.
    SZVStackTrace outer{nullptr, "ktl_Script_outer", 12};
    SZVStackTrace inner{&outer, "ktl_Script_inner", 3};
    SZVStackTrace::s_pStart = &inner;
    try {
        // Passed through "%s", so percent signs in the message are not taken as formatting.
        ZVError("%s", message);
    } catch (const ZVKTLException& e) {
        // The frames are locals of this function. The start pointer has to be cleared on both ways
        // out, or a later error would walk a list that no longer exists.
        SZVStackTrace::s_pStart = nullptr;
        return e;
    }
    SZVStackTrace::s_pStart = nullptr;
    // Reached only if nothing was raised; the callers then fail on this message.
    return ZVKTLException("no error was raised");
}

TEST(ExceptionStruct, RuntimeErrorsCarryTheFiveMembers) {
    const ZVKTLException e = RaiseInFrames("bad thing");
    const RValue& v = e.GetExceptionObject();
    // Fatal, since the object pointer taken next is meaningful only for an exception struct.
    ASSERT_TRUE(ZVIsExceptionStruct(&v));
    ZVObjectBase* obj = v.pObj;
    EXPECT_EQ(std::string(obj->m_className), "ZVKTLException");
    EXPECT_EQ(Text(*obj->FindValue("message")), "bad thing");
    EXPECT_NE(Text(*obj->FindValue("longMessage")).find("bad thing"), std::string::npos);
    // The script member names the innermost frame, not the outermost one.
    EXPECT_EQ(Text(*obj->FindValue("script")), "ktl_Script_inner");
    EXPECT_EQ(KIND_OF(obj->FindValue("line")), KIND_NUMBER);
    const RValue* trace = obj->FindValue("stacktrace");
    ASSERT_EQ(KIND_OF(trace), KIND_ARRAY);
    // The trace runs from the innermost frame outwards, one text for each of the two frames set up
    // by RaiseInFrames.
    ASSERT_EQ(trace->pRefArray->m_length, 2);
    EXPECT_EQ(Text(trace->pRefArray->m_items[0]), "ktl_Script_inner (line 3)");
    EXPECT_EQ(Text(trace->pRefArray->m_items[1]), "ktl_Script_outer (line 12)");
    for (const char* name : {"message", "longMessage", "script", "line", "stacktrace"})
        EXPECT_EQ(obj->FindValue(name)->flags, 0u) << name;
    ZVObjectBase* proto = obj->m_pPrototype;
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->m_kind, OBJECT_KIND_PROTOTYPE);
    EXPECT_EQ(std::string(proto->m_className), "[[ZVKTLException]]");
    EXPECT_EQ(proto->FindValue("toString")->flags, 6u);
    // A copy of the native exception carries the same struct.
    const ZVKTLException copy(v);
    EXPECT_EQ(copy.message(), "bad thing");
    EXPECT_EQ(copy.stackTrace().size(), 2u);
}

// The death tests match their pattern against the child's standard error, so the report has to be
// sent there.
void ToStderr(const char* text) { std::fputs(text, stderr); }

// The program ends with exit() while script objects are alive; in sanitizer
// builds the leak check at exit must not replace the status under test. The
// death test's child is a new process that inherits this environment.
class NoLeakCheckInChild {
public:
    // Adds the option to whatever is already set, joined by a colon: "a=1" becomes
    // "a=1:detect_leaks=0", and an unset variable becomes the option alone.
    NoLeakCheckInChild() {
        const char* old = std::getenv("ASAN_OPTIONS");
        m_had = old != nullptr;
        if (old) m_old = old;
        test_env::Set("ASAN_OPTIONS", (m_old + (m_old.empty() ? "" : ":") + "detect_leaks=0").c_str());
    }
    // Restores the variable for later tests. One that did not exist is removed again rather than
    // left behind empty.
    ~NoLeakCheckInChild() {
        if (m_had)
            test_env::Set("ASAN_OPTIONS", m_old.c_str());
        else
            test_env::Unset("ASAN_OPTIONS");
    }

private:
    // Kept apart from the text, because a variable that is set but empty is not the same as one
    // that is not set.
    bool m_had = false;
    std::string m_old;
};

TEST(UncaughtErrorDeathTest, WithoutAHandlerTheFramedReportShowsAndTheStatusIsOne) {
    // In this style the child runs the test again from its beginning up to the death statement, so
    // it raises its own exception there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Has to exist before the child is started, as the environment is passed on at that moment.
    const NoLeakCheckInChild noLeakCheck;
    const ZVKTLException e = RaiseInFrames("bad thing");
    // The block runs in the child, so the output function set there needs no restoring here. The
    // pattern wants a line of 92 number signs, the message, the same line again and then the trace
    // from the innermost frame outwards.
    EXPECT_EXIT(
        {
            g_pOutputFunc = ToStderr;
            ZVCatchKTLException(e);
        },
        ::testing::ExitedWithCode(1),
        "#{92}\n[^#]*bad thing\n#{92}\nktl_Script_inner \\(line 3\\)\nktl_Script_outer \\(line 12\\)\n");
}

// Writes to standard error only for a single argument that is an exception struct, so the text the
// test looks for also proves how the handler was called.
void HandlerReturningSeven(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Shows what the handler received, then answers the exit status.
    if (argc == 1 && ZVIsExceptionStruct(&args[0]))
        std::fprintf(stderr, "handler got: %s / %s\n", RValueStringText(args[0].pObj->FindValue("message")),
                     RValueStringText(args[0].pObj->FindValue("script")));
    // The fraction is there to show that the status is cut to an integer: 7.9 ends the program
    // with 7, not 8.
    result.val = 7.9;
    result.kind = KIND_NUMBER;
}

TEST(UncaughtErrorDeathTest, TheHandlersResultIsTheExitStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const NoLeakCheckInChild noLeakCheck;
    const ZVKTLException e = RaiseInFrames("handled thing");
    // The handler is installed inside the child only; the handler tests that run in the parent
    // still start without one.
    EXPECT_EXIT(
        {
            RValue handler = Struct(JS_SetupFunction(HandlerReturningSeven, 1, false));
            RValue previous = Kind(KIND_UNDEFINED);
            F_ExceptionUnhandledHandler(previous, nullptr, nullptr, 1, &handler);
            ZVCatchKTLException(e);
        },
        ::testing::ExitedWithCode(7), "handler got: handled thing / ktl_Script_inner");
}

// Answers with text instead of a number; the exit status 9 can then only come from parsing it.
void HandlerReturningText(RValue& result, CInstance*, CInstance*, int, RValue*) { ZVCreateString(&result, "9"); }

// The handler's result is read as any value is made a 32-bit integer: a text
// is parsed.
TEST(UncaughtErrorDeathTest, AHandlersTextResultIsReadAsAnInteger) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const NoLeakCheckInChild noLeakCheck;
    const ZVKTLException e = RaiseInFrames("handled thing");
    EXPECT_EXIT(
        {
            RValue handler = Struct(JS_SetupFunction(HandlerReturningText, 1, false));
            RValue previous = Kind(KIND_UNDEFINED);
            F_ExceptionUnhandledHandler(previous, nullptr, nullptr, 1, &handler);
            ZVCatchKTLException(e);
        },
        ::testing::ExitedWithCode(9), "");
}

TEST(UnhandledHandler, ReturnsThePreviousAndUndefinedRemovesIt) {
    RValue first = Struct(JS_SetupFunction(HandlerReturningSeven, 1, false));
    RValue second = Struct(JS_SetupFunction(HandlerReturningSeven, 1, false));
    // Receives the handler that was installed before each call, which is how the test follows the
    // replacement from none to first, then second.
    RValue result = Kind(KIND_UNDEFINED);
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &first);
    EXPECT_EQ(KIND_OF(&result), KIND_UNDEFINED);
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &second);
    EXPECT_EQ(result.pObj, first.pObj);
    RValue undef = Kind(KIND_UNDEFINED);
    // Undefined is accepted although it is not callable: it removes the handler, and the call
    // still hands back the one it removed.
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &undef);
    EXPECT_EQ(result.pObj, second.pObj);
    EXPECT_FALSE(JS_IsCallable(&g_unhandledException));

    RValue text = Str("not callable");
    EXPECT_EQ(ErrorOf([&] { F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &text); }),
              "argument needs to be callable");
    FREE_RValue(&text);
    RValue plain = Struct(JS_NewStandardObject());
    EXPECT_EQ(ErrorOf([&] { F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &plain); }),
              "argument needs to be callable");
    // A number is taken as a script index, so a bad one gets its own error text instead of the one
    // for values that cannot be called.
    RValue badIndex = Real(-3);
    EXPECT_EQ(ErrorOf([&] { F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &badIndex); }),
              "attempting to call invalid function with script index -3");
}

TEST(Throw, AValueNoInterpretedHandlerCatchesGoesNative) {
    RValue text = Str("oops");
    RValue unused = Kind(KIND_UNDEFINED);
    EXPECT_EQ(ErrorOf([&] { F_JSThrow(unused, nullptr, nullptr, 1, &text); }),
              "Unable to find a handler for exception oops\n");
    // The flag stays set after the native exception has been caught; finishing the catch is what
    // clears it. Each throw in these tests is therefore followed by that call, so the next one
    // starts from a settled state.
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    F_JSFinishCatch(unused, nullptr, nullptr, 0, nullptr);
    EXPECT_FALSE(g_fThrownExceptionUnwinding);
    FREE_RValue(&text);

    // An exception struct travels on as itself.
    const ZVKTLException e = RaiseInFrames("inner error");
    try {
        // Unlike the text above, an exception struct is not wrapped in a message about a missing
        // handler: the same object arrives, with its message unchanged.
        ZVThrow(static_cast<const ZVRValue&>(e.GetExceptionObject()));
        FAIL() << "nothing was thrown";
    } catch (const ZVKTLException& again) {
        EXPECT_EQ(again.GetExceptionObject().pObj, e.GetExceptionObject().pObj);
        EXPECT_EQ(again.message(), "inner error");
    }
    F_JSFinishCatch(unused, nullptr, nullptr, 0, nullptr);
}

TEST(ErrorObjects, NativeErrorsAndThrownReferenceErrors) {
    RValue message = Str("out of range");
    RValue error = Kind(KIND_UNDEFINED);
    F_JSRangeErrorCall(error, nullptr, nullptr, 1, &message);
    // Released before the error object is examined, so the message read below has to be held by
    // the object itself.
    FREE_RValue(&message);
    ASSERT_EQ(KIND_OF(&error), KIND_STRUCT);
    ZVObjectBase* obj = error.pObj;
    // The class name is the general one; only the name member tells a range error from other
    // errors.
    EXPECT_EQ(std::string(obj->m_className), "Error");
    EXPECT_EQ(Text(*obj->FindValue("message")), "out of range");
    EXPECT_EQ(Text(*obj->FindValue("name")), "RangeError");
    const RValue* hidden = obj->InternalReadZVVar(JS_HIDDEN_PROTOTYPE_ID);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->flags, 6u);
    // The hidden prototype's constructor member leads back to this very error object.
    EXPECT_EQ(hidden->pObj->FindValue("constructor")->pObj, obj);

    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and more text may follow the message.
    const std::string thrown = ErrorOf([] { JSThrowReferenceError("lhs of instanceof does not exist"); });
    EXPECT_EQ(
        thrown.rfind("Unable to find a handler for exception ReferenceError: lhs of instanceof does not exist\n", 0),
        0u)
        << thrown;
    RValue unused = Kind(KIND_UNDEFINED);
    // Ends the catch of the reference error, so the unwinding flag does not stay set for whatever
    // runs next.
    F_JSFinishCatch(unused, nullptr, nullptr, 0, nullptr);
}

}  // namespace
