// `tovarin` started as `scripts/run` starts it and then sent SIGTERM or
// SIGINT (a terminal's Ctrl-C): the game ends as closing its window ends it,
// so the Game End event saves the state file before the program exits with 0.
// A fault on its main thread (SIGSEGV) leaves the crash report first and
// then ends the program by the fault.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

TEST(TovarinSignals, ACloseSignalRunsGameEndAndExitsCleanly) {
    const fs::path build = fs::current_path();
    const std::string program = (build / "tovarin").string();
    const std::string game = (build / "tovarin-bundle" / "game.ios").string();
    ASSERT_TRUE(fs::exists(program)) << program;
    ASSERT_TRUE(fs::exists(game)) << game;
    const fs::path dir = fs::temp_directory_path() / ("tovarin-signals-" + std::to_string(::getpid()));
    for (int signal : {SIGTERM, SIGINT}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path state = dir / "data" / "org.tovarin.planner" / "state.info";
        ChildProcess child(program, {"-game", game, "-headless", "-noaudio"}, (dir / "log.txt").string(),
                           {"XDG_DATA_HOME=" + (dir / "data").string()});
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(child.WaitForOutput("Entering main loop.", 60)) << child.Output();
        // Whatever start-up wrote goes: only the Game End event writes it again.
        fs::remove(state);
        child.Signal(signal);
        // A generous guard, not a timing claim: the run ends at its next tick.
        EXPECT_EQ(child.Wait(30), 0) << "signal " << signal << "\n" << child.Output();
        EXPECT_TRUE(fs::exists(state)) << "signal " << signal << "\n" << child.Output();
    }
    fs::remove_all(dir);
}

// A text file's content with its line ends as "\n" (the report's file
// writes "\r\n").
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string out;
    for (char c : text.str())
        if (c != '\r') out += c;
    return out;
}

// The system call the stopped process's main thread waits in, or -1 when it
// is in none (it runs).
long MainThreadCall(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/syscall";
    std::ifstream in(path);
    long call = -1;
    if (!(in >> call)) return -1;
    return call;
}

// Sends `signal` to the main thread while it sleeps between frames, as a
// fault there would come: inside the frame's work (an allocation, a lock)
// a signal sent from outside could find the report's own needs taken,
// which no fault of the program's own code does. The process is stopped,
// its main thread looked at, and let go with the signal pending.
bool SignalMainThreadAsleep(pid_t pid, int signal) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
        ::kill(pid, SIGSTOP);
        long call = -1;
        // The stop takes a moment to reach the thread.
        for (int look = 0; look < 200; ++look) {
            std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
            std::string text;
            std::getline(status, text);
            const size_t close = text.rfind(')');
            if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T') break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        call = MainThreadCall(pid);
        if (call == SYS_clock_nanosleep || call == SYS_nanosleep) {
            const bool sent = syscall(SYS_tgkill, pid, pid, signal) == 0;
            ::kill(pid, SIGCONT);
            return sent;
        }
        ::kill(pid, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return false;
}

TEST(TovarinSignals, AFaultOnTheMainThreadLeavesTheCrashReportAndEndsByTheFault) {
    const fs::path build = fs::current_path();
    const std::string program = (build / "tovarin").string();
    const std::string game = (build / "tovarin-bundle" / "game.ios").string();
    const fs::path dir = fs::temp_directory_path() / ("tovarin-fault-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path area = dir / "data" / "org.tovarin.planner";
    int status = 0;
    std::string output;
    {
        ChildProcess child(program, {"-game", game, "-headless", "-noaudio"}, (dir / "log.txt").string(),
                           {"XDG_DATA_HOME=" + (dir / "data").string()});
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(child.WaitForOutput("Entering main loop.", 60)) << child.Output();
        ASSERT_TRUE(SignalMainThreadAsleep(child.Pid(), SIGSEGV));
        // A generous guard, not a timing claim: the report takes a moment.
        status = child.Wait(60);
        output = child.Output();
    }
    // The program ends by the fault: the system's death by SIGSEGV, or a
    // sanitizer's report and its failing status. Never a clean end.
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(status, -1) << output;
#else
    EXPECT_EQ(status, 128 + SIGSEGV) << output;
#endif
    const std::string current = FileText(area / "crash_current.txt");
    // The report as the crash handler writes it: the start room is the
    // login room, so no account line.
    EXPECT_EQ(current.rfind("Fatal error\nDate Time: ", 0), 0u) << current << output;
    EXPECT_NE(current.find("\nVersion: "), std::string::npos) << current;
    EXPECT_NE(current.find("\nRoom: rm_login\n\n"), std::string::npos) << current;
    EXPECT_EQ(current.find("\nAccount: "), std::string::npos) << current;
    EXPECT_NE(current.find("Fatal signal SIGSEGV: an invalid memory access"), std::string::npos) << current;
    EXPECT_NE(current.find("\nUDID: "), std::string::npos) << current;
    EXPECT_EQ(current.size() > 63 ? current.substr(current.size() - 63) : "", std::string(62, '-') + "\n") << current;
    // The same report is appended to the file of every crash.
    EXPECT_EQ(FileText(area / "crash.txt"), current);
    fs::remove_all(dir);
}

}  // namespace
