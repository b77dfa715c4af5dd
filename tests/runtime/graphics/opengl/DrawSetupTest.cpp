// The drawing set-up on the headless context: view-area extents and camera,
// matrices read back into an area, region and viewport rules, frames, a
// second start-up keeping the white texture, the view frustum, the reset
// after a context loss and the shut-down.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/support/ProfileHooks.h"
#include "runtime/core/support/Timing.h"
#include "runtime/graphics/BufferVertex.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/view/OpenGLView.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/startup/CommandLine.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/RecordingGraphicsDevice.h"

namespace {

// Drives the drawing set-up through global state and checks the globals it leaves, the matrices it
// hands to Graphics and the calls that reach the device. The fixture resets that state and starts
// the texture slot table around each test, so a test can begin from unset view values and call
// GR_D3D_Init itself when it needs the white texture. Cases that watch release order, profiling or
// device traffic put in their own hook or device, and those on profiling and device traffic put
// the previous one back before checking what was noted.
class DrawSetupTest : public GLTest {
protected:
    // A skip raised in the base SetUp only returns from that function, so it has to be tested for
    // here; otherwise the texture table would be started without a context.
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        DrawSetup_ResetForTest();
        GR_Texture_Init();
    }
    // GoogleTest runs TearDown even after a skipped SetUp, hence the check on s_context. The
    // textures end before the base class takes its turn, and g_RenderTargetActive goes back to 1
    // because one test leaves it at -1.
    void TearDown() override {
        if (s_context) {
            GR_Texture_End();
            DrawSetup_ResetForTest();
            g_RenderTargetActive = 1;
        }
        GLTest::TearDown();
    }
    static void ExpectExtents(float l, float t, float r, float b, float tolerance) {
        EXPECT_NEAR(g_roomExtents[0], l, tolerance);
        EXPECT_NEAR(g_roomExtents[1], t, tolerance);
        EXPECT_NEAR(g_roomExtents[2], r, tolerance);
        EXPECT_NEAR(g_roomExtents[3], b, tolerance);
    }
    // Reads one element of the projection as Graphics holds it now. Index 5 is the second diagonal
    // element, the y scale, whose sign tells which way up the picture is.
    static float Projection(int i) {
        float m[16];
        Graphics::GetMatrix(MATRIX_PROJECTION, m);
        return m[i];
    }
};

