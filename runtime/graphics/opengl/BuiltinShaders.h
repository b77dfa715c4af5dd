// The built-in shaders that emulate fixed-function drawing (vertex colour
// times texture, linear fog, alpha test, per-vertex lights) in 28
// variations (their manager indices taken at start, each compiled when a draw
// first picks it), and the choice of program, uniforms and attribute arrays
// per draw.
#pragma once

#include <cstdint>

class GLSLShader;

// Manager indices of the variations, -1 until built: fog is bit 0 and alpha
// test bit 1 of the index; the lit family adds 4 x the light group.
extern int g_SVShaders[4];       // position, colour, texture coordinate
extern int g_SVNShaders[4];      // with normals, lighting off
extern int g_SVNLitShaders[16];  // with normals, lighting on
extern int g_SVSShaders[4];      // position and colour

// The family bodies.
extern const char* const SV_VertexShader;
extern const char* const SV_PixelShader;
extern const char* const SVN_VertexShader;
extern const char* const SVN_PixelShader;
extern const char* const SVN_Lit_VertexShader;
extern const char* const SVN_Lit_PixelShader;
extern const char* const SVS_VertexShader;
extern const char* const SVS_PixelShader;

// A new text (std::malloc, the caller frees): preamble, the variation's
// defines, common and body.
char* GenerateShaderVariation(int variation, const char* preamble, const char* common, const char* body, bool lit);
// Registers one table (16 variations when lit, else 4) unless its first id is
// set; each entry builds on first use.
void InitShaderVariations(int* ids, const char* vertexBody, const char* fragmentBody, bool lit);
void InitVertexBuilderResources();
void FreeVertexBuilderResources();
void DeleteVertexBuilderResources();

// The element mask of a format value (1 position, 2 colour, 4 texture
// coordinate, 8 normal): fixed for the native formats, from the usages for a
// custom one (0 for an unregistered id).
uint32_t FormatElementMask(int format);
// The light group (0-3) of a count of lights in use.
int LightGroupOf(int lightsInUse);
// The program to draw a format with, its uniforms uploaded and exactly the
// attribute arrays it reads from the format on; null when nothing may be drawn.
GLSLShader* StartShaderBlock(int format);
// Ends the draw: outside a scene its arrays are turned off; inside one they
// stay on for the next draw (which turns off those it does not read).
void EndShaderBlock();
// Turns off every attribute array the draws left on (the scene's end).
void TurnOffVertexArrays();
// The context holds no array on any more (it was lost or made anew).
void ForgetVertexArrays();
void SetLightingUniforms(GLSLShader* shader, int lightsPerType);
void SetFogUniforms(GLSLShader* shader);
void SetAlphaTestUniforms(GLSLShader* shader);
void SetTransformUniforms(GLSLShader* shader);
