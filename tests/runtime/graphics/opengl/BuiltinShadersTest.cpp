// The built-in shaders on the headless context: the 28 variations and their
// texts, the program each draw picks, the alpha test, fog and lights read
// back as pixels, custom formats, and matrices sent only when they changed.
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/graphics/VertexFormat.h"
#include "runtime/graphics/opengl/GLCommandLog.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "tests/runtime/graphics/opengl/ShaderTest.h"

namespace {

class BuiltinShaders : public ShaderTest {
protected:
    void SetUp() override {
        ShaderTest::SetUp();
        if (IsSkipped()) return;
        // Exact colours: what the shader writes is what is read back.
        g_States.SetRenderState(eRS_AlphaBlendEnable, 0);
        Graphics::Flush();
    }
    void TearDown() override {
        if (s_context)
            for (int light = 0; light < 8; ++light) GR_3D_Light_Enable(light, false);
        ShaderTest::TearDown();
    }

    static void QuadAt(float x1, float y1, float x2, float y2, float z, uint32_t colour) {
        auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 6));
        ASSERT_NE(v, nullptr);
        const float c[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}};
        for (int i = 0; i < 6; ++i) v[i] = {c[i][0], c[i][1], z, colour};
    }

    static void Fog(bool on, float start, float end, uint32_t colour) {
        g_States.SetRenderState(eRS_FogEnable, on ? 1 : 0);
        g_States.SetRenderState(eRS_FogColor, colour);
        g_States.SetRenderState(eRS_FogStart, std::bit_cast<uint32_t>(start));
        g_States.SetRenderState(eRS_FogEnd, std::bit_cast<uint32_t>(end));
    }

    static void AlphaTest(bool on, uint32_t reference) {
        g_States.SetRenderState(eRS_AlphaTestEnable, on ? 1 : 0);
        g_States.SetRenderState(eRS_AlphaRef, reference);
    }

    // Point lights far in front of the quads, so each lights them head-on.
    static void PointLightInFront(int light, uint32_t colour) {
        GR_3D_Light_Define_Point(light, 512, 384, -10000, 100000, colour);
        GR_3D_Light_Enable(light, true);
    }

    static constexpr float kFacing[3] = {0, 0, -1};  // lit by light that travels along +z
};

}  // namespace

