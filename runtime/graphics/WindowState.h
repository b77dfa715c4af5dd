// The window's state as scripts read and set it (caption, colour, size
// limits, full-screen switches, mouse lock and cursor), the window operations
// forwarded to the platform's window, and finding the display that shows the
// window or moving a window that left every display back onto one.
#pragma once

#include <cstdint>

// The window colour with alpha 0xFF in the top byte; room drawing clears with it.
extern uint32_t g_OutsideViewColour;
// The caption, a copy owned here (null until set).
extern char* g_pWindowCaption;
// A graphics reset is wanted (the window changes mode through it).
extern uint8_t g_DoReset;
// Whether the application surface is enabled and in use.
extern uint8_t g_AppSurfaceEnabled;
extern uint8_t g_bUsingAppSurface;

int GR_Window_Get_Region_Width();
int GR_Window_Get_Region_Height();
void GR_Window_Set_Min_Width(int width);
void GR_Window_Set_Max_Width(int width);
void GR_Window_Set_Min_Height(int height);
void GR_Window_Set_Max_Height(int height);
// The platform forms: the window reads the limits when it resizes.
void GR_Window_Set_Min_WidthM(int width);
void GR_Window_Set_Max_WidthM(int width);
void GR_Window_Set_Min_HeightM(int height);
void GR_Window_Set_Max_HeightM(int height);
void GR_Window_Set_Rectangle(int x, int y, int width, int height);
void GR_Window_Set_Color(uint32_t colour);
uint32_t GR_Window_Get_Color();
void GR_Window_Set_Caption(const char* text, bool force);
const char* GR_Window_Get_Caption();
void GR_Window_Set_CaptionM(const char* text, bool force);

void GR_Window_Set_FullScreen(bool on);
bool GR_Window_Get_FullScreen();
void GR_Window_Set_Showborder(bool on);
bool GR_Window_Get_Showborder();
void GR_Window_Enable_Borderless_Fullscreen(bool on);
bool GR_Window_Get_Borderless_Fullscreen();
void GR_Window_Mouse_Set(int x, int y);
void GR_Window_Mouse_Set_Locked(bool on);
bool GR_Window_Mouse_Get_Locked();
int GR_Window_Mouse_Get_Delta_X();
int GR_Window_Mouse_Get_Delta_Y();
void GR_Window_Set_Cursor(int cursor);
int GR_Window_Get_Cursor();
void GR_Window_Center();
void GR_Window_Set_Position(int x, int y);
void GR_Window_Set_Size(int width, int height);
int GR_Window_Get_X();
int GR_Window_Get_Y();
int GR_Window_Get_Width();
int GR_Window_Get_Height();
// Device 0's pointer in window pixels.
int GR_Window_Mouse_Get_X();
int GR_Window_Mouse_Get_Y();
// The number of displays and their rectangles (eight doubles each, a malloc'ed array).
int GR_Display_Get_Visible_Rects(double left, double top, double right, double bottom, double** rects);
void GR_Window_Minimise();
void GR_Window_Restore();

// The display (its index) that the window rectangle overlaps most; when it
// overlaps none, the nearest one with nearestIfNone, else -1. Each display is
// eight doubles, of which elements 4 to 7 are its left, top, right and bottom.
int GetDisplayFromWindow(double x, double y, double width, double height, int count, const double* rects,
                         bool nearestIfNone);
// Where a window of that size at (x, y) must go to lie on the nearest display
// when it is on none: false when it is visible already (or there is no
// display) and nothing needs moving.
bool WindowPositionOnDisplays(double x, double y, double width, double height, int count, const double* rects,
                              double* newX, double* newY);
void EnsureWindowIsVisible();

// Back to the start values (tests).
void WindowState_ResetForTest();
