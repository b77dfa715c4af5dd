// Render and sampler states into OpenGL, the current matrices, clearing, the
// textured quad and the lights of the lit shaders.
#include "runtime/graphics/opengl/GLStates.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "runtime/graphics/FrameTiming.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/VertexFormat.h"
#include "runtime/graphics/opengl/ForwardCalls.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/graphics/opengl/ShaderManager.h"

// Turns the runtime's state numbers into OpenGL enums through bounds-checked tables and holds the
// last values in globals, since OpenGL takes blend factors and stencil settings in groups and a
// change to one member sends the whole group again. Alpha test, fog, lighting and the light arrays
// are only stored here, with no OpenGL call of their own. The current matrices live in one array;
// a set flushes the batched vertices first, then renews the products that depend on the changed
// matrix. Clears and whole-target copies flush as well, and a clear changes states through
// g_States between a save and a restore. The whole-target checks near the end decide when a fill
// can become a clear and a textured quad a framebuffer blit.
int32_t g_SrcBlend = GL_SRC_ALPHA, g_DestBlend = GL_ONE_MINUS_SRC_ALPHA;
int32_t g_SrcBlendAlpha = GL_SRC_ALPHA, g_DestBlendAlpha = GL_ONE_MINUS_SRC_ALPHA;
int32_t g_BlendEquation = GL_FUNC_ADD, g_BlendEquationAlpha = GL_FUNC_ADD;
uint8_t g_AlphaTestEnable = 0;
int32_t g_AlphaRef = 128;
uint8_t g_FogState = 0;
float g_FogCol[4] = {0, 0, 0, 1};
float g_FogStart = 0.0f, g_FogEnd = 0.1f;
uint8_t g_LightingEnable = 0;
// Held in the runtime's numbering and converted only when sent, unlike the blend factors above,
// which are held as OpenGL enums. Function 8 converts to GL_ALWAYS and operation 1 to GL_KEEP, so
// these defaults pass the test and change nothing.
int32_t g_StencilFunc = 8, g_StencilRef = 0, g_StencilMask = -1;
int32_t g_StencilFail = 1, g_StencilZFail = 1, g_StencilPass = 1;
int32_t g_ZEnable = 0, g_CullMode = 0, g_ColourWriteEnable = 15;
uint32_t g_TextureFilterMag[8], g_TextureFilterMin[8], g_TextureFilterMip[8];
uint32_t g_TextureWrapModeU[8], g_TextureWrapModeV[8];
uint32_t g_TextureMinMip[8], g_TextureMaxMip[8], g_TextureMipBias[8], g_TextureMaxAniso[8];
uint32_t g_TexParamUpdateID = 0;

int32_t g_MatrixSetID = 0;

// Chooses how Graphics::Clear works: true draws a quad over the viewport, false calls glClear.
bool g_UseManualClear = false;
// The grey of the clears' block in the overlay's timing bars.
constexpr uint32_t kClearBarColour = 0xFF808080u;
// Set by the glClear path only, and only when the colour buffer is among those cleared; a clear
// drawn as a quad leaves it alone.
uint32_t g_LastColour = 0;
int32_t g_col = 0;

float g_LightAmbient[4] = {0, 0, 0, 1};
float g_LightColour[8][4];
// The fourth component tells the kinds apart: 0 for a direction, 1 for a position.
float g_LightPos[8][4];
float g_LightRange[8];
int32_t g_LightTypes[8];
// Bit n stands for light n. The four counts below are derived from it by RecountLights, so a
// change to the bits has to be followed by a recount.
uint32_t g_LightFlags = 0;
int32_t g_NumUsedDirectionalLights = 0, g_NumUsedPointLights = 0, g_MaxUsedLights = 0, g_HighestUsedLight = 0;

namespace Graphics {
bool m_ViewFrustumDirty = true;
}  // namespace Graphics

