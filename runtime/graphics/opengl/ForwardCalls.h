// Calls the device makes into the shader manager, the built-in shaders and
// the OpenGL textures. Until those land, each has a least form in its own
// unit (ShaderForward.cpp, TextureForward.cpp) that the landing module replaces.
#pragma once

// Shader manager and built-in shaders.
extern int g_ActiveUserShaderM;  // index of the applied user shader, -1 for none
void InitShaderManagerResources();
void FreeShaderManagerResources();
void DeleteShaderManagerResources();
void InitVertexBuilderResources();
void FreeVertexBuilderResources();
void DeleteVertexBuilderResources();
// Uploads the five current matrices to the applied user shader's matrix uniform.
void Shader_UploadMatrices(const float* matrices);
// Applies the user shader of an index (-1: none) at once.
void Shader_ApplyUser(int index);

// OpenGL textures.
extern bool g_bForceSurfaceFlush;
void InitTextureResources();
void FreeTextureResources();
// Binds the blank texture on the active stage.
void _InvalidateTextureState();
// Refreshes the parameters of the texture bound on a stage.
void UpdateCurrentTextureSettings(int stage);
namespace Graphics {
// Releases every texture's device objects (all of them with force).
void TextureFlush(bool force);
}  // namespace Graphics
