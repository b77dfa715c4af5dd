// The driver of the runner: start-up, frames and shut-down as the application
// delegate's frame-step state machine, run from a plain loop.
#pragma once

#include <cstdint>

#include "runtime/core/code/CodeSources.h"

// The platform's start-up, one frame, and shut-down.
void Mac_Startup();
int Mac_Process();
void Mac_End();

class RunnerDriver {
public:
    enum State {
        kStartup = 5,
        kSplashDelay = 6,
        kSplash = 7,
        kSplashHold = 8,
        kSecondPhase = 9,
        kRunning = 11,
        kEnding = 12,
        kEnded = 13
    };

    // Runs the compiled application `initLLVM` (its entry hands over its
    // tables; null: none). `maxFrames` > 0 stops the game after that many
    // frames (the "-frames" option of the program).
    explicit RunnerDriver(InitLLVMFn initLLVM, int64_t maxFrames = 0);
    // One tick of the state machine.
    void PerformGameStep();
    // Ticks until the state machine has ended; returns the exit status
    // (1 when the game could not be started).
    int Run();
    int State() const { return m_state; }
    int64_t Frames() const { return m_frames; }
    bool GameStarted() const { return m_gameStarted; }

private:
    void Enter(int state);
    bool BeenInStateFor(double seconds) const;

    int m_state = kStartup;
    int64_t m_stateEntered = 0;
    int64_t m_maxFrames = 0;
    int64_t m_frames = 0;
    bool m_gameStarted = false;
};

// Builds the command line from the process arguments after the program path
// (each followed by a space) and the launch parameters, then starts up.
void Platform_BuildCommandLine();
