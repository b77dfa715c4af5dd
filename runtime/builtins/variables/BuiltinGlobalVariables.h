// The global rows of the built-in variable table: script arguments, rooms and
// views, game state, mouse and keyboard, clock, the running event and errors.
#pragma once

#include "runtime/graphics/Texture.h"   // g_ApplicationSurface
#include "runtime/run/loop/MainLoop.h"  // g_curRoomFPS
#include "runtime/text/FontAdd.h"       // g_nFontTextureSize

#include <cstdint>

#include "runtime/core/code/ScriptArguments.h"
#include "runtime/core/values/RValue.h"
// The font texture page size and the application surface id, kept by the
// font and graphics layers when they are linked.
// The frame rate measured from the last frame's duration.

class CInstance;

// `mouse_x` and `mouse_y` as `self` reads them (the pointer on the GUI layer
// for an instance drawn there, else its place in the room through the
// views; `self` may be null or any object), both from one conversion: the
// widgets that test the pointer against their box want both, every frame.
void MousePointSeenBy(const CInstance* self, double* x, double* y);

// Registers the 101 global rows in their fixed order.
void InitGlobalBuiltinVariables();

// What the variable rows read of modules still to be built: the audio
// module's main bus, the device's antialiasing levels. Each module fills its entry when it lands;
// until then (null) the rows give their defaults.
struct PendingVariableSources {
    void (*audioMainBus)(RValue* out) = nullptr;
    int (*antialiasLevels)() = nullptr;
};
extern PendingVariableSources g_PendingVariableSources;
