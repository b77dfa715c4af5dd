// The OpenGL device on the headless context: opening, the scene bracket, the
// viewport and scissor, states read back from OpenGL, clearing, culling, and
// a whole frame written as PNG.
#include <bit>
#include <filesystem>
#include <iostream>

#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/view/OpenGLView.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/window/GLContext.h"
#include "runtime/platform/window/WindowSize.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

// Three floats and a packed colour make 16 bytes, the vertex size these tests pass to AllocVerts,
// Init and DrawArrayFromVB; a new field would put those numbers out of step.
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};

// Red sits in the lowest byte and alpha in the highest: 0xFF0000FF is opaque red, 0xFFFF0000
// opaque blue.
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000, kBlack = 0xFF000000;

// A triangle of the batch in room coordinates, drawn at once.
void DrawTriangle(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t colour) {
    // A failed ASSERT here leaves this helper alone, not the calling test, which goes on to its
    // own checks.
    auto* v = static_cast<ColourVertex*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 3));
    ASSERT_NE(v, nullptr);
    v[0] = {x0, y0, 0, colour};
    v[1] = {x1, y1, 0, colour};
    v[2] = {x2, y2, 0, colour};
    // Flushing here draws the triangle under the state in force now; left in the batch, it could
    // pick up a target, matrix or culling change made by the caller afterwards.
    Graphics::Flush();
}

}  // namespace

TEST_F(GLTest, OpeningPreparesTheContextAndProbesTheDriver) {
    // These values are there before the test calls anything itself, so the fixture must already
    // have opened the device at kWidth by kHeight.
    EXPECT_EQ(g_GraphicsInitialised, 1);
    EXPECT_EQ(g_pGraphicsDevice, GetOpenGLDevice());
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(Integer(GL_PACK_ALIGNMENT), 1);
    EXPECT_EQ(Integer(GL_UNPACK_ALIGNMENT), 1);
    EXPECT_GE(g_GLVersionMajor, 2);
    EXPECT_GT(MAX_TEXTURE_SIZE, 0);
    ASSERT_NE(g_GLSLVersionString, nullptr);
    EXPECT_EQ(g_DeviceWidth, kWidth);
    EXPECT_EQ(g_CurrFBOHeight, kHeight);
    // The single extension string belongs to legacy and compatibility contexts; a core profile
    // rejects this enumerant. The expected flag is worked out from the same string the driver
    // gives, so the test holds with or without the extension.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    EXPECT_EQ(g_SupportAniso, HasExtension(extensions, "GL_EXT_texture_filter_anisotropic") ? 1 : 0);
    if (g_SupportAniso) {
        EXPECT_GT(g_MaxAniso, 1);
    }

    // Bits 3 and 4 of the flags; a second opening reprobes and prints what it found.
    ASSERT_TRUE(Graphics::OpenWindow(nullptr, kWidth, kHeight, 0x18));
    // 0x18 is 8 + 16, so both options must come out as 1 after this second opening.
    EXPECT_EQ(g_InterpolatePixels, 1);
    EXPECT_EQ(g_KeepAspectRatio, 1);
    EXPECT_NE(Output().find("OpenGL: version string "), std::string::npos) << Output();
    EXPECT_EQ(Output().find("OpenGL Error"), std::string::npos) << Output();
}

TEST_F(GLTest, OpenGLErrorsArePrintedAndDrawingGoesOn) {
    GLErrorCheck("quiet");
    GLError("quiet");
    // With no error pending both functions print nothing, which lets the exact comparison further
    // down hold just the two provoked lines.
    EXPECT_EQ(Output(), "");
    glEnable(0xFFFF);  // an invalid enumerant
    // 0xFFFF is no capability, so OpenGL records GL_INVALID_ENUM, 0x0500. Reading the error clears
    // it, which is why the bad call is repeated before GLError gets its turn.
    GLErrorCheck("GLError  #3");
    glEnable(0xFFFF);
    GLError("label");
    EXPECT_EQ(Output(), "OpenGL Error Check: GLError  #3: 0x0500\nOpenGL Error: label  -  0x0500\n");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "each check takes the error it reports";
}

