// The render state cache: pending and applied render and sampler states with
// their dirty masks, the textures of the stages, and the stack of saved sets.
#pragma once

#include <cstdint>

class IBuffer;

// Render states; the comment gives the default.
enum eRenderState : int {
    eRS_None0 = 0,                // 0
    eRS_ZEnable = 1,              // 0, "ztestenable"
    eRS_Unused2 = 2,              // 3
    eRS_ShadeMode = 3,            // 2: 1 flat, 2 smooth
    eRS_ZWriteEnable = 4,         // 1, "zwriteenable"
    eRS_AlphaTestEnable = 5,      // 0, "alphatestenable"
    eRS_SrcBlend = 6,             // 5, "srcblend"
    eRS_DestBlend = 7,            // 6, "destblend"
    eRS_CullMode = 8,             // 0, "cullmode"
    eRS_ZFunc = 9,                // 4, "zfunc"
    eRS_AlphaRef = 10,            // 0, "alphatestref"
    eRS_AlphaFunc = 11,           // 5, "alphatestfunc"
    eRS_AlphaBlendEnable = 12,    // 1, "blendenable"
    eRS_FogEnable = 13,           // 0, "fogenable"
    eRS_None14 = 14,              // 0
    eRS_FogColor = 15,            // 0, "fogcolor"
    eRS_FogTableMode = 16,        // 0: 3 linear
    eRS_FogStart = 17,            // 0.0f, "fogstart"
    eRS_FogEnd = 18,              // 1.0f, "fogend"
    eRS_None19 = 19,              // 0
    eRS_RangeFogEnable = 20,      // 0
    eRS_Lighting = 21,            // 0
    eRS_None22 = 22,              // 0
    eRS_FogVertexMode = 23,       // 3
    eRS_ColorWriteEnable = 24,    // 15, "colorwriteenable"
    eRS_StencilEnable = 25,       // 0, "stencilenable"
    eRS_StencilFail = 26,         // 1, "stencilfail"
    eRS_StencilZFail = 27,        // 1, "stencilzfail"
    eRS_StencilPass = 28,         // 1, "stencilpass"
    eRS_StencilFunc = 29,         // 8, "stencilfunc"
    eRS_StencilRef = 30,          // 0, "stencilref"
    eRS_StencilMask = 31,         // all ones, "stencilreadmask"
    eRS_StencilWriteMask = 32,    // all ones, "stencilwritemask"
    eRS_SeparateAlphaBlend = 33,  // 0, "sepalphaenable"
    eRS_SrcBlendAlpha = 34,       // 5, "srcblendalpha"
    eRS_DestBlendAlpha = 35,      // 6, "destblendalpha"
    eRS_BlendOp = 36,             // 0
    eRS_BlendOpAlpha = 37,        // 0
    eRS_MAX = 38,
};

// Sampler states, ten per stage, the same defaults on every stage.
enum eSamplerState : int {
    eSS_MagFilter = 0,  // 1, "magfilter"
    eSS_MinFilter = 1,  // 1, "minfilter"
    eSS_AddressU = 2,   // 1, "addressu"
    eSS_AddressV = 3,   // 1, "addressv"
    eSS_MipFilter = 4,  // 1, "mipfilter"
    eSS_MinMip = 5,     // 0.0f, "mipmip"
    eSS_MaxMip = 6,     // 16.0f, "maxmip"
    eSS_MipBias = 7,    // 0.0f, "mipbias"
    eSS_MaxAniso = 8,   // 16, "maxaniso"
    eSS_MipEnable = 9,  // 2, "mipenable"
    eSS_MAX = 10,
};

constexpr int kRenderStateCount = eRS_MAX;
constexpr int kSamplerStateCount = eSS_MAX;
constexpr int kTextureStageCount = 8;
constexpr int kSamplerIndexCount = kTextureStageCount * kSamplerStateCount;  // 80
constexpr int kStateStackSize = 32;

// The default values of the render states and of the sampler states of one stage.
extern const uint32_t g_DefaultRenderStates[kRenderStateCount];
extern const uint32_t g_DefaultSamplerStates[kSamplerStateCount];

