// Runtime errors, warnings, the error report, the error form and code-text errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/code/DebugLines.h"
#include "runtime/core/code/VMBuffer.h"
#include "runtime/core/code/VMExec.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/world/Event.h"
#include "runtime/world/Object.h"

namespace {

// Collects the text sent through g_pOutputFunc. It only grows, so a test that checks a second
// message clears it in between.
std::string g_captured;
void Capture(const char* text) { g_captured += text; }

std::vector<std::string> g_asserts;
int RecordAssert(const char* expression, const char*, int) {
    g_asserts.push_back(expression);
    return 0;  // go on
}

// Gives each test a known error state: this thread marked as main, output caught in g_captured, no
// error window and no stack frames. Code_Variable_Reset leaves the state of a program that has not
// loaded yet, so a test that expects ZVError to throw calls Code_Variable_Init first.
class Errors : public testing::Test {
protected:
    void SetUp() override {
        SetMainThread();
        Error_Reset();
        Code_Variable_Reset();
        g_captured.clear();
        g_pOutputFunc = Capture;
        g_fInhibitDefaultOutput = true;
        g_fNoErrorWindow = true;
        g_ppZVStackTrace = nullptr;
        SZVStackTrace::s_pStart = nullptr;
        // These values produce the header "ERROR in action number 1, of Create Event for object"
        // with an empty object name: the action index is printed plus one, and object -1 has no
        // name to show.
        Current_Event_Type = 0;
        Current_Event_Number = 0;
        Current_Object = -1;
        Current_Action_Index = 0;
    }
    void TearDown() override {
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
        g_fNoErrorWindow = false;
        // The trace frames are locals of the test bodies, so the list head must not keep pointing
        // at one after its test has returned.
        SZVStackTrace::s_pStart = nullptr;
        Error_Reset();
        Code_Variable_Reset();
        Object_Init();
    }
};

}  // namespace

TEST_F(Errors, FormTextBreaksLinesAndExpandsTabs) {
    // The caller owns the returned text and gives it back with MemoryManager::Free. The form opens
    // with a line of 43 underscores, line breaks become CR LF and a tab becomes seven spaces.
    char* form = BuildErrorFormText("a\r\nb\tc");
    EXPECT_EQ(std::string(form), "\r\n" + std::string(43, '_') + "\r\n" + "a\r\n" + "b       c");
    MemoryManager::Free(form);
    form = BuildErrorFormText("x\n\ny\rz");  // a pair is one break; a lone CR is one too
    EXPECT_EQ(std::string(form), "\r\n" + std::string(43, '_') + "\r\n" + "x\r\ny\r\nz");
    MemoryManager::Free(form);
}

TEST_F(Errors, FormTextOfManyTabsIsComplete) {
    const std::string tabs(400, '\t');
    char* form = BuildErrorFormText(tabs.c_str());
    // 400 tabs grow to 2800 spaces, and the rule with its two line breaks adds 47, so 2847
    // characters must fit without being cut.
    EXPECT_EQ(std::strlen(form), 2 + 43 + 2 + 400 * 7u);
    MemoryManager::Free(form);
}

TEST_F(Errors, ShowFormBeforeStartUpOnlyLogs) {
    // Puts back the state before start-up, when no form exists. ErrorForm stays null afterwards,
    // which is why the next test creates one if it needs to.
    delete ErrorForm;
    ErrorForm = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ShowForm("early", true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // no window yet
    EXPECT_NE(g_captured.find("early"), std::string::npos);
}

TEST_F(Errors, ShowFormKeepsTheFormAndEndsTheProgram) {
    if (!ErrorForm) ErrorForm = new Code_Error();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ShowForm("boom", true));
    // The capture ends before the first ASSERT, since an early return would otherwise leave stderr
    // redirected for later tests.
    const std::string shown = testing::internal::GetCapturedStderr();
    ASSERT_NE(ErrorForm, nullptr);
    EXPECT_NE(std::string(ErrorForm->m_pText).find("boom"), std::string::npos);
    EXPECT_TRUE(ErrorForm->m_flag);
    EXPECT_NE(shown.find("boom"), std::string::npos);
}

TEST_F(Errors, WarningNamesTheInnermostFrameAndTheNextLine) {
    SZVStackTrace outer{nullptr, "sc_outer", 3};
    SZVStackTrace inner{&outer, "sc_x", 12};
    SZVStackTrace::s_pStart = &inner;
    ZVWarning("msg %d", 7);
    // A warning prints the frame's line plus one, so 12 becomes 13. The stack trace of an
    // exception prints the line unchanged.
    EXPECT_EQ(g_captured, "Warning! - sc_x(13) : msg 7\n");
    g_captured.clear();
    SZVStackTrace::s_pStart = nullptr;
    ZVWarning("%s", "plain");
    EXPECT_EQ(g_captured, "Warning! - <unknown>(0) : plain\n");
}

