// The programs' starts as the user meets them: `tovarin` (and `kestova` on
// Tovarin's file) launched as processes with -frames 1, each phase read from
// the stamps the program writes (KESTOVA_STARTUP_STAMPS) and reported as
// milliseconds since launch: dynamic loading (to the first static
// initialiser), static initialisation (to main), the command line, the data
// file, the window, the OpenGL context, the built-in shaders, preparation
// and the first frame. Headless always; in a window too when DISPLAY is set
// (run under Xvfb for the windowed figures). `ms_without_gl` is the whole
// start less the OpenGL context's own phase (the driver's initialisation).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

int64_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Launches the program, waits for it and reads its stamps; empty on failure.
std::map<std::string, int64_t> Launch(const std::vector<std::string>& args, const std::string& stamps,
                                      int64_t* launched) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::filesystem::remove(stamps);
    pid_t pid = 0;
    *launched = Now();
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    std::map<std::string, int64_t> read;
    if (failed) return read;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(stamps);
    std::string name;
    int64_t at = 0;
    while (in >> name >> at) read[name] = at;
    return read;
}

void StartPhases(benchmark::State& state, const char* program, bool windowed) {
    if (windowed && !std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run under Xvfb for the windowed start");
        return;
    }
    char pattern[] = "/tmp/kestova-start-XXXXXX";
    const std::string home = mkdtemp(pattern);
    const std::string stamps = home + "/stamps";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("KESTOVA_STARTUP_STAMPS", stamps.c_str(), 1);
    std::vector<std::string> args{program, "-game", TOVARIN_GAME_FILE, "-frames", "1"};
    if (!windowed) args.push_back("-headless");
    const std::vector<std::string> phases{"static_init", "main",    "command_line", "data_file",  "window",
                                          "gl_context",  "shaders", "preparation",  "first_frame"};
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state) {
        int64_t launched = 0;
        const std::map<std::string, int64_t> got = Launch(args, stamps, &launched);
        if (!got.count("first_frame")) {
            state.SkipWithError("the program wrote no first-frame stamp");
            break;
        }
        int64_t before = launched;
        for (const std::string& p : phases) {
            const auto it = got.find(p);
            if (it == got.end()) continue;
            sums["ms_" + p] += double(it->second - before) / 1e6;
            if (p == "gl_context") sums["gl_ms"] += double(it->second - before) / 1e6;
            before = it->second;
        }
        sums["ms_total"] += double(got.at("first_frame") - launched) / 1e6;
        ++runs;
    }
    for (const auto& [name, sum] : sums) state.counters[name] = runs ? sum / runs : 0;
    if (runs) state.counters["ms_without_gl"] = (sums["ms_total"] - sums["gl_ms"]) / runs;
    unsetenv("KESTOVA_STARTUP_STAMPS");
    unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

void BM_TovarinProcessHeadless(benchmark::State& state) { StartPhases(state, TOVARIN_PROGRAM, false); }
void BM_TovarinProcessWindowed(benchmark::State& state) { StartPhases(state, TOVARIN_PROGRAM, true); }
void BM_KestovaProcessHeadless(benchmark::State& state) { StartPhases(state, KESTOVA_PROGRAM, false); }

}  // namespace

BENCHMARK(BM_TovarinProcessHeadless)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TovarinProcessWindowed)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_KestovaProcessHeadless)->Unit(benchmark::kMillisecond)->Iterations(20);
