// What the OpenGL device keeps on the CPU side: the matrices and their
// products, sampler copies per stage, lights, and the conversion tables.
#include <cstring>
#include <functional>

#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "tests/runtime/graphics/GraphicsTest.h"

namespace {

// Checks the OpenGL state held in globals by calling the setters and then reading those globals,
// or the calls a recording device took. The fixture resets the shared state on both sides of each
// test, so counters such as g_MatrixSetID start from zero and exact values can be expected. Matrix
// tests work out the products themselves and compare them with what Graphics::GetMatrix hands
// back. The sampler, light and conversion tests call their functions directly and need no drawing.
class StateCopies : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        GLStates_ResetForTest();
        // Matrix sets are ignored while this is 0, so without it the matrix tests would read back
        // only the reset state.
        g_GraphicsInitialised = 1;
    }
    void TearDown() override {
        GLStates_ResetForTest();
        GraphicsTest::TearDown();
    }
};

// Elements 12 to 14 hold the offset, as for row vectors; what is not written here is left as
// zvMatrix's constructor made it.
zvMatrix Translation(float x, float y, float z) {
    zvMatrix m;
    m.m[12] = x, m.m[13] = y, m.m[14] = z;
    return m;
}

zvMatrix Scaling(float s) {
    zvMatrix m;
    m.m[0] = m.m[5] = m.m[10] = s;
    return m;
}

zvMatrix Current(eMatrix kind) {
    zvMatrix m;
    Graphics::GetMatrix(kind, m.m);
    return m;
}

}  // namespace

TEST_F(StateCopies, SettingMatricesKeepsTheProductsAndCountsOnce) {
    const zvMatrix world = Translation(1, 2, 3), view = Scaling(2), projection = Translation(0, 0, 10);
    // Three matrices in one call raise the set counter once, not three times.
    Graphics::SetMatrices(world.m, view.m, projection.m);
    EXPECT_EQ(g_MatrixSetID, 1);
    EXPECT_TRUE(Graphics::m_ViewFrustumDirty);
    zvMatrix worldView, all;
    // World comes first, then view, then projection. The comparisons below are exact, so another
    // grouping of the products could fail through rounding alone.
    zvMatrix::Multiply(&worldView, &world, &view);
    zvMatrix::Multiply(&all, &worldView, &projection);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Current(MATRIX_WORLD_VIEW).m[i], worldView.m[i]) << i;
        EXPECT_EQ(Current(MATRIX_WORLD_VIEW_PROJECTION).m[i], all.m[i]) << i;
    }

    // The world alone leaves the frustum as it was.
    Graphics::m_ViewFrustumDirty = false;
    const zvMatrix moved = Translation(5, 0, 0);
    // A null pointer keeps the matrix already held, here the view that scales by 2 and the
    // projection.
    Graphics::SetMatrices(moved.m, nullptr, nullptr);
    EXPECT_EQ(g_MatrixSetID, 2);
    EXPECT_FALSE(Graphics::m_ViewFrustumDirty);
    // An offset of 5 scaled by the view's 2 gives 10; a view lost to the null pointer would not.
    EXPECT_EQ(Current(MATRIX_WORLD_VIEW).m[12], 10) << "the new world through the old view";
    EXPECT_EQ(Current(MATRIX_VIEW).m[0], 2);

    struct Case {
        eMatrix kind;
        bool frustumDirty;
    };
    // The world case sets the matrix that is held already, so it also shows that an unchanged set
    // still counts.
    for (const Case& c : {Case{MATRIX_WORLD, false}, Case{MATRIX_VIEW, true}, Case{MATRIX_PROJECTION, true}}) {
        Graphics::m_ViewFrustumDirty = false;
        const int before = g_MatrixSetID;
        Graphics::SetMatrix(c.kind, moved.m);
        EXPECT_EQ(g_MatrixSetID, before + 1) << c.kind;
        EXPECT_EQ(Graphics::m_ViewFrustumDirty, c.frustumDirty) << c.kind;
    }
    Graphics::SetMatrix(MATRIX_WORLD_VIEW, world.m);
    // The counter stood at 2 and the loop added three; the refused set adds nothing.
    EXPECT_EQ(g_MatrixSetID, 5) << "the products are never set from outside";
}

TEST_F(StateCopies, AProjectionSendsTheCullModeAgainAndMatricesFlushTheBatchFirst) {
    g_CullMode = 2;
    // Leaves a triangle queued and unflushed, so the next matrix set has something to draw first.
    auto* v = Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 3);
    ASSERT_NE(v, nullptr);
    // Drops the calls recorded so far, so that the draw and render state found below come from
    // SetMatrix alone.
    device->Clear();
    const zvMatrix projection = Scaling(3);
    Graphics::SetMatrix(MATRIX_PROJECTION, projection.m);
    ASSERT_EQ(device->Draws().size(), 1u) << "queued vertices are drawn with the old matrices";
    const auto states = device->Of(DeviceCall::kRenderState);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]->state, eRS_CullMode);
    EXPECT_EQ(states[0]->value, 2u);

    device->Clear();
    Graphics::SetMatrix(MATRIX_VIEW, projection.m);
    EXPECT_TRUE(device->Of(DeviceCall::kRenderState).empty());

    g_GraphicsInitialised = 0;
    Graphics::SetMatrix(MATRIX_VIEW, Translation(1, 1, 1).m);
    Graphics::SetMatrices(nullptr, Translation(1, 1, 1).m, nullptr);
    // The view held is still the scaling by 3, whose element 12 is 0; either ignored set would
    // have made it 1.
    EXPECT_EQ(Current(MATRIX_VIEW).m[12], 0) << "nothing before graphics are initialised";
}