TEST_F(BuiltinShaders, TwentyEightProgramsTakeTheirIndicesAtStartAndBuildUnderGLSL120) {
    DeleteVertexBuilderResources();
    DeleteShaderManagerResources();
    EXPECT_EQ(g_SVShaders[0], -1);
    Output().clear();
    InitVertexBuilderResources();
    ASSERT_EQ(g_Shaders.count, 28);
    // Registered in the order SV, SVN, SVN lit, SVS; nothing compiled yet.
    int expected = 0;
    for (const int* table : {g_SVShaders, g_SVNShaders, g_SVNLitShaders, g_SVSShaders}) {
        const int size = table == g_SVNLitShaders ? 16 : 4;
        for (int v = 0; v < size; ++v) EXPECT_EQ(table[v], expected++);
    }
    for (int i = 0; i < 28; ++i) EXPECT_EQ(g_Shaders.entries[i]->m_Program, 0u) << i;
    // A user shader added now follows them.
    EXPECT_EQ(Shader_Add(kUserVertex, kUserFragment, nullptr, nullptr, 0, nullptr), 28);
    for (int i = 0; i < 28; ++i) {
        const GLSLShader* shader = Shader_Get(i);
        EXPECT_EQ(std::string(shader->m_pVertexSource).rfind("#version 120\n", 0), 0u);
        EXPECT_EQ(std::string(shader->m_pFragmentSource).rfind("#version 120\n", 0), 0u);
        GLint linked = 0;
        glGetProgramiv(shader->m_Program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << i;
        EXPECT_NE(shader->m_MatricesLoc, -1) << i;
        EXPECT_NE(shader->m_PositionLoc, -1) << i;
        EXPECT_NE(shader->m_ColourLoc, -1) << i;
    }
    EXPECT_EQ(Output().find("Error compiling shader"), std::string::npos) << Output();
    EXPECT_EQ(Output().find("Error linking"), std::string::npos) << Output();
    // A second start-up finds them registered.
    InitVertexBuilderResources();
    EXPECT_EQ(g_Shaders.count, 29);
}

TEST_F(BuiltinShaders, ADrawCompilesOnlyTheVariationItPicksAndKeepsTheUserShaderBound) {
    DeleteVertexBuilderResources();
    DeleteShaderManagerResources();
    InitVertexBuilderResources();
    const int user = Shader_Add(kUserVertex, kUserFragment, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(user, 28);
    BindShader(g_Shaders.entries[user]->m_Program);

    // Building on first use leaves the program that was bound in place.
    const GLSLShader* svn = Shader_Get(g_SVNShaders[1]);
    ASSERT_NE(svn->m_Program, 0u);
    EXPECT_EQ(CurrentProgram(), GLint(g_Shaders.entries[user]->m_Program));
    BindShader(0);

    Quad16(10, 10, 30, 30, kRed);
    Graphics::Flush();
    EXPECT_TRUE(Near(PixelAt(Pixels(), 20, 20), kRed));
    EXPECT_EQ(CurrentProgram(), GLint(g_Shaders.entries[g_SVSShaders[0]]->m_Program));
    for (int i = 0; i < 28; ++i) {
        const bool used = i == g_SVSShaders[0] || i == g_SVNShaders[1];
        EXPECT_EQ(g_Shaders.entries[i]->m_Program != 0, used) << i;
    }
}

TEST_F(BuiltinShaders, EachVariationCarriesItsDefines) {
    struct Case {
        int variation;
        bool lit;
        const char* defines;
    };
    const Case cases[] = {
        {0, false, ""},
        {1, false, "#define USE_FOG\n"},
        {3, false, "#define USE_FOG\n#define USE_ALPHATEST\n"},
        {0, true, "#define MAX_VS_LIGHTS 1\n"},
        {6, true, "#define USE_ALPHATEST\n#define MAX_VS_LIGHTS 2\n"},
        {9, true, "#define USE_FOG\n#define MAX_VS_LIGHTS 4\n"},
        {15, true, "#define USE_FOG\n#define USE_ALPHATEST\n#define MAX_VS_LIGHTS 8\n"},
    };
    for (const Case& c : cases) {
        char* text = GenerateShaderVariation(c.variation, "P\n", "C\n", "B\n", c.lit);
        EXPECT_EQ(std::string(text), std::string("P\n") + c.defines + "C\nB\n") << c.variation << " " << c.lit;
        std::free(text);
    }
    const GLSLShader* lit6 = Shader_Get(g_SVNLitShaders[6]);
    ASSERT_NE(lit6, nullptr);
    for (const char* source : {lit6->m_pVertexSource, lit6->m_pFragmentSource}) {
        EXPECT_NE(std::string(source).find("#define USE_ALPHATEST\n"), std::string::npos);
        EXPECT_NE(std::string(source).find("#define MAX_VS_LIGHTS 2\n"), std::string::npos);
        EXPECT_EQ(std::string(source).find("#define USE_FOG\n"), std::string::npos);
    }
}

TEST_F(BuiltinShaders, TheAlphaTestKeepsOnlyAlphaAboveTheReference) {
    // Whatever the comparison state says.
    g_States.SetRenderState(eRS_AlphaFunc, 2);
    AlphaTest(true, 128);
    QuadAt(100, 100, 200, 200, 0, 0x8000FF00);                                // alpha 128
    QuadAt(300, 100, 400, 200, 0, 0x8100FF00);                                // alpha 129
    Graphics::DrawQuad(nullptr, 500, 100, 600, 200, 0, 0, 1, 1, 0x800000FF);  // textured, alpha 128
    Graphics::DrawQuad(nullptr, 700, 100, 800, 200, 0, 0, 1, 1, 0x810000FF);  // textured, alpha 129
    Graphics::Flush();
    EXPECT_EQ(CurrentProgram(), ProgramOf(g_SVShaders[2]));
    std::vector<uint8_t> pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 150, 150), kBlack);
    EXPECT_EQ(PixelAt(pixels, 350, 150), 0x8100FF00u);
    EXPECT_EQ(PixelAt(pixels, 550, 150), kBlack);
    EXPECT_EQ(PixelAt(pixels, 750, 150), 0x810000FFu);

    AlphaTest(false, 128);
    QuadAt(100, 300, 200, 400, 0, 0x8000FF00);
    Graphics::Flush();
    EXPECT_EQ(PixelAt(Pixels(), 150, 350), 0x8000FF00u) << "without the test alpha 128 is drawn";
}

