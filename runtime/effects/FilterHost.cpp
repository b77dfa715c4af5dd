// The filter host's construction, event methods and the filter pass at layer end.
#include "runtime/effects/FilterHost.h"

#include <cmath>
#include <string>

#include "runtime/core/code/EventContext.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/effects/Effects.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Event.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

namespace {

// Entry i is the name whose handle GetCommonShaderConstants stores in m_commonHandles[i], so this
// list must keep the order of eFilterUniform; moving one without the other sends values to the
// wrong uniforms.
constexpr const char* kCommonUniformNames[FILTER_UNIFORM_COUNT] = {
    "kt_vTime", "kt_pTime", "kt_pSurfaceDimensions", "kt_pSurfaceTexelSize", "kt_pCamOffset", "kt_pPreMultiplyAlpha",
};
constexpr uint32_t kBlendOne = 2;
constexpr uint32_t kBlendSrcAlpha = 5;
constexpr uint32_t kBlendInvSrcAlpha = 6;
constexpr uint32_t kBlendInvDestAlpha = 8;
constexpr uint32_t kWrapRepeat = 0;
constexpr uint32_t kWrapClamp = 1;
constexpr uint32_t kAllChannels = 0xFFFFFFFFu;
constexpr uint32_t kWhite = 0xFFFFFF;

ZVObjectBase* g_FilterHostPrototype = nullptr;
// The collector's container the prototype lives in: a new container (a new
// run, or a test's own) needs a new prototype.
GCObjectContainer* g_FilterHostPrototypeOwner = nullptr;

// The method routines receive any self a script calls them with, so the kind tag is checked before
// the cast. A null self or another kind of object gives null, and the routine then does nothing.
CFilterHost* Host(CInstance* self) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    return obj && obj->m_kind == OBJECT_KIND_FILTERHOST ? static_cast<CFilterHost*>(obj) : nullptr;
}

// Gives -1 when the call passes no layer. LayerBegin and LayerEnd ignore the value and work from
// the current target instead.
int32_t LayerArg(int argc, RValue* args) { return argc > 0 && args ? ZVGetInt32(args, 0) : -1; }

void F_FilterHost_cleanup(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (CFilterHost* h = Host(self)) h->Cleanup();
}
void F_FilterHost_step(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (CFilterHost* h = Host(self)) h->Step();
}
void F_FilterHost_layer_begin(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    if (CFilterHost* h = Host(self)) h->LayerBegin(LayerArg(argc, args));
}
void F_FilterHost_layer_end(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    if (CFilterHost* h = Host(self)) h->LayerEnd(LayerArg(argc, args));
}
void F_FilterHost_room_start(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (CFilterHost* h = Host(self)) h->RoomStart();
}
void F_FilterHost_room_end(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (CFilterHost* h = Host(self)) h->RoomEnd();
}
void F_FilterHost_dispose(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (CFilterHost* h = Host(self)) h->Cleanup();
}

// Stores the routine as an ordinary member holding a function, which is how CallObjectFunc finds
// an event method by its name.
void AddMethod(ZVObjectBase* obj, const char* name, void (*routine)(RValue&, CInstance*, CInstance*, int, RValue*),
               int argc) {
    RValue method{};
    method.kind = KIND_STRUCT;
    method.pObj = JS_SetupFunction(routine, argc, false);
    obj->Add(name, method, 0);
}

bool IsDrawEvent() { return Current_Event_Type == EVENT_DRAW && Current_Event_Number == 0; }

bool IsArray(const RValue* v) { return KIND_OF(v) == KIND_ARRAY && v->pRefArray; }

// A handle of -1 means the shader lacks the uniform, and nothing is sent. The buffer holds four
// doubles, of which the count of 2 is used.
void SetUniform2(int handle, double x, double y) {
    if (handle < 0) return;
    const double v[4] = {x, y, 0, 0};
    Shader_Set_Uniform_F(handle, 2, v);
}

// A size of 0 gives 0 rather than infinity; a size of 200 gives 0.005.
double Reciprocal(double size) { return size > 0 ? 1.0 / size : 0.0; }

