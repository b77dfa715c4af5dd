// The SDF shaders: found once the data file's shaders are loaded, selected
// around each pass of SDF text with their uniforms from the effect settings.
#include "runtime/text/FontSDF.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>

#include "runtime/core/support/Console.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/text/Font.h"

// Draws distance-field text through one of three shaders and puts the sampler filters back
// afterwards. Font_Setup_SDF_Shader looks up the shaders and their uniform handles into the one
// shared record g_sdf. Font_Start_Rendering_SDF picks a shader from the effect settings, fills in
// its uniforms and saves two filters in that record, which Font_End_Rendering_SDF reads to undo
// the pass. The two calls belong in pairs around one pass: a second start before the end selects
// nothing.
extern FT_Library g_FreeTypeLibrary;

namespace {

struct SDFShaders {
    int plain = -1, effect = -1, blur = -1;
    // plain
    int plainDistUV = -1;
    // effect
    int distUV = -1, drawGlow = -1, glowMinMax = -1, glowCol = -1, drawOutline = -1, outlineThresh = -1,
        outlineCol = -1, coreThresh = -1, coreCol = -1;
    // blur
    int blurMinMax = -1, blurCol = -1;
    // Index of the shader selected between a start and its end, -1 outside a pass. It tells the
    // end whether there is anything to undo.
    int inUse = -1;
    int savedStage = 0;
    uint32_t savedStates[2] = {};
} g_sdf;

// A shader that was not found gives -1 here, so setup needs no check of its own for each uniform.
int Handle(int shader, const char* name) {
    const Shader* s = GetShader(shader);
    return s ? Shader_Get_Uniform_Handle(s, name) : -1;
}

// Keeps a threshold strictly between 0 and 1, whatever distances the effect settings hold.
float Clamp01(float v) { return std::clamp(v, 0.001f, 0.9999f); }

// Red sits in the low byte: 0xFF8000 gives red 0, green 128/255 and blue 1. The top byte is
// ignored because alpha comes separately.
void SetColour(int handle, uint32_t colour, float alpha) {
    const double v[4] = {double(colour & 0xFF) / 255.0, double((colour >> 8) & 0xFF) / 255.0,
                         double((colour >> 16) & 0xFF) / 255.0, double(alpha)};
    Shader_Set_Uniform_F(handle, 4, v);
}

void Set1(int handle, double a) {
    const double v[4] = {a, 0, 0, 0};
    Shader_Set_Uniform_F(handle, 1, v);
}

void Set2(int handle, double a, double b) {
    const double v[4] = {a, b, 0, 0};
    Shader_Set_Uniform_F(handle, 2, v);
}

}  // namespace

void Font_Setup_SDF_Shader() {
    // Starting from a fresh record sets every handle to -1 again, so none survives from shaders
    // loaded earlier.
    g_sdf = SDFShaders{};
    g_sdf.plain = Shader_Find("__zv_sdf_shader");
    g_sdf.effect = Shader_Find("__zv_sdf_effect_shader");
    g_sdf.blur = Shader_Find("__zv_sdf_blur_shader");
    g_sdf.plainDistUV = Handle(g_sdf.plain, "kt_SDF_Dist_UV");
    g_sdf.distUV = Handle(g_sdf.effect, "kt_SDF_Dist_UV");
    g_sdf.drawGlow = Handle(g_sdf.effect, "kt_SDF_DrawGlow");
    g_sdf.glowMinMax = Handle(g_sdf.effect, "kt_SDF_Glow_MinMax");
    g_sdf.glowCol = Handle(g_sdf.effect, "kt_SDF_Glow_Col");
    g_sdf.drawOutline = Handle(g_sdf.effect, "kt_SDF_DrawOutline");
    g_sdf.outlineThresh = Handle(g_sdf.effect, "kt_SDF_Outline_Thresh");
    g_sdf.outlineCol = Handle(g_sdf.effect, "kt_SDF_Outline_Col");
    g_sdf.coreThresh = Handle(g_sdf.effect, "kt_SDF_Core_Thresh");
    g_sdf.coreCol = Handle(g_sdf.effect, "kt_SDF_Core_Col");
    g_sdf.blurMinMax = Handle(g_sdf.blur, "kt_SDF_Blur_MinMax");
    g_sdf.blurCol = Handle(g_sdf.blur, "kt_SDF_Blur_Col");
}

int Font_SDF_ShaderInUse() { return g_sdf.inUse; }

