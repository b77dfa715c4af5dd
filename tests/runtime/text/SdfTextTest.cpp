// Text of distance-field fonts: the three SDF shaders of the data file found
// by name, selected around each pass with their uniforms and linear
// filtering, the drop-shadow pass, and a distance-field glyph drawn with an
// outline on the headless context.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/TextDraw.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontSDF.h"
#include "runtime/text/FontTable.h"
#include "runtime/text/GraphicsText.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/runtime/text/FontFixture.h"
#include "tests/support/HeadlessDrawing.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/ShaderChunk.h"

namespace {

// Builds everything a distance-field text test needs in memory: a shader chunk written and loaded
// back, and a one-glyph font over a computed disc texture. The tests then work at three levels,
// from looking the shaders up by name, through starting and ending passes by hand and reading the
// selected shader and its uniforms, to drawing a glyph and reading the frame back. Selected
// shader, sampler states and font settings are global, so set-up resets the selection first and
// tear-down ends the pass before freeing the shaders.
class SdfText : public DrawingGLTest {
protected:
    void SetUp() override {
        DrawingGLTest::SetUp();
        // A skip in the base set-up only returns from that function, so it has to be checked here
        // before any graphics call.
        if (IsSkipped()) return;
        Draw_Alpha = 255;
        Draw_Color = 0xFFFFFFFFu;
        Shader_ResetSelection();
        LoadShaders();
        Font_Setup_SDF_Shader();
        // A 64 x 64 distance field of a disc of radius 20, spread 8: 0.5 on the edge.
        std::vector<uint32_t> px(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float d = 20.0f - std::hypot(float(x) - 31.5f, float(y) - 31.5f);
                // The alpha falls by 1/16 per pixel outwards and saturates 8 pixels either side of
                // the edge: 24 pixels from the centre d is -4, giving 0.5 - 0.25 = 0.25.
                const float a = std::clamp(0.5f + d / 16.0f, 0.0f, 1.0f);
                px[size_t(y) * 64 + size_t(x)] = 0x00FFFFFFu | (uint32_t(a * 255.0f) << 24);
            }
        page = GR_Texture_Create_And_Fill(64, 64, px.data(), int(px.size() * 4), 6, 0);
        // The 62 x 62 rectangle at (1, 1) covers the whole 64 x 64 texture once the drawer grows
        // it by a pixel on each side.
        gamedata::FontRecord r = Record("sdf", {Glyph('o', 62, 62, 64, 0, 1, 1)});
        r.sdfSpread = 8;
        font = std::make_unique<FontFile>(
            std::vector<gamedata::FontRecord>{r},
            std::vector<gamedata::TexturePageEntry>{{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, int16_t(page)}});
        font->Load();
        GR_Text_Set_Font(0);
    }
    void TearDown() override {
        // Tear-down also runs after a skipped set-up, when there may be no context to clean up in.
        if (s_context) {
            Font_End_Rendering_SDF();
            GR_Text_ResetToDefault();
            Font_Init();
            Shader_FreeAll();
        }
        DrawingGLTest::TearDown();
    }
    void LoadShaders() {
        gamedata::GameDataWriter w;
        gamedata::WriteShdr(w, gamedata::SdfShaderRecords());
        w.stringChunk();
        shaderFile = w.finish();
        uint32_t offset = 0, length = 0;
        for (const gamedata::ChunkInfo& c : gamedata::WalkChunks(shaderFile).chunks)
            if (c.tag == "SHDR") {
                offset = c.offset;
                length = c.length;
            }
        // The base and end pointers span the buffer only while Shader_Load runs, and are cleared
        // afterwards.
        g_pWADBaseAddress = shaderFile.data();
        g_pWADEndAddress = shaderFile.data() + shaderFile.size();
        Shader_Load(shaderFile.data() + offset, length, shaderFile.data());
        g_pWADBaseAddress = g_pWADEndAddress = nullptr;
    }
    static std::vector<float> Uniform(const char* shader, const char* name, int n) {
        const Shader* s = GetShader(Shader_Find(shader));
        const GLuint program = Shader_Get(s->managerIndex)->m_Program;
        // Four floats leave room for a vec4 whatever n is, since GL writes all of the uniform's
        // components. A name the program lacks writes nothing, so -99 shows up in the comparison.
        std::vector<float> v(4, -99.0f);
        glGetUniformfv(program, glGetUniformLocation(program, name), v.data());
        v.resize(size_t(n));
        return v;
    }
    int page = -1;
    // A member rather than a local, so the bytes outlive the shaders loaded from them, which
    // TearDown frees first.
    std::vector<uint8_t> shaderFile;
    std::unique_ptr<FontFile> font;
};

TEST_F(SdfText, TheDataFilesShadersBuildAndAreFound) {
    for (const char* name : {"__zv_sdf_shader", "__zv_sdf_effect_shader", "__zv_sdf_blur_shader"}) {
        const Shader* s = GetShader(Shader_Find(name));
        // Must stop the test on null, as the next check reads through the pointer.
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->error, nullptr) << name << ": " << s->error;
    }
}

