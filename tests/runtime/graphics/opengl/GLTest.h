// Fixture of the tests that draw: a headless 1024 x 768 context shared by the
// suite (skipped with a message when EGL cannot give one), the window opened
// on it with the OpenGL device installed, the states sent, and the debug
// console captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/graphics/opengl/ShaderManager.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/RecordingGraphicsDevice.h"
#include "tests/support/core/CapturedOutput.h"
#include "tests/support/core/TestEnvironment.h"

class GLTest : public ::testing::Test, public CapturedOutput {
protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    static void SetUpTestSuite() {
        // Steady timing on shared machines; a value already set wins.
        if (!test_env::Get("LP_NUM_THREADS")) test_env::Set("LP_NUM_THREADS", "2");
        s_context = HeadlessGLContext::Create(kWidth, kHeight, &s_whyNot).release();
    }
    static void TearDownTestSuite() {
        // The device objects die with the context, as in a context loss: the
        // next suite's context rebuilds them from what the manager kept.
        if (s_context && s_context->MakeCurrent()) InvalidateOGLResources();
        Graphics_SetContext(nullptr);
        delete s_context;
        s_context = nullptr;
    }

    void SetUp() override {
        if (!s_context) GTEST_SKIP() << "no headless OpenGL context: " << s_whyNot;
        ResetGraphicsForTest();
        GLDevice_ResetForTest();
        GLStates_ResetForTest();
        Transform3D_ResetForTest();
        // The matrix set ids start again: no program may take its matrices as received.
        for (int i = 0; i < g_Shaders.count; ++i) g_Shaders.entries[i]->m_MatrixSetID = -1;
        Graphics_SetContext(s_context);
        StartCapture();
        ASSERT_TRUE(Graphics::OpenWindow(nullptr, kWidth, kHeight, 0));
        Graphics::Init();
        g_States.MarkAllDirty();
        g_States.Flush();
        Graphics::SetViewPort(0, 0, kWidth, kHeight);
        WhiteDefaultTexture();
        Output().clear();
    }
    void TearDown() override {
        if (!s_context) return;
        Graphics::ResetVBuffers();
        Graphics_SetDevice(nullptr);
        ResetGraphicsForTest();
        GLStates_ResetForTest();
        Transform3D_ResetForTest();
        GLDevice_ResetForTest();
        StopCapture();
    }

    // Draws without a texture sample the stage's blank texture, an opaque
    // white one; until the device makes its own, texture object 0 (what the
    // stages hold then) is given one white pixel.
    static void WhiteDefaultTexture() {
        const uint8_t white[4] = {255, 255, 255, 255};
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }

    // For a test whose built-ins raise errors: the variable registry made
    // again on the main thread, no error pending.
    static void RestartScriptErrors() {
        SetMainThread();
        Error_Reset();
        Code_Variable_Reset();
        Code_Variable_Init(0, 4, 0);
    }
    // For a test that draws on surfaces: render targets, the drawing layer
    // and surfaces fresh (HeadlessDrawing::StopSurfacesAndTargets puts them
    // back).
    static void StartSurfaceDrawing() {
        RenderTargets_ResetForTest();
        HeadlessDrawing::StartDrawingLayer();
        Surfaces_ResetForTest();
    }

    static GLint Integer(GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }
    static std::vector<GLint> Integers(GLenum name, int count) {
        std::vector<GLint> values(count);
        glGetIntegerv(name, values.data());
        return values;
    }
    // The window's pixels, rows from the top down.
    std::vector<uint8_t> Pixels() const { return s_context->ReadPixels(); }
    static uint32_t PixelAt(const std::vector<uint8_t>& pixels, int x, int y) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    // A pixel a test expects: at (x, y), this colour as read back.
    struct ExpectedPixel {
        int x, y;
        uint32_t colour;
    };
    // Checks each (a failure names the position).
    static void ExpectPixels(const std::vector<uint8_t>& pixels, std::initializer_list<ExpectedPixel> expected) {
        for (const ExpectedPixel& c : expected) EXPECT_EQ(PixelAt(pixels, c.x, c.y), c.colour) << c.x << ", " << c.y;
    }

    // Every channel of `got` within `tolerance` of `want`'s (for drawing that
    // blends or filters).
    static ::testing::AssertionResult NearColour(uint32_t got, uint32_t want, int tolerance) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = int((got >> shift) & 0xFF), b = int((want >> shift) & 0xFF);
            if (std::abs(a - b) > tolerance)
                return ::testing::AssertionFailure() << std::hex << got << " is not near " << want;
        }
        return ::testing::AssertionSuccess();
    }

    static inline HeadlessGLContext* s_context = nullptr;
    static inline std::string s_whyNot;
};

// A GLTest that draws through the drawing layer: its draw set-up, texture
// slots and primitives fresh, textures loaded when first drawn, and the view
// port and view area the window's; the drawing layer put back after the test.
// A fixture built on it returns from its own set-up when this one skipped,
// and puts back what it set up itself before this one's tear-down.
class DrawingGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        HeadlessDrawing::StartDrawingLayer();
        g_TextureAutoLoad = true;
        HeadlessDrawing::SetViews(kWidth, kHeight);
    }
    void TearDown() override {
        if (s_context) HeadlessDrawing::StopDrawingLayer();
        GLTest::TearDown();
    }
};