// The texture slot behind a sprite frame's texture value (a slot or a page entry).
RTexture* SpriteTexture(const CSprite* sprite) {
    // An existing slot number wins; only a value at or past the texture count is tried as a page
    // entry. A negative value, or a number below the count whose texture is gone, leaves slot at
    // -1 and gives null.
    const int64_t value = sprite->GetTexture(0);
    int slot = -1;
    if (value >= 0 && value <= INT32_MAX && GR_Texture_Exists(int(value)))
        slot = int(value);
    else if (value >= GR_Texture_Count())
        slot = TexturePageEntry_TextureId(value);
    return slot >= 0 && GR_Texture_Exists(slot) ? GR_Texture_Get(slot) : nullptr;
}

// The same quad draw both passes use: under identity matrices it covers the
// whole target, flipped vertically as the render-target orientation says.
void DrawFullTarget(int surface, int w, int h) {
    // The scale maps the surface onto the -1 to 1 range: x runs from -1 to -1 + w * 2 / w = 1, and
    // y from r to -r, so the sign of r alone decides the flip. Flushing at the end gets the quad
    // drawn before the caller changes shader, matrices or target.
    const float r = float(g_RenderTargetActive);
    GR_Surface_Draw(surface, -1.0f, r, 2.0f / float(w), -2.0f * r / float(h), 0.0f, kWhite, 1.0f);
    Graphics::Flush();
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void SetIdentityMatrices() { Graphics::SetMatrices(kIdentity, kIdentity, kIdentity); }

}  // namespace

double FilterTimeModulated(double value, double modulation, double seconds) {
    // Written as a negated comparison so that a NaN modulation also returns the value unchanged.
    // The zero test keeps the next line from dividing by zero.
    if (!(modulation > 0) || value == 0) return value;
    // With modulation 10 and value 2 the period is 5 seconds; at 12 seconds the remainder is 2 and
    // the result 0.4. A value of -2 gives -0.4, and a larger value cycles faster.
    const double period = modulation / std::fabs(value);
    const double phase = std::fmod(seconds, period) / period;
    return value < 0 ? -phase : phase;
}

CFilterHost::CFilterHost(int32_t shader, const EffectInfo* info)
    : ZVObjectBase(0, KIND_UNSET), m_shader(shader), m_pInfo(info) {
    m_kind = OBJECT_KIND_FILTERHOST;
    // The cached prototype belongs to one collector container. When that container has changed,
    // the old pointer is dropped before the constructor call below can use it.
    if (g_FilterHostPrototypeOwner != g_pGCObjectContainer) {
        g_FilterHostPrototype = nullptr;
        g_FilterHostPrototypeOwner = g_pGCObjectContainer;
    }
    JS_SharedPrototypeObjectConstructor(this, &g_FilterHostPrototype, "FilterHost", "FilterHostPrototype", nullptr, 0);
    GCRegisterNewObject(this);
    AddMethod(this, "cleanup", F_FilterHost_cleanup, 0);
    AddMethod(this, "step", F_FilterHost_step, 0);
    AddMethod(this, "layer_begin", F_FilterHost_layer_begin, 1);
    AddMethod(this, "layer_end", F_FilterHost_layer_end, 1);
    AddMethod(this, "room_start", F_FilterHost_room_start, 0);
    AddMethod(this, "room_end", F_FilterHost_room_end, 0);
    AddMethod(this, "@@Dispose@@", F_FilterHost_dispose, 0);
    // The array has no initial value of its own, and GetCommonShaderConstants returns early
    // without a shader, so every handle must be -1 before the lookup.
    for (int32_t& h : m_commonHandles) h = -1;
    GetCommonShaderConstants();
    GetCustomShaderConstants();
}

CFilterHost::~CFilterHost() = default;

void CFilterHost::Free(bool) {
    // The members are released while the object still exists; nothing may touch the host after the
    // delete that follows.
    FreeVars(this, false, nullptr);
    delete this;
}

void CFilterHost::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

void CFilterHost::GetCommonShaderConstants() {
    const Shader* shader = GetShader(m_shader);
    if (!shader) return;
    for (int i = 0; i < FILTER_UNIFORM_COUNT; ++i)
        m_commonHandles[i] = Shader_Get_Uniform_Handle(shader, kCommonUniformNames[i]);
}