TEST_F(SdfText, EachPassSelectsItsShaderWithLinearFiltering) {
    CFontKT* f = Font_Data(0);
    const int stage = GetShader(Shader_Find("__zv_sdf_shader"))->baseTextureStage;
    // Both filters start at 0 so that the 1 seen during the pass, and the 0 after it, can only
    // come from the start and end calls.
    g_States.SetSamplerState(stage, eSS_MagFilter, 0);
    g_States.SetSamplerState(stage, eSS_MinFilter, 0);
    Font_Start_Rendering_SDF(f, false, nullptr);
    EXPECT_EQ(Font_SDF_ShaderInUse(), Shader_Find("__zv_sdf_shader"));
    EXPECT_EQ(g_NextActiveUserShader, GetShader(Shader_Find("__zv_sdf_shader")));
    EXPECT_EQ(g_States.GetSamplerState(stage, eSS_MagFilter), 1u);
    EXPECT_EQ(g_States.GetSamplerState(stage, eSS_MinFilter), 1u);
    // k = 0.4 / spread over the 64-pixel texture.
    const auto dist = Uniform("__zv_sdf_shader", "kt_SDF_Dist_UV", 2);
    // With spread 8, k is 0.4 / 8 = 0.05, so both components are 3.2.
    EXPECT_FLOAT_EQ(dist[0], 64 * 0.05f);
    EXPECT_FLOAT_EQ(dist[1], 64 * 0.05f);
    // A second start while one is in use changes nothing.
    f->m_effectParams.enabled = true;
    // Effects were switched on just before, so a start that was not ignored would select the
    // effect shader.
    Font_Start_Rendering_SDF(f, false, nullptr);
    EXPECT_EQ(Font_SDF_ShaderInUse(), Shader_Find("__zv_sdf_shader"));
    Font_End_Rendering_SDF();
    EXPECT_EQ(Font_SDF_ShaderInUse(), -1);
    EXPECT_EQ(g_NextActiveUserShader, nullptr);
    EXPECT_EQ(g_States.GetSamplerState(stage, eSS_MagFilter), 0u);

    // Effects: the effect shader, with thresholds from the settings (B = 1 / 16).
    f->m_effectParams.outlineEnabled = true;
    f->m_effectParams.outlineDistance = 4;
    f->m_effectParams.outlineColour = 0x0000FF;
    f->m_effectParams.thickness = 2;
    Font_Start_Rendering_SDF(f, false, nullptr);
    EXPECT_EQ(Font_SDF_ShaderInUse(), Shader_Find("__zv_sdf_effect_shader"));
    // The outline lies beyond the thickness, so the two add up: 4 + 2 = 6 gives 1 - 0.875 = 0.125.
    // The core uses the thickness alone and gives 1 - 0.625 = 0.375.
    EXPECT_FLOAT_EQ(Uniform("__zv_sdf_effect_shader", "kt_SDF_Outline_Thresh", 1)[0], 1 - (6 / 16.0f + 0.5f));
    EXPECT_FLOAT_EQ(Uniform("__zv_sdf_effect_shader", "kt_SDF_Core_Thresh", 1)[0], 1 - (2 / 16.0f + 0.5f));
    // Colours keep red in the low byte, so 0x0000FF arrives as red 1, green 0, blue 0.
    EXPECT_EQ(Uniform("__zv_sdf_effect_shader", "kt_SDF_Outline_Col", 4), (std::vector<float>{1, 0, 0, 1}));
    Font_End_Rendering_SDF();
    // The shadow pass of a drop shadow: the blur shader.
    EXPECT_FALSE(Font_Should_Render_Drop_Shadow(f, nullptr));
    f->m_effectParams.dropShadowEnabled = true;
    EXPECT_TRUE(Font_Should_Render_Drop_Shadow(f, nullptr));
    Font_Start_Rendering_SDF(f, true, nullptr);
    EXPECT_EQ(Font_SDF_ShaderInUse(), Shader_Find("__zv_sdf_blur_shader"));
    Font_End_Rendering_SDF();
    // Given settings win over the font's.
    FontEffectParams plain;
    EXPECT_FALSE(Font_Should_Render_Drop_Shadow(f, &plain));
    // Even with the shadow pass asked for, settings without effects fall back to the basic shader.
    Font_Start_Rendering_SDF(f, true, &plain);
    EXPECT_EQ(Font_SDF_ShaderInUse(), Shader_Find("__zv_sdf_shader"));
    Font_End_Rendering_SDF();
    // A user shader draws the text itself.
    Shader_Set(GetShader(0));
    EXPECT_FALSE(Font_Should_Render_Drop_Shadow(f, nullptr));
    // The font still has its drop shadow enabled, so only the selected user shader can explain the
    // refusal above and the -1 below.
    Font_Start_Rendering_SDF(f, false, nullptr);
    EXPECT_EQ(Font_SDF_ShaderInUse(), -1);
    Shader_Set(nullptr);
}

