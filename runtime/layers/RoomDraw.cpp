// The frame of room drawing, the GUI view and its matrices, the aspect-keeping
// copy of the application surface to the window and the window region.
#include "runtime/layers/RoomDraw.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/support/Error.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/GameHeader.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerDraw.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Event.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

// The size held before the application surface was switched off, kept so that switching it on
// again brings the same size back. Zero means none was recorded.
int32_t g_OldApplicationWidth = 0, g_OldApplicationHeight = 0;
// A resize request with its size below; KeepApplicationSurface carries it out at the start of a
// frame.
bool g_NewApplicationSize = false;
int32_t g_NewApplicationWidth = 0, g_NewApplicationHeight = 0;
// True just while the create call runs, so code reached from it can tell this surface from others.
bool g_creatingApplicationSurface = false;
bool g_Application_Surface_Autodraw = true;
// Texture of the surface the current view draws into, or -1 when the view has none.
int32_t g_CurrViewSurfaceTexture = -1;
// Sums the Timing_Time differences measured around the target reset and the depth of the room's
// clear.
int64_t g_GLSleepTime = 0;
zvMatrix g_ScreenToGUITransform;

namespace {

RoomDrawHooks s_hooks;

// Marks a GUI offset that has not been set. The value is 2 to the power 31, which a float holds
// exactly, so comparing with == is reliable.
constexpr float kNoGUIOffset = 2147483648.0f;

// The update gives the audio engine its sub-tick itself.
void UpdateActiveLists() {
    if (s_hooks.updateActiveLists) s_hooks.updateActiveLists();
}

// Writes the variable that RoomDraw_CurrentView reads back, through which CLayer::SetView finds
// the view being drawn. It must be set before a view's layers are drawn.
void SetCurrentView(int32_t view) {
    if (s_hooks.currentView) *s_hooks.currentView = view;
}

void FullWindow(float rect[4]) {
    rect[0] = rect[1] = 0;
    rect[2] = float(g_DeviceWidth);
    rect[3] = float(g_DeviceHeight);
    GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
}

// Application surface upkeep; whether the frame draws into it.
bool KeepApplicationSurface() {
    if (g_AppSurfaceEnabled) {
        // g_bUsingAppSurface still describes the previous frame here, so this is true just when
        // the surface has been switched on since then.
        if (!g_bUsingAppSurface && g_OldApplicationWidth > 0 && g_OldApplicationHeight > 0) {
            g_ApplicationWidth = g_OldApplicationWidth;
            g_ApplicationHeight = g_OldApplicationHeight;
        }
        if (g_ApplicationSurface < 0 || !GR_Surface_Exists(g_ApplicationSurface)) {
            g_creatingApplicationSurface = true;
            const int id = GR_Surface_Create_Application(g_ApplicationWidth, g_ApplicationHeight);
            g_creatingApplicationSurface = false;
            // A failed creation is stored as the one constant that CalcGUITransformMat tests for,
            // which then uses the device size.
            g_ApplicationSurface = id >= 0 ? id : kNoApplicationSurface;
            wind_regionwidth = g_ApplicationWidth;
            wind_regionheight = g_ApplicationHeight;
        }
        if (g_NewApplicationSize) {
            // Cleared before the attempt, so a failed resize is not repeated each frame. The
            // recorded size changes only when the resize succeeds.
            g_NewApplicationSize = false;
            if (g_ApplicationSurface >= 0 &&
                GR_Surface_Resize(g_ApplicationSurface, g_NewApplicationWidth, g_NewApplicationHeight)) {
                g_ApplicationWidth = g_NewApplicationWidth;
                g_ApplicationHeight = g_NewApplicationHeight;
            }
        }
    } else {
        // Runs in the first frame after switching off. Later frames would record the device size,
        // assigned just below, over the size worth keeping.
        if (g_bUsingAppSurface) {
            g_OldApplicationWidth = g_ApplicationWidth;
            g_OldApplicationHeight = g_ApplicationHeight;
        }
        g_ApplicationWidth = g_DeviceWidth;
        g_ApplicationHeight = g_DeviceHeight;
        if (g_ApplicationSurface >= 0 && GR_Surface_Exists(g_ApplicationSurface))
            GR_Surface_Free(g_ApplicationSurface, true);
        g_ApplicationSurface = kNoApplicationSurface;
    }
    // A surface that could not be made is not drawn into.
    return g_AppSurfaceEnabled && g_ApplicationSurface >= 0;
}

// Rounds halves up for positive values, 10.5 to 11. Negative values lean towards zero: -0.7 gives
// 0.
float RoundPort(float v) { return std::trunc(v + 0.5f); }

void DrawViews() {
    if (Run_Room->m_clearscreen) GR_Draw_Clear(GR_Window_Get_Color());
    // Run_Room is tested before each view because the draw events run by DrawTheRoom come in
    // between.
    for (int i = 0; i < 8 && Run_Room; ++i) {
        const CViewKT* view = Run_Room->m_Views[i];
        if (!view || !view->visible) continue;
        SetCurrentView(i);
        // Drawing a view may change the display scale, so it is saved here and put back at the
        // end, giving each view the same start.
        const float sx = g_DisplayScaleX, sy = g_DisplayScaleY;
        g_CurrViewSurfaceTexture = -1;
        float vw, vh;
        const int surface = view->reserved;
        if (surface != -1 && GR_Surface_Exists(surface)) {
            // Batched geometry belongs to the previous target and has to be drawn before the
            // surface becomes the new one.
            Graphics::Flush();
            g_CM.SetActiveCamera(view->cameraID);
            ZVKTL_surface_set_target_ext(0, surface, -1);
            g_CurrViewSurfaceTexture = GR_Surface_Get_Texture(surface);
            vw = float(GR_Surface_Get_Width(surface));
            vh = float(GR_Surface_Get_Height(surface));
            GR_D3D_Set_View_Port(0, 0, int(vw), int(vh));
        } else {
            // The port is scaled to the target, while the size passed on to the room drawing stays
            // in unscaled view units.
            GR_D3D_Set_View_Port(int(RoundPort(float(view->xport) * sx)), int(RoundPort(float(view->yport) * sy)),
                                 int(RoundPort(float(view->wport) * sx)), int(RoundPort(float(view->hport) * sy)));
            vw = float(view->wport);
            vh = float(view->hport);
        }
        g_CM.SetActiveCamera(view->cameraID);
        if (CCamera* c = g_CM.GetActiveCamera()) {
            c->Begin();
            c->ApplyMatrices();
            // With a camera, its view size replaces the port's. It is read after Begin, so a
            // change made there counts.
            vw = c->GetViewWidth();
            vh = c->GetViewHeight();
        }
        float rect[4];
        // DrawTheRoom copies its argument into g_roomExtents, so it gets a separate array; the
        // global itself would be copied onto itself.
        std::copy(g_roomExtents, g_roomExtents + 4, rect);
        DrawTheRoom(rect, vw, vh);
        // Selected by id once more, since drawing the room may have left another camera active or
        // removed this one. End must reach the camera that had Begin.
        g_CM.SetActiveCamera(view->cameraID);
        if (CCamera* c = g_CM.GetActiveCamera()) c->End();
        g_CM.SetActiveCamera(nullptr);
        if (g_CurrViewSurfaceTexture != -1) {
            g_CurrViewSurfaceTexture = -1;
            ZVKTL_surface_reset_target();
        }
        g_DisplayScaleX = sx;
        g_DisplayScaleY = sy;
    }
    Graphics::Flush();
}

// Shows the whole room through the default camera, stretched over the application size. View 0 is
// reported as current.
void DrawWithoutViews() {
    SetCurrentView(0);
    Graphics::Flush();
    GR_D3D_Set_View_Port(0, 0, g_ApplicationWidth, g_ApplicationHeight);
    UpdateDefaultCamera(0, 0, float(Run_Room->m_width), float(Run_Room->m_height), 0);
    float vw = float(g_ApplicationWidth), vh = float(g_ApplicationHeight);
    if (CCamera* c = g_CM.GetActiveCamera()) {
        c->Begin();
        c->ApplyMatrices();
        vw = c->GetViewWidth();
        vh = c->GetViewHeight();
    }
    float rect[4];
    std::copy(g_roomExtents, g_roomExtents + 4, rect);
    DrawTheRoom(rect, vw, vh);
    // Looked up again after drawing, with the temporary camera as fallback, so that End does not
    // depend on which camera the events left active.
    CCamera* def = g_CM.GetCamera(g_DefaultCameraID);
    if (!def) def = g_CM.GetTempCamera();
    if (def) def->End();
    g_CM.SetActiveCamera(nullptr);
}

// Draws the GUI events and layers in fixed order, with the active lists updated after each step so
// that the next one sees changes made by the last. SetGuiView must come first, as it sets
// g_roomExtents, from which the rectangles are copied.
void GUIPass() {
    g_InGUI_Zone = true;
    SetGuiView();
    float rect[4];
    std::copy(g_roomExtents, g_roomExtents + 4, rect);
    if (LayerDraw_Hooks().layoutUILayers) LayerDraw_Hooks().layoutUILayers(rect, LAYER_SPACE_GUI);
    ExecuteDrawEvent(rect, EVENT_DRAW, 72, 4);
    UpdateActiveLists();
    ExecuteDrawEvent(rect, EVENT_DRAW, 74, 3);
    UpdateActiveLists();
    // Copied again after the first two events, so the layers see extents that an event may have
    // changed, while the remaining events go on with the first copy.
    float layers[4];
    std::copy(g_roomExtents, g_roomExtents + 4, layers);
    DrawRoomLayers(layers, 4);
    UpdateActiveLists();
    ExecuteDrawEvent(rect, EVENT_DRAW, 64, 3);
    UpdateActiveLists();
    ExecuteDrawEvent(rect, EVENT_DRAW, 73, 4);
    UpdateActiveLists();
    ExecuteDrawEvent(rect, EVENT_DRAW, 75, 3);
    UpdateActiveLists();
    g_InGUI_Zone = false;
}

void DrawCursor() {
    const int32_t sprite = s_hooks.cursorSprite ? *s_hooks.cursorSprite : -1;
    const CSprite* s = Sprite_Data(sprite);
    if (!s) return;
    zvMatrix view;
    // Moves the origin from the centre to the top left corner: on a 1280 by 720 device by -640 and
    // -360. This relies on the projection set by SetGuiView, whose depth range of 1 to 32000 has
    // 16000 near its middle.
    view.m[12] = -float(g_DeviceWidth) / 2;
    view.m[13] = -float(g_DeviceHeight) / 2;
    view.m[14] = 16000;
    Graphics::SetMatrix(MATRIX_VIEW, view.m);
    // The flag is shared by the whole class, so its former value is kept and put back after the
    // draw.
    const bool cull = CSprite::ms_ignoreCull;
    CSprite::ms_ignoreCull = true;
    const float frame = s_hooks.cursorSubimage ? float(*s_hooks.cursorSubimage) : 0.0f;
    s->Draw(frame, float(GR_Window_Mouse_Get_X()), float(GR_Window_Mouse_Get_Y()), 1, 1, 0, 0xFFFFFF, 1);
    CSprite::ms_ignoreCull = cull;
}

}  // namespace

