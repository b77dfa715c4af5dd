#include "runtime/rollback/netplay/Log.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "runtime/rollback/netplay/RollbackPlatform.h"

namespace Rollback {
namespace {

constexpr const char* kLogSetting = "ggpo_log";
constexpr const char* kLogFileSetting = "ggpo_log_file";
constexpr const char* kLogFileNameFormat = "log-%d.log";

enum LogMode : int { kModeUnread, kModeOff, kModeOn };

struct LogState {
    std::mutex lock;
    std::atomic<int> mode{kModeUnread};  // "ggpo_log" as read; lets a switched-off log skip the lock
    bool started = false;                // the first enabled line has been written
    bool toFile = false;                 // "ggpo_log_file" said "true"
    FILE* file = nullptr;                // opened on demand; retried while it fails
    uint32_t startTime = 0;              // clock value at the first enabled line
};

LogState& State() {
    static LogState state;
    return state;
}

// With the state locked: reads "ggpo_log" once.
bool EnabledLocked(LogState& state) {
    if (state.mode.load() == kModeUnread)
        state.mode.store(RollbackPlatform::GetConfigBool(kLogSetting) ? kModeOn : kModeOff);
    return state.mode.load() == kModeOn;
}

}  // namespace

bool LogEnabled() {
    LogState& state = State();
    const int mode = state.mode.load(std::memory_order_acquire);
    if (mode != kModeUnread) return mode == kModeOn;
    std::lock_guard<std::mutex> guard(state.lock);
    return EnabledLocked(state);
}

void LogV(const char* format, va_list args) {
    LogState& state = State();
    if (state.mode.load(std::memory_order_acquire) == kModeOff) return;
    std::lock_guard<std::mutex> guard(state.lock);
    if (!EnabledLocked(state)) return;
    if (!state.started) {
        state.toFile = RollbackPlatform::GetConfigBool(kLogFileSetting);
        state.startTime = RollbackPlatform::GetCurrentTimeMS();
        state.started = true;
    }
    if (state.toFile && !state.file) {
        char name[64];
        std::snprintf(name, sizeof name, kLogFileNameFormat, RollbackPlatform::GetProcessID());
        state.file = std::fopen(name, "w");
    }
    FILE* out = state.file ? state.file : stdout;
    const uint32_t elapsed = RollbackPlatform::GetCurrentTimeMS() - state.startTime;
    std::fprintf(out, "%d.%03d : ", static_cast<int>(elapsed / 1000), static_cast<int>(elapsed % 1000));
    std::vfprintf(out, format, args);
    std::fflush(out);
}

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(format, args);
    va_end(args);
}

void LogResetForTesting() {
    LogState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.file) std::fclose(state.file);
    state.file = nullptr;
    state.mode.store(kModeUnread);
    state.started = state.toFile = false;
    state.startTime = 0;
}

}  // namespace Rollback
