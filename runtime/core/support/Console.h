// The runtime's consoles: the debug and release console (one object) and the
// silent start-up console, with their output routing to stdout, hooks and files.
#pragma once

#include <cstdint>

class TConsole {
public:
    TConsole() = default;
    explicit TConsole(bool isDebug, bool silent = false) : m_isDebug(isDebug), m_silent(silent) {}
    virtual ~TConsole() = default;

    // Nothing to set up on this platform.
    virtual bool Create(const wchar_t* title, bool flag);
    // Formats at most 4,096 bytes and routes them: stdout (unless inhibited), the
    // output hook, the system log, then the debug or release output file.
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool IsDebug() const { return m_isDebug; }
    bool IsSilent() const { return m_silent; }

private:
    bool m_isDebug = false;
    bool m_silent = false;
};

// A console whose Output discards everything.
class DummyConsole : public TConsole {
public:
    DummyConsole() : TConsole(false, true) {}
};

// The debug console; the release console is the same object.
extern TConsole dbg_csol;
extern TConsole& rel_csol;
// The start-up console: silent until it becomes a copy of the debug console.
extern TConsole init_csol;
// Makes the start-up console a copy of the debug console (start-up step 6, or "-debugoutput").
void InitConsole_BecomeDebug();
// Makes the start-up console silent again (for a fresh start in tests).
void InitConsole_MakeSilent();

// Switches read by Output.
extern bool g_fInhibitDefaultOutput;
extern bool g_OutputDebugOutput;
extern bool g_DebugConsoleOutput;
extern char* g_DebugConsoleOutputFileName;
extern bool g_ConsoleOutput;
extern char* g_ConsoleOutputFileName;
// Receives every formatted line when set.
using ConsoleOutputFunc = void (*)(const char* text);
extern ConsoleOutputFunc g_pOutputFunc;
// While g_bSendDebuggerOutput is set, every line also goes to the debugger's
// output collector (registered by the debug layer).
extern bool g_bSendDebuggerOutput;
extern ConsoleOutputFunc g_pDebuggerOutputFunc;
