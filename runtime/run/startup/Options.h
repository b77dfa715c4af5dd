// The game options of the "OPTN" chunk: window and error switches,
// compatibility flags and the game's named constants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/audio/AudioInterface.h"     // g_AudioThrowOnError
#include "runtime/core/support/Error.h"       // option_aborterrors, option_displayerrors
#include "runtime/core/values/NumberParse.h"  // g_strictStringNumberConversion
#include "runtime/core/values/RValue.h"       // g_fCopyOnWriteEnabled
#include "runtime/graphics/Primitives.h"      // Draw_Color, g_CoordFixScaleX/Y
#include "runtime/world/CollisionShapes.h"    // g_Collision_Compatibility_Mode

class ChunkView;

extern bool option_fullscreen;
extern bool option_interpolate;
extern bool option_noborder;
extern bool option_showcursor;
extern bool option_sizeable;
extern bool option_screenkey;
extern bool option_freeze;
extern bool option_writeerrors;
extern bool option_variableerrors;
extern bool option_disablesandbox;
extern uint32_t option_windowcolor;
extern bool g_strictJsonHandling;
extern bool g_Allow_Instance_Change;
extern bool g_Legacy_Primitive_Drawing_Behaviour;
extern bool g_UseRawMouseInput;
extern uint32_t g_InitialDrawColor;
extern int g_GameVersionMajor, g_GameVersionMinor, g_GameVersionBuild, g_GameVersionRevision;

// The game constants other than the special "@@" names, in file order.
extern std::vector<std::string> option_const_name;
extern std::vector<std::string> option_const_val;
extern int option_const_numb;

void Option_Init();
void Option_Quit();
// True, or false for a new-layout chunk of another layout version.
bool Option_Load(const ChunkView& chunk);
// 1, or the factor that scales speeds to 30 frames per second.
float Speed_Factor();
