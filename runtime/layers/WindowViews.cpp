// The view table, the letterbox, the conversions between window, application
// surface, GUI and room, and the cameras' hand-over to the drawing layer.
#include "runtime/layers/WindowViews.h"
#include "runtime/layers/RoomDraw.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/GameHeader.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/ViewMouse.h"
#include "runtime/platform/input/Input.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/input/VirtualKeys.h"
#include "runtime/platform/window/WindowMouse.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

GRView _views[kViewSlots];
int _views_count = 0;
int g_DefaultCameraID = -1;
int64_t g_CameraCacheHits = 0;

namespace {

bool ValidSlot(int slot) { return static_cast<unsigned>(slot) < static_cast<unsigned>(kViewSlots); }

// A float that an int can hold; a division by a zero size or a degenerate
// matrix gives none, and the caller then leaves its outputs as they were.
bool ToInt(double v, int* out) {
    if (!std::isfinite(v) || v >= 2147483648.0 || v < -2147483648.0) return false;
    *out = static_cast<int>(v);
    return true;
}

// Window pixels to application-surface pixels.
bool ToAppSurface(int wx, int wy, int* ax, int* ay) {
    int offX = 0, offY = 0;
    GetLetterboxOffsets(&offX, &offY);
    const float dw = static_cast<float>(g_ClientWidth - 2 * offX) * g_DisplayScaleX;
    const float dh = static_cast<float>(g_ClientHeight - 2 * offY) * g_DisplayScaleY;
    if (dw == 0.0f || dh == 0.0f) return false;
    int x = 0, y = 0;
    if (!ToInt(static_cast<float>(g_ApplicationWidth) / static_cast<float>(g_ClientWidth - 2 * offX) / g_DisplayScaleX *
                   static_cast<float>(wx - offX),
               &x) ||
        !ToInt(static_cast<float>(g_ApplicationHeight) / static_cast<float>(g_ClientHeight - 2 * offY) /
                   g_DisplayScaleY * static_cast<float>(wy - offY),
               &y))
        return false;
    *ax = x;
    *ay = y;
    return true;
}

// A slot that can catch the mouse: defined, the running room's view of the
// same number visible, and drawn to the screen rather than into a surface.
bool Qualifies(int slot) {
    const GRView& v = _views[slot];
    if (!v.defined || !Run_Room || slot >= 8) return false;
    const CViewKT* room = Run_Room->m_Views[slot];
    return room && room->visible && v.surfaceId == -1;
}

// Half open: the right and bottom edges are outside.
bool InPort(const GRView& v, int wx, int wy) {
    int ax = 0, ay = 0;
    if (!ToAppSurface(wx, wy, &ax, &ay)) return false;
    const float fx = static_cast<float>(ax), fy = static_cast<float>(ay);
    return v.xport <= fx && fx < v.xport + v.wport && v.yport <= fy && fy < v.yport + v.hport;
}

void Undefine(int slot) {
    if (_views[slot].defined) --_views_count;
    _views[slot].defined = 0;
}

int DeviceWidth() { return g_DeviceWidth; }
int DeviceHeight() { return g_DeviceHeight; }

// --- the cameras, handed to the surface stack -------------------------------

bool ActiveCamera(int* id, float view[5], zvMatrix* viewMat, zvMatrix* projMat) {
    const CCamera* c = g_CM.m_pActiveCamera;
    if (!c) return false;
    *id = c->GetID();
    view[0] = c->GetViewX();
    view[1] = c->GetViewY();
    view[2] = c->GetViewWidth();
    view[3] = c->GetViewHeight();
    view[4] = c->GetViewAngle();
    *viewMat = c->GetViewMat();
    *projMat = c->GetProjMat();
    return true;
}

void DefaultCamera(float x, float y, float w, float h, float angle) { UpdateDefaultCamera(x, y, w, h, angle); }

bool RestoreCamera(int id, const zvMatrix& view, const zvMatrix& proj, bool* isDefault) {
    CCamera* c = g_CM.GetCamera(id);
    if (!c) return false;
    g_CM.m_pActiveCamera = c;
    c->SetViewProjMat(view, proj);
    CameraApplyMatrices(c);
    *isDefault = id == g_DefaultCameraID;
    return true;
}

void UpdateActive(float x, float y, float w, float h, float angle) {
    UpdateCamera(x, y, w, h, angle, g_CM.m_pActiveCamera);
}

bool ApplyToActive(const zvMatrix& view, const zvMatrix& proj) {
    CCamera* c = g_CM.m_pActiveCamera;
    if (!c) return false;
    c->SetViewProjMat(view, proj);
    CameraApplyMatrices(c);
    return true;
}

void ClearActive() { g_CM.m_pActiveCamera = nullptr; }

bool InGUIPass() { return g_InGUI_Zone; }

bool ActiveCameraIs3D() {
    const CCamera* c = g_CM.m_pActiveCamera;
    return c && !c->Is2D();
}

}  // namespace