TEST_F(GLTest, GraphicsInformationEntries) {
    CDS_Map map;
    AddGraphicsInfo(&map);
    const char* keys[] = {
        "GL_VERSION",         "GL_VENDOR", "GL_RENDERER", "GL_EXTENSIONS", "GL_SHADING_LANGUAGE_VERSION",
        "GL_MAX_TEXTURE_SIZE"};
    // The exact size together with the six lookups below proves that the map holds these keys and
    // no others.
    ASSERT_EQ(map.Size(), 6);
    for (const char* key : keys) ASSERT_NE(map.Find(key), nullptr) << key;
    EXPECT_STREQ(RValueStringText(map.Find("GL_VERSION")), reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    EXPECT_STREQ(RValueStringText(map.Find("GL_SHADING_LANGUAGE_VERSION")), g_GLSLVersionString);
    // The texture size is stored as a real number, while the entries compared above are strings.
    EXPECT_EQ(REAL_RValue(map.Find("GL_MAX_TEXTURE_SIZE")), double(MAX_TEXTURE_SIZE));
    // A null map has to be accepted; getting past this call is the whole check.
    AddGraphicsInfo(nullptr);
}

// OpenGL counts y from the bottom. With g_RenderTargetActive at 1 the device passes kHeight - y -
// h, with -1 it passes y unchanged. The height here is 768: y 20 and h 50 give 768 - 20 - 50 = 698
// on the window and 20 on a surface.
TEST_F(GLTest, TheViewportIsFlippedOnTheWindowOnly) {
    struct Case {
        int sign, x, y, w, h, glY;
    };
    const Case cases[] = {
        {1, 0, 0, 640, 480, 288},
        {-1, 0, 0, 640, 480, 0},
        {1, 10, 20, 100, 50, 698},
        {-1, 10, 20, 100, 50, 20},
    };
    for (const Case& c : cases) {
        g_RenderTargetActive = c.sign;
        // The scissor test is switched off first so that finding it on afterwards proves
        // SetViewPort enables it.
        glDisable(GL_SCISSOR_TEST);
        Graphics::SetViewPort(c.x, c.y, c.w, c.h);
        EXPECT_EQ(Integers(GL_VIEWPORT, 4), (std::vector<GLint>{c.x, c.glY, c.w, c.h})) << c.sign << " " << c.y;
        EXPECT_EQ(Integers(GL_SCISSOR_BOX, 4), (std::vector<GLint>{c.x, c.glY, c.w, c.h}));
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        // The remembered viewport and scissor keep the caller's y, not the flipped one, so code
        // that reads them back must not flip them a second time.
        EXPECT_EQ(old_view_port_y, c.y);
        EXPECT_EQ(g_scissorRect.y, c.y);
    }
    g_RenderTargetActive = 1;
    Graphics::SetViewPort(0, 0, 640, 480);
    Graphics::ScissorRect(5, 10, 20, 30);
    // The scissor is flipped by its own height: 768 - 10 - 30 = 728. The viewport set before it
    // stays as it was, both in OpenGL and in the remembered width.
    EXPECT_EQ(Integers(GL_SCISSOR_BOX, 4), (std::vector<GLint>{5, 728, 20, 30}));
    EXPECT_EQ(Integers(GL_VIEWPORT, 4), (std::vector<GLint>{0, 288, 640, 480})) << "the viewport stays";
    EXPECT_EQ(old_view_port_w, 640);
}

TEST_F(GLTest, TheSceneBracketCountsOnceAndHandsTheFrameOver) {
    Graphics::SceneBegin();
    Graphics::SceneBegin();
    // The second SceneBegin finds the bracket open and changes neither number: one scene counted,
    // one bracket open.
    EXPECT_EQ(g_SceneBegin, 1);
    EXPECT_EQ(begin_end, 1);

    // The scene's end draws what is batched and drops the batch.
    auto* v = static_cast<ColourVertex*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 3));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(g_CurrentVertexCount, 3);
    Graphics::SceneEnd();
    EXPECT_EQ(begin_end, 0);
    // A primitive type of -1 stands for no open batch, so vertices allocated next cannot be joined
    // to the ones just drawn.
    EXPECT_EQ(g_LastPrimType, -1);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_TRUE(Graphics::Flip());
    EXPECT_TRUE(g_fFlip);

    Graphics::SceneBegin();
    // g_SceneBegin counts scenes opened, not calls: three successful-looking calls so far, of
    // which the nested one did not count.
    EXPECT_EQ(g_SceneBegin, 2);
    EXPECT_FALSE(g_fFlip) << "a new scene starts unflipped";
    Graphics::SceneEnd();
    // Ending a scene that is already closed must leave begin_end at 0 and not take it to -1, or
    // the next SceneBegin would start from a wrong depth.
    Graphics::SceneEnd();
    EXPECT_EQ(begin_end, 0);

    // Clearing the flag stands in for a window that is not open; SceneBegin then returns without
    // counting, so the number stays at 2.
    g_GraphicsInitialised = 0;
    Graphics::SceneBegin();
    EXPECT_EQ(g_SceneBegin, 2) << "nothing before the window opens";
}

