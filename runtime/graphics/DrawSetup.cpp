// The drawing layer's outer frame.
#include "runtime/graphics/DrawSetup.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/support/ProfileHooks.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/RValue.h"
#include "runtime/graphics/BufferVertex.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/ScreenGrab.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/platform/window/WindowSize.h"

int32_t region_width = 640, region_height = 480;
// -1 in these and in the view area means that nothing has been recorded yet.
int32_t g_ViewPortX = -1, g_ViewPortY = -1, g_ViewPortW = -1, g_ViewPortH = -1;
float g_ViewAreaX = -1.0f, g_ViewAreaY = -1.0f, g_ViewAreaW = -1.0f, g_ViewAreaH = -1.0f, g_ViewAreaA = -1.0f;
float g_roomExtents[4] = {0, 0, 0, 0};
// -1 means there is no white texture. GR_D3D_Init relies on it to decide whether the texture table
// starts empty and whether the texture is made.
int32_t g_SolidWhiteTexture = -1;
RTexture* g_SolidWhiteTexturePtr = nullptr;
int64_t g_preFlipTime = 0;
int64_t g_FlipDuration = 0;
zvFrustum Graphics::m_ViewFrustum;

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;
RoomSizeSource s_roomSize = nullptr;
DrawSetupRelease s_freeAllSurfaces = nullptr;

// The standard 2D camera of a room rectangle.
void Camera2D(float x, float y, float w, float h, float angle) {
    const float cx = x + w * 0.5f, cy = y + h * 0.5f;
    zvMatrix view, proj;
    // The camera stands 16000 in front of depth 0 and sees distances 1 to 32000, so room depths
    // from -15999 to 16000 are visible. The angle tilts only the up vector, which turns the view
    // about its centre.
    zvMatrix::LookAtLH(&view, {cx, cy, -16000.0f}, {cx, cy, 0.0f},
                       {std::sin(-angle * kDegToRad), std::cos(-angle * kDegToRad), 0.0f});
    g_ProjIsOrtho = true;
    g_ProjNear = 1.0f;
    g_ProjFar = 32000.0f;
    // With g_RenderTargetActive at 1 the negative height makes y run down the screen; a factor of
    // -1 turns the picture over. A factor of 0 would make OrthoLH return the identity.
    zvMatrix::OrthoLH(&proj, w, -h * static_cast<float>(g_RenderTargetActive), 1.0f, 32000.0f);
    Graphics::SetMatrices(nullptr, view.m, proj.m);
}

// Keeps the three records of a view in step: the view area, the culling extents and the camera all
// describe the same unrotated rectangle at (0, 0).
void PlainView(float w, float h) {
    g_ViewAreaX = 0.0f;
    g_ViewAreaY = 0.0f;
    g_ViewAreaW = w;
    g_ViewAreaH = h;
    g_ViewAreaA = 0.0f;
    SetViewExtents(0.0f, 0.0f, w, h, 0.0f);
    Camera2D(0.0f, 0.0f, w, h, 0.0f);
}

void RecordViewPort(int x, int y, int w, int h) {
    // The flush comes first so that what is already queued is drawn under the old viewport.
    // Callers check g_GraphicsInitialised before coming here.
    Graphics::Flush();
    g_ViewPortX = x;
    g_ViewPortY = y;
    g_ViewPortW = w;
    g_ViewPortH = h;
    Graphics::SetViewPort(x, y, w, h);
}

}  // namespace

