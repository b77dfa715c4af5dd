// Fixture of the shader tests: the headless window of GLTest, drawing in
// window pixels (x right, y down, z as given), and no user shader selected
// before or after a test. Helpers draw quads of the native formats.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/BuiltinShaders.h"
#include "runtime/graphics/opengl/ShaderManager.h"
#include "runtime/platform/Platform.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/core/TestEnvironment.h"

// A user shader pair: draws in window pixels with the vertex colour's
// channels turned round (red shows as blue), so its pixels differ from a
// built-in program's.
inline const char* const kUserVertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
uniform mat4 kt_Matrices[5];
varying vec4 v_col;
void main() { gl_Position = kt_Matrices[4] * vec4(in_Position, 1.0); v_col = in_Colour; }
)";
inline const char* const kUserFragment = R"(#version 120
varying vec4 v_col;
void main() { gl_FragColor = v_col.bgra; }
)";

class ShaderTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        ClearSelection();
        PixelMatrices();
        Graphics::Clear(kBlack, 1, 0, CLEAR_TARGET);
        Output().clear();
    }
    void TearDown() override {
        if (s_context) {
            Graphics::ResetVBuffers();
            ClearSelection();
        }
        GLTest::TearDown();
    }

    static void ClearSelection() {
        g_NextActiveUserShaderM = g_ActiveUserShaderM = -1;
        g_ShaderDirtyM = false;
    }

    // World and view identity; the projection maps window pixels to clip
    // space and z (-1000 to 1000) to depth, so view-space z is the z drawn at.
    static void PixelMatrices() {
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float projection[16] = {2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0, 0, 0, 0.001f, 0, -1, 1, 0, 1};
        Graphics::SetMatrices(identity, identity, projection);
    }

    struct Vertex16 {
        float x, y, z;
        uint32_t colour;
    };
    struct Vertex24 {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    struct Vertex36 {
        float x, y, z;
        float nx, ny, nz;
        uint32_t colour;
        float u, v;
    };

    // Two triangles of the batch, not flushed.
    static void Quad16(float x1, float y1, float x2, float y2, uint32_t colour) {
        auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 6));
        ASSERT_NE(v, nullptr);
        const float c[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}};
        for (int i = 0; i < 6; ++i) v[i] = {c[i][0], c[i][1], 0, colour};
    }
    static void Quad36(float x1, float y1, float x2, float y2, float z, const float normal[3], uint32_t colour) {
        auto* v = static_cast<Vertex36*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 36, 6));
        ASSERT_NE(v, nullptr);
        const float c[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}};
        for (int i = 0; i < 6; ++i) v[i] = {c[i][0], c[i][1], z, normal[0], normal[1], normal[2], colour, 0, 0};
    }

    static GLint CurrentProgram() { return Integer(GL_CURRENT_PROGRAM); }
    static GLint ProgramOf(int index) {
        const GLSLShader* shader = Shader_Get(index);
        return shader ? GLint(shader->m_Program) : -1;
    }

    // Writes the window to "<name>.png" in a temporary save area and says where.
    void WriteFrame(const char* name) {
        const std::vector<uint8_t> pixels = Pixels();
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestova-shader-frames";
        std::filesystem::create_directories(folder);
        test_env::Set("XDG_DATA_HOME", folder.c_str());
        Platform_ResetPrePends();
        const std::string file = std::string(name) + ".png";
        EXPECT_TRUE(WritePNG32(file.c_str(), pixels.data(), kWidth, kHeight, -1));
        std::cout << "frame written to " << GetSavePrePend() << file << "\n";
        test_env::Unset("XDG_DATA_HOME");
        Platform_ResetPrePends();
    }

    static constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000,
                              kWhite = 0xFFFFFFFF;
};

// Whole-channel comparison with a tolerance of one step for rounding.
inline bool Near(uint32_t a, uint32_t b, int tolerance = 1) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}