TEST_F(BuiltinShaders, LinearFogMixesTheFogColourByViewDepth) {
    Fog(true, 0, 100, kBlue);
    QuadAt(100, 100, 200, 200, 0, kRed);
    QuadAt(300, 100, 400, 200, 50, kRed);
    QuadAt(500, 100, 600, 200, 150, 0x80FF0000);  // past the end: all fog, alpha kept
    Graphics::Flush();
    EXPECT_EQ(CurrentProgram(), ProgramOf(g_SVSShaders[1]));
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 150, 150), kRed);
    EXPECT_TRUE(Near(PixelAt(pixels, 350, 150), 0xFF7F0080u)) << std::hex << PixelAt(pixels, 350, 150);
    EXPECT_EQ(PixelAt(pixels, 550, 150), 0x80FF0000u);

    // Start equal to end: the reciprocal range is 1.0.
    Fog(true, 10, 10, kBlue);
    QuadAt(100, 300, 200, 400, 10.5f, kRed);
    Graphics::Flush();
    const GLSLShader* shader = Shader_Get(g_SVSShaders[1]);
    GLfloat rcp = 0;
    glGetUniformfv(shader->m_Program, shader->m_RcpFogRangeLoc, &rcp);
    EXPECT_EQ(rcp, 1.0f);
    EXPECT_TRUE(Near(PixelAt(Pixels(), 150, 350), 0xFF7F0080u));
}

TEST_F(BuiltinShaders, LightingPicksTheGroupOfTheLightsInUse) {
    const int groups[] = {0, 0, 1, 2, 2, 3, 3, 3, 3};
    for (int n = 0; n <= 8; ++n) EXPECT_EQ(LightGroupOf(n), groups[n]) << n;

    // Three point lights and one directional light: the variation for 4 lights of each type.
    GR_3D_Set_Ambient(0);
    PointLightInFront(0, 0x000040);
    PointLightInFront(2, 0x000040);
    PointLightInFront(5, 0x000040);
    GR_3D_Light_Define_Direction(3, 0, 0, 1, 0x004000);
    GR_3D_Light_Enable(3, true);
    g_States.SetRenderState(eRS_Lighting, 1);
    Quad36(100, 100, 200, 200, 0, kFacing, kWhite);
    Graphics::Flush();
    EXPECT_EQ(CurrentProgram(), ProgramOf(g_SVNLitShaders[8]));
    const GLSLShader* lit = Shader_Get(g_SVNLitShaders[8]);
    GLfloat range[4] = {};
    glGetUniformfv(lit->m_Program, glGetUniformLocation(lit->m_Program, "u_LightEnv.m_pointLights_posrange[3]"), range);
    EXPECT_EQ(range[1], 1.0f) << "the unused fourth point slot";
    EXPECT_TRUE(Near(PixelAt(Pixels(), 150, 150), 0xFF0040C0u, 2)) << std::hex << PixelAt(Pixels(), 150, 150);

    // Lighting on with no light switched on: group 0, ambient only.
    for (int light : {0, 2, 3, 5}) GR_3D_Light_Enable(light, false);
    GR_3D_Set_Ambient(0x303030);
    Quad36(300, 100, 400, 200, 0, kFacing, kWhite);
    Graphics::Flush();
    EXPECT_EQ(CurrentProgram(), ProgramOf(g_SVNLitShaders[0]));
    EXPECT_TRUE(Near(PixelAt(Pixels(), 350, 150), 0xFF303030u)) << std::hex << PixelAt(Pixels(), 350, 150);

    // Format 24 has no normals: lighting on, it draws unlit.
    Graphics::DrawQuad(nullptr, 500, 100, 600, 200, 0, 0, 1, 1, kRed);
    Graphics::Flush();
    EXPECT_EQ(CurrentProgram(), ProgramOf(g_SVShaders[0]));
    EXPECT_EQ(PixelAt(Pixels(), 550, 150), kRed);
    // Lighting off: normals are ignored.
    g_States.SetRenderState(eRS_Lighting, 0);
    Quad36(700, 100, 800, 200, 0, kFacing, kGreen);
    Graphics::Flush();
    EXPECT_EQ(CurrentProgram(), ProgramOf(g_SVNShaders[0]));
    EXPECT_EQ(PixelAt(Pixels(), 750, 150), kGreen);
}

