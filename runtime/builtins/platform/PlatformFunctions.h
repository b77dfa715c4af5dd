// The platform family's registration hooks that the runtime core calls
// (the named constants of this platform).
#pragma once

// Registers this platform's built-in constant names (called while the named
// constants are set up at start-up).
void InitZuvoFunctionConstants();

#include "runtime/core/code/BuiltinSignature.h"

// Registers the platform family in its order: the virtual keys, the stubs of
// other platforms and the platform-service built-ins.
void InitZuvoFunctions();
// Registers the Windows-store names, each bound to a stub that prints a line.
void InitMetroFunctions();

// The GUI layer's size and the screen-to-GUI conversion.
BuiltinFunction F_Zuvo_SetGUISize;
BuiltinFunction F_Zuvo_SetGUIMaximise;
BuiltinFunction F_Zuvo_GetGUIWidth;
BuiltinFunction F_Zuvo_GetGUIHeight;

// Device mouse, application surface and video built-ins.
BuiltinFunction F_Zuvo_MouseRawX;
BuiltinFunction F_Zuvo_MouseRawY;
BuiltinFunction F_Zuvo_MouseX;
BuiltinFunction F_Zuvo_MouseY;
BuiltinFunction F_Zuvo_MouseXToGUI;
BuiltinFunction F_Zuvo_MouseYToGUI;
BuiltinFunction F_Zuvo_MouseCheckButton;
BuiltinFunction F_Zuvo_MouseCheckButtonPressed;
BuiltinFunction F_Zuvo_MouseCheckButtonReleased;
BuiltinFunction F_Zuvo_ApplicationSurfaceEnable;
BuiltinFunction F_Zuvo_ApplicationSurfaceIsEnabled;
BuiltinFunction F_Zuvo_ApplicationSurfaceDrawEnable;
BuiltinFunction F_Zuvo_ApplicationSurfaceIsDrawEnabled;
BuiltinFunction F_Zuvo_ApplicationGetPosition;
BuiltinFunction F_Zuvo_VideoDraw;
// The video frame's surface, buffer, width and height (-4: none made yet).
extern double VideoPlayer_surface, VideoPlayer_buffer, VideoPlayer_w, VideoPlayer_h;
// Raw window position of a mouse device (0-10); 0 for any other.
int GetRawMouseX(int device);
int GetRawMouseY(int device);
BuiltinFunction F_Zuvo_GetConfig;
BuiltinFunction F_Zuvo_GetInfo;
BuiltinFunction F_Zuvo_ReleaseMode;
BuiltinFunction F_Zuvo_InputRecord;
BuiltinFunction F_Zuvo_InputSave;
BuiltinFunction F_Zuvo_InputPlayback;
