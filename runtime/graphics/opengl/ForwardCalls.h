// Calls the device makes into the shader manager, the built-in shaders and
// the OpenGL textures. Until the textures land, they have a least form in
// their own unit (TextureForward.cpp) that the landing module replaces.
#pragma once

// Shader manager and built-in shaders: the shader units themselves.
#include "runtime/graphics/opengl/BuiltinShaders.h"
#include "runtime/graphics/opengl/ShaderManager.h"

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