void RoomDraw_SetHooks(const RoomDrawHooks& hooks) { s_hooks = hooks; }

int32_t RoomDraw_CurrentView() { return s_hooks.currentView ? *s_hooks.currentView : 0; }

// Runs one frame: surface upkeep, pre-draw event, room, then the copy to the window, GUI and
// cursor. The room goes into the application surface when there is one, otherwise straight into
// the window.
void Draw_Room() {
    const bool usingSurface = KeepApplicationSurface();
    // Must follow KeepApplicationSurface, which compares the old value with g_AppSurfaceEnabled to
    // notice a switch.
    g_bUsingAppSurface = g_AppSurfaceEnabled;
    float rect[4];
    FullWindow(rect);
    UpdateDefaultCamera(0, 0, float(g_DeviceWidth), float(g_DeviceHeight), 0);
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;

    const bool clearDisplay = Run_Room && Run_Room->m_clearDisplayBuffer;
    const bool cleared = ExecutePreDrawEvent(rect, EVENT_DRAW, 76, clearDisplay);
    UpdateActiveLists();
    bool pendingClear = false;
    if (clearDisplay && !cleared) {
        // With a surface, the clear of the window waits until the target has been reset. Without
        // one it has to happen now, as the room is about to be drawn into the window and a later
        // clear would erase it.
        if (usingSurface)
            pendingClear = true;
        else
            GR_Draw_Clear(GR_Window_Get_Color());
    }
    // Paired with the reset after the views; both depend on usingSurface, which does not change in
    // between.
    if (usingSurface) ZVKTL_surface_set_target_ext(0, g_ApplicationSurface, -1);
    UpdateViews();
    g_CurrViewSurfaceTexture = -1;
    if (Run_Room) {
        if (Run_Room->m_enableViews)
            DrawViews();
        else
            DrawWithoutViews();
    }
    SetCurrentView(0);
    if (usingSurface) {
        const int64_t start = Timing_Time();
        ZVKTL_surface_reset_target();
        g_GLSleepTime += Timing_Time() - start;
    }
    FullWindow(rect);
    GR_D3D_Set_View_Area(0, 0, float(g_DeviceWidth), float(g_DeviceHeight), 0);
    UpdateDefaultCamera(0, 0, float(g_DeviceWidth), float(g_DeviceHeight), 0);

    // The event below works in device pixels, so it runs at scale 1 and the former scale returns
    // afterwards.
    float sx = g_DisplayScaleX, sy = g_DisplayScaleY;
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;
    if (pendingClear) GR_Draw_Clear(GR_Window_Get_Color());
    ExecuteDrawEvent(rect, EVENT_DRAW, 77, 3);
    UpdateActiveLists();
    g_DisplayScaleX = sx;
    g_DisplayScaleY = sy;
    GR_3D_Set_Depth(0);
    // With autodraw off, the surface is still drawn into but not copied, which leaves showing it
    // to the events.
    if (g_Application_Surface_Autodraw && usingSurface)
        RenderSurface_AspectAdjusted(g_ApplicationSurface, 0, 0, g_DeviceWidth, g_DeviceHeight, g_KeepAspectRatio != 0,
                                     true);
    GUIPass();

    // The sets made by this function have been reset by now, so a remaining entry was left by
    // something run during the frame. The cursor is then not drawn in this frame.
    if (StackSP != 0) {
        const int depth = StackSP;
        // Unwound first, beyond raising the error: a script that catches the
        // error (or a runtime that goes on after it) would otherwise draw
        // every later frame into the surface left set, with the window never
        // shown again and the stack one deeper each frame until it overflows.
        // The error still names the depth that was left.
        while (StackSP > 0)
            if (!ZVKTL_surface_reset_target()) break;
        SetCurrentView(0);
        ZVError("Unbalanced surface stack. You MUST use surface_reset_target() for each set. {%d}\n", depth);
        return;
    }
    // Kept after the GUI pass, to lie on top and because it uses that pass's projection.
    DrawCursor();
    SetCurrentView(0);
}

