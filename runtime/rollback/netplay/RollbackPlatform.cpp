#include "runtime/rollback/netplay/RollbackPlatform.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "runtime/rollback/netplay/Log.h"

namespace Rollback {
namespace {

// The room of the formatted assertion text, terminator included.
constexpr size_t kAssertionTextBytes = 1024;
constexpr mode_t kDirectoryMode = 0755;

struct ClockStart {
    timespec start{};
    ClockStart() { clock_gettime(CLOCK_MONOTONIC, &start); }
};

// The clock's origin, recorded on first use (the first read returns 0).
const timespec& ClockOrigin() {
    static const ClockStart origin;
    return origin.start;
}

struct TestHooks {
    std::mutex lock;
    std::function<uint32_t()> clock;
    std::function<void(const char*)> assertionAction;
};

TestHooks& Hooks() {
    static TestHooks hooks;
    return hooks;
}

uint32_t RealTimeMS() {
    const timespec& origin = ClockOrigin();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ms = (static_cast<int64_t>(now.tv_sec) - origin.tv_sec) * 1000 +
                       (static_cast<int64_t>(now.tv_nsec) - origin.tv_nsec) / 1000000;
    return static_cast<uint32_t>(ms);
}

// At start-up: the clock's origin, then the random generator seeded with the
// clock (0 at that moment) plus the process id.
struct StartUp {
    StartUp() {
        ClockOrigin();
        std::srand(static_cast<unsigned>(RealTimeMS()) + static_cast<unsigned>(getpid()));
    }
};
const StartUp g_startUp;

// The source path from "runtime/" on (where the checkout's own path ends),
// without its extension.
std::string_view SourceName(const char* file) {
    std::string_view path(file);
    size_t root = path.rfind("runtime/rollback/");
    if (root == std::string_view::npos) root = path.rfind("runtime/");
    if (root != std::string_view::npos) path.remove_prefix(root);
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) path = path.substr(0, dot);
    return path;
}

// Whether a debugger traces this process (a non-zero TracerPid).
bool DebuggerAttached() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return false;
    char line[256];
    int tracer = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "TracerPid: %d", &tracer) == 1) break;
    }
    std::fclose(status);
    return tracer != 0;
}

}  // namespace

uint32_t RollbackPlatform::GetCurrentTimeMS() {
    {
        TestHooks& hooks = Hooks();
        std::lock_guard<std::mutex> guard(hooks.lock);
        if (hooks.clock) return hooks.clock();
    }
    return RealTimeMS();
}

int RollbackPlatform::GetProcessID() { return static_cast<int>(getpid()); }

int RollbackPlatform::GetConfigInt(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return 0;
    errno = 0;
    const long parsed = std::strtol(value, nullptr, 10);
    if (parsed > INT_MAX) return INT_MAX;
    if (parsed < INT_MIN) return INT_MIN;
    return static_cast<int>(parsed);
}

bool RollbackPlatform::GetConfigBool(const char* name) {
    const char* value = std::getenv(name);
    return value && strcasecmp(value, "true") == 0;
}

int RollbackPlatform::CreateDirectory(const char* path) { return mkdir(path, kDirectoryMode); }

void RollbackPlatform::AssertFailed(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

void RollbackPlatform::DebugBreak() {
    // Without a debugger the trap would only end the process; the report that
    // came before it has been written, so the game goes on.
    if (DebuggerAttached()) raise(SIGTRAP);
}

int RollbackPlatform::Random() { return std::rand(); }

void RollbackPlatform::SetClockForTesting(std::function<uint32_t()> clock) {
    TestHooks& hooks = Hooks();
    std::lock_guard<std::mutex> guard(hooks.lock);
    hooks.clock = std::move(clock);
}

void RollbackPlatform::SetAssertionActionForTesting(std::function<void(const char*)> action) {
    TestHooks& hooks = Hooks();
    std::lock_guard<std::mutex> guard(hooks.lock);
    hooks.assertionAction = std::move(action);
}

void NetplayAssertionFailed(const char* expression, const char* file, int line) {
    char text[kAssertionTextBytes];
    const std::string_view source = SourceName(file);
    std::snprintf(text, sizeof text, "Assertion: %s @ %.*s:%d (pid:%d)", expression, static_cast<int>(source.size()),
                  source.data(), line, RollbackPlatform::GetProcessID());
    Log("%s\n\n\n\n", text);
    RollbackPlatform::AssertFailed(text);
    std::function<void(const char*)> action;
    {
        TestHooks& hooks = Hooks();
        std::lock_guard<std::mutex> guard(hooks.lock);
        action = hooks.assertionAction;
    }
    if (action) action(text);
    std::exit(0);
}

}  // namespace Rollback