class RenderStateManager {
public:
    // One saved set of the stack.
    struct SavedStates {
        uint32_t renderStates[kRenderStateCount];
        uint32_t samplerStates[kSamplerIndexCount];
        void* textures[kTextureStageCount];
    };

    RenderStateManager() { Reset(); }

    // Sets the pending value; the dirty bit follows whether it differs from
    // the applied one. Callers pass only state numbers 0-37.
    void SetRenderState(eRenderState state, uint32_t value) {
        const uint32_t n = static_cast<uint32_t>(state);
        if (n >= kRenderStateCount || value == m_PendingRenderStates[n]) return;
        const uint64_t bit = uint64_t(1) << n;
        if (value == m_RenderStates[n])
            m_RenderStateDirty &= ~bit;
        else
            m_RenderStateDirty |= bit;
        m_PendingRenderStates[n] = value;
        UpdateAnyDirty();
    }
    // The pending value; 0 for a number above 37.
    uint32_t GetRenderState(eRenderState state) const {
        const uint32_t n = static_cast<uint32_t>(state);
        return n < kRenderStateCount ? m_PendingRenderStates[n] : 0;
    }
    // Nothing for a stage outside 0-7 or a state outside 0-9.
    void SetSamplerState(int stage, eSamplerState state, uint32_t value) {
        if (static_cast<uint32_t>(stage) >= kTextureStageCount || static_cast<uint32_t>(state) >= kSamplerStateCount)
            return;
        SetSamplerIndex(stage * kSamplerStateCount + state, value);
    }
    // The pending and the applied sampler value; 0 out of range.
    uint32_t GetSamplerState(int stage, eSamplerState state) const;
    uint32_t GetCurrentSamplerState(int stage, eSamplerState state) const;

    // The texture recorded on a stage (ignored or null outside 0-7).
    void SetTexture(int stage, void* texture) {
        if (static_cast<uint32_t>(stage) < kTextureStageCount) m_StageTextures[stage] = texture;
    }
    void* GetTexture(int stage) const {
        return static_cast<uint32_t>(stage) < kTextureStageCount ? m_StageTextures[stage] : nullptr;
    }
    // Forgets a texture being destroyed on every stage and in every saved set
    // below the stack depth; null does nothing.
    void ClearTexture(void* texture);

    // Sends the dirty states to the back end in ascending order; every state
    // when the device may be out of step with the applied record.
    void Flush();
    // Marks everything dirty and flushes: every state is sent again.
    void Force();
    // Brings the device in step with the pending states at the cost of what
    // it may not already hold: the states set since the last flush, or every
    // state that anything reaching the device behind the record's back
    // marked out of step (MarkAllDirty, MarkRenderStatesOutOfStep).
    void Sync() { Flush(); }
    // The render states in `mask` (bit n for state n) were set on the device
    // directly: the next flush sends their values, whatever is set before it.
    void MarkRenderStatesOutOfStep(uint64_t mask) {
        m_OutOfStep |= mask & ((uint64_t(1) << kRenderStateCount) - 1);
        UpdateAnyDirty();
    }
    // The same, sent at once with whatever else is pending: for a caller
    // done with the values it set itself.
    void ResendRenderStates(uint64_t mask) {
        MarkRenderStatesOutOfStep(mask);
        Flush();
    }
    // Every state to its default in both copies (0, 36 and 37 keep their
    // applied value), no stage textures, everything dirty; the depth stays.
    void Reset();
    // Push and pop of the pending states and stage textures.
    void SaveStates();
    void RestoreStates(bool restoreTextures);
    // A state of the set most recently saved, without popping; 0 when empty.
    uint32_t PeekPrevState(eRenderState state);
    uint32_t PeekPrevSamplerState(int stage, eSamplerState state);
    // Writes the pending values of states 1-37 as 32-bit words; returns 37.
    int WriteStatesToBuffer(IBuffer* buffer);