TEST_F(GLTest, RenderStatesReachOpenGL) {
    struct Case {
        int state;
        uint32_t value;
        GLenum query;
        GLint expected;
    };
    // Depth and stencil comparisons share one numbering: 2 is less, 3 equal, 6 not equal, 7
    // greater or equal. Values outside the tables still give something defined: comparison 99
    // becomes GL_ALWAYS and stencil operation 40 becomes GL_KEEP.
    const Case cases[] = {
        {eRS_ZWriteEnable, 0, GL_DEPTH_WRITEMASK, GL_FALSE},
        {eRS_ZWriteEnable, 1, GL_DEPTH_WRITEMASK, GL_TRUE},
        {eRS_ZFunc, 2, GL_DEPTH_FUNC, GL_LESS},
        {eRS_ZFunc, 7, GL_DEPTH_FUNC, GL_GEQUAL},
        {eRS_ZFunc, 99, GL_DEPTH_FUNC, GL_ALWAYS},
        {eRS_StencilFunc, 3, GL_STENCIL_FUNC, GL_EQUAL},
        {eRS_StencilFunc, 6, GL_STENCIL_FUNC, GL_NOTEQUAL},
        {eRS_StencilRef, 7, GL_STENCIL_REF, 7},
        {eRS_StencilMask, 0x0F, GL_STENCIL_VALUE_MASK, 0x0F},
        {eRS_StencilFail, 2, GL_STENCIL_FAIL, GL_ZERO},
        {eRS_StencilZFail, 4, GL_STENCIL_PASS_DEPTH_FAIL, GL_INCR},
        {eRS_StencilPass, 6, GL_STENCIL_PASS_DEPTH_PASS, GL_INVERT},
        {eRS_StencilPass, 8, GL_STENCIL_PASS_DEPTH_PASS, GL_DECR},
        {eRS_StencilPass, 40, GL_STENCIL_PASS_DEPTH_PASS, GL_KEEP},
        {eRS_StencilWriteMask, 3, GL_STENCIL_WRITEMASK, 3},
    };
    for (const Case& c : cases) {
        // Graphics::SetRenderState reaches OpenGL at once, so the query can follow directly.
        // States set through g_States are followed by a Flush where a test reads OpenGL.
        Graphics::SetRenderState(c.state, c.value);
        EXPECT_EQ(Integer(c.query), c.expected) << "state " << c.state << " = " << c.value;
    }
    struct Switch {
        int state;
        GLenum capability;
    };
    // Any non-zero value turns a switch on. The 5 comes after a 0, so it has to enable the
    // capability itself and cannot pass on what the 1 left behind.
    for (const Switch& s : {Switch{eRS_ZEnable, GL_DEPTH_TEST}, Switch{eRS_AlphaBlendEnable, GL_BLEND},
                            Switch{eRS_StencilEnable, GL_STENCIL_TEST}})
        for (uint32_t on : {1u, 0u, 5u}) {
            Graphics::SetRenderState(s.state, on);
            EXPECT_EQ(glIsEnabled(s.capability), on != 0) << "state " << s.state << " = " << on;
        }
    // The mask has one bit per channel from red upwards: 5 is binary 0101, so red and blue are
    // written, green and alpha are not.
    Graphics::SetRenderState(eRS_ColorWriteEnable, 5);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && !mask[1] && mask[2] && !mask[3]);
    EXPECT_EQ(g_ColourWriteEnable, 5);

    // The copies the built-in shaders read.
    Graphics::SetRenderState(eRS_AlphaTestEnable, 3);
    Graphics::SetRenderState(eRS_AlphaRef, 77);
    Graphics::SetRenderState(eRS_FogColor, 0x00FF8000);
    // State values are 32-bit integers, so fog distances travel as the float's bit pattern. A
    // plain conversion would turn 2.5 into the integer 2, which read back as float bits is almost
    // zero.
    Graphics::SetRenderState(eRS_FogStart, std::bit_cast<uint32_t>(2.5f));
    Graphics::SetRenderState(eRS_FogEnd, std::bit_cast<uint32_t>(40.0f));
    Graphics::SetRenderState(eRS_Lighting, 1);
    // The 3 passed in is stored as 1: the copy is a flag, not the raw value. The alpha reference
    // beside it keeps its number.
    EXPECT_EQ(g_AlphaTestEnable, 1);
    EXPECT_EQ(g_AlphaRef, 77);
    // 0x00FF8000 splits from the low byte up into red 0, green 128 and blue 255, each divided by
    // 255. Alpha comes out as 1 although the top byte is 0.
    EXPECT_FLOAT_EQ(g_FogCol[0], 0.0f);
    EXPECT_FLOAT_EQ(g_FogCol[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(g_FogCol[2], 1.0f);
    EXPECT_FLOAT_EQ(g_FogCol[3], 1.0f);
    EXPECT_EQ(g_FogStart, 2.5f);
    EXPECT_EQ(g_FogEnd, 40.0f);
    EXPECT_EQ(g_LightingEnable, 1);
    EXPECT_EQ(Output().find("OpenGL Error"), std::string::npos) << Output();
}

TEST_F(GLTest, BlendFactorsComeFromTheColourAndAlphaStates) {
    // Colour and alpha factors are four separate states but end in one OpenGL blend function, so
    // setting one of them must keep the other three.
    Graphics::SetRenderState(eRS_SrcBlend, 5);
    Graphics::SetRenderState(eRS_DestBlend, 6);
    Graphics::SetRenderState(eRS_SrcBlendAlpha, 5);
    Graphics::SetRenderState(eRS_DestBlendAlpha, 6);
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);

    // Colour factors name colours where the alpha factors name alphas.
    Graphics::SetRenderState(eRS_SrcBlend, 3);
    Graphics::SetRenderState(eRS_DestBlend, 10);
    // The same numbers, 3 and 10, are given to both halves: 3 reads as source colour for RGB and
    // as source alpha for the alpha channel.
    Graphics::SetRenderState(eRS_SrcBlendAlpha, 3);
    Graphics::SetRenderState(eRS_DestBlendAlpha, 10);
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_COLOR);
    EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_DST_COLOR);
    EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_DST_ALPHA);

    // Both 0 and 12 end as GL_ZERO. The factors before were not zero, so the calls must really
    // replace them and not be ignored.
    Graphics::SetRenderState(eRS_SrcBlend, 0);
    Graphics::SetRenderState(eRS_DestBlend, 12);
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_ZERO);
    EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ZERO);
}

