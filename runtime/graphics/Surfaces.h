// Surfaces: off-screen drawing targets that scripts create, make the current
// target, draw into and later draw from like images. The table of surfaces
// (ids never reused within a run), the target stack that saves and restores
// what drawing was aimed at, the surface draws, and the copy of part of a
// surface into a platform bitmap.
#pragma once

#include <cstdint>

#include "runtime/graphics/Matrix.h"

class IBitmap;
struct Texture;
template <typename T>
class Hash;

struct RSurface {
    int32_t id;
    int32_t texture;       // colour texture slot; -1 after its textures were freed
    int32_t textureDepth;  // depth texture slot; -1 without a depth buffer
    int32_t width;
    int32_t height;
};

// What a stage-0 target change saved, restored by the matching reset.
struct SurfaceStackEntry {
    int32_t viewPortX, viewPortY, viewPortW, viewPortH;
    float viewX, viewY, viewW, viewH, viewAngle;
    zvMatrix viewMatrix;
    zvMatrix projMatrix;
    int32_t cameraID;  // -1 no camera was active, -2 the camera was destroyed since
    uint8_t ignoreCull;
    int32_t targets[4];
    int32_t depthBuffer;
};

inline constexpr int kSurfaceStackEntries = 32;
inline constexpr int kSurfaceStackLimit = 17;
inline constexpr int32_t kNoApplicationSurface = static_cast<int32_t>(0xFEEEDEADu);

extern Hash<RSurface>* g_surfaces;
extern int32_t g_currSurfID;
extern uint8_t g_createsurfacedepthbuffers;
extern int32_t currenttargets[4];
extern int32_t currentDepthBuffer;
extern SurfaceStackEntry SurfaceStack[kSurfaceStackEntries];
extern int32_t StackSP;
// Framebuffer changes made by target sets and resets (statistics).
extern int64_t g_SurfaceTargetBinds;

const char* GetSurfaceFormatName(int format);
bool GR_Surface_Is_Format_Supported(int format);
int GR_Surface_Create(int width, int height, int id, int format);
// The application surface: 8-bit colour, stored blue first with its depth
// attached when surfaces get depth and the device allows it.
int GR_Surface_Create_Application(int width, int height);
int GR_Surface_Create_Special(int width, int height, int id, int kind);
bool GR_Surface_Exists(int id);
RSurface* GR_Surface_Get(int id);
int GR_Surface_Get_Width(int id);
int GR_Surface_Get_Height(int id);
int GR_Surface_Get_Texture(int id);
int GR_Surface_Get_Texture_Depth(int id);
bool GR_Surface_Has_Depth(int id);
int GR_Surface_Get_Format(int id);
bool FindActiveSurface(int id);

void GR_Surface_Free(int id, bool force);
bool GR_Texture_Free_Only(int id);
RSurface* _FreeSurfaceData(int id);
void GR_Surface_FreeAll();
// Empties the table without freeing textures: the end of the texture slot
// table, whose slots (the surfaces' textures among them) are already gone.
void Surfaces_ForgetAll();
bool GR_Surface_Resize(int id, int width, int height);

bool ZVKTL_surface_set_target_ext(int stage, int id, int depthId);
bool ZVKTL_surface_reset_target();
int ZVKTL_surface_get_target();
int ZVKTL_surface_get_target_depth();
int ZVKTL_surface_get_target_ext(int stage);
void GR_handle_destroyed_camera(int cameraId);

// Angles in degrees.
void GR_Surface_DrawSimple(int id, float x, float y);
void GR_Surface_Draw(int id, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
void GR_Surface_DrawStretched(int id, float x, float y, float width, float height, uint32_t colour, float alpha);
bool ZVKTL_draw_surface_part_ext(int id, float left, float top, float width, float height, float x, float y,
                                 float xscale, float yscale, uint32_t colour, float alpha);
void GR_Surface_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xscale,
                            float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void GR_Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool tileH, bool tileV, float areaLeft,
                          float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);

// A new bitmap of the rectangle (parts outside the surface transparent
// black), or null.
IBitmap* GR_Surface_Screenshot_Part(int id, int x, int y, int width, int height);

// What the target stack needs of the cameras, which live in the layers above
// (installed by them; every entry may be null, and without them the drawing
// set-up's own 2D view area stands in for the cameras).
struct SurfaceCameraLink {
    // The active camera's id, view rectangle and angle (x, y, w, h, a) and
    // matrices; false when no camera is active.
    bool (*activeCamera)(int* id, float view[5], zvMatrix* viewMat, zvMatrix* projMat) = nullptr;
    // The default camera's view set to the rectangle and made active.
    void (*updateDefaultCamera)(float x, float y, float w, float h, float angle) = nullptr;
    // When a camera with the id exists: made active, given the matrices and
    // applied; *isDefault tells whether it is the default camera. False when
    // there is no such camera.
    bool (*restoreCamera)(int id, const zvMatrix& view, const zvMatrix& proj, bool* isDefault) = nullptr;
    // The active camera's view set to the rectangle (nothing without one).
    void (*updateActiveCamera)(float x, float y, float w, float h, float angle) = nullptr;
    // The active camera given the matrices and applied; false without one.
    bool (*applyToActiveCamera)(const zvMatrix& view, const zvMatrix& proj) = nullptr;
    // No camera active any more (a pop back to where none was).
    void (*clearActiveCamera)() = nullptr;
    // Whether room drawing runs its GUI pass, and the GUI pass's view.
    bool (*inGUIPass)() = nullptr;
    void (*setGuiView)() = nullptr;
};
void Surfaces_SetCameraLink(const SurfaceCameraLink& link);

// Hands shut-down, the clears and the buffers what they need of the surfaces.
void Surfaces_Link();

// Back to the start: every surface freed, the stack empty, the id counter 0 (tests).
void Surfaces_ResetForTest();

namespace Graphics {

// Read-backs return memory-manager blocks the caller frees; rows are tightly
// packed (width x bytes per pixel of the texture's format).
uint8_t* Texture_GrabRect(Texture* texture, int x, int y, int width, int height);
uint8_t* Surface_GrabRect(Texture* texture, int x, int y, int width, int height);
// The whole depth texture as floats in -1..1.
float* Surface_GrabDepth(Texture* texture);
void Surface_SetRect(const void* pixels, Texture* texture, int x, int y, int width, int height);
bool Surface_SetDepth(const float* values, Texture* texture);
void SurfaceCopy(Texture* destination, int dx, int dy, Texture* source, int sx, int sy, int width, int height);
bool IsTextureFormatSupported(int format);

}  // namespace Graphics