void SetViewExtents(float x, float y, float w, float h, float angle) {
    if (std::fabs(angle) >= 0.001f) {
        const float c = std::fabs(std::cos(angle * kDegToRad)), s = std::fabs(std::sin(angle * kDegToRad));
        // Size of the upright box around the turned rectangle, which shares its centre. A view of
        // 100 x 50 at (0, 0) turned 90 degrees gives rw = 50 and rh = 100, so the extents are (25,
        // -25, 75, 75).
        const float rw = c * w + s * h, rh = s * w + c * h;
        g_roomExtents[0] = x + (w - rw) * 0.5f;
        g_roomExtents[1] = y + (h - rh) * 0.5f;
        g_roomExtents[2] = x + (w + rw) * 0.5f;
        g_roomExtents[3] = y + (h + rh) * 0.5f;
    } else {
        // An unrotated view is widened by just under one unit on each side: 100 x 50 at (0, 0)
        // gives (-0.999, -0.999, 100.999, 50.999). The rotated branch adds no such margin.
        g_roomExtents[0] = x - 0.999f;
        g_roomExtents[1] = y - 0.999f;
        g_roomExtents[2] = x + w + 0.999f;
        g_roomExtents[3] = y + h + 0.999f;
    }
}

bool GR_D3D_Init(void* view, int width, int height, int flags) {
    width = std::min(width, Graphics_DisplayWidth());
    height = std::min(height, Graphics_DisplayHeight());
    region_width = width;
    region_height = height;
    // The result is only passed back at the end; the rest of the set-up runs whether or not the
    // window opened.
    const bool ok = Graphics::OpenWindow(view, width, height, flags);
    zvMatrix identity;
    Graphics::SetMatrix(MATRIX_WORLD, identity.m);
    // A second start-up keeps the slots: the white texture (and every id handed
    // out) must stay valid, so the table starts empty only the first time (or
    // after the table's own end, which takes the white texture along).
    if (g_SolidWhiteTexture == -1) GR_Texture_Init();
    g_States.Reset();
    GR_D3D_Settings_Init();
    Graphics::Clear(0, 1.0f, 0, 7);
    // The viewport and the view take the device's size as it stands after OpenWindow, not the
    // clamped request kept in region_width and region_height.
    if (g_GraphicsInitialised == 1) RecordViewPort(0, 0, g_DeviceWidth, g_DeviceHeight);
    PlainView(static_cast<float>(g_DeviceWidth), static_cast<float>(g_DeviceHeight));
    Graphics::Init();
    if (g_SolidWhiteTexture == -1) _CreateBlankTexture();
    return ok;
}

// The id and the pointer are set together here and cleared together in _DestroyBlankTexture, so
// neither outlives the other.
void _CreateBlankTexture() {
    const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    g_SolidWhiteTexture = GR_Texture_Create_And_Fill(1, 1, white, 4, 6, 0);
    g_SolidWhiteTexturePtr = GR_Texture_Get(g_SolidWhiteTexture);
}

void _DestroyBlankTexture() {
    // This makes a second call harmless, and the -1 set below lets a later GR_D3D_Init build a new
    // texture.
    if (g_SolidWhiteTexture == -1) return;
    GR_Texture_Free(g_SolidWhiteTexture);
    g_SolidWhiteTexture = -1;
    g_SolidWhiteTexturePtr = nullptr;
}

bool GR_D3D_Reset() {
    if (s_freeAllSurfaces) s_freeAllSurfaces();
    if (!Graphics::GraphicsReset()) return false;
    Graphics::Clear(0, 1.0f, 0, 7);
    // The cache still holds the values sent before the reset. Without marking them all dirty, the
    // flush would skip those it takes as already sent.
    g_States.MarkAllDirty();
    g_States.Flush();
    return true;
}

void GR_D3D_PartialReset() { Graphics::UpdateWindowSize(); }

// Graphics::Quit has to stay last, since the releases before it concern objects that belong to the
// device. The registered surface release is kept, so it also serves after another start-up.
void GR_D3D_End() {
    _DestroyBlankTexture();
    if (s_freeAllSurfaces) s_freeAllSurfaces();
    InvalidateFrozenVBs();
    FreeAllVertexData();
    Graphics::Quit();
}

bool GR_D3D_Refresh() {
    Graphics::SceneBegin();
    Graphics::SceneEnd();
    Graphics::Flip();
    return true;
}

void DrawSetup_SetSurfaceRelease(DrawSetupRelease freeAllSurfaces) { s_freeAllSurfaces = freeAllSurfaces; }

