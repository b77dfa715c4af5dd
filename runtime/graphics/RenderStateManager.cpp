// The render state cache and the GR_D3D_ state interface.
#include "runtime/graphics/RenderStateManager.h"

#include <bit>
#include <cstring>

#include "runtime/core/support/Console.h"
#include "runtime/data/Buffer.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/platform/window/WindowSize.h"

namespace {

// All states are stored as 32-bit words, so float states are kept and compared by bit pattern:
// 1.0f is 0x3F800000.
constexpr uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

// One bit for each of the 38 render states. The 80 sampler states need two words: a full one and
// the low 16 bits of a second.
constexpr uint64_t kAllRenderBits = (uint64_t(1) << kRenderStateCount) - 1;
constexpr uint64_t kAllSamplerBitsHigh = (uint64_t(1) << (kSamplerIndexCount - 64)) - 1;

// The states for which Reset keeps the applied value instead of loading the default.
bool KeepsAppliedValue(int n) { return n == eRS_None0 || n == eRS_BlendOp || n == eRS_BlendOpAlpha; }

}  // namespace

// clang-format off
const uint32_t g_DefaultRenderStates[kRenderStateCount] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4,                              // 0-9
    0, 5, 1, 0, 0, 0, 0, FloatBits(0.0f), FloatBits(1.0f), 0,  // 10-19
    0, 0, 0, 3, 15, 0, 1, 1, 1, 8,                             // 20-29
    0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 5, 6, 0, 0,                // 30-37
};
// clang-format on

const uint32_t g_DefaultSamplerStates[kSamplerStateCount] = {
    1, 1, 1, 1, 1, FloatBits(0.0f), FloatBits(16.0f), FloatBits(0.0f), 16, 2,
};

// The constructor runs Reset, which reads the default tables above; they are compile-time
// constants, so they are ready by then. Everything starts dirty, so the first flush sends the full
// set.
RenderStateManager g_States;

// Stages lie one after another, ten states each: stage 2, state 3 is index 23. The unsigned casts
// turn negative arguments into huge ones, so one comparison rejects both ends.
uint32_t RenderStateManager::GetSamplerState(int stage, eSamplerState state) const {
    if (static_cast<uint32_t>(stage) >= kTextureStageCount || static_cast<uint32_t>(state) >= kSamplerStateCount)
        return 0;
    return m_PendingSamplerStates[stage * kSamplerStateCount + state];
}

// Reads the applied copy, which changes only in Flush and Reset, so it can differ from
// GetSamplerState until the next flush.
uint32_t RenderStateManager::GetCurrentSamplerState(int stage, eSamplerState state) const {
    if (static_cast<uint32_t>(stage) >= kTextureStageCount || static_cast<uint32_t>(state) >= kSamplerStateCount)
        return 0;
    return m_SamplerStates[stage * kSamplerStateCount + state];
}

// Without this, RestoreStates could put a destroyed texture's pointer back on a stage.
void RenderStateManager::ClearTexture(void* texture) {
    if (!texture) return;
    for (void*& t : m_StageTextures)
        if (t == texture) t = nullptr;
    // Every slot, not only those below the depth: a pop below the bottom reads
    // slot 0, which still holds the last set saved there.
    for (int slot = 0; slot < kStateStackSize; ++slot)
        for (void*& t : m_Stack[slot].textures)
            if (t == texture) t = nullptr;
}

