// One frame of the running room: the application surface's upkeep, the
// Pre-Draw event, the room drawn once per visible view (or once through the
// default camera), Post-Draw, the copy of the application surface to the
// window, the GUI pass with its view, the surface-stack check and the cursor.
#pragma once

#include <cstdint>

#include "runtime/graphics/Matrix.h"

// What a frame needs of the run layer above (installed by its link).
struct RoomDrawHooks {
    int32_t* currentView = nullptr;     // the view being drawn
    int32_t* cursorSprite = nullptr;    // the cursor sprite, -1 none
    int32_t* cursorSubimage = nullptr;  // its frame
    void (*updateActiveLists)() = nullptr;
    // The built-in mouse cursor's texture for DrawHardwareCursor (null: none).
    void* (*mouseCursorTexture)() = nullptr;
};
void RoomDraw_SetHooks(const RoomDrawHooks& hooks);
// The view being drawn (0 when not told).
int32_t RoomDraw_CurrentView();

// Application surface state beside the graphics layer's.
extern int32_t g_OldApplicationWidth, g_OldApplicationHeight;
extern bool g_NewApplicationSize;
extern int32_t g_NewApplicationWidth, g_NewApplicationHeight;
extern bool g_creatingApplicationSurface;
extern bool g_Application_Surface_Autodraw;
// The texture slot of the surface the current view draws into, -1 for none.
extern int32_t g_CurrViewSurfaceTexture;
// Microseconds spent in target switches and clears (only grows).
extern int64_t g_GLSleepTime;
// Window pixels to GUI coordinates (the mouse-to-GUI conversions read it).
extern zvMatrix g_ScreenToGUITransform;
// The GUI options (kept with the room list).
extern bool g_GUI_Maximise;
extern float g_GUI_Xoffset, g_GUI_Yoffset;
extern float g_GUI_X_Scale, g_GUI_Y_Scale;

void Draw_Room();
void DrawTheRoom(const float* rect, float viewWidth, float viewHeight);
// Fits the window region to the running room's visible view ports (or the room).
void Draw_Room_SetSize();
void RenderSurface_AspectAdjusted(int surface, int x, int y, int width, int height, bool keepAspect,
                                  bool neutralStates);
void SetGuiView();
void CalcGUITransformMat(zvMatrix* guiToView, zvMatrix* screenToGUI, float* xscale, float* yscale, float* xoffset,
                         float* yoffset);
void Calc_GUI_Scale();
// The GUI rectangle (left, top, right, bottom) into rect; either matrix may be null.
void Calc_GUI_Matrices_And_Rect(zvMatrix* guiToView, zvMatrix* screenToGUI, float rect[4]);
// GUI coordinates to window pixels, through the GUI scales and offsets.
void GUIToWindow(float gx, float gy, float* wx, float* wy);
void DrawHardwareCursor(float x, float y, float alpha);

// Back to the start values (tests).
void RoomDraw_ResetForTest();
