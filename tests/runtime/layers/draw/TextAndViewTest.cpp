// Text elements through fake text hooks (placement, the frame mask), and the
// view switch of view-space layers.
#include "tests/runtime/layers/draw/DrawFixture.h"

#include <cstring>

#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerText.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

namespace {

// What the fake text drawing saw.
struct FakeText {
    // The measured and block sizes are answers a test sets before drawing, for the measure and
    // layout hooks to report. The remaining fields are what the hooks record.
    float measuredW = 60, measuredH = 12;
    float blockW = 0, blockH = 0;
    zvMatrix world;  // at the draw
    int draws = 0;
    int laidOutWidth = 0;
};
// The hook lambdas capture nothing and reach the current test's record through this pointer. It
// points at a local of that test, so each test that draws text installs its own first.
FakeText* s_text = nullptr;

void InstallFakeText(FakeText* text) {
    s_text = text;
    LayerTextHooks hooks;
    hooks.measure = [](const char*, int32_t, float, float, float, float* w, float* h) {
        *w = s_text->measuredW;
        *h = s_text->measuredH;
    };
    hooks.layout = [](const char*, int32_t fw, int32_t, int32_t, bool, int32_t, float, float, float, float* w,
                      float* h) -> void* {
        s_text->laidOutWidth = fw;
        *w = s_text->blockW;
        *h = s_text->blockH;
        // A non-null stand for the laid-out block; the fake drawLines does not look at its handle.
        return s_text;
    };
    hooks.drawLines = [](void*, float, float, float, int32_t, const void*, bool) {
        // Read during the draw, because the element puts the world matrix back before the caller
        // could see it.
        Graphics::GetMatrix(MATRIX_WORLD, s_text->world.m);
        ++s_text->draws;
    };
    LayerText_SetHooks(hooks);
}

// The caller owns the element, but its text is a static buffer shared by all of them. Tests
// therefore set m_pText to null before deleting the element.
CLayerTextElement* TextElement() {
    static char text[] = "Hello";
    auto* e = new CLayerTextElement();
    e->m_pText = text;
    return e;
}

}  // namespace

// The translation at the draw is the element's position plus the scaled anchor offset. Wrapped
// text is anchored by its frame, unwrapped text by its measured size.
TEST_F(DrawTest, TextAnchorsMoveTheTextBeforeScaleAndRotation) {
    FakeText fake;
    InstallFakeText(&fake);
    struct Case {
        int anchor;
        bool wrap;
        float scale, x, y;
        float tx, ty;  // the world translation at the draw
    };
    // Second case: half the frame is (50, 20), doubled by the scale to (100, 40), so x is 10 - 100
    // = -90 and y is 5 - 40 = -35. Third case: 200 - 60 = 140, and the top anchor leaves y alone.
    const Case cases[] = {
        {4, true, 1, 0, 0, -50, -20},    // centre of a 100 x 40 frame
        {4, true, 2, 10, 5, -90, -35},   // scaled after the anchor moved it
        {2, false, 1, 200, 0, 140, 0},   // top right of the text measured 60 wide
        {8, false, 1, 0, 100, -60, 88},  // bottom right of the measured 60 x 12
    };
    for (const Case& c : cases) {
        CLayerTextElement* e = TextElement();
        e->m_originAnchor = c.anchor;
        e->m_wrap = c.wrap;
        // The frame is set for the unwrapped cases too, where it must be ignored: anchoring by it
        // would give 200 - 100 = 100 in the third case instead of 140.
        e->m_frameWidth = 100;
        e->m_frameHeight = 40;
        e->m_xscale = e->m_yscale = c.scale;
        e->m_x = c.x;
        e->m_y = c.y;
        DrawLayerTextElement(nullptr, nullptr, e);
        EXPECT_FLOAT_EQ(fake.world.m[12], c.tx) << c.anchor << " " << c.scale;
        EXPECT_FLOAT_EQ(fake.world.m[13], c.ty) << c.anchor << " " << c.scale;
        EXPECT_FLOAT_EQ(fake.world.m[0], c.scale);
        // The world matrix is back after the element.
        zvMatrix after;
        // Each case has a nonzero x translation at the draw, so a zero here shows that the matrix
        // was restored.
        Graphics::GetMatrix(MATRIX_WORLD, after.m);
        EXPECT_EQ(after.m[12], 0.0f);
        e->m_pText = nullptr;
        delete e;
    }
}

// The world starts as something other than identity, so an element that replaced it rather than
// leaving it alone would lose the 33 and the 3.
TEST_F(DrawTest, AnUnmovedTextLeavesTheWorldMatrixAsItWas) {
    FakeText fake;
    InstallFakeText(&fake);
    zvMatrix world;
    world.m[12] = 33;
    world.m[0] = 3;
    Graphics::SetMatrix(MATRIX_WORLD, world.m);
    CLayerTextElement* e = TextElement();
    // The layout hook takes its width as an integer, so the fraction is dropped and 100 arrives.
    e->m_frameWidth = 100.5f;
    DrawLayerTextElement(nullptr, nullptr, e);
    EXPECT_EQ(std::memcmp(fake.world.m, world.m, sizeof world.m), 0);
    EXPECT_EQ(fake.laidOutWidth, 100);
    e->m_pText = nullptr;
    delete e;
    const zvMatrix identity;
    // The world matrix is global and outlives this test, so identity is put back by hand.
    Graphics::SetMatrix(MATRIX_WORLD, identity.m);
}