TEST_F(BuiltinShaders, PointLightsBehindTheSurfaceOrOutOfRangeAddNothing) {
    // Two directional lights and two point lights use group 1 (2 per type):
    // the directional ones add up; a point light behind the surface adds
    // nothing, and one in front but out of range nothing either.
    GR_3D_Set_Ambient(0);
    GR_3D_Light_Define_Direction(0, 0, 0, 1, 0x000020);
    GR_3D_Light_Define_Direction(1, 0, 0, 1, 0x000020);
    GR_3D_Light_Define_Point(2, 150, 150, 10, 1000, 0x00FF00);  // behind the quad
    GR_3D_Light_Define_Point(4, 150, 150, -10, 5, 0xFF0000);    // in front, out of range
    for (int light : {0, 1, 2, 4}) GR_3D_Light_Enable(light, true);
    g_States.SetRenderState(eRS_Lighting, 1);
    Quad36(100, 100, 200, 200, 0, kFacing, kWhite);
    Graphics::Flush();
    EXPECT_EQ(CurrentProgram(), ProgramOf(g_SVNLitShaders[4]));
    EXPECT_TRUE(Near(PixelAt(Pixels(), 150, 150), 0xFF000040u)) << std::hex << PixelAt(Pixels(), 150, 150);

    // A program with room for one light of each type gets the first of each, in light order.
    GR_3D_Light_Define_Direction(1, 0, 0, 1, 0x0000FF);
    GR_3D_Light_Define_Point(6, 1, 2, 3, 7, 0x00FF00);
    GR_3D_Light_Enable(6, true);
    GLSLShader* one = Shader_Get(g_SVNLitShaders[0]);
    BindShader(one->m_Program);
    SetLightingUniforms(one, 1);
    GLfloat colour[4] = {}, position[4] = {};
    glGetUniformfv(one->m_Program, one->m_DirLightsColLoc, colour);
    EXPECT_NEAR(colour[0], 32.0f / 255.0f, 1e-6f) << "light 0, not light 1";
    glGetUniformfv(one->m_Program, one->m_PointLightsPosRangeLoc, position);
    EXPECT_EQ(position[0], 150.0f) << "light 2, not light 6";
    EXPECT_EQ(position[3], 1000.0f);
}