TEST_F(SdfText, AnOutlinedDistanceFieldGlyphOnTheWindow) {
    CFontKT* f = Font_Data(0);
    f->m_effectParams.enabled = true;
    f->m_effectParams.outlineEnabled = true;
    f->m_effectParams.outlineDistance = 4;
    f->m_effectParams.outlineColour = 0xFF0000;  // blue
    f->m_effectParams.dropShadowEnabled = true;
    f->m_effectParams.dropShadowOffsetX = 6;
    f->m_effectParams.dropShadowOffsetY = 6;
    f->m_effectParams.dropShadowSoftness = 4;
    f->m_effectParams.dropShadowColour = 0x00FF00;  // green
    GR_Draw_Clear(0xFF000000u);
    Draw_Color = 0xFF0000FFu;  // red core
    GR_Text_Draw(40, 40, "o", -1, -1);
    // The batched quads must be submitted before the frame is read back.
    Graphics::Flush();
    EXPECT_EQ(Font_SDF_ShaderInUse(), -1);
    const auto pixels = Pixels();
    // The glyph's centre (the disc centre at 40 + 31.5 - 8 - 1 + 1) is the red core.
    const uint32_t centre = PixelAt(pixels, 64, 64);
    // The sum above is 63.5, hence pixel 64 on both axes. Red is the low byte of a pixel and blue
    // the third.
    EXPECT_GT(centre & 0xFF, 200u) << std::hex << centre;
    EXPECT_LT((centre >> 16) & 0xFF, 40u) << std::hex << centre;
    // Just outside the edge (radius 20 to 24): the blue outline.
    const uint32_t ring = PixelAt(pixels, 64 + 22, 64);
    // About 22 pixels out the field is near 0.5 - 2/16 = 0.375, between the 0.25 where an outline
    // of 4 ends and the 0.5 of the edge.
    EXPECT_GT((ring >> 16) & 0xFF, 150u) << std::hex << ring;
    // Far from the glyph nothing is drawn.
    EXPECT_EQ(PixelAt(pixels, 300, 300), 0xFF000000u);
    // The 160 x 160 corner holds the whole glyph, whose quad runs from 31 to 95, and its shadow 6
    // pixels further on.
    EXPECT_TRUE(WriteCornerPNG("sdf-text.png", pixels, kWidth, 160, 160));
}

}  // namespace