void DrawTheRoom(const float* rect, float viewWidth, float viewHeight) {
    const ProfileScope timed(kProfileEngine, ePRF_DrawTheRoom);
    // Makes the rectangle global first, so the layout hook and the events below find this view's
    // extents there.
    std::copy(rect, rect + 4, g_roomExtents);
    if (Run_Room && Run_Room->m_clearDisplayBuffer) {
        const int64_t start = Timing_Time();
        Graphics::Clear(0, 1.0f, 0, 6);
        g_GLSleepTime += Timing_Time() - start;
    }
    if (LayerDraw_Hooks().layoutUILayers) {
        // The area starts at 0, 0 with the view's size, not at the view's place in the room, to
        // match layers that CLayer::SetView draws from the port's corner.
        const float area[4] = {0, 0, viewWidth, viewHeight};
        LayerDraw_Hooks().layoutUILayers(area, LAYER_SPACE_VIEW);
    }
    // Taken after the layout hook, so extents changed by the hook reach the events and layers.
    float r[4];
    std::copy(g_roomExtents, g_roomExtents + 4, r);
    ExecuteDrawEvent(r, EVENT_DRAW, 72, 3);
    UpdateActiveLists();
    DrawRoomLayers(r, 3);
    UpdateActiveLists();
    ExecuteDrawEvent(r, EVENT_DRAW, 73, 3);
    UpdateActiveLists();
}