TEST_F(BuiltinShaders, ACustomFormatDrawsThroughItsFamilyOrAUserShader) {
    // Position (two floats), colour and texture coordinate: the SV family,
    // each element on the built-in location of its usage.
    auto* sv = new VertexFormat();
    sv->Add(eVT_Float2, eVU_Position, 1);
    sv->Add(eVT_Colour, eVU_Colour, 2);
    sv->Add(eVT_Float2, eVU_TexCoord, 4);
    AddVertexFormat(sv);
    CreateNativeVertexFormat(sv);
    EXPECT_EQ(FormatElementMask(sv->m_ID), 7u);
    struct V20 {
        float x, y;
        uint32_t colour;
        float u, v;
    };
    auto* v = static_cast<V20*>(Graphics::AllocVerts(PRIM_TRIANGLESTRIP, nullptr, sv->m_ID, 4));
    ASSERT_NE(v, nullptr);
    v[0] = {100, 100, kGreen, 0, 0}, v[1] = {200, 100, kGreen, 1, 0};
    v[2] = {100, 200, kGreen, 0, 1}, v[3] = {200, 200, kGreen, 1, 1};
    Graphics::Flush();
    EXPECT_EQ(CurrentProgram(), ProgramOf(g_SVShaders[0]));
    EXPECT_EQ(PixelAt(Pixels(), 150, 150), kGreen);

    // Position and texture coordinate only (mask 5): no family.
    auto* uv = new VertexFormat();
    uv->Add(eVT_Float3, eVU_Position, 1);
    uv->Add(eVT_Float2, eVU_TexCoord, 4);
    AddVertexFormat(uv);
    CreateNativeVertexFormat(uv);
    EXPECT_EQ(FormatElementMask(uv->m_ID), 5u);
    struct V20b {
        float x, y, z, u, v;
    };
    const auto quad = [&](float x1, float x2) {
        auto* q = static_cast<V20b*>(Graphics::AllocVerts(PRIM_TRIANGLESTRIP, nullptr, uv->m_ID, 4));
        ASSERT_NE(q, nullptr);
        q[0] = {x1, 300, 0, 1, 0}, q[1] = {x2, 300, 0, 1, 0}, q[2] = {x1, 400, 0, 1, 0}, q[3] = {x2, 400, 0, 1, 0};
        Graphics::Flush();
    };
    quad(100, 200);
    EXPECT_EQ(PixelAt(Pixels(), 150, 350), kBlack) << "nothing drawn without a user shader";

    // A user shader binds its listed attributes to the format's elements by usage.
    const char* const vertex = R"(#version 120
attribute vec2 in_TextureCoord;
attribute vec3 in_Position;
uniform mat4 kt_Matrices[5];
varying vec2 v_uv;
void main() { gl_Position = kt_Matrices[4] * vec4(in_Position, 1.0); v_uv = in_TextureCoord; }
)";
    const char* const fragment =
        "#version 120\nvarying vec2 v_uv;\nvoid main() { gl_FragColor = vec4(v_uv, 0.0, 1.0); }\n";
    const char* const names[] = {"in_TextureCoord", "in_Position"};
    const int user = Shader_Add(vertex, fragment, nullptr, nullptr, 2, names);
    ASSERT_GE(user, 0) << Output();
    Shader_SetM(user);
    Graphics::Flush();
    PixelMatrices();
    quad(300, 400);
    EXPECT_EQ(CurrentProgram(), ProgramOf(user));
    EXPECT_EQ(PixelAt(Pixels(), 350, 350), kRed);
    GLint enabled = 1;
    glGetVertexAttribiv(GLuint(Shader_Get(user)->m_pAttribLocations[0]), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0) << "the draw disables the arrays it enabled";
    DeleteVertexFormat(sv);
    DeleteVertexFormat(uv);
}

TEST_F(BuiltinShaders, MatricesReachAProgramOnlyWhenTheyChanged) {
    QuadAt(100, 100, 200, 200, 0, kRed);
    Graphics::Flush();
    GLSLShader* shader = Shader_Get(g_SVSShaders[0]);
    ASSERT_EQ(CurrentProgram(), GLint(shader->m_Program));
    EXPECT_EQ(shader->m_MatrixSetID, g_MatrixSetID);

    // Spoil the program's copy: a second batch under the same matrices sends
    // none, so it draws with the spoiled ones (all vertices collapse).
    const float zeros[80] = {};
    glUniformMatrix4fv(shader->m_MatricesLoc, 5, GL_FALSE, zeros);
    QuadAt(300, 100, 400, 200, 0, kRed);
    Graphics::Flush();
    EXPECT_EQ(PixelAt(Pixels(), 350, 150), kBlack);

    // A matrix set: the next batch sends them again.
    PixelMatrices();
    QuadAt(500, 100, 600, 200, 0, kRed);
    Graphics::Flush();
    EXPECT_EQ(PixelAt(Pixels(), 550, 150), kRed);
    EXPECT_EQ(shader->m_MatrixSetID, g_MatrixSetID);
}