// Sends pending values and copies each to the applied record, after which the two agree for every
// state sent. The setters drop a dirty bit when a value returns to the applied one: with 4
// applied, setting 2 and then 4 sends nothing. That is right only while the device really holds 4,
// so the out-of-step bits are merged in first to force those states out.
void RenderStateManager::Flush() {
    if (m_OutOfStep != 0) {
        // The mask strips bit 63, the sampler flag, which is no render state number.
        m_RenderStateDirty |= m_OutOfStep & kAllRenderBits;
        if (m_OutOfStep & kSamplersOutOfStep) {
            m_SamplerStateDirty[0] = ~uint64_t(0);
            m_SamplerStateDirty[1] = kAllSamplerBitsHigh;
        }
        m_OutOfStep = 0;
    }
    // Only the dirty bits are visited, lowest first.
    for (uint64_t dirty = m_RenderStateDirty & kAllRenderBits; dirty != 0; dirty &= dirty - 1) {
        // The lowest set bit is the state number, and dirty &= dirty - 1 then removes it: a mask
        // of binary 1010 visits states 1 and 3.
        const int n = std::countr_zero(dirty);
        Graphics::SetRenderState(n, m_PendingRenderStates[n]);
        m_RenderStates[n] = m_PendingRenderStates[n];
    }
    m_RenderStateDirty = 0;
    for (int word = 0; word < 2; ++word) {
        // The second word covers only indices 64 to 79; a higher bit would index past the sampler
        // arrays.
        const uint64_t held = word == 0 ? ~uint64_t(0) : kAllSamplerBitsHigh;
        for (uint64_t dirty = m_SamplerStateDirty[word] & held; dirty != 0; dirty &= dirty - 1) {
            const int i = word * 64 + std::countr_zero(dirty);
            // The flat index splits back into stage and state: bit 9 of the second word is index
            // 73, which is stage 7, state 3.
            Graphics::SetSamplerState(i / kSamplerStateCount, i % kSamplerStateCount, m_PendingSamplerStates[i]);
            m_SamplerStates[i] = m_PendingSamplerStates[i];
        }
        m_SamplerStateDirty[word] = 0;
    }
    m_AnyDirty = 0;
}

// Dirty bits alone would not be enough, since a setter returning a state to its applied value
// clears its bit. The out-of-step mask survives that, and keeps m_AnyDirty non-zero when a setter
// recomputes it.
void RenderStateManager::MarkAllDirty() {
    m_RenderStateDirty = kAllRenderBits;
    m_SamplerStateDirty[0] = ~uint64_t(0);
    m_SamplerStateDirty[1] = kAllSamplerBitsHigh;
    m_AnyDirty = ~uint64_t(0);
    m_OutOfStep = kAllRenderBits | kSamplersOutOfStep;
}

void RenderStateManager::Force() {
    MarkAllDirty();
    Flush();
}

// Changes only the record; nothing reaches the device until the next flush. Both copies are made
// equal, so no state would count as changed, and MarkAllDirty is what gets the defaults sent.
void RenderStateManager::Reset() {
    for (int n = 0; n < kRenderStateCount; ++n) {
        if (KeepsAppliedValue(n))
            m_PendingRenderStates[n] = m_RenderStates[n];
        else
            m_PendingRenderStates[n] = m_RenderStates[n] = g_DefaultRenderStates[n];
    }
    for (int i = 0; i < kSamplerIndexCount; ++i)
        m_PendingSamplerStates[i] = m_SamplerStates[i] = g_DefaultSamplerStates[i % kSamplerStateCount];
    for (void*& t : m_StageTextures) t = nullptr;
    MarkAllDirty();
}

// Saves the pending values, not the applied ones, so no flush is needed before a save.
void RenderStateManager::SaveStates() {
    SavedStates& slot = m_Stack[m_StackDepth];
    std::memcpy(slot.renderStates, m_PendingRenderStates, sizeof slot.renderStates);
    std::memcpy(slot.samplerStates, m_PendingSamplerStates, sizeof slot.samplerStates);
    std::memcpy(slot.textures, m_StageTextures, sizeof slot.textures);
    // The depth stops at 31, which keeps the index within the 32 slots.
    if (m_StackDepth >= kStateStackSize - 1) {
        dbg_csol.Output("GPU state stack has run out of space\n");
        return;
    }
    ++m_StackDepth;
}

// States go back through the setters, so only those that differ from the applied values become
// dirty, and the device sees them at the next flush. Textures have no pending copy here and are
// passed to Graphics::SetTexture at once.
void RenderStateManager::RestoreStates(bool restoreTextures) {
    if (m_StackDepth <= 0) {
        dbg_csol.Output("Attempting to drop below bottom of GPU state stack\n");
        // The depth is held at 0, so slot 0 is read again and stays available for the next save.
        m_StackDepth = 0;
    } else {
        --m_StackDepth;
    }
    const SavedStates& slot = m_Stack[m_StackDepth];
    // Setting a state to its pending value changes nothing, so a table found
    // as it was saved (drawing between the push and the pop seldom changes
    // the samplers, often nothing) is passed over whole.
    if (std::memcmp(slot.renderStates, m_PendingRenderStates, sizeof slot.renderStates) != 0)
        for (int n = 0; n < kRenderStateCount; ++n) SetRenderState(static_cast<eRenderState>(n), slot.renderStates[n]);
    if (std::memcmp(slot.samplerStates, m_PendingSamplerStates, sizeof slot.samplerStates) != 0)
        for (int i = 0; i < kSamplerIndexCount; ++i) SetSamplerIndex(i, slot.samplerStates[i]);
    if (restoreTextures) {
        // Flushed before any stage changes, as GR_D3D_Set_Texture_Blending does before its own
        // direct change.
        Graphics::Flush();
        for (int stage = 0; stage < kTextureStageCount; ++stage) Graphics::SetTexture(stage, slot.textures[stage]);
    }
}

