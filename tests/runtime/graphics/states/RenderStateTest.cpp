// The render state cache: dirty masks and what reaches the device, the stage
// textures, the state stack, the buffer dump, and the start-of-step resend.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "runtime/data/Buffer.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/loop/MainLoop.h"
#include "tests/runtime/graphics/GraphicsTest.h"

namespace {

// Exercises a cache that keeps, for each render and sampler state, the value asked for and the
// value last applied. Setting a state changes the first and updates dirty bits; a flush sends the
// differing states to the device and brings the two together. The fixture's device records the
// calls it receives, so tests clear that list and count what follows. Saving and restoring works
// on the same global g_States, and the GR_D3D_ functions are checked by the states they leave in
// it. Float states are stored as their bit patterns.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The ints are never read. Three separate objects simply guarantee three different, non-null
// addresses.
int kTexA, kTexB, kTexC;  // their addresses stand for back-end textures

// Adds nothing to the base fixture beyond its own suite name. The tests rely on starting with
// g_States at its defaults, nothing dirty and no calls recorded.
class RenderStates : public GraphicsTest {};

TEST_F(RenderStates, StartsAtTheDefaultsWithEverythingDirty) {
    // A manager of its own, because g_States has been flushed by the time a test starts and no
    // longer shows the freshly built condition.
    RenderStateManager m;
    EXPECT_EQ(m.GetRenderState(eRS_SrcBlend), 5u);
    EXPECT_EQ(m.GetRenderState(eRS_Unused2), 3u);
    EXPECT_EQ(m.GetRenderState(eRS_FogEnd), Bits(1.0f));
    EXPECT_EQ(m.GetRenderState(eRS_StencilMask), 0xFFFFFFFFu);
    EXPECT_EQ(m.GetSamplerState(7, eSS_MaxMip), Bits(16.0f));
    EXPECT_EQ(m.GetSamplerState(3, eSS_MipEnable), 2u);
    // One bit for each of the 38 render states. The 80 sampler states, 10 for each of 8 stages,
    // fill one 64-bit word and the low 16 bits of a second, hence 0xFFFF below.
    EXPECT_EQ(m.m_RenderStateDirty, (uint64_t(1) << 38) - 1);
    EXPECT_EQ(m.m_SamplerStateDirty[0], ~uint64_t(0));
    EXPECT_EQ(m.m_SamplerStateDirty[1], 0xFFFFu);
    // At the start every bit is set here, while a single sampler change gives just 1 in later
    // tests. Code that reads this mask should test it for zero.
    EXPECT_EQ(m.m_AnyDirty, ~uint64_t(0));
    EXPECT_EQ(m.StackDepth(), 0);
}

TEST_F(RenderStates, AValueSetAndSetBackLeavesNothingDirtyAndSendsNothing) {
    g_States.SetRenderState(eRS_SrcBlend, 2);
    // The dirty bit sits at the state's own number, 6 for the source blend.
    EXPECT_EQ(g_States.m_RenderStateDirty, uint64_t(1) << 6);
    EXPECT_NE(g_States.m_AnyDirty, 0u);
    // 5 is the default and also the applied value. A state is dirty only while the two differ, so
    // going back clears its bit and, with nothing else pending, the overall mask.
    g_States.SetRenderState(eRS_SrcBlend, 5);
    EXPECT_EQ(g_States.m_RenderStateDirty, 0u);
    EXPECT_EQ(g_States.m_AnyDirty, 0u);
    g_States.Flush();
    EXPECT_TRUE(device->calls.empty());
}

TEST_F(RenderStates, ARevertedSamplerChangeSendsNothingWhileTheOtherIsSent) {
    g_States.SetSamplerState(0, eSS_MagFilter, 0);
    g_States.SetSamplerState(3, eSS_AddressU, 0);
    // A sampler's bit is stage * 10 + state: 0 for the first, 3 * 10 + 2 = 32 for the second.
    EXPECT_EQ(g_States.m_SamplerStateDirty[0], (uint64_t(1) << 0) | (uint64_t(1) << 32));
    g_States.SetSamplerState(3, eSS_AddressU, 1);
    EXPECT_EQ(g_States.m_SamplerStateDirty[0], uint64_t(1));
    // The overall mask must stay set, since reverting one sampler says nothing about the other.
    EXPECT_EQ(g_States.m_AnyDirty, 1u);
    g_States.Flush();
    ASSERT_EQ(device->calls.size(), 1u);
    EXPECT_EQ(device->calls[0].kind, DeviceCall::kSamplerState);
    EXPECT_EQ(device->calls[0].stage, 0);
    EXPECT_EQ(device->calls[0].state, 0);
    EXPECT_EQ(device->calls[0].value, 0u);
    // The flush has copied the new value into the applied record, so setting 0 again would not be
    // a change.
    EXPECT_EQ(g_States.GetCurrentSamplerState(0, eSS_MagFilter), 0u);
    EXPECT_EQ(g_States.m_AnyDirty, 0u);
}

TEST_F(RenderStates, SamplerBitsAboveTheFirstWordUseTheSecond) {
    // 7 * 10 + 9 = 79, and 79 - 64 = 15 is the bit within the second word.
    g_States.SetSamplerState(7, eSS_MipEnable, 0);  // index 79
    EXPECT_EQ(g_States.m_SamplerStateDirty[0], 0u);
    EXPECT_EQ(g_States.m_SamplerStateDirty[1], uint64_t(1) << 15);
    EXPECT_EQ(g_States.m_AnyDirty, 1u);
}

TEST_F(RenderStates, OutOfRangeSamplersAndTexturesAreIgnoredAndReadAsZero) {
    // Stage and state are checked separately. Stage 0 with state 10 would otherwise compute index
    // 10, a valid place that belongs to stage 1.
    g_States.SetSamplerState(8, eSS_MagFilter, 0);
    g_States.SetSamplerState(-1, eSS_MagFilter, 0);
    g_States.SetSamplerState(0, eSamplerState(10), 0);
    EXPECT_EQ(g_States.m_AnyDirty, 0u);
    EXPECT_EQ(g_States.GetSamplerState(8, eSS_MagFilter), 0u);
    EXPECT_EQ(g_States.GetCurrentSamplerState(0, eSamplerState(10)), 0u);
    // 38 is the first number past the render states, which run from 0 to 37.
    EXPECT_EQ(g_States.GetRenderState(eRenderState(38)), 0u);
    g_States.SetTexture(8, &kTexA);
    EXPECT_EQ(g_States.GetTexture(8), nullptr);
}

TEST_F(RenderStates, ForceSendsEveryRenderStateThenEverySamplerStateInOrder) {
    // Nothing is dirty here, so the calls come from the forcing alone. The record still equals the
    // default table, which is why the values can be compared with it.
    g_States.Force();
    ASSERT_EQ(device->calls.size(), 38u + 80u);
    for (int n = 0; n < 38; ++n) {
        EXPECT_EQ(device->calls[size_t(n)].kind, DeviceCall::kRenderState);
        EXPECT_EQ(device->calls[size_t(n)].state, n);
        EXPECT_EQ(device->calls[size_t(n)].value, g_DefaultRenderStates[n]);
    }
    for (int i = 0; i < 80; ++i) {
        // Render states take the first 38 places. Sampler entry i = 37 is found at call 75 and
        // belongs to stage 3, state 7.
        const DeviceCall& c = device->calls[size_t(38 + i)];
        EXPECT_EQ(c.kind, DeviceCall::kSamplerState);
        EXPECT_EQ(c.stage, i / 10);
        EXPECT_EQ(c.state, i % 10);
    }
    EXPECT_EQ(g_States.m_AnyDirty, 0u);
}

// The start of a step sends what was set since the last flush, and every
// state once something may have put the device out of step, even a state set
// back to the value the record holds (the device need not hold it).
TEST_F(RenderStates, TheStartOfAStepSendsWhatTheDeviceMayNotHold) {
    // Visits every state and leaves each at its applied value. Adding 1 always gives a different
    // value, even for 0xFFFFFFFF, which wraps to 0, so the first set is a real change and the
    // second a real return.
    const auto everyStateAwayAndBack = [] {
        for (int n = 0; n < kRenderStateCount; ++n) {
            const eRenderState state = eRenderState(n);
            const uint32_t applied = g_States.GetAppliedRenderState(state);
            g_States.SetRenderState(state, applied + 1);
            g_States.SetRenderState(state, applied);
        }
        for (int stage = 0; stage < kTextureStageCount; ++stage)
            for (int k = 0; k < kSamplerStateCount; ++k) {
                const eSamplerState state = eSamplerState(k);
                const uint32_t applied = g_States.GetCurrentSamplerState(stage, state);
                g_States.SetSamplerState(stage, state, applied + 1);
                g_States.SetSamplerState(stage, state, applied);
            }
    };
    // `before` prepares the cache and `sent` is the exact number of device calls the step start
    // must then make.
    struct Case {
        const char* what;
        std::function<void()> before;
        size_t sent;
    };
    const Case cases[] = {
        {"in step", [] {}, 0},
        {"one state set", [] { g_States.SetRenderState(eRS_SrcBlend, 2); }, 1},
        {"a state set and set back",
         [] {
             g_States.SetRenderState(eRS_SrcBlend, 2);
             g_States.SetRenderState(eRS_SrcBlend, 5);
         },
         0},
        {"out of step", [] { g_States.MarkAllDirty(); }, 38 + 80},
        {"out of step, then every state set away and back",
         [&] {
             // Ordinarily a return to the applied value clears the dirty bit. Once the device may
             // be out of step this must not happen, because the applied record no longer proves
             // what the device holds; all 118 states still have to go out.
             g_States.MarkAllDirty();
             everyStateAwayAndBack();
             EXPECT_NE(g_States.m_AnyDirty, 0u);
         },
         38 + 80},
        {"two states set on the device behind the record's back",
         [] { g_States.ResendRenderStates(uint64_t(1) << eRS_ZEnable | uint64_t(1) << eRS_CullMode); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // The real start-of-step function is called instead of Flush, so the test covers the
        // decision to resend as well as the sending.
        DoAStep_Begin();
        EXPECT_EQ(device->calls.size(), c.sent);
        EXPECT_EQ(g_States.m_AnyDirty, 0u);
        // Sending has to end the out-of-step condition too, or later steps would go on resending
        // everything.
        EXPECT_FALSE(g_States.DeviceMayBeOutOfStep());
        // What reached the device is what the record holds.
        for (const DeviceCall& call : device->calls) {
            if (call.kind != DeviceCall::kRenderState) continue;
            EXPECT_EQ(call.value, g_States.GetAppliedRenderState(eRenderState(call.state))) << call.state;
        }
        // One case leaves the source blend at 2 on the device. Putting it back, flushing and
        // clearing the list gives the next case a clean start and a count from zero.
        g_States.SetRenderState(eRS_SrcBlend, 5);
        g_States.Flush();
        device->Clear();
    }
}

TEST_F(RenderStates, ResetKeepsTheAppliedValuesOfStatesZeroAndTheBlendEquations) {
    g_States.SetRenderState(eRS_BlendOp, 2);
    // Both values are flushed below, so they are applied and not merely pending when Reset runs.
    g_States.SetRenderState(eRS_SrcBlend, 9);
    g_States.SetTexture(2, &kTexA);
    g_States.Flush();
    g_States.Reset();
    EXPECT_EQ(g_States.GetRenderState(eRS_BlendOp), 2u);
    EXPECT_EQ(g_States.GetAppliedRenderState(eRS_BlendOp), 2u);
    EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlend), 5u);
    // The record now says 5 although the device last received 9. Marking everything dirty, checked
    // below, is what keeps that difference from being lost.
    EXPECT_EQ(g_States.GetAppliedRenderState(eRS_SrcBlend), 5u);
    EXPECT_EQ(g_States.GetTexture(2), nullptr);
    EXPECT_EQ(g_States.m_AnyDirty, ~uint64_t(0));
}

TEST_F(RenderStates, ADestroyedTextureIsForgottenOnItsStageAndInSavedSets) {
    g_States.SetTexture(1, &kTexA);
    g_States.SetTexture(0, &kTexB);
    // Saved while both stages are occupied, so the texture has to be removed in two places: the
    // live stage and slot 0 of the stack.
    g_States.SaveStates();
    g_States.ClearTexture(&kTexA);
    EXPECT_EQ(g_States.GetTexture(1), nullptr);
    EXPECT_EQ(g_States.StackSlot(0).textures[1], nullptr);
    EXPECT_EQ(g_States.StackSlot(0).textures[0], &kTexB);
    // Null must not be taken for a texture to forget; stage 0 keeps its own.
    g_States.ClearTexture(nullptr);
    EXPECT_EQ(g_States.GetTexture(0), &kTexB);

    device->Clear();
    g_States.RestoreStates(true);
    const auto binds = device->Of(DeviceCall::kBindTexture);
    // A restore with textures binds all eight stages in order, empty ones included. An empty stage
    // reaches the device as a null texture.
    ASSERT_EQ(binds.size(), 8u);
    for (int stage = 0; stage < 8; ++stage) EXPECT_EQ(binds[size_t(stage)]->stage, stage);
    EXPECT_EQ(binds[0]->texture, &kTexB);
    EXPECT_EQ(binds[1]->texture, nullptr);  // the blank texture
    EXPECT_EQ(device->boundTextures[1], nullptr);
    EXPECT_EQ(g_States.GetTexture(0), &kTexB);
}

// A set saved and restored at the bottom stays in slot 0, where a pop below
// the bottom (a script popping once too often) reads it: a texture destroyed
// since must not come back bound from there.
TEST_F(RenderStates, ADestroyedTextureIsNotBoundByAPopBelowTheBottom) {
    g_States.SetTexture(1, &kTexA);
    g_States.SaveStates();
    // The depth is back at 0, but the slot's contents remain. Clearing a texture therefore cannot
    // stop at the current depth.
    g_States.RestoreStates(false);
    g_States.ClearTexture(&kTexA);
    EXPECT_EQ(g_States.StackSlot(0).textures[1], nullptr);

    device->Clear();
    // With the depth at 0 this pop goes below the bottom and reads slot 0 again.
    g_States.RestoreStates(true);
    for (const DeviceCall* bind : device->Of(DeviceCall::kBindTexture)) EXPECT_NE(bind->texture, &kTexA);
    EXPECT_EQ(device->boundTextures[1], nullptr);
    EXPECT_EQ(g_States.GetTexture(1), nullptr);
}

TEST_F(RenderStates, RestoringWithoutTexturesBindsNothing) {
    g_States.SetTexture(0, &kTexA);
    g_States.SaveStates();
    // The saved set holds A and the live stage B. With false passed, B must survive the restore
    // and no bind may be issued.
    g_States.SetTexture(0, &kTexB);
    device->Clear();
    g_States.RestoreStates(false);
    EXPECT_TRUE(device->Of(DeviceCall::kBindTexture).empty());
    EXPECT_EQ(g_States.GetTexture(0), &kTexB);
}

TEST_F(RenderStates, ThirtyOnePushesHoldAndPopInReverseOrder) {
    for (int i = 1; i <= 31; ++i) {
        g_States.SetRenderState(eRS_AlphaRef, uint32_t(i));
        // Offset by 100 from the render state, so the two kinds of saved value cannot be confused.
        g_States.SetSamplerState(2, eSS_MaxAniso, uint32_t(100 + i));
        g_States.SaveStates();
    }
    EXPECT_EQ(g_States.StackDepth(), 31);
    EXPECT_EQ(Output(), "");
    g_States.SetRenderState(eRS_AlphaRef, 32);
    // The 32nd push is refused with a message. The depth stays at 31 and the top slot still holds
    // 31, not the 32 just set.
    g_States.SaveStates();
    EXPECT_EQ(Output(), "GPU state stack has run out of space\n");
    EXPECT_EQ(g_States.StackDepth(), 31);
    EXPECT_EQ(g_States.PeekPrevState(eRS_AlphaRef), 31u);
    EXPECT_EQ(g_States.PeekPrevSamplerState(2, eSS_MaxAniso), 131u);
    // The first pop brings back 31 and the last 1. The refused push has no slot, so it takes no
    // pop.
    for (int i = 31; i >= 1; --i) {
        g_States.RestoreStates(false);
        EXPECT_EQ(g_States.GetRenderState(eRS_AlphaRef), uint32_t(i));
        EXPECT_EQ(g_States.GetSamplerState(2, eSS_MaxAniso), uint32_t(100 + i));
    }
    EXPECT_EQ(g_States.StackDepth(), 0);
}

TEST_F(RenderStates, RestoringUsesTheSettingRuleStateByState) {
    g_States.SaveStates();
    g_States.SetRenderState(eRS_CullMode, 2);
    g_States.SetSamplerState(1, eSS_AddressV, 0);
    // The changes were never flushed. Restoring sets each state by the ordinary rule, which finds
    // the old values equal to the applied ones and clears both dirty bits; copying the values
    // alone would leave the bits set.
    g_States.RestoreStates(false);
    EXPECT_EQ(g_States.m_RenderStateDirty, 0u);
    EXPECT_EQ(g_States.m_SamplerStateDirty[0] | g_States.m_SamplerStateDirty[1], 0u);
    EXPECT_EQ(g_States.m_AnyDirty, 0u);
    g_States.Flush();
    EXPECT_TRUE(device->calls.empty());
}

// A pop brings every saved state back, whether the drawing since the push
// changed none, a render state, a sampler or both; the flush after it sends
// exactly the states the device does not hold.
TEST_F(RenderStates, APopBringsBackWhatChangedSinceThePushAndTheFlushSendsOnlyThat) {
    g_States.Flush();
    // Read instead of written as numbers, so the expectations follow whatever the defaults are.
    const uint32_t alphaRef = g_States.GetRenderState(eRS_AlphaRef);
    // Stage 7 is the last one, so a restore that stopped short of the final samplers would be
    // noticed.
    const uint32_t aniso = g_States.GetSamplerState(7, eSS_MaxAniso);
    // The part of a device call that matters here. The defaulted comparison lets whole lists be
    // compared, which checks order and count together.
    struct Sent {
        DeviceCall::Kind kind;
        int stage, state;
        uint32_t value;
        bool operator==(const Sent&) const = default;
    };
    // The flush matters: it puts the 9 on the device, so the pop has something to undo there.
    const auto changeRenderState = [] {
        g_States.SetRenderState(eRS_AlphaRef, 9);
        g_States.Flush();
    };
    const auto changeSampler = [] {
        g_States.SetSamplerState(7, eSS_MaxAniso, 3);
        g_States.Flush();
    };
    struct Case {
        const char* name;
        std::function<void()> between;
        std::vector<Sent> sent;
    };
    // What is sent depends on the device and not on the pending value. A change that was never
    // flushed needs no call when it is popped. In the last case the pending value is already right
    // before the pop, yet the device still holds 9, so one call is needed.
    const Case cases[] = {
        {"nothing changed", [] {}, {}},
        {"changed but not sent", [] { g_States.SetRenderState(eRS_AlphaRef, 9); }, {}},
        {"a render state sent", changeRenderState, {{DeviceCall::kRenderState, 0, eRS_AlphaRef, alphaRef}}},
        {"a sampler of the last stage sent", changeSampler, {{DeviceCall::kSamplerState, 7, eSS_MaxAniso, aniso}}},
        {"both sent",
         [&] {
             // The sampler is changed first on purpose: the expected list still has the render
             // state first, since a flush sends that kind before the samplers.
             changeSampler();
             changeRenderState();
         },
         {{DeviceCall::kRenderState, 0, eRS_AlphaRef, alphaRef}, {DeviceCall::kSamplerState, 7, eSS_MaxAniso, aniso}}},
        {"sent, then set back before the pop",
         [&] {
             changeRenderState();
             g_States.SetRenderState(eRS_AlphaRef, alphaRef);
         },
         {{DeviceCall::kRenderState, 0, eRS_AlphaRef, alphaRef}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_States.SaveStates();
        c.between();
        // Drops the calls made by the changes themselves, leaving those of the pop and its flush.
        device->Clear();
        g_States.RestoreStates(false);
        EXPECT_EQ(g_States.GetRenderState(eRS_AlphaRef), alphaRef);
        EXPECT_EQ(g_States.GetSamplerState(7, eSS_MaxAniso), aniso);
        g_States.Flush();
        std::vector<Sent> sent;
        for (const DeviceCall& call : device->calls) sent.push_back({call.kind, call.stage, call.state, call.value});
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(RenderStates, PeekingAnEmptyStackPrintsAndGivesZero) {
    // An empty stack gives 0 and a message rather than slot 0's contents.
    EXPECT_EQ(g_States.PeekPrevState(eRS_SrcBlend), 0u);
    EXPECT_EQ(Output(), "RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
    Output().clear();
    EXPECT_EQ(g_States.PeekPrevSamplerState(0, eSS_MagFilter), 0u);
    EXPECT_EQ(Output(), "RenderStateManager::PeekPrevSamplerState() - state stack is empty so nothing to read\n");
    g_States.SaveStates();
    EXPECT_EQ(g_States.PeekPrevState(eRS_SrcBlend), 5u);
    // With a set on the stack the range checks still apply: render state 40 and stage 9 both read
    // as 0.
    EXPECT_EQ(g_States.PeekPrevState(eRenderState(40)), 0u);
    EXPECT_EQ(g_States.PeekPrevSamplerState(9, eSS_MagFilter), 0u);
    // Peeking must not pop, so the one saved set is still there.
    EXPECT_EQ(g_States.StackDepth(), 1);
}

TEST_F(RenderStates, APopBelowTheBottomPrintsAndRestoresTheBottomSlot) {
    g_States.SetRenderState(eRS_AlphaRef, 77);
    g_States.SaveStates();
    g_States.RestoreStates(false);
    // 12 is different from both the default and the saved 77, so the final check shows that the
    // value really came from the bottom slot.
    g_States.SetRenderState(eRS_AlphaRef, 12);
    Output().clear();
    g_States.RestoreStates(false);
    EXPECT_EQ(Output(), "Attempting to drop below bottom of GPU state stack\n");
    // The depth stops at 0 instead of going negative, so a following push uses slot 0 again.
    EXPECT_EQ(g_States.StackDepth(), 0);
    EXPECT_EQ(g_States.GetRenderState(eRS_AlphaRef), 77u);
}

TEST_F(RenderStates, WritesStatesOneToThirtySevenIntoABuffer) {
    // Starts at 16 bytes, room for four words, so the write also needs the buffer to grow.
    IBuffer buffer(16, eBuffer_Format_Grow, 1);
    buffer.Seek(0);
    g_States.SetRenderState(eRS_ZEnable, 1);
    g_States.SetRenderState(eRS_BlendOpAlpha, 4);
    EXPECT_EQ(g_States.WriteStatesToBuffer(&buffer), 37);
    // 37 words of 4 bytes. State 0 is left out, so word n holds state n + 1.
    EXPECT_EQ(buffer.Position(), 148);
    uint32_t words[37];
    std::memcpy(words, buffer.Data(), sizeof words);
    EXPECT_EQ(words[0], 1u);           // state 1
    EXPECT_EQ(words[5], 5u);           // state 6
    EXPECT_EQ(words[36], 4u);          // state 37
    EXPECT_EQ(words[17], Bits(1.0f));  // state 18, fog end
}

// ---- the GR_D3D_ interface --------------------------------------------------------------

TEST_F(RenderStates, FogSetsItsStatesAndOffChangesOnlyTheSwitch) {
    // The colour is given without alpha and stored with 0xFF in the top byte; its other bytes keep
    // their order.
    GR_D3D_Set_Fog(true, 0x123456, 10, 300);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogEnable), 1u);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogTableMode), 3u);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogColor), 0xFF123456u);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogStart), Bits(10.0f));
    EXPECT_EQ(g_States.GetRenderState(eRS_FogEnd), Bits(300.0f));
    EXPECT_EQ(g_States.GetRenderState(eRS_FogVertexMode), 3u);   // default, untouched
    EXPECT_EQ(g_States.GetRenderState(eRS_RangeFogEnable), 0u);  // table fog only

    // A snapshot of every render state, so that the call below can be held to changing one of
    // them.
    uint32_t before[38];
    for (int n = 0; n < 38; ++n) before[n] = g_States.GetRenderState(eRenderState(n));
    // The other arguments differ from those of the first call, so any of them reaching a state
    // would show up.
    GR_D3D_Set_Fog(false, 0xABCDEF, -5, 9);
    for (int n = 0; n < 38; ++n) {
        if (n == eRS_FogEnable)
            EXPECT_EQ(g_States.GetRenderState(eRenderState(n)), 0u);
        else
            EXPECT_EQ(g_States.GetRenderState(eRenderState(n)), before[n]) << "state " << n;
    }
}