// Inside a scene the attribute arrays of a draw stay on for the next one:
// each draw still finds on exactly the arrays its program reads from its
// format, and the scene ends with none on, drawn straight or held by the
// frame's log (where the frames repeat and are left out).
TEST_F(BuiltinShaders, InASceneEachDrawFindsOnlyItsOwnArraysOnAndTheSceneEndsWithNone) {
    struct Draw {
        int format;
        float x;
        uint32_t colour;
    };
    const Draw draws[] = {{24, 10, kRed}, {16, 60, kGreen}, {36, 110, kBlue}, {16, 160, kWhite}, {24, 210, kGreen}};
    auto arraysOn = [] {
        uint32_t on = 0;
        for (GLuint i = 0; i < 16; ++i) {
            GLint enabled = 0;
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            if (enabled) on |= 1u << i;
        }
        return on;
    };
    // The arrays the built-in program of a format reads.
    auto readBy = [](int format) {
        const int id = format == 16 ? g_SVSShaders[0] : format == 24 ? g_SVShaders[0] : g_SVNShaders[0];
        const GLSLShader* s = Shader_Get(id);
        uint32_t read = 0;
        for (int location : {s->m_PositionLoc, s->m_ColourLoc, format != 16 ? s->m_TexCoordLoc : -1,
                             format == 36 ? s->m_NormalLoc : -1})
            if (location >= 0) read |= 1u << location;
        return read;
    };
    auto quad = [](const Draw& d) {
        const float x1 = d.x, x2 = d.x + 40, y1 = 10, y2 = 50;
        const float c[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}};
        if (d.format == 16) return Quad16(x1, y1, x2, y2, d.colour);
        if (d.format == 36) return Quad36(x1, y1, x2, y2, 0, kFacing, d.colour);
        auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 24, 6));
        ASSERT_NE(v, nullptr);
        for (int i = 0; i < 6; ++i) v[i] = {c[i][0], c[i][1], 0, d.colour, 0.5f, 0.5f};
    };
    auto scene = [&](bool checkEachDraw) {
        Graphics::SceneBegin();
        Graphics::Clear(kBlack, 1, 0, CLEAR_TARGET);
        for (const Draw& d : draws) {
            quad(d);
            Graphics::Flush();
            if (checkEachDraw) {
                EXPECT_EQ(arraysOn(), readBy(d.format)) << "format " << d.format << " at " << d.x;
            }
        }
        Graphics::SceneEnd();
    };
    scene(true);
    EXPECT_EQ(arraysOn(), 0u) << "the scene's end turns every array off";
    const std::vector<uint8_t> straight = Pixels();
    for (const Draw& d : draws) EXPECT_EQ(PixelAt(straight, int(d.x) + 20, 30), d.colour) << d.x;

    // Held: every frame the same scene, the later ones left out.
    GLCommandLog::SetEnabled(true);
    const uint64_t leftOut = GLCommandLog::FramesReused();
    for (int frame = 0; frame < 6; ++frame) {
        GLCommandLog::BeginFrame();
        scene(false);
        GLCommandLog::EndFrame(true);
    }
    EXPECT_GT(GLCommandLog::FramesReused(), leftOut);
    EXPECT_TRUE(GLCommandLog::KeptStateIsOpenGLs());
    GLCommandLog::SetEnabled(false);
    GLCommandLog::ResetForTest();
    EXPECT_EQ(arraysOn(), 0u);
    EXPECT_EQ(Pixels(), straight);

    // Outside a scene a draw turns its arrays off again.
    Quad16(10, 60, 50, 100, kRed);
    Graphics::Flush();
    EXPECT_EQ(arraysOn(), 0u);
    EXPECT_EQ(PixelAt(Pixels(), 30, 80), kRed);
}

// A texture made while another stage is the active one binds itself on that
// stage's unit; a user shader that samples the stage must still see the
// texture set there, so the draw binds it again first.
TEST_F(BuiltinShaders, AStageWhoseBindingWentStaleIsBoundAgainBeforeAUserShaderSamplesIt) {
    const char* const vertex = R"(#version 120
attribute vec3 in_Position;
uniform mat4 kt_Matrices[5];
void main() { gl_Position = kt_Matrices[4] * vec4(in_Position, 1.0); }
)";
    const char* const fragment = R"(#version 120