TEST_F(GLTest, BlendEquations) {
    // 0 to 4 name the five equations; 5, 8 and 0xFFFFFFFF fall back to addition. The last one is
    // -1 when read as signed, which catches a range check that looks at the upper end alone.
    const std::pair<uint32_t, GLint> cases[] = {{0, GL_FUNC_ADD},      {1, GL_FUNC_REVERSE_SUBTRACT},
                                                {2, GL_FUNC_SUBTRACT}, {3, GL_MIN},
                                                {4, GL_MAX},           {5, GL_FUNC_ADD},
                                                {8, GL_FUNC_ADD},      {0xFFFFFFFFu, GL_FUNC_ADD}};
    for (const auto& [value, equation] : cases) {
        Graphics::SetRenderState(eRS_BlendOp, value);
        // Alpha is held at 2, subtraction, while the colour equation varies, so a mix-up of the
        // two shows in every row but the one where value is 2 as well.
        Graphics::SetRenderState(eRS_BlendOpAlpha, 2);
        EXPECT_EQ(Integer(GL_BLEND_EQUATION_RGB), equation) << value;
        EXPECT_EQ(Integer(GL_BLEND_EQUATION_ALPHA), GL_FUNC_SUBTRACT) << value;
        Graphics::SetRenderState(eRS_BlendOpAlpha, value);
        EXPECT_EQ(Integer(GL_BLEND_EQUATION_ALPHA), equation) << value;
    }
}

