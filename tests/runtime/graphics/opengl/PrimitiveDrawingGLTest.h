// Fixture of the tests that draw primitives through the drawing layer as the
// data file's games draw them: the legacy primitive coordinate fix off, no
// vertex marks, and opaque black as the draw colour; the drawing layer is
// stopped after each test.
#pragma once

#include "runtime/graphics/Primitives.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"

class PrimitiveDrawingGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        HeadlessDrawing::StartDrawingLayer();
        g_CoordFixScaleX = g_CoordFixScaleY = 0.0f;
        g_GLCoordFixScaleY = 1.0f;
        g_MarkVerts = 0;
        Draw_Alpha = 255;
        Draw_Color = 0xFF000000u;
    }
    void TearDown() override {
        if (s_context) HeadlessDrawing::StopDrawingLayer();
        GLTest::TearDown();
    }
};