uniform sampler2D kt_BaseTexture;
uniform sampler2D u_second;
void main() {
    gl_FragColor = vec4(texture2D(u_second, vec2(0.5)).rgb, texture2D(kt_BaseTexture, vec2(0.5)).a);
}
)";
    const int user = Shader_Add(vertex, fragment, nullptr, nullptr, 0, nullptr);
    ASSERT_GE(user, 0) << Output();
    ASSERT_EQ(Shader_Get(user)->m_NumSamplers, 2);
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
    ImageInfo info{};
    Texture* a = Graphics::CreateTextureFromData(red, 4, 1, 1, &info, 6, 0);
    Graphics::SetTexture(1, a);
    ASSERT_EQ(g_CurrActiveTexture, 1);
    Texture* b = Graphics::CreateTextureFromData(green, 4, 1, 1, &info, 6, 0);
    ASSERT_GE(b->texture, 0);
    EXPECT_EQ(g_States.GetTexture(1), a);
    Shader_SetM(user);
    Graphics::Flush();
    PixelMatrices();
    Quad16(10, 10, 30, 30, kWhite);
    Graphics::Flush();
    EXPECT_TRUE(Near(PixelAt(Pixels(), 20, 20), kRed)) << std::hex << PixelAt(Pixels(), 20, 20);
    WriteFrame("stale_stage");
    Shader_SetM(-1);
    Graphics::Flush();
    Graphics::SetTexture(1, nullptr);
    Graphics::FreeTexture(a);
    Graphics::FreeTexture(b);
}

TEST_F(BuiltinShaders, AFrameOfLitFoggedAndAlphaTestedQuads) {
    Graphics::Clear(0xFF402010, 1, 0, CLEAR_TARGET);
    // A row of lit quads whose normals turn away from a white directional light.
    GR_3D_Set_Ambient(0x202020);
    GR_3D_Light_Define_Direction(0, 0, 0, 1, 0xFFFFFF);
    GR_3D_Light_Enable(0, true);
    g_States.SetRenderState(eRS_Lighting, 1);
    for (int i = 0; i < 6; ++i) {
        const float angle = float(i) * 0.3f;
        const float normal[3] = {std::sin(angle), 0, -std::cos(angle)};
        Quad36(64 + i * 150.0f, 64, 64 + i * 150.0f + 128, 192, 0, normal, 0xFF40C0FF);
    }
    Graphics::Flush();
    g_States.SetRenderState(eRS_Lighting, 0);
    GR_3D_Light_Enable(0, false);

    // A row of quads further and further into grey fog.
    Fog(true, 0, 500, 0x808080);
    for (int i = 0; i < 6; ++i) QuadAt(64 + i * 150.0f, 256, 64 + i * 150.0f + 128, 384, float(i) * 100, kBlue);
    Graphics::Flush();
    Fog(false, 0, 500, 0);

    // Alpha ramps from 0 to 255 left to right; the test cuts off at 128.
    AlphaTest(true, 128);
    auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_TRIANGLESTRIP, nullptr, 16, 4));
    ASSERT_NE(v, nullptr);
    v[0] = {64, 448, 0, 0x0000FF00}, v[1] = {960, 448, 0, 0xFF00FF00};
    v[2] = {64, 704, 0, 0x0000FF00}, v[3] = {960, 704, 0, 0xFF00FF00};
    Graphics::Flush();
    AlphaTest(false, 128);

    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, 128, 128), 0xFF60E0FFu, 2)) << std::hex << PixelAt(pixels, 128, 128);
    // Each lit quad is darker than the one before it; each fogged one greyer.
    for (int i = 1; i < 6; ++i) {
        const auto green = [&](int x) { return (PixelAt(pixels, x, 128) >> 8) & 0xFF; };
        EXPECT_LT(green(128 + i * 150), green(128 + (i - 1) * 150));
        EXPECT_GT(PixelAt(pixels, 128 + i * 150, 320) & 0xFF, PixelAt(pixels, 128 + (i - 1) * 150, 320) & 0xFF);
    }
    EXPECT_EQ(PixelAt(pixels, 100, 576), 0xFF402010u) << "below the reference: the background";
    EXPECT_EQ(PixelAt(pixels, 900, 576) & 0xFFFFFF, 0x00FF00u);
    WriteFrame("shaders");
}
