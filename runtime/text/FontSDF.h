// Text of fonts whose glyphs are signed distance fields: the three SDF
// shaders of the data file, their uniforms, and the effect settings.
#pragma once

class CFontKT;
struct FontEffectParams;

void Font_Setup_SDF_Shader();
// Selects the SDF shader for a pass of `font` (the shadow pass draws the drop
// shadow) with `params` or the font's own settings.
void Font_Start_Rendering_SDF(CFontKT* font, bool shadowPass, const FontEffectParams* params);
void Font_End_Rendering_SDF();
bool Font_Should_Render_Drop_Shadow(const CFontKT* font, const FontEffectParams* params);
// The index of the SDF shader in use (-1 for none).
int Font_SDF_ShaderInUse();