TEST_F(RenderStates, FogDistancesAreTheExactFloatsOfShortIntegers) {
    // The two ends of the 16-bit signed range. A float holds both exactly, so the bits can be
    // compared without a tolerance. The colour already has its alpha byte, which must come through
    // unchanged.
    GR_D3D_Set_Fog(true, 0xFF000000u | 0x0000FF, -32768, 32767);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogColor), 0xFF0000FFu);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogStart), Bits(-32768.0f));
    EXPECT_EQ(g_States.GetRenderState(eRS_FogEnd), Bits(32767.0f));
}

TEST_F(RenderStates, BlendModesGiveTheirFactorPairs) {
    struct {
        int mode;
        uint32_t src, dest;
    } const cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}, {-1, 5, 6}};
    for (const auto& c : cases) {
        GR_D3D_Set_Blend(c.mode);
        EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlend), c.src) << c.mode;
        EXPECT_EQ(g_States.GetRenderState(eRS_DestBlend), c.dest) << c.mode;
        EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlendAlpha), c.src) << c.mode;
        EXPECT_EQ(g_States.GetRenderState(eRS_DestBlendAlpha), c.dest) << c.mode;
    }
}

TEST_F(RenderStates, TypedSettersAndGetters) {
    GR_D3D_Set_Culling(true);
    EXPECT_EQ(g_States.GetRenderState(eRS_CullMode), 2u);
    // Off is 0, not 1, so the culling switch is not simply added to a base value. Shading below
    // does differ: 1 for off and 2 for on.
    GR_D3D_Set_Culling(false);
    EXPECT_EQ(g_States.GetRenderState(eRS_CullMode), 0u);
    GR_D3D_Set_Lighting(true);
    EXPECT_EQ(g_States.GetRenderState(eRS_Lighting), 1u);
    GR_D3D_Set_Shading(false);
    EXPECT_EQ(g_States.GetRenderState(eRS_ShadeMode), 1u);
    GR_D3D_Set_Shading(true);
    EXPECT_EQ(g_States.GetRenderState(eRS_ShadeMode), 2u);
    EXPECT_FALSE(GR_D3D_Get_Alpha_Test_Enable());
    g_States.SetRenderState(eRS_AlphaTestEnable, 1);
    EXPECT_TRUE(GR_D3D_Get_Alpha_Test_Enable());
    GR_D3D_Set_Alpha_Test_Ref(128);
    EXPECT_EQ(GR_D3D_Get_Alpha_Test_Ref(), 128u);
    GR_D3D_Set_Alpha_Test_Func(7);
    EXPECT_EQ(GR_D3D_Get_Alpha_Test_Func(), 7u);
}