// A compiled loop whose accumulator turns into a string part way: the
// operator's error is raised at the statement that met it, with its line in
// the report, and the frame's values are released on the way out (the
// shared string's count comes back; the counter stopped where it was).
// var s = 0; for (var i = 0; i < 6; i++) { s += i * 2; if (i == 2) s = text; }
TEST_F(Errors, ATypeErrorInALoopIsRaisedAtItsLineWithTheFrameReleased) {
    Code_Variable_Init(0, 4, 0);
    Object_Add(new CObjectKT(3, "ob_login"));
    Current_Object = 3;
    ZVRValue text;
    ZVCreateString(&text, "words");
    SZVStackTrace frame{nullptr, "ktl_Script_sc_loop", 0};
    SZVStackTrace::s_pStart = &frame;
    // Records the last counter value the body saw; -1 would mean the loop never ran.
    double reached = -1;
    const auto loop = [&] {
        frame.line = 1;
        ZVRValue s(0.0);
        ZVRValue held = text;
        for (ZVRValue i(0.0); i < 6; ++i) {
            reached = REAL_RValue(&i);
            frame.line = 3;
            s += i * 2;
            frame.line = 4;
            if (i == 2.0) s = held;
        }
    };
    try {
        loop();
        FAIL() << "the loop ran to its end";
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.message(), "unable to add a number to string");
        ASSERT_FALSE(e.stackTrace().empty());
        EXPECT_EQ(e.stackTrace()[0], "ktl_Script_sc_loop (line 3)");
    }
    EXPECT_EQ(reached, 3.0);
    // Unwinding has destroyed held and s, which shared the string, so text is its only owner
    // again.
    EXPECT_EQ(text.pRefString->m_refCount, 1);
    SZVStackTrace::s_pStart = nullptr;
}

TEST_F(Errors, SuppressedErrorOnlyNotesIt) {
    g_fSuppressErrors = 1;
    Code_Variable_Init(0, 4, 0);
    // With errors suppressed the call returns normally and leaves one trace, Code_Error_Occured;
    // nothing is thrown, displayed or logged.
    EXPECT_NO_THROW(ZVError("nothing %s", "shown"));
    EXPECT_EQ(Code_Error_Occured, 1);
    EXPECT_EQ(Display_Error_Occurred, 0);
    EXPECT_TRUE(g_captured.empty());
}

TEST_F(Errors, ErrorInRunningCodeRaisesAnExceptionWithTheReport) {
    Code_Variable_Init(0, 4, 0);
    Object_Add(new CObjectKT(3, "ob_login"));
    Current_Object = 3;
    Current_Event_Type = 0;
    // A line of -1 means no line is known, and the trace then gives the name without the "(line
    // n)" part.
    SZVStackTrace caller{nullptr, "ktl_Script_sc_caller", -1};
    SZVStackTrace inner{&caller, "ktl_Script_sc_x", 41};
    SZVStackTrace::s_pStart = &inner;
    try {
        ZVError("bad value %d", 5);
        FAIL() << "ZVError returned";
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.message(), "bad value 5");
        EXPECT_EQ(e.longMessage(), "ERROR in action number 1\nof Create Event for object ob_login:\nbad value 5");
        EXPECT_EQ(e.script(), "ktl_Script_sc_x");
        ASSERT_EQ(e.stackTrace().size(), 2u);
        EXPECT_EQ(e.stackTrace()[0], "ktl_Script_sc_x (line 41)");
        EXPECT_EQ(e.stackTrace()[1], "ktl_Script_sc_caller");
    }
    // Throwing does not ask the program to stop; only a shown error does.
    EXPECT_EQ(aborterror, 0);
}

TEST_F(Errors, HeadersOfTimeLinesAndRoomCreationCode) {
    Code_Variable_Init(0, 4, 0);
    // Event type -2 selects the room creation header, which has no action number. With no stack
    // frame set, the script is reported as "unknown".
    Current_Event_Type = -2;
    try {
        ZVError("oops");
        FAIL() << "no exception";
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.longMessage(), "FATAL ERROR in Room Creation Code for room <undefined>\n\n\noops\n");
        EXPECT_EQ(e.script(), "unknown");
    }
    // Event type 100000 stands for a time line: the event number is printed as the time step and
    // action index 2 as action 3. Only the start of the message is compared, which leaves the time
    // line's name unchecked.
    Current_Event_Type = 100000;
    Current_Event_Number = 30;
    Current_Action_Index = 2;
    try {
        ZVError("late");
        FAIL() << "no exception";
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.longMessage().rfind("ERROR in action number 3\nat time step30 of time line ", 0), 0u);
    }
}