void Font_Start_Rendering_SDF(CFontKT* font, bool shadowPass, const FontEffectParams* given) {
    if (!font) return;
    const int textureId = font->TextureId();
    if (textureId < 0) return;
    RTexture* t = GR_Texture_Get_NoLoad(textureId);
    if (!t || t->width == 0 || t->height == 0) return;
    // The spread is a property of the whole FreeType library, not of a face, so it is switched
    // when the font's differs from the last one set. The global changes only on success, which
    // makes a failed switch be tried again at the next pass. This comes before the shader checks,
    // so it also happens when a user shader is active.
    if (font->IsUsingFreetype() && font->m_sdfSpread != g_Font_SDF_Spread) {
        FT_Int spread = font->m_sdfSpread;
        if (!g_FreeTypeLibrary || FT_Property_Set(g_FreeTypeLibrary, "bsdf", "spread", &spread) != 0)
            rel_csol.Output("Could not set spread value of %d for SDF rendering of font %s\n", font->m_sdfSpread,
                            font->m_pName ? font->m_pName : "unknown");
        else
            g_Font_SDF_Spread = font->m_sdfSpread;
    }
    const FontEffectParams& p = given ? *given : font->m_effectParams;
    // A shader the user has set stays in charge; the pass then goes on without the SDF shaders.
    if (g_NextActiveUserShader) return;
    int shader;
    if (p.enabled && shadowPass && p.dropShadowEnabled)
        shader = g_sdf.blur;
    else if (p.enabled)
        shader = g_sdf.effect;
    else
        shader = g_sdf.plain;
    Shader* s = GetShader(shader);
    // Starting inside an open pass would overwrite the saved filters with the pass's own, and the
    // real ones would be lost.
    if (!s || g_sdf.inUse >= 0) return;
    Shader_Set(s);
    FlushShader();
    // A spread below 1 (a script may set 0) is taken as 1: the uniforms divide by it.
    const float spread = float(std::max(font->m_sdfSpread, 1));
    // B turns a distance in pixels into a share of the field's range, with the glyph edge at 0.5.
    // With spread 8, B is 0.0625, so a distance of 4 gives 1 - (4 * 0.0625 + 0.5) = 0.25.
    const float k = 0.4f / spread, B = 1.0f / (2.0f * spread);
    const float th = p.thickness;
    if (shader == g_sdf.effect) {
        Set2(g_sdf.distUV, t->width * k, t->height * k);
        Set1(g_sdf.drawGlow, p.glowEnabled ? 1 : 0);
        // A larger distance gives a smaller threshold, so the glow's end supplies the minimum and
        // its start the maximum.
        Set2(g_sdf.glowMinMax, Clamp01(1 - ((p.glowEnd + th) * B + 0.5f)),
             Clamp01(1 - ((p.glowStart + th) * B + 0.5f)));
        SetColour(g_sdf.glowCol, p.glowColour, p.glowAlpha);
        Set1(g_sdf.drawOutline, p.outlineEnabled ? 1 : 0);
        Set1(g_sdf.outlineThresh, Clamp01(1 - ((p.outlineDistance + th) * B + 0.5f)));
        SetColour(g_sdf.outlineCol, p.outlineColour, p.outlineAlpha);
        Set1(g_sdf.coreThresh, Clamp01(1 - (th * B + 0.5f)));
        SetColour(g_sdf.coreCol, p.coreColour, p.coreAlpha);
    } else if (shader == g_sdf.blur) {
        // Softness is split evenly about the thickness: softness 2, thickness 0 and spread 8 give
        // 0.4375 to 0.5625.
        Set2(g_sdf.blurMinMax, Clamp01(1 - ((th + p.dropShadowSoftness / 2) * B + 0.5f)),
             1 - ((th - p.dropShadowSoftness / 2) * B + 0.5f));
        SetColour(g_sdf.blurCol, p.dropShadowColour, p.dropShadowAlpha);
    } else {
        Set2(g_sdf.plainDistUV, t->width * k, t->height * k);
    }
    const int stage = s->baseTextureStage;
    g_sdf.savedStage = stage;
    // The filters must be read before they are set below, as the end of the pass restores these
    // values.
    g_sdf.savedStates[0] = g_States.GetSamplerState(stage, eSS_MagFilter);
    g_sdf.savedStates[1] = g_States.GetSamplerState(stage, eSS_MinFilter);
    g_States.SetSamplerState(stage, eSS_MagFilter, 1);
    g_States.SetSamplerState(stage, eSS_MinFilter, 1);
    // Set last, so each early return above leaves the matching end call with nothing to do.
    g_sdf.inUse = shader;
}

void Font_End_Rendering_SDF() {
    if (g_sdf.inUse < 0) return;
    g_States.SetSamplerState(g_sdf.savedStage, eSS_MagFilter, g_sdf.savedStates[0]);
    g_States.SetSamplerState(g_sdf.savedStage, eSS_MinFilter, g_sdf.savedStates[1]);
    Shader_Set(nullptr);
    FlushShader();
    g_sdf.inUse = -1;
}

bool Font_Should_Render_Drop_Shadow(const CFontKT* font, const FontEffectParams* given) {
    if (!font || g_NextActiveUserShader || !font->m_sdfEnabled) return false;
    const FontEffectParams& p = given ? *given : font->m_effectParams;
    return p.enabled && p.dropShadowEnabled;
}