// The depth points at the next free slot, so the latest save is one below it. A returned 0 may
// also be a genuine saved value.
uint32_t RenderStateManager::PeekPrevState(eRenderState state) {
    if (m_StackDepth <= 0) {
        dbg_csol.Output("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
        return 0;
    }
    const uint32_t n = static_cast<uint32_t>(state);
    return n < kRenderStateCount ? m_Stack[m_StackDepth - 1].renderStates[n] : 0;
}

uint32_t RenderStateManager::PeekPrevSamplerState(int stage, eSamplerState state) {
    if (m_StackDepth <= 0) {
        dbg_csol.Output("RenderStateManager::PeekPrevSamplerState() - state stack is empty so nothing to read\n");
        return 0;
    }
    if (static_cast<uint32_t>(stage) >= kTextureStageCount || static_cast<uint32_t>(state) >= kSamplerStateCount)
        return 0;
    return m_Stack[m_StackDepth - 1].samplerStates[stage * kSamplerStateCount + state];
}

// Writes what was last set, flushed or not. State 0 is skipped, so the first word written is state
// 1.
int RenderStateManager::WriteStatesToBuffer(IBuffer* buffer) {
    RValue word;
    word.flags = 0;
    word.kind = KIND_INT64;
    for (int n = 1; n < kRenderStateCount; ++n) {
        // Widening from unsigned keeps the value positive: a mask of all ones becomes 4294967295,
        // not -1.
        word.v64 = int64_t(m_PendingRenderStates[n]);
        buffer->Write(eBuffer_U32, &word);
    }
    return kRenderStateCount - 1;
}

// ---- the GR_D3D_ state interface ------------------------------------------------

void GR_D3D_Set_Blend_Ext(int src, int dest) {
    g_States.SetRenderState(eRS_SrcBlend, uint32_t(src));
    g_States.SetRenderState(eRS_DestBlend, uint32_t(dest));
    g_States.SetRenderState(eRS_SrcBlendAlpha, uint32_t(src));
    g_States.SetRenderState(eRS_DestBlendAlpha, uint32_t(dest));
}

void GR_D3D_Set_Blend(int mode) {
    switch (mode) {
        case 1:
            GR_D3D_Set_Blend_Ext(5, 2);
            break;  // add
        case 2:
            GR_D3D_Set_Blend_Ext(5, 4);
            break;  // max
        case 3:
            GR_D3D_Set_Blend_Ext(1, 4);
            break;  // subtract
        // Mode 0 and any unknown mode land here. The pair 5, 6 is also the default in the state
        // table.
        default:
            GR_D3D_Set_Blend_Ext(5, 6);
            break;  // normal
    }
}

void GR_D3D_Set_Culling(bool on) { g_States.SetRenderState(eRS_CullMode, on ? 2 : 0); }

void GR_D3D_Set_Lighting(bool on) { g_States.SetRenderState(eRS_Lighting, on ? 1 : 0); }

void GR_D3D_Set_Shading(bool smooth) { g_States.SetRenderState(eRS_ShadeMode, smooth ? 2 : 1); }

// Switching fog off changes only the enable state; colour, distances and modes keep their last
// values. Switching it on picks vertex or table fog by the type Graphics reports.
void GR_D3D_Set_Fog(bool on, unsigned colour, short start, short end) {
    const uint32_t packed = GR_Color_To_D3DColor(colour, 255);
    const int fogType = Graphics::FogType();
    if (!on) {
        g_States.SetRenderState(eRS_FogEnable, 0);
        return;
    }
    g_States.SetRenderState(eRS_FogEnable, 1);
    if (fogType == 2) {
        g_States.SetRenderState(eRS_FogVertexMode, 3);
        g_States.SetRenderState(eRS_RangeFogEnable, 1);
    } else if (fogType == 1) {
        g_States.SetRenderState(eRS_FogTableMode, 3);
    } else {
        // With neither fog type, the enable set above is taken back and the colour and distances
        // stay as they were.
        g_States.SetRenderState(eRS_FogEnable, 0);
        return;
    }
    g_States.SetRenderState(eRS_FogColor, packed);
    // The distances are float states, so the integer is converted before its bits are taken: 100
    // is stored as the pattern of 100.0f, not as the integer 100.
    g_States.SetRenderState(eRS_FogStart, FloatBits(static_cast<float>(start)));
    g_States.SetRenderState(eRS_FogEnd, FloatBits(static_cast<float>(end)));
}

void _SetFogDistances(float, float) {}

// Like the other getters here, this reads the pending value, so it reflects a set that has not
// been flushed yet.
bool GR_D3D_Get_Alpha_Test_Enable() { return g_States.GetRenderState(eRS_AlphaTestEnable) != 0; }

void GR_D3D_Set_Alpha_Test_Ref(unsigned ref) { g_States.SetRenderState(eRS_AlphaRef, ref); }

unsigned GR_D3D_Get_Alpha_Test_Ref() { return g_States.GetRenderState(eRS_AlphaRef); }

void GR_D3D_Set_Alpha_Test_Func(unsigned func) { g_States.SetRenderState(eRS_AlphaFunc, func); }

unsigned GR_D3D_Get_Alpha_Test_Func() { return g_States.GetRenderState(eRS_AlphaFunc); }

// Magnifying and minifying filters change together; the mip filter is not touched.
void GR_D3D_Set_Texture_Interpolation_Ext(int stage, bool on) {
    if (static_cast<uint32_t>(stage) >= kTextureStageCount) return;
    g_States.SetSamplerState(stage, eSS_MagFilter, on ? 1 : 0);
    g_States.SetSamplerState(stage, eSS_MinFilter, on ? 1 : 0);
}

void GR_D3D_Set_Texture_Interpolation(bool on) {
    for (int stage = 0; stage < kTextureStageCount; ++stage) GR_D3D_Set_Texture_Interpolation_Ext(stage, on);
}

// Stage 0 answers for all stages, so a different setting made on another stage through the Ext
// call does not show.
bool GR_D3D_Get_Texture_Interpolation() { return g_States.GetSamplerState(0, eSS_MagFilter) == 1; }

// The values are inverted compared with the filters: 0 repeats and 1 does not. The default is 1,
// so repeat starts off.
void GR_D3D_Set_Texture_Repeat_Ext(int stage, bool on) {
    if (static_cast<uint32_t>(stage) >= kTextureStageCount) return;
    g_States.SetSamplerState(stage, eSS_AddressU, on ? 0 : 1);
    g_States.SetSamplerState(stage, eSS_AddressV, on ? 0 : 1);
}

void GR_D3D_Set_Texture_Repeat(bool on) {
    for (int stage = 0; stage < kTextureStageCount; ++stage) GR_D3D_Set_Texture_Repeat_Ext(stage, on);
}

bool GR_D3D_Get_Texture_Repeat() { return g_States.GetSamplerState(0, eSS_AddressU) == 0; }

bool GR_D3D_Get_Texture_Repeat_Ext(int stage) {
    // This check is needed because GetSamplerState returns 0 out of range, which the comparison
    // below would read as repeat being on.
    if (static_cast<uint32_t>(stage) >= kTextureStageCount) return false;
    return g_States.GetSamplerState(stage, eSS_AddressU) == 0;
}

// Texture blending is not in the state cache, so it takes effect directly and Graphics::Flush has
// to come first.
void GR_D3D_Set_Texture_Blending(bool on) {
    Graphics::Flush();
    Graphics::SetTextureBlending(on);
}

void GR_D3D_Settings_Init() {
    if (!g_GraphicsInitialised) return;
    // Set before the SetTexture call below, which uses it as the stage to clear.
    g_DefaultTextureStage = 0;
    Graphics::ResetBlends();
    g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
    Graphics::SetTexture(g_DefaultTextureStage, nullptr);
    GR_D3D_Set_Texture_Interpolation(g_InterpolatePixels != 0);
    Graphics::Flush();
    Graphics::SetTextureBlending(true);
    // A setter given the value already pending does nothing, as with blend enable, whose default
    // is 1. Marking everything first makes the flush send the full set, including states this
    // function never touched.
    g_States.MarkAllDirty();
    g_States.Flush();
}
