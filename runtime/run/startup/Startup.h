// Start-up and shut-down of the runner: module initialisation, the two
// start-up phases, the initial window, and the finalisation order.
#pragma once

#include "runtime/core/support/MainThread.h"

#include <cstdint>

// The initial window size and flags, and the full-screen state.
#include "runtime/platform/window/WindowSize.h"

extern int g_bGetResolution;
extern bool g_BorderlessFullscreen;
extern bool g_ReStart;
extern int64_t g_StartTime;
// The first or second start-up phase failed to load the game.
extern bool g_GameLoadFailed;

bool Init();
void BeginToEnd();
bool DoTheWork();
void DrawSplash();
void InitKTLFunctions();
void EndOfGame();
void Quit();
void RunGame();
// Stores the debug flag and hands it to every registered handler (the
// built-in families with checking and plain variants install theirs).
void SetDebugMode(bool on);
using DebugModeHandler = void (*)(bool debug);
// Registers a handler once (a second registration of it changes nothing).
void SetDebugMode_AddHandler(DebugModeHandler handler);
void INITIALIZE_Locale();
void MMErrorHandler(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Start-up step 11: the initial-window environment variables, read once and removed.
void ApplyInitialWindowEnvironment();