TEST_F(Errors, ErrorBeforeLoadingIsShownAndStopsTheGame) {
    // Without Code_Variable_Init the error is not thrown: it is shown, aborterror is set and the
    // call returns.
    ZVError("too early %s", "!");
    EXPECT_EQ(aborterror, 1);
    EXPECT_EQ(Display_Error_Occurred, 1);
    ASSERT_NE(Display_Error_Message, nullptr);
    const std::string shown = Display_Error_Message->get();
    EXPECT_EQ(shown, "ERROR in action number 1\nof Create Event for object :\ntoo early !\n");
    EXPECT_EQ(g_captured, "ERROR!!! :: " + shown + "\n");
    g_captured.clear();
    ZVError("second");  // ignored once the program is stopping
    EXPECT_TRUE(g_captured.empty());
    EXPECT_EQ(std::string(Display_Error_Message->get()), shown);
}

TEST_F(Errors, ForcedWarningBehavesLikeAnError) {
    Code_Variable_Init(0, 4, 0);
    g_ForceErrorOnWarning = 1;
    try {
        // The result "100% sure" must not be used as a format again on its way to the error,
        // because "% s" would be read as another conversion.
        ZVWarning("100%% %s", "sure");
        FAIL() << "no exception";
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.message(), "100% sure");
    }
}

TEST_F(Errors, LongMessagesAreCut) {
    Code_Variable_Init(0, 4, 0);
    const std::string big(5000, 'm');
    try {
        ZVError("%s", big.c_str());
        FAIL() << "no exception";
    } catch (const ZVKTLException& e) {
        // The 5000 characters are cut to 1023, which leaves room for a terminator in 1024 bytes.
        EXPECT_EQ(e.message().size(), 1023u);
    }
}

TEST_F(Errors, CodeTextErrorReport) {
    CCode block(0, false);
    block.m_pText = "x = 1;\r\nbar baz;\nend";
    // Offset 13 is the "a" of "baz". The second line starts at offset 8, since CR LF counts as one
    // break, so the position counted from one is 13 - 8 + 1 = 6.
    Code_Report_Error(&block, 13, "oops");
    ASSERT_NE(Code_Error_String, nullptr);
    EXPECT_STREQ(Code_Error_String->get(), "Error in code at line 2:\n   bar baz;\n\nat position 6: oops");
    EXPECT_EQ(Code_Error_Occured, 1);
    Code_Report_Error(&block, 0, "ignored while an error is pending");
    EXPECT_STREQ(Code_Error_String->get(), "Error in code at line 2:\n   bar baz;\n\nat position 6: oops");

    // A pending error blocks later reports, so the flag is cleared before the expression is
    // reported.
    Code_Error_Occured = 0;
    CCode expression(0, true);
    expression.m_pText = "a+";
    // Offset 99 is cut to the text's length of 2 and printed from one as position 3.
    Code_Report_Error(&expression, 99, "unexpected end");  // clamped to the text
    EXPECT_STREQ(Code_Error_String->get(), "Error in expression: a+\n position 3: unexpected end");
}

TEST_F(Errors, AssertionHookMayLetTheProgramGoOn) {
    g_asserts.clear();
    g_pAssertHook = RecordAssert;
    CCode block(0, false);
    Code_Report_Error(&block, 0, nullptr);
    // The hook is removed before the ASSERT, so that an early return cannot leave it installed.
    g_pAssertHook = nullptr;
    ASSERT_EQ(g_asserts.size(), 1u);
    EXPECT_EQ(g_asserts[0], "str != NULL");
}

TEST_F(Errors, StreamConsoleCollectsAndGrows) {
    TErrStreamConsole console;
    EXPECT_TRUE(console.Create(L"x", true));
    const std::string chunk(10000, 'z');
    // 15 chunks make 150000 characters; the eleventh already passes 102400, so the buffer has to
    // grow while keeping the earlier text.
    for (int i = 0; i < 15; ++i) console.Output("%s", chunk.c_str());
    console.Output("%s|%d", "end", 42);
    EXPECT_EQ(std::strlen(console.GetText()), 150000u + 6);
    EXPECT_GT(console.m_capacity, 102400);
    EXPECT_STREQ(console.GetText() + 150000, "end|42");
}

TEST(ErrorHelpers, Itoa) {
    // Base 2 is the longest case: 32 digits, a sign and the terminator fit in 40 bytes.
    char buffer[40];
    EXPECT_STREQ(zvitoa(255, buffer, 16), "ff");
    EXPECT_STREQ(zvitoa(-42, buffer, 10), "-42");
    EXPECT_STREQ(zvitoa(5, buffer, 2), "101");
    EXPECT_STREQ(zvitoa(35, buffer, 36), "z");
    // Bases run from 2 to 36; one step outside on either side gives an empty string.
    EXPECT_STREQ(zvitoa(7, buffer, 1), "");
    EXPECT_STREQ(zvitoa(7, buffer, 37), "");
}