// An unrotated area is widened by 0.999 on each side, and an angle of 0.0005 still counts as
// unrotated. A rotated area gets its bounding box instead: 100 x 50 at 90 degrees has its centre
// at (50, 25) and half sizes swapped to 25 and 50, giving 25, -25, 75, 75. At 45 degrees a 100
// square reaches 50 * (cos 45 + sin 45) = 70.71 from its centre (60, 70).
TEST_F(DrawSetupTest, ViewAreaExtentsWidenUnrotatedAreasAndBoundRotatedOnes) {
    struct Case {
        float x, y, w, h, a, l, t, r, b;
    };
    const Case cases[] = {
        {0, 0, 640, 480, 0, -0.999f, -0.999f, 640.999f, 480.999f},
        {0, 0, 640, 480, 0.0005f, -0.999f, -0.999f, 640.999f, 480.999f},
        {0, 0, 100, 50, 90, 25, -25, 75, 75},
        {10, 20, 100, 100, 45, 60 - 70.71068f, 70 - 70.71068f, 60 + 70.71068f, 70 + 70.71068f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        GR_D3D_Set_View_Area(c.x, c.y, c.w, c.h, c.a);
        ExpectExtents(c.l, c.t, c.r, c.b, 1e-4f);
        // The widening goes into the extents only; the area keeps the width and angle it was
        // given, even the tiny 0.0005.
        EXPECT_FLOAT_EQ(g_ViewAreaW, c.w);
        EXPECT_FLOAT_EQ(g_ViewAreaA, c.a);
    }
}

TEST_F(DrawSetupTest, TheProjectionFlipsOnTheWindowOnly) {
    GR_D3D_Set_View_Area(0, 0, 640, 480, 0);
    EXPECT_LT(Projection(5), 0.0f);
    EXPECT_TRUE(g_ProjIsOrtho);
    g_RenderTargetActive = -1;
    // The same area is set again so that the projection read next was built under the new
    // g_RenderTargetActive. Only the sign of the y scale should differ.
    GR_D3D_Set_View_Area(0, 0, 640, 480, 0);
    EXPECT_GT(Projection(5), 0.0f);
}

TEST_F(DrawSetupTest, MatricesGiveBackTheAreaTheyShow) {
    // Perspective without a room: the unit area.
    zvMatrix view, proj;
    zvMatrix::PerspectiveLH(&proj, 640, 480, 1, 32000);
    UpdateViewExtents(view.m, proj.m, nullptr, nullptr);
    EXPECT_FLOAT_EQ(g_ViewAreaW, 1.0f);
    EXPECT_FLOAT_EQ(g_ViewAreaH, 1.0f);
    EXPECT_FLOAT_EQ(g_ViewAreaA, 0.0f);
    ExpectExtents(-0.999f, -0.999f, 1.999f, 1.999f, 1e-6f);

    struct Case {
        float angle, expected;
    };
    // The angle comes back in the range from 0 up to but not including 360, so -30 is expected as
    // 330.
    for (const Case c : {Case{0, 0}, Case{30, 30}, Case{-30, 330}}) {
        SCOPED_TRACE(c.angle);
        const float x = 30, y = 40, w = 200, h = 100, cx = x + w / 2, cy = y + h / 2;
        const float r = c.angle * 0.017453292f;
        // The camera looks at the centre of the area, here (130, 90), and its roll is carried by
        // the up vector: (0, 1, 0) for 0 degrees, about (0.5, 0.87, 0) for 30. Taking half the 200
        // x 100 orthographic size from the centre gives back the corner (30, 40).
        zvMatrix::LookAtLH(&view, {cx, cy, -16000}, {cx, cy, 0}, {std::sin(r), std::cos(r), 0});
        zvMatrix::OrthoLH(&proj, w, h, 1, 32000);
        UpdateViewExtents(view.m, proj.m, nullptr, nullptr);
        EXPECT_NEAR(g_ViewAreaX, x, 1e-2);
        EXPECT_NEAR(g_ViewAreaY, y, 1e-2);
        EXPECT_NEAR(g_ViewAreaW, w, 1e-2);
        EXPECT_NEAR(g_ViewAreaH, h, 1e-2);
        EXPECT_NEAR(g_ViewAreaA, c.expected, 1e-2);
        EXPECT_GE(g_ViewAreaA, 0.0f);
        EXPECT_LT(g_ViewAreaA, 360.0f);
    }
}

// While g_GraphicsInitialised is 0 a view port request is not stored and the fields read -1. A
// region larger than the display is cut to the display size, and a new region resets both view
// port and view area.
TEST_F(DrawSetupTest, ViewPortAndRegionRules) {
    g_GraphicsInitialised = 0;
    GR_D3D_Set_View_Port(1, 2, 3, 4);
    EXPECT_EQ(g_ViewPortX, -1);
    EXPECT_EQ(g_ViewPortH, -1);
    g_GraphicsInitialised = 1;
    GR_D3D_Set_View_Port(1, 2, 3, 4);
    EXPECT_EQ(g_ViewPortW, 3);

    GR_D3D_Set_Region(100000, 100000);
    int w = 0, h = 0;
    GR_D3D_Get_Region(&w, &h);
    EXPECT_EQ(w, Graphics_DisplayWidth());
    EXPECT_EQ(h, Graphics_DisplayHeight());
    GR_D3D_Set_Region(320, 200);
    EXPECT_EQ(g_ViewPortW, 320);
    EXPECT_FLOAT_EQ(g_ViewAreaW, 320.0f);
    // A view area unlike the region makes a reset visible: had the repeated 320 x 200 been applied
    // again, the width would be 320 and not 50.
    GR_D3D_Set_View_Area(5, 5, 50, 50, 0);
    GR_D3D_Set_Region(320, 200);  // the current region: nothing changes
    EXPECT_FLOAT_EQ(g_ViewAreaX, 5.0f);
    EXPECT_FLOAT_EQ(g_ViewAreaW, 50.0f);
}

TEST_F(DrawSetupTest, FinishingWithoutAFlipRecordsTheTimeOnly) {
    // A marker value that stays in place unless the flip timing is written.
    GraphicsPerf::ms_TimingOverflow = 12345;
    const int64_t before = Timing_Time();
    GR_D3D_Start_Frame();
    GR_D3D_Finish_Frame(false);
    EXPECT_GE(g_preFlipTime, before);
    EXPECT_FALSE(g_fFlip);
    EXPECT_EQ(GraphicsPerf::ms_TimingOverflow, 12345);
    // With the flip the frame is shown and the flip timed.
    GR_D3D_Start_Frame();
    GR_D3D_Finish_Frame(true);
    EXPECT_TRUE(g_fFlip);
    EXPECT_NE(GraphicsPerf::ms_TimingOverflow, 12345);
    EXPECT_GE(GraphicsPerf::ms_TimingOverflow, 0);
}

TEST_F(DrawSetupTest, TheFrameBracketIsTimedOnlyOnceTheWindowIsOpen) {
    // The hooks are lambdas without captures, so what they note lives in statics; these outlast
    // the test and are cleared first in case it is repeated in the same process.
    static std::vector<int> s_pushes;
    static int s_pops;
    s_pushes.clear();
    s_pops = 0;
    const ProfileHooks saved = g_ProfileHooks;
    const bool wasProfiling = g_bProfile;
    ProfileHooks hooks;
    hooks.push = [](int kind, int id) {
        // Packs kind and id into one number so that a single vector comparison checks both, and
        // their order too.
        s_pushes.push_back(kind * 100 + id);
        return true;
    };
    hooks.pop = [] { ++s_pops; };
    Profile_SetHooks(hooks);
    g_bProfile = true;
    g_GraphicsInitialised = 0;
    GR_D3D_Start_Frame();
    GR_D3D_Finish_Frame(false);
    EXPECT_TRUE(s_pushes.empty());
    g_GraphicsInitialised = 1;
    GR_D3D_Start_Frame();
    GR_D3D_Finish_Frame(false);
    // The profiling globals are restored before the checks, so the later tests do not run with
    // these hooks.
    g_bProfile = wasProfiling;
    Profile_SetHooks(saved);
    // The end of the scene flushes the batch, timed inside the end of the frame.
    const std::vector<int> engineTags = {kProfileEngine * 100 + ePRF_StartFrame, kProfileEngine * 100 + ePRF_EndFrame,
                                         kProfileEngine * 100 + ePRF_GraphicsFlush};
    EXPECT_EQ(s_pushes, engineTags);
    // One pop for each of the three pushes: the brackets are balanced, the nested flush included.
    EXPECT_EQ(s_pops, 3);
}

TEST_F(DrawSetupTest, StartUpMakesTheWhiteTextureOnceAndShowsTheWholeDevice) {
    ASSERT_TRUE(GR_D3D_Init(nullptr, kWidth, kHeight, 0));
    const int white = g_SolidWhiteTexture;
    ASSERT_GE(white, 0);
    ASSERT_EQ(g_SolidWhiteTexturePtr, GR_Texture_Get(white));
    EXPECT_EQ(g_ViewPortW, g_DeviceWidth);
    EXPECT_FLOAT_EQ(g_ViewAreaH, float(g_DeviceHeight));
    // A texture made between the two start-ups shows that the second one leaves the slot table
    // alone: it must still be found afterwards, and the white texture must keep its slot.
    const int other = GR_Texture_Create_Empty(4, 4, false, false, 6);
    ASSERT_TRUE(GR_D3D_Init(nullptr, kWidth, kHeight, 0));
    EXPECT_EQ(g_SolidWhiteTexture, white);
    EXPECT_EQ(g_SolidWhiteTexturePtr, GR_Texture_Get(white));
    EXPECT_NE(GR_Texture_Get(other), nullptr);
    EXPECT_EQ(GR_Texture_Get(white)->textureWidth, 1);
}

// Signed distance of a point from a frustum plane (planes have unit normals).
float Distance(const zvFrustum& f, int plane, float x, float y, float z) {
    // Plane equation a*x + b*y + c*z + d. The result is positive on the inner side, so a point
    // within the view is positive for all six planes.
    const float* p = f.planes[plane];
    return p[0] * x + p[1] * y + p[2] * z + p[3];
}

TEST_F(DrawSetupTest, TheFrustumBoundsTheViewAreaInRoomUnits) {
    // Indices into zvFrustum::planes; their order must match the order in which the planes are
    // stored.
    enum { kLeft, kRight, kTop, kBottom, kNear, kFar };
    GR_D3D_Set_View_Area(0, 0, 640, 480, 0);
    const zvFrustum& f = Graphics::GetViewFrustum();
    for (int plane = 0; plane < 6; ++plane) EXPECT_GT(Distance(f, plane, 320, 240, 0), 0.0f) << plane;
    // On the window room y grows down the screen: the top plane is at y 0.
    struct Case {
        float x, y;
        int plane;
        float distance;
    };
    // With the area 640 x 480, x = 650 lies 10 beyond the right plane and gives -10, while y = 470
    // lies 10 inside the bottom plane and gives 10.
    for (const Case c : {Case{-10, 240, kLeft, -10}, Case{650, 240, kRight, -10}, Case{320, -10, kTop, -10},
                         Case{320, 490, kBottom, -10}, Case{5, 240, kLeft, 5}, Case{320, 470, kBottom, 10}}) {
        SCOPED_TRACE(c.plane);
        EXPECT_NEAR(Distance(f, c.plane, c.x, c.y, 0), c.distance, 1e-2);
    }
    // The camera sits at z -16000 looking down +z, near 1 and far 32000 away.
    EXPECT_LT(Distance(f, kNear, 320, 240, -15999.5f), 0.0f);
    // The far plane is at -16000 + 32000 = 16000, so 15990 is inside and 16010 outside.
    EXPECT_GT(Distance(f, kFar, 320, 240, 15990.0f), 0.0f);
    EXPECT_LT(Distance(f, kFar, 320, 240, 16010.0f), 0.0f);

    // Unchanged matrices: the planes are not computed again.
    Graphics::m_ViewFrustum.planes[0][3] = 1234.0f;
    // The marker written into the stored plane survives the call, which a fresh computation would
    // have overwritten.
    EXPECT_EQ(Graphics::GetViewFrustum().planes[0][3], 1234.0f);
    // A new view area moves them.
    GR_D3D_Set_View_Area(100, 0, 640, 480, 0);
    // The left plane has moved to x = 100, so x = 90 is now 10 outside it.
    EXPECT_NEAR(Distance(Graphics::GetViewFrustum(), kLeft, 90, 240, 0), -10, 1e-2);
}

TEST_F(DrawSetupTest, AResetFreesTheSurfacesAndSendsEveryStateAgain) {
    static std::string s_order;
    s_order.clear();
    DrawSetup_SetSurfaceRelease([] { s_order += "surfaces "; });
    RecordingGraphicsDevice recorder;
    // Graphics_SetDevice hands back the device it replaces. The recorder is a local, so the real
    // device must be in place again before the test ends and the fixture uses it.
    GraphicsDevice* gl = Graphics_SetDevice(&recorder);
    EXPECT_TRUE(GR_D3D_Reset());
    Graphics_SetDevice(gl);
    EXPECT_EQ(s_order, "surfaces ");
    EXPECT_NE(Output().find("Calling GraphicsResetM"), std::string::npos);
    // Every render state reaches the new context, not only the changed ones.
    EXPECT_GE(recorder.Of(DeviceCall::kRenderState).size(), size_t(kRenderStateCount) - 3);
    EXPECT_FALSE(recorder.Of(DeviceCall::kSamplerState).empty());
    // The partial reset touches nothing of the sort.
    recorder.Clear();
    Graphics_SetDevice(&recorder);
    GR_D3D_PartialReset();
    Graphics_SetDevice(gl);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(DrawSetupTest, ShutDownReleasesTheWhiteTextureSurfacesAndFrozenBuffersInOrder) {
    // The surfaces go after the white texture and before the frozen buffers'
    // device copies: each release notes what is still there.
    static std::string s_order;
    static int s_buffer;
    s_order.clear();
    s_buffer = AllocBufferVertex(64);
    ASSERT_GE(s_buffer, 0);
    // Gives the buffer a device copy for the shut-down to release; GR_D3D_End must leave this
    // pointer null.
    GetBufferVertex(s_buffer)->m_pGPUCopy = new VertexBuffer();
    DrawSetup_SetSurfaceRelease([] {
        // Runs in the middle of GR_D3D_End, so the text records what was gone and what was left at
        // that moment.
        s_order += g_SolidWhiteTexture == -1 ? "white gone, " : "white kept, ";
        s_order += GetBufferVertex(s_buffer)->m_pGPUCopy ? "copy kept" : "copy gone";
    });
    ASSERT_TRUE(GR_D3D_Init(nullptr, kWidth, kHeight, 0));
    // The index is kept because the shut-down sets the global to -1, and the old slot is looked up
    // afterwards.
    const int white = g_SolidWhiteTexture;
    ASSERT_GE(white, 0);
    GR_D3D_End();
    EXPECT_EQ(s_order, "white gone, copy kept");
    EXPECT_EQ(GetBufferVertex(s_buffer)->m_pGPUCopy, nullptr);
    FreeBufferVertex(s_buffer);
    EXPECT_EQ(g_SolidWhiteTexture, -1);
    EXPECT_EQ(g_SolidWhiteTexturePtr, nullptr);
    EXPECT_EQ(GR_Texture_Get_NoLoad(white), nullptr);
    EXPECT_TRUE(GR_D3D_Refresh());
}

// Ending the slot table also clears the white texture's index and pointer, so the next start-up
// does not take them for a live texture. The new slot may have the same number as the old one, so
// the test checks its contents rather than a changed index.
TEST_F(DrawSetupTest, AStartUpAfterTheSlotTableEndedMakesANewWhiteTexture) {
    ASSERT_TRUE(GR_D3D_Init(nullptr, kWidth, kHeight, 0));
    GR_Texture_End();
    EXPECT_EQ(g_SolidWhiteTexture, -1);
    EXPECT_EQ(g_SolidWhiteTexturePtr, nullptr);
    ASSERT_TRUE(GR_D3D_Init(nullptr, kWidth, kHeight, 0));
    ASSERT_GE(g_SolidWhiteTexture, 0);
    EXPECT_EQ(GR_Texture_Get(g_SolidWhiteTexture), g_SolidWhiteTexturePtr);
    EXPECT_NE(g_SolidWhiteTexturePtr->pTexture, nullptr);
}

}  // namespace