void INITIALIZE_Graphics_Window() {
    g_AppSurfaceEnabled = 1;
    g_bUsingAppSurface = 1;
    GR_View_Undefine_All();
}

void GR_View_Undefine_All() {
    for (GRView& v : _views) v.defined = 0;
    _views_count = 0;
}

void GR_Window_View_Define(int slot, float px, float py, float pw, float ph, float vx, float vy, float vw, float vh,
                           float angle, int surfaceId, int cameraId) {
    if (!ValidSlot(slot)) return;
    GRView& v = _views[slot];
    if (!v.defined) ++_views_count;
    v = GRView{1, vx, vy, vw, vh, px, py, pw, ph, angle, surfaceId, cameraId};
}

void GR_Window_View_UnDefine(int slot) {
    if (ValidSlot(slot)) Undefine(slot);
}

void GetLetterboxOffsets(int* offX, int* offY) {
    *offX = *offY = 0;
    if (!g_KeepAspectRatio || !g_bUsingAppSurface || g_ApplicationWidth <= 0 || g_ApplicationHeight <= 0) return;
    const float a = static_cast<float>(g_ApplicationWidth) / static_cast<float>(g_ApplicationHeight);
    const float dw = static_cast<float>(DeviceWidth()), dh = static_cast<float>(DeviceHeight());
    if (dh > dw / a)
        *offY = static_cast<int>(std::lround(
            (dh - static_cast<float>(g_ApplicationHeight) / static_cast<float>(g_ApplicationWidth) * dw) * 0.5f));
    else
        *offX = static_cast<int>(std::lround((dw - a * dh) * 0.5f));
}

void Get_FullScreenOffset(int* left, int* top, int* right, int* bottom) {
    *left = *top = 0;
    *right = DeviceWidth();
    *bottom = DeviceHeight();
    if (!g_KeepAspectRatio || !g_bUsingAppSurface || g_ApplicationWidth <= 0 || g_ApplicationHeight <= 0) return;
    int offX = 0, offY = 0;
    GetLetterboxOffsets(&offX, &offY);
    const float a = static_cast<float>(g_ApplicationWidth) / static_cast<float>(g_ApplicationHeight);
    const float dw = static_cast<float>(DeviceWidth()), dh = static_cast<float>(DeviceHeight());
    if (dh > dw / a) {
        *top = offY;
        *bottom = static_cast<int>(
            std::lround(offY + static_cast<float>(g_ApplicationHeight) / static_cast<float>(g_ApplicationWidth) * dw));
    } else {
        *left = offX;
        *right = static_cast<int>(std::lround(offX + a * dh));
    }
}

void GR_Window_GUI_Convert(int wx, int wy, int* gx, int* gy) {
    const int dw = DeviceWidth(), dh = DeviceHeight();
    const int64_t w = g_GUI_Width < 0 ? dw : g_GUI_Width, h = g_GUI_Height < 0 ? dh : g_GUI_Height;
    *gx = dw != 0 ? static_cast<int>(int64_t(wx) * w / dw) : wx;
    *gy = dh != 0 ? static_cast<int>(int64_t(wy) * h / dh) : wy;
}