void CFilterHost::GetCustomShaderConstants() {
    const Shader* shader = GetShader(m_shader);
    // Returning here leaves the three arrays empty. SetParameterUniforms compares their size with
    // the parameter count and then sends nothing.
    if (!shader || !m_pInfo) return;
    const size_t n = m_pInfo->parameters.size();
    m_paramHandles.assign(n, -1);
    m_dimensionHandles.assign(n, -1);
    m_texelSizeHandles.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const EffectParameterInfo& p = m_pInfo->parameters[i];
        if (p.type == FX_PARAM_SAMPLER) {
            // A sampler also gets two companion uniforms named after it: a parameter "noise" looks
            // up "noiseDimensions" and "noiseTexelSize". For other types those two entries stay
            // -1.
            m_paramHandles[i] = Shader_Get_Sampler_Index(shader, p.name.c_str());
            m_dimensionHandles[i] = Shader_Get_Uniform_Handle(shader, (p.name + "Dimensions").c_str());
            m_texelSizeHandles[i] = Shader_Get_Uniform_Handle(shader, (p.name + "TexelSize").c_str());
        } else {
            m_paramHandles[i] = Shader_Get_Uniform_Handle(shader, p.name.c_str());
        }
    }
}

// Forgets the surface without freeing it: its record stays in use until
// someone releases it, so nobody else draws into a surface this host may
// still hold mid-layer.
void CFilterHost::Cleanup() { m_tempSurface = -1; }

// The first call only records the start, so shader time begins at 0. Calls at 1000000 and 1016000
// microseconds give an elapsed time of 16000, or 0.016 seconds. Draws between two steps see the
// same time.
void CFilterHost::Step() {
    const int64_t now = Timing_Time();
    if (m_startTime < 0)
        m_startTime = now;
    else
        m_elapsed = now - m_startTime;
}

void CFilterHost::RoomStart() {}

void CFilterHost::RoomEnd() {
    // LayerEnd resets the surface to -1 when it finishes, so one still held here comes from a
    // layer begin that no completed layer end followed.
    if (m_tempSurface >= 0) GR_Surface_Free(m_tempSurface, false);
    m_tempSurface = -1;
}

bool CFilterHost::SingleLayer() {
    // Read from the host's members at each layer begin, so a script can switch modes while
    // running. An absent member means the default mode.
    if (!HasValue("ktAffectsSingleLayerOnly")) return false;
    return ZVGetBool(FindValue("ktAffectsSingleLayerOnly"), 0);
}

void CFilterHost::LayerBegin(int32_t) {
    if (!IsDrawEvent() || !SingleLayer()) return;
    // The temporary surface takes the size of the current target, or of the device when no surface
    // is the target, so the layer keeps its pixel positions.
    int w = g_DeviceWidth, h = g_DeviceHeight;
    const int target = ZVKTL_surface_get_target();
    if (target >= 0 && GR_Surface_Exists(target)) {
        w = GR_Surface_Get_Width(target);
        h = GR_Surface_Get_Height(target);
    }
    m_tempSurface = g_EffectsManager.AcquireTempSurface(w, h);

    // The matrices are read before the target switch and applied again after it, so the layer is
    // drawn with the same transform as it would have had on the original target.
    Graphics::GetMatrix(MATRIX_WORLD, m_savedWorld.m);
    Graphics::GetMatrix(MATRIX_VIEW, m_savedView.m);
    zvMatrix projection;
    Graphics::GetMatrix(MATRIX_PROJECTION, projection.m);
    if (g_RenderTargetActive == -1) {
        m_savedProjection = projection;
    } else {
        // Drawing into a surface runs the other way up from the window.
        zvMatrix flip;
        // Element 5 is the y scale, so the product mirrors the projection vertically.
        flip.m[5] = -1;
        zvMatrix::Multiply(&m_savedProjection, &projection, &flip);
    }

    ZVKTL_surface_set_target_ext(0, m_tempSurface, -1);
    // Clearing to zero colour and zero alpha leaves the pixels the layer does not touch fully
    // transparent for the blend in LayerEnd.
    GR_Draw_Clear_Alpha(0, 0);

    Graphics::SetMatrix(MATRIX_WORLD, m_savedWorld.m);
    // An active camera gets the saved matrices as its own and applies them, which keeps the camera
    // and the device in agreement. Without one they go straight to the device.
    if (CCamera* camera = g_CM.GetActiveCamera()) {
        camera->SetViewMat(m_savedView);
        camera->SetProjMat(m_savedProjection);
        camera->ApplyMatrices();
    } else {
        Graphics::SetMatrix(MATRIX_VIEW, m_savedView.m);
        Graphics::SetMatrix(MATRIX_PROJECTION, m_savedProjection.m);
    }

    // Paired with the first RestoreStates in LayerEnd's single-layer branch, which also undoes the
    // blend change below.
    g_States.SaveStates();
    // Into a cleared surface, alpha must add up rather than blend with the
    // surface's zero alpha, or the layer would come out too transparent.
    if (g_States.GetRenderState(eRS_SeparateAlphaBlend) == 0 &&
        g_States.GetRenderState(eRS_SrcBlend) == kBlendSrcAlpha &&
        g_States.GetRenderState(eRS_DestBlend) == kBlendInvSrcAlpha) {
        // Only plain alpha blending is adjusted; other blend modes stay as set. The stored alpha
        // becomes source * (1 - stored) + stored: drawing 0.5 onto 0 gives 0.5, where plain
        // blending would give 0.25, and a second 0.5 gives 0.75.
        g_States.SetRenderState(eRS_SeparateAlphaBlend, 1);
        g_States.SetRenderState(eRS_SrcBlendAlpha, kBlendInvDestAlpha);
        g_States.SetRenderState(eRS_DestBlendAlpha, kBlendOne);
    }
}