    // The device may hold anything (a new context or device, a reset, a
    // drawer that sets OpenGL's state itself): the next flush sends every
    // render and sampler state, whatever is set before it. Any-dirty all ones.
    void MarkAllDirty();
    // Whether the next flush sends a state the device may not hold (tests).
    bool DeviceMayBeOutOfStep() const { return m_OutOfStep != 0; }
    // The applied value of a render state (what the device was last sent).
    uint32_t GetAppliedRenderState(eRenderState state) const {
        const uint32_t n = static_cast<uint32_t>(state);
        return n < kRenderStateCount ? m_RenderStates[n] : 0;
    }
    int StackDepth() const { return m_StackDepth; }
    const SavedStates& StackSlot(int index) const { return m_Stack[index]; }

    // In the order of the table above.
    uint64_t m_RenderStateDirty = 0;
    uint64_t m_SamplerStateDirty[2] = {};
    uint32_t m_RenderStates[kRenderStateCount] = {};
    uint32_t m_SamplerStates[kSamplerIndexCount] = {};
    void* m_StageTextures[kTextureStageCount] = {};
    uint32_t m_PendingRenderStates[kRenderStateCount] = {};
    uint32_t m_PendingSamplerStates[kSamplerIndexCount] = {};
    // Non-zero exactly when a flush has something to send (a dirty bit is
    // set, or the device may be out of step): the one word the batch reads.
    uint64_t m_AnyDirty = 0;
    // The states the device may not hold, sent by the next flush whatever is
    // set before it (a set back to the applied value still reaches the
    // device): a bit for each render state, kSamplersOutOfStep for all the
    // sampler states.
    uint64_t m_OutOfStep = 0;
    static constexpr uint64_t kSamplersOutOfStep = uint64_t(1) << 63;
    SavedStates m_Stack[kStateStackSize] = {};
    int32_t m_StackDepth = 0;

private:
    void SetSamplerIndex(int index, uint32_t value) {
        if (value == m_PendingSamplerStates[index]) return;
        const uint64_t bit = uint64_t(1) << (index & 63);
        uint64_t& word = m_SamplerStateDirty[index >> 6];
        if (value == m_SamplerStates[index])
            word &= ~bit;
        else
            word |= bit;
        m_PendingSamplerStates[index] = value;
        UpdateAnyDirty();
    }
    void UpdateAnyDirty() {
        m_AnyDirty =
            m_RenderStateDirty | ((m_SamplerStateDirty[0] | m_SamplerStateDirty[1]) != 0 ? 1 : 0) | m_OutOfStep;
    }
};

// The one cache, built at program start.
extern RenderStateManager g_States;

// The drawing layer's typed state interface.
void GR_D3D_Set_Blend_Ext(int src, int dest);
void GR_D3D_Set_Blend(int mode);
void GR_D3D_Set_Culling(bool on);
void GR_D3D_Set_Lighting(bool on);
void GR_D3D_Set_Shading(bool smooth);
void GR_D3D_Set_Fog(bool on, unsigned colour, short start, short end);
void _SetFogDistances(float start, float end);
bool GR_D3D_Get_Alpha_Test_Enable();
void GR_D3D_Set_Alpha_Test_Ref(unsigned ref);
unsigned GR_D3D_Get_Alpha_Test_Ref();
void GR_D3D_Set_Alpha_Test_Func(unsigned func);
unsigned GR_D3D_Get_Alpha_Test_Func();
void GR_D3D_Set_Texture_Interpolation(bool on);
void GR_D3D_Set_Texture_Interpolation_Ext(int stage, bool on);
bool GR_D3D_Get_Texture_Interpolation();
void GR_D3D_Set_Texture_Repeat(bool on);
void GR_D3D_Set_Texture_Repeat_Ext(int stage, bool on);
bool GR_D3D_Get_Texture_Repeat();
bool GR_D3D_Get_Texture_Repeat_Ext(int stage);
void GR_D3D_Set_Texture_Blending(bool on);
// The drawing defaults, sent to the device; nothing before graphics are initialised.
void GR_D3D_Settings_Init();
