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

// Device mouse, application surface and video built-ins.
void F_Zuvo_MouseRawX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_MouseRawY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_MouseX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_MouseY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_MouseXToGUI(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_MouseYToGUI(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_MouseCheckButton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_MouseCheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_MouseCheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_ApplicationSurfaceEnable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_ApplicationSurfaceIsEnabled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_ApplicationSurfaceDrawEnable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_ApplicationSurfaceIsDrawEnabled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_ApplicationGetPosition(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_VideoDraw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The video frame's surface, buffer, width and height (-4: none made yet).
extern double VideoPlayer_surface, VideoPlayer_buffer, VideoPlayer_w, VideoPlayer_h;
// Raw window position of a mouse device (0-10); 0 for any other.
int GetRawMouseX(int device);
int GetRawMouseY(int device);
void F_Zuvo_GetConfig(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_GetInfo(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_ReleaseMode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_InputRecord(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_InputSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_InputPlayback(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
