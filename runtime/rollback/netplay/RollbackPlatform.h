// The few operating-system services the netplay library uses: its millisecond
// clock, the process id, configuration from the environment, and the one path
// every broken internal contract takes. Nothing else of the library touches the
// system directly (sockets aside), and nothing here reaches the engine.
#pragma once

#include <cstdint>
#include <functional>

namespace Rollback {

class RollbackPlatform {
public:
    // Milliseconds since the clock was first read (the first read returns 0),
    // from the monotonic clock, wrapping after about 49 days.
    static uint32_t GetCurrentTimeMS();
    static int GetProcessID();
    // The environment variable read as a decimal integer (its leading digits);
    // 0 when it is unset or starts with no digit.
    static int GetConfigInt(const char* name);
    // True exactly when the variable is set to "true" in any letter case.
    static bool GetConfigBool(const char* name);
    // mkdir with rwxr-xr-x; the system call's result.
    static int CreateDirectory(const char* path);
    // Writes the text and a line break to standard error and flushes it.
    static void AssertFailed(const char* text);
    // Raises the breakpoint trap signal when a debugger is attached; without
    // one it does nothing (the trap would end the process).
    static void DebugBreak();
    // The session library's random numbers (magic numbers, sync values,
    // simulated latency): the standard generator, seeded once at start-up.
    static int Random();

    // Tests: replaces the clock (an empty function restores the real one).
    static void SetClockForTesting(std::function<uint32_t()> clock);
    // Tests: runs after the assertion text is written, in place of ending the
    // process. It must not return (throw, or end the process itself); if it
    // does, the process ends as usual. An empty function restores the default.
    static void SetAssertionActionForTesting(std::function<void(const char* text)> action);
};

// The assertion path: logs "Assertion: EXPR @ SOURCE:LINE (pid:PID)" (SOURCE
// from "runtime/" on, without its extension), hands it to AssertFailed and
// ends the process with status 0.
[[noreturn]] void NetplayAssertionFailed(const char* expression, const char* file, int line);

}  // namespace Rollback

// A contract on the library's own state. Data that came from a peer is checked
// with ordinary conditions instead, so a peer can never end the process.
#define NETPLAY_ASSERT(expr) ((expr) ? (void)0 : ::Rollback::NetplayAssertionFailed(#expr, __FILE__, __LINE__))
