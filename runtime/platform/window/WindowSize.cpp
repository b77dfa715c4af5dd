// The window's sizes and options.
#include "runtime/platform/window/WindowSize.h"

// Defines the plain globals that carry the window's state between modules: there is no logic and
// no lock here, sizes read 0 until something sets them, and the scale of 1.0 leaves sizes
// unchanged meanwhile.
int g_InitialScreenSizeX = 0;
int g_InitialScreenSizeY = 0;
uint32_t g_InitialScreenFlags = 0;
bool wind_fullscreen = false;
bool wind_fullscreen_borderless = false;
int g_ClientWidth = 0;
int g_ClientHeight = 0;
int g_DeviceWidth = 0;
int g_DeviceHeight = 0;
int g_WindowWidth = 0;
int g_WindowHeight = 0;
int wind_regionwidth = 0;
int wind_regionheight = 0;
int g_DisplayWidth = 0;
int g_DisplayHeight = 0;
int g_WindowMinWidth = -1;
int g_WindowMaxWidth = -1;
int g_WindowMinHeight = -1;
int g_WindowMaxHeight = -1;
int gMainWindowCursor = 0;
double g_backingScaleFactor = 1.0;
uint8_t g_InterpolatePixels = 0;
