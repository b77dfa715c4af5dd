// Runtime errors, warnings, the error report and the error window.
#include "runtime/core/support/Error.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/DebugLines.h"
#include "runtime/core/code/EventContext.h"
#include "runtime/core/code/VMExec.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/core/support/SupportFunctions.h"
#include "runtime/core/support/TextConvert.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"

// Neighbours not built yet (graphics, the debugger link, shaders): the error
// path uses each one when it is linked in.

uint8_t g_fSuppressErrors = 0;
uint8_t Code_Error_Occured = 0;
RefString* Code_Error_String = nullptr;
uint8_t Display_Error_Occurred = 0;
RefString* Display_Error_Message = nullptr;
uint8_t aborterror = 0;
uint8_t g_ForceErrorOnWarning = 0;
uint8_t option_aborterrors = 0;
uint8_t option_displayerrors = 1;
Code_Error* ErrorForm = nullptr;
VMExec* g_pCurrentExec = nullptr;
ZVAssertHook g_pAssertHook = nullptr;

namespace {

constexpr size_t kMessageSize = 1024;
constexpr size_t kHeaderLimit = 32767;
constexpr size_t kConsoleChunk = 16384;
constexpr const char* kUnderscores = "___________________________________________";

// The shared formatting buffer of the collecting consoles.
char s_consoleBuffer[kConsoleChunk];

ErrorReportHooks g_errorHooks;
constexpr int kErrorDebugTagKind = 1;

void LeaveFullScreen() {
    if (g_errorHooks.leaveFullScreen) g_errorHooks.leaveFullScreen();
}

void ReplaceCounted(RefString*& slot, const char* text) {
    RefString* fresh = new RefString(text ? text : "");
    if (slot) slot->dec();
    slot = fresh;
}

const char* Safe(const char* text) { return text ? text : ""; }

}  // namespace

SZVStackTrace* SZVStackTrace::s_pStart = nullptr;
SZVStackTrace** g_ppZVStackTrace = nullptr;

namespace {

// The innermost frame of the compiled code's call stack, or null.
const SZVStackTrace* InnermostFrame() { return g_ppZVStackTrace ? *g_ppZVStackTrace : SZVStackTrace::s_pStart; }

}  // namespace

// ---- the collecting console -----------------------------------------------

TErrStreamConsole::TErrStreamConsole() : m_capacity(102400) {
    m_pText = static_cast<char*>(ZV_ALLOC(size_t(m_capacity)));
    m_pText[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager::Free(m_pText); }

bool TErrStreamConsole::Create(const wchar_t*, bool) { return true; }

void TErrStreamConsole::Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(s_consoleBuffer, sizeof s_consoleBuffer, format, args);
    va_end(args);
    const size_t outLength = std::strlen(s_consoleBuffer);
    const size_t textLength = std::strlen(m_pText);
    if (textLength + outLength + 2 >= size_t(m_capacity)) {
        const int32_t grown = int32_t(outLength) + m_capacity + 1024;
        // A failed growth drops the output rather than writing past the old text.
        if (!MemoryManager::Resize(m_pText, size_t(grown), __FILE__, __LINE__)) return;
        m_capacity = grown;
    }
    std::memcpy(m_pText + textLength, s_consoleBuffer, outLength + 1);
}

// ---- errors -----------------------------------------------------------------

namespace {

// Formats an error message (cut at kMessageSize bytes) and shows it as an
// error of the running action.
void ShowActionError(const char* format, va_list args) {
    char message[kMessageSize];
    std::vsnprintf(message, sizeof message, format, args);
    Error_Show_Action(message, true, false);
}

}  // namespace

void ZVError(const char* format, ...) {
    if (g_fSuppressErrors) {
        Code_Error_Occured = 1;
        return;
    }
    va_list args;
    va_start(args, format);
    ShowActionError(format, args);
    va_end(args);
}

void ZVErrorC(const char* text) {
    if (g_fSuppressErrors) {
        Code_Error_Occured = 1;
        return;
    }
    char message[kMessageSize];
    std::snprintf(message, sizeof message, "%s", Safe(text));
    Error_Show_Action(message, true, false);
}

void ZVWarning(const char* format, ...) {
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (g_ForceErrorOnWarning == 1) {
        // The text is already formatted: pass it as data.
        ZVError("%s", message);
        return;
    }
    const SZVStackTrace* top = InnermostFrame();
    rel_csol.Output("Warning! - %s(%d) : %s\n", top ? Safe(top->pName) : "<unknown>", top ? top->line + 1 : 0, message);
}

void ZVprintf(const char* format, ...) {
    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    dbg_csol.Output("%s", text);
}