TEST_F(RenderStates, TextureInterpolationAndRepeatOnEveryStageOrOne) {
    // The getters without a stage read the defaults first: filter 1 is linear and address 1 is
    // clamping, so interpolation is on and repeat off.
    EXPECT_TRUE(GR_D3D_Get_Texture_Interpolation());
    EXPECT_FALSE(GR_D3D_Get_Texture_Repeat());
    GR_D3D_Set_Texture_Interpolation(false);
    GR_D3D_Set_Texture_Repeat(true);
    for (int stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(g_States.GetSamplerState(stage, eSS_MagFilter), 0u);
        EXPECT_EQ(g_States.GetSamplerState(stage, eSS_MinFilter), 0u);
        EXPECT_EQ(g_States.GetSamplerState(stage, eSS_AddressU), 0u);
        EXPECT_EQ(g_States.GetSamplerState(stage, eSS_AddressV), 0u);
    }
    EXPECT_FALSE(GR_D3D_Get_Texture_Interpolation());
    EXPECT_TRUE(GR_D3D_Get_Texture_Repeat());
    // Stage 3 is now the exception to both settings. Stage 2, checked below, shows that the
    // one-stage setter left its neighbour alone.
    GR_D3D_Set_Texture_Repeat_Ext(3, false);
    GR_D3D_Set_Texture_Interpolation_Ext(3, true);
    // Stage 8 does not exist. The set is ignored, and the matching getter answers false.
    GR_D3D_Set_Texture_Repeat_Ext(8, false);
    EXPECT_FALSE(GR_D3D_Get_Texture_Repeat_Ext(3));
    EXPECT_TRUE(GR_D3D_Get_Texture_Repeat_Ext(2));
    EXPECT_FALSE(GR_D3D_Get_Texture_Repeat_Ext(8));
    EXPECT_EQ(g_States.GetSamplerState(3, eSS_MagFilter), 1u);

    // Stage by stage, magnification before minification.
    g_States.Flush();
    device->Clear();
    GR_D3D_Set_Texture_Interpolation(true);
    g_States.Flush();
    // Seven remaining stages with two filters each. The values already applied on stage 3 produce
    // no calls.
    ASSERT_EQ(device->calls.size(), 14u);  // stage 3 is already linear
    EXPECT_EQ(device->calls[0].stage, 0);
    EXPECT_EQ(device->calls[0].state, eSS_MagFilter);
    EXPECT_EQ(device->calls[1].state, eSS_MinFilter);
}

