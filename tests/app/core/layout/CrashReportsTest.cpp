// Uncaught errors leave a report in the save area and end the program with
// the handler's result; guarded blocks only note theirs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/values/Array.h"
#include "tests/app/core/layout/Stubs.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/support/core/TestEnvironment.h"

namespace {
namespace CrashReportsTestLocal {

using apptest::Builtin;
using apptest::BuiltinSpy;
using apptest::BuiltinStub;
using apptest::Script;
using tovarin::rt::Array;
using tovarin::rt::SetGlobal;
using tovarin::rt::Text;
using tovarin::rt::TextOf;

ZVRValue N(double v) { return ZVRValue{v}; }
const std::string kRule(62, '-');

// A stored file's text with the platform's line ends read as "\n".
std::string Lines(const SaveArea& area, const std::string& name) {
    std::string text = area.Read(name), out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// An error record as the runtime makes it for a failing call.
ZVRValue ErrorRecord(const std::string& longMessage) {
    ZVRValue error;
    const char* stack[] = {"ktl_Script_sc_fail (line 3)", "ktl_Object_ob_month_Step_0 (line 12)"};
    ZVBuildExceptionStruct(&error, "boom", longMessage.c_str(), "ktl_Script_sc_fail", 3, stack, 2);
    return error;
}

// Goes to the room, signs Ann in, and fixes the clock at 2026-03-04
// 09:05:07 UTC and the device id for the handler's readings.
struct CrashScene {
    explicit CrashScene(const HarnessFrames& frames, double room) {
        Builtin("room_goto", {N(room)});
        frames(2);
        SetGlobal("accounts", Array({Array({N(0), Text("Ann"), ZVRValue::Bool(true), Text("ann@x.org"), Text("pw")})}));
        clock.Answer(Builtin("date_create_datetime", {N(2026), N(3), N(4), N(9), N(5), N(7)}));
        const ZVRValue info = Builtin("ds_map_create");
        Builtin("ds_map_add", {info, Text("udid"), Text("DEV-1")});
        device.Answer(info);
    }
    BuiltinStub clock{"date_current_datetime", ZVRValue{}};
    BuiltinStub device{"os_get_info", ZVRValue{}};
};

std::string Expected(bool withAccount, const std::string& room, const std::string& longMessage,
                     const std::string& stack) {
    return "Fatal error\nDate Time: 2026/3/4 9:5:7\nVersion: 202641\n" +
           std::string(withAccount ? "Account: ann@x.org\n" : "") + "Room: " + room + "\n\n" + longMessage +
           "\nktl_Script_sc_fail\n" + stack + "\nUDID: DEV-1\n" + kRule + "\n";
}

// The stack line is the built-in `string` of the record's array.
std::string StackText() {
    const ZVRValue stack = Array({Text("ktl_Script_sc_fail (line 3)"), Text("ktl_Object_ob_month_Step_0 (line 12)")});
    return TextOf(Builtin("string", {stack}));
}

TEST(CrashReport, WritesTheReportLineByLineIntoBothFilesAndReturnsZero) {
    SaveArea area;
    std::string stack;
    double status = -1;
    std::vector<std::string> messages;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        CrashScene scene(frames, 6);
        stack = StackText();
        BuiltinSpy message("show_message");
        status = tovarin::rt::Number(Script(ktl_Script_anon_31_sc_error, {ErrorRecord("out of range")}), -1);
        messages = message.Calls();
    });
    const std::string report = Expected(true, "rm_calendar_month", "out of range", stack);
    EXPECT_EQ(Lines(area, "crash.txt"), report);
    EXPECT_EQ(Lines(area, "crash_current.txt"), report);
    EXPECT_EQ(status, 0);
    // A release run shows nothing.
    EXPECT_TRUE(messages.empty());
}

TEST(CrashReport, TheLoginRoomHasNoAccountLine) {
    SaveArea area;
    std::string stack;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        CrashScene scene(frames, 11);
        stack = StackText();
        Script(ktl_Script_anon_31_sc_error, {ErrorRecord("bad")});
    });
    EXPECT_EQ(Lines(area, "crash_current.txt"), Expected(false, "rm_login", "bad", stack));
}

// The second start sends and deletes the first report before its own crash.
TEST(CrashReport, TwoRunsKeepBothInTheLogAndOnlyTheLatestAsCurrent) {
    SaveArea area;
    std::string stack;
    for (const char* text : {"first", "second"}) {
        Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
            CrashScene scene(frames, 6);
            stack = StackText();
            Script(ktl_Script_anon_31_sc_error, {ErrorRecord(text)});
        });
    }
    const std::string first = Expected(true, "rm_calendar_month", "first", stack);
    const std::string second = Expected(true, "rm_calendar_month", "second", stack);
    EXPECT_EQ(Lines(area, "crash.txt"), first + second);
    EXPECT_EQ(Lines(area, "crash_current.txt"), second);
}

// A thrown value that is no error record, or a crash before the defaults
// exist, still gets a report: what is missing reads as its text form.
TEST(CrashReport, AThrownTextAndMissingValuesStillGiveAReport) {
    SaveArea area;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        CrashScene scene(frames, 6);
        SetGlobal("accounts", N(0));
        scene.device.Answer(N(-1));
        Script(ktl_Script_anon_31_sc_error, {Text("thrown text")});
    });
    EXPECT_EQ(Lines(area, "crash_current.txt"),
              "Fatal error\nDate Time: 2026/3/4 9:5:7\nVersion: 202641\n"
              "Room: rm_calendar_month\n\nthrown text\nundefined\nundefined\n"
              "UDID: undefined\n" +
                  kRule + "\n");
}

// The handler is installed before the first room: an uncaught error ends
// the program with the handler's result, after the report is written.
TEST(CrashReportDeathTest, AnUncaughtErrorEndsTheProgramWithTheHandlersResult) {
    // The child must write into this test's save area.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The forked child exits through the OpenGL driver's exit handlers, which
    // wait for the rendering threads the fork did not copy: draw without them.
    test_env::Set("LP_NUM_THREADS", "0");
    SaveArea area;
    bool installed = false;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        installed = JS_IsCallable(&g_unhandledException);
        CrashScene scene(frames, 6);
        EXPECT_EXIT(ZVCatchKTLException(ZVKTLException(ErrorRecord("fatal"))), ::testing::ExitedWithCode(0), "");
    });
    EXPECT_TRUE(installed);
    EXPECT_NE(Lines(area, "crash.txt").find("\nfatal\n"), std::string::npos);
}

TEST(SoftCrash, WritesTheFixedLineInEveryRunAndReturnsNothing) {
    std::vector<std::string> lines;
    ZVRValue result{1.0};
    Harness_Run("{}", [&](const HarnessFrames&) {
        BuiltinSpy debug("show_debug_message");
        result = Script(ktl_Script_sc_error_soft, {ErrorRecord("x")});
        lines = debug.Calls();
    });
    EXPECT_EQ(lines, std::vector<std::string>{"Tovarin encountered a soft crash. We will work on fixing this ASAP."});
    EXPECT_EQ(KIND_OF(&result), KIND_UNDEFINED);
}

}  // namespace CrashReportsTestLocal
}  // namespace