void GR_Window_View_Convert(int slot, int wx, int wy, int* x, int* y, bool toRoom) {
    if (!ValidSlot(slot)) return;
    const GRView& v = _views[slot];
    if (!v.defined || v.wport == 0 || v.hport == 0) return;
    int ax = 0, ay = 0;
    if (!ToAppSurface(wx, wy, &ax, &ay)) return;
    const int px = ax - static_cast<int>(v.xport), py = ay - static_cast<int>(v.yport);
    *x = px;
    *y = py;
    if (!toRoom) return;
    CCamera* c = g_CM.GetCamera(v.cameraId);
    if (!c) return;
    if (c->IsViewDirty()) c->BuildView();
    const float nx = static_cast<float>(px) / v.wport * 2.0f - 1.0f;
    const float ny = static_cast<float>(py) / v.hport * 2.0f - 1.0f;
    const float* m = c->m_invViewProjMat.m;
    int rx = 0, ry = 0;
    if (ToInt(nx * m[0] + ny * m[4] + m[12] + 0.5f, &rx) && ToInt(nx * m[1] + ny * m[5] + m[13] + 0.5f, &ry)) {
        *x = rx;
        *y = ry;
    }
}

void GR_Window_View_Convert_World(int slot, float rx, float ry, int* x, int* y) {
    int ix = 0, iy = 0;
    if (!ToInt(std::nearbyint(rx), &ix) || !ToInt(std::nearbyint(ry), &iy)) return;
    *x = ix;
    *y = iy;
    if (!ValidSlot(slot)) return;
    const GRView& v = _views[slot];
    if (!v.defined || v.wview == 0 || v.hview == 0) return;
    const CCamera* c = g_CM.GetCamera(v.cameraId);
    if (!c) return;
    const float* m = c->m_viewProjMat.m;
    const float cx = rx * m[0] + ry * m[4] + m[12];
    const float cy = rx * m[1] + ry * m[5] + m[13];
    const float cw = rx * m[3] + ry * m[7] + m[15];
    if (cw == 0.0f) return;
    if (ToInt((cx / cw * 0.5f + 0.5f) * v.wport + v.xport, &ix) &&
        ToInt((cy / cw * 0.5f + 0.5f) * v.hport + v.yport, &iy)) {
        *x = ix;
        *y = iy;
    }
}

int GR_Window_Views_Get_ID(int wx, int wy) {
    if (!Run_Room) return -1;
    for (int slot = kViewSlots - 1; slot >= 0; --slot)
        if (Qualifies(slot) && InPort(_views[slot], wx, wy)) return slot;
    return -1;
}

CViewKT* GetViewForMouse(int wx, int wy, int* x, int* y, bool toRoom) {
    if (!Run_Room) return nullptr;
    for (int slot = kViewSlots - 1; slot >= 0; --slot) {
        if (!Qualifies(slot)) continue;
        GR_Window_View_Convert(slot, wx, wy, x, y, toRoom);
        if (InPort(_views[slot], wx, wy)) return Run_Room->m_Views[slot];
    }
    return nullptr;
}

void GR_Window_Views_Convert(int wx, int wy, int* x, int* y, bool toRoom) {
    int offX = 0, offY = 0;
    GetLetterboxOffsets(&offX, &offY);
    if (!Run_Room) {
        *x = wx - offX;
        *y = wy - offY;
        return;
    }
    bool any = false;
    // Only a defined view qualifies: with none (a room without views, the
    // usual case) the slots are not looked at. Scripts read the mouse
    // position this way many times a step.
    for (int slot = _views_count > 0 ? kViewSlots - 1 : -1; slot >= 0; --slot) {
        if (!Qualifies(slot)) continue;
        any = true;
        GR_Window_View_Convert(slot, wx, wy, x, y, toRoom);
        if (InPort(_views[slot], wx, wy)) return;
    }
    if (any) return;
    const int dw = g_ClientWidth - 2 * offX, dh = g_ClientHeight - 2 * offY;
    int rx = 0, ry = 0;
    if (dw != 0 && ToInt(double(wx - offX) * Run_Room->m_width / dw, &rx)) *x = rx;
    if (dh != 0 && ToInt(double(wy - offY) * Run_Room->m_height / dh, &ry)) *y = ry;
}

int GR_Window_View_Mouse_Get_X(int slot) {
    // An undefined view leaves the window position.
    int x = GR_Window_Mouse_Get_X(), y = GR_Window_Mouse_Get_Y();
    GR_Window_View_Convert(slot, GR_Window_Mouse_Get_X(), GR_Window_Mouse_Get_Y(), &x, &y, true);
    return x;
}

