// `tovarin` started as `scripts/run` starts it and then sent SIGTERM or
// SIGINT (a terminal's Ctrl-C): the game ends as closing its window ends it,
// so the Game End event saves the state file before the program exits with 0.
// A fault (SIGSEGV) leaves the crash report first and then ends the program
// by the fault.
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

std::string TaskFile(pid_t pid, pid_t task, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(task) + "/" + name);
    std::string text;
    std::getline(in, text);
    return text;
}

// The system call a thread of the stopped process waits in, or -1 when it is
// in none (it runs).
long CallOf(pid_t pid, pid_t task) {
    std::istringstream in(TaskFile(pid, task, "syscall"));
    long call = -1;
    return (in >> call) ? call : -1;
}

bool Stopped(pid_t pid, pid_t task) {
    const std::string stat = TaskFile(pid, task, "stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

// A thread of the program's own other than the main one that waits on a
// futex (a worker between jobs), or 0.
pid_t WaitingWorker(pid_t pid) {
    for (const fs::directory_entry& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        const pid_t task = pid_t(std::stol(e.path().filename().string()));
        // The software drawing's own threads are the driver's, not ours.
        if (task != pid && TaskFile(pid, task, "comm").rfind("llvmpipe", 0) != 0 && CallOf(pid, task) == SYS_futex)
            return task;
    }
    return 0;
}

// Sends `signal` to a thread (the main one, or a waiting worker) while the
// main thread sleeps between frames, as a fault there would come: inside the
// frame's work (an allocation, a lock) a signal sent from outside could find
// the report's own needs taken, which no fault of the program's own code
// does. The process is stopped, its threads looked at, and let go with the
// signal pending.
bool SignalWhileTheMainThreadSleeps(pid_t pid, int signal, bool worker) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
        ::kill(pid, SIGSTOP);
        // The stop takes a moment to reach the threads.
        for (int look = 0; look < 200 && !Stopped(pid, pid); ++look)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const long call = CallOf(pid, pid);
        const pid_t target = worker ? WaitingWorker(pid) : pid;
        if ((call == SYS_clock_nanosleep || call == SYS_nanosleep) && target != 0) {
            const bool sent = syscall(SYS_tgkill, pid, target, signal) == 0;
            ::kill(pid, SIGCONT);
            return sent;
        }
        ::kill(pid, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return false;
}

// A fault on the main thread, or on another (the main thread then makes the
// report), leaves the crash report the crash handler writes and ends the
// program by the fault.
TEST(TovarinSignals, AFaultLeavesTheCrashReportAndEndsTheProgramByTheFault) {
    const fs::path build = fs::current_path();
    const std::string program = (build / "tovarin").string();
    const std::string game = (build / "tovarin-bundle" / "game.ios").string();
    for (const bool worker : {false, true}) {
        SCOPED_TRACE(worker ? "on a worker thread" : "on the main thread");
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
            ASSERT_TRUE(SignalWhileTheMainThreadSleeps(child.Pid(), SIGSEGV, worker));
            // A generous guard, not a timing claim: the report takes a moment.
            status = child.Wait(60);
            output = child.Output();
        }
        // The program ends by the fault: the system's death by SIGSEGV, or a
        // sanitizer's report and its failing status. Never a clean end.
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_NE(status, 0) << output;
        EXPECT_NE(status, -1) << output;
        // The report does not hide the sanitizer's own: the fault reaches it.
        EXPECT_NE(output.find("AddressSanitizer: SEGV"), std::string::npos) << output;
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
        EXPECT_EQ(current.size() > 63 ? current.substr(current.size() - 63) : "", std::string(62, '-') + "\n")
            << current;
        // The same report is appended to the file of every crash.
        EXPECT_EQ(FileText(area / "crash.txt"), current);
        fs::remove_all(dir);
    }
}

}  // namespace