TEST_F(GLTest, ClearingDepthMapsMinusOneToOneOntoZeroToOne) {
    // The depth given becomes (depth + 1) / 2: -1 gives 0, 0 gives 0.5 and 1 gives 1.
    const std::pair<float, double> cases[] = {{-1.0f, 0.0}, {1.0f, 1.0}, {0.0f, 0.5}};
    for (const auto& [depth, expected] : cases) {
        Graphics::Clear(0, depth, 0, CLEAR_ZBUFFER);
        // The start value of -1 lies outside the range OpenGL can return, so a query that wrote
        // nothing would fail the comparison.
        GLdouble value = -1;
        glGetDoublev(GL_DEPTH_CLEAR_VALUE, &value);
        EXPECT_DOUBLE_EQ(value, expected) << depth;
    }
    // g_col counts the clears carried out: three from the loop, and the call with no flags below
    // adds none.
    EXPECT_EQ(g_col, 3);
    Graphics::Clear(kRed, 0, 0, 0);
    EXPECT_EQ(g_col, 3) << "no flags, no clear";
}

TEST_F(GLTest, AFullWindowViewportClearsPastTheScissorAnOffsetOneOnlyItself) {
    Graphics::Clear(kBlack, 1, 0, CLEAR_TARGET);
    Graphics::ScissorRect(100, 100, 50, 50);
    // glClear ignores the viewport but obeys the scissor, so reaching the window's corners means
    // the device switches the scissor test off for the clear and on again after it.
    Graphics::Clear(kRed, 1, 0, CLEAR_TARGET);
    std::vector<uint8_t> pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 0, 0), kRed);
    EXPECT_EQ(PixelAt(pixels, kWidth - 1, kHeight - 1), kRed);
    EXPECT_EQ(g_LastColour, kRed);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << "the scissor test comes back on";

    // SetViewPort moves the scissor along, and that is what bounds the next clear: columns 200 to
    // 499 and rows 100 to 299. The probes sit on the last pixel inside and just outside the left,
    // top and bottom edges.
    Graphics::SetViewPort(200, 100, 300, 200);
    Graphics::Clear(kGreen, 1, 0, CLEAR_TARGET);
    pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 250, 150), kGreen);
    EXPECT_EQ(PixelAt(pixels, 499, 299), kGreen);
    EXPECT_EQ(PixelAt(pixels, 199, 150), kRed);
    EXPECT_EQ(PixelAt(pixels, 250, 99), kRed);
    EXPECT_EQ(PixelAt(pixels, 250, 300), kRed);
}

