// The OpenGL device's answer to the state cache: render and sampler states
// turned into OpenGL calls or into the copies the built-in shaders read, the
// current matrices and their products, clearing, a textured quad, and the
// eight lights of the lit shaders.
#pragma once

#include <cstdint>

#include "runtime/graphics/GraphicsDevice.h"

// Blending (OpenGL factors and equations).
extern int32_t g_SrcBlend, g_DestBlend, g_SrcBlendAlpha, g_DestBlendAlpha;
extern int32_t g_BlendEquation, g_BlendEquationAlpha;
// Read by the built-in shaders.
extern uint8_t g_AlphaTestEnable;
extern int32_t g_AlphaRef;
extern uint8_t g_FogState;
extern float g_FogCol[4];
extern float g_FogStart, g_FogEnd;
extern uint8_t g_LightingEnable;
// Stencil (engine values, converted when applied).
extern int32_t g_StencilFunc, g_StencilRef, g_StencilMask, g_StencilFail, g_StencilZFail, g_StencilPass;
extern int32_t g_ZEnable, g_CullMode, g_ColourWriteEnable;
// Per texture stage.
extern uint32_t g_TextureFilterMag[8], g_TextureFilterMin[8], g_TextureFilterMip[8];
extern uint32_t g_TextureWrapModeU[8], g_TextureWrapModeV[8];
extern uint32_t g_TextureMinMip[8], g_TextureMaxMip[8], g_TextureMipBias[8], g_TextureMaxAniso[8];
extern uint32_t g_TexParamUpdateID;

// Matrix kinds, and the five current matrices in the order of "kt_Matrices".
enum eMatrix : int {
    MATRIX_VIEW = 0,
    MATRIX_PROJECTION = 1,
    MATRIX_WORLD = 2,
    MATRIX_WORLD_VIEW = 3,
    MATRIX_WORLD_VIEW_PROJECTION = 4,
    MATRIX_MAX = 5,
};
extern int32_t g_MatrixSetID;

// Clearing: the flags, the manual way (drawing a quad in place of glClear,
// chosen by the command line's "-intel"), the last clear colour and the count.
enum eClearFlags : int {
    CLEAR_TARGET = 1,
    CLEAR_ZBUFFER = 2,
    CLEAR_STENCIL = 4,
};
extern bool g_UseManualClear;
extern uint32_t g_LastColour;
extern int32_t g_col;

// Lights.
extern float g_LightAmbient[4];
extern float g_LightColour[8][4];
extern float g_LightPos[8][4];
extern float g_LightRange[8];
extern int32_t g_LightTypes[8];
extern uint32_t g_LightFlags;
extern int32_t g_NumUsedDirectionalLights, g_NumUsedPointLights, g_MaxUsedLights, g_HighestUsedLight;

// Engine values to OpenGL values; out-of-table values give the last row. The
// blend conversions store -1 into *second.
int ConvertBlend(int value, int* second);
int ConvertBlendAlpha(int value, int* second);
int ConvertBlendEquation(int value);
int ConvertComparison(int value);
int ConvertCull(int value);
int ConvertFogMode(int value);
int ConvertStencilOp(int value);

// The back-end copies, matrices and lights at their start values (tests).
void GLStates_ResetForTest();

// The OpenGL device: the GraphicsDevice the state cache and the batch call.
class OpenGLDevice : public GraphicsDevice {
public:
    void SetRenderState(int state, uint32_t value) override;
    void SetSamplerState(int stage, int state, uint32_t value) override;
    void BindTexture(int stage, void* texture) override;
    void DrawArray(ePrimType prim, uint32_t glMode, int count, int first, const void* data, int format) override;
    uint32_t GetError() override;
    uint32_t CreateBuffer() override;
    void DeleteBuffer(uint32_t name) override;
    void BindArrayBuffer(uint32_t name) override;
    void BufferData(const void* data, int bytes, eBufferUsage usage) override;
};
// The one OpenGL device (installed by Graphics::OpenWindow).
OpenGLDevice* GetOpenGLDevice();

struct Texture;

namespace Graphics {

void SetRenderStateEx(int state, uint32_t value);
void SetSamplerStateEx(int stage, int state, uint32_t value);
void GetMatrix(eMatrix kind, float* out16);
float* GetMatrixPtr(eMatrix kind);
void SetMatrix(eMatrix kind, const float* m16);
// Any of the three may be null.
void SetMatrices(const float* world, const float* view, const float* projection);
void Clear(uint32_t colour, float depth, int stencil, int flags);
// The next draw covers the whole viewport in the given colour through the
// built-in shader: when that colour is opaque and the viewport and scissor
// box are the whole target, the frame's command log may take it for a clear.
void NoteWholeTargetFill(uint32_t colour);
// A fill of the whole target in `colour` (the fill forces culling and fog
// off) gives exactly the pixels of a clear to that colour: the colour is
// opaque, no user shader, the viewport and scissor box are the whole target,
// every colour channel is written, no alpha test, lighting, stencil or depth
// test, and blending is off or adds an opaque source over the target with
// factors that then copy it. Such a fill is made as that clear (true), which
// costs a software driver a small part of drawing the rectangle.
bool ClearInsteadOfWholeTargetFill(uint32_t colour);
// The next draw is a textured rectangle drawn through the current matrices
// at the current depth: when it covers the whole target, the frame's command
// log may take it for a clear if blending is off, and leave out a colour
// clear of the window that it overwrites.
void NoteWholeTargetCopy(float x, float y, float width, float height);
// Copies a colour target stored blue first (TEX_BLUE_FIRST, the window's
// order) onto the window as a framebuffer blit when drawing it as a textured
// rectangle through the current matrices would
// put each texel on exactly one pixel, unchanged. Called with the neutral
// states set (no blending, depth, stencil or alpha test, fog or lighting, the
// built-in shader); it checks the rest: the rectangle is the texture's size
// and its corners fall on the pixel grid, point sampling, every channel
// written, the viewport and scissor box the whole window. True when it
// copied (the rectangle is not to be drawn); a software driver then moves
// the rows as memory instead of running its per-pixel path.
bool CopyOntoWindowOneToOne(const Texture* texture, float x, float y, float width, float height);
// The copies made so (tests).
uint64_t OneToOneWindowCopies();
void DrawQuad(void* texture, float x1, float y1, float x2, float y2, float tx1, float ty1, float tx2, float ty2,
              uint32_t colour);
// The frustum of the view needs recomputing (set when view or projection change).
extern bool m_ViewFrustumDirty;
// No effect in this back end.
void PushRenderStates();
void PopRenderStates();

}  // namespace Graphics

void GR_3D_Set_Ambient(uint32_t colour);
void GR_3D_Light_Define_Direction(int light, float dx, float dy, float dz, uint32_t colour);
void GR_3D_Light_Define_Point(int light, float x, float y, float z, float range, uint32_t colour);
void GR_3D_Light_Enable(int light, bool on);
// No effect in this back end.
void GR_3D_Light_Set_Ambient(uint32_t colour);
void GR_3D_Light_Update();
void GR_3D_Light_Process();
void GR_D3D_Lights_Resume();
