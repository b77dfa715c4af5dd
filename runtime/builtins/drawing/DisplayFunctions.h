// The display, window and screen built-ins: the display's size, refresh rate
// and mouse, frame pacing, the window's state and mouse, and screenshots.
#pragma once

// Forward declarations are enough, as the prototypes use these types only through references and
// pointers; the header therefore pulls in no other.
struct RValue;
class CInstance;

// Gives every built-in the one signature that script calls share: the answer goes into result, and
// the arguments are read from args by index. The macro is undefined after the list, so its name
// does not reach files that include this header.
#define DISPLAY_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
DISPLAY_BUILTIN(F_DisplayGetWidth);
DISPLAY_BUILTIN(F_DisplayGetHeight);
DISPLAY_BUILTIN(F_DisplayGetFrequency);
DISPLAY_BUILTIN(F_DisplayGetOrientation);
DISPLAY_BUILTIN(F_DisplayReset);
DISPLAY_BUILTIN(F_DisplayMouseGetX);
DISPLAY_BUILTIN(F_DisplayMouseGetY);
DISPLAY_BUILTIN(F_DisplayMouseSet);
// This and the UI visibility call below are accepted but inert, and answer 0.
DISPLAY_BUILTIN(F_DrawSetWindowsAlternateSync);
DISPLAY_BUILTIN(F_DisplaySetUIVisibility);
// Takes 0, 1 or 2; other numbers are ignored without an error.
DISPLAY_BUILTIN(F_DisplaySetTimingMethod);
DISPLAY_BUILTIN(F_DisplayGetTimingMethod);
DISPLAY_BUILTIN(F_DisplaySetSleepMargin);
DISPLAY_BUILTIN(F_DisplayGetSleepMargin);
// Accepted without effect, although the getter below reports the window's real state.
DISPLAY_BUILTIN(F_WindowSetVisible);
DISPLAY_BUILTIN(F_WindowGetVisible);
DISPLAY_BUILTIN(F_WindowSetFullscreen);
DISPLAY_BUILTIN(F_WindowGetFullscreen);
DISPLAY_BUILTIN(F_WindowSetShowicons);
DISPLAY_BUILTIN(F_WindowGetShowicons);
DISPLAY_BUILTIN(F_WindowSetStayontop);
DISPLAY_BUILTIN(F_WindowGetStayontop);
DISPLAY_BUILTIN(F_WindowSetSizeable);
DISPLAY_BUILTIN(F_WindowGetSizeable);
DISPLAY_BUILTIN(F_WindowSetShowborder);
DISPLAY_BUILTIN(F_WindowGetShowborder);
DISPLAY_BUILTIN(F_WindowSetCaption);
DISPLAY_BUILTIN(F_WindowGetCaption);
DISPLAY_BUILTIN(F_WindowSetCursor);
DISPLAY_BUILTIN(F_WindowGetCursor);
DISPLAY_BUILTIN(F_WindowSetColor);
DISPLAY_BUILTIN(F_WindowGetColor);
DISPLAY_BUILTIN(F_WindowEnableBorderlessFullscreen);
DISPLAY_BUILTIN(F_WindowGetBorderlessFullscreen);
DISPLAY_BUILTIN(F_WindowSetMinWidth);
DISPLAY_BUILTIN(F_WindowSetMaxWidth);
DISPLAY_BUILTIN(F_WindowSetMinHeight);
DISPLAY_BUILTIN(F_WindowSetMaxHeight);
DISPLAY_BUILTIN(F_WindowSetPosition);
DISPLAY_BUILTIN(F_WindowSetSize);
DISPLAY_BUILTIN(F_WindowSetRectangle);
DISPLAY_BUILTIN(F_WindowCenter);
DISPLAY_BUILTIN(F_WindowDefault);
DISPLAY_BUILTIN(F_WindowGetX);
DISPLAY_BUILTIN(F_WindowGetY);
DISPLAY_BUILTIN(F_WindowGetWidth);
DISPLAY_BUILTIN(F_WindowGetHeight);
// Takes four numbers and returns a flat array, eight entries to a rectangle, empty when there is
// none.
DISPLAY_BUILTIN(F_DisplayGetVisibleRects);
DISPLAY_BUILTIN(F_WindowMinimise);
DISPLAY_BUILTIN(F_WindowRestore);
DISPLAY_BUILTIN(F_WindowMouseGetX);
DISPLAY_BUILTIN(F_WindowMouseGetY);
DISPLAY_BUILTIN(F_WindowMouseSet);
DISPLAY_BUILTIN(F_WindowMouseSetLocked);
DISPLAY_BUILTIN(F_WindowMouseGetLocked);
DISPLAY_BUILTIN(F_WindowMouseGetDeltaX);
DISPLAY_BUILTIN(F_WindowMouseGetDeltaY);
DISPLAY_BUILTIN(F_WindowViewMouseGetX);
DISPLAY_BUILTIN(F_WindowViewMouseGetY);
DISPLAY_BUILTIN(F_WindowViewMouseSet);
DISPLAY_BUILTIN(F_WindowViewsMouseGetX);
DISPLAY_BUILTIN(F_WindowViewsMouseGetY);
DISPLAY_BUILTIN(F_WindowViewsMouseSet);
DISPLAY_BUILTIN(F_ScreenSave);
// Clips the requested part to the window first, so the saved image can be smaller than asked for.
DISPLAY_BUILTIN(F_ScreenSavePart);
#undef DISPLAY_BUILTIN

// Declared outside the macro because native code calls it with a plain C string.
void ZVKTL_window_set_caption(const char* caption);

// The anti-aliasing level the last display_reset asked for (0 before any).
int Display_RequestedMultiSample();
