#include "runtime/debug/GraphicsPerf.h"

#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/WindowSize.h"
#include "runtime/graphics/opengl/GLStates.h"

uint32_t GraphicsPerf::ms_DisplayFlags = 0;
float GraphicsPerf::ms_frameScale = 1.0f;
float GraphicsPerf::ms_debugAlpha = 1.0f;
bool GraphicsPerf::ms_debugGamepadEnable = false;
int32_t GraphicsPerf::ms_debugGamepadIndex = -1;
uint32_t GraphicsPerf::ms_MinimisedFlags = 0;
bool GraphicsPerf::ms_mouseOverOverlay = false;
bool GraphicsPerf::ms_keyboardUsedByOverlay = false;

namespace {

constexpr float kNear = 1.0f;
constexpr float kFar = 32000.0f;
constexpr float kEyeDepth = 16000.0f;
constexpr uint32_t kCullNone = 0;

struct SavedPass {
    bool open = false;
    uint32_t zEnable = 0, cullMode = 0, lighting = 0, fog = 0;
    float view[16] = {};
    float projection[16] = {};
    bool projIsOrtho = false;
    float projNear = 0, projFar = 0;
};
SavedPass g_pass;

}  // namespace

void GraphicsPerf::BeginDebugDraw() {
    if (g_pass.open) return;
    Graphics::Flush();
    g_States.SaveStates();
    g_pass.open = true;
    g_pass.zEnable = g_States.GetRenderState(eRS_ZEnable);
    g_pass.cullMode = g_States.GetRenderState(eRS_CullMode);
    g_pass.lighting = g_States.GetRenderState(eRS_Lighting);
    g_pass.fog = g_States.GetRenderState(eRS_FogEnable);
    Graphics::GetMatrix(MATRIX_VIEW, g_pass.view);
    Graphics::GetMatrix(MATRIX_PROJECTION, g_pass.projection);
    g_pass.projIsOrtho = g_ProjIsOrtho;
    g_pass.projNear = g_ProjNear;
    g_pass.projFar = g_ProjFar;

    const int w = g_DeviceWidth, h = g_DeviceHeight;
    const float fw = float(w), fh = float(h);
    zvMatrix view, projection, world;
    view.SetIdentity();
    // Pixel centres land on whole screen coordinates.
    view.m[12] = -float(w / 2) - (w ? 1.0f / fw : 0.0f);
    view.m[13] = -float(h / 2) + (h ? 1.0f / fh : 0.0f);
    view.m[14] = kEyeDepth;
    zvMatrix::OrthoLH(&projection, fw, -fh, kNear, kFar);
    world.SetIdentity();
    Graphics::SetMatrices(world.m, view.m, projection.m);
    g_ProjIsOrtho = true;
    g_ProjNear = kNear;
    g_ProjFar = kFar;
    g_States.SetRenderState(eRS_CullMode, kCullNone);
    g_States.SetRenderState(eRS_ZEnable, 0);
    g_States.SetRenderState(eRS_Lighting, 0);
    g_States.SetRenderState(eRS_FogEnable, 0);
    g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
}

void GraphicsPerf::EndDebugDraw() {
    if (!g_pass.open) return;
    Graphics::Flush();
    g_States.SetTexture(0, nullptr);
    g_States.SetRenderState(eRS_CullMode, g_pass.cullMode);
    g_States.SetRenderState(eRS_ZEnable, g_pass.zEnable);
    g_States.SetRenderState(eRS_Lighting, g_pass.lighting);
    g_States.SetRenderState(eRS_FogEnable, g_pass.fog);
    g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
    Graphics::SetMatrices(nullptr, g_pass.view, g_pass.projection);
    g_ProjIsOrtho = g_pass.projIsOrtho;
    g_ProjNear = g_pass.projNear;
    g_ProjFar = g_pass.projFar;
    g_States.RestoreStates(false);
    g_pass.open = false;
}

bool GraphicsPerf::InDebugDraw() { return g_pass.open; }
