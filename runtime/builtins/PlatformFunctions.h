// The platform family's registration hooks that the runtime core calls
// (the named constants of this platform).
#pragma once

// Registers this platform's built-in constant names (called while the named
// constants are set up at start-up).
void InitZuvoFunctionConstants();

#include "runtime/core/values/RValue.h"

class CInstance;

// Registers the platform family in its order: the virtual keys, the stubs of
// other platforms and the platform-service built-ins.
void InitZuvoFunctions();
// Registers the Windows-store names, each bound to a stub that prints a line.
void InitMetroFunctions();

// The GUI layer's size and the screen-to-GUI conversion.
void F_Zuvo_SetGUISize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_SetGUIMaximise(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_GetGUIWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_GetGUIHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// A raw window position through the screen-to-GUI transform.
void ConvertRawToGUI(float x, float y, float* gx, float* gy);
