// The window's sizes and options as the runtime sees them: what the data file
// asks for, what the window and its drawable are, and the limits and flags the
// window built-ins change. The platform's window keeps them up to date.
#pragma once

#include <cstdint>

// The data file's window: wanted content size and flags (bit 0 full screen,
// 1 vertical sync, 3 interpolate, 5 show the cursor, 6 sizeable, 7 full
// screen allowed, 8 the dock and menu bar may pop up in full screen).
extern int g_InitialScreenSizeX;
extern int g_InitialScreenSizeY;
extern uint32_t g_InitialScreenFlags;
// The runtime's full-screen state, and whether full screen means the
// borderless window rather than the desktop's own full-screen space.
extern bool wind_fullscreen;
extern bool wind_fullscreen_borderless;
// The drawable in pixels (client and device), the window's content size,
// the window region, and the main screen's size.
extern int g_ClientWidth;
extern int g_ClientHeight;
extern int g_DeviceWidth;
extern int g_DeviceHeight;
extern int g_WindowWidth;
extern int g_WindowHeight;
extern int wind_regionwidth;
extern int wind_regionheight;
extern int g_DisplayWidth;
extern int g_DisplayHeight;
// Content size limits, -1 for none.
extern int g_WindowMinWidth;
extern int g_WindowMaxWidth;
extern int g_WindowMinHeight;
extern int g_WindowMaxHeight;
// The cursor window_set_cursor chose: -1 none, -3 crosshair, -4 I-beam,
// -7 up-down resize, -9 left-right resize, -12 and -21 pointing hand,
// anything else the arrow.
extern int gMainWindowCursor;
// The window's backing scale factor (drawable pixels per point), 1.0 at start.
extern double g_backingScaleFactor;
// Linear texture filtering, chosen when the window opened (its flags' bit 3).
extern uint8_t g_InterpolatePixels;