namespace {

// Indexed by eMatrix. The two product entries are derived: code that writes world, view or
// projection has to call RecomputeProducts, or they go stale. UploadToUserShader hands out the
// address of the first entry.
zvMatrix m_CurrentMatrix[MATRIX_MAX];

OpenGLDevice s_Device;

// Indexed by the runtime's blend number, where 0 and 1 both give GL_ZERO; the usual alpha blend is
// 5 over 6, GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
constexpr int kBlendColour[] = {GL_ZERO,
                                GL_ZERO,
                                GL_ONE,
                                GL_SRC_COLOR,
                                GL_ONE_MINUS_SRC_COLOR,
                                GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_ALPHA,
                                GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA,
                                GL_DST_COLOR,
                                GL_ONE_MINUS_DST_COLOR,
                                GL_SRC_ALPHA_SATURATE};
// Same numbering as the colour table, but entries 3, 4, 9 and 10 name the alpha factor in place of
// the colour one. For the alpha channel the two mean the same number.
constexpr int kBlendAlpha[] = {GL_ZERO,
                               GL_ZERO,
                               GL_ONE,
                               GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_ALPHA,
                               GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_ALPHA,
                               GL_DST_ALPHA,
                               GL_ONE_MINUS_DST_ALPHA,
                               GL_DST_ALPHA,
                               GL_ONE_MINUS_DST_ALPHA,
                               GL_SRC_ALPHA_SATURATE};
// Both ends, 0 and 8, give GL_ALWAYS. Code below passes a plain 8 where a test must let everything
// through.
constexpr int kComparison[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                               GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr int kStencilOp[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR, GL_DECR};
constexpr int kBlendEquation[] = {GL_FUNC_ADD, GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_SUBTRACT, GL_MIN, GL_MAX};

// The table's length is deduced from the array, so adding an entry widens the accepted range by
// itself. The sign is tested before the cast; a state value above 0x7FFFFFFF, negative once cast
// to int, therefore gets the fallback too.
template <size_t N>
int Lookup(const int (&table)[N], int value, int otherwise) {
    return value >= 0 && static_cast<size_t>(value) < N ? table[value] : otherwise;
}

// Sends the factors together, as OpenGL has no call for a single one. Without g_UsingGL2 the
// colour pair serves the alpha channel as well and the separate alpha factors are not used.
void ApplyBlendFunction() {
    if (g_UsingGL2)
        glBlendFuncSeparate(g_SrcBlend, g_DestBlend, g_SrcBlendAlpha, g_DestBlendAlpha);
    else
        glBlendFunc(g_SrcBlend, g_DestBlend);
}

// Culls back faces whichever mode is set; the mode only picks the winding that counts as front.
// Mode 1 gives GL_CCW, sent as GL_CW while g_RenderTargetActive is -1. As the result depends on
// the target at the time of the call, the same mode has to be applied again after a target change.
void ApplyCulling() {
    const int front = ConvertCull(g_CullMode);
    if (front == 0) {
        glDisable(GL_CULL_FACE);
        return;
    }
    // Surfaces are drawn upside down, which turns every winding around.
    const int opposite = front == GL_CCW ? GL_CW : GL_CCW;
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(g_RenderTargetActive == -1 ? opposite : front);
}

// glStencilFunc replaces function, reference and mask at once, so the two that did not change are
// sent again from their globals.
void ApplyStencilFunction() { glStencilFunc(ConvertComparison(g_StencilFunc), g_StencilRef, g_StencilMask); }

void ApplyStencilOperations() {
    glStencilOp(ConvertStencilOp(g_StencilFail), ConvertStencilOp(g_StencilZFail), ConvertStencilOp(g_StencilPass));
}

// Red is the lowest byte. The top byte is ignored and the fourth component is set to 1: 0xFF0080FF
// gives 1.0, about 0.502, 0.0 and 1.0.
void UnpackColour(uint32_t colour, float* out) {
    out[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    out[3] = 1.0f;
}

// The second product is built from the first, so the order matters. A new projection leaves world
// times view valid and passes false, which saves one multiplication; after a change of world or
// view, false would combine the projection with an outdated world-view matrix.
void RecomputeProducts(bool worldOrView) {
    if (worldOrView)
        zvMatrix::Multiply(&m_CurrentMatrix[MATRIX_WORLD_VIEW], &m_CurrentMatrix[MATRIX_WORLD],
                           &m_CurrentMatrix[MATRIX_VIEW]);
    zvMatrix::Multiply(&m_CurrentMatrix[MATRIX_WORLD_VIEW_PROJECTION], &m_CurrentMatrix[MATRIX_WORLD_VIEW],
                       &m_CurrentMatrix[MATRIX_PROJECTION]);
}

// Has to run after RecomputeProducts, so that the user shader gets products matching the new
// matrices. An active shader of -1 means there is none.
void UploadToUserShader() {
    if (g_UsingGL2 && g_ActiveUserShaderM != -1) Shader_UploadMatrices(m_CurrentMatrix[0].m);
}

// With lights 0 and 2 enabled, 0 directional and 2 a point light, this gives one of each, a
// maximum of 1 and a highest index of 2. The maximum is the larger of the two counts, not their
// sum. A highest index of 0 means either light 0 alone or no light at all.
void RecountLights() {
    int directional = 0, point = 0, highest = 0;
    for (int n = 0; n < 8; ++n) {
        if ((g_LightFlags & (1u << n)) == 0) continue;
        if (g_LightTypes[n] == 0) ++directional;
        if (g_LightTypes[n] == 1) ++point;
        if (n > 0) highest = n;
    }
    g_NumUsedDirectionalLights = directional;
    g_NumUsedPointLights = point;
    g_MaxUsedLights = directional > point ? directional : point;
    g_HighestUsedLight = highest;
}

}  // namespace

// Numbers outside the table become GL_ZERO. The optional second result is set to -1 whatever the
// value.
int ConvertBlend(int value, int* second) {
    if (second) *second = -1;
    return Lookup(kBlendColour, value, GL_ZERO);
}

int ConvertBlendAlpha(int value, int* second) {
    if (second) *second = -1;
    return Lookup(kBlendAlpha, value, GL_ZERO);
}

int ConvertBlendEquation(int value) { return Lookup(kBlendEquation, value, GL_FUNC_ADD); }

int ConvertComparison(int value) { return Lookup(kComparison, value, GL_ALWAYS); }

// Returns 0 for no culling, which ApplyCulling tests for; neither winding enum is 0, so the two
// cannot be confused.
int ConvertCull(int value) {
    if (value == 1) return GL_CCW;
    if (value == 2) return GL_CW;
    return 0;
}

int ConvertFogMode(int value) { return value != 0 ? GL_LINEAR : 0; }

int ConvertStencilOp(int value) { return Lookup(kStencilOp, value, GL_KEEP); }

OpenGLDevice* GetOpenGLDevice() { return &s_Device; }

// Receives the value in the runtime's numbering, as raw 32 bits. States with an OpenGL counterpart
// are sent at once; the alpha test, fog and lighting cases only store their value. An unknown
// state is ignored.
void OpenGLDevice::SetRenderState(int state, uint32_t v) {
    switch (state) {
        case eRS_ZEnable:
            g_ZEnable = v != 0;
            if (v)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            break;
        case eRS_ZWriteEnable:
            glDepthMask(v != 0 ? GL_TRUE : GL_FALSE);
            break;
        case eRS_AlphaTestEnable:
            g_AlphaTestEnable = v != 0;
            break;
        case eRS_SrcBlend:
            g_SrcBlend = ConvertBlend(static_cast<int>(v), nullptr);
            ApplyBlendFunction();
            break;
        case eRS_DestBlend:
            g_DestBlend = ConvertBlend(static_cast<int>(v), nullptr);
            ApplyBlendFunction();
            break;
        case eRS_CullMode:
            g_CullMode = static_cast<int32_t>(v);
            ApplyCulling();
            break;
        case eRS_ZFunc:
            glDepthFunc(ConvertComparison(static_cast<int>(v)));
            break;
        case eRS_AlphaRef:
            g_AlphaRef = static_cast<int32_t>(v);
            break;
        case eRS_AlphaBlendEnable:
            if (v)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            break;
        case eRS_FogEnable:
            g_FogState = v != 0;
            break;
        // Byte order as in UnpackColour: red lowest, and the top byte dropped, so the fog's alpha
        // is 1 whatever is passed.
        case eRS_FogColor: {
            const float k = 1.0f / 255.0f;
            g_FogCol[0] = static_cast<float>(v & 0xFF) * k;
            g_FogCol[1] = static_cast<float>((v >> 8) & 0xFF) * k;
            g_FogCol[2] = static_cast<float>((v >> 16) & 0xFF) * k;
            g_FogCol[3] = 1.0f;
            break;
        }
        case eRS_FogStart:
            // The float travels as its bit pattern: 1.0f arrives as 0x3F800000. A numeric cast
            // would turn that into 1065353216.
            g_FogStart = std::bit_cast<float>(v);
            break;
        case eRS_FogEnd:
            g_FogEnd = std::bit_cast<float>(v);
            break;
        case eRS_Lighting:
            g_LightingEnable = v != 0;
            break;
        case eRS_ColorWriteEnable:
            g_ColourWriteEnable = static_cast<int32_t>(v);
            // Bit 1 is red, 2 green, 4 blue and 8 alpha, so 15 writes all channels and 7 keeps the
            // target's alpha.
            glColorMask((v & 1) != 0, (v & 2) != 0, (v & 4) != 0, (v & 8) != 0);
            break;
        case eRS_StencilEnable:
            if (v)
                glEnable(GL_STENCIL_TEST);
            else
                glDisable(GL_STENCIL_TEST);
            break;
        // The three cases differ only in the global they store to; glStencilOp then takes all
        // three again.
        case eRS_StencilFail:
        case eRS_StencilZFail:
        case eRS_StencilPass:
            (state == eRS_StencilFail    ? g_StencilFail
             : state == eRS_StencilZFail ? g_StencilZFail
                                         : g_StencilPass) = static_cast<int32_t>(v);
            ApplyStencilOperations();
            break;
        case eRS_StencilFunc:
            g_StencilFunc = static_cast<int32_t>(v);
            ApplyStencilFunction();
            break;
        case eRS_StencilRef:
            g_StencilRef = static_cast<int32_t>(v);
            ApplyStencilFunction();
            break;
        case eRS_StencilMask:
            g_StencilMask = static_cast<int32_t>(v);
            ApplyStencilFunction();
            break;
        case eRS_StencilWriteMask:
            glStencilMask(v);
            break;
        case eRS_SrcBlendAlpha:
            // Without separate blending the alpha factors keep their old values and nothing is
            // sent; the colour pair then covers alpha too.
            if (!g_UsingGL2) break;
            g_SrcBlendAlpha = ConvertBlendAlpha(static_cast<int>(v), nullptr);
            ApplyBlendFunction();
            break;
        case eRS_DestBlendAlpha:
            if (!g_UsingGL2) break;
            g_DestBlendAlpha = ConvertBlendAlpha(static_cast<int>(v), nullptr);
            ApplyBlendFunction();
            break;
        case eRS_BlendOp:
            // The one OpenGL call takes both equations, so the alpha equation held from before
            // goes along unchanged.
            g_BlendEquation = ConvertBlendEquation(static_cast<int>(v));
            glBlendEquationSeparate(g_BlendEquation, g_BlendEquationAlpha);
            GLErrorCheck("glBlendEquationSeparate");
            break;
        case eRS_BlendOpAlpha:
            g_BlendEquationAlpha = ConvertBlendEquation(static_cast<int>(v));
            glBlendEquationSeparate(g_BlendEquation, g_BlendEquationAlpha);
            break;
        default:
            break;
    }
}

void OpenGLDevice::SetSamplerState(int stage, int state, uint32_t v) {
    // Eight stages: a ninth would write past the per-stage arrays.
    if (stage < 0 || stage >= kTextureStageCount) return;
    // Indexed directly by the sampler state's number: the order of these arrays has to match that
    // numbering, and reordering either one alone would store filters as wrap modes.
    uint32_t* const arrays[] = {g_TextureFilterMag, g_TextureFilterMin, g_TextureWrapModeU,
                                g_TextureWrapModeV, g_TextureFilterMip, g_TextureMinMip,
                                g_TextureMaxMip,    g_TextureMipBias,   g_TextureMaxAniso};
    // A stage's values come again unchanged after the state cache was marked
    // out of step (a new context, a drawer's own calls); a value that did not
    // change leaves each texture's applied settings valid, and keeping the id
    // lets the bound texture's check end at once instead of comparing them all.
    const bool known = state >= 0 && state < static_cast<int>(std::size(arrays));
    // An unknown state has no array to compare with, so it counts as a change: nothing is stored,
    // but the id still rises.
    if (!known || arrays[state][stage] != v) {
        if (known) arrays[state][stage] = v;
        ++g_TexParamUpdateID;
    }
    // Runs even when the value was already held, because the texture bound to the stage may not
    // have had these settings applied yet.
    UpdateCurrentTextureSettings(stage);
}

void OpenGLDevice::BindTexture(int stage, void* texture) { GLTexture_Bind(stage, static_cast<Texture*>(texture)); }

uint32_t OpenGLDevice::GetError() { return glGetError(); }

uint32_t OpenGLDevice::CreateBuffer() {
    // Starts at 0, which OpenGL never gives out as a buffer's name, so the result is defined even
    // if glGenBuffers writes nothing.
    GLuint name = 0;
    glGenBuffers(1, &name);
    return name;
}

void OpenGLDevice::DeleteBuffer(uint32_t name) {
    const GLuint n = name;
    glDeleteBuffers(1, &n);
}

void OpenGLDevice::BindArrayBuffer(uint32_t name) { glBindBuffer(GL_ARRAY_BUFFER, name); }

// Fills whatever buffer is bound to GL_ARRAY_BUFFER, so BindArrayBuffer has to come first. The
// buffer's whole store is replaced, not a part of it, and null data reserves the bytes with
// undefined contents.
void OpenGLDevice::BufferData(const void* data, int bytes, eBufferUsage usage) {
    // OpenGL rejects a negative size with an error; returning here leaves the buffer as it was.
    // Zero is passed on.
    if (bytes < 0) return;
    // A usage that is neither stream nor dynamic is treated as static. It is only a hint to the
    // driver and does not limit what may be done with the buffer.
    const GLenum hint = usage == BUFFER_USAGE_STREAM    ? GL_STREAM_DRAW
                        : usage == BUFFER_USAGE_DYNAMIC ? GL_DYNAMIC_DRAW
                                                        : GL_STATIC_DRAW;
    glBufferData(GL_ARRAY_BUFFER, bytes, data, hint);
}

// Resets the globals only and makes no OpenGL call, so a context that is current keeps the state
// it had.
void GLStates_ResetForTest() {
    g_SrcBlend = g_SrcBlendAlpha = GL_SRC_ALPHA;
    g_DestBlend = g_DestBlendAlpha = GL_ONE_MINUS_SRC_ALPHA;
    g_BlendEquation = g_BlendEquationAlpha = GL_FUNC_ADD;
    g_AlphaTestEnable = 0;
    g_AlphaRef = 128;
    g_FogState = 0;
    g_FogCol[0] = g_FogCol[1] = g_FogCol[2] = 0, g_FogCol[3] = 1;
    g_FogStart = 0.0f, g_FogEnd = 0.1f;
    g_LightingEnable = 0;
    g_StencilFunc = 8, g_StencilRef = 0, g_StencilMask = -1;
    g_StencilFail = g_StencilZFail = g_StencilPass = 1;
    g_ZEnable = 0, g_CullMode = 0, g_ColourWriteEnable = 15;
    for (int n = 0; n < 8; ++n) {
        g_TextureFilterMag[n] = g_TextureFilterMin[n] = g_TextureFilterMip[n] = 0;
        g_TextureWrapModeU[n] = g_TextureWrapModeV[n] = 0;
        g_TextureMinMip[n] = g_TextureMaxMip[n] = g_TextureMipBias[n] = g_TextureMaxAniso[n] = 0;
        for (float& e : g_LightColour[n]) e = 0;
        for (float& e : g_LightPos[n]) e = 0;
        g_LightRange[n] = 0;
        g_LightTypes[n] = 0;
    }
    g_TexParamUpdateID = 0;
    for (zvMatrix& m : m_CurrentMatrix) m.SetIdentity();
    g_MatrixSetID = 0;
    Graphics::m_ViewFrustumDirty = false;
    g_UseManualClear = false;
    g_LastColour = 0;
    g_col = 0;
    g_LightAmbient[0] = g_LightAmbient[1] = g_LightAmbient[2] = 0, g_LightAmbient[3] = 1;
    g_LightFlags = 0;
    g_NumUsedDirectionalLights = g_NumUsedPointLights = g_MaxUsedLights = g_HighestUsedLight = 0;
}

namespace Graphics {

void SetRenderStateEx(int state, uint32_t value) { SetRenderState(state, value); }
void SetSamplerStateEx(int, int, uint32_t) {}

// Copies the matrix out. An unknown kind or a null destination writes nothing, which leaves the
// caller's array as it was.
void GetMatrix(eMatrix kind, float* out16) {
    if (kind < 0 || kind >= MATRIX_MAX || !out16) return;
    std::memcpy(out16, m_CurrentMatrix[kind].m, sizeof m_CurrentMatrix[kind].m);
}

// Points into the live matrix, so later sets show through it. Writing through it would skip the
// flush, the products and the frustum flag that SetMatrix takes care of. An unknown kind gives
// null.
float* GetMatrixPtr(eMatrix kind) { return kind >= 0 && kind < MATRIX_MAX ? m_CurrentMatrix[kind].m : nullptr; }

namespace {

// Compares bits, not values: 0.0 and -0.0 count as different, which costs only a needless
// recompute. The kind is not checked here, so callers must pass a valid one.
bool Holds(eMatrix kind, const float* m16) {
    return std::memcmp(m_CurrentMatrix[kind].m, m16, sizeof m_CurrentMatrix[kind].m) == 0;
}

}  // namespace

// A matrix set again with the bits already held leaves the products and the
// frustum as they are (cameras and surface pops hand over the same matrices
// several times a frame); the rest of a set still happens: the flush, the
// culling's winding, the user shader's copy and the count the built-in
// programs upload by, so the device sees the same calls.
void SetMatrix(eMatrix kind, const float* m16) {
    // Only view, projection and world are set from outside; the products follow them.
    if (!g_GraphicsInitialised || !m16 || kind < MATRIX_VIEW || kind > MATRIX_WORLD) return;
    // Vertices already batched belong to the old matrices, so they have to be drawn before
    // anything is overwritten.
    Flush();
    const bool moved = !Holds(kind, m16);
    if (moved) {
        std::memcpy(m_CurrentMatrix[kind].m, m16, sizeof m_CurrentMatrix[kind].m);
        RecomputeProducts(kind != MATRIX_PROJECTION);
    }
    if (kind == MATRIX_PROJECTION) {
        // The front-face winding depends on the target the projection was made for.
        SetRenderState(eRS_CullMode, static_cast<uint32_t>(g_CullMode));
    } else {
        GR_3D_Light_Process();
    }
    UploadToUserShader();
    ++g_MatrixSetID;
    // The frustum follows from view and projection alone, so moving the world matrix does not make
    // it stale.
    if (moved && kind != MATRIX_WORLD) m_ViewFrustumDirty = true;
}

// Sets up to three matrices for one flush, one recompute and one step of g_MatrixSetID, where
// separate SetMatrix calls would pay for each. A null pointer leaves that matrix as it is.
void SetMatrices(const float* world, const float* view, const float* projection) {
    if (!g_GraphicsInitialised) return;
    Flush();
    // The comparisons have to come before the copies below; afterwards each matrix would match its
    // argument and no change would be seen.
    const bool worldMoved = world && !Holds(MATRIX_WORLD, world);
    const bool viewMoved = view && !Holds(MATRIX_VIEW, view);
    const bool projectionMoved = projection && !Holds(MATRIX_PROJECTION, projection);
    if (worldMoved) std::memcpy(m_CurrentMatrix[MATRIX_WORLD].m, world, sizeof(float) * 16);
    if (viewMoved) std::memcpy(m_CurrentMatrix[MATRIX_VIEW].m, view, sizeof(float) * 16);
    if (projectionMoved) std::memcpy(m_CurrentMatrix[MATRIX_PROJECTION].m, projection, sizeof(float) * 16);
    if (viewMoved || projectionMoved) m_ViewFrustumDirty = true;
    // A new projection alone passes false, which keeps the world-view product.
    if (worldMoved || viewMoved || projectionMoved) RecomputeProducts(worldMoved || viewMoved);
    if (world || view) GR_3D_Light_Process();
    if (projection) SetRenderState(eRS_CullMode, static_cast<uint32_t>(g_CullMode));
    UploadToUserShader();
    ++g_MatrixSetID;
}

namespace {

// Clears by drawing a quad over the viewport with states that let it write just the requested
// buffers. Matrices, states and user shader are set aside first and put back at the end, so the
// caller sees none of them changed.
void ClearManually(uint32_t colour, float depth, int stencil, int flags) {
    // Copies, not pointers from GetMatrixPtr: the identity set below overwrites the live matrices,
    // and these are what restores them.
    zvMatrix world, view, projection;
    GetMatrix(MATRIX_WORLD, world.m);
    GetMatrix(MATRIX_VIEW, view.m);
    GetMatrix(MATRIX_PROJECTION, projection.m);
    g_States.SaveStates();
    const int userShader = g_ActiveUserShaderM;
    Shader_ApplyUser(-1);

    g_States.SetRenderState(eRS_AlphaBlendEnable, 0);
    g_States.SetRenderState(eRS_AlphaTestEnable, 0);
    g_States.SetRenderState(eRS_Lighting, 0);
    g_States.SetRenderState(eRS_CullMode, 0);
    // With no colour clear asked for, the quad is still drawn for depth or stencil, but writes no
    // colour channel.
    g_States.SetRenderState(eRS_ColorWriteEnable, (flags & CLEAR_TARGET) ? 15 : 0);
    if (flags & CLEAR_ZBUFFER) {
        g_States.SetRenderState(eRS_ZWriteEnable, 1);
        // OpenGL writes depth only while the depth test is enabled, so a depth clear needs the
        // test on. Comparison 8 makes it pass at every pixel.
        g_States.SetRenderState(eRS_ZEnable, 1);
        g_States.SetRenderState(eRS_ZFunc, 8);
    } else {
        // With the test off, depth already in the buffer cannot hide parts of the quad.
        g_States.SetRenderState(eRS_ZEnable, 0);
        g_States.SetRenderState(eRS_ZWriteEnable, 0);
    }
    if (flags & CLEAR_STENCIL) {
        g_States.SetRenderState(eRS_StencilEnable, 1);
        g_States.SetRenderState(eRS_StencilFunc, 8);
        g_States.SetRenderState(eRS_StencilMask, 0xFFFFFFFFu);
        g_States.SetRenderState(eRS_StencilWriteMask, 0xFFFFFFFFu);
        // Operation 3 is GL_REPLACE, which writes the reference value set on the next line;
        // together with the always-passing function, each covered pixel gets the stencil value.
        g_States.SetRenderState(eRS_StencilPass, 3);
        g_States.SetRenderState(eRS_StencilRef, static_cast<uint32_t>(stencil));
    } else {
        g_States.SetRenderState(eRS_StencilEnable, 0);
    }

    const zvMatrix identity;
    // With identity matrices the corners from -1 to 1 below are clip coordinates already, so they
    // span the viewport exactly.
    SetMatrices(identity.m, identity.m, identity.m);
    struct ClearVertex {
        float x, y, z;
        uint32_t colour;
    };
    // 16 bytes a vertex: three floats and a packed colour, which has to match ClearVertex. When no
    // memory comes back the quad is left out, but the states are still restored below.
    auto* v = static_cast<ClearVertex*>(AllocVerts(PRIM_TRIANGLESTRIP, nullptr, 16, 4));
    if (v) {
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int i = 0; i < 4; ++i) v[i] = {corners[i][0], corners[i][1], depth, colour};
    }
    // The quad is only batched until now. It has to be drawn before the restore, or it would be
    // drawn with the caller's states and matrices.
    Flush();

    g_States.RestoreStates(false);
    SetMatrices(world.m, view.m, projection.m);
    Shader_ApplyUser(userShader);
}

// glClear obeys the colour, depth and stencil write masks, so each requested buffer has its mask
// opened first. The caller's states come back through the save and restore around it.
void ClearWithOpenGL(uint32_t colour, float z, int stencil, int flags) {
    g_States.SaveStates();
    GLbitfield mask = 0;
    if (flags & CLEAR_TARGET) {
        g_LastColour = colour;
        const float k = 1.0f / 255.0f;
        glClearColor(static_cast<float>(colour & 0xFF) * k, static_cast<float>((colour >> 8) & 0xFF) * k,
                     static_cast<float>((colour >> 16) & 0xFF) * k, static_cast<float>(colour >> 24) * k);
        g_States.SetRenderState(eRS_ColorWriteEnable, 15);
        g_States.SetRenderState(eRS_AlphaBlendEnable, 0);
        mask |= GL_COLOR_BUFFER_BIT;
    } else {
        g_States.SetRenderState(eRS_ColorWriteEnable, 0);
    }
    if (flags & CLEAR_ZBUFFER) {
        glClearDepth(z);
        g_States.SetRenderState(eRS_ZWriteEnable, 1);
        mask |= GL_DEPTH_BUFFER_BIT;
    } else {
        g_States.SetRenderState(eRS_ZWriteEnable, 0);
    }
    if (flags & CLEAR_STENCIL) {
        glClearStencil(stencil);
        // A narrower write mask would let glClear change only some bits of the stencil value.
        g_States.SetRenderState(eRS_StencilWriteMask, 0xFFFFFFFFu);
        g_States.SetRenderState(eRS_StencilEnable, 1);
        mask |= GL_STENCIL_BUFFER_BIT;
    } else {
        g_States.SetRenderState(eRS_StencilEnable, 0);
    }
    // Brings the states set above to OpenGL before the clear, which depends on their masks.
    g_States.Flush();
    // The clear is a block of its own in the overlay's timing bars, inside a
    // frame the overlay times (a block pushed outside one would open a frame).
    const bool timed = g_FrameTiming.frameBegun && g_FrameTiming.frameBegun();
    if (timed) g_FrameTiming.push(kClearBarColour, "Clear");

    // A viewport covering the whole target clears all of it, whatever the
    // scissor box; any other viewport clears only itself.
    const int w = old_view_port_w, h = old_view_port_h, W = g_CurrFBOWidth, H = g_CurrFBOHeight;
    // Also accepts a viewport with its sides swapped: on a 1280 by 720 target, 720 by 1280 counts
    // as whole because h equals W and w equals H.
    const bool whole = old_view_port_x == 0 && old_view_port_y == 0 && (w == W || h == W) && (h == H || w == H);
    if (whole) {
        // glClear ignores the viewport but is cut by the scissor box, so the test goes off for a
        // whole clear. It is turned on again straight after, as the drawing that follows relies on
        // the box.
        glDisable(GL_SCISSOR_TEST);
        glClear(mask);
        glEnable(GL_SCISSOR_TEST);
    } else {
        glClear(mask);
    }
    if (timed) g_FrameTiming.pop();
    g_States.RestoreStates(false);
}

}  // namespace

namespace {

// The current target's size: a surface's, or the window's drawable's.
int TargetWidth() { return g_CurrFBOWidth > 0 ? g_CurrFBOWidth : g_DeviceWidth; }
int TargetHeight() { return g_CurrFBOHeight > 0 ? g_CurrFBOHeight : g_DeviceHeight; }

// No user shader, and the viewport and the scissor box are the whole target.
bool WholeTargetCovered() {
    if (g_NextActiveUserShader) return false;
    const int W = TargetWidth(), H = TargetHeight();
    // The viewport has to match the target exactly, while the scissor box may reach beyond it: on
    // a target 1280 wide, a box from -5 with width 1290 ends at 1285 and still covers it.
    const bool viewport = old_view_port_x == 0 && old_view_port_y == 0 && old_view_port_w == W && old_view_port_h == H;
    const GLScissorRect& s = g_scissorRect;
    const bool scissor = s.x <= 0 && s.y <= 0 && s.x + s.w >= W && s.y + s.h >= H;
    return viewport && scissor;
}

// The whole target is covered, and the alpha test, fog and lighting (which
// can change or drop fragments) are off.
bool WholeTargetPlain() {
    return WholeTargetCovered() && g_States.GetRenderState(eRS_AlphaTestEnable) == 0 &&
           g_States.GetRenderState(eRS_FogEnable) == 0 && g_States.GetRenderState(eRS_Lighting) == 0;
}

// Tests the recording flag first, so the state checks are skipped while the command log is not
// recording.
bool WholeTargetPlainDraw() { return GLCommandLog::g_Recording && WholeTargetPlain(); }

// Source and destination factors with which an opaque source replaces the
// target: the source times 1 (one, or its alpha of 1), the target times 0
// (zero, or one minus that alpha).
bool CopiesOpaqueSource(int src, int dst) {
    return (src == GL_ONE || src == GL_SRC_ALPHA) && (dst == GL_ZERO || dst == GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

// Returns true when the fill has been done as a clear. On false nothing has been drawn or changed,
// and the caller has to draw the fill itself. The conditions together ensure that each pixel would
// have ended up as exactly this colour.
bool ClearInsteadOfWholeTargetFill(uint32_t colour) {
    constexpr uint32_t kOpaque = 0xFFu, kAllChannels = 15;
    if ((colour >> 24) != kOpaque || !g_GraphicsInitialised) return false;
    const auto state = [](eRenderState s) { return g_States.GetRenderState(s); };
    // The fill itself turns fog off.
    if (!WholeTargetCovered() || state(eRS_AlphaTestEnable) != 0 || state(eRS_Lighting) != 0 ||
        state(eRS_ColorWriteEnable) != kAllChannels || state(eRS_StencilEnable) != 0 || state(eRS_ZEnable) != 0)
        return false;
    // Blending is acceptable if it reduces to a copy. With alpha 1, GL_SRC_ALPHA over
    // GL_ONE_MINUS_SRC_ALPHA gives source times 1 plus target times 0; an equation other than add
    // is turned down.
    if (state(eRS_AlphaBlendEnable) != 0) {
        if (ConvertBlendEquation(int(state(eRS_BlendOp))) != GL_FUNC_ADD ||
            !CopiesOpaqueSource(ConvertBlend(int(state(eRS_SrcBlend)), nullptr),
                                ConvertBlend(int(state(eRS_DestBlend)), nullptr)))
            return false;
        // The alpha factors matter only where they are sent separately; otherwise the colour pair
        // just checked covers the alpha channel.
        if (g_UsingGL2 && (ConvertBlendEquation(int(state(eRS_BlendOpAlpha))) != GL_FUNC_ADD ||
                           !CopiesOpaqueSource(ConvertBlendAlpha(int(state(eRS_SrcBlendAlpha)), nullptr),
                                               ConvertBlendAlpha(int(state(eRS_DestBlendAlpha)), nullptr))))
            return false;
    }
    Clear(colour, 1.0f, 0, CLEAR_TARGET);
    return true;
}

// Only an opaque colour counts: with a lower alpha, blending could let the earlier picture show
// through.
void NoteWholeTargetFill(uint32_t colour) {
    constexpr uint32_t kOpaque = 0xFFu;
    if ((colour >> 24) == kOpaque && WholeTargetPlainDraw()) GLCommandLog::NoteWholeTargetDraw(true);
}

namespace {

// The world, view and projection matrices as one, into `m`; true when the
// mapping is axis-aligned and affine and its depth moves neither x, y nor w.
bool AxisAlignedClipMapping(zvMatrix& m) {
    zvMatrix world, view, projection;
    GetMatrix(MATRIX_WORLD, world.m);
    GetMatrix(MATRIX_VIEW, view.m);
    GetMatrix(MATRIX_PROJECTION, projection.m);
    m.Multiply(world, view);
    m.Multiply(m, projection);
    const float* a = m.m;
    // Clip x is x*a[0] + y*a[4] + z*a[8] + a[12], and the other components follow the same
    // pattern. The zeros therefore leave x depending on x alone, y on y alone, and w constant at
    // a[15], which must be positive for the divisions by it. a[2] and a[6] may be non-zero, so
    // depth can still vary over a rectangle.
    return !(a[1] != 0 || a[4] != 0 || a[3] != 0 || a[7] != 0 || a[8] != 0 || a[9] != 0 || a[11] != 0 || a[15] <= 0);
}

// Whether a rectangle drawn at the current depth has no corner beyond the
// near or far plane, so that clipping cannot cut it.
bool CornersInsideDepth(const float* a, float x, float y, float width, float height) {
    for (float cx : {x, x + width})
        for (float cy : {y, y + height}) {
            // Clip depth is linear in x and y, so if the four corners lie inside, the whole
            // rectangle does. The negated comparison below also turns down a depth that is not a
            // number.
            const float zc = cx * a[2] + cy * a[6] + GR_Depth * a[10] + a[14];
            if (!(std::abs(zc) < a[15])) return false;
        }
    return true;
}

}  // namespace

// Tells the command log that a textured rectangle covers the whole target, after working out its
// edges in the -1 to 1 range. If coverage cannot be shown it reports nothing.
void NoteWholeTargetCopy(float x, float y, float width, float height) {
    // A target without a size would make the slack below a division by zero.
    if (!WholeTargetPlainDraw() || TargetWidth() <= 0 || TargetHeight() <= 0) return;
    zvMatrix m;
    if (!AxisAlignedClipMapping(m)) return;
    const float* a = m.m;
    const float x0 = (x * a[0] + a[12]) / a[15], x1 = ((x + width) * a[0] + a[12]) / a[15];
    const float y0 = (y * a[5] + a[13]) / a[15], y1 = ((y + height) * a[5] + a[13]) / a[15];
    // Every pixel centre is inside: a quarter pixel of slack at each edge.
    const float slackX = 0.5f / float(TargetWidth()), slackY = 0.5f / float(TargetHeight());
    // Minimum and maximum are used because the projection may mirror an axis. A pixel is 2/width
    // wide in this range, so the quarter pixel is 0.5/width: about 0.00039 for 1280 pixels, well
    // short of the first pixel centre at half a pixel.
    const bool coversX = std::min(x0, x1) <= -1.0f + slackX && std::max(x0, x1) >= 1.0f - slackX;
    const bool coversY = std::min(y0, y1) <= -1.0f + slackY && std::max(y0, y1) >= 1.0f - slackY;
    if (coversX && coversY && CornersInsideDepth(a, x, y, width, height)) GLCommandLog::NoteWholeTargetDraw(false);
}

namespace {

// How far a corner may lie from the pixel grid and still be taken as on it:
// well under the smallest step that could move a pixel centre across a texel.
constexpr float kOnGrid = 1.0f / 1024.0f;

// 719.9995 is 0.0005 from 720 and passes, the limit being about 0.00098; 719.998 is 0.002 away and
// does not.
bool OnGrid(float v) { return std::abs(v - std::round(v)) <= kOnGrid; }

uint64_t g_oneToOneCopies = 0;

}  // namespace

// Only ever grows, and GLStates_ResetForTest leaves it alone, so compare it before and after
// rather than expecting an absolute number.
uint64_t OneToOneWindowCopies() { return g_oneToOneCopies; }

// Copies a surface onto the window with a blit when drawing it as a quad would give the same
// pixels. Each false return comes before the flush, so nothing has been sent by then and the
// caller can draw the quad as usual.
bool CopyOntoWindowOneToOne(const Texture* texture, float x, float y, float width, float height) {
    constexpr uint32_t kAllChannels = 15, kLinear = 1;
    // Only a target stored in the window's channel order is copied as rows;
    // from another order the driver converts each pixel and saves nothing.
    if (!g_GraphicsInitialised || g_IsGLES || g_RenderTargetActive != 1 || !texture || texture->framebuffer < 0 ||
        (texture->flags & TEX_BLUE_FIRST) == 0 || texture->width <= 0 || texture->height <= 0)
        return false;
    // The neutral states leave the rest of what could keep or change a
    // fragment off: every channel is written, and nothing is cut off.
    if (!WholeTargetCovered() || g_States.GetRenderState(eRS_ColorWriteEnable) != kAllChannels) return false;
    // Point sampling: each pixel centre then lies inside the texel of its own
    // index, and the sample is that texel's value.
    if (g_States.GetSamplerState(0, eSS_MagFilter) == kLinear || g_States.GetSamplerState(0, eSS_MinFilter) == kLinear)
        return false;
    // Exact on purpose: a scaled rectangle would need sampling, and a mirrored one has a negative
    // size, which cannot equal the texture's.
    if (width != float(texture->width) || height != float(texture->height)) return false;
    zvMatrix m;
    if (!AxisAlignedClipMapping(m)) return false;
    const float* a = m.m;
    if (!CornersInsideDepth(a, x, y, width, height)) return false;
    // The rectangle's edges in the window's pixels (the viewport is the window).
    const float W = float(TargetWidth()), H = float(TargetHeight());
    // Takes the -1 to 1 range to 0 to W: on a window 1280 wide, -1 gives 0, 0 gives 640 and 1
    // gives 1280.
    const auto pixelX = [&](float v) { return ((v * a[0] + a[12]) / a[15] + 1.0f) * 0.5f * W; };
    const auto pixelY = [&](float v) { return ((v * a[5] + a[13]) / a[15] + 1.0f) * 0.5f * H; };
    // The texture's first column and row lie at the rectangle's x and y edges.
    const float x0 = pixelX(x), x1 = pixelX(x + width), y0 = pixelY(y), y1 = pixelY(y + height);
    if (!OnGrid(x0) || !OnGrid(x1) || !OnGrid(y0) || !OnGrid(y1)) return false;
    const int X0 = int(std::round(x0)), X1 = int(std::round(x1)), Y0 = int(std::round(y0)), Y1 = int(std::round(y1));
    // The size on the window is checked too, as the matrices may scale even when the rectangle has
    // the texture's size. Edges may come in reverse order: Y0 = 720 and Y1 = 0 still span 720
    // rows, and glBlitFramebuffer mirrors the copy for reversed corners.
    if (std::abs(X1 - X0) != texture->width || std::abs(Y1 - Y0) != texture->height) return false;
    // What was drawn earlier is still batched and has to reach the window before the copy, or it
    // would land on top of it.
    Flush();
    NoteWholeTargetCopy(x, y, width, height);
    // A blit reads from the read framebuffer and writes to the draw one, so only the reading side
    // is switched to the surface.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(texture->framebuffer));
    glBlitFramebuffer(0, 0, texture->width, texture->height, X0, Y0, X1, Y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The window is the target: it is the framebuffer bound for both.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    ++g_oneToOneCopies;
    return true;
}

void Clear(uint32_t colour, float depth, int stencil, int flags) {
    // With no known buffer asked for, or before the graphics are initialised, nothing is flushed
    // and the clear is not counted.
    if ((flags & (CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL)) == 0 || !g_GraphicsInitialised) return;
    // Takes the clip range -1 to 1 to the 0 to 1 that glClearDepth expects: -1 gives 0, 0 gives
    // 0.5 and 1 stays 1. The manual path is given the unmapped depth, because its quad goes
    // through the viewport's own depth mapping.
    const float z = depth * 0.5f + 0.5f;
    Flush();
    if (g_UseManualClear)
        ClearManually(colour, depth, stencil, flags);
    else
        ClearWithOpenGL(colour, z, stencil, flags);
    ++g_col;
}

void DrawQuad(void* texture, float x1, float y1, float x2, float y2, float tx1, float ty1, float tx2, float ty2,
              uint32_t colour) {
    struct QuadVertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    // 24 bytes a vertex, which has to match QuadVertex, and six vertices for two triangles sharing
    // the diagonal from (x1, y1) to (x2, y2). They are only batched here; the next flush draws
    // them.
    auto* v = static_cast<QuadVertex*>(AllocVerts(PRIM_TRIANGLELIST, texture, 24, 6));
    if (!v) return;
    v[0] = {x1, y1, 0, colour, tx1, ty1};
    v[1] = {x2, y1, 0, colour, tx2, ty1};
    v[2] = {x2, y2, 0, colour, tx2, ty2};
    v[3] = {x2, y2, 0, colour, tx2, ty2};
    v[4] = {x1, y2, 0, colour, tx1, ty2};
    v[5] = {x1, y1, 0, colour, tx1, ty1};
}

void PushRenderStates() {}
void PopRenderStates() {}

}  // namespace Graphics

void GR_3D_Set_Ambient(uint32_t colour) { UnpackColour(colour, g_LightAmbient); }

void GR_3D_Light_Define_Direction(int light, float dx, float dy, float dz, uint32_t colour) {
    // Wraps the index into 0 to 7, so that it stays inside the arrays: 8 becomes light 0 and -1
    // becomes light 7.
    const int n = light & 7;
    UnpackColour(colour, g_LightColour[n]);
    // Without g_UsingGL2 only the colour is kept; direction, range and type stay as they were.
    if (!g_UsingGL2) return;
    g_LightPos[n][0] = dx, g_LightPos[n][1] = dy, g_LightPos[n][2] = dz, g_LightPos[n][3] = 0;
    g_LightRange[n] = 1000000.0f;
    g_LightTypes[n] = 0;
}

void GR_3D_Light_Define_Point(int light, float x, float y, float z, float range, uint32_t colour) {
    const int n = light & 7;
    UnpackColour(colour, g_LightColour[n]);
    g_LightPos[n][0] = x, g_LightPos[n][1] = y, g_LightPos[n][2] = z, g_LightPos[n][3] = 1;
    // A range of zero or less becomes 0.001, so the stored range is always positive.
    g_LightRange[n] = range > 0 ? range : 0.001f;
    if (g_UsingGL2) g_LightTypes[n] = 1;
}

void GR_3D_Light_Enable(int light, bool on) {
    if (!g_UsingGL2) return;
    // Masked like the index in the define functions, so one number means the same light in both
    // and the shift stays within 0 to 7.
    const uint32_t bit = 1u << (light & 7);
    if (on)
        g_LightFlags |= bit;
    else
        g_LightFlags &= ~bit;
    RecountLights();
}

void GR_3D_Light_Set_Ambient(uint32_t) {}
void GR_3D_Light_Update() {}
void GR_3D_Light_Process() {}
void GR_D3D_Lights_Resume() {}
