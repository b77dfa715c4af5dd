// A program of the build started by a test as a user would start it: its
// arguments as a list (no shell), standard output and error into one file,
// and ways to wait for a line, signal it and collect its exit status.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ChildProcess {
public:
    // Starts `program` (a path) with `args` (program path excluded) and the
    // extra `environment` entries ("NAME=value"); the output goes to `logFile`.
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& logFile,
                 const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // Waits until the output holds `text` (false after `seconds`, or when the
    // program ended first).
    bool WaitForOutput(const std::string& text, double seconds);
    void Signal(int signal);
    // Waits for the end: the exit status, 128 + the signal for a program a
    // signal ended, or -1 when it is still running after `seconds` (it is
    // then killed).
    int Wait(double seconds);
    // Everything written so far.
    std::string Output() const;

private:
    pid_t m_pid = -1;
    int m_status = -1;
    bool m_ended = false;
    std::string m_log;
};

// Runs `program` with `args` to its end (killed after `seconds`); the exit
// status as ChildProcess::Wait gives it, and the output in `output`.
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* output,
               double seconds = 120, const std::vector<std::string>& environment = {});