char* zvitoa(int value, char* buffer, int radix) { return _itoa(value, buffer, radix); }

void VMError(VMExec* exec, const char* format, ...) {
    Code_Error_Occured = 1;
    if (g_fSuppressErrors) {
        if (exec) {
            // The execution stops here; its loop pops the script frames it
            // abandons (their arguments and owned locals are released).
            exec->offs = exec->bufferSize;
            exec->stopped = true;
        }
        return;
    }
    va_list args;
    va_start(args, format);
    ShowActionError(format, args);
    va_end(args);
    std::exit(-1);
}

namespace {

// The number formed by the trailing digits of a name ("..._Create_3" gives 3).
int TrailingNumber(const char* name) {
    const char* end = name + std::strlen(name);
    const char* p = end;
    while (p > name && std::isdigit(static_cast<unsigned char>(p[-1]))) --p;
    return p < end ? std::atoi(p) : 0;
}

}  // namespace

namespace {

// Where an error happens and what its report says: the report's text, the
// script it names, its line and the compiled code's call stack.
struct ErrorPlace {
    std::string report;       // what the error window and the log show
    std::string longMessage;  // the exception's
    std::string script;
    int line = 0;
    std::vector<std::string> stack;
    VMExec* exec = nullptr;
};

ErrorPlace DescribeError(const char* message) {
    message = Safe(message);
    ErrorPlace place;
    int actionNumber = Current_Action_Index + 1;
    VMExec* const exec = g_pCurrentExec;
    place.exec = exec;
    char* lineFile = nullptr;  // a copy made by the line lookup
    const VMDebugInfoEntry* entry = nullptr;
    if (exec && exec->pDebugInfo) {
        entry = VM::DebugInfo(exec->pDebugInfo, exec->prevoffs);
        place.line = VM::DebugLineNumber(entry, exec->pScript, &lineFile);
        if (lineFile && std::strncmp(lineFile, "ktl_Object", 10) == 0) actionNumber = TrailingNumber(lineFile);
    }
    std::string fileName = lineFile ? lineFile : "";
    MemoryManager::Free(lineFile);
    const SZVStackTrace* top = InnermostFrame();
    if (top) {
        fileName = Safe(top->pName);
        for (const SZVStackTrace* f = top; f; f = f->pNext)
            place.stack.push_back(f->line < 0 ? std::string(Safe(f->pName))
                                              : FormatText("%s (line %d)", Safe(f->pName), f->line));
    }
    if (fileName.empty() && exec && exec->pName) fileName = exec->pName;

    std::string header;
    if (Current_Event_Type == kEventTypeShaderCompile) {
        header = g_ShaderVorP ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                              : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
        header += FormatText("%s\n\n\n%s\n", Safe(g_ShaderErrorName), message);
    } else if (g_errorHooks.describeContext) {
        header = g_errorHooks.describeContext(actionNumber, message);
    } else {
        header = FormatText("ERROR in action number %d\n%s", actionNumber, message);
    }
    if (header.size() > kHeaderLimit) header.resize(kHeaderLimit);

    TErrStreamConsole console;
    console.Output("%s\n", header.c_str());
    if (exec) {
        if (exec->pDebugInfo)
            console.Output(" at %s (line %d) - %s\n", fileName.empty() ? Safe(exec->pName) : fileName.c_str(),
                           place.line, VM::DebugLine(entry, exec->pScript));
        else
            console.Output("at %s\n", Safe(exec->pName));
    }
    // Without running interpreted code the exception's long message is the
    // header alone, as it always was.
    place.report = console.GetText();
    place.longMessage = exec ? place.report : header;
    place.script = fileName.empty() ? "unknown" : fileName;
    return place;
}

ZVKTLException ExceptionAt(const char* message, ErrorPlace place) {
    VMExec* const exec = place.exec;
    CInstance* self = reinterpret_cast<CInstance*>(exec ? exec->pSelf : g_pGlobal);
    CInstance* other = reinterpret_cast<CInstance*>(exec ? exec->pOther : g_pGlobal);
    return ZVKTLException(self, other, Safe(message), std::move(place.longMessage), std::move(place.script), place.line,
                          std::move(place.stack));
}

}  // namespace

void Error_Show_Action(const char* message, bool abort, bool noException) {
    ErrorPlace place = DescribeError(message);
    if (!noException && Code_Variable_Initialised() && IsMainThread()) throw ExceptionAt(message, std::move(place));
    Error_Show(place.report.c_str(), abort);
}

ZVKTLException Error_MakeException(const char* message) { return ExceptionAt(message, DescribeError(message)); }

