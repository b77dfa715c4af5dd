// The seam between the CPU side of drawing and the device: the few calls the
// state cache and the vertex batch make of the back end, and the device flags they read.
#pragma once

#include <cstdint>

// Primitive types of the vertex batch and of the draws.
enum ePrimType : int {
    PRIM_NONE = -1,
    PRIM_POINTLIST = 1,
    PRIM_LINELIST = 2,
    PRIM_LINESTRIP = 3,
    PRIM_TRIANGLELIST = 4,
    PRIM_TRIANGLESTRIP = 5,
    PRIM_TRIANGLEFAN = 6,
};

// How a buffer object's contents are used (the OpenGL usage hints).
enum eBufferUsage : int {
    BUFFER_USAGE_STATIC = 0,
    BUFFER_USAGE_STREAM = 1,
    BUFFER_USAGE_DYNAMIC = 2,
};

// What the back end does with cached states and vertices. The OpenGL back end
// implements it on its context; the tests record the calls.
// It is called per state sent and per draw, never per vertex.
class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;

    // A render state (0-37) or a sampler state (stage 0-7, state 0-9)
    // reaches the device (Graphics::SetRenderState and SetSamplerState).
    virtual void SetRenderState(int state, uint32_t value) = 0;
    virtual void SetSamplerState(int stage, int state, uint32_t value) = 0;
    // Binds a back-end texture on a stage at once; null shows the blank
    // texture (the binding half of Graphics::SetTexture).
    virtual void BindTexture(int stage, void* texture) = 0;
    // The device's share of drawing an array: the shader block for the
    // format, the attribute pointers from data (an offset into the bound array
    // buffer when that is not 0), the draw of count vertices from first in the
    // OpenGL mode, and the attribute arrays disabled again.
    virtual void DrawArray(ePrimType prim, uint32_t glMode, int count, int first, const void* data, int format) = 0;
    // The device's pending error code (glGetError), 0 when none.
    virtual uint32_t GetError() { return 0; }

    // Buffer objects for frozen vertex buffers: a new name (0 when none could
    // be made), deleting one, binding one as the array buffer (0 unbinds), and
    // filling the bound one.
    virtual uint32_t CreateBuffer() { return 0; }
    virtual void DeleteBuffer(uint32_t /*name*/) {}
    virtual void BindArrayBuffer(uint32_t /*name*/) {}
    virtual void BufferData(const void* /*data*/, int /*bytes*/, eBufferUsage /*usage*/) {}
};

// The installed device, or null: without one nothing reaches a device (the
// caches and the batch still do all their own work).
extern GraphicsDevice* g_pGraphicsDevice;
// Installs a device (null removes it) and returns the one it replaces.
GraphicsDevice* Graphics_SetDevice(GraphicsDevice* device);

// Device state of the OpenGL device, read here; the device sets them.
extern uint8_t g_GraphicsInitialised;  // set when the window opens
extern int32_t g_UsingGL2;             // the shader drawing path is in use (1 throughout)
extern uint8_t g_SupportVBOs;          // buffer objects for frozen vertex buffers

// The back end's operations that belong to the cached states.
namespace Graphics {

// Send a state to the device (called by RenderStateManager::Flush).
void SetRenderState(int state, uint32_t value);
void SetSamplerState(int stage, int state, uint32_t value);
// Records the texture of a stage in the state cache, then binds it at once.
void SetTexture(int stage, void* texture);
// The fog kind this back end offers: 1 (table fog).
int FogType();
// No effect in this back end.
void SetTextureBlending(bool on);
void ResetBlends();

}  // namespace Graphics
