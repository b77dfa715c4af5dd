// Ending and restarting the game, and saving a screenshot.
#pragma once

#include <cstdint>

#include "runtime/core/interpreter/VM.h"

// Runs the game-end scripts (once a run) and asks the frame loop to end the game.
void Command_EndGame();
// Asks the frame loop to restart the game and tags the restart for the debugger.
void Command_RestartGame();
// Saves the drawing region as a PNG file of the save area.
void Command_ScreenShot(const char* fileName);

// True while the game-end scripts run; true while the debugger restarts the game.
extern bool g_InEndGame;

// Stand-ins for what the commands otherwise ask of the graphics and debug
// modules (tests install them): a null entry uses the module itself (the
// window's region, the surface read-back, the debugger's tag list).
struct GameCommandHooks {
    int (*regionWidth)() = nullptr;
    int (*regionHeight)() = nullptr;
    // Reads back (x, y, w, h) of the drawing region asking for `format`; the
    // pixels (freed with freePixels) with their actual size and format, or null.
    uint8_t* (*grabScreenRect)(int x, int y, int w, int h, int format, int* outW, int* outH, int* outFormat) = nullptr;
    void (*freePixels)(uint8_t* pixels) = nullptr;
    const char* (*surfaceFormatName)(int format) = nullptr;
    void (*addDebugTag)(int kind, const char* text) = nullptr;
};
void GameCommands_SetHooks(const GameCommandHooks& hooks);

// The pixel format of 8-bit RGBA read-backs.
constexpr int kSurfaceFormatRGBA8 = 6;