const zvFrustum& Graphics::GetViewFrustum() {
    if (m_ViewFrustumDirty) {
        zvMatrix view, projection, viewProjection;
        GetMatrix(MATRIX_VIEW, view.m);
        GetMatrix(MATRIX_PROJECTION, projection.m);
        // View comes first because points are row vectors: they pass through the left matrix, then
        // the right one. FromViewProjMat expects this order.
        viewProjection.Multiply(view, projection);
        zvFrustum::FromViewProjMat(&m_ViewFrustum, viewProjection.m);
        m_ViewFrustumDirty = false;
    }
    return m_ViewFrustum;
}

void GR_D3D_Set_View_Port(int x, int y, int w, int h) {
    if (g_GraphicsInitialised != 1) return;
    RecordViewPort(x, y, w, h);
}

void GR_D3D_Set_Region(int w, int h) {
    w = std::min(w, Graphics_DisplayWidth());
    h = std::min(h, Graphics_DisplayHeight());
    // Compared after clamping, so repeating an oversized request changes nothing: on a display
    // 1920 wide, 4000 becomes 1920 and matches the stored width. This early return also leaves a
    // view area set in the meantime untouched.
    if (w == region_width && h == region_height) return;
    region_width = w;
    region_height = h;
    if (g_GraphicsInitialised == 1) RecordViewPort(0, 0, w, h);
    PlainView(static_cast<float>(w), static_cast<float>(h));
}

void GR_D3D_Get_Region(int* w, int* h) {
    if (w) *w = region_width;
    if (h) *h = region_height;
}

void GR_Record_View_Area(float x, float y, float w, float h, float angle) {
    g_ViewAreaX = x;
    g_ViewAreaY = y;
    g_ViewAreaW = w;
    g_ViewAreaH = h;
    g_ViewAreaA = angle;
    SetViewExtents(x, y, w, h, angle);
}

void GR_D3D_Set_View_Area(float x, float y, float w, float h, float angle) {
    GR_Record_View_Area(x, y, w, h, angle);
    Camera2D(x, y, w, h, angle);
}

void DrawSetup_SetRoomSizeSource(RoomSizeSource source) { s_roomSize = source; }

void UpdateViewExtents(const float* view, const float* projection, const float* inverseView,
                       const float* inverseViewProjection) {
    if (!view || !projection) return;
    // Element 11 feeds a point's z into its w. PerspectiveLH sets it to 1 and OrthoLH leaves it 0,
    // so a nonzero value marks a perspective camera, which has no single rectangle to measure.
    if (projection[11] != 0.0f) {
        int w = 1, h = 1;
        // Both are set again on failure, because the source may have written one of them before
        // returning false.
        if (!s_roomSize || !s_roomSize(&w, &h)) w = h = 1;
        g_ViewAreaX = g_ViewAreaY = 0.0f;
        g_ViewAreaW = static_cast<float>(w);
        g_ViewAreaH = static_cast<float>(h);
        g_ViewAreaA = 0.0f;
        SetViewExtents(0.0f, 0.0f, g_ViewAreaW, g_ViewAreaH, 0.0f);
        return;
    }
    zvMatrix iv, ivp;
    if (inverseView) {
        std::copy(inverseView, inverseView + 16, iv.m);
    } else {
        std::copy(view, view + 16, iv.m);
        iv.Invert();
    }
    if (inverseViewProjection) {
        std::copy(inverseViewProjection, inverseViewProjection + 16, ivp.m);
    } else {
        zvMatrix v, p;
        std::copy(view, view + 16, v.m);
        std::copy(projection, projection + 16, p.m);
        ivp.Multiply(v, p);
        ivp.Invert();
    }
    // Clip space runs from -1 to 1, so twice a row of the inverse is the world vector across the
    // whole view. For an orthographic width of 640 the projection holds 2 / 640, its inverse 320,
    // and the vector is 640 long.
    const float X[3] = {2 * ivp.m[0], 2 * ivp.m[1], 2 * ivp.m[2]};
    const float Y[3] = {2 * ivp.m[4], 2 * ivp.m[5], 2 * ivp.m[6]};
    const float xx = X[0] * X[0] + X[1] * X[1] + X[2] * X[2];
    const float yy = Y[0] * Y[0] + Y[1] * Y[1] + Y[2] * Y[2];
    const float w = xx > 0 ? std::sqrt(xx) : 0.0f, h = yy > 0 ? std::sqrt(yy) : 0.0f;
    g_ViewAreaW = w;
    g_ViewAreaH = h;
    // Row 3 of the inverse view is the camera's position, the centre of the view; half the size is
    // taken off to get the corner.
    g_ViewAreaX = iv.m[12] - w * 0.5f;
    g_ViewAreaY = iv.m[13] - h * 0.5f;
    float angle = 0.0f;
    if (h > 0) {
        // The angle is that of the height vector from the +y axis. Rounding can push the ratio
        // just past 1, where acos gives NaN, hence the clamp.
        const float u = std::clamp(Y[1] / h, -1.0f, 1.0f);
        float r = std::acos(u);
        // acos covers only half a turn, so the sign of x picks the other half: the direction (-1,
        // 0) gives a quarter turn from acos and ends as 270 degrees.
        if (Y[0] / h < 0) r = kTwoPi - r;
        angle = r / kTwoPi * 360.0f;
        // A vector barely left of +y can round to a full turn; folding it to 0 keeps the angle
        // below 360.
        if (angle >= 360.0f) angle = 0.0f;
    }
    g_ViewAreaA = angle;
    SetViewExtents(g_ViewAreaX, g_ViewAreaY, w, h, angle);
}