void Draw_Room_SetSize() {
    if (!Run_Room) return;
    int w = Run_Room->m_width, h = Run_Room->m_height;
    if (Run_Room->m_enableViews) {
        // With views, the region is the smallest one from 0, 0 that holds the visible ports, at
        // least 8 each way. Ports 640 wide at x 0 and x 640 give a width of 1280.
        w = h = 8;
        for (const CViewKT* v : Run_Room->m_Views) {
            if (!v || !v->visible) continue;
            w = std::max(w, v->xport + v->wport);
            h = std::max(h, v->yport + v->hport);
        }
    }
    // Limited to the display, then compared with the present region so that an unchanged size does
    // not set it again.
    w = std::min(w, Graphics_DisplayWidth());
    h = std::min(h, Graphics_DisplayHeight());
    if (w != GR_Window_Get_Region_Width() || h != GR_Window_Get_Region_Height()) GR_D3D_Set_Region(w, h);
}

void RenderSurface_AspectAdjusted(int surface, int x, int y, int w, int h, bool keepAspect, bool neutralStates) {
    // Anything still batched must be drawn before the device states change below.
    Graphics::Flush();
    if (GR_Surface_Get_Texture(surface) < 0) return;
    const float sw = float(GR_Surface_Get_Width(surface)), sh = float(GR_Surface_Get_Height(surface));
    // A surface without height has no aspect to keep and nothing to show.
    if (sw <= 0 || sh <= 0) return;
    // Remembered because the neutral states clear the shader; it is set again at the end.
    Shader* shader = g_NextActiveUserShader;
    // The neutral states go to the device behind the state cache's back, so
    // the cache's record of them is wrong until they are sent again.
    static constexpr int kNeutral[] = {eRS_CullMode,         eRS_ZEnable,         eRS_Lighting,     eRS_FogEnable,
                                       eRS_AlphaBlendEnable, eRS_AlphaTestEnable, eRS_StencilEnable};
    if (neutralStates) {
        for (int state : kNeutral) Graphics::SetRenderState(state, 0);
        Shader_Set(nullptr);
        FlushShader();
    }
    float rx = float(x), ry = float(y), rw = float(w), rh = float(h);
    // Shrinks the longer side and centres the picture. A 640 by 480 surface in 1280 by 720 would
    // need 1280 / 1.333 = 960 in height, which is too much, so the width becomes 720 * 1.333 = 960
    // and x moves by 160.
    if (keepAspect) {
        const float r = sw / sh;
        if (rh > rw / r) {
            ry += (rh - rw / r) / 2;
            rh = rw / r;
        } else if (rh < rw / r) {
            rx += (rw - rh * r) / 2;
            rw = rh * r;
        }
    }
    // Drawn with the neutral states, a copy of one texel to a pixel is a blit.
    const RTexture* slot = GR_Texture_Get_NoLoad(GR_Surface_Get_Texture(surface));
    const Texture* texture = slot && !slot->placeholder ? slot->pTexture : nullptr;
    // The direct copy is tried only with neutral states, and the stretched quad is drawn when it
    // reports failure. Without neutral states, blending or a shader may alter the result, so a
    // plain copy would not match.
    if (!neutralStates || !Graphics::CopyOntoWindowOneToOne(texture, rx, ry, rw, rh)) {
        GR_Surface_DrawStretched(surface, rx, ry, rw, rh, 0xFFFFFF, 1);
        Graphics::NoteWholeTargetCopy(rx, ry, rw, rh);
    }
    // The quad must reach the device while the neutral states hold, so this comes before they are
    // sent again.
    Graphics::Flush();
    if (neutralStates) {
        // Builds one bit per state, at the position of the state's number, which therefore has to
        // stay below 64.
        uint64_t neutral = 0;
        for (int state : kNeutral) neutral |= uint64_t(1) << state;
        g_States.ResendRenderStates(neutral);
        Shader_Set(shader);
        FlushShader();
    }
}