int GR_Window_View_Mouse_Get_Y(int slot) {
    int x = GR_Window_Mouse_Get_X(), y = GR_Window_Mouse_Get_Y();
    GR_Window_View_Convert(slot, GR_Window_Mouse_Get_X(), GR_Window_Mouse_Get_Y(), &x, &y, true);
    return y;
}

namespace {

// Everything the pointer's room position reads when no view is defined: the
// room stretched over the window's client area less the letterbox. Scripts
// ask for the pointer hundreds of times a frame while none of it changes, so
// the last answer is kept with the values it came from (which room they
// belong to does not matter). The values themselves are the key: their
// setters are many, in layers above and below this one.
struct StretchedPointer {
    bool kept = false;
    int mouseX = 0, mouseY = 0;
    int32_t roomWidth = 0, roomHeight = 0;
    int clientWidth = 0, clientHeight = 0;
    int deviceWidth = 0, deviceHeight = 0;
    int appWidth = 0, appHeight = 0;
    uint8_t keepAspect = 0, usingAppSurface = 0;
    int x = 0, y = 0;
};
StretchedPointer g_StretchedPointer;

// Whether the kept answer came from these values (the pointer first: it is
// what changes most). Compared in place, one value after another, so that a
// read that finds it kept costs a few instructions a value.
bool StretchKept(const StretchedPointer& k, int mx, int my) {
    return k.kept && k.mouseX == mx && k.mouseY == my && k.roomWidth == Run_Room->m_width &&
           k.roomHeight == Run_Room->m_height && k.clientWidth == g_ClientWidth && k.clientHeight == g_ClientHeight &&
           k.deviceWidth == g_DeviceWidth && k.deviceHeight == g_DeviceHeight && k.appWidth == g_ApplicationWidth &&
           k.appHeight == g_ApplicationHeight && k.keepAspect == g_KeepAspectRatio &&
           k.usingAppSurface == g_bUsingAppSurface;
}

// The room position stretched afresh, kept with what it came from.
[[gnu::noinline]] void StretchAndKeep(int mx, int my, int* x, int* y) {
    GR_Window_Views_Convert(mx, my, x, y, true);
    g_StretchedPointer = StretchedPointer{true,
                                          mx,
                                          my,
                                          Run_Room->m_width,
                                          Run_Room->m_height,
                                          g_ClientWidth,
                                          g_ClientHeight,
                                          g_DeviceWidth,
                                          g_DeviceHeight,
                                          g_ApplicationWidth,
                                          g_ApplicationHeight,
                                          g_KeepAspectRatio,
                                          g_bUsingAppSurface,
                                          *x,
                                          *y};
}

}  // namespace

void GR_Window_Views_Mouse_Get_XY(int* x, int* y, int device) {
    static_assert(IO_DEVICE_COUNT == 10, "the devices the pointer is read for");
    if (device < 0 || device >= IO_DEVICE_COUNT) {
        *x = *y = 0;
        return;
    }
    // The device's position as IO_Mouse_X/Y read it, without the calls.
    const int mx = g_MousePosX[device], my = g_MousePosY[device];
    *x = mx;
    *y = my;
    if (!Run_Room) return;
    // With a view defined the answer also reads the views, the room's views
    // and the cameras: computed afresh.
    if (_views_count > 0) {
        GR_Window_Views_Convert(mx, my, x, y, true);
        return;
    }
    const StretchedPointer& kept = g_StretchedPointer;
    if (!StretchKept(kept, mx, my)) {
        StretchAndKeep(mx, my, x, y);
        return;
    }
    *x = kept.x;
    *y = kept.y;
}

float GR_Window_Views_Mouse_Get_X(int device) {
    int x = 0, y = 0;
    GR_Window_Views_Mouse_Get_XY(&x, &y, device);
    return static_cast<float>(x);
}

float GR_Window_Views_Mouse_Get_Y(int device) {
    int x = 0, y = 0;
    GR_Window_Views_Mouse_Get_XY(&x, &y, device);
    return static_cast<float>(y);
}

