/*
 * Starts a program with its output in a log file and follows it by polling. The constructor spawns
 * the child; waiting for text rereads the whole log, and waiting for the end asks waitpid without
 * blocking. Whichever call sees the end first reaps the child and keeps its status in m_ended and
 * m_status, after which the pid is neither waited for nor signalled, since the system may reuse
 * it. RunProgram wraps this for a program that is simply run to its end.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds) {
    return Clock::now() + std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6));
}

// Follows the shell's convention: a child killed by signal 9 gives 128 + 9 = 137.
int StatusOf(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& logFile,
                           const std::vector<std::string>& environment)
    : m_log(logFile) {
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    // The pointers are taken only once argStore is full, because growing it would move the
    // strings. envStore below is handled alike.
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; e && *e; ++e) envStore.emplace_back(*e);
    envStore.insert(envStore.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Shares one open file, and so one write position, between both streams; opening the log twice
    // would let them overwrite each other. Must come after the open, as the actions run in order.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child starts with the default signal dispositions, whatever the test runner set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags the signal set and mask above are ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) == 0) m_pid = pid;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_ended) {
        ::kill(m_pid, SIGKILL);
        int raw = 0;
        waitpid(m_pid, &raw, 0);
    }
}

std::string ChildProcess::Output() const {
    std::ifstream in(m_log, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ChildProcess::WaitForOutput(const std::string& text, double seconds) {
    const auto end = After(seconds);
    while (Clock::now() < end) {
        if (Output().find(text) != std::string::npos) return true;
        if (m_ended) return false;
        int raw = 0;
        if (m_pid > 0 && waitpid(m_pid, &raw, WNOHANG) == m_pid) {
            m_ended = true;
            m_status = StatusOf(raw);
            // The child may have written between the read above and its end, so the log is read
            // once more.
            return Output().find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void ChildProcess::Signal(int signal) {
    if (m_pid > 0 && !m_ended) ::kill(m_pid, signal);
}

// Gives the exit status, or -1 if the child never started or had to be killed at the time limit.
int ChildProcess::Wait(double seconds) {
    if (m_pid <= 0) return -1;
    if (m_ended) return m_status;
    const auto end = After(seconds);
    while (Clock::now() < end) {
        int raw = 0;
        if (waitpid(m_pid, &raw, WNOHANG) == m_pid) {
            m_ended = true;
            m_status = StatusOf(raw);
            return m_status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    int raw = 0;
    waitpid(m_pid, &raw, 0);
    m_ended = true;
    m_status = -1;
    return -1;
}

int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* output, double seconds,
               const std::vector<std::string>& environment) {
    // mkstemp writes the chosen name into this array, so it cannot be a pointer to a literal.
    char name[] = "/tmp/kestova-run-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) ::close(fd);
    int status = -1;
    {
        ChildProcess child(program, args, name, environment);
        status = child.Wait(seconds);
        if (output) *output = child.Output();
    }
    ::unlink(name);
    return status;
}