// Works out the scale and offset from GUI units to a view space centred on the window, and the
// matrix from window pixels back to GUI units.
void CalcGUITransformMat(zvMatrix* guiToView, zvMatrix* screenToGUI, float* xscale, float* yscale, float* xoffset,
                         float* yoffset) {
    guiToView->SetIdentity();
    screenToGUI->SetIdentity();
    const bool noSurface = g_ApplicationSurface == kNoApplicationSurface;
    // A negative GUI size means none was set, and the application surface's size is used, or the
    // device's when there is no surface.
    const float gw = float(g_GUI_Width >= 0 ? g_GUI_Width
                                            : (noSurface ? g_DeviceWidth : GR_Surface_Get_Width(g_ApplicationSurface)));
    const float gh = float(
        g_GUI_Height >= 0 ? g_GUI_Height : (noSurface ? g_DeviceHeight : GR_Surface_Get_Height(g_ApplicationSurface)));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Get_FullScreenOffset(&x0, &y0, &x1, &y1);
    float xs, ys, xo, yo;
    if (g_GUI_Maximise) {
        // Offsets count from the window's corner but the view space from its centre, hence the
        // subtraction. On a device 1280 wide, an offset of 100 gives 100 - 640 = -540, and an
        // unset one -640.
        const float hx = std::floor(float(g_DeviceWidth) * 0.5f), hy = std::floor(float(g_DeviceHeight) * 0.5f);
        xo = g_GUI_Xoffset == kNoGUIOffset ? -hx : g_GUI_Xoffset - hx;
        yo = g_GUI_Yoffset == kNoGUIOffset ? -hy : g_GUI_Yoffset - hy;
        xs = g_GUI_X_Scale;
        ys = g_GUI_Y_Scale;
    } else {
        const float w = float(x1 - x0), h = float(y1 - y0);
        // A GUI 640 wide shown over 1280 pixels gets scale 2 and offset -640. A GUI size of zero
        // falls back to scale 1.
        xs = gw != 0 ? w / gw : 1;
        ys = gh != 0 ? h / gh : 1;
        xo = w * -0.5f;
        yo = h * -0.5f;
    }
    guiToView->m[0] = xs;
    guiToView->m[5] = ys;
    guiToView->m[12] = xo;
    guiToView->m[13] = yo;
    guiToView->m[14] = 16000;
    // Inverts the mapping used in GUIToWindow, so the scales must not be zero. With scale 2,
    // offset -640 and a device 1280 wide, window x 200 becomes 200 / 2 - 0 = 100.
    screenToGUI->m[0] = 1 / xs;
    screenToGUI->m[5] = 1 / ys;
    screenToGUI->m[12] = -(xo + float(g_DeviceWidth) / 2) / xs;
    screenToGUI->m[13] = -(yo + float(g_DeviceHeight) / 2) / ys;
    screenToGUI->m[14] = -1;
    *xscale = xs;
    *yscale = ys;
    *xoffset = xo;
    *yoffset = yo;
}

