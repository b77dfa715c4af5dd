// The recording back end.
#include "tests/support/RecordingGraphicsDevice.h"

#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/platform/window/WindowSize.h"

// Appends a DeviceCall to calls for each state change, bind, buffer operation and draw, and
// mirrors the current states, textures and array buffer so that a draw can copy what was in force.
// Construction installs the object through Graphics_SetDevice and keeps the device it displaced,
// which the destructor reinstalls, so nested recorders must be destroyed in reverse order of
// construction. ResetGraphicsForTest works on the global drawing state instead and leaves the
// recorder's own records alone.
RecordingGraphicsDevice::RecordingGraphicsDevice() : m_previous(Graphics_SetDevice(this)) {}

RecordingGraphicsDevice::~RecordingGraphicsDevice() { Graphics_SetDevice(m_previous); }

void RecordingGraphicsDevice::SetRenderState(int state, uint32_t value) {
    DeviceCall c{DeviceCall::kRenderState};
    c.state = state;
    c.value = value;
    calls.push_back(std::move(c));
    // An out-of-range state is still recorded above; only the mirror write is skipped.
    if (state >= 0 && state < kRenderStateCount) renderStates[state] = value;
}

void RecordingGraphicsDevice::SetSamplerState(int stage, int state, uint32_t value) {
    DeviceCall c{DeviceCall::kSamplerState};
    c.stage = stage;
    c.state = state;
    c.value = value;
    calls.push_back(std::move(c));
    // Both indices are checked because the table is flat: a state past the end of its row would
    // otherwise land in the next stage's entries.
    if (stage >= 0 && stage < kTextureStageCount && state >= 0 && state < kSamplerStateCount)
        samplerStates[stage * kSamplerStateCount + state] = value;
}

void RecordingGraphicsDevice::BindTexture(int stage, void* texture) {
    DeviceCall c{DeviceCall::kBindTexture};
    c.stage = stage;
    c.texture = texture;
    calls.push_back(std::move(c));
    if (stage >= 0 && stage < kTextureStageCount) boundTextures[stage] = texture;
}

void RecordingGraphicsDevice::DrawArray(ePrimType prim, uint32_t glMode, int count, int first, const void* data,
                                        int format) {
    DeviceCall c{DeviceCall::kDraw};
    c.prim = prim;
    c.glMode = glMode;
    c.count = count;
    c.first = first;
    c.data = data;
    c.format = format;
    c.arrayBuffer = arrayBuffer;
    // The mask keeps the index inside boundTextures whatever value the global stage holds.
    c.texture = boundTextures[g_DefaultTextureStage & (kTextureStageCount - 1)];
    // Copied by value, so later SetRenderState calls leave this draw's snapshot unchanged.
    std::memcpy(c.renderStates.data(), renderStates, sizeof renderStates);
    const int size = GetVertexSize(format);
    if (data && count > 0 && size > 0) {
        // `first` counts vertices, not bytes: with 24-byte vertices, first 2 and count 3 copy
        // bytes 48 to 119. The copy keeps the contents even if the caller reuses its memory.
        const auto* from = static_cast<const uint8_t*>(data) + size_t(first) * size_t(size);
        c.vertices.assign(from, from + size_t(count) * size_t(size));
    }
    calls.push_back(std::move(c));
}

uint32_t RecordingGraphicsDevice::GetError() {
    const uint32_t e = pendingError;
    pendingError = 0;
    return e;
}

uint32_t RecordingGraphicsDevice::CreateBuffer() {
    DeviceCall c{DeviceCall::kCreateBuffer};
    // Names count up and are not reused after DeleteBuffer, so each recorded name identifies one
    // creation.
    c.value = nextBufferName++;
    calls.push_back(c);
    return c.value;
}

void RecordingGraphicsDevice::DeleteBuffer(uint32_t name) {
    DeviceCall c{DeviceCall::kDeleteBuffer};
    c.value = name;
    calls.push_back(std::move(c));
}

void RecordingGraphicsDevice::BindArrayBuffer(uint32_t name) {
    DeviceCall c{DeviceCall::kBindArrayBuffer};
    c.value = name;
    calls.push_back(std::move(c));
    arrayBuffer = name;
}

void RecordingGraphicsDevice::BufferData(const void* data, int bytes, eBufferUsage usage) {
    DeviceCall c{DeviceCall::kBufferData};
    // The upload is credited to the buffer bound at this moment, so BindArrayBuffer has to come
    // first.
    c.value = arrayBuffer;
    c.data = data;
    c.bytes = bytes;
    c.usage = usage;
    if (data && bytes > 0) {
        const auto* from = static_cast<const uint8_t*>(data);
        c.vertices.assign(from, from + bytes);
    }
    calls.push_back(std::move(c));
}

std::vector<const DeviceCall*> RecordingGraphicsDevice::Of(DeviceCall::Kind kind) const {
    std::vector<const DeviceCall*> out;
    // The pointers refer into calls itself, so recording another call or clearing the list can
    // invalidate them.
    for (const DeviceCall& c : calls)
        if (c.kind == kind) out.push_back(&c);
    return out;
}

void ResetGraphicsForTest() {
    // Detached first so that the resets below reach no recorder; the last line reattaches it.
    GraphicsDevice* device = Graphics_SetDevice(nullptr);
    Graphics::ResetVBuffers();
    g_pLastTexture = nullptr;
    g_LastVertexFormat = 0;
    g_LastVertexSize = 0;
    MemoryManager::Free(SrcVerts);
    SrcVerts = nullptr;
    g_sizeSrcVerts = 0;
    g_maxSrcVerts = 0;
    g_MaxVertCount = 0;
    g_numVertexBatches = 0;
    g_DefaultTextureStage = 0;
    g_ShaderDirtyM = false;
    g_UsingGL2 = 1;
    g_SupportVBOs = 1;
    g_GraphicsInitialised = 0;
    g_InterpolatePixels = 0;
    g_States.m_StackDepth = 0;
    for (RenderStateManager::SavedStates& slot : g_States.m_Stack) slot = RenderStateManager::SavedStates{};
    for (int n = 0; n < kRenderStateCount; ++n) g_States.m_RenderStates[n] = 0;
    g_States.Reset();
    g_States.Flush();
    Graphics_SetDevice(device);
}