void GR_D3D_Start_Frame() {
    if (g_GraphicsInitialised != 1) return;
    const ProfileScope timed(kProfileEngine, ePRF_StartFrame);
    Graphics::SceneBegin();
}

void GR_D3D_Finish_Frame(bool flip) {
    if (g_GraphicsInitialised != 1) return;
    const ProfileScope timed(kProfileEngine, ePRF_EndFrame);
    Graphics::SceneEnd();
    // Taken even when no flip follows; g_FlipDuration then keeps the value of the last real flip.
    g_preFlipTime = Timing_Time();
    if (flip) {
        const int64_t t = Timing_Time();
        Graphics::Flip();
        g_FlipDuration = Timing_Time() - t;
    }
}

// Only the records are reset: the white texture's id is forgotten without freeing the texture, and
// no call reaches the device.
void DrawSetup_ResetForTest() {
    region_width = 640;
    region_height = 480;
    g_ViewPortX = g_ViewPortY = g_ViewPortW = g_ViewPortH = -1;
    g_ViewAreaX = g_ViewAreaY = g_ViewAreaW = g_ViewAreaH = g_ViewAreaA = -1.0f;
    std::fill(g_roomExtents, g_roomExtents + 4, 0.0f);
    g_SolidWhiteTexture = -1;
    g_SolidWhiteTexturePtr = nullptr;
    g_preFlipTime = 0;
    g_FlipDuration = 0;
    s_roomSize = nullptr;
    s_freeAllSurfaces = nullptr;
    Graphics::m_ViewFrustum = zvFrustum{};
}

bool GR_D3D_GetPixel(int x, int y, RValue* value) {
    int format = 6;
    // The returned buffer belongs to this function, and both ways out delete it. The format is
    // passed in as 6 and read back to see what the target really has.
    uint8_t* pixel = Graphics::GrabScreenRect(1, 1, x, y, region_width, region_height, &format);
    value->kind = KIND_NUMBER;
    value->flags = 0;
    if (!pixel || format != 6) {
        // Another format's channels are no rgba8 word; the built-ins convert them.
        delete[] pixel;
        value->val = 0.0;
        return false;
    }
    // Each byte is widened before its shift, as a plain int would overflow at 24. The bytes FF 00
    // 00 FF give 0xFF0000FF, 4278190335, which a double holds exactly.
    const uint32_t word =
        uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16 | uint32_t(pixel[3]) << 24;
    value->val = static_cast<double>(word);
    delete[] pixel;
    return true;
}
