// The recording back end: a graphics device that keeps every call it gets, in
// order, with the states and vertices of each draw, for tests of what would be drawn.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/RenderStateManager.h"

struct DeviceCall {
    enum Kind {
        kRenderState,
        kSamplerState,
        kBindTexture,
        kDraw,
        kCreateBuffer,
        kDeleteBuffer,
        kBindArrayBuffer,
        kBufferData,
    };
    explicit DeviceCall(Kind k) : kind(k) {}
    Kind kind;
    int state = 0;  // render or sampler state
    int stage = 0;
    uint32_t value = 0;       // state value, or buffer name
    void* texture = nullptr;  // bound texture, or for a draw the texture on the default stage
    // Draws.
    ePrimType prim = PRIM_NONE;
    uint32_t glMode = 0;
    int count = 0;
    int first = 0;
    const void* data = nullptr;
    int format = 0;
    uint32_t arrayBuffer = 0;                                // bound array buffer at the draw
    std::vector<uint8_t> vertices;                           // the drawn client-memory vertices, or the uploaded bytes
    std::array<uint32_t, kRenderStateCount> renderStates{};  // as the device held them at the draw
    // Buffer data.
    int bytes = 0;
    eBufferUsage usage = BUFFER_USAGE_STATIC;
};

class RecordingGraphicsDevice : public GraphicsDevice {
public:
    // Installs itself as the device; the destructor puts the previous one back.
    RecordingGraphicsDevice();
    ~RecordingGraphicsDevice() override;
    RecordingGraphicsDevice(const RecordingGraphicsDevice&) = delete;
    RecordingGraphicsDevice& operator=(const RecordingGraphicsDevice&) = delete;

    void SetRenderState(int state, uint32_t value) override;
    void SetSamplerState(int stage, int state, uint32_t value) override;
    void BindTexture(int stage, void* texture) override;
    void DrawArray(ePrimType prim, uint32_t glMode, int count, int first, const void* data, int format) override;
    uint32_t GetError() override;
    uint32_t CreateBuffer() override;
    void DeleteBuffer(uint32_t name) override;
    void BindArrayBuffer(uint32_t name) override;
    void BufferData(const void* data, int bytes, eBufferUsage usage) override;

    // Forgets the calls (the device's own state stays).
    void Clear() { calls.clear(); }
    // The calls of one kind, in order.
    std::vector<const DeviceCall*> Of(DeviceCall::Kind kind) const;
    std::vector<const DeviceCall*> Draws() const { return Of(DeviceCall::kDraw); }

    std::vector<DeviceCall> calls;
    // What the device holds now.
    uint32_t renderStates[kRenderStateCount] = {};
    uint32_t samplerStates[kSamplerIndexCount] = {};
    void* boundTextures[kTextureStageCount] = {};
    uint32_t arrayBuffer = 0;
    // GetError answers this once, then 0.
    uint32_t pendingError = 0;
    uint32_t nextBufferName = 1;

private:
    GraphicsDevice* m_previous;
};

// Puts the state cache, the vertex batch and the device flags back to their
// start (no batch open and no vertex memory, every state at its default and
// already applied, stack empty, statistics 0) without sending anything.
void ResetGraphicsForTest();
