// The drawing layer's outer frame: start-up and shut-down, the drawing
// region, the viewport, the 2D view area (its camera and culling extents)
// and the frame bracket.
#pragma once

#include <cstdint>

#include "runtime/graphics/Frustum.h"

struct RTexture;
struct RValue;

extern int32_t region_width, region_height;
extern int32_t g_ViewPortX, g_ViewPortY, g_ViewPortW, g_ViewPortH;
extern float g_ViewAreaX, g_ViewAreaY, g_ViewAreaW, g_ViewAreaH, g_ViewAreaA;
// Left, top, right, bottom of the view area in room units, enlarged for rotation.
extern float g_roomExtents[4];
extern int32_t g_SolidWhiteTexture;
extern RTexture* g_SolidWhiteTexturePtr;
// Timing_Time when the last frame's scene ended, before the flip.
extern int64_t g_preFlipTime;
// How long the last flip took, in microseconds.
extern int64_t g_FlipDuration;

bool GR_D3D_Init(void* view, int width, int height, int flags);
// After the platform rebuilt the context: surfaces freed, the device reset,
// the target cleared and every render and sampler state sent again. False
// (nothing resent) when the device cannot be reset.
bool GR_D3D_Reset();
void GR_D3D_PartialReset();
// Shut-down: the white texture, the surfaces, the frozen vertex buffers' device
// copies and the vertex data go, then the device.
void GR_D3D_End();
// Begins, ends and shows an empty scene; always true.
bool GR_D3D_Refresh();
// Registration from the surfaces, which sit above: freeing every surface (on a
// reset and at shut-down). Null: there is nothing of that kind to release.
using DrawSetupRelease = void (*)();
void DrawSetup_SetSurfaceRelease(DrawSetupRelease freeAllSurfaces);
void GR_D3D_Set_View_Port(int x, int y, int w, int h);
void GR_D3D_Set_Region(int w, int h);
void GR_D3D_Get_Region(int* w, int* h);
// Records (x, y, w, h, angle) as the view area and sets the view extents
// from it, the camera as it stands.
void GR_Record_View_Area(float x, float y, float w, float h, float angle);
void GR_D3D_Set_View_Area(float x, float y, float w, float h, float angle);
void SetViewExtents(float x, float y, float w, float h, float angle);
// The view area and extents from a camera's matrices (the projection without
// the window's flip); the inverses may be null. Perspective cameras take the
// running room's size, given by the room size source.
void UpdateViewExtents(const float* view, const float* projection, const float* inverseView,
                       const float* inverseViewProjection);
using RoomSizeSource = bool (*)(int* width, int* height);
void DrawSetup_SetRoomSizeSource(RoomSizeSource source);
namespace Graphics {
// The planes of the current view and projection, recomputed only after one of
// them changed.
extern zvFrustum m_ViewFrustum;
const zvFrustum& GetViewFrustum();
}  // namespace Graphics
// The frame bracket; each is timed as its engine phase ("Start_Frame",
// "End_Frame") while profiling, and does nothing before the window opened.
void GR_D3D_Start_Frame();
void GR_D3D_Finish_Frame(bool flip);
// One pixel of an rgba8 target as a whole number (red lowest byte); false
// and the number 0 when nothing could be read or the target has another format.
bool GR_D3D_GetPixel(int x, int y, RValue* value);
void _CreateBlankTexture();
void _DestroyBlankTexture();
// Back to the start values (tests).
void DrawSetup_ResetForTest();