void CFilterHost::LayerEnd(int32_t) {
    if (!IsDrawEvent()) return;
    // In single-layer mode this is the temporary surface set by LayerBegin; otherwise it is the
    // surface holding everything drawn so far. It must be read before any target reset. With no
    // surface as target there are no pixels to sample, so the filter is skipped.
    const int source = ZVKTL_surface_get_target();
    if (source < 0 || !GR_Surface_Exists(source)) return;
    const int w = GR_Surface_Get_Width(source);
    const int h = GR_Surface_Get_Height(source);
    // The mode follows from what LayerBegin did, not from the member, so a script changing
    // "ktAffectsSingleLayerOnly" during the layer cannot mismatch the two halves.
    const bool single = m_tempSurface >= 0;
    Shader* shader = GetShader(m_shader);

    int second = -1;
    if (single) {
        // Undoes LayerBegin: first its saved states, then its target, and then the matrices, so
        // the pass below draws onto the target the layer would have used.
        g_States.RestoreStates(true);
        ZVKTL_surface_reset_target();
        Graphics::SetMatrix(MATRIX_WORLD, m_savedWorld.m);
        if (CCamera* temp = g_CM.GetTempCamera()) {
            temp->SetViewMat(m_savedView);
            temp->SetProjMat(m_savedProjection);
            temp->ApplyMatrices();
        }
    } else {
        // A surface cannot be reliably read and written in the same draw, so the filtered picture
        // goes to a second surface of equal size and is copied back afterwards.
        second = g_EffectsManager.AcquireTempSurface(w, h);
    }

    // Taken after the single-layer undo above, so what is put back at the end is the state from
    // outside the layer. Shader, depth and matrices are kept separately beside the saved render
    // states.
    Shader* savedShader = g_NextActiveUserShader;
    g_States.SaveStates();
    zvMatrix world, view, projection;
    Graphics::GetMatrix(MATRIX_WORLD, world.m);
    Graphics::GetMatrix(MATRIX_VIEW, view.m);
    Graphics::GetMatrix(MATRIX_PROJECTION, projection.m);
    const float savedDepth = GR_Depth;

    double camX = 0, camY = 0;
    if (CCamera* camera = g_CM.GetActiveCamera()) {
        camX = camera->GetViewX();
        camY = camera->GetViewY();
    }

    if (!single) ZVKTL_surface_set_target_ext(0, second, -1);

    // The filter's shader must be applied before the uniforms below are set, since they are meant
    // for it.
    Shader_Set(shader);
    FlushShader();
    g_States.SetRenderState(eRS_ZEnable, 0);
    g_States.SetRenderState(eRS_ZWriteEnable, 0);
    // With blending off, the default mode replaces pixels, alpha included, in both of its passes.
    // Single-layer mode turns blending on again further down.
    g_States.SetRenderState(eRS_AlphaBlendEnable, 0);
    g_States.SetRenderState(eRS_ColorWriteEnable, kAllChannels);
    g_States.SetRenderState(eRS_CullMode, 0);
    // DrawFullTarget computes its positions directly in the -1 to 1 range, so any other matrix
    // would move or scale the quad.
    SetIdentityMatrices();

    const double seconds = ElapsedSeconds();
    const double time[4] = {seconds, 0, 0, 0};
    if (m_commonHandles[FILTER_UNIFORM_VTIME] >= 0)
        Shader_Set_Uniform_F(m_commonHandles[FILTER_UNIFORM_VTIME], 1, time);
    if (m_commonHandles[FILTER_UNIFORM_PTIME] >= 0)
        Shader_Set_Uniform_F(m_commonHandles[FILTER_UNIFORM_PTIME], 1, time);
    SetUniform2(m_commonHandles[FILTER_UNIFORM_SURFACE_DIMENSIONS], w, h);
    SetUniform2(m_commonHandles[FILTER_UNIFORM_SURFACE_TEXEL_SIZE], Reciprocal(w), Reciprocal(h));
    SetUniform2(m_commonHandles[FILTER_UNIFORM_CAM_OFFSET], camX, camY);
    if (m_commonHandles[FILTER_UNIFORM_PREMULTIPLY_ALPHA] >= 0) {
        // The value is 1 in single-layer mode, whose blend factors below expect colour already
        // multiplied by alpha, and 0 when the whole target is replaced.
        const double premultiply[4] = {single ? 1.0 : 0.0, 0, 0, 0};
        Shader_Set_Uniform_F(m_commonHandles[FILTER_UNIFORM_PREMULTIPLY_ALPHA], 1, premultiply);
    }
    SetParameterUniforms();

    if (single) {
        g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
        g_States.SetRenderState(eRS_SeparateAlphaBlend, 0);
        // The result is source + target * (1 - source alpha). White at alpha 0.5 drawn onto the
        // cleared surface is stored as 0.5; over a target of 0.8 it gives 0.5 + 0.4 = 0.9.
        // Multiplying by alpha again would darken the layer.
        g_States.SetRenderState(eRS_SrcBlend, kBlendOne);
        g_States.SetRenderState(eRS_DestBlend, kBlendInvSrcAlpha);
    }

    GR_Depth = 0;
    if (Run_Room && Run_Room->m_enableViews) {
        // The range check covers a current view outside the eight entries, and a null view is
        // passed over; in both cases the scissor stays as it was.
        const int32_t index = RoomDraw_CurrentView();
        const CViewKT* v = index >= 0 && index < 8 ? Run_Room->m_Views[index] : nullptr;
        if (v) {
            // The field is used as the view's surface id, -1 for none. A live surface gives a
            // scissor of its full size; otherwise the port is scaled to the window, so an xport of
            // 100 at a scale of 1.5 starts at 150.
            if (v->reserved != -1 && GR_Surface_Exists(v->reserved))
                Graphics::ScissorRect(0, 0, GR_Surface_Get_Width(v->reserved), GR_Surface_Get_Height(v->reserved));
            else
                Graphics::ScissorRect(int(float(v->xport) * g_DisplayScaleX), int(float(v->yport) * g_DisplayScaleY),
                                      int(float(v->wport) * g_DisplayScaleX), int(float(v->hport) * g_DisplayScaleY));
        }
    }

    DrawFullTarget(source, w, h);

    if (single) {
        // DrawFullTarget has already flushed, so the surface is no longer needed by a pending
        // draw. Resetting the id to -1 also makes the next LayerEnd start in the default mode
        // unless a new LayerBegin takes a surface.
        g_EffectsManager.ReleaseTempSurface(m_tempSurface);
        m_tempSurface = -1;
    } else {
        // Makes the source surface the target again, ready to receive the filtered copy.
        ZVKTL_surface_reset_target();
        // The port is copied into locals before SetViewPort changes it, so that it can be put back
        // after the copy.
        const int vx = old_view_port_x, vy = old_view_port_y, vw = old_view_port_w, vh = old_view_port_h;
        Graphics::SetViewPort(0, 0, w, h);
        SetIdentityMatrices();
        // The copy back uses no user shader; leaving the filter set would apply it twice.
        Shader_Set(nullptr);
        FlushShader();
        DrawFullTarget(second, w, h);
        g_EffectsManager.ReleaseTempSurface(second);
        Graphics::SetViewPort(vx, vy, vw, vh);
    }

    // Balances the SaveStates made in this method, not the one from LayerBegin.
    g_States.RestoreStates(true);
    Shader_Set(savedShader);
    FlushShader();
    GR_Depth = savedDepth;
    Graphics::SetMatrices(world.m, view.m, projection.m);
}

