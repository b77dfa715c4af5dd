// Runtime errors and warnings: the one path through which every runtime error
// is reported (ZVError), the report with its call stack, and the error window.
#pragma once

#include <string>

#include <cstdint>

#include "runtime/core/code/Exception.h"

template <typename T>
struct _RefThing;
class CCode;
struct VMExec;

// Errors are only noted, not reported, while this is set.
extern uint8_t g_fSuppressErrors;
// An error was noted while errors were suppressed (cleared when a code block starts).
extern uint8_t Code_Error_Occured;
// The text of the last code-text error (Code_Report_Error); null until one.
extern _RefThing<const char*>* Code_Error_String;
// An error was shown, and a copy of its text (error_occurred, error_last).
extern uint8_t Display_Error_Occurred;
extern _RefThing<const char*>* Display_Error_Message;
// The program is stopping because of an error; further errors are ignored.
extern uint8_t aborterror;
extern uint8_t g_ForceErrorOnWarning;
extern uint8_t option_aborterrors;
extern uint8_t option_displayerrors;

// The frame record every compiled function pushes while it runs: the chain
// that error reports print as the call stack, innermost first.
struct SZVStackTrace {
    SZVStackTrace* pNext;
    const char* pName;
    int32_t line;  // negative: the function has no line

    // The head of the chain, whose address the compiled application hands over.
    static SZVStackTrace* s_pStart;
};
// Where the head is read from (set by the binding; s_pStart when null).
extern SZVStackTrace** g_ppZVStackTrace;

// The error form: the text to show and a flag.
struct Code_Error {
    char* m_pText = nullptr;
    bool m_flag = false;
    void Create() {}
    // Prints the form text on the debug console and shows it in the error window.
    void Show();
};
extern Code_Error* ErrorForm;

// Reports a runtime error. In running code this raises a ZVKTLException and
// does not return; while errors are suppressed it only notes the error.
void ZVError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for callers that pass a finished text.
void ZVErrorC(const char* text);
// An error of the interpreter: while errors are suppressed the frame stops;
// otherwise the report is raised or shown, and the process ends if it returns.
void VMError(VMExec* exec, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A warning: an error when g_ForceErrorOnWarning, else printed as
// "Warning! - <innermost frame>(<line + 1>) : <message>\n".
void ZVWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats at most 1,023 characters and prints them on the debug console.
void ZVprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The value in radix 2 to 36, with a "-" for a negative value in every radix
// (an empty text for other radices).
char* zvitoa(int value, char* buffer, int radix);

// Builds the report of an error and raises it as an exception or shows it.
void Error_Show_Action(const char* message, bool abort, bool noException);
// The exception Error_Show_Action would raise for the message where the
// program stands (the running event and object, the compiled code's call
// stack), made without raising it. Needs the game's variables for its
// struct (before them its value is the message).
ZVKTLException Error_MakeException(const char* message);

// What an error report needs of the layers above the core, installed by
// start-up. Every entry may be null: the report then leaves that step out.
struct ErrorReportHooks {
    // The report's first lines: where the error happened (the event and its
    // object, a time-line moment, room creation code) and the message.
    std::string (*describeContext)(int actionNumber, const char* message) = nullptr;
    // Leaves full-screen mode before a form is shown.
    void (*leaveFullScreen)() = nullptr;
    // Forgets the keys and buttons held when the error happened.
    void (*clearInput)() = nullptr;
    // Shows a message box.
    void (*showMessage)(const char* text) = nullptr;
    // Ends the game after an aborting error.
    void (*abortGame)() = nullptr;
    // Hands the form to a connected debugger; false when none is connected.
    bool (*debuggerShow)(char* form) = nullptr;
    // Leaves a note for a debugger (kind 1: messages and dialogs).
    void (*addDebugTag)(int kind, const char* text) = nullptr;
};
void Error_SetReportHooks(const ErrorReportHooks& hooks);
const ErrorReportHooks& Error_GetReportHooks();
// Shows a finished report; with abort (or option_aborterrors) the game ends.
void Error_Show(const char* text, bool abort);
// Formats and shows the error form; true when the program should stop.
bool ShowForm(const char* text, bool flag);
// The form text ShowForm builds: the underscore line, then the text with tabs
// as seven spaces and each line break (CR, LF or a pair) as CR LF.
char* BuildErrorFormText(const char* text);
// The report of an error in the text of a code block.
void Code_Report_Error(CCode* block, int position, const char* message);

// Assertions call the hook with the expression, file and line; the program
// stops when no hook is set or the hook answers 3, else the caller goes on.
using ZVAssertHook = int (*)(const char* expression, const char* file, int line);
extern ZVAssertHook g_pAssertHook;
void ZVAssertFailed(const char* expression, const char* file, int line);

// A console interface: create, and formatted output.
class tagIConsole {
public:
    virtual ~tagIConsole() = default;
    virtual bool Create(const wchar_t* title, bool flag) = 0;
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// A console that collects everything written to it in one growing text.
class TErrStreamConsole : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    bool Create(const wchar_t* title, bool flag) override;
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    const char* GetText() const { return m_pText; }

    int32_t m_capacity;
    char* m_pText;
};

// Clears the error state (tests and a fresh start).
void Error_Reset();