TEST_F(GLTest, AClearIsABlockOfTheOverlaysTimingBarsInsideAFrameItTimes) {
    GraphicsPerf::ResetForTest();
    Graphics::Clear(kBlue, 1.0f, 0, CLEAR_TARGET);
    EXPECT_FALSE(GraphicsPerf::FrameBegun()) << "a clear outside a timed frame opens none";
    GraphicsPerf::BeginFrame();
    Graphics::Clear(kBlue, 1.0f, 0, CLEAR_TARGET);
    // BeginFrame accounts for block 0 and the clear for block 1. A depth of 1 afterwards means the
    // frame's block is still open while the clear's own has been closed.
    ASSERT_EQ(GraphicsPerf::BlockCount(), 2);
    EXPECT_STREQ(GraphicsPerf::Block(1).label, "Clear");
    EXPECT_EQ(GraphicsPerf::Block(1).colour, 0xFF808080u);
    EXPECT_EQ(GraphicsPerf::Depth(), 1) << "closed again";
    // The timing data is global, so the open frame is dropped here to keep it out of later tests.
    GraphicsPerf::ResetForTest();
}

TEST_F(GLTest, TheManualClearDrawsTheColourAndDepthAndPutsEverythingBack) {
    GR_3D_Projection_Ortho(0, 0, kWidth, kHeight, 0);
    float projection[16];
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    // A cull mode other than off is set on purpose: the manual clear draws geometry and has to get
    // past culling, blending and the projection, then restore them. The Flush makes the state
    // current before the clear saves it.
    g_States.SetRenderState(eRS_CullMode, 2);
    Graphics::Flush();
    g_UseManualClear = true;
    Graphics::SetViewPort(0, 0, 512, 384);

    Graphics::Clear(kBlue, 0.0f, 0, CLEAR_TARGET | CLEAR_ZBUFFER);
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 10, 10), kBlue);
    EXPECT_EQ(PixelAt(pixels, 511, 383), kBlue);
    GLfloat depth = -1;
    // glReadPixels counts rows from the bottom, so row 10 from the top is kHeight - 1 - 10, that
    // is 757. The clear depth 0 should be stored as 0.5, as with an ordinary clear.
    glReadPixels(10, kHeight - 1 - 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.5f, 1e-4f);

    float after[16];
    Graphics::GetMatrix(MATRIX_PROJECTION, after);
    // The floats are compared exactly because the matrix should be the saved one put back, not one
    // worked out anew.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], projection[i]) << i;
    EXPECT_EQ(g_States.GetRenderState(eRS_CullMode), 2u);
    EXPECT_EQ(g_States.GetRenderState(eRS_AlphaBlendEnable), 1u);
    // A stack depth of 0 shows that what the clear pushed was popped again; a leftover entry would
    // upset the next save and restore.
    EXPECT_EQ(g_States.StackDepth(), 0);
    EXPECT_EQ(g_col, 1);
}

