// Fixture of the tests that draw the particle shapes: a GLTest with the
// drawing layer started, its views over the whole window, and the shapes'
// textures made as the runtime makes them at start-up. Each suite takes down
// what it drew with in its own tear-down.
#pragma once

#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/ParticleTextures.h"

class ParticleShapesGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        HeadlessDrawing::StartDrawingLayer();
        HeadlessDrawing::SetViews(kWidth, kHeight);
        MakeParticleShapeTextures();
    }
};
