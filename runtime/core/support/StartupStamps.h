// Start-up stamps: when each phase of a program's start ended, on the
// monotonic clock, for the start-up benchmark. A program started with
// KESTOVA_STARTUP_STAMPS naming a file writes its stamps there once, after
// its first frame, one "phase nanoseconds" line each in phase order (a phase
// the program never reached has no line). Without the variable nothing is
// written; recording a stamp is one clock read either way.
//
// Invariants: a phase keeps the first time it was stamped; the stamps are
// written at most once per process.
#pragma once

#include <cstdint>

enum class StartupPhase : int {
    StaticInit,   // the program's first static initialiser ran (loading ended)
    Main,         // main was entered (static initialisation ended)
    CommandLine,  // the command line was read
    DataFile,     // the data file was read and its header pass done
    Window,       // the window (or the headless display) exists
    GLContext,    // the OpenGL context is current
    Shaders,      // the built-in shaders are compiled
    Preparation,  // the game's tables are bound and its first room started
    FirstFrame,   // the first frame was drawn
    Count
};

void StartupStamp(StartupPhase phase);
// The phase's stamp in monotonic nanoseconds, 0 when not stamped.
int64_t StartupStamp_Get(StartupPhase phase);
// The phase's name as written ("static_init", "main", ...).
const char* StartupStamp_Name(StartupPhase phase);
// Writes the stamps to the file KESTOVA_STARTUP_STAMPS names (once).
void StartupStamps_Write();