void Error_Show(const char* text, bool abort) {
    if (aborterror) return;
    abort = abort || option_aborterrors;
    if (!g_fNoErrorWindow) LeaveFullScreen();
    if (!g_fNoErrorWindow && option_displayerrors == 1) {
        if (abort)
            ShowForm(text, false);
        else
            abort = ShowForm(text, true);
    }
    if (g_errorHooks.clearInput) g_errorHooks.clearInput();
    ReplaceCounted(Display_Error_Message, text);
    if (!g_fSuppressErrors) rel_csol.Output("ERROR!!! :: %s\n", Safe(text));
    Display_Error_Occurred = 1;
    if (abort) {
        aborterror = 1;
        if (g_errorHooks.abortGame) g_errorHooks.abortGame();
    }
}

void Error_SetReportHooks(const ErrorReportHooks& hooks) { g_errorHooks = hooks; }

const ErrorReportHooks& Error_GetReportHooks() { return g_errorHooks; }

char* BuildErrorFormText(const char* text) {
    // Grown as needed: a tab becomes seven spaces, so a fixed multiple of the
    // message length is not enough for a message full of tabs.
    std::string form = FormatText("\r\n%s\r\n", kUnderscores);
    std::string current;
    for (const char* p = Safe(text); *p; ++p) {
        const char c = *p;
        if (c == '\t') {
            current += "       ";
        } else if (c == '\r' || c == '\n') {
            form += current;
            form += "\r\n";
            current.clear();
            if (p[1] == '\r' || p[1] == '\n') ++p;
        } else {
            current += c;
        }
    }
    form += current;
    char* out = static_cast<char*>(ZV_ALLOC(form.size() + 1));
    std::memcpy(out, form.c_str(), form.size() + 1);
    return out;
}

bool ShowForm(const char* text, bool flag) {
    LeaveFullScreen();
    char* form = BuildErrorFormText(text);
    if (!ErrorForm) {
        // Before start-up has made the error form there is no window: the
        // form goes to the log only.
        dbg_csol.Output("%s\n", form);
        MemoryManager::Free(form);
        return true;
    }
    MemoryManager::Free(ErrorForm->m_pText);
    ErrorForm->m_pText = form;
    ErrorForm->m_flag = flag;
    if (g_errorHooks.debuggerShow && g_errorHooks.debuggerShow(form)) return false;
    ErrorForm->Show();
    return true;
}

void Code_Error::Show() {
    if (g_errorHooks.addDebugTag) g_errorHooks.addDebugTag(kErrorDebugTagKind, "Show error");
    dbg_csol.Output("%s\n", Safe(m_pText));
    if (g_errorHooks.showMessage) g_errorHooks.showMessage(Safe(m_pText));
}

void Code_Report_Error(CCode* block, int position, const char* message) {
    if (Code_Error_Occured) return;
    Code_Error_Occured = 1;
    LeaveFullScreen();
    if (!message) {
        ZVAssertFailed("str != NULL", __FILE__, __LINE__);
        message = "";
    }
    const char* text = block ? Safe(block->GetText()) : "";
    const int length = int(std::strlen(text));
    if (position < 0) position = 0;
    if (position > length) position = length;
    int lineNumber = 1, lineStart = 0;
    for (int i = 0; i < position; ++i)
        if (text[i] == '\n') {
            ++lineNumber;
            lineStart = i + 1;
        }
    int column = 0;
    for (int i = lineStart; i < position; ++i)
        if (text[i] != '\r') ++column;
    int lineEnd = lineStart;
    while (lineEnd < length && text[lineEnd] != '\n') ++lineEnd;
    const std::string lineText(text + lineStart, size_t(lineEnd - lineStart));
    std::string report;
    if (block && block->m_kind == 1)
        report = FormatText("Error in code at line %d:\n   %s\n\nat position %d: %s", lineNumber, lineText.c_str(),
                            column + 1, message);
    else
        report = FormatText("Error in expression: %s\n position %d: %s", text, column + 1, message);
    ReplaceCounted(Code_Error_String, report.c_str());
}

void ZVAssertFailed(const char* expression, const char* file, int line) {
    std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", Safe(expression), Safe(file), line);
    if (!g_pAssertHook || g_pAssertHook(expression, file, line) == 3) std::abort();
}

void Error_Reset() {
    g_fSuppressErrors = 0;
    Code_Error_Occured = 0;
    Display_Error_Occurred = 0;
    aborterror = 0;
    g_ForceErrorOnWarning = 0;
    option_aborterrors = 0;
    option_displayerrors = 1;
    if (Code_Error_String) Code_Error_String->dec();
    Code_Error_String = nullptr;
    if (Display_Error_Message) Display_Error_Message->dec();
    Display_Error_Message = nullptr;
}