TEST_F(GLTest, CullingFollowsTheTargetSoTheSameTrianglesShow) {
    // Mode 2 culls what runs counter-clockwise in the finished image: the
    // triangle (0,0) (100,0) (0,100) runs clockwise on a screen whose y points down.
    for (int sign : {1, -1}) {
        // Only the flag changes; the drawing still lands in the window's framebuffer. That is
        // enough to make the device treat it as a surface and draw upside down.
        g_RenderTargetActive = sign;
        Graphics::SetViewPort(0, 0, kWidth, kHeight);
        // The projection comes after the flag because it takes its direction, and with it the
        // front-face winding, from the target active at that moment.
        GR_3D_Projection_Ortho(0, 0, kWidth, kHeight, 0);
        g_States.SetRenderState(eRS_CullMode, 2);
        Graphics::Clear(kBlack, 1, 0, CLEAR_TARGET);
        DrawTriangle(0, 0, 100, 0, 0, 100, kGreen);
        // This one goes down first and then up to the right, counter-clockwise on screen, so mode
        // 2 must drop it and leave black at (220,20).
        DrawTriangle(200, 0, 200, 100, 300, 0, kRed);
        // A surface is stored upside down and shown flipped back.
        const std::vector<uint8_t> pixels = Pixels();
        // For a surface the row is mirrored before reading: y 20 is looked up at 768 - 1 - 20 =
        // 747.
        const auto shown = [&](int x, int y) { return PixelAt(pixels, x, sign == 1 ? y : kHeight - 1 - y); };
        EXPECT_EQ(shown(20, 20), kGreen) << "sign " << sign;
        EXPECT_EQ(shown(220, 20), kBlack) << "sign " << sign;
    }
    // Setting the projection applies the winding of the target it was made for.
    g_RenderTargetActive = 1;
    GR_3D_Projection_Ortho(0, 0, kWidth, kHeight, 0);
    // Flipping y mirrors every triangle and reverses its winding, so the front face has to swap
    // between GL_CW and GL_CCW for the same triangles to survive.
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CW);
    g_RenderTargetActive = -1;
    GR_3D_Projection_Ortho(0, 0, kWidth, kHeight, 0);
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CCW);
    g_States.SetRenderState(eRS_CullMode, 0);
    Graphics::Flush();
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(GLTest, FrozenVertexBuffersDrawFromBufferObjects) {
    GR_3D_Projection_Ortho(0, 0, kWidth, kHeight, 0);
    Graphics::Clear(kBlack, 1, 0, CLEAR_TARGET);
    const ColourVertex triangles[] = {{0, 0, 0, kRed},      {100, 0, 0, kRed},    {0, 100, 0, kRed},
                                      {300, 300, 0, kBlue}, {400, 300, 0, kBlue}, {300, 400, 0, kBlue}};
    VertexBuffer vb;
    ASSERT_TRUE(vb.Init(16, 6, 0));
    ASSERT_NE(vb.m_pBuffer, nullptr);
    vb.UpdateFromBuffer(triangles, sizeof triangles);
    // A name counts as a buffer for glIsBuffer once it has been bound, so this shows that a real
    // buffer object stands behind the vertices.
    EXPECT_TRUE(glIsBuffer(vb.m_pBuffer->name));
    // From the second triangle on: a byte offset of three vertices.
    Graphics::DrawArrayFromVB(PRIM_TRIANGLELIST, 3, 3 * 16, 16, nullptr, &vb);
    const std::vector<uint8_t> pixels = Pixels();
    // The offset of 48 bytes skips the red triangle. Were it ignored, (20,20) would be red and
    // (320,320) black.
    EXPECT_EQ(PixelAt(pixels, 320, 320), kBlue);
    EXPECT_EQ(PixelAt(pixels, 20, 20), kBlack);
    // While an array buffer is bound, OpenGL takes vertex pointers as offsets into it, so a
    // binding left behind would misdirect later draws from client memory.
    EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING), 0) << "the array buffer is unbound after the draw";
}