void Calc_GUI_Matrices_And_Rect(zvMatrix* guiToView, zvMatrix* screenToGUI, float rect[4]) {
    zvMatrix a, b;
    float xs, ys, xo, yo;
    // Either matrix pointer may be null; a local one then takes the result, as the rectangle needs
    // just the scales and offsets.
    CalcGUITransformMat(guiToView ? guiToView : &a, screenToGUI ? screenToGUI : &b, &xs, &ys, &xo, &yo);
    const float hx = float(g_DeviceWidth) / 2, hy = float(g_DeviceHeight) / 2;
    // The far edges round up and the near ones down, so the rectangle covers the window whole.
    // With scale 3, offset -640 and a device 1280 wide, it runs from 0 to 1280 / 3 = 426.7, taken
    // as 427.
    rect[2] = float(int(std::ceil((hx - xo) / xs)));
    rect[3] = float(int(std::ceil((hy - yo) / ys)));
    rect[0] = float(int(std::floor((-hx - xo) / xs)));
    rect[1] = float(int(std::floor((-hy - yo) / ys)));
}

// Sets the view matrix and replaces g_roomExtents with the GUI rectangle, so the extents of the
// room just drawn are gone after this.
void Calc_GUI_Scale() {
    zvMatrix guiToView;
    float rect[4];
    Calc_GUI_Matrices_And_Rect(&guiToView, &g_ScreenToGUITransform, rect);
    Graphics::SetMatrix(MATRIX_VIEW, guiToView.m);
    std::copy(rect, rect + 4, g_roomExtents);
}