// Against a frame 100 wide, a block of 101 draws no mask and one of 103 does. The height of 10
// stays well inside 40, so the width alone decides.
TEST_F(DrawTest, WrappedTextClipsToItsFrameOnlyPastTheTolerance) {
    FakeText fake;
    InstallFakeText(&fake);
    for (const float width : {101.0f, 103.0f}) {
        fake.blockW = width;
        fake.blockH = 10;
        m_device->Clear();
        DrawTextItem("x", 0, 0xFFFFFF, 1, 100, 40, 0, true, 0, 0, 0, 0, nullptr, false);
        // Batched vertices reach the recording device only when flushed. The fake text adds none,
        // so whatever is recorded comes from the mask.
        Graphics::Flush();
        const auto draws = m_device->Draws();
        if (width == 101.0f) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        // The mask quad twice: once writing 1 where the frame is, once zeroing it again.
        ASSERT_EQ(draws.size(), 2u);
        for (const DeviceCall* d : draws) {
            EXPECT_EQ(d->prim, PRIM_TRIANGLESTRIP);
            ASSERT_EQ(d->vertices.size(), 4 * 16u);
            float last[2];
            // The fourth 16-byte vertex starts with its x and y. It lies at (101, 41), one unit
            // beyond the 100 by 40 frame each way.
            std::memcpy(last, d->vertices.data() + 3 * 16, sizeof last);
            EXPECT_EQ(last[0], 101.0f);
            EXPECT_EQ(last[1], 41.0f);
            EXPECT_EQ(d->renderStates[eRS_StencilEnable], 1u);
            EXPECT_EQ(d->renderStates[eRS_ColorWriteEnable], 0u);
            EXPECT_EQ(d->renderStates[eRS_StencilRef], 1u);
        }
        EXPECT_EQ(draws[0]->renderStates[eRS_StencilFunc], 5u);
        EXPECT_EQ(draws[0]->renderStates[eRS_StencilPass], 3u);
        EXPECT_EQ(draws[0]->renderStates[eRS_AlphaTestEnable], 1u);
        EXPECT_EQ(draws[1]->renderStates[eRS_StencilFunc], 3u);
        EXPECT_EQ(draws[1]->renderStates[eRS_StencilPass], 2u);
        // Every state the mask touched is back as it was.
        EXPECT_EQ(g_States.GetRenderState(eRS_StencilEnable), 0u);
        EXPECT_EQ(g_States.GetRenderState(eRS_StencilFunc), 8u);
        EXPECT_EQ(g_States.GetRenderState(eRS_StencilPass), 1u);
        EXPECT_EQ(g_States.GetRenderState(eRS_ColorWriteEnable), 15u);
        EXPECT_EQ(g_States.GetRenderState(eRS_AlphaTestEnable), 0u);
        EXPECT_EQ(g_clippingMaskCount, 0);
    }
    // One text draw for each width: the mask surrounds the text but never replaces it.
    EXPECT_EQ(fake.draws, 2);
}

TEST_F(DrawTest, OnlyViewSpaceLayersSwitchTheirView) {
    MakeRoom()->m_enableViews = true;
    CCamera* camera = g_CM.CreateCamera();
    g_CM.SetActiveCamera(camera);
    UpdateCamera(100, 50, 320.5f, 240.75f, 30, camera);
    // Four different numbers, so a port field restored into the wrong place would show.
    GR_D3D_Set_View_Port(5, 6, 7, 8);
    for (const int space : {LAYER_SPACE_ROOM, LAYER_SPACE_GUI}) {
        CLayer* layer = AddLayer(0, space);
        layer->SetView();
        EXPECT_EQ(g_ViewPortX, 5);
        EXPECT_EQ(camera->GetViewX(), 100.0f);
        layer->RestoreView();
        EXPECT_EQ(camera->GetViewAngle(), 30.0f);
    }
    CViewKT* v = m_room->m_Views[0];
    v->xport = 10;
    v->yport = 20;
    v->wport = 300;
    v->hport = 200;
    // The port is scaled per axis: x becomes 10 * 2 = 20 and the width 300 * 2 = 600.
    g_DisplayScaleX = 2;
    g_DisplayScaleY = 1;
    m_currentView = 0;
    CLayer* layer = AddLayer(0, LAYER_SPACE_VIEW);
    layer->SetView();
    // Drawn in the port's own space.
    EXPECT_EQ(g_ViewPortX, 20);
    EXPECT_EQ(g_ViewPortW, 600);
    EXPECT_EQ(camera->GetViewX(), 0.0f);
    EXPECT_EQ(camera->GetViewWidth(), 320.5f);
    layer->RestoreView();
    EXPECT_EQ(g_ViewPortX, 5);
    EXPECT_EQ(g_ViewPortH, 8);
    EXPECT_EQ(camera->GetViewX(), 100.0f);
    // The position returns unchanged, but the size comes back in whole units (320.5 as 320, 240.75
    // as 240) and the angle as 0 instead of 30. The layers above, which switch nothing, keep the
    // 30.
    EXPECT_EQ(camera->GetViewAngle(), 0.0f);
    EXPECT_EQ(camera->GetViewWidth(), 320.0f);
    EXPECT_EQ(camera->GetViewHeight(), 240.0f);
    // The display scale and the active camera are globals, so they are reset for the tests that
    // follow.
    g_DisplayScaleX = g_DisplayScaleY = 1;
    g_CM.SetActiveCamera(nullptr);
}