TEST_F(GLTest, AFrameAsPNG) {
    // A frame as the drawing layer makes one: a clear, the room's view, quads
    // and triangles in room coordinates, written out to look at.
    Graphics::SceneBegin();
    Graphics::SetViewPort(0, 0, kWidth, kHeight);
    GR_3D_Projection_Ortho(0, 0, kWidth, kHeight, 0);
    Graphics::Clear(0xFF402010, 1, 0, CLEAR_TARGET | CLEAR_ZBUFFER);
    Graphics::DrawQuad(nullptr, 64, 64, 448, 320, 0, 0, 1, 1, kRed);
    Graphics::DrawQuad(nullptr, 576, 64, 960, 320, 0, 0, 1, 1, 0x80FFFFFF);  // half-transparent white
    DrawTriangle(512, 400, 896, 704, 128, 704, kGreen);
    // The world transform moves a small blue quad onto the triangle's tip.
    GR_3D_Transform_Set_Translation(480, 420, 0);
    // The quad's corners 0 to 64 land on x 480 to 544 and y 420 to 484, which covers the probe at
    // (500,440).
    Graphics::DrawQuad(nullptr, 0, 0, 64, 64, 0, 0, 1, 1, kBlue);
    // The world transform stays in force until replaced, so it is reset to keep the offset from
    // later drawing.
    GR_3D_Transform_Set_Identity();
    Graphics::SceneEnd();
    Graphics::Flip();

    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 10, 10), 0xFF402010u);
    EXPECT_EQ(PixelAt(pixels, 100, 100), kRed);
    EXPECT_EQ(PixelAt(pixels, 512, 600), kGreen);
    EXPECT_EQ(PixelAt(pixels, 500, 440), kBlue);
    const uint32_t blended = PixelAt(pixels, 700, 200);
    // Red is the low byte: (16 + 255) / 2 is 135. Alpha 0x80 is 128/255, slightly more than half,
    // and rounding adds to that, hence the tolerance of 2. Blue likewise comes to about 159.
    EXPECT_NEAR(int(blended & 0xFF), (0x10 + 0xFF) / 2, 2);  // white at half alpha over the background
    EXPECT_NEAR(int((blended >> 16) & 0xFF), (0x40 + 0xFF) / 2, 2);

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestova-gl-frames";
    std::filesystem::create_directories(folder);
    // The save folder follows XDG_DATA_HOME, and the prefixes are reset after each change so that
    // they are worked out afresh: once to write into the temporary folder, once to go back.
    test_env::Set("XDG_DATA_HOME", folder.c_str());
    Platform_ResetPrePends();
    ASSERT_TRUE(WritePNG32("frame.png", pixels.data(), kWidth, kHeight, -1));
    std::cout << "frame written to " << GetSavePrePend() << "frame.png\n";
    test_env::Unset("XDG_DATA_HOME");
    Platform_ResetPrePends();
}

TEST_F(GLTest, WithoutAWindowTheViewMakesAHeadlessContextAndShutDownReleasesIt) {
    // Device and context are both taken away, so OpenWindow has to make its own context instead of
    // using the fixture's.
    Graphics_SetDevice(nullptr);
    Graphics_SetContext(nullptr);
    g_DisplayWidth = 320, g_DisplayHeight = 200;
    ASSERT_TRUE(Graphics::OpenWindow(nullptr, 320, 200, 0));
    GLContext* made = Graphics_GetContext();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, s_context);
    EXPECT_EQ(g_DeviceWidth, 320);
    EXPECT_EQ(GetBrowserHeightM(), 200.0);
    Graphics::SetViewPort(0, 0, 100, 50);
    // The flip uses the new drawable's height: 200 - 0 - 50 = 150.
    EXPECT_EQ(Integers(GL_VIEWPORT, 4), (std::vector<GLint>{0, 150, 100, 50})) << "flipped in the new drawable";

    // Presenting a flipped frame takes the drawable's size as the display's.
    g_DisplayWidth = 1, g_DisplayHeight = 1;
    // The display size was set to 1 by 1, so a Present that acts shows at once. Without a flip it
    // must leave the size alone; after one it sets 320 by 200.
    OpenGLView_Present();
    EXPECT_EQ(g_DisplayWidth, 1) << "nothing to present before a flip";
    Graphics::Flip();
    OpenGLView_Present();
    EXPECT_EQ(g_DisplayWidth, 320);
    EXPECT_EQ(g_DisplayHeight, 200);

    FINALIZE_Graphics_Display();
    EXPECT_EQ(g_GraphicsInitialised, 0);
    EXPECT_EQ(g_pGraphicsDevice, nullptr);
    EXPECT_EQ(Graphics_GetContext(), nullptr);
    FINALIZE_Graphics_Display();  // a second shut-down finds nothing to release
    // s_context outlives this test, but another context was current meanwhile, so it is installed
    // again and made current before other tests issue OpenGL calls.
    Graphics_SetContext(s_context);
    ASSERT_TRUE(s_context->MakeCurrent());
}