void CFilterHost::SetParameterUniforms() {
    if (!m_pInfo || m_paramHandles.size() != m_pInfo->parameters.size()) return;
    const double seconds = ElapsedSeconds();
    for (size_t i = 0; i < m_pInfo->parameters.size(); ++i) {
        const EffectParameterInfo& p = m_pInfo->parameters[i];
        // A parameter without a member on the host sends nothing.
        if (!HasValue(p.name.c_str())) continue;
        RValue* value = FindValue(p.name.c_str());
        const int handle = m_paramHandles[i];
        const bool integer = p.type == FX_PARAM_INT || p.type == FX_PARAM_BOOL;
        if (IsArray(value)) {
            RefDynamicArrayOfRValue* a = value->pRefArray;
            // The count comes from the array the script stored, not from the definition. An empty
            // array sends nothing.
            const int n = a->m_length;
            if (integer) {
                std::vector<int> ints(size_t(std::max(n, 0)));
                for (int k = 0; k < n; ++k) ints[size_t(k)] = ZVGetInt32(&a->m_items[k], 0);
                if (handle >= 0 && n > 0) Shader_Set_Uniform_IA(handle, n, ints.data());
            } else if (p.type == FX_PARAM_FLOAT) {
                std::vector<float> floats(size_t(std::max(n, 0)));
                // Each element is modulated on its own, so elements with different values run
                // through different periods.
                for (int k = 0; k < n; ++k)
                    floats[size_t(k)] =
                        float(FilterTimeModulated(ZVGetReal(&a->m_items[k], 0), p.timeModulation, seconds));
                if (handle >= 0 && n > 0) Shader_Set_Uniform_FA(handle, n, floats.data());
            }
            // Arrays end here, so an array stored for a sampler parameter binds no texture.
            continue;
        }
        if (integer) {
            // Bools travel as integers, through the same call as int parameters.
            const double v[4] = {double(ZVGetInt32(value, 0)), 0, 0, 0};
            if (handle >= 0) Shader_Set_Uniform_I(handle, 1, v);
        } else if (p.type == FX_PARAM_FLOAT) {
            const double v[4] = {FilterTimeModulated(ZVGetReal(value, 0), p.timeModulation, seconds), 0, 0, 0};
            if (handle >= 0) Shader_Set_Uniform_F(handle, 1, v);
        } else if (p.type == FX_PARAM_SAMPLER) {
            // A sampler naming no sprite (one deleted since) binds nothing:
            // raising its reference error here would end every frame's draw.
            const int32_t index = ZVGetRef(value, 0, reftag::kSprite, Sprite_Number(), nullptr, true, false);
            CSprite* sprite = Sprite_Exists(index) ? Sprite_Data(index) : nullptr;
            if (!sprite || sprite->m_type == SPRITE_KIND_SWF || sprite->m_type == SPRITE_KIND_SKELETON ||
                sprite->m_type == SPRITE_KIND_VECTOR)
                continue;
            RTexture* texture = SpriteTexture(sprite);
            // Draws whatever is batched before the texture binding changes, so earlier geometry
            // keeps the texture it was meant to use.
            Graphics::Flush();
            Graphics::SetTexture(handle, texture ? texture->pTexture : nullptr);
            // These are the sprite's own dimensions, not those of the texture holding it. A 64 by
            // 32 sprite sends 64 and 32 here, then 0.015625 and 0.03125 as the texel size.
            SetUniform2(m_dimensionHandles[i], sprite->m_width, sprite->m_height);
            SetUniform2(m_texelSizeHandles[i], Reciprocal(sprite->m_width), Reciprocal(sprite->m_height));
            const uint32_t wrap = p.repeat ? kWrapRepeat : kWrapClamp;
            // For a sampler the handle is its stage number, so wrapping and filtering are set on
            // the same stage as the texture above. LayerEnd saved the states beforehand and
            // restores them after the pass.
            g_States.SetSamplerState(handle, eSS_AddressU, wrap);
            g_States.SetSamplerState(handle, eSS_AddressV, wrap);
            g_States.SetSamplerState(handle, eSS_MagFilter, p.filter ? 1 : 0);
            g_States.SetSamplerState(handle, eSS_MinFilter, p.filter ? 1 : 0);
        }
    }
}