void SetGuiView() {
    GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
    zvMatrix proj;
    // The negative height makes y grow downwards. The factor g_RenderTargetActive can turn that
    // round: a value of -1 would flip the picture.
    zvMatrix::OrthoLH(&proj, float(g_DeviceWidth), -(float(g_DeviceHeight) * float(g_RenderTargetActive)), 1, 32000);
    Graphics::SetMatrix(MATRIX_PROJECTION, proj.m);
    Calc_GUI_Scale();
}

// Recomputes the transform from the current GUI settings, so it does not depend on SetGuiView
// having run in this frame.
void GUIToWindow(float gx, float gy, float* wx, float* wy) {
    zvMatrix a, b;
    float xs, ys, xo, yo;
    CalcGUITransformMat(&a, &b, &xs, &ys, &xo, &yo);
    *wx = gx * xs + xo + float(g_DeviceWidth) / 2;
    *wy = gy * ys + yo + float(g_DeviceHeight) / 2;
}

void DrawHardwareCursor(float x, float y, float alpha) {
    // Three floats, a colour and two floats make 24 bytes, the vertex size given to AllocVerts
    // below; the two must stay equal.
    struct V24 {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    void* texture = s_hooks.mouseCursorTexture ? s_hooks.mouseCursorTexture() : nullptr;
    auto* v = static_cast<V24*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, texture, 24, 6));
    if (!v) return;
    // White with the alpha in the top byte. An alpha of 0.5 gives 127, so 0x7FFFFFFF; values are
    // expected from 0 to 1, as nothing limits them here.
    const uint32_t colour = 0xFFFFFFu | (uint32_t(int(alpha * 255.0f)) << 24);
    // Two triangles form a 64 by 64 square centred on the position, with the corners on their
    // shared diagonal given twice.
    v[0] = {x - 32, y - 32, 1, colour, 0, 0};
    v[1] = {x + 32, y - 32, 1, colour, 1, 0};
    v[2] = {x + 32, y + 32, 1, colour, 1, 1};
    v[3] = {x + 32, y + 32, 1, colour, 1, 1};
    v[4] = {x - 32, y + 32, 1, colour, 0, 1};
    v[5] = {x - 32, y - 32, 1, colour, 0, 0};
}

// Covers the hooks and the globals defined at the top; application surface, GUI and camera globals
// used here keep their values.
void RoomDraw_ResetForTest() {
    s_hooks = RoomDrawHooks{};
    g_OldApplicationWidth = g_OldApplicationHeight = 0;
    g_NewApplicationSize = false;
    g_NewApplicationWidth = g_NewApplicationHeight = 0;
    g_creatingApplicationSurface = false;
    g_Application_Surface_Autodraw = true;
    g_CurrViewSurfaceTexture = -1;
    g_GLSleepTime = 0;
    g_ScreenToGUITransform.SetIdentity();
}
