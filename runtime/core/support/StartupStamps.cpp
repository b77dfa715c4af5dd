// Start-up stamps on the monotonic clock.
#include "runtime/core/support/StartupStamps.h"

#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kPhases = int(StartupPhase::Count);
constexpr const char* kNames[kPhases] = {"static_init", "main",    "command_line", "data_file",  "window",
                                         "gl_context",  "shaders", "preparation",  "first_frame"};
constexpr char kStampsVariable[] = "KESTOVA_STARTUP_STAMPS";

std::atomic<int64_t> g_stamps[kPhases];
std::atomic<bool> g_written{false};

int64_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Runs before the program's other static initialisers.
[[gnu::constructor(101)]] void StampStaticInit() { StartupStamp(StartupPhase::StaticInit); }

}  // namespace

void StartupStamp(StartupPhase phase) {
    const int i = int(phase);
    if (i < 0 || i >= kPhases) return;
    int64_t unset = 0;
    g_stamps[i].compare_exchange_strong(unset, Now());
}

int64_t StartupStamp_Get(StartupPhase phase) {
    const int i = int(phase);
    return i >= 0 && i < kPhases ? g_stamps[i].load() : 0;
}

const char* StartupStamp_Name(StartupPhase phase) {
    const int i = int(phase);
    return i >= 0 && i < kPhases ? kNames[i] : "";
}

void StartupStamps_Write() {
    const char* path = std::getenv(kStampsVariable);
    if (!path || !*path || g_written.exchange(true)) return;
    FILE* out = std::fopen(path, "w");
    if (!out) return;
    for (int i = 0; i < kPhases; ++i)
        if (const int64_t t = g_stamps[i].load()) std::fprintf(out, "%s %lld\n", kNames[i], static_cast<long long>(t));
    std::fclose(out);
}
