// Console output routing.
#include "runtime/core/support/Console.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>

bool g_fInhibitDefaultOutput = false;
bool g_OutputDebugOutput = false;
bool g_DebugConsoleOutput = false;
char* g_DebugConsoleOutputFileName = nullptr;
bool g_ConsoleOutput = false;
char* g_ConsoleOutputFileName = nullptr;
ConsoleOutputFunc g_pOutputFunc = nullptr;
bool g_bSendDebuggerOutput = false;
ConsoleOutputFunc g_pDebuggerOutputFunc = nullptr;

TConsole dbg_csol(true);
TConsole& rel_csol = dbg_csol;
TConsole init_csol(false, true);

// Copies the two flags, so init_csol stays an object of its own; now marked as debug, it also
// follows the debug file route in Output.
void InitConsole_BecomeDebug() { init_csol = dbg_csol; }
void InitConsole_MakeSilent() { init_csol = DummyConsole(); }

bool TConsole::Create(const wchar_t*, bool) { return true; }

namespace {

// Opens and closes the file on each call, so no text waits in a stdio buffer after the return. A
// null path or a file that cannot be opened drops the text without a report.
void AppendToFile(const char* path, const char* text) {
    if (!path) return;
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

}  // namespace

void TConsole::Output(const char* format, ...) {
    if (m_silent || !format) return;
    char buffer[4096];
    va_list args;
    va_start(args, format);
    // Text past 4,095 characters is cut to leave room for the terminator. The stdio and syslog
    // calls below take the result as data, not as a format, so percent signs in it stay literal.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (!g_fInhibitDefaultOutput) {
        std::fputs(buffer, stdout);
        std::fflush(stdout);
    }
    if (g_pOutputFunc) g_pOutputFunc(buffer);
    if (g_bSendDebuggerOutput && g_pDebuggerOutputFunc) g_pDebuggerOutputFunc(buffer);
    if (g_OutputDebugOutput) syslog(LOG_INFO, "%s", buffer);
    // The debug console writes to the "-debugoutput" file when there is one;
    // otherwise the line goes to the "-output" file.
    if (m_isDebug && g_DebugConsoleOutput) {
        AppendToFile(g_DebugConsoleOutputFileName, buffer);
    } else if (g_ConsoleOutput) {
        AppendToFile(g_ConsoleOutputFileName, buffer);
    }
}
