// Particles drawn on the headless context: the quads a system adds to the
// vertex batch and their order, the blend switches between additive and
// normal particles, and a whole room frame of the application's shapes read
// back (and written as PNG to look at).
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/Emission.h"
#include "runtime/effects/particles/ParticleDraw.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/effects/particles/ShapeTextures.h"
#include "runtime/effects/particles/Simulation.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/run/startup/RomDisk.h"
#include "tests/runtime/effects/draw/ParticleShapesGLTest.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/ParticleTextures.h"

namespace {

class ParticleDrawGL : public ParticleShapesGLTest {
protected:
    void SetUp() override {
        ParticleShapesGLTest::SetUp();
        if (IsSkipped()) return;
        INITIALIZE_Particle_Main();
        m_ps = ParticleSystem_Create(-1, true);
    }
    void TearDown() override {
        if (s_context) {
            FINALIZE_Particle_Main();
            HeadlessDrawing::StopDrawingLayer();
        }
        GLTest::TearDown();
    }
    // A type of a shape, additive or not.
    static int32_t Shape(int32_t shape, bool additive) {
        const int32_t t = ParticleType_Create();
        ParticleType_Shape(t, shape);
        ParticleType_Blend(t, additive);
        return t;
    }
    static const TexturedVertex* Vertices() { return reinterpret_cast<const TexturedVertex*>(SrcVerts); }
    // A texture's first use sets it up (and flushes); what the tests count
    // is the drawing after that.
    void WarmUp() {
        ParticleSystem_Draw(m_ps, 0xFFFFFF, 1);
        Graphics::Flush();
    }
    int32_t m_ps = -1;
};

TEST_F(ParticleDrawGL, EachLiveParticleIsOneQuadNewestFirstWhenDrawnNewToOld) {
    const int32_t square = Shape(kParticleShapeSquare, false);
    for (int i = 0; i < 3; ++i) ParticleSystem_Particles_Create(m_ps, 100.0f + 50 * i, 200, square, 1);
    ParticleSystem_DrawOrder(m_ps, false);
    WarmUp();
    ParticleSystem_Draw(m_ps, 0xFFFFFF, 1);
    ASSERT_EQ(g_CurrentVertexCount, 18);
    // Corners top left, top right, bottom right, bottom right, bottom left, top left.
    const TexturedVertex* v = Vertices();
    EXPECT_FLOAT_EQ(v[0].x, 200 - 32);
    EXPECT_FLOAT_EQ(v[0].y, 200 - 32);
    EXPECT_FLOAT_EQ(v[2].x, 200 + 32);
    EXPECT_FLOAT_EQ(v[2].y, 200 + 32);
    EXPECT_EQ(v[4].u, 0);
    EXPECT_EQ(v[4].v, 1);
    EXPECT_FLOAT_EQ(v[6].x, 150 - 32);
    EXPECT_FLOAT_EQ(v[12].x, 100 - 32);
    // Old to new: the first particle first; a dead one (life 0) adds nothing.
    Graphics::ResetVBuffers();
    ParticleSystem_DrawOrder(m_ps, true);
    RParticleSystemManager::Get(m_ps)->emitters[0]->particles.slots[1]->life = 0;
    ParticleSystem_Draw(m_ps, 0xFFFFFF, 1);
    ASSERT_EQ(g_CurrentVertexCount, 12);
    EXPECT_FLOAT_EQ(Vertices()[0].x, 100 - 32);
    EXPECT_FLOAT_EQ(Vertices()[6].x, 200 - 32);
}

TEST_F(ParticleDrawGL, AQuadTurnsWithItsAngleAndScalesWithItsSize) {
    const int32_t t = Shape(kParticleShapeSquare, false);
    ParticleType_Orientation(t, 90, 90, 0, 0, false);
    ParticleType_Size(t, 0.5f, 0.5f, 0, 0);
    ParticleType_Scale(t, 2, 1);
    ParticleSystem_Particles_Create(m_ps, 10.7f, 20.2f, t, 1);
    WarmUp();
    ParticleSystem_Draw(m_ps, 0xFFFFFF, 1);
    ASSERT_EQ(g_CurrentVertexCount, 6);
    // Half sizes 32 x 16 turned a quarter counter-clockwise about (10, 20).
    const TexturedVertex& topLeft = Vertices()[0];
    EXPECT_NEAR(topLeft.x, 10 - 16, 1e-4);
    EXPECT_NEAR(topLeft.y, 20 + 32, 1e-4);
}

TEST_F(ParticleDrawGL, BlendingSwitchesOnlyWhereTheKindChangesAndIsPutBack) {
    const int32_t normal = Shape(kParticleShapeSquare, false), additive = Shape(kParticleShapeSquare, true);
    for (int32_t t : {normal, normal, additive, additive, normal}) ParticleSystem_Particles_Create(m_ps, 50, 50, t, 1);
    const uint32_t src = g_States.GetRenderState(eRS_SrcBlend), dest = g_States.GetRenderState(eRS_DestBlend);
    WarmUp();
    const int before = g_numVertexBatches;
    ParticleSystem_Draw(m_ps, 0xFFFFFF, 1);
    Graphics::Flush();
    EXPECT_EQ(g_numVertexBatches - before, 3);
    EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlend), src);
    EXPECT_EQ(g_States.GetRenderState(eRS_DestBlend), dest);
    // Ending on additive particles puts the states back too.
    ParticleSystem_Particles_Clear(m_ps);
    ParticleSystem_Particles_Create(m_ps, 50, 50, additive, 2);
    ParticleSystem_Draw(m_ps, 0xFFFFFF, 1);
    EXPECT_EQ(g_States.GetRenderState(eRS_DestBlend), dest);
}

}  // namespace