TEST_F(Errors, ErrorOffTheMainThreadIsShownNotRaised) {
    Code_Variable_Init(0, 4, 0);
    bool raised = false;
    std::thread worker([&] {
        // The catch sits inside the thread because an exception leaving a thread function would
        // end the whole test program.
        try {
            ZVError("from a worker");
        } catch (const ZVKTLException&) {
            raised = true;
        }
    });
    worker.join();
    EXPECT_FALSE(raised);
    EXPECT_EQ(aborterror, 1);
    ASSERT_NE(Display_Error_Message, nullptr);
    EXPECT_NE(std::string(Display_Error_Message->get()).find("from a worker"), std::string::npos);
}

TEST_F(Errors, ShownErrorWithoutAbortLetsTheGameGoOnOnlyWithoutTheWindow) {
    Error_Show("first", false);
    EXPECT_EQ(aborterror, 0);  // no window: nothing asks to stop
    EXPECT_EQ(Display_Error_Occurred, 1);
    // With this option set, even an error shown with the abort argument false stops the program.
    // The newer message replaces the first.
    option_aborterrors = 1;
    Error_Show("second", false);
    EXPECT_EQ(aborterror, 1);  // every shown error stops the program
    EXPECT_STREQ(Display_Error_Message->get(), "second");
}

namespace {

// Sets up a running interpreter frame for as long as it lives, so that errors can be traced to a
// source line. prevoffs 12 lies past the second debug entry, which points into the second line of
// the sources used below. The members point at one another, so a copy would still refer to the
// first object.
struct InterpreterFrame {
    VMDebugInfoEntry entries[2] = {{0, 0}, {10, 8}};
    VMBuffer table{sizeof entries, reinterpret_cast<uint8_t*>(entries)};
    VMExec exec;
    explicit InterpreterFrame(const char* source) {
        exec.pName = "ktl_Script_foo";
        exec.pDebugInfo = &table;
        exec.pScript = source;
        exec.prevoffs = 12;
        exec.bufferSize = 64;
        // A made-up address with no object behind it; the test only compares it with what the
        // exception reports.
        exec.pSelf = reinterpret_cast<ZVObjectBase*>(0x40);
        g_pCurrentExec = &exec;
    }
    ~InterpreterFrame() {
        // The global must not outlive exec. The tests reuse one script name with different
        // sources, so debug lines are dropped as well.
        g_pCurrentExec = nullptr;
        DebugLines_Clear();
    }
};

}  // namespace

TEST_F(Errors, InterpreterFrameAddsItsSourceLine) {
    Code_Variable_Init(0, 4, 0);
    InterpreterFrame frame("line1\nline2 bad\n");
    try {
        ZVError("broken");
        FAIL() << "no exception";
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.longMessage(),
                  "ERROR in action number 1\nof Create Event for object :\nbroken\n at ktl_Script_foo (line 2) - line2 "
                  "bad\n");
        EXPECT_EQ(e.script(), "ktl_Script_foo");
        EXPECT_EQ(e.line(), 2);
        EXPECT_EQ(e.self(), reinterpret_cast<CInstance*>(0x40));
    }
}

TEST_F(Errors, ObjectEventFileNamesGiveTheActionNumber) {
    Code_Variable_Init(0, 4, 0);
    // The #line directive renames the source, and the exception reports that name instead of
    // pName. The 7 at its end becomes the action number, where Current_Action_Index alone would
    // give 1.
    InterpreterFrame frame("#x\n#line ktl_Object_ob_x_Create_7 1\nzz\n");
    try {
        ZVError("again");
        FAIL() << "no exception";
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.longMessage().rfind("ERROR in action number 7\n", 0), 0u) << e.longMessage();
        EXPECT_EQ(e.script(), "ktl_Object_ob_x_Create_7");
    }
}

TEST_F(Errors, SuppressedInterpreterErrorStopsTheFrame) {
    InterpreterFrame frame("x");
    g_fSuppressErrors = 1;
    frame.exec.retCount = 3;
    VMError(&frame.exec, "bad opcode %d", 99);
    EXPECT_EQ(Code_Error_Occured, 1);
    // Moving offs to bufferSize, here 64, leaves no instruction to run, so the frame ends without
    // an exception.
    EXPECT_EQ(frame.exec.offs, 64);
    EXPECT_TRUE(frame.exec.stopped);
    EXPECT_EQ(frame.exec.retCount, 3) << "the loop pops the frames, releasing what they own";
}
