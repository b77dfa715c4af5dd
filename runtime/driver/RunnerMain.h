// The entry both programs share (kestova, tovarin): the program's own options,
// the close and fault signals, the driver's run and the HTTP client's shut-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"

// Exit status of a command line the program refuses (a bad "-frames" value).
constexpr int kExitBadCommandLine = 2;

// What the program reads of its arguments itself; the runner's own options
// are processed by the command line (unknown ones are reported there).
struct RunnerOptions {
    // "-frames N": stop the game after N frames (0: run until it ends).
    int64_t frames = 0;
};

// Reads the program's options from `args` (the program path first). False,
// with a message for the user in `error`, when a value is bad: "-frames"
// takes a whole number of at least 1.
bool RunnerOptions_Parse(const std::vector<std::string>& args, RunnerOptions* options, std::string* error);

// Runs the runner on the compiled application `initLLVM`; returns the exit
// status: 0 when the game ran, 1 when it could not be started, 2 for a
// refused command line.
int Runner_Main(int argc, char** argv, InitLLVMFn initLLVM);