// Setting the matrices already held does all a set does but work the
// products out again; any one of the three that differs, however it is set,
// brings the products back in step with the three held.
TEST_F(StateCopies, TheProductsFollowEveryMatrixThatChangesAndOnlyThose) {
    const zvMatrix world = Translation(1, 2, 3), view = Scaling(2), projection = Translation(0, 0, 10);
    const zvMatrix other = Translation(-7, 5, 0.5f);
    // -0 and 0 compare equal as floats but are other bits: taken as a change.
    zvMatrix negativeZero = view;
    negativeZero.m[13] = -0.0f;
    // The three matrices are those expected to be held after set has run, not the ones it passes.
    struct Case {
        const char* name;
        std::function<void()> set;
        zvMatrix world, view, projection;
    };
    const Case cases[] = {
        {"all three again", [&] { Graphics::SetMatrices(world.m, view.m, projection.m); }, world, view, projection},
        {"the view again", [&] { Graphics::SetMatrix(MATRIX_VIEW, view.m); }, world, view, projection},
        {"a new world", [&] { Graphics::SetMatrices(other.m, view.m, projection.m); }, other, view, projection},
        {"a new view", [&] { Graphics::SetMatrices(nullptr, other.m, projection.m); }, world, other, projection},
        {"a new projection, the view again", [&] { Graphics::SetMatrices(nullptr, view.m, other.m); }, world, view,
         other},
        {"a new projection alone", [&] { Graphics::SetMatrix(MATRIX_PROJECTION, other.m); }, world, view, other},
        {"a new world alone", [&] { Graphics::SetMatrix(MATRIX_WORLD, other.m); }, other, view, projection},
        {"a view of other bits", [&] { Graphics::SetMatrix(MATRIX_VIEW, negativeZero.m); }, world, negativeZero,
         projection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts every case on the same footing, so "again" really repeats what is held. The flag
        // and the counter are handled after this call because it changes them itself.
        Graphics::SetMatrices(world.m, view.m, projection.m);
        Graphics::m_ViewFrustumDirty = false;
        const int before = g_MatrixSetID;
        device->Clear();
        c.set();
        EXPECT_EQ(g_MatrixSetID, before + 1) << "every set counts, so the programs upload as often as before";
        zvMatrix worldView, all;
        zvMatrix::Multiply(&worldView, &c.world, &c.view);
        zvMatrix::Multiply(&all, &worldView, &c.projection);
        // Compares bytes because == would take -0 for 0 and miss a product left over from the old
        // view.
        EXPECT_EQ(std::memcmp(Current(MATRIX_WORLD_VIEW).m, worldView.m, sizeof worldView.m), 0);
        EXPECT_EQ(std::memcmp(Current(MATRIX_WORLD_VIEW_PROJECTION).m, all.m, sizeof all.m), 0);
        // Also by bytes, so the view with -0 counts as a moved frustum while setting equal
        // matrices does not.
        const bool frustumMoved = std::memcmp(c.view.m, view.m, sizeof view.m) != 0 ||
                                  std::memcmp(c.projection.m, projection.m, sizeof projection.m) != 0;
        EXPECT_EQ(Graphics::m_ViewFrustumDirty, frustumMoved);
    }
    // The projection set again still sends the culling: the target it is for may have changed.
    g_CullMode = 2;
    device->Clear();
    Graphics::SetMatrix(MATRIX_PROJECTION, projection.m);
    Graphics::SetMatrices(nullptr, nullptr, projection.m);
    // One from each setter, though neither changed the projection.
    EXPECT_EQ(device->Of(DeviceCall::kRenderState).size(), 2u);
}

TEST_F(StateCopies, SamplerStatesAreKeptPerStageForEightStagesOnly) {
    OpenGLDevice gl;
    gl.SetSamplerState(7, eSS_MagFilter, 1);
    gl.SetSamplerState(3, eSS_AddressV, 2);
    gl.SetSamplerState(0, eSS_MaxAniso, 8);
    EXPECT_EQ(g_TextureFilterMag[7], 1u);
    EXPECT_EQ(g_TextureWrapModeV[3], 2u);
    EXPECT_EQ(g_TextureMaxAniso[0], 8u);
    EXPECT_EQ(g_TexParamUpdateID, 3u);

    gl.SetSamplerState(0, eSS_MipEnable, 9);  // counted, stored nowhere
    EXPECT_EQ(g_TexParamUpdateID, 4u);

    // A ninth stage would write past the per-stage arrays.
    const uint32_t nextArray = g_TextureWrapModeU[0];
    for (int stage : {8, 9, -1}) gl.SetSamplerState(stage, eSS_MinFilter, 0xAB);
    // Refused stages are not counted either, unlike the unstored state above.
    EXPECT_EQ(g_TexParamUpdateID, 4u);
    EXPECT_EQ(g_TextureWrapModeU[0], nextArray);
    for (uint32_t value : g_TextureFilterMin) EXPECT_NE(value, 0xABu);
}

TEST_F(StateCopies, LightsCountByTypeWhenSwitched) {
    GR_3D_Light_Define_Direction(0, 0, 0, 1, 0x0000FF);
    GR_3D_Light_Define_Point(3, 10, 20, 30, 100, 0xFF0000);
    // 13 wraps to 5, as 13 - 8.
    GR_3D_Light_Define_Point(13, 0, 0, 0, 0, 0x00FF00);  // light 5, range 0
    EXPECT_EQ(g_MaxUsedLights, 0) << "defining counts nothing";
    for (int n : {0, 3, 5}) GR_3D_Light_Enable(n, true);
    EXPECT_EQ(g_NumUsedDirectionalLights, 1);
    EXPECT_EQ(g_NumUsedPointLights, 2);
    EXPECT_EQ(g_MaxUsedLights, 2);
    EXPECT_EQ(g_HighestUsedLight, 5);
    // Bits 0, 3 and 5: 1 + 8 + 32 = 41, or 0x29.
    EXPECT_EQ(g_LightFlags, 0x29u);

    // A range of 0 is stored as a small positive number.
    EXPECT_FLOAT_EQ(g_LightRange[5], 0.001f);
    EXPECT_EQ(g_LightRange[0], 1000000.0f);
    // The fourth component tells the kinds apart: 0 for a direction, 1 for a point.
    EXPECT_EQ(g_LightPos[0][3], 0.0f);
    EXPECT_EQ(g_LightPos[3][0], 10.0f);
    EXPECT_EQ(g_LightPos[3][3], 1.0f);
    // Colours carry red in the low byte, so 0x0000FF fills component 0 and 0xFF0000 component 2.
    EXPECT_FLOAT_EQ(g_LightColour[0][0], 1.0f);
    EXPECT_FLOAT_EQ(g_LightColour[3][2], 1.0f);
    EXPECT_FLOAT_EQ(g_LightColour[5][1], 1.0f);

    GR_3D_Light_Enable(5, false);
    GR_3D_Light_Enable(3, false);
    EXPECT_EQ(g_NumUsedPointLights, 0);
    EXPECT_EQ(g_HighestUsedLight, 0) << "light 0 alone is not counted as highest";
    // This is the number of lights on, so it still tells light 0 alone from no light, which the
    // highest index cannot.
    EXPECT_EQ(g_MaxUsedLights, 1);

    // Negative numbers wrap into 0-7 too.
    GR_3D_Light_Define_Point(-1, 1, 1, 1, 5, 0);
    GR_3D_Light_Enable(-1, true);
    EXPECT_EQ(g_LightTypes[7], 1);
    EXPECT_EQ(g_HighestUsedLight, 7);

    GR_3D_Set_Ambient(0x336699);
    // The low byte 0x99 is red, 153 / 255 = 0.6; the high byte 0x33 is blue, 0.2.
    EXPECT_FLOAT_EQ(g_LightAmbient[0], 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(g_LightAmbient[2], 0x33 / 255.0f);
    EXPECT_EQ(g_LightAmbient[3], 1.0f);
}

TEST_F(StateCopies, ConversionsFallBackToTheLastRow) {
    // Starts at 0 so that the -1 below proves the call wrote it; -1 means the row has no second
    // factor.
    int second = 0;
    EXPECT_EQ(ConvertBlend(6, &second), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(second, -1);
    second = 0;
    EXPECT_EQ(ConvertBlendAlpha(9, &second), GL_DST_ALPHA);
    EXPECT_EQ(second, -1);
    // One below the tables and two past their end; the blend calls also accept a null second
    // pointer.
    for (int outside : {-1, 12, 1000}) {
        EXPECT_EQ(ConvertBlend(outside, nullptr), GL_ZERO) << outside;
        EXPECT_EQ(ConvertBlendAlpha(outside, nullptr), GL_ZERO) << outside;
        EXPECT_EQ(ConvertComparison(outside), GL_ALWAYS) << outside;
        EXPECT_EQ(ConvertStencilOp(outside), GL_KEEP) << outside;
        EXPECT_EQ(ConvertBlendEquation(outside), GL_FUNC_ADD) << outside;
    }
    EXPECT_EQ(ConvertFogMode(3), GL_LINEAR);
    EXPECT_EQ(ConvertFogMode(0), 0);
    EXPECT_EQ(ConvertCull(1), GL_CCW);
    EXPECT_EQ(ConvertCull(2), GL_CW);
    // Culling and fog give 0 for a value without a mode, rather than a last row.
    EXPECT_EQ(ConvertCull(3), 0);
}
