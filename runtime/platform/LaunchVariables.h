// What a launching runner hands the program it starts through the
// environment (a game started by another one: its launch parameters, window
// size and full-screen state, the pipe to notify once the window exists).
//
// They are taken at the top of `main`, before any thread exists, and removed
// from the environment there: by the time the start uses them, other threads
// (the GL driver's loader, SDL's audio thread, the job threads) read the
// environment, and removing a variable under them is a data race. Each is
// used once and forgotten after its use, so a game restarted in the same
// process does not apply it again; none reaches a process this one starts.
//
// Main thread only.
#pragma once

enum class LaunchVariable {
    kLaunchParameters,  // "KESTOVA_INITIAL_LAUNCH_PARAMETERS"
    kWindowWidth,       // "KESTOVA_INITIAL_WINDOW_WIDTH"
    kWindowHeight,      // "KESTOVA_INITIAL_WINDOW_HEIGHT"
    kWindowFullScreen,  // "KESTOVA_INITIAL_WINDOW_FS"
    kWindowBorderless,  // "KESTOVA_INITIAL_WINDOW_FS_BORDERLESS"
    kExecNotifyPipe,    // "KESTOVA_EXEC_NOTIFY_PIPE"
    kCount
};

// Reads every launch variable from the environment and removes it there; a
// variable the environment lacks is taken as not given.
void LaunchVariables_Take();
// The value taken, or null when it was not given or was used already.
const char* LaunchVariables_Get(LaunchVariable variable);
// Marks the variable used.
void LaunchVariables_Forget(LaunchVariable variable);