void GR_Window_View_Mouse_Set(int slot, float rx, float ry) {
    if (!ValidSlot(slot)) return;
    const GRView& v = _views[slot];
    if (!v.defined || v.wview == 0 || v.hview == 0) return;
    int x = 0, y = 0;
    GR_Window_View_Convert_World(slot, rx, ry, &x, &y);
    GR_Window_Mouse_Set(x, y);
}

void GR_Window_Views_Mouse_Set(float rx, float ry) {
    for (int slot = 0; slot < kViewSlots; ++slot) {
        if (!_views[slot].defined) continue;
        GR_Window_View_Mouse_Set(slot, rx, ry);
        return;
    }
}

namespace {

constexpr int kCachedCameras = 16;
// The slot's target field is its stamp: -1 empty, else the frame of its last use.
CCamera CachedDefaultCameras[kCachedCameras];
// One per drawn frame: UpdateViews runs once a frame.
uint32_t s_cacheFrame = 0;

bool Near(float a, float b) { return std::fabs(double(a) - double(b)) <= g_KTLMathEpsilon; }

}  // namespace

namespace {
// The run layer's current view index, when it told us where it is.
int32_t* s_pCurrentView = nullptr;
}  // namespace

uint32_t CameraCacheFrame() { return s_cacheFrame; }

void WindowViews_SetCurrentView(int32_t* currentView) { s_pCurrentView = currentView; }

void CreateDefaultCamera() { g_DefaultCameraID = g_CM.CreateCamera()->GetID(); }

CCamera* FindCachedCamera(float x, float y, float w, float h, float angle) {
    for (CCamera& c : CachedDefaultCameras) {
        if (c.GetTargetInstance() == -1) continue;
        if (Near(c.GetViewHeight(), h) && Near(c.GetViewWidth(), w) && Near(c.GetViewX(), x) && Near(c.GetViewY(), y) &&
            Near(c.GetViewAngle(), angle)) {
            c.SetTargetInstance(int(s_cacheFrame));
            ++g_CameraCacheHits;
            return &c;
        }
    }
    return nullptr;
}

void CacheCamera(const CCamera* camera) {
    if (!camera) return;
    CCamera* slot = nullptr;
    for (CCamera& c : CachedDefaultCameras)
        if (c.GetTargetInstance() == -1) {
            slot = &c;
            break;
        }
    if (!slot) {
        // The least recently used; a stamp beyond this frame is never taken.
        for (CCamera& c : CachedDefaultCameras) {
            const int stamp = c.GetTargetInstance();
            if (stamp > int(s_cacheFrame)) continue;
            if (!slot || stamp < slot->GetTargetInstance()) slot = &c;
        }
        if (!slot) return;
    }
    slot->SetTargetInstance(int(s_cacheFrame));
    slot->CopyFrom(camera);
}

void UpdateViews() {
    ++s_cacheFrame;
    if (!Run_Room) return;
    if (!Run_Room->m_enableViews) {
        for (int n = 0; n < 8; ++n) GR_Window_View_UnDefine(n);
        return;
    }
    for (int n = 0; n < 8; ++n) {
        const CViewKT* v = Run_Room->m_Views[n];
        if (!v || !v->visible) continue;
        if (s_pCurrentView) *s_pCurrentView = n;
        if (CCamera* c = v->cameraID != -1 ? g_CM.GetCamera(v->cameraID) : nullptr) c->CameraUpdate();
        // An update script may end or change the room.
        if (!Run_Room) break;
    }
    if (s_pCurrentView) *s_pCurrentView = 0;
    if (!Run_Room) return;
    float minX = 999999, maxX = -999999, minY = 999999, maxY = -999999;
    for (int n = 0; n < 8; ++n) {
        GR_Window_View_UnDefine(n);
        const CViewKT* v = Run_Room->m_Views[n];
        if (!v || !v->visible) continue;
        // The view's camera holds where the view looks now: the room's view
        // record keeps the values the room started with, which scripts move
        // through the camera, so a defined view takes the camera's rectangle.
        float vx = v->xview, vy = v->yview, vw = v->wview, vh = v->hview, angle = v->angle;
        if (const CCamera* c = g_CM.GetCamera(v->cameraID)) {
            vx = c->GetViewX();
            vy = c->GetViewY();
            vw = c->GetViewWidth();
            vh = c->GetViewHeight();
            angle = c->GetViewAngle();
        }
        GR_Window_View_Define(n, static_cast<float>(v->xport), static_cast<float>(v->yport),
                              static_cast<float>(v->wport), static_cast<float>(v->hport), vx, vy, vw, vh, angle,
                              v->reserved, v->cameraID);
        minX = std::min(minX, float(v->xport));
        maxX = std::max(maxX, float(v->xport + v->wport));
        minY = std::min(minY, float(v->yport));
        maxY = std::max(maxY, float(v->yport + v->hport));
    }
    // Ports that span no width or height would divide by zero: the scale stays.
    if (maxX - minX != 0) g_DisplayScaleX = float(g_ApplicationWidth) / (maxX - minX);
    if (maxY - minY != 0) g_DisplayScaleY = float(g_ApplicationHeight) / (maxY - minY);
}

