// The global rows of the built-in variable table: script arguments, rooms and
// views, game state, mouse and keyboard, clock, the running event and errors.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

constexpr int MAX_ARGUMENTS = 16;
// The running script's arguments and their count, kept by the call mechanism.
extern RValue* Argument;
extern int g_ArgumentCount;
// The font texture page size and the application surface id, kept by the
// font and graphics layers when they are linked.
extern int g_nFontTextureSize;
extern int g_ApplicationSurface;
// The frame rate measured from the last frame's duration.
extern float g_curRoomFPS;

// Registers the 101 global rows in their fixed order.
void InitGlobalBuiltinVariables();