TEST_F(RenderStates, TextureBlendingFlushesTheBatch) {
    // Leaves three vertices waiting in an open batch, so there is something for the setting to
    // flush.
    Graphics::AllocVerts(PRIM_TRIANGLELIST, &kTexC, 16, 3);
    GR_D3D_Set_Texture_Blending(true);
    EXPECT_EQ(device->Draws().size(), 1u);
    // -1 means no batch is open, so the next vertices must start a new one instead of joining
    // vertices drawn under the old setting.
    EXPECT_EQ(g_LastPrimType, -1);
}

TEST_F(RenderStates, SettingsInitDoesNothingBeforeGraphicsAreInitialised) {
    g_GraphicsInitialised = 0;
    GR_D3D_Settings_Init();
    EXPECT_TRUE(device->calls.empty());
}

TEST_F(RenderStates, SettingsInitBindsTheBlankTextureAndSendsEveryState) {
    g_GraphicsInitialised = 1;
    // Interpolation off differs from the default on every stage, which is what produces the 16
    // filter changes counted below.
    g_InterpolatePixels = 0;
    // Any value but 0 would do; the init has to put it back to 0.
    g_DefaultTextureStage = 2;
    g_States.SetRenderState(eRS_AlphaBlendEnable, 0);
    // Alpha blending off must be on the device first. Otherwise the init would set a value that is
    // already applied, and the one extra render state call would be missing.
    g_States.Flush();
    device->Clear();
    GR_D3D_Settings_Init();
    EXPECT_EQ(g_DefaultTextureStage, 0);
    ASSERT_FALSE(device->calls.empty());
    // The blank texture is bound before any state is sent; the record shows it as a null texture.
    EXPECT_EQ(device->calls[0].kind, DeviceCall::kBindTexture);
    EXPECT_EQ(device->calls[0].stage, 0);
    EXPECT_EQ(device->calls[0].texture, nullptr);
    // The interpolation and blend changes, then every state once more.
    const auto renders = device->Of(DeviceCall::kRenderState);
    const auto samplers = device->Of(DeviceCall::kSamplerState);
    EXPECT_EQ(renders.size(), 1u + 38u);
    // Two filters on eight stages are 16 changes, followed by the full 80. The render states
    // likewise come to one change and then 38.
    EXPECT_EQ(samplers.size(), 16u + 80u);
    EXPECT_EQ(device->renderStates[eRS_AlphaBlendEnable], 1u);
    // The device keeps its samplers in one flat array, ten to a stage, in the same order as the
    // dirty bits.
    for (int stage = 0; stage < 8; ++stage) EXPECT_EQ(device->samplerStates[stage * 10 + eSS_MagFilter], 0u) << stage;
    EXPECT_EQ(g_States.m_AnyDirty, 0u);
}

}  // namespace