void CameraApplyMatrices(CCamera* camera) {
    if (camera) camera->ApplyMatrices();
}

namespace {

// The camera's view rectangle and angle, before its view is built.
void PlaceView(CCamera* camera, float x, float y, float w, float h, float angle) {
    camera->SetViewX(x);
    camera->SetViewY(y);
    camera->SetViewWidth(w);
    camera->SetViewHeight(h);
    camera->SetViewAngle(angle);
}

}  // namespace

void UpdateCamera(float x, float y, float w, float h, float angle, CCamera* camera) {
    if (!camera) return;
    if (camera->Is2D()) {
        if (const CCamera* cached = FindCachedCamera(x, y, w, h, angle)) {
            camera->CopyFrom(cached);
            camera->SetViewDirty(false);
            camera->ApplyMatrices();
            return;
        }
        PlaceView(camera, x, y, w, h, angle);
        camera->Build2DView(x + w * 0.5f, y + h * 0.5f);
        camera->ApplyMatrices();
        CacheCamera(camera);
        return;
    }
    PlaceView(camera, x, y, w, h, angle);
    camera->Build3DView(x + w * 0.5f, y + h * 0.5f);
    camera->ApplyMatrices();
    GR_Record_View_Area(x, y, w, h, angle);
}

CCamera* UpdateDefaultCamera(float x, float y, float w, float h, float angle) {
    CCamera* before = g_CM.m_pActiveCamera;
    CCamera* camera = g_CM.GetCamera(g_DefaultCameraID);
    if (!camera) {
        if (!g_CM.m_pTempCamera) g_CM.m_pTempCamera = g_CM.CreateCamera();
        camera = g_CM.m_pTempCamera;
    }
    UpdateCamera(x, y, w, h, angle, camera);
    g_CM.m_pActiveCamera = camera;
    return before;
}

namespace {

void GUIConvert(int wx, int wy, int* gx, int* gy) { GR_Window_GUI_Convert(wx, wy, gx, gy); }

}  // namespace

namespace {

// The virtual keys map the GUI onto the letterboxed image.
VirtualKeyScreen KeyScreen() {
    VirtualKeyScreen screen;
    int left = 0, top = 0, right = 0, bottom = 0;
    Get_FullScreenOffset(&left, &top, &right, &bottom);
    screen.offsetX = static_cast<float>(left);
    screen.offsetY = static_cast<float>(top);
    screen.guiWidth = g_GUI_Width;
    screen.guiHeight = g_GUI_Height;
    return screen;
}

}  // namespace

void GraphicsWindow_Link() {
    SurfaceCameraLink link;
    link.activeCamera = ActiveCamera;
    link.updateDefaultCamera = DefaultCamera;
    link.restoreCamera = RestoreCamera;
    link.updateActiveCamera = UpdateActive;
    link.applyToActiveCamera = ApplyToActive;
    link.clearActiveCamera = ClearActive;
    link.inGUIPass = InGUIPass;
    link.setGuiView = ::SetGuiView;
    Surfaces_SetCameraLink(link);
    TextureDraw_SetActiveCamera3DSource(ActiveCameraIs3D);
    WindowMouse_SetGUIConverter(GUIConvert);
    Surfaces_Link();
    VirtualKeys_SetScreenSource(KeyScreen);
}

void WindowViews_ResetForTest() {
    GR_View_Undefine_All();
    g_StretchedPointer = StretchedPointer{};
    g_DefaultCameraID = -1;
}
