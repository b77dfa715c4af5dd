// The installed device and the back-end operations of the cached states.
#include "runtime/graphics/GraphicsDevice.h"

#include "runtime/graphics/RenderStateManager.h"

GraphicsDevice* g_pGraphicsDevice = nullptr;

uint8_t g_GraphicsInitialised = 0;
int32_t g_UsingGL2 = 1;
uint8_t g_SupportVBOs = 1;

// The replaced device is handed back, not deleted, so a caller can put it back later.
GraphicsDevice* Graphics_SetDevice(GraphicsDevice* device) {
    GraphicsDevice* old = g_pGraphicsDevice;
    g_pGraphicsDevice = device;
    return old;
}

namespace Graphics {

void SetRenderState(int state, uint32_t value) {
    if (g_pGraphicsDevice) g_pGraphicsDevice->SetRenderState(state, value);
}

void SetSamplerState(int stage, int state, uint32_t value) {
    if (g_pGraphicsDevice) g_pGraphicsDevice->SetSamplerState(stage, state, value);
}

void SetTexture(int stage, void* texture) {
    // The cache is written even without a device, so it holds the last texture asked for. The
    // render and sampler calls above leave the cache alone, since its own flush is what calls
    // them.
    g_States.SetTexture(stage, texture);
    if (g_pGraphicsDevice) g_pGraphicsDevice->BindTexture(stage, texture);
}

int FogType() { return 1; }

void SetTextureBlending(bool) {}

void ResetBlends() {}

}  // namespace Graphics
