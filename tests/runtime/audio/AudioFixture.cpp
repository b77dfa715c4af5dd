/*
 * Keeps one process-wide clock, sleep count and log that the audio engine reaches through plain
 * function pointers. SetUp installs the defaults, the real clock and the line keeper, then empties
 * the log, so lines logged during installation are dropped.
 */
#include "tests/runtime/audio/AudioFixture.h"

#include <mutex>

#include "runtime/audio/core/host/SteadyClock.h"
#include "runtime/audio/core/host/Thread.h"
#include "runtime/audio/zval/HostSetup.h"

namespace audiotest {

std::atomic<int64_t> g_now{0};
std::atomic<int> g_sleeps{0};

namespace {

std::mutex g_logLock;
std::vector<std::pair<int, std::string>> g_lines;

void KeepLine(int level, const char* text) {
    std::lock_guard<std::mutex> hold(g_logLock);
    g_lines.emplace_back(level, text);
}

int64_t FakeNow() { return g_now.load(); }

// Advances the clock instead of waiting: a sleep of 5 adds 5,000,000 to g_now.
void FakeSleep(uint64_t milliseconds) {
    g_sleeps.fetch_add(1);
    g_now.fetch_add(int64_t(milliseconds) * 1000000);
}

}  // namespace

void UseFakeClock(int64_t start) {
    g_now.store(start);
    g_sleeps.store(0);
    zval::SetSteadyClock(&FakeNow);
    ZVAL_SetThreadFunctions(nullptr);
    // Must follow the call above, which puts the default thread functions back and would undo this
    // sleep.
    zval::thread::_sleep = &FakeSleep;
}

void UseRealClock() {
    zval::SetSteadyClock(nullptr);
    ZVAL_SetThreadFunctions(nullptr);
}

std::vector<std::pair<int, std::string>> LoggedLines() {
    std::lock_guard<std::mutex> hold(g_logLock);
    return g_lines;
}

bool Logged(const std::string& text) {
    // Walks a copy, so the lock is already released while comparing.
    for (const auto& [level, line] : LoggedLines()) {
        if (line == text) return true;
    }
    return false;
}

void ClearLog() {
    std::lock_guard<std::mutex> hold(g_logLock);
    g_lines.clear();
}

void AudioTest::SetUp() {
    ZVAL_SetAllocatorFunctions(nullptr);
    ZVAL_SetFilesystemFunctions(nullptr);
    ZVAL_SetMutexFunctions(nullptr);
    UseRealClock();
    static constexpr zval_log_fns_t kKeep = {&KeepLine};
    ZVAL_SetLogFunctions(&kKeep);
    std::lock_guard<std::mutex> hold(g_logLock);
    g_lines.clear();
}

void AudioTest::TearDown() { UseRealClock(); }

}  // namespace audiotest
