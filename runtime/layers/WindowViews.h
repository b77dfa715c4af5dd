// The views through which the room is shown: 32 view slots (slots 0-7 defined
// every frame from the running room's views), the letterbox of the
// application surface inside the window, and the conversions between window,
// application surface, GUI and room positions: the view under the mouse, the
// mouse in room coordinates per view, a room position placed on the screen.
// Also the cameras' least update and the hand-over of the cameras to the
// surface stack and texture drawing below.
#pragma once

#include <cstdint>

struct CViewKT;
class CCamera;

struct GRView {
    uint8_t defined;
    float xview, yview, wview, hview;  // the room area the view shows
    float xport, yport, wport, hport;  // where it is drawn on the application surface
    float angle;                       // degrees
    int32_t surfaceId;                 // -1: drawn to the screen
    int32_t cameraId;
};

inline constexpr int kViewSlots = 32;
extern GRView _views[kViewSlots];
extern int _views_count;

void INITIALIZE_Graphics_Window();
void GR_View_Undefine_All();
void GR_Window_View_Define(int slot, float px, float py, float pw, float ph, float vx, float vy, float vw, float vh,
                           float angle, int surfaceId, int cameraId);
void GR_Window_View_UnDefine(int slot);

// The letterbox bars' sizes (both 0 without letterboxing).
void GetLetterboxOffsets(int* offX, int* offY);
void Get_FullScreenOffset(int* left, int* top, int* right, int* bottom);
void GR_Window_GUI_Convert(int wx, int wy, int* gx, int* gy);
void GR_Window_View_Convert(int slot, int wx, int wy, int* x, int* y, bool toRoom);
void GR_Window_View_Convert_World(int slot, float rx, float ry, int* x, int* y);
int GR_Window_Views_Get_ID(int wx, int wy);
CViewKT* GetViewForMouse(int wx, int wy, int* x, int* y, bool toRoom);
void GR_Window_Views_Convert(int wx, int wy, int* x, int* y, bool toRoom);
int GR_Window_View_Mouse_Get_X(int slot);
int GR_Window_View_Mouse_Get_Y(int slot);
// GR_Window_Views_Mouse_Get_X and _Y are declared in runtime/layers/ViewMouse.h.
void GR_Window_Views_Mouse_Get_XY(int* x, int* y, int device);
void GR_Window_View_Mouse_Set(int slot, float rx, float ry);
void GR_Window_Views_Mouse_Set(float rx, float ry);

// Every frame: slot n from the running room's view n when views are enabled
// and it is visible, else undefined; slots 8-31 undefined.
void UpdateViews();

// The default camera (-1 none).
extern int g_DefaultCameraID;
// The camera's matrices sent to the renderer, the projection turned for the
// target drawn into.
void CameraApplyMatrices(CCamera* camera);
// The camera's view set to the rectangle and angle, rebuilt and applied
// (nothing for a null camera).
void UpdateCamera(float x, float y, float w, float h, float angle, CCamera* camera);
// The same for the default camera (the manager's temporary one when there
// is none), made the active camera; the camera active before.
CCamera* UpdateDefaultCamera(float x, float y, float w, float h, float angle);
// The run layer's index of the view being processed, which the per-frame
// view update sets around each camera update (null: not told).
void WindowViews_SetCurrentView(int32_t* currentView);
// Makes the default camera (once, while the game data loads).
void CreateDefaultCamera();
// The cached 2D camera with that rectangle and angle (within the math
// epsilon), stamped with this frame; null when none.
CCamera* FindCachedCamera(float x, float y, float w, float h, float angle);
// Copies a camera into the first empty cache slot, else the one used longest ago.
void CacheCamera(const CCamera* camera);
// Cameras found in the cache (statistics).
extern int64_t g_CameraCacheHits;
// The frame number the camera cache stamps its slots with.
uint32_t CameraCacheFrame();

// The module table's link: hands the cameras to the surface stack and to
// texture drawing, and the GUI conversion to the window mouse.
void GraphicsWindow_Link();

// Back to the start (tests).
void WindowViews_ResetForTest();
